#include "diagram/popups/ElementProperty.h"

#include "arcflash/common/ArcFlashCommonMessages.h"
#include "diagram/PropertyPopups.h"
#include "elementforms/ShowElementData.h"
#include "foundation/MessageTable.h"
#include "foundation/Utils.h"
#include "library/core/LibraryTables.h"
#include "tests/support/ArcFlashMessagesFixture.h"
#include "tests/support/DiagramWindowFixture.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>

#include <optional>

namespace {

QString Caption(int context, int number) { return StripAmpersands(GetMessageText(5, context, number)); }

// The fixture network with a line key, a two-winding transformer and its key, a grid infeed,
// a wind turbine without a key and a 0.2 kV busbar; the busbars carry their arc-flash
// parameters and the network state row its frequency, as the arc-flash fault list reads them.
class ElementPropertyTest : public OpenDiagramWindowTest {
protected:
  void SetUp() override {
    OpenDiagramWindowTest::SetUp();
    InstallShippedArcFlashMessages();
    AddRow(WorkingTableName(TNetworkTableKind::NT, Net), {{"NETID", Net}, {"STATEID", State}, {"RECTYPE", 2}, {"FREQ", 50}});
    Edit(tcBusbar, 1, {{"DESCRIPTION", "Main board"}, {"INTVAL1", 2}, {"INTVAL2", 1}, {"REALVAL2", 50},
                       {"REALVAL3", 250}, {"REALVAL4", 120}, {"REALVAL5", 910}, {"REALVAL6", 153}});
    AddElement(tcBusbar, 3, "BB3", {{"REALVAL1", 0.2}, {"INTVAL1", 2}, {"REALVAL5", 610}, {"REALVAL6", 32}});
    Key(1, tcLine, 0, {{"INTVAL1", 2}, {"REALVAL5", 0.125}, {"REALVAL6", 0.4}, {"REALVAL7", 2.75}});
    Edit(tcLine, 1, {{"INTVAL1", 2}, {"REALVAL1", 12.5}, {"KEY1LIB", 1}, {"KEY1CODE", TqvLibCode::Make(1, 1)}});
    Key(2, tcTransformer, 0, {{"SUBCLASS", 2}, {"INTVAL1", 1}});
    AddElement(tcTransformer, 1, "T1", {{"KEY1LIB", 1}, {"KEY1CODE", TqvLibCode::Make(2, 1)}});
    AddElement(tcWinding1, 1, "", {{"BUSBAR1", 1}});
    AddElement(tcWinding1 + 1, 1, "", {{"BUSBAR1", 2}});
    AddElement(tcSynchronousMachine, 1, "G1",
               {{"BUSBAR1", 1}, {"INTVAL4", GridInfeedVariant}, {"REALVAL1", 1.02}, {"REALVAL2", 1500},
                {"REALVAL3", 12}, {"REALVAL4", 900}, {"REALVAL5", 8.5}});
    AddGraphics(tcSynchronousMachine, 1, {300, 300}, {{310, 240}, {310, 260}});
    AddElement(tcWindTurbineGenerator, 1, "WT1", {{"BUSBAR1", 2}, {"INTVAL2", 3}, {"REALVAL1", 11.5}, {"REALVAL2", 0.95}});
  }
  void TearDown() override {
    for (TPropertyPopupEntry &entry : PropertyPopupTable())
      if (entry.Popup)
        entry.Popup->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ClearPropertyPopupTable();
    SetPropertyPopupOpener(nullptr);
    FreeArcFlashCommonMessages();
    OpenDiagramWindowTest::TearDown();
  }

  void Edit(int typecode, int seqNo, const TValues &values) {
    TTable ed(TDatabase(Folder()), WorkingTableName(TNetworkTableKind::ED, Net, State));
    ed.Open();
    ASSERT_TRUE(ed.Locate("TYPECODE;SEQNO", {typecode, seqNo}));
    ed.Edit();
    for (const auto &[name, value] : values)
      ed.FieldByName(name).SetValue(value);
    ed.Post();
  }
  // A library key of version 1 with its main data record and the further records given.
  void Key(int keyId, int typecode, int recNumber, const TValues &values) {
    const TDatabase library(LibraryFolder());
    AppendTableRow(library, QStringLiteral("Lib") + KeyTableSuffix,
                   {{"KEYID", keyId}, {"TYPECODE", typecode}, {"CURRENT_VERSION", 1}, {"KEYNAME", "K"}});
    TValues row{{"KEYID", keyId}, {"KEYVERSION", 1}, {"RECNUMBER", recNumber}, {"TYPECODE", typecode}};
    row.insert(row.end(), values.begin(), values.end());
    AppendTableRow(library, QStringLiteral("Lib") + DataTableSuffix, row);
  }
  TElementProperty *Popup(int typecode, int seqNo, int subtype = 0, TNetDiagWin *window = nullptr) {
    window = window ? window : Window;
    const int entry = OpenInFreeWindowSlot(*window, typecode, seqNo, PropertyPopupClassOf(typecode), subtype);
    if (entry == 0)
      return nullptr;
    for (const TPropertyPopupEntry &open : PropertyPopupTable())
      if (auto *popup = qobject_cast<TElementProperty *>(open.Popup.data()))
        if (open.Owner == window && popup->Typecode() == typecode && popup->SeqNo() == seqNo)
          return popup;
    return nullptr;
  }
  int OpenPopups() const {
    int count = 0;
    for (const TPropertyPopupEntry &entry : PropertyPopupTable())
      count += entry.Popup ? 1 : 0;
    return count;
  }
  // The data rows as shown: caption and value of each visible row, by row number.
  static std::map<int, std::pair<QString, QString>> Rows(TElementProperty &popup) {
    std::map<int, std::pair<QString, QString>> rows;
    for (int row = 1; row <= TElementProperty::DataRowCount; ++row)
      if (!popup.ValueLabel(row)->isHidden())
        rows[row] = {popup.DescriptionLabel(row)->text(), popup.ValueLabel(row)->text()};
    return rows;
  }

  // The texts of the boxes shown, for a failure's message.
  std::string Shown() const {
    QStringList texts;
    for (const QString &text : Boxes.Texts())
      texts << text;
    return texts.join(" | ").toStdString();
  }
  void SetUpPopups() {
    InstallPropertyPopups();
    ClearPropertyPopupTable();
  }
};

using TRows = std::map<int, std::pair<QString, QString>>;

TEST_F(ElementPropertyTest, EachKindShowsItsRowsAndWhatItIsConnectedTo) {
  SetUpPopups();
  struct {
    int Typecode, SeqNo, Subtype;
    std::optional<QString> Connected; // none: the row is hidden
    TRows Expected;
  } cases[] = {
      {tcLine, 1, 0, QStringLiteral("BB1, BB2"),
       {{1, {Caption(8009, 0), "2"}},
        {2, {Caption(8009, 1), "12.5"}},
        {3, {Caption(8009, 10), "0.125"}},
        {4, {Caption(8009, 21), "0.4"}},
        {5, {Caption(8009, 30), "2.75"}},
        {6, {Caption(8009, 6), GetMessageText(5, 8009, 71)}}}},
      // Two windings: the busbars of both, rows 3 to 7 and the connected-to row hidden.
      {tcTransformer, 1, 0, std::nullopt, {{1, {Caption(8012, 90), "BB1"}}, {2, {Caption(8012, 91), "BB2"}}}},
      // A grid infeed shows its five values from its own row, without library data.
      {tcSynchronousMachine, 1, GridInfeedVariant, QStringLiteral("BB1"),
       {{1, {Caption(8005, 1), "1.02"}},
        {2, {Caption(8005, 4) + " " + Caption(8005, 2), "1500"}},
        {3, {Caption(8005, 4) + " " + Caption(8005, 3), "12"}},
        {4, {Caption(8005, 5) + " " + Caption(8005, 2), "900"}},
        {5, {Caption(8005, 5) + " " + Caption(8005, 3), "8.5"}}}},
      // Without a library key the wind speed caption is that of no model.
      {tcWindTurbineGenerator, 1, 0, QStringLiteral("BB2"),
       {{1, {Caption(8019, 8), "3"}}, {2, {Caption(8019, 20), "11.5"}}, {3, {Caption(8019, 14), "0.95"}}}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Typecode);
    TElementProperty *popup = Popup(c.Typecode, c.SeqNo, c.Subtype);
    ASSERT_NE(popup, nullptr) << Shown();
    EXPECT_TRUE(popup->isVisible());
    EXPECT_EQ(Rows(*popup), c.Expected);
    EXPECT_EQ(popup->ConnectedLabel()->isHidden(), !c.Connected.has_value());
    if (c.Connected)
      EXPECT_EQ(popup->ConnectedLabel()->text(), *c.Connected);
  }
}

// A busbar shows its ratings and the three arc-flash texts of its fault entry; one that the
// fault list does not take (below 0.208 kV) still opens, with those three values empty.
TEST_F(ElementPropertyTest, BusbarShowsItsArcFlashEntryAndABusbarBelowTheListOpensWithThoseRowsEmpty) {
  SetUpPopups();
  TElementProperty *main = Popup(tcBusbar, 1);
  ASSERT_NE(main, nullptr) << Shown();
  TRows rows = Rows(*main);
  ASSERT_EQ(rows.size(), 7u);
  EXPECT_EQ(rows[1], std::make_pair(Caption(8003, 1), QStringLiteral("11")));
  EXPECT_EQ(rows[4], std::make_pair(Caption(8003, 4), QStringLiteral("120")));
  EXPECT_EQ(rows[6].first, Caption(8003, 11));
  EXPECT_TRUE(rows[6].second.startsWith("910")) << rows[6].second.toStdString();
  EXPECT_TRUE(rows[7].second.startsWith("153")) << rows[7].second.toStdString();
  EXPECT_TRUE(main->ConnectedLabel()->isHidden());

  TElementProperty *low = Popup(tcBusbar, 3);
  ASSERT_NE(low, nullptr) << Shown();
  rows = Rows(*low);
  ASSERT_EQ(rows.size(), 7u);
  EXPECT_EQ(rows[1].second, "0.2");
  for (int row : {5, 6, 7})
    EXPECT_EQ(rows[row], std::make_pair(Caption(8003, 5 + row), QString())) << row;
}

// One element asked for twice in one window gives one pop-up; in a second window, a second.
TEST_F(ElementPropertyTest, OnePopupPerElementAndWindow) {
  SetUpPopups();
  TElementProperty *first = Popup(tcBusbar, 2);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(Popup(tcBusbar, 2), first);
  EXPECT_EQ(OpenPopups(), 1);
  TNetDiagWin *second = Open();
  ASSERT_NE(second, nullptr);
  TElementProperty *other = Popup(tcBusbar, 2, 0, second);
  ASSERT_NE(other, nullptr);
  EXPECT_NE(other, first);
  EXPECT_EQ(OpenPopups(), 2);
  // Closing the second window takes its pop-up with it.
  second->ClearChangeFlags();
  second->close();
  EXPECT_EQ(OpenPopups(), 1);
}

TEST_F(ElementPropertyTest, IsAToolWindowOnTopWithPlainValueTexts) {
  SetUpPopups();
  Edit(tcBusbar, 2, {{"DESCRIPTION", "A&B"}});
  TElementProperty *popup = Popup(tcBusbar, 2);
  ASSERT_NE(popup, nullptr);
  EXPECT_TRUE(popup->windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_EQ(popup->windowFlags() & Qt::WindowType_Mask, Qt::Tool);
  auto *description = popup->findChild<QLabel *>("Description_txt");
  ASSERT_NE(description, nullptr);
  EXPECT_EQ(description->text(), "A&B");
  EXPECT_EQ(description->textFormat(), Qt::PlainText);
}

// The form is as wide as its widest label pair: a longer description widens it.
TEST_F(ElementPropertyTest, ALongerDescriptionWidensTheForm) {
  SetUpPopups();
  TElementProperty *shortOne = Popup(tcBusbar, 2);
  ASSERT_NE(shortOne, nullptr);
  const int narrow = shortOne->width();
  shortOne->close();
  Edit(tcBusbar, 2, {{"DESCRIPTION", QString(40, QLatin1Char('W'))}});
  TElementProperty *longOne = Popup(tcBusbar, 2);
  ASSERT_NE(longOne, nullptr);
  EXPECT_GT(longOne->width(), narrow);
}

// A transformer's results stand on its first winding: the results button follows a row of
// type code 41 of the study shown, not one of type code 4.
TEST_F(ElementPropertyTest, TransformerResultsButtonFollowsItsFirstWinding) {
  SetUpPopups();
  DiagramWindowHooks().ShowResults = [](TNetDiagWin &, int, int, int) {};
  Window->ShowResults(stFault, 4, 0);
  const auto enabled = [this] {
    TElementProperty *popup = Popup(tcTransformer, 1);
    const bool on = popup && popup->findChild<QPushButton *>("ViewResultsButton")->isEnabled();
    if (popup)
      popup->close();
    return on;
  };
  const TValues key{{"NETID", Net}, {"STATEID", State}, {"STUDYTYPE", stFault}, {"STUDYSEQ", 4}, {"STUDYSTAGE", 0},
                    {"SEQNO", 1}};
  TValues transformer = key;
  transformer.push_back({"TYPECODE", tcTransformer});
  AddRow(WorkingTableName(TNetworkTableKind::ER, Net, State), transformer);
  EXPECT_FALSE(enabled());
  TValues winding = key;
  winding.push_back({"TYPECODE", tcWinding1});
  AddRow(WorkingTableName(TNetworkTableKind::ER, Net, State), winding);
  EXPECT_TRUE(enabled());
}

// A pop-up whose variant names the owner of its element, as the protection pop-ups do.
class TOwnerNamingProperty : public TElementProperty {
public:
  void ShowTypeSpecificData() override { Owner = GetOwnerName(); }
  QString Owner;
};

// The climb to the topmost parent ends at a row met twice: a row naming itself, or a chain
// that returns, gives a name instead of climbing for ever.
TEST_F(ElementPropertyTest, ParentNameClimbEndsAtARowMetTwice) {
  AddElement(tcProtectionDevice, 2, "PD2", {{"PARENTTC", tcSwitch}, {"PARENTSEQ", 1}});
  AddElement(tcSwitch, 2, "SW2", {{"PARENTTC", tcSwitch}, {"PARENTSEQ", 2}});
  AddElement(tcProtectionDevice, 3, "PD3", {{"PARENTTC", tcSwitch}, {"PARENTSEQ", 3}});
  AddElement(tcSwitch, 3, "SW3", {{"PARENTTC", tcProtectionDevice}, {"PARENTSEQ", 3}});
  struct {
    int SeqNo;
    const char *Owner;
  } cases[] = {{1, "L1"}, {2, "L1"}, {3, "SW3"}};
  // Device 1's parent is line 1; device 2 climbs switch 1 to line 1; device 3 and switch 3
  // name each other. Switch 2 names itself.
  for (const auto &c : cases) {
    SCOPED_TRACE(c.SeqNo);
    TOwnerNamingProperty popup;
    PropertyPopupTable()[0] = {&popup, Window, nullptr, nullptr};
    popup.SetElement(1, tcProtectionDevice, c.SeqNo, 0, "Grid");
    ASSERT_TRUE(popup.LoadElementData(true)) << Shown();
    EXPECT_EQ(popup.Owner, c.Owner);
    PropertyPopupTable()[0] = {};
  }
  TOwnerNamingProperty self;
  PropertyPopupTable()[0] = {&self, Window, nullptr, nullptr};
  self.SetElement(1, tcSwitch, 2, 0, "Grid");
  ASSERT_TRUE(self.LoadElementData(true));
  EXPECT_EQ(self.Owner, "SW2");
  PropertyPopupTable()[0] = {};
}

// A missing element row aborts the load with message 5/8020/145, and its entry is free again.
TEST_F(ElementPropertyTest, AMissingElementIsNotShownAndFreesItsEntry) {
  SetUpPopups();
  EXPECT_EQ(Popup(tcShunt, 9), nullptr);
  EXPECT_NE(Shown().find(GetMessageText(5, 8020, 145).toStdString()), std::string::npos) << Shown();
  EXPECT_EQ(OpenPopups(), 0);
}

// Edit opens the element's data form in edit mode.
TEST_F(ElementPropertyTest, EditOpensTheDataFormForEditing) {
  SetUpPopups();
  RegisterStandardElementForms();
  TElementProperty *popup = Popup(tcSynchronousMachine, 1, GridInfeedVariant);
  ASSERT_NE(popup, nullptr);
  popup->findChild<QPushButton *>("EditButton")->click();
  TElementMainForm *form = nullptr;
  for (QWidget *w : QApplication::topLevelWidgets())
    if (auto *f = dynamic_cast<TElementMainForm *>(w); f && f->isVisible())
      form = f;
  ASSERT_NE(form, nullptr) << Shown();
  EXPECT_EQ(form->EditMode(), 3);
  form->findChild<QPushButton *>("Button_Cancel")->click();
  form->close();
}

// View opens the element's data form for the entry; closing the pop-up closes that form too.
TEST_F(ElementPropertyTest, ViewOpensTheDataFormWhichClosesWithThePopup) {
  SetUpPopups();
  RegisterStandardElementForms();
  TElementProperty *popup = Popup(tcSynchronousMachine, 1, GridInfeedVariant);
  ASSERT_NE(popup, nullptr);
  popup->findChild<QPushButton *>("ViewButton")->click();
  const QPointer<QWidget> form = PropertyPopupTable()[size_t(popup->Entry() - 1)].DataForm;
  ASSERT_FALSE(form.isNull()) << Shown();
  EXPECT_TRUE(form->isVisible());
  popup->close();
  EXPECT_TRUE(form.isNull() || !form->isVisible());
  EXPECT_EQ(OpenPopups(), 0);
}

} // namespace
