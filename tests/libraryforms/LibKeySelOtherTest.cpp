#include "libraryforms/LibKeySelOther.h"
#include "tests/support/LibKeySelFixture.h"

#include <QApplication>
#include <QPushButton>
#include <QTimer>

class LibKeySelOtherTest : public LibKeySelTest {
protected:
  void SetUp() override {
    LibKeySelTest::SetUp();
    AddLibKey(1, 2, "LINE-A", 2, 0);
    AddLibKey(1, 3, "TX2", 4, 2);
    AddLibKey(1, 4, "TX3", 4, 3);
    AddLibKey(1, 5, "SHUNT-PQ", 9, 1);
    AddLibKey(1, 6, "HD-CI", 102, 0);
    AddLibKey(2, 2, "LINE-B", 2, 0);
    AddLibKey(2, 3, "SHUNT-Z", 9, 14);
    AddLibKey(2, 4, "HD-MVD", 102, 1);
    AddLibKey(2, 5, "TX4", 4, 4);
    // Never listed: a deleted key, a key without data, and a key whose current version has
    // no record 0 (only version 1 holds one).
    AddKey(Folder(1), "LibA", 10, "LINE-DEL", 2, 0, 1, "gone", KeyStatusDeleted);
    AddData(Folder(1), "LibA", 10, 1, 0, 2, 0);
    AddKey(Folder(1), "LibA", 11, "LINE-NODATA", 2, 0, 1);
    AddKey(Folder(2), "LibB", 10, "LINE-V2", 2, 0, 2);
    AddData(Folder(2), "LibB", 10, 1, 0, 2, 0);
    AddData(Folder(2), "LibB", 10, 2, 1, 2, 0);
  }
  template <class TForm> QStringList Listed() {
    auto form = LoadedForm<TForm>();
    QStringList rows;
    const QStringList names = Column(*form), libraries = Column(*form, 2);
    for (int i = 0; i < names.size(); ++i)
      rows << names[i] + "@" + libraries[i];
    return rows;
  }
};

TEST_F(LibKeySelOtherTest, EachKindListsItsKeysOfBothLibraries) {
  struct Case {
    const char *kind;
    QStringList rows;
    QStringList actual;
  } cases[] = {
      {"line", {"LINE-A@LibA", "LINE-B@LibB"}, Listed<TFrm_LibKeySelOther_Line>()},
      {"transformer base", {"TX2@LibA", "TX3@LibA", "TX4@LibB"}, Listed<TFrm_LibKeySelOther_Transformer>()},
      {"two-winding", {"TX2@LibA"}, Listed<TFrm_LibKeySelOther_Transformer2Wdg>()},
      {"four-winding", {"TX4@LibB"}, Listed<TFrm_LibKeySelOther_Transformer4Wdg>()},
      {"shunt", {"SHUNT-PQ@LibA", "SHUNT-Z@LibB"}, Listed<TFrm_LibKeySelOther_Shunt>()},
      {"harmonic base", {"HD-CI@LibA", "HD-MVD@LibB"}, Listed<TFrm_LibKeySelOther_HarmonicData>()},
      {"measured distortion", {"HD-MVD@LibB"}, Listed<TFrm_LibKeySelOther_MeasuredVoltageDistortion>()},
      {"governor", {}, Listed<TFrm_LibKeySelOther_Governor>()},
  };
  for (const Case &c : cases)
    EXPECT_EQ(c.actual, c.rows) << c.kind;
}

TEST_F(LibKeySelOtherTest, GridShowsKeyNameDescriptionAndLibraryWithoutTheTree) {
  auto form = LoadedForm<TFrm_LibKeySelOther_Line>();
  EXPECT_EQ(Captions(*form), QStringList({"Key Name", "Description", "Library"}));
  EXPECT_EQ(Grid(*form).header()->sectionSize(2), 120);
  EXPECT_TRUE(Tree(*form).isHidden());
  EXPECT_EQ(Grid(*form).model()->index(0, 0).data(Qt::SizeHintRole).toSize().height(), 18);
  EXPECT_TRUE(Grid(*form).alternatingRowColors());
  EXPECT_FALSE(form->BuildColumnMenu()); // no column chooser for these kinds
}

TEST_F(LibKeySelOtherTest, EachHeaderClickFlipsTheOrderStartingDescending) {
  AddLibKey(1, 20, "LINE-C", 2, 0);
  auto form = LoadedForm<TFrm_LibKeySelOther_Line>();
  EXPECT_EQ(Column(*form), QStringList({"LINE-A", "LINE-B", "LINE-C"}));
  ClickHeader(*form, 0);
  EXPECT_EQ(Column(*form), QStringList({"LINE-C", "LINE-B", "LINE-A"}));
  ClickHeader(*form, 0);
  EXPECT_EQ(Column(*form), QStringList({"LINE-A", "LINE-B", "LINE-C"}));
  ClickHeader(*form, 2); // by library, descending: library 2 first
  EXPECT_EQ(Column(*form, 2).first(), "LibB");
}

TEST_F(LibKeySelOtherTest, OkWithoutARowAsksForOneAndStaysOpen) {
  auto form = LoadedForm<TFrm_LibKeySelOther_Line>();
  form->findChild<QPushButton *>("But_OK")->click();
  EXPECT_EQ(form->result(), 0);
  EXPECT_EQ(Boxes.Texts(), std::vector<QString>{"Please select a library key from the list"});
}

TEST_F(LibKeySelOtherTest, SelectedKeyTakesCodeLibraryAndCutTexts) {
  AddLibKey(2, 30, "ABCDEFGHIJKL", 2, 0);
  auto form = LoadedForm<TFrm_LibKeySelOther_Line>();
  const int row = int(Column(*form).indexOf("ABCDEFGHIJKL"));
  SelectRow(*form, row);
  ASSERT_TRUE(form->GetSelectedKey(false));
  const TLibKeyRef &key = form->SelectedKey();
  EXPECT_EQ(key.LibraryNo, 2);
  EXPECT_EQ(key.KeyId(), 30);
  EXPECT_EQ(key.KeyVersion(), 1);
  EXPECT_EQ(key.LibCode, TqvLibCode::Make(30, 1));
  EXPECT_EQ(key.KeyName, "ABCDEFGHIJKL");
  EXPECT_EQ(key.Description, "ABCDEFGHIJKL desc\nLibB");
}
