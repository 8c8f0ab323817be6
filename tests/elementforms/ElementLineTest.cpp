/*
 * Checks the data form of lines: how it selects, shows and clears a library key, which circuits,
 * lengths and keys it accepts, and how a paste carries a key between networks. Most cases store a
 * line and its key, open the form, type circuits and length, click Accept, and compare the message
 * boxes and the stored row with a table of expectations. An empty expected message stands for
 * acceptance. The last test goes another way, starting the program with its sample network and
 * opening the form through the main window.
 */
#include "elementforms/ElementLine.h"
#include "library/core/LibraryTables.h"
#include "libraryforms/LibKeySel.h"
#include "netdb/core/NetworkTableSet.h"
#include "tests/support/ElementKeyFormFixture.h"

#include <QLabel>
#include <QPalette>

#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

// Line keys of the network's library "Lib".
class ElementLineFormTest : public ElementKeyFormTest {
protected:
  // The version given here is the key's own and current is the newest one; a version below current
  // makes the key an old one. The result is the code that a line stores in KEY1CODE, not the
  // keyId.
  int32_t AddLineKey(int keyId, int version, int current, int status, const TValues &values,
                     const QString &libraryName = QStringLiteral("Lib")) {
    return AddKey(tcLine, 0, keyId, version, current, status, values, libraryName);
  }
  // An 11 kV key in ohms, 0.1 + j0.3 per unit length, 400 A.
  static TValues Ohms11kV() {
    // REALVAL4 has to stay first, because ChecksInTheirOrder replaces the front entry to make its
    // 33 kV key.
    return {{"REALVAL4", 11.0}, {"REALVAL1", 400.0}, {"INTVAL1", 2}, {"INTVAL2", 5}, {"REALVAL5", 0.1}, {"REALVAL6", 0.3}};
  }
  TElementMainForm *NewLine() { return OpenForm(tcLine, 0, 1, TElementMainForm::ModeNew, {1, 1, 0, 0}); }
  // Types the circuits and the length and accepts: the boxes shown, none when accepted.
  std::vector<QString> AcceptTyped(TElementMainForm *form, const QString &circuits, const QString &length) {
    // Clearing first leaves out boxes shown while the form opened, so the result holds only those
    // caused by typing and accepting.
    Boxes.Clear();
    Type(form, "DBEdit_NumCcts", circuits);
    Type(form, "DBEdit_Length", length);
    Click(form, "Button_Accept");
    return Boxes.Texts();
  }
  static std::vector<QString> Expected(const QString &message) {
    return message.isEmpty() ? std::vector<QString>{} : std::vector<QString>{message};
  }
  static QColor Colour(TElementMainForm *form, const char *label) {
    return Control<QLabel>(form, label)->palette().color(QPalette::WindowText);
  }

};

TEST_F(ElementLineFormTest, NewLineOpensTheKeySelectionByItself) {
  ChosenKey = AddLineKey(7, 1, 1, 0, Ohms11kV());
  ChosenName = "LINE7";
  TElementMainForm *form = NewLine();
  ASSERT_NE(form, nullptr);
  // OpenForm returns before the selection has run. Only the wait below lets it happen, so the
  // count goes from 0 to 1 without any click.
  EXPECT_EQ(Selections, 0);
  AwaitFormReady(form);
  EXPECT_EQ(Selections, 1);
  EXPECT_EQ(Control<QLabel>(form, "Label_LibKey_val")->text(), "LINE7");
  // The ampersand of the description is doubled in the label text, the Qt way of writing a literal
  // one instead of a shortcut marker.
  EXPECT_EQ(Control<QLabel>(form, "Label_LibDesc_val")->text(), "R&&D line 7");
  EXPECT_EQ(Control<QLabel>(form, "Label_kV_val")->text(), "11");
  EXPECT_EQ(Colour(form, "Label_LibKey_val"), QColor(Qt::blue));
  EXPECT_TRUE(Control(form, "Button_LibView")->isEnabled());
  Type(form, "DBEdit_NumCcts", "1");
  Type(form, "DBEdit_Length", "2.5");
  Click(form, "Button_Accept");
  EXPECT_EQ(Stored(tcLine, 1, "KEY1CODE").toInt(), ChosenKey);
  EXPECT_EQ(Stored(tcLine, 1, "INTVAL2").toInt(), 5) << "the key's INTVAL2";
  EXPECT_EQ(Stored(tcLine, 1, "BUSBAR2").toInt(), 1);
}

// Version 2 of a key whose current version is 3 is red, and so is a current key with status -1;
// version 4 of 4 with status 0 is blue. The number serves as key id and line number at once, which
// keeps the cases apart.
TEST_F(ElementLineFormTest, OlderVersionsAndWithdrawnKeysShowInRed) {
  const struct {
    int Version, Current, Status;
    Qt::GlobalColor Colour;
  } cases[] = {{2, 3, 0, Qt::red}, {1, 1, -1, Qt::red}, {4, 4, 0, Qt::blue}};
  int id = 10;
  for (const auto &c : cases) {
    const int32_t code = AddLineKey(++id, c.Version, c.Current, c.Status, Ohms11kV());
    AddStored(tcLine, id, "L", {{"BUSBAR1", 1}, {"INTVAL1", 1}, {"REALVAL1", 1.0}, {"KEY1CODE", code},
                                {"KEY1LIB", 1}, {"LIBKEY1", QString("LINE%1").arg(id)}});
    TElementMainForm *form = OpenForm(tcLine, 0, id, TElementMainForm::ModeView);
    ASSERT_NE(form, nullptr);
    for (const char *label : {"Label_LibKey_val", "Label_LibDesc_val", "Label_LibSource_val", "Label_R_val"})
      EXPECT_EQ(Colour(form, label), QColor(c.Colour)) << id << " " << label;
    form->close();
  }
}

// The three key fields have to be cleared together, or the line would keep a name or library
// number without a key. They are read from the table of the open form, since nothing is accepted
// here.
TEST_F(ElementLineFormTest, DeselectingClearsTheKey) {
  const int32_t code = AddLineKey(7, 1, 1, 0, Ohms11kV());
  AddStored(tcLine, 1, "L1", {{"BUSBAR1", 1}, {"INTVAL1", 1}, {"REALVAL1", 1.0}, {"KEY1CODE", code},
                              {"KEY1LIB", 1}, {"LIBKEY1", "LINE7"}});
  TElementMainForm *form = OpenForm(tcLine, 0, 1, TElementMainForm::ModeEdit);
  ASSERT_NE(form, nullptr);
  Click(form, "Button_LibDeselect");
  EXPECT_FALSE(Control(form, "Button_LibView")->isEnabled());
  EXPECT_EQ(Control<QLabel>(form, "Label_LibKey_val")->text(), GetMessageText(5, 8001, 38));
  EXPECT_EQ(Control<QLabel>(form, "Label_kV_val")->text(), "");
  EXPECT_EQ(form->ElementTable()->FieldByName("KEY1CODE").AsInteger(), 0);
  EXPECT_EQ(form->ElementTable()->FieldByName("LIBKEY1").AsString(), "");
  EXPECT_EQ(form->ElementTable()->FieldByName("KEY1LIB").AsInteger(), 0);
}

// The cases pair values on either side of a limit: 999 circuits pass and 1000 do not, and the same
// 11 kV key passes on busbar 1 but not on busbar 2. A 33 kV key is accepted on busbar 1.
TEST_F(ElementLineFormTest, ChecksInTheirOrder) {
  const int32_t ohms = AddLineKey(1, 1, 1, 0, Ohms11kV());
  // The limit applies to the sum of the two values. Here 0.000004 + 0.000005 = 0.000009 is below
  // 0.00001 and negligible, while the next key reaches 0.00001 exactly and passes. The magnitude
  // of that next key would be only about 0.0000072, so a check on magnitude would wrongly refuse
  // it.
  TValues perUnit9{{"REALVAL4", 11.0}, {"INTVAL1", 3}, {"REALVAL5", 0.000004}, {"REALVAL6", 0.000005}};
  const int32_t negligible = AddLineKey(2, 1, 1, 0, perUnit9);
  TValues perUnit10 = perUnit9;
  perUnit10.back() = {"REALVAL6", 0.000006};
  const int32_t limit = AddLineKey(3, 1, 1, 0, perUnit10);
  TValues rated33 = Ohms11kV();
  rated33.front() = {"REALVAL4", 33.0};
  const int32_t kv33 = AddLineKey(4, 1, 1, 0, rated33);
  // Form 1 takes X as an inductance in mH: 1 mH at 50 Hz is 2 pi 50 0.001 = 0.31416 ohm, so on
  // the 100 MVA base the line turns negligible (below 0.00001 per unit) above this voltage.
  const double limitKV = std::sqrt(100 * 2 * std::numbers::pi * 50 * 0.001 / 0.00001);
  const auto millihenry = [&](int id, double kV) {
    return AddLineKey(id, 1, 1, 0, {{"REALVAL4", kV}, {"INTVAL1", 1}, {"REALVAL5", 0.0}, {"REALVAL6", 1.0}});
  };
  // As the voltage enters squared, 0.1 % below the limit gives about 0.00001002 per unit, which is
  // accepted, and 0.1 % above gives about 0.00000998, which is negligible.
  const int32_t belowLimit = millihenry(5, limitKV * 0.999);
  const int32_t aboveLimit = millihenry(6, limitKV * 1.001);
  int count = 0;
  const QString refusedKV = GetMessageText(5, 8009, 74);
  const QString negligibleText = FormatMessageText(5, 8001, 39, {"1e-05"}, count);
  const struct {
    int Busbar;
    QString Circuits, Length;
    int32_t Key;
    QString Message; // empty: accepted
  } cases[] = {
      {1, "999", "1", ohms, ""},
      {1, "1000", "1", ohms, FormatMessageText(5, 8001, 18, {"Number of circuits", "0", "1000"}, count)},
      {1, "1", "0", ohms, FormatMessageText(5, 8001, 17, {"Length (unit length)", "0"}, count)},
      {1, "1", "1", 0, GetMessageText(5, 8001, 34)},
      {2, "1", "1", ohms, refusedKV},
      {1, "1", "1", kv33, ""},
      {1, "1", "1", negligible, negligibleText},
      {1, "1", "1", limit, ""},
      {1, "1", "1", belowLimit, ""},
      {1, "1", "1", aboveLimit, negligibleText},
  };
  int seq = 0;
  for (const auto &c : cases) {
    ++seq;
    TValues row{{"BUSBAR1", c.Busbar}};
    // A case without a key leaves the key columns out of the row, so the form opens on a line that
    // never had one.
    if (c.Key)
      row.insert(row.end(), {{"KEY1CODE", c.Key}, {"KEY1LIB", 1}, {"LIBKEY1", "K"}});
    AddStored(tcLine, seq, "L", row);
    TElementMainForm *form = OpenForm(tcLine, 0, seq, TElementMainForm::ModeEdit);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(AcceptTyped(form, c.Circuits, c.Length), Expected(c.Message)) << seq;
    // The Finish button is a second witness of the outcome: it is enabled after an accepted line
    // and stays disabled after a refused one.
    EXPECT_EQ(Control(form, "Button_Finish")->isEnabled(), c.Message.isEmpty()) << seq;
    form->CloseWithResult(false);
  }
}

// A data state that stores no base or frequency (as the shipped sample's did) is checked on a
// new network's 100 MVA and 50 Hz, not on zero: the sample's 11 kV overhead line key, in ohm and
// mH per km, is far from negligible at any real length. Lengths and circuits that are not
// numbers are named in their message and nothing is stored.
TEST_F(ElementLineFormTest, LengthsOnADataStateWithoutBaseOrFrequency) {
  {
    // The inner block closes this table before a form opens on the same network. Clear leaves the
    // two fields null, which differs from storing 0.
    TTable network(Folder(), WorkingTableName(TNetworkTableKind::NT, Net));
    network.Open();
    ASSERT_TRUE(network.Locate("NETID;STATEID;RECTYPE", {Net, State, 2}));
    network.Edit();
    network.FieldByName("BASE").Clear();
    network.FieldByName("FREQ").Clear();
    network.Post();
  }
  // At 4.5 km this key has 1.35 ohm and, at 50 Hz, about 0.467 ohm of reactance. The base
  // impedance is 11 * 11 / 100 = 1.21 ohm, so the sum is about 1.5 per unit, far above the limit
  // of 0.00001.
  const int32_t code = AddLineKey(1, 1, 1, 0,
                                  {{"REALVAL4", 11.0}, {"INTVAL1", 1}, {"REALVAL5", 0.30}, {"REALVAL6", 0.33}});
  AddStored(tcLine, 1, "OHL-A", {{"BUSBAR1", 1}, {"BUSBAR2", 2}, {"INTVAL1", 1}, {"REALVAL1", 4.5},
                                 {"KEY1CODE", code}, {"KEY1LIB", 1}, {"LIBKEY1", "LINE1"}});
  int count = 0;
  const QString notPositive = FormatMessageText(5, 8001, 17, {"Length (unit length)", "0"}, count);
  // The cases share one stored line and build on each other: 6 is saved by the second and has to
  // survive each refusal after it, so their order matters. An empty length counts as not positive,
  // whereas abc and 4,5 count as not a number.
  const struct {
    QString Circuits, Length;
    QString Message; // empty: accepted
    double Stored;
  } cases[] = {
      {"1", "4.5", "", 4.5},
      {"1", "6", "", 6},
      {"2", "6", "", 6},
      {"1", "0", notPositive, 6},
      {"1", "-1", notPositive, 6},
      {"1", "", notPositive, 6},
      {"1", "abc", FormatMessageText(5, 8001, 300, {"Length (unit length)", "abc"}, count), 6},
      {"1", "4,5", FormatMessageText(5, 8001, 300, {"Length (unit length)", "4,5"}, count), 6},
      {"1.5", "4.5", FormatMessageText(5, 8001, 301, {"Number of circuits", "1.5"}, count), 6},
  };
  for (const auto &c : cases) {
    TElementMainForm *form = OpenForm(tcLine, 0, 1, TElementMainForm::ModeEdit);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(AcceptTyped(form, c.Circuits, c.Length), Expected(c.Message)) << c.Length.toStdString();
    EXPECT_DOUBLE_EQ(Stored(tcLine, 1, "REALVAL1").toDouble(), c.Stored) << c.Length.toStdString();
    form->CloseWithResult(false);
  }
}

// A key code means something only within its own library, so a paste from another network has to
// find the same key in the library of the target. If there is none, no form opens.
TEST_F(ElementLineFormTest, PastedKeysStayFoundAgainOrEndThePaste) {
  // Network 13 takes its lines from library "Other", which holds a copy of key 7 of "Lib" (as
  // key 5, same data and description) and a key 6 that "Lib" does not have.
  const int otherNet = 13;
  const TDatabase working(Folder());
  working.CreateTable(WorkingTableName(TNetworkTableKind::NT, otherNet), WorkingTableSchema(TNetworkTableKind::NT));
  working.CreateTable(WorkingTableName(TNetworkTableKind::ED, otherNet, State), WorkingTableSchema(TNetworkTableKind::ED));
  working.CreateTable(WorkingTableName(TNetworkTableKind::GR, otherNet), WorkingTableSchema(TNetworkTableKind::GR));
  // KEY1LIB 1 points to LIBRARY_1 of the line's own network, so the same number means "Other" here
  // and "Lib" in the network pasted into.
  AddRow(WorkingTableName(TNetworkTableKind::NT, otherNet), {{"NETID", otherNet}, {"RECTYPE", 1}, {"LIBRARY_1", "Other"}});
  const int32_t own = AddLineKey(7, 1, 1, 0, Ohms11kV());
  TValues copy = Ohms11kV();
  const int32_t copied = AddLineKey(5, 1, 1, 0, copy, "Other");
  {
    // The copy keeps the description of the original.
    TTable keys(LibraryFolder(), QStringLiteral("Other") + KeyTableSuffix);
    keys.Open();
    ASSERT_TRUE(keys.Locate("KEYID", {5}));
    keys.Edit();
    keys.FieldByName("DESCRIPTION").SetAsString("R&D line 7");
    keys.FieldByName("KEYNAME").SetAsString("LINE7");
    keys.Post();
  }
  TValues unique = Ohms11kV();
  // The additional value makes this key differ from key 7 in its data, so nothing in "Lib" matches
  // it.
  unique.push_back({"REALVAL7", 3.5});
  const int32_t foreign = AddLineKey(6, 1, 1, 0, unique, "Other");
  // A source line needs its row in the ED table and one in the GR table, both under the number of
  // its own network.
  const auto sourceLine = [&](int netId, int seq, int32_t code) {
    AddRow(WorkingTableName(TNetworkTableKind::ED, netId, State),
           {{"NETID", netId}, {"STATEID", State}, {"TYPECODE", tcLine}, {"SEQNO", seq}, {"ELEMENT_NAME", "SRC"},
            {"BUSBAR1", 1}, {"INTVAL1", 1}, {"REALVAL1", 1.0}, {"KEY1CODE", code}, {"KEY1LIB", 1}, {"LIBKEY1", "K"}});
    AddRow(WorkingTableName(TNetworkTableKind::GR, netId), {{"NETID", netId}, {"TYPECODE", tcLine}, {"SEQNO", seq}});
  };
  sourceLine(Net, 1, own);
  sourceLine(otherNet, 1, copied);
  sourceLine(otherNet, 2, foreign);
  const struct {
    int SourceNet, SourceSeq, Seq;
    int32_t Code; // 0: the paste ends
  } cases[] = {{Net, 1, 11, own}, {otherNet, 1, 12, own}, {otherNet, 2, 13, 0}};
  for (const auto &c : cases) {
    Boxes.Clear();
    ElementCopySource() = {c.SourceNet, State, tcLine, c.SourceSeq};
    TElementMainForm *form = OpenForm(tcLine, 0, c.Seq, TElementMainForm::ModePaste, {1, 1, 0, 0});
    if (c.Code == 0) {
      EXPECT_EQ(form, nullptr);
      ASSERT_EQ(Boxes.Texts().size(), 1u);
      EXPECT_TRUE(Boxes.Texts()[0].contains("The library key copy operation was abandoned. The paste operation will "
                                            "not proceed."));
      continue;
    }
    ASSERT_NE(form, nullptr) << c.Seq;
    EXPECT_EQ(form->ElementTable()->FieldByName("KEY1CODE").AsInteger(), c.Code) << c.Seq;
    EXPECT_EQ(form->ElementTable()->FieldByName("KEY1LIB").AsInteger(), 1) << c.Seq;
    // Within one network the stored name K is kept as it stands. From network 13 the key is found
    // again in "Lib", and the line then carries the name LINE7 with the code of key 7.
    EXPECT_EQ(form->ElementTable()->FieldByName("LIBKEY1").AsString(), c.SourceNet == Net ? "K" : "LINE7") << c.Seq;
    form->CloseWithResult(false);
  }
}

#include "tests/support/RecordedMessageBoxes.h"
#include "tests/support/SampleProgram.h"

namespace {

// The shipped sample as a new user meets it: its overhead line OHL-A (4.5 km) takes its own
// length back, and 6 km, and refuses 0 and a negative length with the length's message.
using ElementLineOnTheSampleTest = SampleProgramTest;

TEST_F(ElementLineOnTheSampleTest, TheSampleLineTakesRealLengths) {
  TRecordedMessageBoxes boxes;
  TNetDiagWin *window = StartWithSample();
  ASSERT_NE(window, nullptr);
  // The form types have to be registered before ShowElementDataForm is asked for a line.
  RegisterStandardElementForms();
  int count = 0;
  const QString notPositive = FormatMessageText(5, 8001, 17, {"Length (unit length)", "0"}, count);
  const struct {
    QString Length;
    QString Message; // empty: accepted
  } cases[] = {{"4.5", ""}, {"6", ""}, {"0", notPositive}, {"-4.5", notPositive}};
  for (const auto &c : cases) {
    QString name;
    ASSERT_TRUE(ShowElementDataForm(0, 1, 0, tcLine, 0, 1, TElementMainForm::ModeEdit, window, {}, name, nullptr,
                                    [](void *, bool, const QString &) {}));
    TElementMainForm *form = nullptr;
    // ShowElementDataForm reports only success, so the form is looked for among the top-level
    // widgets. Testing for visibility and type skips closed forms and those of other elements.
    for (QWidget *w : QApplication::topLevelWidgets())
      if (auto *f = dynamic_cast<TElementMainForm *>(w); f && f->isVisible() && f->GetTypeCode() == tcLine)
        form = f;
    ASSERT_NE(form, nullptr);
    auto *length = form->findChild<QLineEdit *>("DBEdit_Length");
    ASSERT_NE(length, nullptr);
    boxes.Clear();
    // The field already holds the stored length. Selecting it makes the typed text replace it;
    // otherwise the keys would add to the old number.
    length->selectAll();
    QTest::keyClicks(length, c.Length);
    form->findChild<QPushButton *>("Button_Accept")->click();
    if (c.Message.isEmpty())
      EXPECT_TRUE(boxes.Texts().empty()) << c.Length.toStdString() << ": "
                                         << (boxes.Texts().empty() ? "" : qPrintable(boxes.Texts()[0]));
    else
      EXPECT_EQ(boxes.Texts(), std::vector<QString>{c.Message}) << c.Length.toStdString();
    form->CloseWithResult(false);
    // Carries out pending deletions at once, as no event loop runs between the cases, so that a
    // closed form does not linger into the next search.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

} // namespace
