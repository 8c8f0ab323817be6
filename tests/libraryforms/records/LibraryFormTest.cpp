/*
 * Tests the behaviour shared by library record forms, using the small TTestLineForm on a library
 * created in a test folder. A test stores keys, opens the tables and the form with Load, types
 * into the widgets and clicks a button, then compares the key table (KT) and data table (LD) with
 * what should have been written. A save in edit mode appends a data row under the next version and
 * raises the key's CURRENT_VERSION, so row counts and version numbers show whether anything was
 * saved. Message boxes are collected in Boxes. The form works on tables owned by the fixture and
 * has to be destroyed before them.
 */
#include "libraryforms/records/LibraryForm.h"

#include "tests/support/FailingTableWrites.h"
#include "tests/support/HeldReadLock.h"
#include "tests/support/LibraryFormFixture.h"

#include "library/shared/ManufacturerList.h"

#include <QComboBox>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QToolButton>
#include <cmath>
#include <limits>

namespace {

constexpr double Inf = std::numeric_limits<double>::infinity();

} // namespace

// Owns the open tables for the form under test. The form gets only a raw pointer to them, so a
// test that loops over cases resets the form first and Library second.
class LibraryRecordFormTest : public LibraryFormTest {
protected:
  // The form in a mode on the key (none: add mode on the next free id), loaded.
  std::unique_ptr<TTestLineForm> Load(int mode, int keyId = 0, int32_t libCode = 0) {
    // Assigning Library destroys the tables of an earlier Load, so no form that still uses them
    // may be alive at this point.
    Library = OpenLibrary(keyId);
    auto form = std::make_unique<TTestLineForm>();
    form->SetLibrary(Library.get());
    form->TypeCode = 2;
    form->SubClass = 0;
    form->EditMode = mode;
    form->LibCode = libCode;
    form->NewKeyId = NextKeyId;
    // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
    // returns a value. A test goes on with the form even when loading failed.
    EXPECT_TRUE(form->LoadWindow());
    return form;
  }
  void TypeMemo(TLibraryForm &form, const QString &text) {
    // Key clicks insert at the cursor and do not replace the memo, which is why tests look for the
    // typed text at its end.
    QTest::keyClicks(Control<QPlainTextEdit>(form, "DBMemo_KeyMemo"), text);
  }
  // A save has to show in both places: the form's own flag and the dialog result its caller sees.
  bool Saved(const TLibraryForm &form) { return form.Saved() && form.result() == QDialog::Accepted; }
  std::unique_ptr<TLibDBTables> Library;
};

TEST_F(LibraryRecordFormTest, AddCreatesAKeyOfVersionOneFromTheDefaults) {
  // With key 2 taken, the next free id is 3, which is where the added key is expected.
  AddLineKey(2, "L1");
  auto form = Load(TLibraryForm::emAdd);
  EXPECT_TRUE(form->windowTitle().endsWith(" (Add Mode)"));
  Type(*form, "DBEdit_KeyName", "L2");
  Type(*form, "DBEdit_KeyDesc", "second line");
  Click(*form, "OKBtn");
  ASSERT_TRUE(Saved(*form)) << Boxes.Texts().size();
  EXPECT_EQ(TqvLibCode::GetKeyId(form->LibCode), 3);
  EXPECT_EQ(TqvLibCode::GetKeyVersion(form->LibCode), 1);
  EXPECT_EQ(form->KeyName, "L2");
  EXPECT_EQ(KeyValue(3, "KEYNAME").toString(), "L2");
  EXPECT_EQ(KeyValue(3, "TYPECODE").toInt(), 2);
  EXPECT_EQ(KeyValue(3, "CURRENT_VERSION").toInt(), 1);
  EXPECT_EQ(KeyValue(3, "START_ID").toString(), "tester");
  EXPECT_EQ(KeyValue(3, "VERSION").toDouble(), 13.0);
  EXPECT_EQ(DataValue(3, 1, "STATUS").toInt(), 1);
  EXPECT_EQ(DataValue(3, 1, "TYPECODE").toInt(), 2);
  EXPECT_TRUE(DataValue(3, 1, "KEYID").isValid());
}

TEST_F(LibraryRecordFormTest, EditSavesANewVersionOnlyWhenTheRecordChanged) {
  // Each case is one way of editing key 2 and the version the key should have afterwards: 1 when
  // nothing was written, 2 when a new version was.
  struct TCase {
    const char *What;
    QString Value;    // typed into REALVAL1's edit; empty: not typed
    QString Memo;     // typed into the memo; empty: not typed
    double StoredR1;  // REALVAL1 of the new version when one is written
    int Version;      // CURRENT_VERSION after the save
  };
  const TCase cases[] = {
      {"no change", "", "", 0, 1},
      {"the memo alone", "", "checked", 0.123456789012345, 2},
      {"a value", "2.5", "", 2.5, 2},
  };
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.What);
    QDir(LibFolder()).removeRecursively();
    CreateLib("Lib", LibFolder());
    AddLineKey(2, "L1", {{"REALVAL1", 0.123456789012345}, {"REALVAL2", 7.0}});
    // Taken before the form opens, to prove later that a save without changes did not touch the
    // key row.
    const QVariant recDate = KeyValue(2, "RECDATE");
    // The code passed in names version 2, the one a save would write. When nothing changed, the
    // form must set it back to version 1, as checked after the click.
    auto form = Load(TLibraryForm::emEdit, 2, TqvLibCode::Make(2, 2));
    if (!c.Value.isEmpty())
      Type(*form, "DBEdit_R1", c.Value);
    if (!c.Memo.isEmpty())
      TypeMemo(*form, c.Memo);
    Click(*form, "OKBtn");
    ASSERT_TRUE(Saved(*form));
    EXPECT_EQ(KeyValue(2, "CURRENT_VERSION").toInt(), c.Version);
    EXPECT_EQ(TqvLibCode::GetKeyVersion(form->LibCode), c.Version);
    // There is one data row for each version, so the count also shows that the row appended for an
    // unneeded version was dropped.
    EXPECT_EQ(StoredRows("LD"), c.Version);
    if (c.Version == 1) {
      // The key row is as it was.
      EXPECT_EQ(KeyValue(2, "RECDATE"), recDate);
      EXPECT_TRUE(KeyValue(2, "CHANGE_ID").toString().isEmpty());
    } else {
      // In the memo case nobody typed this value, so all 15 digits of 0.123456789012345 must come
      // across in the copy from version 1.
      EXPECT_DOUBLE_EQ(DataValue(2, 2, "REALVAL1").toDouble(), c.StoredR1);
      EXPECT_EQ(DataValue(2, 2, "REALVAL2").toDouble(), 7.0);
      EXPECT_EQ(KeyValue(2, "CHANGE_ID").toString(), "tester");
    }
    // The form goes before the tables it points to, and both go before the next case removes the
    // library folder.
    form.reset();
    Library.reset();
  }
}

TEST_F(LibraryRecordFormTest, AChangeBeyondTheFifteenthDigitIsNoChange) {
  // The stored value has 15 significant digits. 0.1234567890123451 differs from it in the 16th and
  // counts as equal; 0.123456789012346 differs in the 15th and counts as a change.
  AddLineKey(2, "L1", {{"REALVAL1", 0.123456789012345}});
  auto form = Load(TLibraryForm::emEdit, 2, TqvLibCode::Make(2, 2));
  // The appended row of the new version is what the edits change.
  Library->DataTable().FieldByName("REALVAL1").SetAsFloat(0.1234567890123451);
  EXPECT_FALSE(form->RecordHasChanged());
  Library->DataTable().FieldByName("REALVAL1").SetAsFloat(0.123456789012346);
  EXPECT_TRUE(form->RecordHasChanged());
  // Goes back to the tiny difference, so that Accept meets a row which is not bit for bit the
  // stored one and still must write no version.
  Library->DataTable().FieldByName("REALVAL1").SetAsFloat(0.1234567890123451);
  Click(*form, "OKBtn");
  ASSERT_TRUE(Saved(*form));
  EXPECT_EQ(KeyValue(2, "CURRENT_VERSION").toInt(), 1);
  EXPECT_EQ(StoredRows("LD"), 1);
}

TEST_F(LibraryRecordFormTest, InfinityAndEmptyValuesSurviveTheCopyToTheNewVersion) {
  // REALVAL3 and INTVAL1 are left out on purpose and so are null in version 1, while INTVAL3 holds
  // a real 0. The copy has to keep the two apart.
  AddLineKey(2, "L1", {{"REALVAL1", 1.5}, {"REALVAL2", Inf}, {"INTVAL3", 0}});
  auto form = Load(TLibraryForm::emEdit, 2, TqvLibCode::Make(2, 2));
  // A change is needed for a version to be written at all; the memo is used so that no value
  // column is touched.
  TypeMemo(*form, "x");
  Click(*form, "OKBtn");
  ASSERT_TRUE(Saved(*form));
  EXPECT_EQ(DataValue(2, 2, "REALVAL2").toDouble(), Inf);
  // A column left empty stays empty, never 0; a 0 stays 0.
  EXPECT_TRUE(DataValue(2, 2, "REALVAL3").isNull());
  EXPECT_TRUE(DataValue(2, 2, "INTVAL1").isNull());
  EXPECT_EQ(DataValue(2, 2, "INTVAL3").toInt(), 0);
  EXPECT_FALSE(DataValue(2, 2, "INTVAL3").isNull());
}

TEST_F(LibraryRecordFormTest, TheNameMustBeGivenAndFreeAmongLiveKeysOfTheKind) {
  // Message is the number of the expected text: 93 when no name is given, 94 when the name is
  // already used.
  struct TCase {
    const char *What;
    int Mode;
    int KeyId;
    QString Name; // typed; "-" leaves the name as it is
    int Message;  // 0 when the save passes
  };
  const TCase cases[] = {
      {"a duplicate not renamed", TLibraryForm::emDuplicate, 2, "-", 94},
      {"another live key's name in other case", TLibraryForm::emEdit, 2, "l3", 94},
      {"a name of blanks", TLibraryForm::emAdd, 0, "   ", 93},
      {"a deleted key's name", TLibraryForm::emAdd, 0, "OLD", 0},
      {"a key of another kind's name", TLibraryForm::emAdd, 0, "CAB", 0},
      {"the edited key's own name in other case", TLibraryForm::emEdit, 2, "l1", 0},
  };
  int count = 0;
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.What);
    QDir(LibFolder()).removeRecursively();
    CreateLib("Lib", LibFolder());
    AddLineKey(2, "L1");
    AddLineKey(3, "L3");
    AddLineKey(4, "OLD", {}, 1, KeyStatusDeleted);
    AddLineKey(5, "CAB", {}, 1, KeyStatusLive, 3);
    // Counted before the form opens, so a refused save can be shown to have added no row to either
    // table.
    const int rows = StoredRows("KT") + StoredRows("LD");
    // Drops the messages of earlier cases, as exactly one box is expected from a refused save.
    Boxes.Clear();
    auto form = Load(c.Mode, c.KeyId, c.KeyId ? TqvLibCode::Make(c.KeyId, 2) : 0);
    if (c.Name != "-")
      Type(*form, "DBEdit_KeyName", c.Name);
    // Gives the edit cases a change to save whatever becomes of the name, so they do get as far as
    // writing a version.
    TypeMemo(*form, "m");
    Click(*form, "OKBtn");
    if (c.Message == 0) {
      EXPECT_TRUE(Saved(*form));
    } else {
      EXPECT_FALSE(form->Saved());
      EXPECT_NE(form->result(), QDialog::Accepted);
      ASSERT_EQ(Boxes.Texts().size(), 1u);
      // The message quotes the name without its outer blanks. For the duplicate that was not
      // renamed it is the name copied from the source key, L1.
      const QString name = c.Name == "-" ? QString("L1") : c.Name.trimmed();
      EXPECT_EQ(Boxes.Texts()[0], FormatMessageText(5, 8001, c.Message, {name}, count));
      EXPECT_EQ(StoredRows("KT") + StoredRows("LD"), rows);
      // The entries are still there to be put right.
      EXPECT_EQ(Control<QLineEdit>(*form, "DBEdit_KeyName")->text().trimmed(), name);
    }
    form.reset();
    Library.reset();
  }
}

TEST_F(LibraryRecordFormTest, AFailedCheckStopsTheSaveAndKeepsTheWindowOpen) {
  AddLineKey(2, "L1");
  auto form = Load(TLibraryForm::emAdd);
  // Valid is the answer the test form gives when asked to check its entries, and Validations
  // counts how often it was asked.
  form->Valid = false;
  Type(*form, "DBEdit_KeyName", "L2");
  Click(*form, "OKBtn");
  EXPECT_EQ(form->Validations, 1);
  EXPECT_FALSE(form->Saved());
  // A new library already has a key 1 without a data row, so two key rows are key 1 and L1.
  EXPECT_EQ(StoredRows("KT"), 2);
  form->Valid = true;
  // The same window is accepted again without retyping, which works only if the refusal left the
  // entries and the appended rows in place.
  Click(*form, "OKBtn");
  EXPECT_TRUE(Saved(*form));
  EXPECT_EQ(KeyValue(3, "KEYNAME").toString(), "L2");
}

TEST_F(LibraryRecordFormTest, ASaveThatFailsWritesNothingAndKeepsTheEntries) {
  // Covers the two ways a write can fail, a data table locked by another reader and a disk error,
  // in both add and edit mode.
  struct TCase {
    const char *What;
    int Mode;
    bool DiskFails; // else another program holds the data table
  };
  const TCase cases[] = {{"add, held elsewhere", TLibraryForm::emAdd, false},
                         {"edit, held elsewhere", TLibraryForm::emEdit, false},
                         {"add, the disk failing", TLibraryForm::emAdd, true},
                         {"edit, the disk failing", TLibraryForm::emEdit, true}};
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.What);
    QDir(LibFolder()).removeRecursively();
    CreateLib("Lib", LibFolder());
    AddLineKey(2, "L1", {{"REALVAL1", 1.0}});
    const bool add = c.Mode == TLibraryForm::emAdd;
    // An added key gets the next free id, 3; an edit stays on key 2.
    const int keyId = add ? 3 : 2;
    // The connections the form writes through are made while the failing disk is in place.
    TFailingTableWrites disk;
    auto form = Load(c.Mode, add ? 0 : 2, add ? 0 : TqvLibCode::Make(2, 2));
    Type(*form, "DBEdit_KeyName", "L9");
    Type(*form, "DBEdit_R1", "4.5");
    TypeMemo(*form, "kept");
    Boxes.Clear();
    if (c.DiskFails) {
      // The failure is switched on just for the click, so that loading and typing work as usual.
      // Fail with a null string switches it off again.
      disk.Fail("Lib_LD.DB");
      Click(*form, "OKBtn");
      disk.Fail(QString());
    } else {
      // The lock lasts to the end of this block and is gone before the checks and the retry below.
      THeldReadLock reader(LibFolder() + "Lib_LD.DB");
      Click(*form, "OKBtn");
    }
    EXPECT_FALSE(form->Saved());
    EXPECT_NE(form->result(), QDialog::Accepted);
    ASSERT_EQ(Boxes.Texts().size(), 1u);
    EXPECT_TRUE(Boxes.Texts()[0].contains("Error saving library data"));
    // Nothing was written, to either table.
    EXPECT_EQ(StoredRows("KT"), 2);
    EXPECT_EQ(StoredRows("LD"), 1);
    EXPECT_EQ(KeyValue(2, "KEYNAME").toString(), "L1");
    // The window shows what was entered, and Accept saves it once the library can be written.
    EXPECT_EQ(Control<QLineEdit>(*form, "DBEdit_KeyName")->text(), "L9");
    EXPECT_EQ(Control<QLineEdit>(*form, "DBEdit_R1")->text(), "4.5");
    EXPECT_TRUE(Control<QPlainTextEdit>(*form, "DBMemo_KeyMemo")->toPlainText().endsWith("kept"));
    // The failing disk also refused the rows being entered again, so the next Accept enters
    // them first: one while the disk still fails is refused in the same words and writes
    // nothing, and a later one saves what the window shows rather than reporting a save of
    // rows that were never entered.
    if (c.DiskFails) {
      disk.Fail("Lib_LD.DB");
      Click(*form, "OKBtn");
      disk.Fail(QString());
      EXPECT_FALSE(form->Saved());
      ASSERT_EQ(Boxes.Texts().size(), 2u);
      EXPECT_TRUE(Boxes.Texts()[1].contains("Error saving library data"));
      EXPECT_EQ(StoredRows("LD"), 1);
      // The key's version must not have been raised on the way to the refused data row.
      EXPECT_EQ(KeyValue(2, "CURRENT_VERSION").toInt(), 1);
    }
    Click(*form, "OKBtn");
    ASSERT_TRUE(Saved(*form));
    EXPECT_EQ(KeyValue(keyId, "KEYNAME").toString(), "L9");
    EXPECT_TRUE(KeyValue(keyId, "KEYMEMO").toString().endsWith("kept"));
    // The added key starts at version 1, while the edited key's new row is version 2.
    EXPECT_EQ(DataValue(keyId, add ? 1 : 2, "REALVAL1").toDouble(), 4.5);
    // Two rows in both modes: that of L1 plus either the new key's first row or L1's second
    // version. A third would mean that a failed attempt had left its row behind.
    EXPECT_EQ(StoredRows("LD"), 2);
    form.reset();
    Library.reset();
  }
}

// Cancelling the failed save's updates moves the key table's cursor to the library's first
// row: a retry must still edit the key shown, not write a new version onto the first key.
TEST_F(LibraryRecordFormTest, ARetryAfterAFailedSaveEditsTheKeyShown) {
  AddLineKey(2, "L1", {{"REALVAL1", 1.0}});
  // Key 1 is the library's first row, where a misplaced cursor would write. Its version and date
  // are noted now and compared after the retry.
  const QVariant firstVersion = KeyValue(1, "CURRENT_VERSION");
  const QVariant firstDate = KeyValue(1, "RECDATE");
  auto form = Load(TLibraryForm::emEdit, 2, TqvLibCode::Make(2, 2));
  Type(*form, "DBEdit_R1", "4.5");
  {
    // Held for the first click only, so the second one finds the table free.
    THeldReadLock reader(LibFolder() + "Lib_LD.DB");
    Click(*form, "OKBtn");
  }
  ASSERT_FALSE(form->Saved());
  Click(*form, "OKBtn");
  ASSERT_TRUE(Saved(*form));
  EXPECT_EQ(KeyValue(2, "CURRENT_VERSION").toInt(), 2);
  EXPECT_EQ(DataValue(2, 2, "REALVAL1").toDouble(), 4.5);
  EXPECT_EQ(KeyValue(1, "CURRENT_VERSION"), firstVersion);
  EXPECT_EQ(KeyValue(1, "RECDATE"), firstDate);
  EXPECT_EQ(StoredRows("LD"), 2);
}

TEST_F(LibraryRecordFormTest, DuplicateCopiesTheKeysTextsAndValuesUnderANewKey) {
  AddLineKey(2, "L1", {{"REALVAL1", 3.25}});
  {
    // The memo is put straight into the key table. The block closes this table again before the
    // form opens the library.
    TTable keys(TDatabase(LibFolder()), "Lib_KT.DB");
    keys.Open();
    keys.FindKey({2});
    keys.Edit();
    keys.FieldByName("KEYMEMO").SetAsString("note");
    keys.Post();
  }
  // No library code is passed, since the copy becomes a new key; only the source key's id is
  // needed.
  auto form = Load(TLibraryForm::emDuplicate, 2);
  EXPECT_EQ(Control<QLineEdit>(*form, "DBEdit_KeyDesc")->text(), "L1 line");
  // The copied name has to be changed first, because a duplicate still called L1 is refused as
  // already used.
  Type(*form, "DBEdit_KeyName", "L1COPY");
  Click(*form, "OKBtn");
  ASSERT_TRUE(Saved(*form));
  EXPECT_EQ(KeyValue(3, "KEYNAME").toString(), "L1COPY");
  EXPECT_EQ(KeyValue(3, "DESCRIPTION").toString(), "L1 line");
  EXPECT_EQ(KeyValue(3, "KEYMEMO").toString(), "note");
  // The copy starts at version 1 of its own key.
  EXPECT_EQ(DataValue(3, 1, "REALVAL1").toDouble(), 3.25);
  EXPECT_EQ(KeyValue(2, "KEYNAME").toString(), "L1");
}

TEST_F(LibraryRecordFormTest, ViewModeOffersNoChange) {
  // Two versions are stored and no code is given, so the form has to find the current version 2 by
  // itself.
  AddLineKey(2, "L1", {{"REALVAL1", 3.25}}, 2);
  auto form = Load(TLibraryForm::emView, 2);
  EXPECT_TRUE(form->windowTitle().endsWith(" (View Mode)"));
  EXPECT_EQ(form->KeyVersion(), 2);
  EXPECT_FALSE(Control<QPushButton>(*form, "OKBtn")->isEnabled());
  EXPECT_EQ(Control<QPushButton>(*form, "CancelBtn")->text(), GetMessageText(5, 8001, 22));
  EXPECT_TRUE(Control<QLineEdit>(*form, "DBEdit_KeyName")->isReadOnly());
  EXPECT_TRUE(Control<QLineEdit>(*form, "DBEdit_R1")->isReadOnly());
  EXPECT_TRUE(Control<QPlainTextEdit>(*form, "DBMemo_KeyMemo")->isReadOnly());
  EXPECT_EQ(Control<QLineEdit>(*form, "DBEdit_R1")->text(), "3.25");
  Click(*form, "CancelBtn");
  EXPECT_FALSE(form->Saved());
  // Still the two rows stored at the start: viewing must not leave an appended one behind.
  EXPECT_EQ(StoredRows("LD"), 2);
}

TEST_F(LibraryRecordFormTest, CancelDiscardsWhatWasEntered) {
  AddLineKey(2, "L1", {{"REALVAL1", 1.0}});
  auto form = Load(TLibraryForm::emEdit, 2, TqvLibCode::Make(2, 2));
  Type(*form, "DBEdit_KeyName", "CHANGED");
  Type(*form, "DBEdit_R1", "9");
  Click(*form, "CancelBtn");
  EXPECT_FALSE(form->Saved());
  // The form and its tables are closed before the library is read, so anything written on closing
  // would be noticed as well.
  form.reset();
  Library.reset();
  EXPECT_EQ(KeyValue(2, "KEYNAME").toString(), "L1");
  EXPECT_EQ(StoredRows("LD"), 1);
}

TEST_F(LibraryRecordFormTest, TheManufacturerComboShowsTheRecordsOrTheOneChosenInTheWindow) {
  // The manufacturer's code is looked up by name instead of being written as a number; REALVAL30
  // of the key then holds it.
  TManufacturerList cableMakers;
  cableMakers.Load(3, 0);
  const int fenwold = cableMakers.GetCodeByName("Fenwold");
  AddLineKey(2, "C1", {{"REALVAL30", double(fenwold)}}, 1, KeyStatusLive, 3);
  // The manufacturer chosen in the key management window counts only for a new key. An edited key
  // shows its own, so Fenwold wins over the chosen Arvenor.
  struct TCase {
    const char *What;
    int Mode;
    QString Chosen; // in the key management window's tree; null: the window is not open
    QString Shown;
  };
  const TCase cases[] = {
      {"a new key, window closed", TLibraryForm::emAdd, QString(), ""},
      {"a new key under a manufacturer node", TLibraryForm::emAdd, "Arvenor", "Arvenor"},
      {"an edited key", TLibraryForm::emEdit, "Arvenor", "Fenwold"},
      {"a viewed key", TLibraryForm::emView, QString(), "Fenwold"},
  };
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.What);
    // The hook stands in for the open window and is set only when the case has a choice; left
    // unset it means that the window is closed.
    if (!c.Chosen.isNull())
      ManagerSelectedManufacturer() = [&c] { return c.Chosen; };
    Library = OpenLibrary(c.Mode == TLibraryForm::emAdd ? 0 : 2);
    TTestLineForm form;
    form.SetLibrary(Library.get());
    form.TypeCode = 3;
    form.EditMode = c.Mode;
    form.NewKeyId = NextKeyId;
    ASSERT_TRUE(form.LoadWindow());
    QComboBox combo;
    form.SetupManufacturerCombo(&combo);
    // Cleared within the case, because the lambda refers to this loop's case and would also answer
    // for the following ones.
    ManagerSelectedManufacturer() = nullptr;
    QStringList offered;
    for (int i = 0; i < combo.count(); ++i)
      offered << combo.itemText(i);
    EXPECT_EQ(offered, QStringList({"Arvenor", "Fenwold"}));
    EXPECT_EQ(combo.currentText(), c.Shown);
    // Gives up the edit or the new row before the form is destroyed at the end of the pass.
    form.CancelBtnClick();
  }
}

TEST_F(LibraryRecordFormTest, AConvertedDosKeyIsFoundOnlyWhileItAndADataRowAreLive) {
  struct TCase {
    const char *What;
    QString DosLibrary;
    int KeyStatus;
    int DataStatus;
    bool Found;
  };
  const TCase cases[] = {
      {"live", "ABC", KeyStatusLive, 1, true},
      {"from another DOS library", "ABD", KeyStatusLive, 1, false},
      {"a deleted key", "ABC", KeyStatusDeleted, 1, false},
      {"no live data row", "ABC", KeyStatusLive, 0, false},
  };
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.What);
    QDir(LibFolder()).removeRecursively();
    CreateLib("Lib", LibFolder());
    AddLineKey(4, "NEWNAME", {{"STATUS", c.DataStatus}}, 1, c.KeyStatus);
    // Adds a version 2 row while the key's current version stays 1. The code found must name
    // version 1, so it has to come from the key and not from the newest data row. With status 0
    // both rows are out of use and the key is not found.
    AddData(LibFolder(), "Lib", 4, 2, 0, 2, 0, {{"STATUS", c.DataStatus}});
    {
      TTable keys(TDatabase(LibFolder()), "Lib_KT.DB");
      keys.Open();
      keys.FindKey({4});
      keys.Edit();
      keys.FieldByName("DOSLIBNAME").SetAsString(c.DosLibrary);
      keys.FieldByName("DOSLIBKEY").SetAsString("XC01");
      keys.Post();
    }
    auto form = Load(TLibraryForm::emAdd);
    TDosKeyDescriptor key;
    key.Name = "XC01";
    key.TypeCode = 2;
    EXPECT_EQ(form->DosKeyExists("ABC", key), c.Found);
    if (c.Found) {
      // A successful search also points the form at the key it found, under that key's present
      // name and not its DOS name.
      EXPECT_EQ(TqvLibCode::GetKeyId(form->LibCode), 4);
      EXPECT_EQ(TqvLibCode::GetKeyVersion(form->LibCode), 1);
      EXPECT_EQ(form->KeyName, "NEWNAME");
    }
    // The search reports through its result alone and must not open a message box, found or not.
    EXPECT_TRUE(Boxes.Texts().empty());
    form->CancelBtnClick();
    form.reset();
    Library.reset();
  }
}

TEST_F(LibraryRecordFormTest, AMechanicalLoadOfTheSameDataIsFound) {
  // Stored as kind 18 with two versions. REALVAL3 to REALVAL5 are left empty.
  AddLineKey(3, "ML1", {{"INTVAL1", 0}, {"REALVAL1", 0.5}, {"REALVAL2", 0.25}, {"REALVAL6", 2.0}}, 2, KeyStatusLive, 18);
  struct TCase {
    const char *What;
    double Real2;
    double Real6;
    bool Found;
  };
  const TCase cases[] = {{"the same load", 0.25, 2.0, true},
                         {"another torque value", 0.3, 2.0, false},
                         {"another inertia", 0.25, 2.5, false}};
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.What);
    // The converter reads the library's loads before it converts.
    Library = OpenLibrary();
    Library->CacheMechanicalLoadKeys();
    auto form = std::make_unique<TTestLineForm>();
    form->SetLibrary(Library.get());
    form->TypeCode = 18;
    form->EditMode = TLibraryForm::emAdd;
    form->NewKeyId = NextKeyId;
    ASSERT_TRUE(form->LoadWindow());
    TTable &data = Library->DataTable();
    data.FieldByName("INTVAL1").SetAsInteger(0);
    // Fills the first five values with 0.5, the case's second value and three zeros. The stored
    // load has nulls where the zeros are, so the first case also shows that an empty value matches
    // 0.
    for (int n = 1; n <= 5; ++n)
      data.FieldByName(QString("REALVAL%1").arg(n)).SetAsFloat(n == 1 ? 0.5 : n == 2 ? c.Real2 : 0.0);
    data.FieldByName("REALVAL6").SetAsFloat(c.Real6);
    EXPECT_EQ(form->LoadRecordExists(), c.Found);
    if (c.Found) {
      // The match is handed back as key 3 in its current version 2, ready to be used in place of a
      // new key.
      EXPECT_EQ(form->LibCode, TqvLibCode::Make(3, 2));
      EXPECT_EQ(form->KeyName, "ML1");
    }
    form->CancelBtnClick();
  }
}

TEST_F(LibraryRecordFormTest, PrintingAChangedKeySavesItFirstWhenTheUserAgrees) {
  struct TPrinted {
    QString Library;
    QList<int> Keys;
    int Output = -1;
    int Runs = 0;
  } printed;
  // Replaces the real printer by one that records its arguments. The new Runs is worked out from
  // the old value before the assignment, so repeated calls are counted although the whole struct
  // is replaced.
  SetLibraryKeysPrinter([&printed](const QString &library, const QString &, const QList<int> &keys, int output,
                                   QWidget *) { printed = {library, keys, output, printed.Runs + 1}; });
  // Output is the number handed to the printer: 1 for the preview button and 2 for the PDF button.
  // It stays at -1 when nothing is printed.
  struct TCase {
    const char *What;
    const char *Button;
    QString Typed; // into REALVAL1; empty: no change
    TMessageButton Answer; // to the question whether to save first; mbNone: no question
    bool Valid;
    int Runs;
    int Output;
    int Version;
  };
  const TCase cases[] = {
      {"unchanged, previewed", "SBut_PrintPreview", "", mbNone, true, 1, 1, 1},
      {"changed, not saved", "SBut_pdf", "2.5", mbNo, true, 0, -1, 1},
      {"changed and saved first", "SBut_pdf", "2.5", mbYes, true, 1, 2, 2},
      {"failing its check", "SBut_Print", "", mbNone, false, 0, -1, 1},
  };
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.What);
    QDir(LibFolder()).removeRecursively();
    CreateLib("Lib", LibFolder());
    AddLineKey(2, "L1", {{"REALVAL1", 1.0}});
    printed = {};
    auto form = Load(TLibraryForm::emEdit, 2, TqvLibCode::Make(2, 2));
    form->Valid = c.Valid;
    if (!c.Typed.isEmpty())
      Type(*form, "DBEdit_R1", c.Typed);
    // An answer is queued only where the question is expected; mbNone is zero and skips this.
    if (c.Answer)
      Boxes.QueueAnswer(c.Answer);
    Control<QToolButton>(*form, c.Button)->click();
    EXPECT_EQ(printed.Runs, c.Runs);
    EXPECT_EQ(printed.Output, c.Output);
    if (c.Runs) {
      EXPECT_EQ(printed.Library, "Lib");
      EXPECT_EQ(printed.Keys, QList<int>{2});
    }
    // Saved holds only in the case answered with yes, the one that also raises the version to 2.
    EXPECT_EQ(form->Saved(), c.Version == 2);
    // A window that was not saved is still being edited, so it is cancelled before the form and
    // its tables go.
    if (!form->Saved())
      form->CancelBtnClick();
    form.reset();
    Library.reset();
    EXPECT_EQ(KeyValue(2, "CURRENT_VERSION").toInt(), c.Version);
  }
  // The recording lambda refers to the local variable printed, so it must be removed before the
  // test returns.
  SetLibraryKeysPrinter({});
}

TEST(LibraryFormCaptionTest, KindsWithCaptionsOfTheirOwn) {
  struct TCase {
    int TypeCode;
    int SubClass;
    const char *Caption;
  };
  // Kind 11 is named by its subclass, and one it does not know, 99, gives an empty caption, as
  // does kind 20.
  const TCase cases[] = {{11, 17, "Electronic Trip Unit"}, {11, 18, "Thermal Magnetic Trip Unit"},
                         {11, 19, "Magnetic Trip Unit"},   {11, 99, ""},
                         {20, 0, ""},                      {6, 3, "Vacuum Circuit Breaker"}};
  for (const TCase &c : cases)
    EXPECT_EQ(LibraryFormCaption(c.TypeCode, c.SubClass), c.Caption) << c.TypeCode << "/" << c.SubClass;
}
