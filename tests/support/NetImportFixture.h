#pragma once

#include "foundation/LibDBTables.h"
#include "foundation/ProgramSettings.h"
#include "interchange/import/LibImport.h"
#include "interchange/import/network/NetImport.h"
#include "library/core/LibraryTables.h"
#include "netdb/NetworkStateLoader.h"
#include "netdb/WorkingSet.h"
#include "office/foundation/DelimitedString.h"
#include "platform/tables/Database.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"
#include "tests/support/MainWindowFixture.h"
#include "tests/support/NetImportTestKinds.h"
#include "tests/support/TableRows.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QVariant>

#include <map>
#include <memory>

// The main window in a folder of its own with the network database "Grid" (holding a network
// called "Existing O'Net"), the library "Lib" to import keys into and the test kinds; network
// and library import files are written beside each other.
class NetImportTest : public MainAppWinTest {
protected:
  void SetUp() override {
    MainAppWinTest::SetUp();
    FSeparator = ListSeparator();
    SetListSeparator(QLatin1Char(','));
    FLocale = QLocale();
    QLocale::setDefault(QLocale::c());
    WriteLibraryTemplates(Root() + "/templates");
    ProgramSettings.TemplateFolder = Root() + "/templates/";
    ProgramSettings.WorkFolder = WorkDir();
    ProgramSettings.UserName = QStringLiteral("tester");
    SetCurrentDataVersion(13);
    LibFolder = Root() + "/libs";
    QDir().mkpath(LibFolder);
    CreateLibraryDatabase(QStringLiteral("Lib"), LibFolder + "/", QStringLiteral("Import keys"), 13);
    QDir().mkpath(NetFolder());
    CreateNetworkDatabase(NetFolder(), QStringLiteral("Grid"));
    AppendTableRow(TDatabase(NetFolder()), QStringLiteral("Grid_NT.DB"),
                   {{"NETID", 3}, {"STATEID", 0}, {"RECTYPE", 1}, {"NAME", "Existing O'Net"}});
    ProgramSettings.NetworkDB = QStringLiteral("Grid");
    ProgramSettings.NetDBPath = NetFolder();
    QDir().mkpath(FilesFolder());
    Output.AddLine = [this](const QString &line) { Memo << line; };
    Output.ClearLines = [this] { Memo.clear(); };
    Output.SetCaption = [](const QString &) {};
    Output.SetMax = [](int) {};
    Output.SetPosition = [](int) {};
  }
  void TearDown() override {
    Importer.reset();
    TNetImport::AskLibraryFile() = nullptr;
    SetListSeparator(FSeparator);
    QLocale::setDefault(FLocale);
    SetCurrentDataVersion(0);
    for (TShortText *text : {&ProgramSettings.TemplateFolder, &ProgramSettings.WorkFolder, &ProgramSettings.NetDBPath,
                             &ProgramSettings.NetworkDB})
      *text = QString();
    MainAppWinTest::TearDown();
  }

public:
  static QString Header(const QString &version = QStringLiteral("3.9.10"), const QString &name = QStringLiteral("Imported"),
                        const QString &extra = QStringLiteral(",1")) {
    return QStringLiteral("\"KAVRO NETWORK IMPORT FILE\",\"%1\",\"Base\",100,50,\"lib.csv\",\"KAVRO V%2\"")
               .arg(name, version) +
           extra;
  }
  // A master of the test kinds: Kind,ID,desc,resX,resY,key,circuits,NumSection,points...
  static QString Master(const QString &kind, const QString &id, const QString &points = QStringLiteral("1,10,10,50,10"),
                        const QString &key = QString()) {
    return QStringLiteral("%1,%2,desc,20,30,%3,1,%4").arg(kind, id, key, points);
  }
  static QString Child(const QString &id, const QString &parentKind, const QString &parentId) {
    return QStringLiteral("CB,%1,%2,%3").arg(id, parentKind, parentId);
  }

protected:
  QString NetFolder() const { return Root() + "/nets"; }
  QString FilesFolder() const { return Root() + "/files"; }
  QString NetFile() const { return FilesFolder() + "/net.csv"; }

  static void WriteLines(const QString &path, const QStringList &lines) {
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(lines.join(QStringLiteral("\r\n")).toLatin1() + (lines.isEmpty() ? "" : "\r\n"));
  }
  // The network file and a library file beside it (a header and the given key records).
  QString WriteNet(const QStringList &lines, const QStringList &keys = {}) {
    WriteLines(FilesFolder() + "/lib.csv", QStringList{QStringLiteral("\"KAVRO LIBRARY IMPORT FILE\",\"KAVRO V3.9.10\",x")} + keys);
    WriteLines(NetFile(), lines);
    return NetFile();
  }

  enum TStage { Loaded, Validated, GraphicsValidated, Written };
  // Runs the import to a stage, as the window does; the message of the exception that ended it
  // early, empty when it got there.
  QString Import(const QString &file, TStage upTo = Written, const QString &libName = QStringLiteral("Lib")) {
    Importer = std::make_unique<TNetImport>();
    try {
      Importer->Load(file, ProgramSettings.NetworkDB.Text(), &Output, LibFolder, libName, NetFolder());
      if (upTo >= Validated)
        Importer->ValidateData();
      if (upTo >= GraphicsValidated)
        Importer->ValidateGraphics();
      if (upTo >= Written) {
        TNetworkStateLoader loader;
        Importer->CreateAndWrite(loader);
      }
    } catch (const Exception &e) {
      return e.Message();
    }
    return QString();
  }
  bool MemoHas(const QString &line) const { return Memo.contains(line); }

  // A working table's row by its key, column by column; empty when there is none.
  std::map<QString, QVariant> Row(const QString &table, const QVariantList &key) const {
    std::map<QString, QVariant> row;
    TTable t(WorkingDatabase(), table);
    t.Open();
    if (t.FindKey(key))
      for (const TFieldDef &field : t.Schema().Fields)
        row[field.Name.toUpper()] = t.FieldByName(field.Name).Value();
    return row;
  }
  // The working tables of networks made from 900000 up.
  QStringList NewNetworkTables() const {
    QStringList left;
    for (const QString &file : QDir(WorkDir()).entryList(QDir::Files))
      if (file.mid(2, 6).toInt() >= TMainAppWin::FirstUnsavedId)
        left << file;
    return left;
  }
  int LibraryKeyCount() const {
    TTable keys(TDatabase(LibFolder), QStringLiteral("Lib_KT.DB"));
    keys.Open();
    return keys.RecordCount();
  }

  TNetImpTestKinds Kinds;
  TLibImportOutput Output;
  QStringList Memo;
  QString LibFolder;
  std::unique_ptr<TNetImport> Importer;

private:
  QChar FSeparator;
  QLocale FLocale;
};
