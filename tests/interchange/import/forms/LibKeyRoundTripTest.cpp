// Library keys carried from one library into a new one as the user carries them: the Library
// menu's Export with every key of the kinds the library import reads chosen, written as a .csv
// file, and the library import of that file. Every key arrives with its rows.
#include "components/pictures/qvDialogs.h"
#include "foundation/LibDBTables.h"
#include "foundation/Utils.h"
#include "interchange/export/forms/LibExportForm.h"
#include "interchange/export/forms/LibMan_Exporter.h"
#include "shell/MainAppWin.h"
#include "tests/support/LibManFixture.h"
#include "tests/support/LibraryKeyKinds.h"
#include "tests/support/LibraryRoundTrip.h"
#include "tests/support/ModalDialogs.h"
#include "tests/support/RecordedMessageBoxes.h"
#include "tests/support/SampleProgram.h"
#include "tests/support/SourcePaths.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QTreeWidgetItemIterator>

#include <algorithm>
#include <map>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

// Answers the export window as its user does: "all library", or "all element" on each node
// given, then "export", the file, with or without the keys' ids and versions, OK; the
// completion window is closed.
class TExportEveryKey {
public:
  explicit TExportEveryKey(const QString &fileName, std::vector<std::pair<int, int>> nodes = {}, bool keyIds = true)
      : Answerer([fileName, nodes, keyIds](QDialog &dialog) {
          if (auto *window = qobject_cast<TFrm_LibManExporter *>(&dialog)) {
            if (nodes.empty())
              window->ButtonEdit->click();
            for (const auto &[typeCode, subClass] : nodes)
              for (QTreeWidgetItemIterator it(window->ElemTree); *it; ++it)
                if (TLibManForm::NodeOf(**it).TypeCode == typeCode && TLibManForm::NodeOf(**it).SubClass == subClass) {
                  window->ElemTree->setCurrentItem(*it);
                  window->ButtonFinish->click();
                  break;
                }
            window->Tim_SelCountTimer();
            window->ButtonMemo->click();
          } else if (auto *save = qobject_cast<TqvSaveDialog *>(&dialog)) {
            save->SetTypedName(fileName);
            static_cast<QDialog &>(*save).accept();
          } else if (auto *form = qobject_cast<TForm_LibExport *>(&dialog)) {
            form->Chk_IncKeyIDandVersion->setChecked(keyIds);
            form->But_OK->click();
          }
        }) {}
  TModalDialogAnswerer Answerer;
};

class LibKeyRoundTripTest : public SampleProgramTest {
protected:
  TRecordedMessageBoxes Boxes;
};

TEST_F(LibKeyRoundTripTest, TheSampleLibrarysKeysArriveInANewLibraryWithTheirRows) {
  ASSERT_NE(StartWithSample(), nullptr);
  InstallLibraryKeyExport(*Main);
  QString name, folder;
  ASSERT_TRUE(Main->ChooseLibrary(name, folder));
  const QString file = Root() + "/sample_keys.csv";
  {
    // Every key of the library, without its id: the new library numbers them anew.
    TExportEveryKey answers(file, {}, false);
    Main->RunCommand("m_10_6");
  }
  ASSERT_TRUE(QFileInfo::exists(file)) << qPrintable(Boxes.Texts().empty() ? QString() : Boxes.Texts().back());
  ASSERT_TRUE(ImportIntoNewLibrary(file, "Trip", folder));
  // The line, the two cables, the nameplate transformer, the two loads, the relay and the fuse
  // with its five rated curves. The sample's values have more digits than the import keeps.
  EXPECT_EQ(ExpectSameLibraryKeys(folder, name, "Trip", {}, TRowComparison::AsImported), 8);
}

// A row of a table as its fields' values by name.
QVariantMap RowValues(TDataSet &row) {
  QVariantMap values;
  for (int f = 0; f < row.FieldCount(); ++f)
    values.insert(row.Fields(f).FieldName(), row.Fields(f).Value());
  return values;
}

void AppendRow(TTable &table, const QVariantMap &values) {
  table.Append();
  for (auto value = values.begin(); value != values.end(); ++value)
    table.FieldByName(value.key()).SetValue(value.value());
  table.Post();
}

// A generated library of 20,000 keys of every kind the library import reads: the keys of the
// import's own file of those kinds, read into a library, repeated under new ids and names.
using GeneratedLibraryRoundTripTest = LibManTest;

TEST_F(GeneratedLibraryRoundTripTest, TwentyThousandKeysArriveInANewLibraryWithTheirRows) {
  ASSERT_TRUE(ImportIntoNewLibrary(QString(sourcepaths::ImportData()) + "/library_kinds.csv", "Seed", LibFolder()));
  struct TSeedKey {
    QVariantMap Key;
    std::vector<QVariantMap> Rows;
  };
  std::vector<TSeedKey> seeds;
  {
    TTable keys(TDatabase(LibFolder()), "Seed_KT.DB"), data(TDatabase(LibFolder()), "Seed_LD.DB");
    keys.Open();
    data.Open();
    for (keys.First(); !keys.Eof(); keys.Next())
      if (keys.FieldByName("KEYID").AsInteger() != LibraryHeaderKeyId)
        seeds.push_back({RowValues(keys), {}});
    for (data.First(); !data.Eof(); data.Next())
      for (TSeedKey &seed : seeds)
        if (seed.Key.value("KEYID") == data.FieldByName("KEYID").Value())
          seed.Rows.push_back(RowValues(data));
  }
  ASSERT_GT(seeds.size(), 15u);
  constexpr int Keys = 20000;
  const int count = int(seeds.size());
  std::map<int, int> seedOfId;
  for (int j = 0; j < count; ++j)
    seedOfId[seeds[size_t(j)].Key.value("KEYID").toInt()] = j;
  {
    TLibraryKeyTables tables(TDatabase(LibFolder()), "Lib");
    tables.Keys.SetCachedUpdates(true);
    tables.Data.SetCachedUpdates(true);
    for (int n = 0, id = 2; n < Keys; ++n, ++id) {
      const TSeedKey &seed = seeds[size_t(n) % seeds.size()];
      QVariantMap key = seed.Key;
      key["KEYID"] = id;
      key["KEYNAME"] = key["KEYNAME"].toString().left(7) + "_" + QString::number(n / int(seeds.size()));
      AppendRow(tables.Keys, key);
      for (QVariantMap row : seed.Rows) {
        row["KEYID"] = id;
        // A breaker's combinations name the trip units of its own round (of the one before
        // where this round ends first).
        if (row.value("TYPECODE").toInt() == 6 && row.value("RECNUMBER").toInt() > 0)
          for (const char *release : {"INTVAL1", "INTVAL2"})
            if (const auto unit = seedOfId.find(row.value(release).toInt()); unit != seedOfId.end()) {
              int copy = n - n % count + unit->second;
              if (copy >= Keys)
                copy -= count;
              row[release] = 2 + copy;
            }
        AppendRow(tables.Data, row);
      }
    }
    ApplyUpdates({&tables.Keys, &tables.Data});
  }
  auto window = Window<TFrm_LibManExporter>();
  ASSERT_TRUE(window->LoadWindow());
  const QString file = Root() + "/generated.csv";
  {
    TExportEveryKey answers(file);
    window->ButtonEdit->click();
    window->Tim_SelCountTimer();
    EXPECT_EQ(window->Lab_SelCount->text(), QString::number(Keys) + " library keys are currently selected");
    window->ButtonMemo->click();
  }
  ASSERT_TRUE(ImportIntoNewLibrary(file, "Trip", LibFolder()));
  EXPECT_EQ(ExpectSameLibraryKeys(LibFolder(), "Lib", "Trip"), Keys);
}

} // namespace
