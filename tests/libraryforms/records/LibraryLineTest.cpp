/*
 * Runs the line form against a library on disk along two paths. In the first, the form is loaded
 * to add, edit or view a key, values are typed and accepted, and the stored rows or the refusal
 * message are compared. In the second, DOS library and network records are converted to keys
 * without a loaded form, and the rows they leave are read back. Row counts in the key table
 * include the library's header row, so an otherwise empty library counts 1.
 */
#include "libraryforms/records/LibraryLine.h"

#include "library/core/DosLibRecords.h"
#include "tests/support/DosLibraryFiles.h"
#include "tests/support/RecordFormFixture.h"

namespace {

// A line that passes every check: 11 kV, ratings 0.3/0.25/0.2 kA, impedances in ohms.
const RecordFormTest::TEntries GoodLine = {{"DBEdit_KeyName", "OHL"}, {"DBEdit_kV", "11"},  {"DBEdit_kA1", "0.3"},
                                           {"DBEdit_kA2", "0.25"},    {"DBEdit_kA3", "0.2"}, {"DBEdit_R", "0.1"},
                                           {"DBEdit_X", "0.3"}};

// The changes are appended and not merged, so a field named in both lists appears twice. It works
// because the entries are typed in order and the later one wins: kV is entered as 11 and then as
// 0.
RecordFormTest::TEntries With(RecordFormTest::TEntries entries, const RecordFormTest::TEntries &changes) {
  for (const auto &change : changes)
    entries.push_back(change);
  return entries;
}

} // namespace

class LibraryLineTest : public RecordFormTest {
protected:
  // Opens the form for a new line and picks a conversion indicator, which GoodLine does not
  // contain. Without that choice even good values are refused, as the end of the first test shows.
  std::unique_ptr<TLibraryLineForm> New() {
    auto form = Load<TLibraryLineForm>(2, 0, TLibraryForm::emAdd);
    Combo(*form, "ComboBox_Convind")->setCurrentIndex(1);
    return form;
  }
};

TEST_F(LibraryLineTest, ChecksRefuseInTheirOrderAndNameTheLabels) {
  const auto label = [](const char *number) { return GetMessageText(5, 8009, QString(number).toInt()); };
  // The labels carry an ampersand for their keyboard shortcut, while the refusal messages quote
  // them without it, so it has to be removed before comparing.
  const auto caption = [&](const char *number) {
    QString text = label(number);
    return text.remove('&');
  };
  // The first case breaks two rules at once and expects the voltage message, which fixes the order
  // of the checks. Messages for the nominal and lowest ratings also name the rating above them, so
  // their captions go in pairs: 4 with 3, 5 with 4.
  const struct {
    const char *What;
    TEntries Changes;
    QString Message;
    const char *Focus;
  } cases[] = {
      {"kV 0 before the ratings", {{"DBEdit_kV", "0"}, {"DBEdit_kA1", "0"}}, Message(8001, 17, {caption("2"), "0"}), "DBEdit_kV"},
      {"negative kV", {{"DBEdit_kV", "-11"}}, Message(8001, 17, {caption("2"), "0"}), "DBEdit_kV"},
      {"highest rating", {{"DBEdit_kA1", "-0.3"}}, Message(8001, 17, {caption("3"), "0"}), "DBEdit_kA1"},
      {"nominal rating", {{"DBEdit_kA2", "0"}}, Message(8001, 42, {caption("4"), "0", caption("3")}), "DBEdit_kA2"},
      {"lowest rating", {{"DBEdit_kA3", "-1"}}, Message(8001, 42, {caption("5"), "0", caption("4")}), "DBEdit_kA3"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.What);
    // A fresh form for each case keeps the bad value of one case out of the next.
    auto form = New();
    form->show();
    EXPECT_FALSE(Accept(*form, With(GoodLine, c.Changes)));
    EXPECT_EQ(OnlyMessage(), c.Message);
    EXPECT_EQ(form->focusWidget(), Control<QWidget>(*form, c.Focus));
    EXPECT_EQ(Shown(*form), form->TabSheet1);
  }
  // Loaded directly instead of through New(), so the indicator stays unset and is the one thing
  // wrong with the entries.
  auto unset = Load<TLibraryLineForm>(2, 0, TLibraryForm::emAdd);
  EXPECT_FALSE(Accept(*unset, GoodLine));
  EXPECT_EQ(OnlyMessage(), GetMessageText(5, 8009, 6) + " not set to a valid option");
  EXPECT_EQ(StoredRows("KT"), 1) << "only the library's header row";
}

TEST_F(LibraryLineTest, ImpedanceDataPresentFollowsTheStepOrder) {
  // INTVAL2 as the key had it before: 3. A susceptance alone keeps it.
  const struct {
    const char *What;
    TEntries Impedances; // R, X, B, R0, X0, B0
    // Expected indicator of which impedances are present: 2 for R or X alone, 1 for zero-sequence
    // values alone, 3 for both and 0 for neither. Negative values count as present, and so does an
    // R as small as 0.00005.
    int IntVal2;
  } cases[] = {
      {"B alone keeps it", {{"DBEdit_R", "0"}, {"DBEdit_X", "0"}, {"DBEdit_B", "5"}}, 3},
      {"all zero", {{"DBEdit_R", "0"}, {"DBEdit_X", "0"}}, 0},
      {"below the zero limit", {{"DBEdit_R", "0.00005"}, {"DBEdit_X", "0"}}, 2},
      {"X -1 with R 0", {{"DBEdit_R", "0"}, {"DBEdit_X", "-1"}}, 2},
      {"zero sequence alone", {{"DBEdit_R", "0"}, {"DBEdit_X", "0"}, {"DBEdit_Rz", "0.2"}}, 1},
      {"X0 negative alone", {{"DBEdit_R", "0"}, {"DBEdit_X", "0"}, {"DBEdit_Xz", "-0.4"}}, 1},
      {"both", {{"DBEdit_Xz", "0.9"}}, 3},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.What);
    // Accepting a case writes to the library, so it is rebuilt each time. Otherwise the key would
    // already exist, with the INTVAL2 of the preceding case instead of the 3 that a lone
    // susceptance must keep.
    QDir(LibFolder()).removeRecursively();
    CreateLib("Lib", LibFolder());
    AddLineKey(2, "OHL", {{"REALVAL1", 0.3}, {"REALVAL2", 0.25}, {"REALVAL3", 0.2}, {"REALVAL4", 11.0}, {"INTVAL1", 2},
                          {"INTVAL2", 3}, {"REALVAL5", 0.1}, {"REALVAL6", 0.3}});
    auto form = Load<TLibraryLineForm>(2, 0, TLibraryForm::emEdit, 2);
    ASSERT_TRUE(Accept(*form, c.Impedances)) << OnlyMessage().toStdString();
    EXPECT_EQ(DataValue(2, 2, "INTVAL2").toInt(), c.IntVal2);
  }
}

TEST_F(LibraryLineTest, ANewIndicatorRelabelsWithoutConverting) {
  AddLineKey(2, "OHL", {{"REALVAL1", 0.3}, {"REALVAL2", 0.25}, {"REALVAL3", 0.2}, {"REALVAL4", 11.0}, {"INTVAL1", 1},
                        {"REALVAL5", 0.1}, {"REALVAL6", 0.3}, {"REALVAL9", 0.9}});
  auto form = Load<TLibraryLineForm>(2, 0, TLibraryForm::emEdit, 2);
  ASSERT_TRUE(Loaded);
  EXPECT_EQ(LabelText(*form, "Label_X"), GetMessageText(5, 8009, 20));
  EXPECT_EQ(Combo(*form, "ComboBox_Convind")->count(), 4);
  EXPECT_EQ(Combo(*form, "ComboBox_Convind")->itemText(3), GetMessageText(5, 8009, 73));
  // The list index is one less than the stored indicator: choosing index 2 here is saved as
  // INTVAL1 = 3 below.
  Combo(*form, "ComboBox_Convind")->setCurrentIndex(2);
  const struct {
    const char *Label;
    int Number;
  } labels[] = {{"Label_R", 11}, {"Label_X", 22}, {"Label_B", 31}, {"Label_Rz", 41}, {"Label_Xz", 52}, {"Label_Bz", 61}};
  for (const auto &l : labels)
    EXPECT_EQ(LabelText(*form, l.Label), GetMessageText(5, 8009, l.Number)) << l.Label;
  // The label now names another unit but the number stays 0.3. Accepting without further entries
  // must store it unconverted, so REALVAL6 and REALVAL9 keep their values.
  EXPECT_EQ(Control<QLineEdit>(*form, "DBEdit_X")->text(), "0.3");
  ASSERT_TRUE(Accept(*form, {}));
  EXPECT_EQ(DataValue(2, 2, "INTVAL1").toInt(), 3);
  EXPECT_DOUBLE_EQ(DataValue(2, 2, "REALVAL6").toDouble(), 0.3);
  EXPECT_DOUBLE_EQ(DataValue(2, 2, "REALVAL9").toDouble(), 0.9);
}

TEST_F(LibraryLineTest, ViewModeChangesNothing) {
  AddLineKey(2, "OHL", {{"INTVAL1", 2}, {"REALVAL4", 11.0}});
  auto form = Load<TLibraryLineForm>(2, 0, TLibraryForm::emView, 2);
  ASSERT_TRUE(Loaded);
  EXPECT_FALSE(Combo(*form, "ComboBox_Convind")->isEnabled());
  EXPECT_TRUE(Control<QLineEdit>(*form, "DBEdit_kV")->isReadOnly());
  // The stored 11.0 is shown without trailing decimals.
  EXPECT_EQ(Control<QLineEdit>(*form, "DBEdit_kV")->text(), "11");
  auto *pages = Control<QTabWidget>(*form, "PageControl1");
  EXPECT_FALSE(pages->isTabVisible(pages->indexOf(form->Tab_GeneralInfo)));
  EXPECT_EQ(pages->tabText(pages->indexOf(form->TabSheet2)), GetMessageText(5, 8001, 9));
  EXPECT_EQ(form->HelpTopic(), "Library_Data_Line");
  EXPECT_EQ(form->ManualPage(), 2);
}

TEST_F(LibraryLineTest, DosLibraryRecordsBecomeKeysOnceEach) {
  auto library = OpenForConversion();
  const TDosLibFile file(DosLibFileBytes({DosLineRecord()}));
  const TDosKeyDescriptor key{"OHL33", 2, 0};
  // Each record gets a new form, because the form holds the resulting code and name, while the
  // library is shared so that later conversions meet the keys of earlier ones. The list of names
  // is read again each time for the same reason.
  const auto convert = [&](const TDosRecordBytes &record) {
    TLibraryLineForm form;
    form.SetLibrary(library.get());
    form.TypeCode = 2;
    form.KeyNames = KeyNames(*library);
    form.DosDescription = "33 kV overhead line";
    EXPECT_TRUE(form.ConvertDosLibRecord(key, TDosBytes(record.Bytes()), file, "ABC")) << OnlyMessage().toStdString();
    return std::pair{form.LibCode, form.KeyName};
  };
  const auto [first, firstName] = convert(DosLineRecord());
  EXPECT_EQ(firstName, "OHL33");
  // Two key rows are the header and the new key, and its data takes one row.
  EXPECT_EQ(StoredRows("KT"), 2);
  EXPECT_EQ(StoredRows("LD"), 1);
  const int id = TqvLibCode::GetKeyId(first);
  EXPECT_FLOAT_EQ(DataValue(id, 1, "REALVAL4").toFloat(), 33.0f);
  EXPECT_FLOAT_EQ(DataValue(id, 1, "REALVAL9").toFloat(), 1.05f);
  EXPECT_EQ(DataValue(id, 1, "INTVAL1").toInt(), 2);
  EXPECT_EQ(DataValue(id, 1, "INTVAL2").toInt(), 3);
  EXPECT_EQ(KeyValue(id, "DESCRIPTION").toString(), "33 kV overhead line");
  EXPECT_EQ(KeyValue(id, "DOSLIBKEY").toString(), "OHL3") << "the start of the name, as wide as its column";

  // Identical data under the same name must lead back to the stored key, so neither table grows.
  const auto [again, againName] = convert(DosLineRecord());
  EXPECT_EQ(again, first) << "the same key converted again is the key converted before";
  EXPECT_EQ(againName, "OHL33");
  EXPECT_EQ(StoredRows("KT"), 2);
  EXPECT_EQ(StoredRows("LD"), 1);

  // The same name with different data must not overwrite the first key. It becomes a new key, and
  // a three-digit number makes the name unique: OHL33 turns into OHL33001.
  const auto [changed, changedName] = convert(DosLineRecord(0.2f));
  EXPECT_NE(TqvLibCode::GetKeyId(changed), id);
  EXPECT_EQ(changedName, "OHL33001");
  EXPECT_EQ(StoredRows("KT"), 3);
}

TEST_F(LibraryLineTest, DosNetworkElementsBecomeNumberedKeys) {
  auto library = OpenForConversion();
  QStringList names;
  for (int i = 0; i < 3; ++i) {
    TDosRecordBytes element(DosNetRecordSize);
    // The Int16 at byte 6 decides the kind of key, which is why TypeCode is not set on the form: 2
    // gives a Line name and 3 a Cable name. The ratings of a line lie at bytes 36, 40 and 44, and
    // the last one is read back as REALVAL3.
    element.Int16(6, 2).Single(36, 0.4f).Single(40, 0.35f).Single(44, 0.3f).Single(48, 11.0f).Int32(52, 2);
    element.Single(56, 0.1f).Single(60, 0.3f);
    TLibraryLineForm form;
    form.SetLibrary(library.get());
    // Names are read again in each round, so the numbering sees the key just stored and moves on
    // from Line001 to Line002.
    form.KeyNames = KeyNames(*library);
    ASSERT_TRUE(form.ConvertDosDataRecord(TDosBytes(element.Bytes())));
    names << form.KeyName;
    const int id = TqvLibCode::GetKeyId(form.LibCode);
    EXPECT_FLOAT_EQ(DataValue(id, 1, "REALVAL3").toFloat(), 0.3f);
    EXPECT_EQ(DataValue(id, 1, "INTVAL2").toInt(), 2) << "no zero-sequence data";
  }
  EXPECT_EQ(names, (QStringList{"Line001", "Line002", "Line003"}));

  // A cable element's one rating is all three of the key's.
  TDosRecordBytes cable(DosNetRecordSize);
  cable.Int16(6, 3).Single(40, 0.5f).Single(44, 11.0f).Int32(48, 2).Single(64, 0.4f);
  TLibraryLineForm form;
  form.SetLibrary(library.get());
  form.KeyNames = KeyNames(*library);
  ASSERT_TRUE(form.ConvertDosDataRecord(TDosBytes(cable.Bytes())));
  EXPECT_EQ(form.KeyName, "Cable001");
  const int id = TqvLibCode::GetKeyId(form.LibCode);
  EXPECT_EQ(KeyValue(id, "TYPECODE").toInt(), 3);
  for (const char *rating : {"REALVAL1", "REALVAL2", "REALVAL3"})
    EXPECT_FLOAT_EQ(DataValue(id, 1, rating).toFloat(), 0.5f) << rating;
  EXPECT_EQ(DataValue(id, 1, "INTVAL2").toInt(), 1) << "the DOS rule knows no 'none'";

  // A record cut short is refused without a key.
  const int keys = StoredRows("KT");
  TLibraryLineForm shortForm;
  shortForm.SetLibrary(library.get());
  // Fifty bytes end inside the Int32 written at bytes 48 to 51.
  EXPECT_FALSE(shortForm.ConvertDosDataRecord(TDosBytes(cable.Bytes().left(50))));
  EXPECT_EQ(StoredRows("KT"), keys);
}

TEST_F(LibraryLineTest, ATextThatIsNoNumberIsRefusedBeforeTheChecks) {
  auto form = New();
  // The other entries are good, so the refusal comes from reading "4,5" as a number. The form must
  // turn to the page with that edit and focus it, and no key row may be added.
  EXPECT_FALSE(Accept(*form, With(GoodLine, {{"DBEdit_Xz", "4,5"}})));
  const QString message = OnlyMessage();
  EXPECT_TRUE(message.contains("\"4,5\"")) << message.toStdString();
  EXPECT_EQ(Shown(*form), form->TabSheet2);
  EXPECT_EQ(form->focusWidget(), form->DBEdit_Xz);
  EXPECT_EQ(StoredRows("KT"), 1);
}
