/*
 * Checks the element forms from the outside: which class serves a type code and subtype, where the
 * impedance limit lies, and what opening, accepting, cancelling or closing a form does to the
 * tables, the owning window and the notices. The fixture tests seed rows with AddStored or
 * AddDefaults, open a form through OpenForm, work its controls by object name, and read the
 * outcome back through Stored, Notices and Boxes. The class registry, the copy source and the
 * popup table are reached through free functions rather than the fixture, so a test sets them
 * before it opens the form that depends on them.
 */
#include "diagram/PropertyPopups.h"
#include "elementforms/ElementMain.h"
#include "elementforms/ShowElementData.h"
#include "netdb/core/NetworkTableSet.h"
#include "tests/support/ElementFormFixture.h"

#include <QCoreApplication>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextDocument>

#include <gtest/gtest.h>

namespace {

// A kind's form that records what the factory handed it and loads nothing.
class TRecordedKindForm : public TElementMainForm {
public:
  using TElementMainForm::TElementMainForm;
  // The type code and subtype are recorded at load time, so an entry proves both that the factory
  // made this class and which kind it was given. Returning false refuses the load, which is why
  // OpenForm yields null below even for a kind whose class was found.
  bool LoadWindow() override {
    Loaded.push_back({GetTypeCode(), Subtype()});
    return false;
  }
  bool SpecificDataOkay() override { return true; }
  // Static because a refused form is not handed back to the test. Entries pile up across forms, so
  // a test clears the list before it opens any.
  static inline std::vector<std::pair<int, int>> Loaded;
};

} // namespace

// An empty name means the pair has no form. The type code alone does not settle it: a switch has
// classes for subtypes 0 and 6 but none for 7, and a protection device has one for 16 but none for
// 17. A busbar still gets its class with subtype 9.
TEST(ElementFormClasses, ClassByTypeCodeAndSubtype) {
  struct TCase {
    int Typecode, Subtype;
    const char *ClassName;
  } cases[] = {{tcBusbar, 9, "TElementBusbarForm"},
               {tcTransformer, 3, "TElementTransformerForm"},
               {tcSwitch, 0, "TElementCircuitBreakerForm"},
               {tcSwitch, 6, "TElementSwitchCB_RMUCBForm"},
               {tcSwitch, 7, ""},
               {tcSynchronousMachine, 10, "TElementGridInfeedForm"},
               {tcSynchronousMachine, 3, ""},
               {tcInductionMachine, 0, ""},
               {tcBusSection, 0, "TElementBusSectionForm"},
               {tcProtectionDevice, 4000, "TElementIDMTLForm"},
               {tcProtectionDevice, 16, "TElementNonIDMTLForm_MCB"},
               {tcProtectionDevice, 17, ""},
               {tcNeutralEarth, 0, ""},
               {tcText, 0, ""}};
  for (const TCase &c : cases)
    EXPECT_EQ(ElementFormClassName(c.Typecode, c.Subtype), QLatin1String(c.ClassName)) << c.Typecode << "/" << c.Subtype;
}

TEST(ElementFormChecks, NegligibleImpedanceAtTheLimit) {
  // Per unit: the sum of |R| and |X| is what is compared with 0.00001.
  struct TCase {
    double R, X;
    bool Okay;
  } cases[] = {{0.000004, 0.000005, false}, {0.000004, 0.000006, true}, {0.0, -0.00001, true}, {0.1, 0.0, true}};
  for (const TCase &c : cases) {
    // The first case, 0.000009, is below the limit and must pass here all the same, so form 3 does
    // not apply the limit.
    EXPECT_EQ(TElementMainForm::ImpedanceOkay(3, c.R, c.X, 11, 100, 10) && true, true) << "forms 3 and 4 always pass";
    // Per unit on the rating: s / rated MVA with s = (R + |X|) x base; base = rated makes it R + |X|.
    EXPECT_EQ(TElementMainForm::ImpedanceOkay(1, c.R, c.X, 11, 10, 10), c.Okay) << c.R << " " << c.X;
  }
}

class ElementMainFormTest : public ElementFormTest {};

// Every open here returns null, so the records and not the return values tell the cases apart.
// Type code 43 with subtype 0 must reach the form as transformer subtype 3, the grid infeed must
// arrive with its pair unchanged, and switch subtype 7 must leave no record: three opens, two
// entries.
TEST_F(ElementMainFormTest, FactoryHandsWindingsToTheTransformerAndIgnoresUnknownKinds) {
  TRecordedKindForm::Loaded.clear();
  for (const char *name : {"TElementTransformerForm", "TElementGridInfeedForm"})
    RegisterElementFormClass(QLatin1String(name), [](TNetDiagWin *owner) { return new TRecordedKindForm(owner); });
  EXPECT_FALSE(OpenForm(43, 0, 1, TElementMainForm::ModeEdit));
  EXPECT_FALSE(OpenForm(tcSwitch, 7, 1, TElementMainForm::ModeEdit));
  EXPECT_FALSE(OpenForm(tcSynchronousMachine, GridInfeedVariant, 1, TElementMainForm::ModeEdit));
  // An empty factory withdraws the recorder from its name, so the test does not end with it still
  // registered.
  RegisterElementFormClass(QStringLiteral("TElementTransformerForm"), {});
  RegisterElementFormClass(QStringLiteral("TElementGridInfeedForm"), {});
  EXPECT_EQ(TRecordedKindForm::Loaded,
            (std::vector<std::pair<int, int>>{{tcTransformer, 3}, {tcSynchronousMachine, GridInfeedVariant}}));
  // A pair without a class name is passed over in silence. That differs from a kind which has a
  // class name but no factory, which brings up a message (see AKindWhoseFormIsMissingSaysSo).
  EXPECT_TRUE(Boxes.Requests().empty());
  EXPECT_TRUE(Notices.empty());
}

TEST_F(ElementMainFormTest, NewElementAcceptedIsStoredAndReportedOnce) {
  TElementMainForm *form = OpenForm(tcSwitch, 0, 4, TElementMainForm::ModeNew, {2, tcLine, 7, 0});
  ASSERT_NE(form, nullptr);
  EXPECT_FALSE(Window->isEnabled()) << "the form acts as modal";
  EXPECT_TRUE(Control(form, "Button_Accept")->isEnabled());
  EXPECT_FALSE(Control(form, "Button_Finish")->isEnabled());
  EXPECT_FALSE(Stored(tcSwitch, 4, "SEQNO").isValid()) << "nothing is written before Accept";
  // The form is destroyed by a deferred delete, which the test has to deliver itself because no
  // event loop is running. The guarded pointer then turns null, whereas the plain pointer would
  // dangle.
  const QPointer<TElementMainForm> alive(form);
  Click(form, "Button_Accept");
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(alive.isNull());
  ASSERT_EQ(Notices.size(), 1u);
  EXPECT_EQ(Notices[0].UserData, this);
  EXPECT_TRUE(Notices[0].Changed);
  EXPECT_EQ(Notices[0].Name, "CB0004");
  EXPECT_EQ(Stored(tcSwitch, 4, "ELEMENT_NAME").toString(), "CB0004");
  EXPECT_EQ(Stored(tcSwitch, 4, "CONTROL").toInt(), 1);
  EXPECT_EQ(Stored(tcSwitch, 4, "PARENTSEQ").toInt(), 7);
  // The GR table's name is built from the network alone, while that of the ED table also takes the
  // state. The row is found by network, type code and number together.
  TTable gr(Folder(), WorkingTableName(TNetworkTableKind::GR, Net));
  gr.Open();
  EXPECT_TRUE(gr.Locate("NETID;TYPECODE;SEQNO", {Net, tcSwitch, 4}));
  EXPECT_TRUE(Window->isEnabled());
}

TEST_F(ElementMainFormTest, CancelOfANewElementClosesReportingUnchanged) {
  // All rows are counted, rather than one key looked up, so that a row left behind under another
  // number would be noticed too.
  const int before = RowCount(WorkingTableName(TNetworkTableKind::ED, Net, State));
  TElementMainForm *form = OpenForm(tcSwitch, 0, 4, TElementMainForm::ModeNew, {2});
  ASSERT_NE(form, nullptr);
  Click(form, "Button_Cancel");
  ASSERT_EQ(Notices.size(), 1u);
  EXPECT_FALSE(Notices[0].Changed);
  EXPECT_TRUE(OpenForms().empty());
  EXPECT_EQ(RowCount(WorkingTableName(TNetworkTableKind::ED, Net, State)), before);
}

// Closing the window without pressing a button counts as a cancel: one notice, unchanged, and no
// row, even though the paste had a source element to fill the form from.
TEST_F(ElementMainFormTest, CloseBoxOfAPastedElementReportsUnchangedOnce) {
  AddStored(tcSwitch, 1, "SRC", {{"BUSBAR1", 2}, {"REALVAL3", 0.2}});
  // The source has to be named before the form opens, since paste mode takes its values from the
  // element given here.
  ElementCopySource() = {Net, State, tcSwitch, 1};
  TElementMainForm *form = OpenForm(tcSwitch, 0, 5, TElementMainForm::ModePaste, {2});
  ASSERT_NE(form, nullptr);
  form->close();
  ASSERT_EQ(Notices.size(), 1u);
  EXPECT_FALSE(Notices[0].Changed);
  EXPECT_FALSE(Stored(tcSwitch, 5, "SEQNO").isValid());
}

// Cancel has two meanings. On a new element it closes the form, but in edit mode it puts the
// stored values back and leaves the form open without a notice. Finish then closes it and reports
// unchanged, because the typed name was never accepted.
TEST_F(ElementMainFormTest, CancelInEditModeRestoresAndStaysOpen) {
  AddStored(tcSwitch, 1, "CB1", {{"BUSBAR1", 2}, {"REALVAL3", 0.2}});
  TElementMainForm *form = OpenForm(tcSwitch, 0, 1, TElementMainForm::ModeEdit);
  ASSERT_NE(form, nullptr);
  EXPECT_TRUE(Control(form, "Button_Finish")->isEnabled());
  Type(form, "DBEdit_Id", "RENAMED");
  EXPECT_TRUE(Control(form, "Button_Cancel")->isEnabled());
  Click(form, "Button_Cancel");
  EXPECT_EQ(Control<QLineEdit>(form, "DBEdit_Id")->text(), "CB1");
  EXPECT_TRUE(form->isVisible());
  EXPECT_TRUE(Control(form, "Button_Finish")->isEnabled());
  EXPECT_TRUE(Notices.empty());
  Click(form, "Button_Finish");
  ASSERT_EQ(Notices.size(), 1u);
  EXPECT_FALSE(Notices[0].Changed);
  EXPECT_EQ(Notices[0].Name, "CB1");
  EXPECT_EQ(Stored(tcSwitch, 1, "ELEMENT_NAME").toString(), "CB1");
}

TEST_F(ElementMainFormTest, TwoViewRequestsFromOnePopupLeaveOneForm) {
  AddStored(tcSwitch, 1, "CB1", {{"BUSBAR1", 2}, {"REALVAL3", 0.2}});
  auto popup = std::make_unique<QWidget>();
  PropertyPopupTable()[0] = {popup.get(), Window, nullptr, nullptr};
  TElementMainForm *first = OpenForm(tcSwitch, 0, 1, TElementMainForm::ModeView, {}, 1);
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(Window->isEnabled()) << "a view form leaves the other forms usable";
  EXPECT_FALSE(Control(first, "Button_Accept")->isVisible());
  // The second request must return the very same pointer, so the existing form is reused and not
  // replaced by an equal one.
  EXPECT_EQ(OpenForm(tcSwitch, 0, 1, TElementMainForm::ModeView, {}, 1), first);
  EXPECT_EQ(OpenForms().size(), 1u);
  // Editing the element closes its view form first.
  TElementMainForm *edit = OpenForm(tcSwitch, 0, 1, TElementMainForm::ModeEdit, {}, 1);
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(OpenForms(), std::vector<TElementMainForm *>{edit});
  // The entry points at a widget owned by this test, so it is emptied before that widget is
  // destroyed on return.
  PropertyPopupTable()[0] = {};
}

// A suffix is counted up until the name is free. For breaker 4, CB0004 and CB0004-1 are both
// taken, which gives CB0004-2. For breaker 5, CB0005 is free and gets no suffix. Accepting inside
// the loop stores the first name before the second is proposed.
TEST_F(ElementMainFormTest, DefaultNameClashesGiveDistinctNames) {
  AddStored(tcSwitch, 1, "CB0004", {{"BUSBAR1", 2}});
  AddStored(tcSwitch, 2, "CB0004-1", {{"BUSBAR1", 2}});
  for (int seq : {4, 5}) {
    TElementMainForm *form = OpenForm(tcSwitch, 0, seq, TElementMainForm::ModeNew, {2});
    ASSERT_NE(form, nullptr);
    Click(form, "Button_Accept");
  }
  EXPECT_EQ(Stored(tcSwitch, 4, "ELEMENT_NAME").toString(), "CB0004-2");
  EXPECT_EQ(Stored(tcSwitch, 5, "ELEMENT_NAME").toString(), "CB0005");
}

// A lookup that pasted the name into a quoted filter text would be broken by the apostrophe.
// O'BR0004 is already stored, so breaker 4 can be offered O'BR0004-1 only if the lookup really
// finds that row.
TEST_F(ElementMainFormTest, NameWithAQuoteIsLookedUpAsAValue) {
  AddDefaults(tcBusSection, 1, "X");
  // The fixture's defaults already hold a breaker row with the stem CB. The table is made anew so
  // that O'BR is the breaker's only stem. It takes the ED schema because a defaults row has the
  // same columns as an element.
  QFile::remove(AddTrailingBackslash(GetConfigurationFolder()) + ElementDefaultsTableName);
  TDatabase(AddTrailingBackslash(GetConfigurationFolder()))
      .CreateTable(QLatin1String(ElementDefaultsTableName), WorkingTableSchema(TNetworkTableKind::ED));
  AddDefaults(tcSwitch, 0, "O'BR");
  AddStored(tcSwitch, 1, "O'BR0004", {{"BUSBAR1", 2}});
  TElementMainForm *form = OpenForm(tcSwitch, 0, 4, TElementMainForm::ModeNew, {2});
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(Control<QLineEdit>(form, "DBEdit_Id")->text(), "O'BR0004-1");
}

// The pasted name is the source's name cut to eight characters, a hyphen and the number padded to
// three digits. FEEDER-NORTH-1 becomes FEEDER-N and, for element 7, FEEDER-N-007; SHORT is under
// eight characters and stays whole, giving SHORT-008. The ratings and the description come along
// from the source row.
TEST_F(ElementMainFormTest, PasteTakesTheSourceNameWhenAsked) {
  const TValues ratings{{"BUSBAR1", 2}, {"REALVAL1", 500.0}, {"REALVAL2", 400.0}, {"REALVAL3", 0.3}, {"REALVAL4", 33.0}};
  TValues described = ratings;
  described.push_back({"DESCRIPTION", "north feeder"});
  AddStored(tcSwitch, 1, "FEEDER-NORTH-1", described);
  AddStored(tcSwitch, 2, "SHORT", ratings);
  ProgramSettings.UseSourceNamesForCopy = true;
  const struct {
    int Source, Seq;
    const char *Name;
  } cases[] = {{1, 7, "FEEDER-N-007"}, {2, 8, "SHORT-008"}};
  for (const auto &c : cases) {
    ElementCopySource() = {Net, State, tcSwitch, c.Source};
    TElementMainForm *form = OpenForm(tcSwitch, 0, c.Seq, TElementMainForm::ModePaste, {2});
    ASSERT_NE(form, nullptr);
    Click(form, "Button_Accept");
    EXPECT_EQ(Stored(tcSwitch, c.Seq, "ELEMENT_NAME").toString(), c.Name);
    EXPECT_DOUBLE_EQ(Stored(tcSwitch, c.Seq, "REALVAL3").toDouble(), 0.3);
  }
  EXPECT_EQ(Stored(tcSwitch, 7, "DESCRIPTION").toString(), "north feeder");
}

// Opening a form follows the CHILDTC and CHILDSEQ links, and the link that leads back to an
// element already met is set to zero. Breaker 1 loses its own link. From breaker 2 the walk meets
// neutral earth 1, then 2, whose link back to 1 is the one cut, so the link from 1 to 2 survives.
TEST_F(ElementMainFormTest, DamagedChainsAreCutWithTheNotice) {
  const QString notice = QStringLiteral("An error has been found in the element chain and corrected. This may result in "
                                        "the loss of element connectivity.");
  // Breaker 1 links to itself; breaker 2 -> 17/1 -> 17/2 -> back to 17/1.
  AddStored(tcSwitch, 1, "CB1", {{"BUSBAR1", 2}, {"CHILDTC", tcSwitch}, {"CHILDSEQ", 1}});
  AddStored(tcSwitch, 2, "CB2", {{"BUSBAR1", 2}, {"CHILDTC", tcNeutralEarth}, {"CHILDSEQ", 1}});
  AddElement(tcNeutralEarth, 1, "NE1", {{"CHILDTC", tcNeutralEarth}, {"CHILDSEQ", 2}});
  AddElement(tcNeutralEarth, 2, "NE2", {{"CHILDTC", tcNeutralEarth}, {"CHILDSEQ", 1}});
  const struct {
    int Seq, CutTc, CutSeq;
  } cases[] = {{1, tcSwitch, 1}, {2, tcNeutralEarth, 2}};
  for (const auto &c : cases) {
    Boxes.Clear();
    // Cleared in each round, so that the flag tested below can come only from this opening.
    Window->ClearChangeFlags();
    TElementMainForm *form = OpenForm(tcSwitch, 0, c.Seq, TElementMainForm::ModeEdit);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(Boxes.Texts(), std::vector<QString>{notice});
    EXPECT_EQ(Stored(c.CutTc, c.CutSeq, "CHILDTC").toInt(), 0);
    EXPECT_EQ(Stored(c.CutTc, c.CutSeq, "CHILDSEQ").toInt(), 0);
    // The repair is stored as soon as the form opens, without Accept. The window must therefore
    // count as changed even if the user just presses Finish.
    EXPECT_TRUE(Window->ChangeFlags() & 1);
    Click(form, "Button_Finish");
  }
  EXPECT_EQ(Stored(tcNeutralEarth, 1, "CHILDSEQ").toInt(), 2) << "the rest of the chain stays";
}

// A kind of the class table whose form this version lacks says so, rather than leave a new
// element or a double click to come to nothing.
TEST_F(ElementMainFormTest, AKindWhoseFormIsMissingSaysSo) {
  // The kind keeps its name in the class table and only its factory is taken away.
  RegisterElementFormClass(QStringLiteral("TElementCableForm"), {});
  EXPECT_EQ(OpenForm(tcCable, 0, 1, TElementMainForm::ModeNew), nullptr);
  ASSERT_EQ(Boxes.Texts().size(), 1u);
  EXPECT_TRUE(Boxes.Texts()[0].contains(ElementTypeName(tcCable, 0))) << Boxes.Texts()[0].toStdString();
  EXPECT_TRUE(OpenForms().empty());
}

// Breaker 9 was never stored. The edit is refused with one message, and the window must stay
// enabled, since no form is left whose closing could enable it again.
TEST_F(ElementMainFormTest, MissingRowsOpenNothing) {
  EXPECT_EQ(OpenForm(tcSwitch, 0, 9, TElementMainForm::ModeEdit), nullptr);
  EXPECT_EQ(Boxes.Texts(), std::vector<QString>{GetMessageText(5, 8001, 56)});
  EXPECT_TRUE(OpenForms().empty());
  EXPECT_TRUE(Window->isEnabled());
}

TEST_F(ElementMainFormTest, DefaultsAreCopiedByColumnOrNotAtAll) {
  // A grid infeed has no defaults row yet: it starts with zeros and no name.
  TElementMainForm *bare = OpenForm(tcSynchronousMachine, GridInfeedVariant, 1, TElementMainForm::ModeNew, {1});
  ASSERT_NE(bare, nullptr);
  EXPECT_EQ(Control<QLineEdit>(bare, "DBEdit_Id")->text(), "");
  EXPECT_EQ(bare->ElementTable()->FieldByName("REALVAL2").AsFloat(), 0);
  // The first form is closed before the defaults row is added, so the second can get its values
  // only by reading the table at its own opening.
  bare->CloseWithResult(false);
  AddDefaults(tcSynchronousMachine, GridInfeedVariant, "GRID",
              {{"REALVAL1", 1.0}, {"REALVAL2", 500.0}, {"REALVAL10", 2.5}, {"INTVAL1", 2}, {"INTVAL8", 9}});
  TElementMainForm *form = OpenForm(tcSynchronousMachine, GridInfeedVariant, 2, TElementMainForm::ModeNew, {1});
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(Control<QLineEdit>(form, "DBEdit_Id")->text(), "GRID0002");
  EXPECT_EQ(Control<QLineEdit>(form, "DBEdit_TphMVA")->text(), "500");
  TTable &row = *form->ElementTable();
  // These columns lie apart from one another and keep their own values, so a copy that stops early
  // or shifts a column would show up here.
  EXPECT_EQ(row.FieldByName("REALVAL10").AsFloat(), 2.5);
  EXPECT_EQ(row.FieldByName("INTVAL1").AsInteger(), 2);
  EXPECT_EQ(row.FieldByName("INTVAL8").AsInteger(), 9);
  EXPECT_EQ(row.FieldByName("SEQNO").AsInteger(), 2) << "the key is the element's, not the defaults row's";
}

namespace {

// What a person sees of a form's labels and its kind's page: no label shows a stray "&", none is
// cut short, the page does not scroll sideways, and the explanation on the user-defined-fields
// page reads line after line.
void ExpectReadable(TElementMainForm *form) {
  // Pending show, resize and layout events have to run first; the sizes, positions and scroll bar
  // state read below would otherwise be out of date.
  QCoreApplication::processEvents();
  for (const QLabel *label : form->findChildren<QLabel *>()) {
    // Skips labels hidden by themselves or by a parent below the form, whether or not the form
    // itself is on screen.
    if (!label->isVisibleTo(form))
      continue;
    const QString text = label->text();
    const std::string name = label->objectName().toStdString() + " \"" + text.toStdString() + "\"";
    // With a buddy, a label takes "&" as the mark of a shortcut key; without one it draws the
    // character. Rich text is left out because "&" begins an entity there.
    if (text.contains('&') && !Qt::mightBeRichText(text))
      EXPECT_NE(label->buddy(), nullptr) << name;
    // A label that does not wrap needs at least its minimum hint to show its text in full. One
    // that wraps may be narrower, as it grows downwards instead.
    if (!label->wordWrap() && !text.isEmpty() && label->isVisible())
      EXPECT_GE(label->width(), label->minimumSizeHint().width()) << name;
  }
  EXPECT_LT(form->minimumHeight(), form->maximumHeight()) << "the form can be made larger";
  const auto *page = form->findChild<QScrollArea *>("ScrollBox1");
  ASSERT_NE(page, nullptr);
  EXPECT_FALSE(page->horizontalScrollBar()->isVisible());
  // Checked besides the scroll bar, because content can be wider than the viewport while the bar
  // is merely switched off.
  EXPECT_LE(page->widget()->width(), page->viewport()->width());
  const char *explanation[] = {"Lab_udf1", "Lab_udf2", "Lab_udf3", "Chk_HideUserDefinedFieldPage"};
  // Starts at 1 so that each widget is compared with the one before it. Positions are relative to
  // the parent, so the comparison holds only while these widgets share one.
  for (size_t i = 1; i < std::size(explanation); ++i) {
    const QWidget *above = form->findChild<QWidget *>(explanation[i - 1]);
    const QWidget *below = form->findChild<QWidget *>(explanation[i]);
    EXPECT_GT(below->y(), above->geometry().bottom()) << explanation[i];
  }
  // Each line of the explanation is whole: none runs past the page's content at the right.
  for (const char *name : {"Lab_udf1", "Lab_udf2", "Lab_udf5", "Chk_HideUserDefinedFieldPage"}) {
    const QWidget *line = form->findChild<QWidget *>(name);
    if (line != form->findChild<QWidget *>("Lab_udf1")) // it wraps to its width
      EXPECT_GE(line->width(), line->sizeHint().width()) << name;
    // The right edge of a rectangle is its left plus its width minus 1, so a line filling a parent
    // 100 wide ends at 99 and still passes.
    EXPECT_LT(line->geometry().right(), line->parentWidget()->width()) << name;
  }
}

} // namespace

TEST_F(ElementFormTest, FormsShowTheirLabelsWholeAndGrowWithTheirWindow) {
  struct TCase {
    const char *Name;
    int TypeCode;
    int Subtype;
    TElementPlacement Placement;
  };
  const TCase cases[] = {
      {"grid infeed", tcSynchronousMachine, GridInfeedVariant, {1}},
      {"line", tcLine, 0, {1, 1, 0, 0}},
      {"switch", tcSwitch, 0, {2, tcLine, 1, 0}},
      {"bus section", tcBusSection, 0, {5, 9, 0, 0}},
  };
  // Raised before use, so the four forms take the numbers 21 to 24 and none meets the number of
  // another.
  int seq = 20;
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.Name);
    TElementMainForm *form = OpenForm(c.TypeCode, c.Subtype, ++seq, TElementMainForm::ModeNew, c.Placement);
    ASSERT_NE(form, nullptr);
    ExpectReadable(form);
    form->close();
  }
}
