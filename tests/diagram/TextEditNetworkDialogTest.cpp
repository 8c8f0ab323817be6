#include "diagram/TextEditNetworkDialog.h"

#include "foundation/QelAppProperty.h"
#include "network/Text.h"
#include "network/core/ElementRecords.h"
#include "tests/support/Controls.h"
#include "tests/support/InstalledProgram.h"
#include "tests/support/ModalDialogs.h"
#include "tests/support/TestEnvironment.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <gtest/gtest.h>

#include <functional>

namespace {

// A data-state text of data state 3 in Arial 10, shown where study 2/5 stage 1 is displayed
// when results are shown.
class TextEditNetworkDialogTest : public TempEnvTest {
protected:
  void SetUp() override {
    TempEnvTest::SetUp();
    Reset();
  }
  void Reset() {
    Rec = {};
    Key = {};
    Rec.Typecode = 128;
    Rec.Text = QStringLiteral("Substation A");
    Rec.TextAttr = {2, QStringLiteral("Arial"), 10, 16, 0x000000, 4660, 0};
    Key.TextRecType = 2;
    Key.TextStateId = 3;
    TText::MeasureTextRecord(Rec);
  }
  void TearDown() override {
    SetTextProperties(nullptr);
    TempEnvTest::TearDown();
  }
  // Works the dialog, then presses the button; the result of EditNetworkText.
  bool Edit(const std::function<void(QDialog &)> &work, const char *button, const TTextLevelPlace &place) {
    TModalDialogAnswerer answerer([&](QDialog &dialog) {
      if (work)
        work(dialog);
      Control<QPushButton>(dialog, button)->click();
    });
    return EditNetworkText(Rec, Key, nullptr, place, Changed);
  }
  TDrawElementRec Rec;
  TElementHeaderRec Key;
  bool Changed = true;
  const TTextLevelPlace NoResults{3, 0, 0, 0};
  const TTextLevelPlace WithResults{3, 2, 5, 1};
};

} // namespace

TEST_F(TextEditNetworkDialogTest, EachLevelGivesItsKey) {
  struct TCase {
    const char *Button;
    int StateId, StudyType, StudySeq, StudyStage;
  };
  const TCase cases[] = {{"NetworkLevel", 0, 0, 0, 0}, {"DatastateLevel", 3, 0, 0, 0}, {"ResultsLevel", 3, 2, 5, 1}};
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.Button);
    Reset();
    ASSERT_TRUE(Edit([&](QDialog &d) { Control<QRadioButton>(d, c.Button)->click(); }, "OK", WithResults));
    EXPECT_EQ(Changed, QString(c.Button) != "DatastateLevel");
    EXPECT_EQ(Rec.TextAttr.RecType, Key.TextRecType);
    EXPECT_EQ(Key.TextStateId, c.StateId);
    EXPECT_EQ(Key.TextStudyType, c.StudyType);
    EXPECT_EQ(Key.TextStudySeq, c.StudySeq);
    EXPECT_EQ(Key.TextStudyStage, c.StudyStage);
  }
}

TEST_F(TextEditNetworkDialogTest, WithoutShownResultsTheResultsLevelCannotBeChosen) {
  bool enabled = true;
  Edit([&](QDialog &d) { enabled = Control<QRadioButton>(d, "ResultsLevel")->isEnabled(); }, "OK", NoResults);
  EXPECT_FALSE(enabled);
  Edit([&](QDialog &d) { enabled = Control<QRadioButton>(d, "ResultsLevel")->isEnabled(); }, "OK", WithResults);
  EXPECT_TRUE(enabled);
}

TEST_F(TextEditNetworkDialogTest, CancelAndAnUntouchedOkChangeNothing) {
  EXPECT_FALSE(Edit([](QDialog &d) { Control<QLineEdit>(d, "Edit1")->setText("Other"); }, "Cancel", NoResults));
  EXPECT_FALSE(Changed);
  EXPECT_EQ(Rec.Text, "Substation A");
  EXPECT_TRUE(Edit(nullptr, "OK", NoResults));
  EXPECT_FALSE(Changed);
  EXPECT_EQ(Rec.TextAttr.FontName, "Arial");
  EXPECT_EQ(Rec.TextAttr.Size, 10);
}

// A property's name in brackets is measured as the property's value where it has one.
TEST_F(TextEditNetworkDialogTest, AChangedTextIsMeasuredWithItsPropertiesExpanded) {
  MarkProgramInstalledIn(Root() + "/kavro");
  TQelAppProperty properties(QStringLiteral("KAVRO"));
  properties.AddProperty(QStringLiteral("Zone"), QStringLiteral("Zone name"), true,
                         QStringLiteral("North Feeder Zone, 11 kV switchboard"));
  const auto measured = [this](const QString &text) {
    TDrawElementRec copy = Rec;
    copy.Text = text;
    TText::MeasureTextRecord(copy);
    return copy.Width;
  };
  for (bool withProperties : {true, false}) {
    SCOPED_TRACE(withProperties);
    Reset();
    SetTextProperties(nullptr);
    const int asWritten = measured("[Zone]");
    SetTextProperties(withProperties ? &properties : nullptr);
    ASSERT_TRUE(Edit([](QDialog &d) { Control<QLineEdit>(d, "Edit1")->setText("[Zone]"); }, "OK", NoResults));
    EXPECT_TRUE(Changed);
    EXPECT_EQ(Rec.Text, "[Zone]");
    EXPECT_EQ(Rec.Width, withProperties ? measured("North Feeder Zone, 11 kV switchboard") : asWritten);
    if (withProperties)
      EXPECT_GT(Rec.Width, asWritten);
  }
}
