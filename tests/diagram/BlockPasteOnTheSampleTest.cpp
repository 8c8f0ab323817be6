#include "diagram/FrameOps.h"

#include "diagram/NetDiagWin.h"
#include "diagram/PasteErrorCorrectForm.h"
#include "foundation/ElementTypes.h"
#include "foundation/ProgramSettings.h"
#include "library/core/LibraryTables.h"
#include "library/manager/LibKeyCopy.h"
#include "library/shared/LibKeyStaging.h"
#include "netdb/WorkingSet.h"
#include "netdb/core/NetworkTableSet.h"
#include "platform/tables/Database.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"
#include "tests/support/ModalDialogs.h"
#include "tests/support/RecordedMessageBoxes.h"
#include "tests/support/SampleProgram.h"
#include "tests/support/TableRows.h"

#include <QGuiApplication>
#include <QClipboard>

#include <map>

namespace {

// The whole of the shipped sample, drawn by the program's own element handlers, pasted into a
// second network of the sample database whose library 1, "OtherLib", holds a transformer key
// TX1000 of other data than the sample's, and whose busbar 1 is named PRIMARY like the
// sample's primary busbar.
class BlockPasteOnTheSampleTest : public SampleProgramTest {
protected:
  static constexpr int TargetNet = 2;
  static constexpr int TargetState = 0;

  void SetUp() override {
    SampleProgramTest::SetUp();
    Source = StartWithSample();
    ASSERT_NE(Source, nullptr);
    InstallLibraryKeyStaging();
    QGuiApplication::clipboard()->clear();
    const TDatabase folder(ProgramSettings.NetDBPath);
    folder.CreateTable(QString("OtherLib") + KeyTableSuffix, LibraryKeyTableSchema());
    folder.CreateTable(QString("OtherLib") + DataTableSuffix, LibraryDataTableSchema());
    AppendTableRow(folder, QString("OtherLib") + KeyTableSuffix,
                   {{"KEYID", 2}, {"TYPECODE", tcTransformer}, {"KEYNAME", "TX1000"}, {"KEYSTATUS", KeyStatusLive},
                    {"CURRENT_VERSION", 1}});
    AppendTableRow(folder, QString("OtherLib") + DataTableSuffix,
                   {{"KEYID", 2}, {"KEYVERSION", 1}, {"RECNUMBER", 0}, {"TYPECODE", tcTransformer}, {"REALVAL1", 99.0}});
    AppendTableRow(folder, ProgramSettings.NetworkDB + "_NT.DB",
                   {{"NETID", TargetNet}, {"STATEID", TargetState}, {"RECTYPE", 2}, {"PSTATE", 0}});
    const TDatabase working = WorkingDatabase();
    for (TNetworkTableKind kind : NetworkTableKinds)
      working.CreateTable(WorkingTableName(kind, TargetNet, TargetState), WorkingTableSchema(kind));
    AppendTableRow(working, WorkingTableName(TNetworkTableKind::NT, TargetNet),
                   {{"NETID", TargetNet}, {"RECTYPE", 1}, {"NAME", "Westfield"},
                    {"LIBRARY_1", ProgramSettings.NetDBPath + "OtherLib"}});
    AppendTableRow(working, WorkingTableName(TNetworkTableKind::ED, TargetNet, TargetState),
                   {{"NETID", TargetNet}, {"STATEID", TargetState}, {"TYPECODE", tcBusbar}, {"SEQNO", 1},
                    {"ELEMENT_NAME", "PRIMARY"}, {"REALVAL1", 11.0}});
    // Drawn far from where the block lands: a bar from (1500, 1500) to (1700, 1500).
    QByteArray points;
    for (int32_t v : {1500, 1500, 1700, 1500})
      points.append(reinterpret_cast<const char *>(&v), 4);
    AppendTableRow(working, WorkingTableName(TNetworkTableKind::GR, TargetNet),
                   {{"NETID", TargetNet}, {"TYPECODE", tcBusbar}, {"SEQNO", 1}, {"XCOORD", 1500}, {"YCOORD", 1500},
                    {"ID_SHOWN", true}, {"LINESECTIONS", 1}, {"LINEARRAY", points}});
  }
  void TearDown() override {
    QGuiApplication::clipboard()->clear();
    LibraryKeyStager() = {};
    SampleProgramTest::TearDown();
  }

  // The target's element rows by name: type code, number, first busbar, second busbar, parent
  // number, key library, key code and key name.
  struct TRow {
    int Typecode = 0, SeqNo = 0, Busbar1 = 0, Busbar2 = 0, ParentSeq = 0, KeyLib = 0, KeyCode = 0;
    QString KeyName;
  };
  std::map<QString, TRow> TargetRows() {
    std::map<QString, TRow> rows;
    TTable t(WorkingDatabase(), WorkingTableName(TNetworkTableKind::ED, TargetNet, TargetState));
    t.Open();
    for (t.First(); !t.Eof(); t.Next()) {
      const QString name = t.FieldByName("ELEMENT_NAME").AsString();
      // Windings carry no name: they are listed by their transformer's number.
      const QString key = name.isEmpty() ? QString("winding %1 of %2")
                                               .arg(t.FieldByName("TYPECODE").AsInteger())
                                               .arg(t.FieldByName("PARENTSEQ").AsInteger())
                                         : name;
      rows[key] = {t.FieldByName("TYPECODE").AsInteger(), t.FieldByName("SEQNO").AsInteger(),
                   t.FieldByName("BUSBAR1").AsInteger(),  t.FieldByName("BUSBAR2").AsInteger(),
                   t.FieldByName("PARENTSEQ").AsInteger(), t.FieldByName("KEY1LIB").AsInteger(),
                   t.FieldByName("KEY1CODE").AsInteger(), t.FieldByName("LIBKEY1").AsString()};
    }
    return rows;
  }
  // OtherLib's keys: name -> (id, current version, REALVAL1 of its data row).
  std::map<QString, std::tuple<int, int, double>> TargetKeys() {
    std::map<QString, std::tuple<int, int, double>> keys;
    const TDatabase folder(ProgramSettings.NetDBPath);
    TTable k(folder, QString("OtherLib") + KeyTableSuffix), d(folder, QString("OtherLib") + DataTableSuffix);
    k.Open();
    d.Open();
    for (k.First(); !k.Eof(); k.Next()) {
      const int id = k.FieldByName("KEYID").AsInteger(), version = k.FieldByName("CURRENT_VERSION").AsInteger();
      keys[k.FieldByName("KEYNAME").AsString()] = {
          id, version, d.FindKey({id, version, 0}) ? d.FieldByName("REALVAL1").AsFloat() : -1.0};
    }
    return keys;
  }

  std::string BoxTexts() const {
    QStringList texts;
    for (const QString &text : Boxes.Texts())
      texts << text;
    return texts.join("\n").toStdString();
  }

  TRecordedMessageBoxes Boxes;
  TNetDiagWin *Source = nullptr;
};

} // namespace

TEST_F(BlockPasteOnTheSampleTest, TheSampleArrivesInAnotherNetworkWithItsKeysUnderNewNumbers) {
  Source->SelectWholeDiagram();
  Source->FrameOps()->SelectElementsInFrame(TFrameOps::SelectForCopy);
  Source->FrameOps()->CopyBlockToClipboard();
  Source->EndFrameOperation();
  auto *target = static_cast<TNetDiagWin *>(Main->Open(TargetNet, TargetState, "Westfield", "Base"));
  ASSERT_NE(target, nullptr);
  ASSERT_TRUE(target->StartBlockPaste({20, 20}));
  // The pasted primary busbar clashes with the target's: it is renamed in the correction form.
  QStringList errors;
  TModalDialogAnswerer rename([&errors](QDialog &dialog) {
    auto &form = dynamic_cast<TPasteErrorCorrectForm &>(dialog);
    for (int row = 1; row < form.ErrorsGrid->RowCount(); ++row) {
      errors << form.ErrorsGrid->GetCellText(TPasteErrorCorrectForm::ColPasted, row);
      form.ErrorsGrid->SetCellText(TPasteErrorCorrectForm::ColNew, row, "PRIMARY-W");
    }
    form.Button_OKClick();
  });
  ASSERT_TRUE(target->FrameOps()->PasteBlock()) << BoxTexts();
  target->EndFrameOperation();
  EXPECT_EQ(errors, QStringList{"PRIMARY"});

  std::map<QString, TRow> rows = TargetRows();
  // The busbars follow the target's busbar 1 in the block's order; the branches' ends, the
  // windings' and devices' parents follow their new numbers.
  EXPECT_EQ(rows["PRIMARY"].SeqNo, 1);
  struct TBusbar {
    const char *Name;
    int SeqNo;
  };
  for (const TBusbar &b : {TBusbar{"PRIMARY-W", 2}, TBusbar{"SUB-A 11", 3}, TBusbar{"SUB-B 11", 4},
                           TBusbar{"SUB-A LV", 5}, TBusbar{"SUB-B LV", 6}, TBusbar{"PILLAR", 7}})
    EXPECT_EQ(rows[b.Name].SeqNo, b.SeqNo) << b.Name;
  EXPECT_EQ(rows["CAB-B"].Busbar1, 2);
  EXPECT_EQ(rows["CAB-B"].Busbar2, 4);
  EXPECT_EQ(rows["CAB-P"].Busbar1, 6);
  EXPECT_EQ(rows["CAB-P"].Busbar2, 7);
  EXPECT_EQ(rows["OC-A"].ParentSeq, rows["winding 41 of " + QString::number(rows["TX-A"].SeqNo)].SeqNo);
  // Every key is in the target's library 1 as version 1; the transformer key, whose name the
  // target holds with other data, under the first free name.
  const auto keys = TargetKeys();
  struct TKeyed {
    const char *Element, *Key;
  };
  for (const TKeyed &k : {TKeyed{"CAB-B", "CAB185-11"}, TKeyed{"CAB-P", "CAB185-LV"}, TKeyed{"TX-A", "TX1000v0"},
                          TKeyed{"TX-B", "TX1000v0"}, TKeyed{"OC-A", "OC-SI-1A"}, TKeyed{"LOAD-A", "LOAD600"}}) {
    SCOPED_TRACE(k.Element);
    ASSERT_EQ(keys.count(k.Key), 1u);
    EXPECT_EQ(std::get<1>(keys.at(k.Key)), 1);
    EXPECT_EQ(rows[k.Element].KeyLib, 1);
    EXPECT_EQ(rows[k.Element].KeyCode, TqvLibCode::Make(std::get<0>(keys.at(k.Key)), 1));
    EXPECT_EQ(rows[k.Element].KeyName, k.Key);
  }
  EXPECT_DOUBLE_EQ(std::get<2>(keys.at("TX1000")), 99.0);
  EXPECT_NE(std::get<2>(keys.at("TX1000v0")), 99.0);
  EXPECT_NE(target->Network()->DrawRecords->FindElement(tcTransformer, rows["TX-A"].SeqNo), nullptr);
}
