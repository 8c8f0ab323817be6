#include "library/manager/LibMan_Manager.h"

#include "libraryforms/records/LibraryRecordForms.h"
#include "tests/support/LibManFixture.h"

#include <QComboBox>

namespace {

// What a person enters in a new key of each kind so that it passes its checks.
struct TKindEntries {
  int TypeCode;
  int SubClass;
  std::vector<std::pair<const char *, QString>> Edits;
  std::vector<std::pair<const char *, int>> Choices; // combo box, item index
};

const TKindEntries Kinds[] = {
    {2, 0, {{"DBEdit_kV", "11"}, {"DBEdit_kA1", "0.4"}, {"DBEdit_kA2", "0.35"}, {"DBEdit_kA3", "0.3"}, {"DBEdit_X", "0.3"}},
     {{"ComboBox_Convind", 1}}},
    {3, 0, {{"DBEdit_kV", "11"}, {"DBEdit_kA1", "0.4"}, {"DBEdit_kA2", "0.35"}, {"DBEdit_kA3", "0.3"}, {"DBEdit_R", "0.1"}},
     {{"ComboBox_Convind", 1}}},
    {5, 0, {{"DBEdit1", "10"}, {"DBEdit2", "-10"}, {"DBEdit3", "1.25"}}, {{"ComboBox_AddTaps", 2}}},
    {6, 1, {{"Ed_RatedkV", "11"}, {"Ed_RatedCurrent", "630"}}, {}},
    {14, 0, {{"DBEdit1", "10"}, {"DBEdit2", "11"}, {"DBEdit3", "0.1"}, {"DBEdit4", "2"}}, {{"ComboBox_Convind", 1}}},
    {18, 0, {{"DBEdit1", "1.5"}}, {{"Cbo_Convind", 1}}},
};

} // namespace

// The record forms of the program, registered as the program registers them, reached from the
// key management window.
class RecordFormsWalkTest : public LibManTest {
protected:
  void SetUp() override {
    LibManTest::SetUp();
    InstallLibraryRecordForms();
  }
  void TearDown() override {
    for (const TKindEntries &kind : Kinds)
      RegisterLibraryForm(kind.TypeCode, nullptr);
    LibManTest::TearDown();
  }
  static int KeyIdOf(TFrm_LibManManager &window, const QString &name) {
    Choose(window, name);
    return window.Library().KeyTable().FieldByName("KEYID").AsInteger();
  }
};

TEST_F(RecordFormsWalkTest, EachKindIsAddedEditedDuplicatedAndViewed) {
  for (const TKindEntries &kind : Kinds) {
    SCOPED_TRACE(kind.TypeCode);
    auto window = Window<TFrm_LibManManager>();
    ASSERT_TRUE(window->PrepareWindow(kind.TypeCode, kind.SubClass));
    ASSERT_TRUE(ChooseNode(*window, kind.TypeCode, kind.SubClass));
    ASSERT_TRUE(window->ButtonNew->isEnabled());
    const QString name = "K" + QString::number(kind.TypeCode);
    {
      TModalDialogAnswerer answerer([&](QDialog &dialog) {
        EXPECT_TRUE(dialog.windowTitle().endsWith(" (Add Mode)")) << dialog.windowTitle().toStdString();
        Type(dialog, "DBEdit_KeyName", name);
        for (const auto &[edit, text] : kind.Edits)
          Type(dialog, edit, text);
        for (const auto &[box, index] : kind.Choices)
          Control<QComboBox>(dialog, box)->setCurrentIndex(index);
        Click(dialog, "OKBtn");
      });
      window->ButtonNewClick();
    }
    ASSERT_TRUE(Listed(*window).contains(name)) << Boxes.Texts().size();
    const int keyId = KeyIdOf(*window, name);
    {
      TModalDialogAnswerer answerer([](QDialog &dialog) {
        EXPECT_TRUE(dialog.windowTitle().endsWith(" (Edit Mode)"));
        Type(dialog, "DBEdit_KeyDesc", "edited");
        Click(dialog, "OKBtn");
      });
      window->ButtonEditClick();
    }
    EXPECT_EQ(KeyValue(keyId, "CURRENT_VERSION").toInt(), 2);
    EXPECT_EQ(DataValue(keyId, 2, "TYPECODE").toInt(), kind.TypeCode);
    Choose(*window, name);
    {
      TModalDialogAnswerer answerer([&](QDialog &dialog) {
        Type(dialog, "DBEdit_KeyName", "D" + name);
        Click(dialog, "OKBtn");
      });
      window->ButtonDuplicateClick();
    }
    ASSERT_TRUE(Listed(*window).contains("D" + name));
    const int copyId = KeyIdOf(*window, "D" + name);
    EXPECT_EQ(DataValue(copyId, 1, "REALVAL1"), DataValue(keyId, 2, "REALVAL1"));
    auto library = OpenLibrary(keyId);
    QStringList seen;
    {
      TModalDialogAnswerer answerer([&](QDialog &dialog) {
        seen << dialog.windowTitle();
        EXPECT_FALSE(Control<QPushButton>(dialog, "OKBtn")->isEnabled());
      });
      ViewLibraryKeyData(kind.TypeCode, kind.SubClass, *library);
    }
    ASSERT_EQ(seen.size(), 1);
    EXPECT_TRUE(seen[0].endsWith(" (View Mode)"));
  }
  EXPECT_TRUE(Boxes.Texts().empty()) << Boxes.Texts().front().toStdString();
}
