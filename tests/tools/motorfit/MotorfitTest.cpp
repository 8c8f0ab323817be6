#include "tools/motorfit/Motorfit.h"

#include "components/ValidatedEdits.h"
#include "foundation/WindowsInfo.h"
#include "harmonics/controls/IMChartPanel.h"
#include "library/check/LibSelect.h"
#include "tests/support/LibImportFixture.h"
#include "tests/support/PdfTools.h"
#include "tests/support/ReportPreviews.h"
#include "tests/support/ScopedCLocale.h"
#include "tests/support/SourcePaths.h"
#include "tests/support/TabSeparatedCases.h"
#include "tests/support/ToolsDataPath.h"

#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include <cmath>
#include <memory>

namespace {

constexpr int InductionMachineKeys = 7;

// Motorfit's window over a library "Lib" in the test's folder, which the library selector
// chooses; boxes are recorded and answered at once.
class MotorfitTest : public LibImportTest {
protected:
  void SetUp() override {
    LibImportTest::SetUp();
    FChooser = LibraryChooser();
    LibraryChooser() = [this](QString &name, QString &folder, bool) {
      name = QStringLiteral("Lib");
      folder = LibFolder + "/";
      return true;
    };
    Window = std::make_unique<TFrmMotorfit>();
    Window->show();
  }
  void TearDown() override {
    Window.reset();
    LibraryChooser() = FChooser;
    LibImportTest::TearDown();
  }
  void EnterInputs(const QStringList &AValues) {
    const TqvFloatEdit *edits[] = {Window->Ed_Is, Window->Ed_Ts, Window->Ed_Tp, Window->Ed_sp};
    for (int i = 0; i < 4; ++i)
      const_cast<TqvFloatEdit *>(edits[i])->setText(AValues.value(i));
  }
  // The library page of the Part's example: key M1, 1 MVA, 0.8 MW, 0.415 kV, 50 Hz, inertia 0.5.
  void EnterLibraryData(int AInertiaUnits = 0) {
    Window->But_FileSelect->click();
    Window->Ed_LibKey->setText("M1");
    Window->Ed_MVA->setText("1");
    Window->Ed_MW->setText("0.8");
    Window->Ed_kV->setText("0.415");
    Window->Cb_InertiaUnits->setCurrentIndex(AInertiaUnits);
    Window->Cb_InertiaUnitsChange();
    Window->Ed_Inertia->setText("0.5");
  }
  std::vector<double> Impedances() const {
    std::vector<double> values;
    for (int i = 0; i < TFrmMotorfit::ImpedanceCount; ++i)
      values.push_back(Window->Impedance(TFrmMotorfit::TImpedance(i)));
    return values;
  }
  std::vector<QString> BoxTexts() { return Boxes.Texts(); }

  TScopedCLocale Locale;
  std::unique_ptr<TFrmMotorfit> Window;

private:
  std::function<bool(QString &, QString &, bool)> FChooser;
};

// Each case: the four inputs, then Rs, Xs, Xm, Xrs, Rrs, Xrr, Rrr as stored after the derivation
// and as taken over from the edits on arrival on page 2 (hand-derived, see the data's README).
TEST_F(MotorfitTest, TheDerivationGivesTheHandDerivedImpedances) {
  const std::vector<QStringList> cases =
      TabSeparatedCases(QString::fromUtf8(sourcepaths::ToolsData()) + "/motorfit_derivation.txt");
  ASSERT_EQ(cases.size(), 2u);
  for (const QStringList &cells : cases) {
    ASSERT_EQ(cells.size(), 19) << cells.join('\t').toStdString();
    SCOPED_TRACE(cells[18].toStdString());
    Window = std::make_unique<TFrmMotorfit>();
    EnterInputs(cells.mid(0, 4));
    ASSERT_TRUE(Window->DeriveValues());
    for (int i = 0; i < TFrmMotorfit::ImpedanceCount; ++i)
      EXPECT_DOUBLE_EQ(Window->Impedance(TFrmMotorfit::TImpedance(i)), cells[4 + i].toDouble()) << "derived " << i;
    ASSERT_TRUE(Window->AcceptDerivedValues());
    for (int i = 0; i < TFrmMotorfit::ImpedanceCount; ++i)
      EXPECT_DOUBLE_EQ(Window->Impedance(TFrmMotorfit::TImpedance(i)), cells[11 + i].toDouble()) << "shown " << i;
    EXPECT_TRUE(Window->But_PrintGraphs->isEnabled());
  }
  EXPECT_TRUE(BoxTexts().empty());
}

// The circuit of the Part's example drawn against speed: at standstill the current and torque
// of the circuit with the magnetising branch, and the torque's peak at the speed given.
TEST_F(MotorfitTest, TheProfilesAreThoseOfTheDerivedCircuit) {
  EnterInputs({"5", "1.5", "2.5", "0.8"});
  // Enter in an edit presses Next, the window's default button.
  QTest::keyClick(Window->Ed_sp, Qt::Key_Return);
  ASSERT_EQ(Window->Page(), TFrmMotorfit::pgOutputs);
  const TIMProfiles &profiles = Window->ChartPanel().Profiles();
  ASSERT_EQ(profiles.Slip(1), 1);
  EXPECT_NEAR(profiles.Current(1).Magnitude(), 4.86518, 1e-4);
  EXPECT_NEAR(profiles.Torque(1), 1.31257, 1e-4);
  // Up to the breakpoint slip of 0.2 the rotor keeps its running values: there the torque is
  // the hand figure's; beyond it the rotor resistance rises, and the peak with it, short of the
  // catalogue's breakdown torque.
  int breakpoint = 1, peak = 1;
  for (int i = 1; i <= TIMProfiles::PointCount; ++i) {
    if (breakpoint == 1 && profiles.Slip(i) <= 0.2)
      breakpoint = i;
    if (profiles.Slip(i) > 0 && profiles.Torque(i) > profiles.Torque(peak))
      peak = i;
  }
  ASSERT_NEAR(profiles.Slip(breakpoint), 0.2, 2.0 / TIMProfiles::PointCount);
  EXPECT_NEAR(profiles.Torque(breakpoint), 2.33975, 3e-3);
  EXPECT_GE(profiles.Torque(peak), profiles.Torque(breakpoint));
  EXPECT_LT(profiles.Torque(peak), 2.5);
  EXPECT_GT(profiles.Slip(peak), 0.2);
}

TEST_F(MotorfitTest, ThePageChecksRefuseAndKeepThePage) {
  struct Case {
    QStringList Inputs;
    std::vector<QString> Boxes;
  } cases[] = {
      {{"5", "1.5", "2.5", "1"}, {"Please ensure that the speed at peak torque is less than 1.0."}},
      {{"0", "1.5", "2.5", "1.2"},
       {"Please ensure that locked rotor current is greater than 0",
        "Please ensure that the speed at peak torque is less than 1.0."}},
      {{"5", "", "2.5", "0.8"}, {"Please ensure that locked rotor torque is greater than 0"}},
      // Xrr = 1/(2 x 7) - 0.08 < 0: the stationary rotor values pass first.
      {{"5", "1.5", "7", "0.8"}, {"Please ensure that running rotor reactance is greater than 0"}},
      {{"13", "1.5", "2.5", "0.8"}, {"Please ensure that stationary rotor reactance is greater than 0"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Inputs.join(' ').toStdString());
    Window = std::make_unique<TFrmMotorfit>();
    Boxes.Clear();
    EnterInputs(c.Inputs);
    Window->But_Next->click();
    EXPECT_EQ(BoxTexts(), c.Boxes);
    EXPECT_NE(Window->Page(), TFrmMotorfit::pgLibData);
    EXPECT_FALSE(Window->Page() == TFrmMotorfit::pgOutputs && Window->But_PrintGraphs->isEnabled());
  }
  EXPECT_EQ(Window->Ed_Z[TFrmMotorfit::imXrs]->text(), "0") << "a negative value shows as 0";
}

TEST_F(MotorfitTest, BackAndNextKeepEditedValuesUntilAnInputChanges) {
  EnterInputs({"5", "1.5", "2.5", "0.8"});
  Window->But_Next->click();
  Window->Ed_Z[TFrmMotorfit::imXm]->setText("2.5");
  Window->But_Refresh->click();
  EXPECT_EQ(Window->Impedance(TFrmMotorfit::imXm), 2.5);
  Window->But_Back->click();
  ASSERT_EQ(Window->Page(), TFrmMotorfit::pgInputs);
  Window->But_Next->click();
  EXPECT_EQ(Window->Impedance(TFrmMotorfit::imXm), 2.5);
  Window->But_Back->click();
  Window->Ed_Tp->setText("2");
  Window->But_Next->click();
  EXPECT_EQ(Window->Impedance(TFrmMotorfit::imXm), 3);
  EXPECT_DOUBLE_EQ(Window->Impedance(TFrmMotorfit::imXrr), 0.17);
}

TEST_F(MotorfitTest, TheLibraryPageIsCheckedInTurn) {
  EnterInputs({"5", "1.5", "2.5", "0.8"});
  Window->But_Next->click();
  Window->But_Next->click();
  ASSERT_EQ(Window->Page(), TFrmMotorfit::pgLibData);
  EXPECT_EQ(Window->But_Next->text(), "Save");
  struct Case {
    const char *What;
    std::function<void()> Change;
    QString Box;
  } cases[] = {
      {"no library", [] {}, "Please select a library to add your data to."},
      {"no key", [this] { Window->But_FileSelect->click(); }, "Please specify the library key name."},
      {"no inertia units", [this] { Window->Ed_LibKey->setText("M1"); }, "Please specify how the inertia is defined."},
      {"rating equal to the power rating",
       [this] {
         Window->Cb_InertiaUnits->setCurrentIndex(0);
         Window->Ed_MVA->setText("0.8");
         Window->Ed_MW->setText("0.8");
       },
       "Please ensure that rating (MVA) is greater than 0.8"},
      {"no voltage", [this] { Window->Ed_MVA->setText("1"); }, "Please ensure that voltage rating is greater than 0"},
      {"no inertia", [this] { Window->Ed_kV->setText("0.415"); }, "Please ensure that inertia is greater than 0"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.What);
    c.Change();
    Boxes.Clear();
    EXPECT_FALSE(Window->LibraryDataValid());
    EXPECT_EQ(BoxTexts(), std::vector<QString>{c.Box});
  }
  EXPECT_EQ(Window->Ed_LibName->text(), LibFolder + "/Lib");
}

TEST_F(MotorfitTest, TheInertiaUnitsNameTheEditAndGoIntoTheKey) {
  struct Case {
    int Entry;
    QString Label;
    QString Field;
  } cases[] = {{0, "Inertia Constant, H:", "1"}, {5, "Inertia (kg.m²):", "6"}, {12, "Inertia (kg.m²):", "13"}};
  EnterInputs({"5", "1.5", "2.5", "0.8"});
  ASSERT_TRUE(Window->DeriveValues());
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Entry);
    EnterLibraryData(c.Entry);
    EXPECT_EQ(Window->Lab_Inertia->text(), c.Label);
    EXPECT_EQ(Window->ImportLines().value(1).split(',').value(14), c.Field);
  }
  EXPECT_EQ(Window->Cb_InertiaUnits->count(), 13);
  EXPECT_EQ(Window->Cb_InertiaUnits->itemText(12), "12 Pole GR²");
}

// The Part's example all the way: derived, printed, and saved as key M1 into the library.
TEST_F(MotorfitTest, TheExampleIsPrintedAndSavedAsANewLibraryKey) {
  EnterInputs({"5", "1.5", "2.5", "0.8"});
  Window->But_Next->click();
  ASSERT_TRUE(Window->But_PrintGraphs->isEnabled());
  QDir().mkpath(QString::fromLatin1(sourcepaths::RenderDir()));
  const QString pdf = QString::fromLatin1(sourcepaths::RenderDir()) + "/motorfit_print.pdf";
  QFile::remove(pdf);
  const TShownPreview shown = ShownPreview([&] { Window->But_PrintGraphs->click(); }, pdf);
  EXPECT_EQ(shown.Caption, "Print Preview - Induction Machine Data Modeller Graphs");
  EXPECT_EQ(shown.Pages, 1);
  EXPECT_TRUE(QFile::exists(pdf));
  if (PdfToolsAvailable()) {
    // Without blanks: a value close beside its caption reads as one word.
    const QString text = PdfText(pdf).remove(QRegularExpression(QStringLiteral("\\s")));
    for (const char *expected : {"InductionMachineDataModellerGraphs", "CurrentvsSpeed", "TorquevsSpeed",
                                 "PowerFactorvsSpeed", "StatorResistance0.005", "MagnetisingReactance3",
                                 "StationaryRotorResistance0.06", "RunningRotorResistance0.04", "Page1"})
      EXPECT_TRUE(text.contains(QLatin1String(expected))) << expected << "\n" << text.toStdString();
  }

  Window->But_Next->click();
  EnterLibraryData();
  Boxes.Clear();
  Window->But_Next->click();
  EXPECT_EQ(BoxTexts(), std::vector<QString>{"Data successfully saved to KAVRO library"});
  EXPECT_EQ(Window->Page(), TFrmMotorfit::pgLibData);

  // The file is left in the user's private work folder, its lines ended by CR LF.
  QFile written(QDir(TWindowsInfo().TempFolder()).filePath("IMLibData.csv"));
  ASSERT_TRUE(written.open(QIODevice::ReadOnly));
  const QStringList lines = QString::fromLatin1(written.readAll()).split("\r\n");
  ASSERT_EQ(lines.size(), 3);
  EXPECT_TRUE(lines[2].isEmpty());
  EXPECT_EQ(lines[0], "KAVRO library import file,3.3.0," + QDate::currentDate().toString("dd/MM/yyyy"));
  EXPECT_EQ(lines[1], "IndMachine,M1,,,,,,,,1,1,0.8,0.415,50,1,0.5,1,0.005,0.08,3,0,0.06,0.12,0.04,0.12");
  const int key = KeyIdOf(InductionMachineKeys, "M1");
  ASSERT_GT(key, 0) << Window->Memo1->toPlainText().toStdString();
  const std::unique_ptr<TTable> row = DataRow(key);
  const std::pair<int, double> reals[] = {{1, 1},     {2, 0.8},  {3, 0.415}, {4, 50},   {5, 0.005}, {6, 0.08},
                                          {7, 3},     {8, 0.06}, {9, 0.12},  {10, 0.04}, {11, 0.12}, {13, 0.5}};
  for (const auto &[column, value] : reals)
    EXPECT_NEAR(row->FieldByName(QStringLiteral("REALVAL%1").arg(column)).AsFloat(), value, 1e-6) << column;

  // Saved again with another inertia: the library holds the name, and the importer asks what
  // to do with the key.
  Window->Ed_Inertia->setText("0.6");
  Window->But_Next->click();
  EXPECT_EQ(Asked, QStringList{"M1"});
}

} // namespace
