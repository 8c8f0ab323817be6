#pragma once

#include "interchange/import/LibImport.h"
#include "office/foundation/DelimitedString.h"
#include "platform/base/CodePage.h"
#include "platform/tables/Field.h"
#include "platform/tables/Query.h"
#include "platform/tables/Table.h"
#include "library/core/LibraryKeys.h"
#include "tests/support/InstalledProgram.h"
#include "tests/support/LibraryFixture.h"

#include <QFile>
#include <QStringList>

#include <deque>
#include <memory>

// A library "Lib" in the test's folder, import files written there, and runs of the import
// whose messages, captions and questions are recorded. The questions take their answers from
// the queues; an empty queue answers No and Skip.
class LibImportTest : public CatalogueLibraryTest {
protected:
  void SetUp() override {
    CatalogueLibraryTest::SetUp();
    // The nameplate transformers read their stored rows with their document lists.
    MarkProgramInstalledIn(Root() + "/kavro");
    FSeparator = ListSeparator();
    SetListSeparator(QLatin1Char(','));
    LibFolder = Root() + "/lib";
    CreateLib(QStringLiteral("Lib"), LibFolder);
    SetLibImportQuestions({[this](const TLibImpKey &key) {
                             Asked << key.KeyName();
                             return Take(ExistingAnswers, TReplaceExistingAnswer::No);
                           },
                           [this](const TLibImpKey &key) {
                             Asked << key.KeyName();
                             return Take(NewAnswers, TReplaceNewAnswer::Skip);
                           }});
    Output.AddLine = [this](const QString &line) { Memo << line; };
    Output.ClearLines = [this] { Memo.clear(); };
    Output.SetCaption = [this](const QString &caption) { Captions << caption; };
    Output.SetMax = [](int) {};
    Output.SetPosition = [](int) {};
  }
  void TearDown() override {
    Importer.reset();
    SetLibImportQuestions({});
    SetListSeparator(FSeparator);
    CatalogueLibraryTest::TearDown();
  }

public:
  static constexpr const char *Header = "\"KAVRO LIBRARY IMPORT FILE\",\"KAVRO V3.9.2\",01/01/2026";

  // A key record: the keyword, the name, key id and version (blank when 0), a description,
  // blank memo, documents and spare fields, then the kind's fields.
  static QString Key(const QString &keyword, const QString &name, const QString &kindFields, int keyId = 0,
                     int version = 0) {
    const QString id = keyId ? QString::number(keyId) : QString();
    const QString ver = version ? QString::number(version) : QString();
    return QStringLiteral("%1,%2,%3,%4,desc,,,,,").arg(keyword, name, id, ver) + kindFields;
  }

protected:
  QString WriteFile(const QStringList &lines, const QString &name = QStringLiteral("import.csv")) {
    const QString path = Root() + "/" + name;
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(ToWindows1252(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")));
    return path;
  }
  QString WriteImport(const QStringList &records) { return WriteFile(QStringList{Header} + records); }

  struct TStages {
    bool Loaded = false;
    bool Validated = false;
    bool Written = false;
  };
  // Configure, load, validate and write as the import window does, stopping at a failed stage.
  TStages Import(const QString &file, bool write = true, const QString &library = QStringLiteral("Lib")) {
    Importer = std::make_unique<TLibImport>();
    Importer->Configure(file, library, LibFolder, &Output, 0, 0, write);
    TStages stages;
    stages.Loaded = Importer->LoadData();
    if (stages.Loaded)
      stages.Validated = Importer->ValidateData();
    if (stages.Validated && write)
      stages.Written = Importer->WriteData();
    return stages;
  }
  TStages ImportRecords(const QStringList &records) { return Import(WriteImport(records)); }

  // Every value of the library's rows of a table, row by row in key order, leaving out the
  // columns named.
  QStringList Rows(const QString &table, const QStringList &leaveOut = {}) const {
    TTable t(TDatabase(LibFolder), table);
    t.Open();
    QStringList rows;
    for (t.First(); !t.Eof(); t.Next()) {
      QStringList values;
      for (int i = 0; i < t.FieldCount(); ++i)
        if (!leaveOut.contains(t.Fields(i).FieldName(), Qt::CaseInsensitive))
          values << t.Fields(i).FieldName() + "=" + (t.Fields(i).IsNull() ? QStringLiteral("null") :
                                                     t.Fields(i).AsString());
      rows << values.join(QLatin1Char(' '));
    }
    return rows;
  }
  QStringList KeyRows() const { return Rows(QStringLiteral("Lib_KT.DB")); }
  QStringList DataRows() const { return Rows(QStringLiteral("Lib_LD.DB")); }

  // The data row of a key id at version 1; the fixture fails when it is missing.
  std::unique_ptr<TTable> DataRow(int keyId, int version = 1) const {
    auto t = std::make_unique<TTable>(TDatabase(LibFolder), QStringLiteral("Lib_LD.DB"));
    t->Open();
    EXPECT_TRUE(t->FindKey({keyId, version, 0})) << keyId;
    return t;
  }
  // The key id of the live key of a kind with that name; 0 when there is none.
  int KeyIdOf(int typeCode, const QString &name) const {
    TTable t(TDatabase(LibFolder), QStringLiteral("Lib_KT.DB"));
    t.Open();
    return FindLibraryKeyByName(t, typeCode, name);
  }
  bool MemoHas(const QString &line) const { return Memo.contains(line); }

  template <typename T> static T Take(std::deque<T> &queue, T otherwise) {
    if (queue.empty())
      return otherwise;
    const T answer = queue.front();
    queue.pop_front();
    return answer;
  }

  QString LibFolder;
  TLibImportOutput Output;
  QStringList Memo;
  QStringList Captions;
  QStringList Asked;
  std::deque<TReplaceExistingAnswer> ExistingAnswers;
  std::deque<TReplaceNewAnswer> NewAnswers;
  std::unique_ptr<TLibImport> Importer;

private:
  QChar FSeparator;
};
