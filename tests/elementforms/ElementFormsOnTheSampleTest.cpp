/*
 * Drives the element forms the way a user of the shipped sample network would: elements are
 * dropped or clicked on the diagram, edits typed into, library keys picked and forms accepted. The
 * fixture starts the sample's diagram window for a test and puts a key selector in place of the
 * library dialog, so a queue of keys or a fixed key answers the forms' requests. A test then
 * follows the data outwards: first the form's captions and edits, then the rows saved in the
 * working network table, then the header, draw record or hotspot that the diagram keeps. Order
 * matters throughout: keys and message box answers are queued before the click that asks for them,
 * and an element's number is read before Accept, because the form may be gone afterwards.
 */
#include "elementforms/DocListMultiForm.h"
#include "elementforms/ElementBusbar.h"
#include "elementforms/ElementCable.h"
#include "elementforms/ElementInduction.h"
#include "elementforms/ElementShunt.h"
#include "elementforms/ElementSimulationInterface.h"
#include "elementforms/ElementSynchronous.h"
#include "elementforms/ElementTransformer.h"
#include "elementforms/ElementWindTurbineGen.h"
#include "harmonics/controls/IMChartPanel.h"
#include "protection/models/charts/MpChart.h"
#include "protection/models/core/MpCurveData.h"
#include "transient/models/SimBlocks.h"
#include "tests/support/SimModelRecords.h"
#include "elementforms/ShowElementData.h"
#include "foundation/BlobRoutines.h"
#include "library/shared/TwoWdgTransformerLibData.h"
#include "foundation/NetLibrary.h"
#include "library/core/LibraryTables.h"
#include "libraryforms/LibKeySel.h"
#include "netdb/core/NetworkTableSet.h"
#include "network/VoltageLevels.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"
#include "network/core/ElementRecords.h"
#include "network/core/DiagramCollections.h"
#include "network/core/HotspotCollection.h"
#include "tests/support/Controls.h"
#include "tests/support/CutControls.h"
#include "tests/support/DiagramPick.h"
#include "tests/support/RecordedMessageBoxes.h"
#include "tests/support/ImportantDocument.h"
#include "tests/support/SampleProgram.h"
#include "tests/support/SimModelRecords.h"
#include "tests/support/StartedTimers.h"
#include "tests/support/TableRows.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QScopeGuard>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QWindow>
#include <QTest>
#include <QTimer>

#include <deque>

#include <gtest/gtest.h>

// The shipped sample as a new user meets it, with the element forms the program installs.
class ElementFormsOnTheSampleTest : public SampleProgramTest {
protected:
  // The base set-up comes first because StartWithSample works on what it prepares. A null window
  // ends this method at the assertion, before the forms are installed.
  void SetUp() override {
    SampleProgramTest::SetUp();
    Window = StartWithSample();
    ASSERT_NE(Window, nullptr);
    InstallElementForms();
  }
  void TearDown() override {
    // The selector may hold a lambda that captures this fixture or a test's locals, so it is
    // dropped before anything else is taken down.
    SetElementKeySelector({});
    for (QWidget *w : QApplication::topLevelWidgets())
      if (auto *form = dynamic_cast<TElementMainForm *>(w); form && form->isVisible())
        form->CloseWithResult(false);
    // A closed form is only marked for deletion, and no event loop runs here to carry that out.
    // Sending the deferred deletes by hand destroys the forms before the base class takes down the
    // program they belong to.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    SampleProgramTest::TearDown();
  }
  // Searches all top-level widgets and gives the first visible element form of the type code. A
  // form that has closed but is not yet deleted is hidden and so is passed over, which is why
  // tests can use a null result as proof that the form went away.
  static TElementMainForm *ShownForm(int typecode) {
    for (QWidget *w : QApplication::topLevelWidgets())
      if (auto *form = dynamic_cast<TElementMainForm *>(w); form && form->isVisible() && form->GetTypeCode() == typecode)
        return form;
    return nullptr;
  }
  // Opens the element's form as the diagram does, in the mode given.
  TElementMainForm *Open(int typecode, int seq, uint8_t mode) {
    // A refused opening gives null without looking for a form. Otherwise the form is found again
    // by its type code, so an earlier visible form of the same type must be closed first or it
    // could be the one returned.
    QString name;
    if (!ShowElementDataForm(0, 1, 0, typecode, 0, seq, mode, Window, {}, name, nullptr,
                             [this](void *, bool changed, const QString &) { Changed.push_back(changed); }))
      return nullptr;
    return ShownForm(typecode);
  }
  // Selecting the whole text first makes the typed text replace the old value instead of adding to
  // it. The text goes in as single key events, so the edit's own input handling sees it. A missing
  // edit fails the test but returns only from this helper, and the test itself runs on.
  static void Type(QWidget *form, const char *edit, const QString &text) {
    auto *line = form->findChild<QLineEdit *>(edit);
    ASSERT_NE(line, nullptr) << edit;
    line->selectAll();
    QTest::keyClicks(line, text);
  }
  // The button must exist on the form under that object name, as the result of the search is used
  // directly. The click runs its handler before returning, so the form may already be closed on
  // return.
  static void Click(QWidget *form, const char *button) { form->findChild<QPushButton *>(button)->click(); }
  // Gives -1 where the diagram has no header for the element, so a missing header shows up as a
  // failed colour comparison and not as a crash.
  int32_t HeaderColour(int typecode, int seq) const {
    const TElementHeaderRec *header = Window->Headers().FindElement(typecode, seq);
    return header ? header->Colour : -1;
  }

  // Meant for failure messages: an empty list gives an empty string, so the message can be built
  // whether or not a box was shown.
  static QString First(const std::vector<QString> &texts) { return texts.empty() ? QString() : texts.front(); }

  // A current key of the sample's library, named and described alike, with its data record 0.
  static void AddSampleKey(int id, int typecode, int subclass, const char *name, const TRowValues &data) {
    // The key row and the data row are tied by KEYID and by version: CURRENT_VERSION 1 in the
    // first matches KEYVERSION 1 in the second. A key added here therefore has the code (id << 16)
    // | 1 that ChooseKeysInTurn builds.
    const TDatabase folder(ProgramSettings.NetDBPath.Text());
    const QString library = QStringLiteral("SampleLib");
    AppendTableRow(folder, library + KeyTableSuffix,
                   {{"KEYID", id}, {"KEYSTATUS", 0}, {"TYPECODE", typecode}, {"SUBCLASS", subclass}, {"KEYNAME", name},
                    {"DESCRIPTION", name}, {"CURRENT_VERSION", 1}});
    TRowValues row{{"KEYID", id}, {"KEYVERSION", 1}, {"RECNUMBER", 0}, {"TYPECODE", typecode}, {"SUBCLASS", subclass}};
    // The caller's values follow the identifying columns, so a test lists only the ratings and
    // model data its key needs.
    row.insert(row.end(), data.begin(), data.end());
    AppendTableRow(folder, library + DataTableSuffix, row);
  }
  // The keys of the sample's library 1 (id and name) that the key selections choose, in turn.
  void ChooseKeysInTurn(std::initializer_list<std::pair<int, const char *>> keys) {
    // Keys are added behind any still waiting, so a second call continues the queue and does not
    // replace it. The code holds the id in the upper 16 bits and version 1 in the lower: id 10
    // gives 10 * 65536 + 1 = 655361.
    for (const auto &[id, name] : keys) {
      TLibKeyRef key;
      key.LibCode = (id << 16) | 1;
      key.KeyName = QString::fromLatin1(name);
      key.LibraryNo = 1;
      KeysToChoose.push_back(key);
    }
    // Each request takes the key at the front. Once the queue is empty the selector answers false
    // and leaves the key as it was, so a form that asks too often gets nothing. The lambda reads
    // the fixture's queue through its captured this, which is why TearDown removes it.
    SetElementKeySelector([this](TFrm_LibKeySel *(*)(QWidget *), int, TLibKeyRef &key) {
      if (KeysToChoose.empty())
        return false;
      key = KeysToChoose.front();
      KeysToChoose.pop_front();
      return true;
    });
  }
  // A click of the diagram at a point of the window.
  void ClickAt(QPoint client) {
    // The point is in window coordinates. A diagram point has to go through View().ToClient first,
    // as AddOnPrimary does.
    Window->FormMouseMove(client, Qt::NoButton);
    Window->FormMouseDown(client, Qt::LeftButton);
    Window->FormMouseUp(client, Qt::LeftButton);
  }
  // A new element of the kind dropped from the toolbar on the primary busbar at x, its symbol
  // placed above; its form.
  TElementMainForm *AddOnPrimary(int typecode, int subtype, int x) {
    // Two clicks are needed: the first, at y 123, lands on the primary busbar and makes the
    // connection, the second, at y 40, places the symbol above it. Both are diagram coordinates.
    // The result is null when no form of the type opened.
    Window->BeginAddElement(typecode, subtype);
    for (const QPoint at : {QPoint(x, 123), QPoint(x, 40)})
      ClickAt(Window->View().ToClient(at));
    return ShownForm(typecode);
  }
  // A generator dropped on the primary busbar with its symbol above it; its form, once the form
  // has asked for the machine's key (the first of those to choose).
  TElementSynchronousForm *AddGeneratorOnPrimary() {
    // The count is taken before the drop, since the form removes a key from the queue when it
    // asks. At least one key must be queued beforehand: the check below expects exactly one fewer,
    // and with an empty queue the unsigned subtraction would wrap.
    const size_t keys = KeysToChoose.size();
    auto *form = dynamic_cast<TElementSynchronousForm *>(AddOnPrimary(tcSynchronousMachine, 2, 520));
    // The form asks for the key from a timer, which would not fire without an event loop, so the
    // started timers are run by hand.
    if (form)
      RunStartedTimers(form);
    EXPECT_EQ(KeysToChoose.size(), keys - 1) << "the machine's key was not asked for";
    return form;
  }

  // Takes the place of the message boxes: it keeps the texts shown and gives back the answers
  // queued for them, so that no box waits for a user.
  TRecordedMessageBoxes Boxes;
  TNetDiagWin *Window = nullptr;
  // The changed flag reported by the forms that Open has shown, in the order the reports came in.
  std::vector<bool> Changed;
  // The keys still to be handed out, next one first. A key leaves when a form takes it, so an
  // empty queue shows that every expected request was made.
  std::deque<TLibKeyRef> KeysToChoose;
};

TEST_F(ElementFormsOnTheSampleTest, ABusbarDroppedOnTheDiagramIsCompletedByItsForm) {
  const int before = Window->Network()->DrawRecords->Count();
  Window->BeginAddElement(tcBusbar, 1);
  // A point near the lower right corner, away from the sample's elements, so that the busbar lands
  // on empty ground.
  const QPoint empty(Window->width() - 60, Window->height() - 40);
  Window->FormMouseMove(empty, Qt::NoButton);
  // A busbar is placed by a move and a release with no press between them, unlike the elements
  // that ClickAt connects to a busbar.
  Window->FormMouseUp(empty, Qt::LeftButton);
  auto *form = dynamic_cast<TElementBusbarForm *>(ShownForm(tcBusbar));
  ASSERT_NE(form, nullptr) << (Boxes.Texts().empty() ? "" : qPrintable(Boxes.Texts()[0]));
  const int seq = form->SeqNo();
  Type(form, "DBEdit_kV", "33");
  // Typing does not move the focus out of the edit, so the handler for leaving it is called
  // directly. It has to run before the next check, because the fault rating of 1000 is expected to
  // appear as a result of the 33 kV entered.
  form->DBEdit_kVExit();
  EXPECT_EQ(form->findChild<QLineEdit *>("DBEdit_TphMVA")->text(), "1000");
  Click(form, "Button_Accept");
  EXPECT_TRUE(Boxes.Texts().empty()) << qPrintable(First(Boxes.Texts()));
  EXPECT_EQ(ShownForm(tcBusbar), nullptr);
  // Exactly one draw record more shows that accepting the form neither lost the busbar nor added a
  // second one.
  ASSERT_EQ(Window->Network()->DrawRecords->Count(), before + 1);
  const TDrawElementRec *added = Window->Network()->DrawRecords->FindElement(tcBusbar, seq);
  ASSERT_NE(added, nullptr);
  EXPECT_FALSE(added->Name.isEmpty());
  EXPECT_EQ(Window->Mode(), TNetDiagWin::ModeSelect);
  // The colour is compared with what the network gives for 33 kV, which ties the diagram to the
  // voltage typed and not to a fixed colour number.
  EXPECT_EQ(HeaderColour(tcBusbar, seq), Window->Network()->VoltageLevels->ColourOfVoltage(33));
}

// Goes through four kinds of element, first in view mode, where Accept must be hidden, then in
// edit mode, where a typed description must reach the stored row.
TEST_F(ElementFormsOnTheSampleTest, EachFormOpensInViewAndEditModesAndSaves) {
  const struct {
    int Typecode, Seq;
    const char *Class;
  } cases[] = {{tcBusbar, 2, "TElementBusbarForm"},
               {tcCable, 1, "TElementCableForm"},
               {tcShunt, 1, "TElementShuntForm"},
               {tcTransformer, 1, "TElementTransformerForm"}};
  for (const auto &c : cases) {
    TElementMainForm *view = Open(c.Typecode, c.Seq, TElementMainForm::ModeView);
    ASSERT_NE(view, nullptr) << c.Class;
    EXPECT_EQ(ElementFormClassName(c.Typecode, 0), c.Class);
    EXPECT_FALSE(view->findChild<QPushButton *>("Button_Accept")->isVisible());
    view->close();
    // The viewing form is destroyed before the same element is opened again, so the form found
    // next is the one opened for editing.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    TElementMainForm *edit = Open(c.Typecode, c.Seq, TElementMainForm::ModeEdit);
    ASSERT_NE(edit, nullptr) << c.Class;
    Type(edit, "DBEdit_Nt", "Checked by the forms");
    // Messages from opening the form are dropped here, so the check after Accept speaks of Accept
    // alone.
    Boxes.Clear();
    Click(edit, "Button_Accept");
    EXPECT_TRUE(Boxes.Texts().empty()) << c.Class << ": " << qPrintable(First(Boxes.Texts()));
    // Accepting in edit mode saves but leaves the form open; it is Finish that closes it. That is
    // why the form pointer is still used after Accept here, while a newly added element's form is
    // gone by then.
    Click(edit, "Button_Finish");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(ShownForm(c.Typecode), nullptr) << c.Class;
    // The description is read back from the working table through a fresh table object, so what is
    // checked is the saved row and not the form's own copy.
    TTable stored(QString(WorkingDBAlias), WorkingTableName(TNetworkTableKind::ED, 1, 0));
    stored.Open();
    ASSERT_TRUE(stored.Locate("TYPECODE;SEQNO;RECTYPE", {c.Typecode, c.Seq, 0}));
    EXPECT_EQ(stored.FieldByName("DESCRIPTION").AsString(), "Checked by the forms") << c.Class;
  }
}

// An edit form shows every page's tab, none behind scroll arrows, and is kept above the diagram
// window it edits, which a click would otherwise bring over it.
TEST_F(ElementFormsOnTheSampleTest, AnEditFormShowsEveryTabAndStaysAboveItsDiagram) {
  // The diagram window has to be shown first: a widget has no window handle until its native
  // window exists, and the parent check below compares handles.
  Window->show();
  for (int typecode : {tcBusbar, tcCable, tcShunt}) {
    TElementMainForm *form = Open(typecode, 1, TElementMainForm::ModeEdit);
    ASSERT_NE(form, nullptr) << typecode;
    auto *pages = form->findChild<QTabWidget *>("PageControl1");
    ASSERT_NE(pages, nullptr);
    const QTabBar *tabs = pages->tabBar();
    // Tab positions count from 0, so in a bar 400 pixels wide the last visible pixel is 399 and a
    // tab's right edge may be at most that. A tab reaching beyond it would need the scroll arrows.
    // Hidden tabs are left out as they take no room.
    for (int i = 0; i < tabs->count(); ++i)
      if (tabs->isTabVisible(i))
        EXPECT_LE(tabs->tabRect(i).right(), tabs->width() - 1) << typecode << " " << tabs->tabText(i).toStdString();
    ASSERT_NE(form->windowHandle(), nullptr);
    // The transient parent is what makes the window system keep the form above the diagram window,
    // so the link is checked itself and not the stacking on the screen.
    EXPECT_EQ(form->windowHandle()->transientParent(), Window->windowHandle()) << typecode;
    form->CloseWithResult(false);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

// A breaker's and a bus section's ratings are read whole, in sentence case; the sample's cables
// give their length in their key's unit.
TEST_F(ElementFormsOnTheSampleTest, RatingCaptionsAreWholeAndCableLengthsHaveTheirUnit) {
  for (const auto &[typecode, seq] : {std::pair{tcSwitch, 2}, {tcBusSection, 1}}) {
    TElementMainForm *form = Open(typecode, seq, TElementMainForm::ModeEdit);
    ASSERT_NE(form, nullptr) << typecode;
    // A switch and a bus section share these group boxes by name, so one list serves both. The
    // empty list expected from CutControls means that no control in the box has its text cut off.
    for (const char *group : {"GroupBox5", "GroupBox2", "GroupBox6", "GroupBox4"}) {
      auto *box = form->findChild<QWidget *>(group);
      ASSERT_NE(box, nullptr) << group;
      EXPECT_EQ(CutControls(*box), QStringList()) << typecode << " " << group;
    }
    EXPECT_EQ(form->findChild<QLabel *>("Label_TphMVA")->text(), "Three-phase fault rating (MVA)");
    form->CloseWithResult(false);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  for (int seq : {1, 2}) {
    TElementMainForm *cable = Open(tcCable, seq, TElementMainForm::ModeView);
    ASSERT_NE(cable, nullptr);
    EXPECT_EQ(cable->findChild<QLabel *>("Label_Length")->text(), "Length (km):") << seq;
    // The unit is checked in two places, the caption and the unit box, because they have to agree
    // for the length to be read correctly.
    EXPECT_EQ(cable->findChild<QComboBox *>("Cbo_PuLength")->currentText(), "km") << seq;
    cable->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

TEST_F(ElementFormsOnTheSampleTest, ALinesDocumentsPageShowsItsKeysDocuments) {
  TTable stored(QString(WorkingDBAlias), WorkingTableName(TNetworkTableKind::ED, 1, 0));
  stored.Open();
  ASSERT_TRUE(stored.Locate("TYPECODE;SEQNO;RECTYPE", {tcLine, 1, 0}));
  const int32_t code = stored.FieldByName("KEY1CODE").AsInteger();
  TNetLibrary library(1);
  // The key has to be located before the library's folder and name are used below, since they are
  // those of the library in which it was found. Shifting the code right by 16 bits drops the
  // version and leaves the key id: (7 << 16) | 1 gives 7.
  library.LocateKey(stored.FieldByName("KEY1LIB").AsInteger(), code, 0);
  ASSERT_NO_FATAL_FAILURE(SetKeyDocList(TDatabase(library.LibraryFolder), library.LibraryName, code >> 16,
                                        DocumentListBlob(Root(), 0, "conductor.pdf")));
  // The library is closed again before the form opens it for itself.
  library.CloseLibraries();
  TElementMainForm *form = Open(tcLine, 1, TElementMainForm::ModeView);
  ASSERT_NE(form, nullptr);
  form->findChild<QTabWidget *>("PageControl1")->setCurrentWidget(form->findChild<QWidget *>("Tab_Documents"));
  TFrm_DocListMulti *documents = form->DocumentList();
  ASSERT_EQ(documents->KeyTabCount(), 1);
  // The two indices differ by one: key tabs come after the page at position 0, so the first key's
  // list is KeyListView(0) but sits under tab 1.
  EXPECT_EQ(documents->Pages()->tabText(1), "Transmission Line Library Key");
  ASSERT_EQ(documents->KeyListView(0)->Docs().Count(), 1);
  EXPECT_EQ(documents->KeyListView(0)->Docs().GetItem(0).GetFullName(), Root() + "/conductor.pdf");
}

// Raises busbar 2 from 11 to 33 kV and follows the change through the two questions the form asks
// on finishing to the colours on the diagram. Busbar 3 lies beyond the bus section and must keep
// its 11 kV colour because the second question is declined.
TEST_F(ElementFormsOnTheSampleTest, ARaisedVoltageRecoloursTheBusbarAndWhatHangsOnIt) {
  TElementMainForm *form = Open(tcBusbar, 2, TElementMainForm::ModeEdit);
  ASSERT_NE(form, nullptr);
  Type(form, "DBEdit_kV", "33");
  static_cast<TElementBusbarForm *>(form)->DBEdit_kVExit();
  Click(form, "Button_Accept");
  // Accept on its own must stay silent; the questions about connected elements come with Finish.
  EXPECT_TRUE(Boxes.Texts().empty()) << qPrintable(First(Boxes.Texts()));
  // The elements on the busbar are named, and the bus section to substation B offers the
  // carrying over, declined here.
  Boxes.QueueAnswer(mbOK);
  // Answers are used in the order queued, so OK goes to the message naming the elements and No to
  // the offer to carry the voltage over. Swapping them would answer the wrong question.
  Boxes.QueueAnswer(mbNo);
  Click(form, "Button_Finish");
  EXPECT_EQ(Boxes.Texts(), (std::vector<QString>{GetMessageText(5, 8003, 7), GetMessageText(5, 8003, 8)}));
  const int32_t colour = Window->Network()->VoltageLevels->ColourOfVoltage(33);
  // Without two distinct colours for 33 and 11 kV the checks below could pass even if nothing had
  // been recoloured.
  EXPECT_NE(colour, Window->Network()->VoltageLevels->ColourOfVoltage(11));
  EXPECT_EQ(HeaderColour(tcBusbar, 2), colour);
  // The overhead line's far end hangs on substation A: its first busbar is the primary.
  EXPECT_EQ(HeaderColour(tcBusbar, 3), Window->Network()->VoltageLevels->ColourOfVoltage(11));
}

// Changes three things on the LV winding of transformer 1, its cable, its results display and its
// neutral resistance, and then checks the diagram's header, the order of the stored chain and the
// saved rows.
TEST_F(ElementFormsOnTheSampleTest, TheSampleTransformersStarWindingKeepsItsNeutralInPlaceAndGetsItsCableLast) {
  // The user picks the sample's 0.4 kV cable for the LV winding.
  SetElementKeySelector([](TFrm_LibKeySel *(*)(QWidget *), int, TLibKeyRef &key) {
    // Key 4, version 1, as a packed code: 4 * 65536 + 1 = 262145.
    key.LibCode = (4 << 16) | 1;
    key.KeyName = "CAB185-LV";
    key.LibraryNo = 1;
    return true;
  });
  // Removes the selector however the test ends, including a return from a failed assertion.
  const auto noSelector = qScopeGuard([] { SetElementKeySelector({}); });
  auto *form = dynamic_cast<TElementTransformerForm *>(Open(tcTransformer, 1, TElementMainForm::ModeEdit));
  ASSERT_NE(form, nullptr);
  // TX-A is Dyn: its 0.4 kV winding is earthed, solidly through the sample's neutral earth 1.
  EXPECT_EQ(form->Neutral(1).State(), TChildState::Absent);
  // The neutral of winding 2 has to be live before the test goes on, because the resistance typed
  // later belongs to it. Winding 1 has none.
  ASSERT_EQ(form->Neutral(2).State(), TChildState::Live);
  EXPECT_EQ(form->findChild<QLabel *>("Label_W2_kV_val")->text(), "0.415");
  // Its key was entered from the nameplate, in kVA and volts: 6 % at X/R 5.92.
  auto *pages = form->findChild<QTabWidget *>("PageControl1");
  EXPECT_EQ(pages->currentWidget(), form->findChild<QWidget *>("Tab_Nameplate"));
  EXPECT_EQ(form->findChild<QLabel *>("Lab_VectorGroup_val")->text(), "Dyn11");
  const std::pair<const char *, const char *> nameplate[] = {{"Lab_Rating_val", "1000"}, {"Lab_HV_Rating_val", "11000"},
                                                             {"Lab_LV_Rating_val", "415"}, {"Lab_Z1_val", "6"},
                                                             {"Lab_X2R1_val", "5.92"}, {"Lab_Z0_val", "6"}};
  for (const auto &[label, text] : nameplate)
    EXPECT_EQ(form->findChild<QLabel *>(label)->text(), text) << label;
  form->findChild<QCheckBox *>("CheckBox_Cable_W2")->click();
  // The cable shows its own key's 0.4 kV, not the 0.415 kV of the winding it is joined to.
  EXPECT_EQ(form->findChild<QLabel *>("Label_W2_CablekV_val")->text(), "0.4");
  Type(form, "DBEdit_W2_Length", "0.05");
  form->findChild<QCheckBox *>("Chk_ShowResults_Wdg2")->click();
  Type(form, "DBEdit_W2_Re", "0.5");
  ProgramSettings.Show2WindingNeutrals = true;
  TElementHeaderRec *winding = Window->Headers().FindElement(42, 1);
  ASSERT_NE(winding, nullptr);
  // The symbol number is kept before Accept because the check afterwards is relative to it: the
  // impedance symbol is the solid one plus 1, whichever way the symbol faces.
  const int solid = winding->NeutralEarthing;
  EXPECT_NE(solid, 0) << "the sample's solid neutral earth is drawn";
  Boxes.Clear();
  Click(form, "Button_Accept");
  // The diagram now draws the winding's neutral earth through an impedance (the symbol one
  // above the solid one, facing the same way), its cable, and no longer its results.
  EXPECT_EQ(winding->SymbolVariant, 1);
  EXPECT_EQ(winding->NeutralEarthing, solid + 1);
  EXPECT_EQ(winding->DashedConnection, 1);
  EXPECT_EQ(winding->ResultsHidden, 1);
  // Winding 1 is the control: only winding 2's results were switched off, so the header of type 41
  // must still show its own.
  EXPECT_EQ(Window->Headers().FindElement(41, 1)->ResultsHidden, 0);
  EXPECT_TRUE(Boxes.Texts().empty()) << qPrintable(First(Boxes.Texts()));
  TTable stored(QString(WorkingDBAlias), WorkingTableName(TNetworkTableKind::ED, 1, 0));
  // The index by type code and number lets FindKey look rows up by just these two leading fields,
  // which the walk along the chain relies on.
  stored.SetIndexName("TCIndex");
  stored.Open();
  std::vector<std::pair<int, int>> chain;
  ASSERT_TRUE(stored.FindKey({tcTransformer, 1}));
  // Follows the links from row to row: the child's type and number are noted, then FindKey moves
  // the table to that child so that the next turn reads its link. A child type of 0 ends the
  // chain. The limit of 10 stops the walk if links ever formed a ring, and a link to a row that
  // does not exist fails the test.
  while (stored.FieldByName("CHILDTC").AsInteger() != 0 && chain.size() < 10) {
    chain.emplace_back(stored.FieldByName("CHILDTC").AsInteger(), stored.FieldByName("CHILDSEQ").AsInteger());
    ASSERT_TRUE(stored.FindKey({chain.back().first, chain.back().second}));
  }
  // The winding's neutral earth, now through 0.5 ohm, its relay and the breaker it trips stay
  // where they were; the new cable follows the chain's last row.
  const std::vector<std::pair<int, int>> expected{
      {41, 1}, {42, 1}, {tcNeutralEarth, 1}, {11, 1}, {tcSwitch, 4}, {42 * 256 + 3, 1}};
  // Order counts as well as content. The last entry, 42 * 256 + 3 = 10755, is the new cable of
  // winding 2; placed any earlier it would have pushed the neutral earth, its relay or their
  // breaker out of position.
  EXPECT_EQ(chain, expected);
  ASSERT_TRUE(stored.FindKey({tcNeutralEarth, 1, 0, 0}));
  EXPECT_EQ(stored.FieldByName("REALVAL1").AsFloat(), 0.5);
  EXPECT_EQ(stored.FieldByName("PARENTTC").AsInteger(), 42);
  ASSERT_TRUE(stored.FindKey({42, 1, 0, 0}));
  // The winding still points to neutral earth 1, so the existing earth was changed to 0.5 ohm and
  // not replaced by a new one.
  EXPECT_EQ(stored.FieldByName("INTVAL3").AsInteger(), 1);
}

// A 0.5 MVA, 0.415 kV generator added on the primary busbar through the sample's 11/0.415 kV
// Dyn11 transformer and 11 kV cable: the Dyn11's star winding is earthed, so with the machine's
// own neutral it carries two neutral earths.
TEST_F(ElementFormsOnTheSampleTest, AGeneratorAddedOnTheDiagramTakesItsCableStepUpAndNeutralEarths) {
  AddSampleKey(10, tcSynchronousMachine, 2, "GEN500",
               {{"REALVAL1", 0.5}, {"REALVAL2", 0.4}, {"REALVAL3", 0.415}, {"REALVAL4", 50.0}, {"REALVAL5", 0.01},
                {"REALVAL6", 0.2}, {"INTVAL1", 2}, {"INTVAL2", 1}, {"INTVAL5", 1}});
  // The keys in the order the form asks for them: the machine's, the cable's, the transformer's.
  ChooseKeysInTurn({{10, "GEN500"}, {3, "CAB185-11"}, {5, "TX1000"}});
  // The setting belongs to the whole program, so its old value is kept and put back by the guard
  // even if an assertion ends the test early.
  const bool shown = ProgramSettings.ShowGeneratorNeutrals;
  ProgramSettings.ShowGeneratorNeutrals = true;
  const auto restore = qScopeGuard([shown] { ProgramSettings.ShowGeneratorNeutrals = shown; });

  TElementSynchronousForm *form = AddGeneratorOnPrimary();
  ASSERT_NE(form, nullptr) << qPrintable(First(Boxes.Texts()));
  const int seq = form->SeqNo();
  Type(form, "DBEdit_Desc1", "1");
  form->findChild<QCheckBox *>("CableCheckBox")->click();
  Type(form, "DBEdit_Cable_Length", "0.2");
  form->findChild<QCheckBox *>("TransCheckBox")->click();
  // The transformer's key alone brings the earth of its star winding 2, while the delta winding 1
  // has none. This is checked before the machine's own neutral is ticked, so the two cannot be
  // confused.
  EXPECT_TRUE(form->WindingNeutral(2).Earthed());
  EXPECT_FALSE(form->WindingNeutral(1).Earthed());
  form->findChild<QCheckBox *>("NECheckBox")->click();
  Boxes.Clear();
  Click(form, "Button_Accept");
  EXPECT_TRUE(Boxes.Texts().empty()) << qPrintable(First(Boxes.Texts()));

  TTable stored(QString(WorkingDBAlias), WorkingTableName(TNetworkTableKind::ED, 1, 0));
  stored.SetIndexName("TCIndex");
  stored.Open();
  std::vector<std::pair<int, int>> chain;
  ASSERT_TRUE(stored.FindKey({tcSynchronousMachine, seq}));
  // The same walk as for the transformer: note the child, move to its row, and stop at a child
  // type of 0 or after ten links.
  while (stored.FieldByName("CHILDTC").AsInteger() != 0 && chain.size() < 10) {
    chain.emplace_back(stored.FieldByName("CHILDTC").AsInteger(), stored.FieldByName("CHILDSEQ").AsInteger());
    ASSERT_TRUE(stored.FindKey({chain.back().first, chain.back().second}));
  }
  // Transformer, its windings, the cable, the machine's neutral earth, then winding 2's (which
  // came with the transformer's key and so took the first number after the sample's own two).
  const std::vector<std::pair<int, int>> expected{{2052, seq}, {2089, seq}, {2090, seq}, {2051, seq},
                                                  {tcNeutralEarth, 4}, {tcNeutralEarth, 3}};
  // The type codes are built like the winding cable's: 8 * 256 = 2048 plus 4 for the transformer,
  // 41 and 42 for its windings and 3 for the cable. They carry the machine's own number, while
  // neutral earths are numbered across the network. Winding 2's got 3 when the transformer was
  // ticked and the machine's got 4 after it, although the machine's stands first in the chain.
  EXPECT_EQ(chain, expected);
  ASSERT_TRUE(stored.FindKey({2090, seq, 0, 0}));
  EXPECT_EQ(stored.FieldByName("INTVAL1").AsInteger(), WdgYN);
  EXPECT_EQ(stored.FieldByName("INTVAL3").AsInteger(), 3) << "its neutral earth's number";
  ASSERT_TRUE(stored.FindKey({2052, seq, 0, 0}));
  // The transformer's row holds the third key from the queue, 5 * 65536 + 1 = 327681, which shows
  // that the keys went to the right parts.
  EXPECT_EQ(stored.FieldByName("KEY1CODE").AsInteger(), (5 << 16) | 1);
  // The diagram draws the machine's connection dashed for its cable, and its neutral solidly
  // earthed.
  const TElementHeaderRec *header = Window->Headers().FindElement(tcSynchronousMachine, seq);
  ASSERT_NE(header, nullptr);
  EXPECT_EQ(header->DashedConnection, 1);
  EXPECT_EQ(header->NeutralEarthing, 1);
}

// Protection added on the diagram: a relay on feeder breaker CB-A and a fuse on CB-B, each with
// the sample library's own key, are accepted, drawn beside their switch and chained after it.
TEST_F(ElementFormsOnTheSampleTest, ARelayAndAFuseAddedUnderASwitchAreAcceptedAndDrawn) {
  // One device to add and the switch that is to carry it. The toolbar's subtype and the stored
  // subclass are different numberings: the relay is entry 0 but subclass 4, the fuse entry 1 but
  // subclass 11.
  struct TCase {
    const char *What;
    int ToolbarSubtype; // the protection button's entry: 0 relay, 1 fuse
    int Subclass;
    int KeyId;
    const char *KeyName;
    int Switch;
    QPoint At; // the switch's symbol
    const char *Id;
  };
  const TCase cases[] = {{"relay", 0, 4, 8, "OC-SI-1A", 2, QPoint(200, 145), "OC-NEW"},
                         {"fuse", 1, 11, 9, "HV-FUSE-12", 3, QPoint(480, 145), "FU-NEW"}};
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.What);
    int asked = 0;
    // Works on the loop's own counter and case by reference, so it must not outlive the turn. The
    // guard below is declared after the counter and therefore runs before the counter goes.
    SetElementKeySelector([&](TFrm_LibKeySel *(*)(QWidget *), int, TLibKeyRef &key) {
      ++asked;
      key.LibCode = (c.KeyId << 16) | 1;
      key.KeyName = QString::fromLatin1(c.KeyName);
      key.LibraryNo = 1;
      return true;
    });
    const auto noSelector = qScopeGuard([] { SetElementKeySelector({}); });
    Window->BeginAddElement(tcProtectionDevice, c.ToolbarSubtype);
    // A single click on the switch's symbol is enough here, since the device takes its place from
    // the switch and needs no second point.
    const QPoint client = Window->View().ToClient(c.At);
    Window->FormMouseMove(client, Qt::NoButton);
    Window->FormMouseDown(client, Qt::LeftButton);
    Window->FormMouseUp(client, Qt::LeftButton);
    TElementMainForm *form = ShownForm(tcProtectionDevice);
    ASSERT_NE(form, nullptr) << qPrintable(First(Boxes.Texts()));
    EXPECT_EQ(ElementFormClassName(tcProtectionDevice, c.Subclass),
              c.Subclass == 4 ? "TElementIDMTLForm" : "TElementNonIDMTLForm_Fuse");
    RunStartedTimers(form);
    // Exactly one request is expected: none would leave the device without a key, and a second
    // would ask the user again for a choice already made.
    ASSERT_EQ(asked, 1) << "the key was not asked for";
    const int seq = form->SeqNo();
    Type(form, "DBEdit_Id", c.Id);
    // The two forms have different edits: the relay needs its three settings typed, the fuse only
    // its recovery value.
    if (c.Subclass == 4) {
      Type(form, "DBEdit1", "200");
      Type(form, "DBEdit2", "20");
      Type(form, "DBEdit3", "0.4");
      form->findChild<QCheckBox *>("CheckBox_Red")->click();
    } else {
      Type(form, "DBEdit_Recovery", "100");
    }
    Boxes.Clear();
    // A new relay offers to be linked to the switch it trips; not now.
    Boxes.QueueAnswer(mbNo);
    Click(form, "Button_Accept");
    if (c.Subclass == 4) {
      // The size is asserted before the text is looked at, since indexing an empty list would be
      // invalid. The fuse has nothing to link and must raise no box.
      ASSERT_EQ(Boxes.Texts().size(), 1u);
      EXPECT_TRUE(Boxes.Texts()[0].contains("connect the relay to a switch")) << qPrintable(Boxes.Texts()[0]);
    } else {
      EXPECT_TRUE(Boxes.Texts().empty()) << qPrintable(First(Boxes.Texts()));
    }
    EXPECT_EQ(ShownForm(tcProtectionDevice), nullptr);

    TTable stored(QString(WorkingDBAlias), WorkingTableName(TNetworkTableKind::ED, 1, 0));
    stored.SetIndexName("TCIndex");
    stored.Open();
    ASSERT_TRUE(stored.FindKey({tcProtectionDevice, seq}));
    EXPECT_EQ(stored.FieldByName("INTVAL1").AsInteger(), c.Subclass);
    EXPECT_EQ(stored.FieldByName("LIBKEY1").AsString(), c.KeyName);
    // The parent is the branch the switch sits on and not the switch itself: switch 2 belongs to
    // the line and switch 3 to the cable, each with number 1.
    EXPECT_EQ(stored.FieldByName("PARENTTC").AsInteger(), c.Switch == 2 ? tcLine : tcCable);
    EXPECT_EQ(stored.FieldByName("PARENTSEQ").AsInteger(), 1);
    // The device is the last of its branch's chain, after the switch.
    ASSERT_TRUE(stored.FindKey({tcSwitch, c.Switch}));
    // Parent and chain differ: the branch is the parent, but the link to the new device is stored
    // in the switch's row, which was found just before.
    EXPECT_EQ(stored.FieldByName("CHILDTC").AsInteger(), tcProtectionDevice);
    EXPECT_EQ(stored.FieldByName("CHILDSEQ").AsInteger(), seq);

    const TDrawElementRec *drawn = Window->Network()->DrawRecords->FindElement(tcProtectionDevice, seq);
    ASSERT_NE(drawn, nullptr);
    EXPECT_EQ(drawn->ModelKind, c.Subclass);
    EXPECT_EQ(drawn->Name, c.Id);
    const TDrawElementRec *host = Window->Network()->DrawRecords->FindElement(tcSwitch, c.Switch);
    ASSERT_NE(host, nullptr);
    // The device has no connection of its own, so it has to be drawn at the same busbar as its
    // switch.
    EXPECT_EQ(drawn->Busbar1, host->Busbar1);
    EXPECT_NE(Window->Headers().FindElement(tcProtectionDevice, seq), nullptr);
    EXPECT_EQ(Window->Mode(), TNetDiagWin::ModeSelect);
  }
}

// An 11 kV generator added on the primary busbar takes an AVR, whose model senses a busbar and
// has a gain, and a governor, whose model closes a synchronising switch: the load flow controls
// substation B's busbar, picked on the diagram, and the bus section between the substations
// synchronises the machine from substation A's side.
TEST_F(ElementFormsOnTheSampleTest, AGeneratorTakesItsControllersTheirBusbarsAndASynchronisingBusSection) {
  AddSampleKey(10, tcSynchronousMachine, 2, "GEN11",
               {{"REALVAL1", 5.0},
                {"REALVAL2", 4.0},
                {"REALVAL3", 11.0},
                {"REALVAL4", 50.0},
                {"REALVAL5", 0.01},
                {"REALVAL6", 0.2},
                {"REALVAL13", 0.15},
                {"REALVAL22", 3.0},
                {"INTVAL2", 1},
                {"INTVAL5", 2}});
  // The controller keys carry a small model each. This one has two blocks, an input that senses
  // the voltage and a parameter called Ka, and the parameter is what gives the AVR page an edit to
  // type the gain into.
  AddSampleKey(
      11, tcAvr, 0, "AVR-V",
      {{"VERSION", 13.0},
       {"EXTRADATA1", ModelBlob(2, Join({Block(InputBlock, "V", SensedVoltage), Block(ParameterBlock, "Ka")}))}});
  AddSampleKey(12, tcGovernor, 0, "GOV-SYNC",
               {{"VERSION", 13.0}, {"EXTRADATA1", ModelBlob(1, Block(InputBlock, "Sync", SyncSwitchClosed))}});
  // The machine's key is taken on the drop, the other two by the select buttons on the AVR and
  // governor pages, in that order.
  ChooseKeysInTurn({{10, "GEN11"}, {11, "AVR-V"}, {12, "GOV-SYNC"}});
  TElementSynchronousForm *form = AddGeneratorOnPrimary();
  ASSERT_NE(form, nullptr) << qPrintable(First(Boxes.Texts()));
  RunStartedTimers(form);
  const int seq = form->SeqNo();
  // Reads the row the form is working on, so a choice can be checked as soon as it is made and
  // before Accept writes it to the stored table.
  const auto value = [form](const char *field) { return form->ElementTable()->FieldByName(field).AsInteger(); };
  Type(form, "DBEdit_Desc1", "1");
  auto *tabs = form->findChild<QTabBar *>("TabSet1");
  tabs->setCurrentIndex(TElementSynchronousForm::PageAvr);
  ASSERT_EQ(tabs->currentIndex(), TElementSynchronousForm::PageAvr);
  Boxes.Clear();
  Click(form, "Button_AVR_Select");
  EXPECT_TRUE(Boxes.Texts().empty()) << qPrintable(First(Boxes.Texts()));
  // Choosing the AVR sets the controlled busbar to the machine's own, number 1, which the label
  // shows as PRIMARY. Picking another one later changes this same field.
  EXPECT_EQ(value("INTVAL7"), 1);
  EXPECT_EQ(form->findChild<QLabel *>("Label_CtrlBus_valAVR")->text(), "PRIMARY");
  form->AvrPanel()->findChild<QPushButton *>("But_SelCtrlBus")->click();
  PickOnDiagram(*Window, tcBusbar, 2);
  // The busbar picked for the model goes into INTVAL8, apart from the controlled busbar in
  // INTVAL7. The two must not be mixed up: they end the test as 2 and 3.
  EXPECT_EQ(value("INTVAL8"), 2);
  TypeIntoEdit(*form->AvrPanel(), "Ed_0", "2.5");

  tabs->setCurrentIndex(TElementSynchronousForm::PageData);
  // The box for a remote busbar is ticked before its select button is used. INTVAL16 records the
  // tick and INTVAL7 the busbar picked, and the labels on both pages have to follow because they
  // show the same field.
  form->findChild<QCheckBox *>("Chk_CtrlRemoteBus")->click();
  Click(form, "But_CtrlRemoteBusSelect");
  PickOnDiagram(*Window, tcBusbar, 3);
  EXPECT_EQ(value("INTVAL16"), 1);
  EXPECT_EQ(value("INTVAL7"), 3);
  EXPECT_EQ(form->findChild<QLabel *>("Label_CtrlBus_valRemote")->text(), "SUB-B 11");
  EXPECT_EQ(form->findChild<QLabel *>("Label_CtrlBus_valAVR")->text(), "SUB-B 11");

  // The synchronising page stays shut until a governor is chosen whose model has an input for the
  // switch being closed. It is checked before and after the choice, so a page that was open from
  // the start would fail.
  EXPECT_FALSE(tabs->isTabEnabled(TElementSynchronousForm::PageSynchronising));
  tabs->setCurrentIndex(TElementSynchronousForm::PageGovernor);
  Click(form, "Button_Gov_Select");
  ASSERT_TRUE(tabs->isTabEnabled(TElementSynchronousForm::PageSynchronising));
  tabs->setCurrentIndex(TElementSynchronousForm::PageSynchronising);
  Click(form, "But_SelSynchSw");
  PickOnDiagram(*Window, tcBusSection, 1);
  EXPECT_EQ(form->findChild<QLabel *>("Lab_SynchSw_val")->text(), "BS1");
  auto *side = form->findChild<QRadioButton *>("Rb_SynchSwBus1");
  // The caption is checked before the click because the button is named by its position only: it
  // has to stand for the substation A side of the bus section.
  EXPECT_EQ(side->text(), "SUB-A 11");
  side->click();

  Boxes.Clear();
  Click(form, "Button_Accept");
  EXPECT_TRUE(Boxes.Texts().empty()) << qPrintable(First(Boxes.Texts()));
  EXPECT_EQ(ShownForm(tcSynchronousMachine), nullptr);
  TTable stored(QString(WorkingDBAlias), WorkingTableName(TNetworkTableKind::ED, 1, 0));
  stored.Open();
  ASSERT_TRUE(stored.Locate("TYPECODE;SEQNO;RECTYPE", {tcSynchronousMachine, seq, 0}));
  // What the user chose, as stored: the AVR's key 11 * 65536 + 1 = 720897, the governor's 12 *
  // 65536 + 1 = 786433, the two busbars, the remote tick, and in INTVAL14 and INTVAL15 the bus
  // section and the side picked.
  const std::pair<const char *, int> fields[] = {{"KEY2CODE", (11 << 16) | 1},
                                                 {"KEY3CODE", (12 << 16) | 1},
                                                 {"INTVAL7", 3},
                                                 {"INTVAL16", 1},
                                                 {"INTVAL8", 2},
                                                 {"INTVAL14", 1},
                                                 {"INTVAL15", 2}};
  for (const auto &[field, expected] : fields)
    EXPECT_EQ(stored.FieldByName(field).AsInteger(), expected) << field;
  const QByteArray parameters = stored.FieldByName("EXTRADATA").AsBytes();
  // One parameter takes 8 bytes, a 4-byte number and a 4-byte float. The size is asserted first so
  // that the two reads at offsets 0 and 4 stay inside the data.
  ASSERT_EQ(parameters.size(), 8);
  int32_t ordinal = 0;
  float gain = 0;
  ReadIntegerFromBlob(parameters, ordinal, 0);
  ReadSingleFromBlob(parameters, gain, 4);
  // The number is 2 because the gain is the model's second block, after the voltage input. 2.5 has
  // an exact binary form, so the float can be compared for equality.
  EXPECT_EQ(ordinal, 2);
  EXPECT_EQ(gain, 2.5f);
  // The diagram draws the AVR and governor symbols beside the machine, each to be clicked.
  const TDrawElementRec *drawn = Window->Network()->DrawRecords->FindElement(tcSynchronousMachine, seq);
  ASSERT_NE(drawn, nullptr);
  EXPECT_EQ(drawn->AvrFlag, 1);
  EXPECT_EQ(drawn->GovernorFlag, 1);
  EXPECT_EQ(Window->Headers().FindElement(tcSynchronousMachine, seq)->AdditionalSymbolsShown, 1);
  // IndexOf gives a position, and 0 is a valid one, so any value from 0 up means that the symbol
  // can be clicked.
  EXPECT_GE(Window->Hotspots().IndexOf(tcSynchronousMachine, seq, hkAvrSymbol), 0);
  EXPECT_GE(Window->Hotspots().IndexOf(tcSynchronousMachine, seq, hkGovernorSymbol), 0);
}

// An induction motor added on PRIMARY takes the sample's 11 kV cable and a mechanical load of
// its own; its characteristics are drawn from its key: at standstill (Zs 0.01 + j0.1, Xm 3, rotor
// 0.05 + j0.15) I = 1 / (Zs + jXm || Zr) = 1 / (0.055340 + j0.243577), |I| = 4.00345 p.u. by
// hand. The diagram draws the load's symbol, and a double click on it opens the load's page.
TEST_F(ElementFormsOnTheSampleTest, AMotorAddedOnTheDiagramTakesItsCableAndMechanicalLoad) {
  AddSampleKey(20, tcInductionMachine, 1, "MOT1000",
               {{"REALVAL1", 1.0}, {"REALVAL2", 0.9}, {"REALVAL3", 11.0}, {"REALVAL4", 50.0}, {"REALVAL5", 0.01},
                {"REALVAL6", 0.1}, {"REALVAL7", 3.0}, {"REALVAL8", 0.05}, {"REALVAL9", 0.15}, {"REALVAL10", 0.02},
                {"REALVAL11", 0.1}, {"REALVAL13", 0.5}, {"INTVAL2", 1}, {"INTVAL3", 1}, {"INTVAL4", 0}});
  // The load's key is made with its row only; the torque curve is added to that row in the block
  // below, since it is written by the chart's own save method.
  AddSampleKey(21, 18, 0, "FAN", {{"INTVAL1", 4}, {"REALVAL6", 2.0}, {"VERSION", 13.0}});
  {
    // The table lives in a block of its own so that it is closed before the form reads the
    // library.
    TTable data(TDatabase(ProgramSettings.NetDBPath.Text()), QStringLiteral("SampleLib") + DataTableSuffix);
    data.Open();
    ASSERT_TRUE(data.Locate("KEYID;KEYVERSION;RECNUMBER", {21, 1, 0}));
    TMpChartData_ML fan;
    for (const auto &[speed, torque] : {std::pair{0.0, 0.1}, {50.0, 0.3}, {100.0, 1.0}})
      fan.AddPoint(speed, torque);
    // The row has to be in edit mode before the curve is put into its field, and Post then writes
    // it. The three points saved here are the three the form's chart must show later.
    data.Edit();
    fan.SaveToField(data, "EXTRADATA1");
    data.Post();
  }
  // The motor's key once the form shows, the cable's when ticked, the load's.
  ChooseKeysInTurn({{20, "MOT1000"}, {3, "CAB185-11"}, {21, "FAN"}});
  auto *form = dynamic_cast<TElementInductionForm *>(AddOnPrimary(tcInductionMachine, 1, 440));
  ASSERT_NE(form, nullptr) << qPrintable(First(Boxes.Texts()));
  RunStartedTimers(form);
  // Two of the three keys must be left once the timers have run: the motor's is used, the cable's
  // and the load's are still to come.
  ASSERT_EQ(KeysToChoose.size(), 2u) << "the motor's key was not asked for";
  const int seq = form->SeqNo();
  // Ticking the cable takes key 3 and the load's button takes key 21. They have to be used in this
  // order, as the queue does not know which request it is answering.
  form->findChild<QCheckBox *>("CheckBox_Cable")->click();
  Type(form, "DBEdit_Cable_Length", "0.2");
  Click(form, "Button_LibSelectML");
  EXPECT_TRUE(KeysToChoose.empty());
  EXPECT_EQ(form->MechLoadChart().ChartData().GetCount(), 3);
  auto *pages = form->findChild<QTabWidget *>("PageControl1");
  pages->setCurrentWidget(form->findChild<QWidget *>("TabSheet4"));
  // In numbers, jXm in parallel with the rotor is 0.045340 + j0.143577; adding Zs gives the
  // impedance above, of size 0.249784, and its inverse is 4.00345. The tolerance allows for
  // rounding in the hand calculation, not for a different circuit.
  EXPECT_NEAR(double(form->ChartPanel().Profiles().Current(1).Magnitude()), 4.00345, 0.0005);
  Boxes.Clear();
  Click(form, "Button_Accept");
  EXPECT_TRUE(Boxes.Texts().empty()) << qPrintable(First(Boxes.Texts()));
  EXPECT_EQ(ShownForm(tcInductionMachine), nullptr);

  TTable stored(QString(WorkingDBAlias), WorkingTableName(TNetworkTableKind::ED, 1, 0));
  stored.SetIndexName("TCIndex");
  stored.Open();
  ASSERT_TRUE(stored.FindKey({tcInductionMachine, seq}));
  EXPECT_EQ(stored.FieldByName("KEY2CODE").AsInteger(), (21 << 16) | 1);
  // The cable is the motor's first child and shares its number, so its own row is found with the
  // same seq.
  EXPECT_EQ(stored.FieldByName("CHILDTC").AsInteger(), TElementInductionForm::CableTypecode);
  ASSERT_TRUE(stored.FindKey({TElementInductionForm::CableTypecode, seq}));
  EXPECT_EQ(stored.FieldByName("KEY1CODE").AsInteger(), (3 << 16) | 1);
  const TElementHeaderRec *header = Window->Headers().FindElement(tcInductionMachine, seq);
  ASSERT_NE(header, nullptr);
  EXPECT_EQ(header->DashedConnection, 1);
  const int spot = Window->Hotspots().IndexOf(tcInductionMachine, seq, hkMechanicalLoadSymbol);
  ASSERT_GE(spot, 0) << "no mechanical-load symbol drawn";
  const THotspotRec &load = Window->Hotspots().GetItem(spot);
  // A hotspot is kept as a rectangle in diagram coordinates. Its middle is taken and converted to
  // window coordinates, so the test follows the symbol wherever it is drawn.
  const QPoint symbol = Window->View().ToClient(QPoint((load.Left + load.Right) / 2, (load.Top + load.Bottom) / 2));
  // A real double click reaches the window as an ordinary click first, so both are sent in that
  // order.
  ClickAt(symbol);
  Window->FormDblClick(symbol);
  TElementMainForm *edit = ShownForm(tcInductionMachine);
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(edit->findChild<QTabWidget *>("PageControl1")->currentWidget(), edit->findChild<QWidget *>("TabSheet3"));
}

// A wind turbine of each machine type added on PRIMARY saves with its controller (and, turning
// an induction machine, that machine).
TEST_F(ElementFormsOnTheSampleTest, AWindTurbineOfEachMachineTypeSaves) {
  // The simulation code names are loaded for this test only, and the guard frees them however it
  // ends.
  LoadSimulationCodeNames();
  const auto names = qScopeGuard([] { FreeSimulationCodeNames(); });
  // Builds a controller model with one wind speed input and one output for each signal given: {5,
  // 6} makes the blocks wind, out5 and out6. A block may consist of several records, so the count
  // comes from BlockCount and not from the size of the list.
  const auto model = [](std::initializer_list<int32_t> outputs) {
    std::vector<TRecObj> blocks = Block(InputBlock, "wind", WindSpeedSignal);
    for (int32_t signal : outputs) {
      const std::vector<TRecObj> output = Block(OutputBlock, QStringLiteral("out%1").arg(signal), 0, signal);
      blocks.insert(blocks.end(), output.begin(), output.end());
    }
    return ModelBlob(BlockCount(blocks), blocks);
  };
  AddSampleKey(22, 21, 0, "DFIG-CTRL", {{"EXTRADATA1", model({5, 6})}, {"VERSION", 13.0}});
  AddSampleKey(23, 21, 1, "TURBINE-CTRL", {{"EXTRADATA1", model({1})}, {"VERSION", 13.0}});
  AddSampleKey(24, tcInductionMachine, 2, "IG2500", {{"REALVAL1", 2.5}, {"REALVAL3", 11.0}, {"REALVAL4", 50.0}});
  // The keys stand in the order the buttons ask for them, controller first. Type 0 is doubly fed
  // and has its rating typed; type 1 turns an induction machine, so it needs a second key and
  // takes the 2.5 MVA of that key, with nothing typed.
  const struct {
    int Type;
    int X;
    std::initializer_list<std::pair<int, const char *>> Keys;
    const char *RatedMVA; // typed for a doubly fed machine, the machine's for an induction machine
    double StoredMVA;
  } cases[] = {{0, 260, {{22, "DFIG-CTRL"}}, "3", 3.0}, {1, 180, {{23, "TURBINE-CTRL"}, {24, "IG2500"}}, nullptr, 2.5}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Type);
    ChooseKeysInTurn(c.Keys);
    TElementMainForm *form = AddOnPrimary(tcWindTurbineGenerator, 0, c.X);
    ASSERT_NE(form, nullptr) << qPrintable(First(Boxes.Texts()));
    const int seq = form->SeqNo();
    form->findChild<QRadioButton *>(QStringLiteral("Rg_MachType%1").arg(c.Type))->click();
    Click(form, "Button_LibSelectCtr");
    if (c.Type == 1)
      Click(form, "Button_LibSelectMach");
    // An empty queue shows that each button asked for its key, and it lets the next case start
    // with its own keys at the front.
    EXPECT_TRUE(KeysToChoose.empty());
    if (c.RatedMVA)
      Type(form, "DBEd_RatedMVA", c.RatedMVA);
    Type(form, "DBEd_WindSpeed", "12");
    Boxes.Clear();
    Click(form, "Button_Accept");
    EXPECT_TRUE(Boxes.Texts().empty()) << qPrintable(First(Boxes.Texts()));
    EXPECT_EQ(ShownForm(tcWindTurbineGenerator), nullptr);
    TTable stored(QString(WorkingDBAlias), WorkingTableName(TNetworkTableKind::ED, 1, 0));
    stored.SetIndexName("TCIndex");
    stored.Open();
    ASSERT_TRUE(stored.FindKey({tcWindTurbineGenerator, seq}));
    EXPECT_EQ(stored.FieldByName("INTVAL1").AsInteger(), c.Type);
    // The first key of the case is the controller's and belongs in KEY2CODE. The machine's goes
    // into KEY3CODE, 24 * 65536 + 1 = 1572865 for type 1, and has to be 0 for the doubly fed type,
    // which chooses none.
    EXPECT_EQ(stored.FieldByName("KEY2CODE").AsInteger(), (c.Keys.begin()->first << 16) | 1);
    EXPECT_EQ(stored.FieldByName("KEY3CODE").AsInteger(), c.Type == 1 ? (24 << 16) | 1 : 0);
    EXPECT_DOUBLE_EQ(stored.FieldByName("REALVAL2").AsFloat(), c.StoredMVA);
    EXPECT_EQ(stored.FieldByName("BUSBAR1").AsInteger(), 1);
    EXPECT_NE(Window->Network()->DrawRecords->FindElement(tcWindTurbineGenerator, seq), nullptr);
  }
}
