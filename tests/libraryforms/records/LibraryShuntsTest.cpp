#include "libraryforms/records/LibraryShunts.h"

#include "library/core/DosLibRecords.h"
#include "tests/support/DosRecordBytes.h"
#include "tests/support/RecordFormFixture.h"

#include <QTabWidget>

class LibraryShuntsTest : public RecordFormTest {
protected:
  // Key 2 of the shunt type: 2 MVA rating, 11 kV, first and second values 1.5 and 0.5, zero
  // sequence 0.1 and 0.2.
  void AddShunt(int type) {
    AddKey(LibFolder(), "Lib", 2, "SH", 9, type, 1);
    AddData(LibFolder(), "Lib", 2, 1, 0, 9, type,
            {{"REALVAL1", 2.0}, {"REALVAL2", 11.0}, {"REALVAL3", 1.5}, {"REALVAL4", 0.5}, {"REALVAL5", 0.1},
             {"REALVAL6", 0.2}});
  }
  std::unique_ptr<TLibraryShuntForm> Edit(int type) {
    QDir(LibFolder()).removeRecursively();
    CreateLib("Lib", LibFolder());
    AddShunt(type);
    return Load<TLibraryShuntForm>(9, type, TLibraryForm::emEdit, 2);
  }
  static QString Caption(int number) { return GetMessageText(5, 8014, number).remove('&'); }
};

TEST_F(LibraryShuntsTest, TheValuesAreCheckedByWhatTheShuntTypeMakesOfThem) {
  const QString powerFactor = Message(8001, 46, {Caption(41), "0", "1"});
  const struct {
    const char *What;
    int Type;
    TEntries Entries;
    QString Message;
    const char *Focus;
  } cases[] = {
      {"MW/PF, PF 1", 2, {{"DBEdit3", "1"}}, "", nullptr},
      {"MW/PF, PF 1.0001", 2, {{"DBEdit3", "1.0001"}}, powerFactor, "DBEdit3"},
      {"MW/PF, PF -0.1", 2, {{"DBEdit3", "-0.1"}}, powerFactor, "DBEdit3"},
      {"MVA/PF, negative MVA", 3, {{"DBEdit2", "-1"}}, Message(8001, 19, {Caption(31), "0"}), "DBEdit2"},
      {"MVA/MW, MW = -MVA", 4, {{"DBEdit3", "-1.5"}}, "", nullptr},
      {"MVA/MW, MW above MVA", 4, {{"DBEdit3", "-1.6"}}, Message(8001, 43, {Caption(42), Caption(31)}), "DBEdit3"},
      {"MW/MVAr checks only the voltage", 1, {{"DBEdit2", "-5"}, {"DBEdit3", "7"}}, "", nullptr},
      {"kV 0", 1, {{"DBEdit1", "0"}}, Message(8001, 17, {Caption(3), "0"}), "DBEdit1"},
      {"G/B without a rating", 9, {{"DBEdit4", "0"}}, Message(8001, 17, {Caption(31), "0"}), "DBEdit4"},
      {"constant current", 19, {{"DBEdit3", "3"}}, "", nullptr},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.What);
    auto form = Edit(c.Type);
    ASSERT_TRUE(Loaded);
    EXPECT_EQ(Accept(*form, c.Entries), c.Message.isEmpty());
    EXPECT_EQ(OnlyMessage(), c.Message);
    if (c.Focus)
      EXPECT_EQ(form->focusWidget(), Control<QWidget>(*form, c.Focus));
  }
}

TEST_F(LibraryShuntsTest, AShortCircuitOrNoZeroSequenceSavesOnlyWhenTheUserSaysYes) {
  const struct {
    const char *What;
    TEntries Entries;
    TMessageButton Answer;
    int Question;
  } cases[] = {
      {"R = X = 0, No", {{"DBEdit2", "0"}, {"DBEdit3", "0"}}, mbNo, 278},
      {"R = X = 0, Yes", {{"DBEdit2", "0"}, {"DBEdit3", "0"}}, mbYes, 278},
      {"R0 = X0 = 0, No", {{"DBEdit5", "0"}, {"DBEdit6", "0"}}, mbNo, 277},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.What);
    auto form = Edit(18);
    ASSERT_TRUE(Loaded);
    Boxes.QueueAnswer(c.Answer);
    EXPECT_EQ(Accept(*form, c.Entries), c.Answer == mbYes);
    EXPECT_EQ(OnlyMessage(), Message(8001, c.Question, c.Question == 278 ? QStringList{Caption(39), Caption(50)}
                                                                         : QStringList{Caption(65), Caption(75)}));
  }
}

TEST_F(LibraryShuntsTest, AFixedPowerShowsNoRatingAndNoZeroSequencePage) {
  const struct {
    int Type;
    bool Rated;
    QString Name;
  } cases[] = {{1, false, Caption(10)}, {13, true, Caption(22)}, {20, false, Caption(87)}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Type);
    auto form = Edit(c.Type);
    ASSERT_TRUE(Loaded);
    form->show();
    auto *pages = Control<QTabWidget>(*form, "PageControl1");
    EXPECT_EQ(pages->isTabVisible(pages->indexOf(form->TabSheet2)), c.Rated);
    EXPECT_EQ(form->DBEdit4->isVisible(), c.Rated);
    EXPECT_EQ(LabelText(*form, "Label_sType_val"), c.Name);
    EXPECT_EQ(LabelText(*form, "Label_sType"), "Shunt type") << "a caption without an edit shows no mnemonic marker";
  }
}

TEST_F(LibraryShuntsTest, AShuntKeyIsAddedEditedAndDuplicated) {
  {
    auto form = Load<TLibraryShuntForm>(9, 2, TLibraryForm::emAdd);
    ASSERT_TRUE(Loaded);
    Type(*form, "DBEdit_KeyName", "NEW");
    ASSERT_TRUE(Accept(*form, {{"DBEdit1", "0.4"}, {"DBEdit2", "0.2"}, {"DBEdit3", "0.95"}}));
  }
  const int added = NextKeyId;
  EXPECT_EQ(KeyValue(added, "SUBCLASS").toInt(), 2);
  EXPECT_EQ(DataValue(added, 1, "REALVAL4").toDouble(), 0.95);
  {
    auto form = Load<TLibraryShuntForm>(9, 2, TLibraryForm::emEdit, added);
    ASSERT_TRUE(Loaded);
    ASSERT_TRUE(Accept(*form, {{"DBEdit3", "0.9"}}));
  }
  EXPECT_EQ(DataValue(added, 2, "REALVAL4").toDouble(), 0.9);
  auto copy = Load<TLibraryShuntForm>(9, 2, TLibraryForm::emDuplicate, added);
  ASSERT_TRUE(Loaded);
  Type(*copy, "DBEdit_KeyName", "COPY");
  ASSERT_TRUE(Accept(*copy, {}));
  EXPECT_EQ(DataValue(NextKeyId, 1, "REALVAL4").toDouble(), 0.9);
  EXPECT_EQ(DataValue(NextKeyId, 1, "REALVAL2").toDouble(), 0.4);
}

namespace {

// A DOS shunt record of the type at the offset, with the six values from the first offset on:
// 2 MVA, 11 kV, 0.1, 0.2, 0.01, 0.02.
TDosRecordBytes DosShunt(int size, int typeOffset, int firstValue, int type) {
  TDosRecordBytes record(size);
  record.Int32(typeOffset, type);
  const float values[] = {2.0f, 11.0f, 0.1f, 0.2f, 0.01f, 0.02f};
  for (int i = 0; i < 6; ++i)
    record.Single(firstValue + 4 * i, values[i]);
  return record;
}

} // namespace

TEST_F(LibraryShuntsTest, DosShuntsBecomeKeysOfTheirTypeOnceEachAndUnknownTypesNone) {
  auto library = OpenForConversion();
  const TDosLibFile file(DosLibFileBytes({DosShunt(DosLibRecordSize, 32, 36, 14)}));
  const TDosKeyDescriptor key{"CAP1", 9, 0};
  const auto convert = [&](const TDosRecordBytes &record) {
    TLibraryShuntForm form;
    form.SetLibrary(library.get());
    form.TypeCode = 9;
    form.KeyNames = KeyNames(*library);
    const bool converted = form.ConvertDosLibRecord(key, TDosBytes(record.Bytes()), file, "ABC");
    return std::pair{converted, form.LibCode};
  };
  const auto [converted, code] = convert(DosShunt(DosLibRecordSize, 32, 36, 14));
  ASSERT_TRUE(converted) << OnlyMessage().toStdString();
  const int id = TqvLibCode::GetKeyId(code);
  EXPECT_EQ(KeyValue(id, "SUBCLASS").toInt(), 14);
  EXPECT_EQ(DataValue(id, 1, "SUBCLASS").toInt(), 14);
  EXPECT_FLOAT_EQ(DataValue(id, 1, "REALVAL2").toFloat(), 11.0f);
  EXPECT_FLOAT_EQ(DataValue(id, 1, "REALVAL6").toFloat(), 0.02f);
  const auto [again, againCode] = convert(DosShunt(DosLibRecordSize, 32, 36, 14));
  EXPECT_TRUE(again);
  EXPECT_EQ(againCode, code) << "the same key twice is one key";
  EXPECT_EQ(StoredRows("LD"), 1);

  for (int type : {0, 21, 23}) {
    SCOPED_TRACE(type);
    EXPECT_FALSE(convert(DosShunt(DosLibRecordSize, 32, 36, type)).first);
    EXPECT_TRUE(OnlyMessage().contains(QString::number(type)));
    EXPECT_EQ(StoredRows("LD"), 1);
  }

  TLibraryShuntForm form;
  form.SetLibrary(library.get());
  form.KeyNames = KeyNames(*library);
  TDosRecordBytes element = DosShunt(DosNetRecordSize, 24, 32, 2);
  element.Int16(6, 9);
  ASSERT_TRUE(form.ConvertDosDataRecord(TDosBytes(element.Bytes())));
  EXPECT_EQ(form.KeyName, "Shunt001");
  EXPECT_EQ(KeyValue(TqvLibCode::GetKeyId(form.LibCode), "SUBCLASS").toInt(), 2);
  EXPECT_FLOAT_EQ(DataValue(TqvLibCode::GetKeyId(form.LibCode), 1, "REALVAL3").toFloat(), 0.1f);
}
