#include "studies/dataentry/NetworkDataEntryDialog.h"

#include "components/foundation/zrNavigationPane.h"
#include "foundation/ElementTypes.h"
#include "foundation/MessageTable.h"
#include "foundation/ProgramSettings.h"
#include "netdb/SaveClients.h"
#include "netdb/core/NetworkTableSet.h"
#include "network/UserDefinedFields.h"
#include "network/ViewingOptions.h"
#include "network/VoltageLevels.h"
#include "platform/tables/Database.h"
#include "platform/tables/Field.h"
#include "platform/tables/Session.h"
#include "platform/tables/Table.h"
#include "shell/EditNetworkData.h"
#include "tests/support/Controls.h"
#include "tests/support/FailingTableWrites.h"
#include "tests/support/ModalDialogs.h"
#include "tests/support/RecordedMessageBoxes.h"
#include "tests/support/SampleProgram.h"
#include "tests/support/TableRows.h"

#include <QCheckBox>
#include <QComboBox>
#include <QSpinBox>
#include <QTableWidget>
#include <QDate>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

#include <functional>

namespace {

constexpr int LoadflowStudy = 1;

QString PageShown(const QDialog &dialog) {
  return Control<QTabWidget>(dialog, "PageControl1")->currentWidget()->objectName();
}

} // namespace

// The shipped sample network open in its window, the dialog made for its network and state
// as the program makes it.
class NetworkDataEntryTest : public SampleProgramTest {
protected:
  void SetUp() override {
    SampleProgramTest::SetUp();
    Window = StartWithSample();
    ASSERT_NE(Window, nullptr);
    InstallNetworkDataEntry(*Main);
  }
  void TearDown() override {
    DiagramWindowHooks() = {};
    SetEditNetworkDataHandler(nullptr);
    SampleProgramTest::TearDown();
  }
  std::unique_ptr<TNetworkDataEntryDialog> Load(bool newNetwork = false) {
    auto dialog = std::make_unique<TNetworkDataEntryDialog>(*Window, Window->NetworkID(), Window->DataStateID(), newNetwork);
    dialog->LoadElementCounts(*Window);
    EXPECT_TRUE(dialog->LoadWindow());
    return dialog;
  }
  QString NtTable() const { return WorkingTableName(TNetworkTableKind::NT, Window->NetworkID()); }
  // A field of the network (1) or state (2) row as the working table holds it.
  QVariant Stored(int rectype, const char *column) const {
    TTable table(QString(WorkingDBAlias), NtTable());
    table.Open();
    EXPECT_TRUE(table.FindKey({Window->NetworkID(), rectype == 1 ? 0 : Window->DataStateID(), rectype}));
    return table.FieldByName(column).Value();
  }
  // A stored load-flow result of the state, up to date.
  void AddStoredLoadflow() {
    AppendTableRow(TSession::Default().Database(QString(WorkingDBAlias)),
                   WorkingTableName(TNetworkTableKind::SR, Window->NetworkID(), Window->DataStateID()),
                   {{"NETID", Window->NetworkID()}, {"STATEID", Window->DataStateID()}, {"STUDYTYPE", LoadflowStudy},
                    {"STUDYSEQ", 1}, {"STUDYSTAGE", 0}, {"RECTYPE", 0}, {"STATUSCODE", 0}});
  }
  int StoredLoadflowStatus() const {
    TTable table(QString(WorkingDBAlias), WorkingTableName(TNetworkTableKind::SR, Window->NetworkID(), Window->DataStateID()));
    table.Open();
    EXPECT_TRUE(table.FindKey({Window->NetworkID(), Window->DataStateID(), LoadflowStudy, 1, 0, 0}));
    return table.FieldByName("STATUSCODE").AsInteger();
  }
  // A row of the sample database's master network table.
  void AddMasterRow(int netId, int stateId, int rectype, const QString &name) {
    const QFileInfo master(ProgramSettings.NetworkDBFile.Text() + "_NT.DB");
    AppendTableRow(TDatabase(master.path()), master.fileName(),
                   {{"NETID", netId}, {"STATEID", stateId}, {"RECTYPE", rectype}, {"NAME", name}});
  }

  TRecordedMessageBoxes Boxes;
  TNetDiagWin *Window = nullptr;
};

TEST_F(NetworkDataEntryTest, ButtonsSixAndEightAreNetworkInformationAndUserDefinedFields) {
  auto dialog = Load();
  auto *pane = Control<TzrNavigationPane>(*dialog, "NavigationPane");
  const char *expected[] = {"Tab_Appearance", "Tab_DataState",      "Tab_DocList",        "Tab_ElementCount",
                            "Tab_Libraries",  "Tab_Loadflow",       "Tab_Network",        "Tab_ResultsOptions",
                            "Tab_UserDefinedFields", "Tab_VoltageLevels"};
  ASSERT_EQ(pane->ButtonCount(), 10);
  for (int i = 0; i < 10; ++i)
    EXPECT_EQ(pane->GetButton(i)->Page()->objectName(), expected[i]) << i;
  EXPECT_EQ(pane->GetButton(NetworkInformationButton)->Page()->objectName(), "Tab_Network");
  EXPECT_EQ(pane->GetButton(UserDefinedFieldsButton)->Page()->objectName(), "Tab_UserDefinedFields");
}

TEST_F(NetworkDataEntryTest, EachCheckFailingAloneIsShownOnItsPage) {
  AddMasterRow(77, 0, 1, "Other Network");
  AddMasterRow(Window->NetworkID(), 9, 2, "Other State");
  const struct {
    const char *Name;
    std::function<void(TNetworkDataEntryDialog &)> Break;
    const char *Text;
    const char *Page;
  } cases[] = {
      {"no network name", [](auto &d) { TypeIntoEdit(d, "NetworkTitleDBEdit", ""); }, "A network title must be specified.",
       "Tab_Network"},
      {"no state name", [](auto &d) { TypeIntoEdit(d, "DataTitleDBEdit", "  "); }, "A data state title must be specified.",
       "Tab_DataState"},
      {"another network's name", [](auto &d) { TypeIntoEdit(d, "NetworkTitleDBEdit", "OTHER network"); },
       "A network with this name already exists. Please change the title.", "Tab_Network"},
      {"equal bus limits",
       [](auto &d) {
         TypeIntoEdit(d, "BusLV_DBEdit", "1.0");
         TypeIntoEdit(d, "BusHV_DBEdit", "1.0");
       },
       "Bus upper voltage limit must be greater than bus lower voltage limit.", "Tab_Loadflow"},
      {"no public library",
       [](auto &d) {
         d.NetworkRow().Edit();
         d.NetworkRow().FieldByName("LIBRARY_1").SetAsString("");
       },
       "Library 1 must be defined", "Tab_Libraries"},
      {"tolerance too small", [](auto &d) { TypeIntoEdit(d, "ConvTolDBEdit", "0"); },
       "Convergence tolerance must be greater than 0.000001", "Tab_Loadflow"},
      {"one iteration", [](auto &d) { TypeIntoEdit(d, "IterCountDBEdit", "1"); },
       "Initial iteration count must be greater than 1", "Tab_Loadflow"},
      {"another state's name", [](auto &d) { TypeIntoEdit(d, "DataTitleDBEdit", "other STATE"); },
       "A data state with this name already exists. Please change the title.", "Tab_DataState"},
      {"no study base", [](auto &d) { TypeIntoEdit(d, "MVA_DBEdit", "0"); },
       "The study base MVA must be greater than zero.", "Tab_DataState"},
      {"no frequency", [](auto &d) { TypeIntoEdit(d, "FreqDBEdit", "0"); },
       "A study frequency must be greater than zero.", "Tab_DataState"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Name);
    Boxes.Clear();
    auto dialog = Load();
    c.Break(*dialog);
    dialog->FinishClick();
    EXPECT_EQ(Boxes.Texts(), std::vector<QString>{c.Text});
    EXPECT_EQ(PageShown(*dialog), c.Page);
    EXPECT_NE(dialog->result(), QDialog::Accepted);
    dialog->CancelBtnClick();
  }
}

TEST_F(NetworkDataEntryTest, QuotesAreDroppedAndAColumnsNameIsAPlainName) {
  auto dialog = Load();
  TypeIntoEdit(*dialog, "NetworkTitleDBEdit", "Sample 'East' \"field\"");
  TypeIntoEdit(*dialog, "DataTitleDBEdit", "RECTYPE");
  Control<QLineEdit>(*dialog, "DataTitleDBEdit")->insert("' OR 1=1");
  dialog->FinishClick();
  EXPECT_TRUE(Boxes.Texts().empty()) << qPrintable(Boxes.Texts().front());
  EXPECT_EQ(dialog->result(), QDialog::Accepted);
  EXPECT_EQ(Stored(1, "NAME").toString(), "Sample East field");
  EXPECT_EQ(Stored(2, "NAME").toString(), "RECTYPE OR 1=1");
  EXPECT_EQ(Window->DataStateName(), "RECTYPE OR 1=1");
}

TEST_F(NetworkDataEntryTest, OnlyStudySettingsPutTheResultsOutOfDate) {
  const struct {
    const char *Name;
    std::function<void(TNetworkDataEntryDialog &)> Change;
    bool Invalidated;
    int Flags;
  } cases[] = {
      {"line rating", [](auto &d) { Control<QRadioButton>(d, "Radio_Summer")->click(); }, true, ChangeFlagStudies},
      {"set-up window box", [](auto &d) { Control<QCheckBox>(d, "Chk_DisplayLoadflowSetupPanel")->click(); }, false,
       ChangeFlagStudies},
      {"state renamed", [](auto &d) { TypeIntoEdit(d, "DataTitleDBEdit", "Renamed"); }, false, ChangeFlagGraphics},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Name);
    AddStoredLoadflow();
    Window->ClearChangeFlags();
    auto dialog = Load();
    c.Change(*dialog);
    dialog->FinishClick();
    ASSERT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(StoredLoadflowStatus(), c.Invalidated ? 1 : 0);
    EXPECT_EQ(Window->ChangeFlags() & (ChangeFlagStudies | ChangeFlagGraphics), c.Flags);
    TTable sr(QString(WorkingDBAlias), WorkingTableName(TNetworkTableKind::SR, Window->NetworkID(), Window->DataStateID()));
    sr.Open();
    sr.EmptyTable();
  }
}

TEST_F(NetworkDataEntryTest, RenamingTheStateStampsBothRows) {
  ProgramSettings.UserName = "tester";
  auto dialog = Load();
  TypeIntoEdit(*dialog, "DataTitleDBEdit", "Evening");
  dialog->FinishClick();
  ASSERT_EQ(dialog->result(), QDialog::Accepted);
  for (int rectype : {1, 2}) {
    EXPECT_EQ(Stored(rectype, "RECDATE").toDate(), QDate::currentDate()) << rectype;
    EXPECT_EQ(Stored(rectype, "CHANGE_ID").toString(), "tester") << rectype;
  }
  EXPECT_TRUE(Window->ChangeFlags() & ChangeFlagGraphics);
}

TEST_F(NetworkDataEntryTest, DefaultsKeepTheStudyBaseAndFrequency) {
  auto dialog = Load();
  TypeIntoEdit(*dialog, "MVA_DBEdit", "50");
  TypeIntoEdit(*dialog, "FreqDBEdit", "60");
  TypeIntoEdit(*dialog, "PMultiplierDBEdit", "3");
  Control<QRadioButton>(*dialog, "Radio_Winter")->click();
  Control<QPushButton>(*dialog, "btnDefault")->click();
  TTable &state = dialog->StateRow();
  EXPECT_DOUBLE_EQ(state.FieldByName("BASE").AsFloat(), 50);
  EXPECT_DOUBLE_EQ(state.FieldByName("FREQ").AsFloat(), 60);
  EXPECT_DOUBLE_EQ(state.FieldByName("PMULT").AsFloat(), 1);
  EXPECT_EQ(state.FieldByName("RATINGSEL").AsInteger(), 2);
  EXPECT_EQ(state.FieldByName("ITERCOUNT").AsInteger(), 25);
  EXPECT_TRUE(Control<QRadioButton>(*dialog, "Radio_SpringAutumn")->isChecked());
  EXPECT_EQ(Control<QLineEdit>(*dialog, "PMultiplierDBEdit")->text(), "1");
  dialog->CancelBtnClick();
}

TEST_F(NetworkDataEntryTest, ANewNetworkStartsFromTheDefaults) {
  auto dialog = Load(true);
  TTable &state = dialog->StateRow();
  const std::pair<const char *, double> expected[] = {{"BASE", 100},    {"FREQ", 50},    {"PMULT", 1},
                                                      {"QMULT", 1},     {"CONVTOL", 5e-6}, {"OLFLAG", 1},
                                                      {"RATINGSEL", 2}, {"ITERCOUNT", 25}, {"BUSLV", 0.8},
                                                      {"BUSHV", 1.1},   {"AUTOTAP", 0},    {"EXVAL1", 1},
                                                      {"EXVAL2", 1}};
  for (const auto &[column, value] : expected)
    EXPECT_DOUBLE_EQ(state.FieldByName(column).AsFloat(), value) << column;
  EXPECT_EQ(Control<QComboBox>(*dialog, "Cbo_TxBaseVoltage")->currentText(), "Tapped Voltage");
  dialog->CancelBtnClick();
}

TEST_F(NetworkDataEntryTest, ThePrivateLibraryCannotBeThePublicOne) {
  const QString public1 = Stored(1, "LIBRARY_1").toString();
  ASSERT_FALSE(public1.isEmpty());
  // The sample names its library without a folder: it lies beside the network database.
  const QFileInfo library(QFileInfo(public1).path() == "." ? ProgramSettings.NetDBPath + "/" + public1 : public1);
  const QString link = Root() + "/linked";
  ASSERT_TRUE(QFile::link(library.path(), link));
  const struct {
    const char *Name;
    QString Folder;
    QString Text;
  } cases[] = {
      {"same path", library.path() + "/", GetMessageText(5, 8001, 280)},
      {"through a link", link + "/", GetMessageText(5, 8001, 280)},
      {"300 characters", "/" + QString(300, 'x') + "/", ""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Name);
    Boxes.Clear();
    auto dialog = Load();
    EXPECT_FALSE(dialog->TakeLibrary(2, library.fileName(), c.Folder));
    ASSERT_EQ(Boxes.Texts().size(), 1u);
    if (!c.Text.isEmpty())
      EXPECT_EQ(Boxes.Texts()[0], c.Text);
    EXPECT_EQ(dialog->NetworkRow().FieldByName("LIBRARY_2").AsString(), "");
    dialog->CancelBtnClick();
  }
}

TEST_F(NetworkDataEntryTest, DeselectIsOfferedOnlyWhileNoElementUsesLibraryTwo) {
  TTable elements(QString(WorkingDBAlias), Window->GetEDTableName());
  elements.Open();
  for (const bool used : {false, true}) {
    SCOPED_TRACE(used ? "used" : "free");
    elements.First();
    elements.Edit();
    elements.FieldByName("KEY1LIB").SetAsInteger(used ? 2 : 1);
    elements.Post();
    auto dialog = Load();
    dialog->NetworkRow().Edit();
    dialog->NetworkRow().FieldByName("LIBRARY_2").SetAsString("/elsewhere/Private");
    dialog->ShowLibraries();
    EXPECT_EQ(Control<QPushButton>(*dialog, "But_DeselectLib2")->isEnabled(), !used);
    dialog->CancelBtnClick();
  }
}

TEST_F(NetworkDataEntryTest, TenFieldsOfAKindDisableAdd) {
  auto dialog = Load();
  auto *add = Control<QPushButton>(*dialog, "But_UdefAdd");
  for (int i = 0; i < MaxUserDefinedFields; ++i) {
    EXPECT_TRUE(add->isEnabled()) << i;
    TUserDefinedField f;
    f.Typecode = dialog->ActiveUdefTypecode();
    f.TabOrder = i;
    f.Caption = QString("Field %1").arg(i);
    f.FieldType = ftUdfInteger;
    dialog->UserDefinedFields().AddField(f);
    dialog->RefreshUdefGrid();
  }
  EXPECT_FALSE(add->isEnabled());
  // The grid ends with the empty row.
  EXPECT_EQ(Control<QTableWidget>(*dialog, "Sg_Udef")->rowCount(), MaxUserDefinedFields + 1);
  dialog->CancelBtnClick();
}

TEST_F(NetworkDataEntryTest, AFailedCommitChangesNothing) {
  AddStoredLoadflow();
  Window->ClearChangeFlags();
  const int gridX = Window->Network()->ViewingOptions->GridX;
  const QByteArray definitions = Window->Network()->UserDefinedFields->SaveToNetworkBlob();
  const int rating = Stored(2, "RATINGSEL").toInt();
  // Only the connections opened while the disk lives fail: the dialog's rows among them.
  TFailingTableWrites disk;
  auto dialog = Load();
  Control<QRadioButton>(*dialog, rating == 3 ? "Radio_Winter" : "Radio_Summer")->click();
  Control<QSpinBox>(*dialog, "Ed_GridXSpace")->setValue(gridX == 10 ? 12 : 10);
  TUserDefinedField f;
  f.Typecode = tcBusbar;
  f.TabOrder = 0;
  f.Caption = "Owner";
  f.FieldType = ftUdfString;
  f.MaxChars = 20;
  dialog->UserDefinedFields().AddField(f);
  disk.FailAt(1);
  dialog->FinishClick();
  disk.FailAt(0);
  EXPECT_NE(dialog->result(), QDialog::Accepted);
  ASSERT_EQ(Boxes.Texts().size(), 1u);
  EXPECT_TRUE(Boxes.Texts()[0].contains("TNetworkDataEntryDialog.FinishClick")) << qPrintable(Boxes.Texts()[0]);
  EXPECT_EQ(Stored(2, "RATINGSEL").toInt(), rating);
  EXPECT_EQ(Window->Network()->ViewingOptions->GridX, gridX);
  EXPECT_EQ(Window->Network()->UserDefinedFields->SaveToNetworkBlob(), definitions);
  EXPECT_EQ(StoredLoadflowStatus(), 0);
  EXPECT_EQ(Window->ChangeFlags(), 0);
  dialog->CancelBtnClick();
}

TEST_F(NetworkDataEntryTest, TheDialogOpensWhereItIsAsked) {
  QStringList pages;
  QStringList selected;
  TModalDialogAnswerer answerer([&pages, &selected](QDialog &dialog) {
    pages << PageShown(dialog);
    selected << Control<QLineEdit>(dialog, "NetworkTitleDBEdit")->selectedText();
    auto *pane = Control<TzrNavigationPane>(dialog, "NavigationPane");
    pane->SelectButton(pane->GetButton(2));
    Control<QPushButton>(dialog, "CancelBtn")->click();
  });
  // Network Properties the first time, then the page last shown.
  Window->NetPropertiesClick();
  Window->NetPropertiesClick();
  // A network just made; then the fields link of an element form, through the queued action.
  ShowNetworkDataEntry(Window->NetworkID(), Window->DataStateID(), true, NetworkInformationButton, *Window);
  Main->SetActionTimerEnabled(3);
  Main->ActionTimerTimer();
  EXPECT_EQ(pages, (QStringList{"Tab_Network", "Tab_DocList", "Tab_Network", "Tab_UserDefinedFields"}));
  // Opened on the network's page, the name is ready to be typed into, not replaced.
  EXPECT_EQ(selected, (QStringList{"", "", "", ""}));
}

TEST_F(NetworkDataEntryTest, CancelPutsTheVoltageLevelsBack) {
  TVoltageLevels &levels = *Window->Network()->VoltageLevels;
  const double before = levels.GetLevel(3).Voltage;
  auto dialog = Load();
  // What the levels' editor does with a new voltage typed into it.
  levels.SetLevelVoltage(3, before + 1);
  Control<QPushButton>(*dialog, "CancelBtn")->click();
  EXPECT_DOUBLE_EQ(levels.GetLevel(3).Voltage, before);
  EXPECT_NE(dialog->result(), QDialog::Accepted);
}

TEST_F(NetworkDataEntryTest, NeutralEarthsCountWithoutTheDeletedOnes) {
  const QString ed = Window->GetEDTableName();
  const TDatabase working = TSession::Default().Database(QString(WorkingDBAlias));
  const std::pair<int, int> rows[] = {{901, 0}, {902, 0}, {902, -1}};
  for (const auto &[seqNo, rectype] : rows)
    AppendTableRow(working, ed,
                   {{"NETID", Window->NetworkID()}, {"STATEID", Window->DataStateID()}, {"TYPECODE", tcNeutralEarth},
                    {"SEQNO", seqNo}, {"PHASE", 0}, {"RECTYPE", rectype}});
  auto dialog = Load();
  // The sample's two (its transformers' LV windings) and the live one added.
  EXPECT_EQ(Control<QLabel>(*dialog, QString("Lab_Count%1").arg(tcNeutralEarth))->text(), "3");
  EXPECT_EQ(Control<QLabel>(*dialog, QString("Lab_Count%1").arg(tcBusbar))->text(),
            QString::number(Window->CountElementsOfType(tcBusbar)));
  dialog->CancelBtnClick();
}
