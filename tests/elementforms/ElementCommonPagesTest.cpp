/*
 * Checks the pages that element forms share: withstand, user-defined fields, appearance and
 * documents. A breaker that is the child of a line serves for most of them; a cable with a minimal
 * form class of its own serves for the withstand page. Some tests use the fixture's window as it
 * is, others close and reopen it so that it loads the stored rows and builds their records and hot
 * spots. Pointers to records belong to the window they came from and have to be fetched again
 * after reopening. What Accept does is read from the stored rows, the window's records, its hot
 * spots and its change flags.
 */
#include "elementforms/ElementMain.h"
#include "elementforms/DocListMultiForm.h"
#include "library/shared/DocList.h"
#include "libraryforms/DocListForm.h"
#include "netdb/core/NetworkTableSet.h"
#include "network/Network.h"
#include "network/UserDefinedFields.h"
#include "network/core/ElementRecords.h"
#include "network/core/HotspotCollection.h"
#include "platform/charts/ChartAxis.h"
#include "platform/charts/ChartSeries.h"
#include "protection/models/charts/MultiPointGraphBox.h"
#include "protection/models/core/WithstandCurve.h"
#include "tests/support/ElementFormFixture.h"

#include <QCheckBox>
#include <QLabel>
#include <QTabBar>
#include <QTabWidget>

#include <gtest/gtest.h>

class ElementCommonPagesTest : public ElementFormTest {
protected:
  void SetUp() override {
    ElementFormTest::SetUp();
    // The option is global to the program, so its value is kept here and put back in TearDown.
    FAlwaysShow = ProgramSettings.AlwaysShowUDFPage;
    // Line and breaker name each other, through CHILDTC and CHILDSEQ on one side and PARENTTC and
    // PARENTSEQ on the other, so both rows are needed for a consistent pair.
    AddStored(tcLine, 1, "L1", {{"BUSBAR1", 1}, {"BUSBAR2", 2}, {"CHILDTC", tcSwitch}, {"CHILDSEQ", 1}});
    AddStored(tcSwitch, 1, "CB1", {{"BUSBAR1", 2}, {"PARENTTC", tcLine}, {"PARENTSEQ", 1}, {"INTVAL1", 1},
                                   {"REALVAL1", 1000.0}, {"REALVAL2", 1000.0}, {"REALVAL3", 0.2}, {"REALVAL4", 33.0}});
  }
  void TearDown() override {
    ProgramSettings.AlwaysShowUDFPage = FAlwaysShow;
    ElementFormTest::TearDown();
  }
  void AddField(const QString &caption, uint8_t type, int maxChars = UdfNotSet) {
    TUserDefinedField field;
    field.Typecode = tcSwitch;
    field.Caption = caption;
    field.FieldType = type;
    field.MaxChars = maxChars;
    field.AllowNegative = true;
    // The order is asked for before the field is added, so fields follow one another as they were
    // added. They belong to the network of the current window, hence a test adds them before it
    // opens the form and does not reopen the window.
    field.TabOrder = Window->Network()->UserDefinedFields->NextTabOrder(tcSwitch);
    Window->Network()->UserDefinedFields->AddField(field);
  }
  // The breaker's form after the window was opened again on the stored rows.
  TElementMainForm *EditBreaker() {
    Window->close();
    // Carries out the deletions that closing has posted before another window is opened.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    Window = Open();
    // If the window did not open, the result is null, which the tests assert before using the
    // form.
    return Window ? OpenForm(tcSwitch, 0, 1, TElementMainForm::ModeEdit) : nullptr;
  }
  static bool PageShown(TElementMainForm *form, const char *page) {
    auto *pages = Control<QTabWidget>(form, "PageControl1");
    return pages->isTabVisible(pages->indexOf(Control(form, page)));
  }

private:
  bool FAlwaysShow = true;
};

TEST_F(ElementCommonPagesTest, PagesEndInTheirOrderAndTheEmptyFieldsPageFollowsTheOption) {
  for (bool always : {true, false}) {
    ProgramSettings.AlwaysShowUDFPage = always;
    TElementMainForm *form = OpenForm(tcSwitch, 0, 1, TElementMainForm::ModeEdit);
    ASSERT_NE(form, nullptr);
    auto *pages = Control<QTabWidget>(form, "PageControl1");
    // The shared pages are counted from the end, so the check does not depend on how many pages
    // the element itself has in front of them.
    const int n = pages->count();
    EXPECT_EQ(pages->widget(n - 1)->objectName(), "Tab_Documents");
    EXPECT_EQ(pages->widget(n - 2)->objectName(), "Tab_Appearance");
    EXPECT_EQ(pages->widget(n - 3)->objectName(), "Tab_UserDefinedField");
    EXPECT_EQ(pages->widget(n - 4)->objectName(), "Tab_Withstand");
    EXPECT_FALSE(PageShown(form, "Tab_Withstand")) << "a breaker has no withstand characteristic";
    EXPECT_EQ(form->WithstandCurve(), nullptr);
    EXPECT_EQ(PageShown(form, "Tab_UserDefinedField"), always);
    // isVisibleTo tells whether the label would show if its page did. The plain visibility would
    // be false here, as the page is not in front.
    EXPECT_TRUE(Control(form, "Lab_udf2")->isVisibleTo(form->findChild<QWidget *>("Tab_UserDefinedField")));
    Click(form, "Button_Finish");
  }
}

TEST_F(ElementCommonPagesTest, FieldEditorsOneUnderTheOtherAfterTheWidestCaption) {
  AddField("Owner", ftUdfString, 12);
  AddField("Installed year", ftUdfInteger);
  AddField("Rating", ftUdfFloat);
  // With the option off, the page can be shown only because the element type has fields.
  ProgramSettings.AlwaysShowUDFPage = false;
  TElementMainForm *form = OpenForm(tcSwitch, 0, 1, TElementMainForm::ModeEdit);
  ASSERT_NE(form, nullptr);
  EXPECT_TRUE(PageShown(form, "Tab_UserDefinedField"));
  EXPECT_FALSE(Control(form, "Lab_udf2")->isVisibleTo(form->findChild<QWidget *>("Tab_UserDefinedField")));
  const QStringList editors{"Ed_UDF1", "Ed_UDF2", "Ed_UDF3"};
  int widest = 0;
  for (int i = 0; i < 3; ++i) {
    auto *label = Control<QLabel>(form, qPrintable("Lab_UDF" + QString::number(i + 1)));
    // The widest caption must be known before any editor is checked, hence two loops. Captions
    // start at x = 8 and the editors at widest + 20, which leaves 12 pixels between them; the
    // third editor is at y = 8 + 24 x 2 = 56.
    widest = std::max(widest, label->sizeHint().width());
    EXPECT_EQ(label->x(), 8);
  }
  for (int i = 0; i < 3; ++i) {
    QWidget *editor = Control(form, qPrintable(editors[i]));
    EXPECT_EQ(editor->y(), 8 + 24 * i);
    EXPECT_EQ(editor->x(), widest + 20);
  }
  auto *text = Control<QLineEdit>(form, "Ed_UDF1");
  EXPECT_EQ(text->maxLength(), 12);
  EXPECT_EQ(text->toolTip(), "Enter a string of up to 12 characters.");
}

TEST_F(ElementCommonPagesTest, FieldValueChangeIsStoredAndFlagged) {
  AddField("Owner", ftUdfString, 12);
  AddField("Rating", ftUdfFloat);
  TElementMainForm *form = OpenForm(tcSwitch, 0, 1, TElementMainForm::ModeEdit);
  ASSERT_NE(form, nullptr);
  Window->ClearChangeFlags();
  Type(form, "Ed_UDF1", "North Grid");
  Type(form, "Ed_UDF2", "12.5");
  Click(form, "Button_Accept");
  // The bit 8 marks changed field values. The flags were cleared after the form had opened, so it
  // comes from this Accept.
  EXPECT_TRUE(Window->ChangeFlags() & 8);
  Type(form, "Ed_UDF2", "");
  Click(form, "Button_Accept");
  Click(form, "Button_Finish");
  // The values are read from the table into a separate collection that takes over just the field
  // definitions, so the check sees what was stored and not what the form still holds.
  TUserDefinedFieldColl stored;
  stored.Assign(Window->Network()->UserDefinedFields->GetFieldsOfType(tcSwitch));
  TTable t(Folder(), WorkingTableName(TNetworkTableKind::ED, Net, State));
  t.Open();
  ASSERT_TRUE(t.Locate("TYPECODE;SEQNO", {tcSwitch, 1}));
  stored.LoadValues(t);
  EXPECT_EQ(stored.GetItem(0)->GetValueText(), "North Grid");
  EXPECT_EQ(stored.GetItem(1)->GetValueText(), "") << "a cleared number stores no value";
}

TEST_F(ElementCommonPagesTest, UntickedResultsHideTheLabelsOnAccept) {
  TElementMainForm *form = EditBreaker();
  ASSERT_NE(form, nullptr);
  // Looked up after EditBreaker, which replaces the window and with it the headers.
  const TElementHeaderRec *header = Window->Headers().FindElement(tcSwitch, 1);
  ASSERT_NE(header, nullptr);
  auto *results = Control<QCheckBox>(form, "Chk_ShowResults");
  EXPECT_TRUE(results->isChecked());
  EXPECT_FALSE(Control(form, "Button_Accept")->isEnabled()) << "showing the appearance marks nothing";
  Window->ClearChangeFlags();
  results->click();
  EXPECT_TRUE(Control(form, "Button_Accept")->isEnabled());
  Click(form, "Button_Accept");
  EXPECT_EQ(header->ResultsHidden, 1);
  EXPECT_TRUE(Window->ChangeFlags() & 1);
}

// The document marker's hot spot comes and goes with the marker, so that a hidden marker can
// no longer be clicked and a shown one can.
TEST_F(ElementCommonPagesTest, TheDocumentMarkersHotSpotFollowsTheMarkerOnAccept) {
  TElementMainForm *form = EditBreaker();
  ASSERT_NE(form, nullptr);
  const QString sheet = Root() + "/sheet.pdf";
  QFile(sheet).open(QIODevice::WriteOnly);
  // A document is added first, so that the element has something for its marker to stand for.
  ASSERT_EQ(form->DocumentList()->ListView()->AddFiles({sheet}), 1);
  auto *marker = Control<QCheckBox>(form, "Chk_ShowDocumentMarker");
  // Two clicks cover both directions, whatever the box shows at the start; the expected result is
  // read from the box after the click.
  for (int toggle = 0; toggle < 2; ++toggle) {
    marker->click();
    Click(form, "Button_Accept");
    EXPECT_EQ(Window->Hotspots().IndexOf(tcSwitch, 1, hkDocumentMarker) >= 0, marker->isChecked()) << toggle;
  }
}

TEST_F(ElementCommonPagesTest, DocumentsAddedAreWrittenToTheGraphicsRowOnAccept) {
  TElementMainForm *form = OpenForm(tcSwitch, 0, 1, TElementMainForm::ModeEdit);
  ASSERT_NE(form, nullptr);
  ASSERT_NE(form->DocumentList(), nullptr);
  const QString sheet = Root() + "/sheet.pdf";
  QFile file(sheet);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("%PDF-1.4\n");
  file.close();
  EXPECT_EQ(form->DocumentList()->ListView()->AddFiles({sheet}), 1);
  EXPECT_TRUE(Control(form, "Button_Accept")->isEnabled());
  Click(form, "Button_Accept");
  TTable gr(Folder(), WorkingTableName(TNetworkTableKind::GR, Net));
  gr.Open();
  ASSERT_TRUE(gr.Locate("NETID;TYPECODE;SEQNO", {Net, tcSwitch, 1}));
  TDocList stored;
  // The list is loaded from the GR row itself, which shows that Accept has written it and that the
  // full path survives.
  stored.LoadFromRecord(gr);
  ASSERT_EQ(stored.Count(), 1);
  EXPECT_EQ(stored.GetItem(0).GetFullName(), sheet);
}

namespace {

// A cable's form as far as the common pages go: it names the cable's withstand class.
class TWithstandPageCableForm : public TElementMainForm {
public:
  // The base class is given the means to make the cable's withstand curve. The breaker's form has
  // none, and there the page stays hidden.
  explicit TWithstandPageCableForm(TNetDiagWin *owner)
      : TElementMainForm(owner, WithstandCurveOfClass<TWithstandCurve_Cable>) {}
  // This form has no data of its own to check, so Accept is never held up by it.
  bool SpecificDataOkay() override { return true; }
};

} // namespace

// Cable C1 between the two busbars, its withstand marker (8 by 6) shown on the diagram.
class ElementWithstandPageTest : public ElementCommonPagesTest {
protected:
  void SetUp() override {
    ElementCommonPagesTest::SetUp();
    // The symbol has to exist before the bitmaps are built from it.
    AddSymbol(10002, 0, 8, 6);
    ElementHandler(tcCable)->BuildSymbolBitmaps();
    // Cable forms opened in these tests are of this small class instead of the full one. The
    // registration outlasts the fixture, so TearDown withdraws it.
    RegisterElementFormClass(ElementFormClassName(tcCable, 0),
                             [](TNetDiagWin *owner) { return new TWithstandPageCableForm(owner); });
    AddElement(tcCable, 1, "C1", {{"BUSBAR1", 1}, {"BUSBAR2", 2}});
    AddGraphics(tcCable, 1, {200, 100}, {{200, 100}, {200, 300}});
    Window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    Window = Open();
    ASSERT_NE(Window, nullptr);
    // The rows were added before the window was reopened, so the new window has a record for the
    // cable. The settings below are made on that record and header and would be lost with another
    // reopening.
    Cable = Window->Network()->DrawRecords->FindElement(tcCable, 1);
    ASSERT_NE(Cable, nullptr);
    Cable->ResX[0] = 200;
    Cable->ResY[0] = 150;
    Window->ElementHeaders()->FindElement(tcCable, 1)->WithstandSymbolShown = 1;
  }
  void TearDown() override {
    ElementCommonPagesTest::TearDown();
    RegisterElementFormClass(ElementFormClassName(tcCable, 0), nullptr);
  }
  // IndexOf gives a negative number when the cable has no such hot spot.
  bool MarkerHotspot() const { return Window->Hotspots().IndexOf(tcCable, 1, hkWithstandSymbol) >= 0; }
  TElementMainForm *EditCable() { return OpenForm(tcCable, 0, 1, TElementMainForm::ModeEdit); }

  // Belongs to the draw records of the current window and is valid no longer than they are.
  TDrawElementRec *Cable = nullptr;
};

TEST_F(ElementWithstandPageTest, CableFormShowsItsCharacteristicOnTheGraphFourthLast) {
  TElementMainForm *form = EditCable();
  ASSERT_NE(form, nullptr);
  auto *pages = Control<QTabWidget>(form, "PageControl1");
  EXPECT_EQ(pages->widget(pages->count() - 4), Control(form, "Tab_Withstand"));
  EXPECT_TRUE(PageShown(form, "Tab_Withstand"));
  EXPECT_EQ(pages->tabText(pages->count() - 4), "Circuit Withstand Curve");
  EXPECT_NE(dynamic_cast<TWithstandCurve_Cable *>(form->WithstandCurve()), nullptr);
  TMultiPointGraphBox *graph = form->WithstandGraph();
  ASSERT_NE(graph, nullptr);
  EXPECT_EQ(graph->parentWidget(), Control(form, "Pan_WithstandGraph"));
  EXPECT_EQ(graph->LeftAxis().Title, "Time (s)");
  EXPECT_EQ(graph->BottomAxis().Title, "Current (A)");
  ASSERT_EQ(graph->CurveCount(), 1);
  // The graph holds the form's own curve object, not a copy. That is why the name typed below
  // appears on the curve and in the title of the series at once, without Accept.
  EXPECT_EQ(graph->Curve(0), form->WithstandCurve());
  EXPECT_EQ(form->WithstandCurve()->Name, "C1");
  Type(form, "DBEdit_Id", "Feeder 7");
  EXPECT_EQ(form->WithstandCurve()->Name, "Feeder 7");
  EXPECT_EQ(graph->Series(0)->Title, "Feeder 7");
}

TEST_F(ElementWithstandPageTest, OpenedFromAMarkerTheFormShowsThePageOfTheMarker) {
  // The document marker's symbol (8 by 6) as well.
  AddSymbol(131, 0, 8, 6);
  ElementHandler(tcCable)->BuildSymbolBitmaps();
  Cable->Withstand = 1;
  Cable->DocListState = 1;
  Window->ElementHeaders()->FindElement(tcCable, 1)->DocMarkerShown = 1;
  // Called after the flags for both markers are set, since the hot spots are made from them.
  Window->UpdateHotSpots(*Cable);
  const int withstand = Window->Hotspots().IndexOf(tcCable, 1, hkWithstandSymbol);
  const int documents = Window->Hotspots().IndexOf(tcCable, 1, hkDocumentMarker);
  ASSERT_GE(withstand, 0);
  ASSERT_GE(documents, 0);
  const THotspotRec &spot = Window->Hotspots().GetItem(withstand);
  const THotspotRec &docs = Window->Hotspots().GetItem(documents);
  // The first two points lie one unit inside the top left corner of a marker, so they hit that
  // marker's spot. The third is on the cable's symbol away from the markers and must lead to the
  // first page.
  const struct {
    QPoint Diagram;
    const char *Page;
  } cases[] = {{{spot.Left + 1, spot.Top + 1}, "Tab_Withstand"},
               {{docs.Left + 1, docs.Top + 1}, "Tab_Documents"},
               {{Cable->SymbolX + 10, Cable->SymbolY + 15}, "TabSheet1"}};
  for (const auto &c : cases) {
    // HitTest expects window coordinates, so the diagram point is converted. It has to run before
    // the form opens, because the item it leaves in the window decides which page comes to the
    // front.
    Window->HitTest(Window->View().ToClient(c.Diagram));
    ASSERT_NE(Window->HitItem(), nullptr) << c.Page;
    ASSERT_EQ(Window->HitItem()->Typecode, tcCable) << c.Page;
    TElementMainForm *form = EditCable();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(Control<QTabWidget>(form, "PageControl1")->currentWidget(), Control(form, c.Page));
    Click(form, "Button_Finish");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

// The marker and its hot spot come and go with whether the characteristic is shown.
TEST_F(ElementWithstandPageTest, AcceptStoresTheWithstandSymbolFlagFromTheCharacteristic) {
  TElementMainForm *form = EditCable();
  ASSERT_NE(form, nullptr);
  // Both rounds use the same form, as Accept leaves it open; the second shows that the marker is
  // also taken away again.
  for (bool shown : {true, false}) {
    form->WithstandCurve()->SetShown(shown);
    Window->ClearChangeFlags();
    // A different note in each round gives Accept an ordinary edit to store along with the
    // withstand flag.
    Type(form, "DBEdit_Nt", shown ? "shown" : "hidden");
    Click(form, "Button_Accept");
    EXPECT_EQ(Cable->Withstand, shown ? 1 : 0);
    EXPECT_EQ(MarkerHotspot(), shown);
    EXPECT_TRUE(Window->ChangeFlags() & 1) << shown;
  }
}
