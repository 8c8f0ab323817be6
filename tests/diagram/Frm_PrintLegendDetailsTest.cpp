/*
 * Drives the title block form for profile 1 through its edits and buttons, then checks the form,
 * the global ProgramSettings and the stored profile against each other. Building the form loads
 * the profile into ProgramSettings and fills the edits from there; SaveLegendDetails carries the
 * edits back to the profile. Because ProgramSettings outlives a form, tests blank a setting before
 * reloading, so that a value seen afterwards must have come from the profile. The last test
 * reaches the same edits through the PDF form's modal dialog.
 */
#include "diagram/Frm_PrintLegendDetails.h"

#include "components/reports/FrmPdfSaveWithOptions.h"
#include "foundation/ProgramSettings.h"
#include "foundation/QelAppRegistry.h"
#include "foundation/Utils.h"
#include "office/foundation/qvRegistry.h"
#include "tests/support/ConfigTablesFixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QTimer>

#include <QFocusEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

// The title block of profile 1 edited in a host panel.
class Frm_PrintLegendDetailsTest : public ConfigTablesTest {
protected:
  void SetUp() override {
    ConfigTablesTest::SetUp();
    AddProfileRow(1, "Supervisor");
  }
  // Each call replaces Host, so a form from an earlier call must be destroyed first; the inner
  // block of the save test sees to that.
  std::unique_ptr<TFrm_PrintLegendDetails> Make() {
    Host = std::make_unique<QWidget>();
    Host->resize(482, 211);
    auto form = std::make_unique<TFrm_PrintLegendDetails>(Host.get(), 1, nullptr);
    return form;
  }
  // Delivers the event straight to the edit, so the result does not hang on the platform
  // activating a window. sendEvent returns after handling, which lets the event live on the stack.
  static void Focus(QWidget *edit, QEvent::Type type) {
    QFocusEvent event(type);
    QCoreApplication::sendEvent(edit, &event);
  }

  std::unique_ptr<QWidget> Host;
};

} // namespace

TEST_F(Frm_PrintLegendDetailsTest, DefaultsReplaceTitleAndProjectLinesOnly) {
  auto form = Make();
  form->Ed_Title->setText("Old title");
  // The third project line has no default text: the button empties it instead of leaving it alone.
  form->Ed_Project3->setText("Third");
  form->Ed_DrawingNumber->setText("D-1");
  form->Ed_Drawn->setText("AB");
  form->But_Defaults->click();
  EXPECT_EQ(form->Title(), "Network Name: [NetworkName]");
  EXPECT_EQ(form->Project1(), "[DataStateName]");
  EXPECT_EQ(form->Project2(), "[StudyName]");
  EXPECT_EQ(form->Project3(), "");
  EXPECT_EQ(form->DrawingNumber(), "D-1");
  EXPECT_EQ(form->DrawnBy(), "AB");
}

TEST_F(Frm_PrintLegendDetailsTest, TitleOfEightyCharactersSurvivesASave) {
  // 79 + 1 = 80 characters. The closing E shows that the 80th is kept, while the X typed after it
  // is refused.
  const QString title = QString("T").repeated(79) + "E";
  {
    auto form = Make();
    form->Ed_Title->clear();
    QTest::keyClicks(form->Ed_Title, title + "X");
    EXPECT_EQ(form->Title(), title);
    form->SaveLegendDetails();
  }
  ProgramSettings.PrintTitle = QString();
  auto again = Make();
  EXPECT_EQ(again->Title(), title);
}

TEST_F(Frm_PrintLegendDetailsTest, DrawingNumberIsCutAtThirtyByItsEdit) {
  // Forty characters go to the profile without passing through an edit. The setting loads all 40,
  // and the edit shows the first 30, three repeats.
  ProgramSettings.DrawingNumber = QString("1234567890").repeated(4);
  SaveTitleBlockToProfile(1);
  ProgramSettings.DrawingNumber = QString();
  auto form = Make();
  EXPECT_EQ(ProgramSettings.DrawingNumber.Text().size(), 40);
  EXPECT_EQ(form->DrawingNumber(), QString("1234567890").repeated(3));
}

TEST_F(Frm_PrintLegendDetailsTest, PropertyButtonFollowsTheEditEntered) {
  auto form = Make();
  Host->show();
  EXPECT_TRUE(form->But_Property->isHidden());
  Focus(form->Ed_Project2, QEvent::FocusIn);
  EXPECT_FALSE(form->But_Property->isHidden());
  EXPECT_EQ(form->But_Property->y(), form->Ed_Project2->y());
  EXPECT_EQ(form->But_Property->x(), form->Ed_Project2->x() + form->Ed_Project2->width() + 2);
  EXPECT_EQ(form->ActiveEdit(), form->Ed_Project2);
  Focus(form->Ed_Project2, QEvent::FocusOut);
  EXPECT_TRUE(form->But_Property->isHidden());
  // Leaving the edit hides the button but does not forget which edit was entered last.
  EXPECT_EQ(form->ActiveEdit(), form->Ed_Project2);
  // The initials are no property's place.
  Focus(form->Ed_Drawn, QEvent::FocusIn);
  EXPECT_TRUE(form->But_Property->isHidden());
}

TEST_F(Frm_PrintLegendDetailsTest, NothingReachesTheProfileWithoutASave) {
  {
    auto form = Make();
    form->Ed_Title->setText("Unsaved");
  }
  ProgramSettings.PrintTitle = QString();
  LoadTitleBlockFromProfile(1);
  EXPECT_EQ(ProgramSettings.PrintTitle.Text(), "");
}

// The diagram PDF form edits its legend in this same form: what is kept reaches the profile
// and comes back as the form's legend; Cancel leaves both.
TEST_F(Frm_PrintLegendDetailsTest, PdfFormEditsItsLegendInTheSharedForm) {
  InstallPdfLegendDetails();
  {
    // The program's properties, which fill the legend's names, stand on the product's key.
    TqvRegistry machine(pkLocalMachine, raAll);
    machine.SetCurSubKey(QString::fromLatin1(QelCompanyKey) + TKavroRegistry::ProductKeyName);
    machine.WriteString("Configuration Directory", GetConfigurationFolder());
  }
  TFrm_PdfSaveWithOptions pdf;
  pdf.ChkB_IncludeLegend->click();
  const struct {
    bool Keep;
    const char *Typed;
    const char *Expected;
  } cases[] = {{true, "Substation A", "Substation A"}, {false, "Never kept", "Substation A"}};
  // Order matters: the cancelled second case expects the title kept by the first.
  for (const auto &c : cases) {
    // Queued before the click below, which blocks while the modal dialog is open; the dialog's own
    // event loop runs this lambda, so its captured references are still alive.
    QTimer::singleShot(0, [&] {
      QWidget *dialog = QApplication::activeModalWidget();
      ASSERT_NE(dialog, nullptr);
      auto *title = dialog->findChild<QLineEdit *>("Ed_Title");
      ASSERT_NE(title, nullptr);
      title->setText(c.Typed);
      auto *buttons = dialog->findChild<QDialogButtonBox *>();
      buttons->button(c.Keep ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel)->click();
    });
    pdf.But_LegendDetails->click();
    EXPECT_EQ(pdf.Legend.Title, c.Expected) << c.Typed;
    EXPECT_EQ(ProgramSettings.PrintTitle.Text(), c.Expected) << c.Typed;
  }
}
