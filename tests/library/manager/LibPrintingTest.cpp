#include "library/manager/LibPrinting.h"

#include "components/reports/FrmPdfSave.h"
#include "foundation/ProgramSettings.h"
#include "library/core/LibraryKeys.h"
#include "protection/models/core/CbLibData.h"
#include "tests/support/LibraryFormFixture.h"
#include "tests/support/MsNetDeviceFixture.h"
#include "tests/support/ModalDialogs.h"
#include "tests/support/PdfTools.h"
#include "tests/support/RecordedShell.h"
#include "tests/support/SourcePaths.h"
#include "protection/models/core/MpCurveData.h"
#include "platform/tables/Table.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QWidget>

// Keys of the library "Lib" written as a PDF through the PDF save form, answered as a user
// answers it, and read back with the poppler tools. The written report is opened through the
// recorded shell, never the desktop's: a viewer started, or its failure told in a box, would
// outlive the test.
class LibPrintingTest : public LibraryFormTest {
protected:
  TRecordedShell Shell;
  void SetUp() override {
    LibraryFormTest::SetUp();
    if (!PdfToolsAvailable())
      GTEST_SKIP() << "poppler-utils are not installed";
  }
  QString PrintToPdf(const QList<int> &keys, QWidget *caller = nullptr) {
    const QString file = Root() + "/keys.pdf";
    TModalDialogAnswerer answerer([&file, caller](QDialog &dialog) {
      if (caller)
        EXPECT_FALSE(caller->isEnabled()) << "the calling window waits for the report";
      if (auto *form = qobject_cast<TFrm_PdfSave *>(&dialog)) {
        form->Ed_FileName->setText(file);
        form->But_OK->click();
      }
    });
    PrintLibraryKeys("Lib", LibFolder(), keys, 2, caller);
    return file;
  }
  // A live key of one version with its main data row and any further rows.
  void AddKind(int id, const QString &name, int typeCode, int subClass, const TValues &main,
               const std::vector<TValues> &more = {}) {
    AddKey(LibFolder(), "Lib", id, name, typeCode, subClass, 1, name + " description");
    AddData(LibFolder(), "Lib", id, 1, 0, typeCode, subClass, main);
    for (size_t n = 0; n < more.size(); ++n)
      AddData(LibFolder(), "Lib", id, 1, int(n + 1), typeCode, subClass, more[n]);
  }
  // Circuit breaker ACB<id> of 630 A at 0.415 kV with its first short-circuit ratings of
  // (0.415, 50, 40), (0.69, 36, 30), (1, 20, 15), (3.3, 10, 8), (11, 5, 4) and trip units TU1,
  // TU2, ...
  void AddBreaker(int id, int ratings, int tripUnits) {
    TTable keys(TDatabase(LibFolder()), "Lib_KT.DB"), data(TDatabase(LibFolder()), "Lib_LD.DB");
    keys.Open();
    data.Open();
    TCbLibData breaker;
    breaker.KeyId = id;
    breaker.KeyVersion = 1;
    breaker.Name = QStringLiteral("ACB%1").arg(id);
    breaker.RatedCurrent = 630;
    breaker.RatedVoltage = 0.415;
    const double rated[][3] = {{0.415, 50, 40}, {0.69, 36, 30}, {1, 20, 15}, {3.3, 10, 8}, {11, 5, 4}};
    for (int n = 0; n < ratings; ++n)
      breaker.CurrentRatings.AddRating(rated[n][0], rated[n][1], rated[n][2]);
    for (int n = 1; n <= tripUnits; ++n) {
      auto combination = std::make_unique<TCbTripUnit>();
      combination->SetName(QStringLiteral("TU%1").arg(n));
      combination->SetDescription(QStringLiteral("set %1").arg(n));
      breaker.TripUnits.AddCombination(std::move(combination));
    }
    keys.Append();
    data.Append();
    breaker.Save(keys, data, TLibraryWriter{QStringLiteral("tester")});
  }
  // The caption and the value stand on one line of the page.
  static bool Holds(const QString &text, const QString &caption, const QString &value) {
    return text.contains(QRegularExpression(QRegularExpression::escape(caption) + QStringLiteral("[ ]+") +
                                            QRegularExpression::escape(value) + QStringLiteral("(\\s|$)")));
  }
};

TEST_F(LibPrintingTest, OnlyLiveKeysPrintWithTheirCurrentVersionUnderTheLibraryHeader) {
  AddLineKey(2, "OHL100", {{"REALVAL1", 0.35}, {"REALVAL4", 11.0}, {"INTVAL1", 2}, {"REALVAL6", 0.42}});
  AddLineKey(3, "GONE", {{"REALVAL1", 0.5}}, 1, KeyStatusDeleted);
  // Version 2 is the key's current one: its values print, not the first version's.
  AddLineKey(4, "CAB185", {{"REALVAL1", 0.32}}, 2, KeyStatusLive, 3);
  {
    TTable data(TDatabase(LibFolder()), "Lib_LD.DB");
    data.Open();
    ASSERT_TRUE(data.FindKey({4, 2, 0}));
    data.Edit();
    data.FieldByName("REALVAL1").SetAsFloat(0.29);
    data.Post();
  }
  QWidget caller;
  const QString file = PrintToPdf({4, 2, 3}, &caller);
  const QString text = PdfText(file);
  EXPECT_TRUE(caller.isEnabled());
  for (const char *expected : {"KAVRO Library Data", "Library Name:", "Library Path:", "Line Data:", "Cable Data:", "Page 1",
                               "Produced on KAVRO Software from Quarnel"})
    EXPECT_TRUE(text.contains(expected)) << expected << "\n" << text.toStdString();
  EXPECT_TRUE(Holds(text, "Library Key:", "OHL100"));
  EXPECT_TRUE(Holds(text, "Library Description:", "OHL100 line"));
  EXPECT_TRUE(Holds(text, "Current rating 1 (kA):", "0.35"));
  EXPECT_TRUE(Holds(text, "Rated voltage (kV):", "11"));
  // Impedances entered in ohms: the second value is X in ohms.
  EXPECT_TRUE(Holds(text, "X (ohm/unit length):", "0.42")) << text.toStdString();
  EXPECT_TRUE(Holds(text, "Current rating 1 (kA):", "0.29"));
  EXPECT_FALSE(text.contains("GONE"));
  EXPECT_FALSE(text.contains("0.32"));
}

TEST_F(LibPrintingTest, EachKindPrintsInItsSectionWithTheCaptionsOfItsOptions) {
  struct TCase {
    int TypeCode, SubClass;
    TValues Values;
    const char *Header, *Caption, *Value;
  } cases[] = {
      {9, 2, {{"REALVAL3", 4.5}, {"REALVAL4", 0.9}}, "Shunt Load Data:", "Power factor:", "0.9"},
      {9, 14, {{"REALVAL5", 0.25}}, "Shunt Load Data:", "R0 (p.u.):", "0.25"},
      {3, 0, {{"INTVAL1", 3}, {"REALVAL5", 0.011}}, "Cable Data:", "R (p.u./unit length):", "0.011"},
      {18, 0, {{"INTVAL1", 0}, {"REALVAL4", 80.0}}, "Mechanical Load Data:", "Speed S1 (%):", "80"},
      {18, 0, {{"INTVAL1", 2}}, "Mechanical Load Data:", "Load model:", "Torque proportional to speed (inertia only)"},
      {14, 0, {{"INTVAL1", 2}, {"REALVAL4", 470.0}}, "Series Element Data:", "C (uF):", "470"},
      {13, 0, {}, "Govenor Data:", "Library Key:", "K13"},
      {12, 0, {}, "Automatic Voltage Regulator Data:", "Library Key:", "K12"},
      {8, 0, {{"INTVAL1", 1}, {"INTVAL5", 2}, {"REALVAL13", 0.18}}, "Synchronous Machine Data:", "X'' (p.u.):", "0.18"},
      {8, 0, {{"INTVAL1", 1}}, "Synchronous Machine Data:", "Machine type:", "Motor"},
      {7, 0, {{"INTVAL2", 1}, {"REALVAL7", 3.2}}, "Induction Machine Data:", "Xm (p.u.):", "3.2"},
      {5, 0, {{"REALVAL3", 1.25}}, "Tap Changer Data:", "Tap increment (%):", "1.25"},
      {11, 11, {{"REALVAL2", 0.415}}, "Protection Device Data:", "Rated voltage (kV):", "0.415"},
      {11, 13, {{"INTVAL3", 3}}, "Protection Device Data:", "Number of closures:", "3"},
      {11, 4000, {{"REALVAL4", 1.5}}, "Protection Device Data:", "Log offset:", "1.5"},
  };
  int id = 2;
  for (const TCase &c : cases) {
    SCOPED_TRACE(QString("%1/%2 %3").arg(c.TypeCode).arg(c.SubClass).arg(c.Caption).toStdString());
    const QString name = QStringLiteral("K%1").arg(c.TypeCode);
    AddKind(id, name, c.TypeCode, c.SubClass, c.Values);
    const QString text = PdfText(PrintToPdf({id}));
    ++id;
    EXPECT_TRUE(text.contains(c.Header)) << text.toStdString();
    EXPECT_TRUE(Holds(text, "Library Key:", name));
    EXPECT_TRUE(Holds(text, c.Caption, c.Value)) << text.toStdString();
  }
}

TEST_F(LibPrintingTest, SectionsFollowTheReportsOrderEachOnANewPage) {
  AddLineKey(2, "OHL100");
  AddKind(3, "SHUNT1", 9, 1, {});
  AddKind(4, "TAP1", 5, 0, {});
  const QString file = PrintToPdf({2, 3, 4});
  // Shunts come first although their type code is the higher; each header starts a page.
  EXPECT_TRUE(PdfPageText(file, 1).contains("Shunt Load Data:"));
  EXPECT_TRUE(PdfPageText(file, 2).contains("Line Data:"));
  EXPECT_TRUE(PdfPageText(file, 3).contains("Tap Changer Data:"));
  EXPECT_TRUE(PdfPageText(file, 3).contains("Library Name:")) << "the page header repeats";
}

TEST_F(LibPrintingTest, ADeletedKeyHeadsNoSectionAndNoLiveKeyStillGivesHeaderAndFooter) {
  AddLineKey(2, "OHL100");
  AddKey(LibFolder(), "Lib", 3, "CAB1", 3, 0, 1, "gone", KeyStatusDeleted);
  AddData(LibFolder(), "Lib", 3, 1, 0, 3, 0, {});
  const QString text = PdfText(PrintToPdf({2, 3}));
  EXPECT_TRUE(text.contains("Line Data:"));
  EXPECT_FALSE(text.contains("Cable Data:")) << "a deleted key's kind prints no empty section";
  EXPECT_FALSE(text.contains("CAB1"));
  const QString none = PdfText(PrintToPdf({3, 99}));
  for (const char *expected : {"KAVRO Library Data", "Library Name:", "Page 1", "Produced on KAVRO Software from"})
    EXPECT_TRUE(none.contains(expected)) << expected << "\n" << none.toStdString();
  EXPECT_FALSE(none.contains("Cable Data:"));
}

TEST_F(LibPrintingTest, ValuesPrintWithFiveSignificantDigitsAndTinyOrEmptyOnesAsZero) {
  AddKind(2, "TAP1", 5, 0, {{"REALVAL1", 0.000004}, {"REALVAL2", 12.345678}, {"REALVAL3", -0.00002}});
  const QString text = PdfText(PrintToPdf({2}));
  EXPECT_TRUE(Holds(text, "Minimum tap (%):", "0")) << text.toStdString();
  EXPECT_TRUE(Holds(text, "Maximum tap (%):", "12.346"));
  EXPECT_FALSE(Holds(text, "Tap increment (%):", "0")) << "only magnitudes below 0.00001 print as 0";
  EXPECT_TRUE(Holds(text, "Additional taps:", "0")) << "an empty value";
}

TEST_F(LibPrintingTest, ATransformerPrintsTheColumnsOfItsOwnWindingsOnly) {
  AddKind(2, "TX3", 4, 3, {{"INTVAL1", 2}},
          {{{"INTVAL1", 1}, {"REALVAL1", 30.0}, {"REALVAL2", 132.0}},
           {{"INTVAL1", 5}, {"REALVAL1", 30.0}, {"REALVAL2", 33.0}},
           {{"INTVAL1", 3}, {"REALVAL1", 10.0}, {"REALVAL2", 11.0}}});
  const QString text = PdfText(PrintToPdf({2}));
  for (const char *column : {"Winding 1", "Winding 2", "Winding 3"})
    EXPECT_TRUE(text.contains(column)) << column;
  EXPECT_FALSE(text.contains("Winding 4"));
  // Units 2 (per cent on the rating) name the impedances in per cent.
  EXPECT_TRUE(text.contains("R (%):"));
  EXPECT_TRUE(text.contains(QRegularExpression("Connection:\\s+YN\\s+ZN\\s+D"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QRegularExpression("Rated voltage \\(kV\\):\\s+132\\s+33\\s+11")));
  // Without a core-type construction the pseudo impedance is left out.
  EXPECT_FALSE(text.contains("Pseudo delta tertiary impedance"));
}

TEST_F(LibPrintingTest, ANameplateTransformerPrintsTheImpedancesItsNameplateGives) {
  ProgramSettings.ResultsNumberDecimals = 3;
  // 1 MVA 11/0.433 kV Dyn11 with Z 6 % at X/R 10: R = 6 / sqrt(101) = 0.597 %, X = 10 R = 5.970 %.
  AddKind(2, "TX1MVA", 4, 2,
          {{"INTVAL1", 2}, {"INTVAL4", 1}, {"INTVAL5", 1}, {"REALVAL5", 6.0}, {"REALVAL6", 10.0}, {"REALVAL7", 6.0},
           {"REALVAL8", 10.0}, {"REALVAL9", 0.5}, {"REALVAL10", 10000.0}},
          {{{"REALVAL1", 1.0}, {"REALVAL2", 11.0}, {"REALVAL3", 0.0}, {"INTVAL1", 3}},
           {{"REALVAL1", 1.0}, {"REALVAL2", 0.433}, {"REALVAL3", -30.0}, {"INTVAL1", 1}}});
  const QString text = PdfText(PrintToPdf({2}));
  ProgramSettings.ResultsNumberDecimals = 0;
  EXPECT_TRUE(text.contains("Transformer Data:"));
  EXPECT_TRUE(Holds(text, "Vector group:", "Dyn11")) << text.toStdString();
  EXPECT_TRUE(Holds(text, "R+ (%):", "0.597")) << text.toStdString();
  EXPECT_TRUE(Holds(text, "X+ (%):", "5.97"));
  EXPECT_TRUE(Holds(text, "Load losses (W):", "10000"));
  EXPECT_FALSE(text.contains("Winding 1")) << "a nameplate key prints in its own section";
}

TEST_F(LibPrintingTest, AnIdmtRelaysEarthColumnTakesThePhaseColumnsPlaceWithoutAPhaseElement) {
  // The phase column stands 472 designer pixels (0.75 point each) right of the 36-point margin,
  // at 390 points; the earth column beside it at 608 pixels, 492 points.
  const auto columns = [](const QString &file, const char *word) {
    QList<double> lefts = PdfWordLefts(file, word);
    // The words of the column titles, not those of the indicators' captions at the margin.
    lefts.removeIf([](double x) { return x < 200; });
    return lefts;
  };
  AddKind(2, "BOTH", 11, 4, {{"REALVAL29", 1.0}, {"INTVAL5", 1}, {"REALVAL2", 0.14}, {"REALVAL4", 13.5}});
  const QString both = PrintToPdf({2});
  ASSERT_EQ(columns(both, "Phase").size(), 1);
  ASSERT_EQ(columns(both, "Earth").size(), 1);
  EXPECT_NEAR(columns(both, "Phase")[0], 390, 0.5);
  EXPECT_NEAR(columns(both, "Earth")[0], 492, 0.5);
  AddKind(3, "EARTH", 11, 4, {{"REALVAL29", 0.0}, {"INTVAL5", 1}, {"REALVAL4", 13.5}});
  const QString earthOnly = PrintToPdf({3});
  EXPECT_TRUE(columns(earthOnly, "Phase").isEmpty());
  ASSERT_EQ(columns(earthOnly, "Earth").size(), 1);
  EXPECT_NEAR(columns(earthOnly, "Earth")[0], 390, 0.5);
}

TEST_F(LibPrintingTest, ABreakerPrintsItsRatingsAndAtMostFiveTripUnitsWithANoteOfTheRest) {
  struct TCase {
    int TripUnits;
    bool Note;
  } cases[] = {{0, false}, {4, false}, {6, true}};
  int id = 2;
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.TripUnits);
    AddBreaker(id, 2, c.TripUnits);
    const QString text = PdfText(PrintToPdf({id++}));
    EXPECT_TRUE(text.contains("Circuit Breaker Data")) << text.toStdString();
    EXPECT_TRUE(Holds(text, "Rated current (A):", "630"));
    EXPECT_TRUE(text.contains(QRegularExpression("0.69\\s+36\\s+30")));
    EXPECT_EQ(text.contains("TU5"), c.TripUnits >= 5);
    EXPECT_FALSE(text.contains("TU6"));
    EXPECT_EQ(text.contains("only the first 5 trip units are displayed"), c.Note);
    EXPECT_EQ(text.contains("opening time of the circuit breaker"), c.TripUnits > 0);
  }
}

// Each of the five rating rows a breaker leaves empty lifts what follows by one 20-pixel line:
// with 2 ratings the trip units stand 60 designer pixels, 45 points, higher than with 5.
TEST_F(LibPrintingTest, ABreakerWithTwoRatingsLiftsItsTripUnitsBySixtyPixels) {
  const auto tripUnitsTop = [this](int id) {
    const QList<QRectF> boxes = PdfWordBoxes(PrintToPdf({id}), "Units");
    return boxes.size() == 1 ? boxes[0].top() : -1.0;
  };
  AddBreaker(2, 5, 1);
  AddBreaker(3, 2, 1);
  const double five = tripUnitsTop(2), two = tripUnitsTop(3);
  ASSERT_GT(five, 0);
  ASSERT_GT(two, 0);
  EXPECT_NEAR(five - two, 45, 0.5);
}

TEST_F(LibPrintingTest, AMultiStageRelayPrintsARowPerStageWithItsSettingsAndRanges) {
  {
    TTable keys(TDatabase(LibFolder()), "Lib_KT.DB"), data(TDatabase(LibFolder()), "Lib_LD.DB");
    keys.Open();
    data.Open();
    auto relay = MakeLibraryDevice(ThreeStageRelaySpec());
    relay->SetSubclass(40);
    relay->KeyId = 2;
    relay->KeyVersion = 1;
    relay->DeviceName = QStringLiteral("MS3");
    const TLibraryWriter writer{QStringLiteral("tester")};
    keys.Append();
    relay->WriteToLibKeyTable(QStringLiteral("tester"), keys, QDate(2026, 1, 1), writer);
    relay->WriteToLibDataTable(data, writer);
  }
  const QString text = PdfText(PrintToPdf({2}));
  EXPECT_TRUE(Holds(text, "Library Key:", "MS3")) << text.toStdString();
  // The standard-inverse stage: a current setting of 1 in 0.05 to 10, a time setting of 0.1.
  EXPECT_TRUE(text.contains(QRegularExpression("I>\\s+I: 1 \\(0.05-10\\)\\s+t: 0.1\\s+\\(0.05-1\\)")))
      << text.toStdString();
  EXPECT_TRUE(text.contains(QRegularExpression("I>>\\s+I: 1 \\(1-1.5\\)")));
  // The instantaneous high-set has no time setting.
  EXPECT_TRUE(text.contains(QRegularExpression("I>>>\\s+I: 10 \\(2-20\\)\\s*\\n")));
}

TEST_F(LibPrintingTest, APreviewStaysOpenUntilTheNextReportOrARecordFormClosesIt) {
  AddLineKey(2, "OHL100");
  AddLineKey(3, "OHL200");
  const auto previews = [] {
    QList<QPointer<QWidget>> windows;
    for (QWidget *w : QApplication::topLevelWidgets())
      if (w->isVisible() && w->windowTitle() == "KAVRO Library Data")
        windows << w;
    return windows;
  };
  QWidget caller;
  PrintLibraryKeys("Lib", LibFolder(), {2}, 1, &caller);
  EXPECT_TRUE(caller.isEnabled());
  const QList<QPointer<QWidget>> first = previews();
  ASSERT_EQ(first.size(), 1);
  // The next report closes the earlier preview before it shows its own.
  PrintLibraryKeys("Lib", LibFolder(), {3}, 1, &caller);
  QCoreApplication::processEvents();
  EXPECT_TRUE(first[0].isNull() || !first[0]->isVisible());
  const QList<QPointer<QWidget>> second = previews();
  ASSERT_EQ(second.size(), 1);
  CloseLibraryPrintPreview();
  QCoreApplication::processEvents();
  EXPECT_TRUE(previews().isEmpty());
}

TEST_F(LibPrintingTest, AnInductionMachinePrintsItsProfilesAndItsRotorCurvesWhenGivenByThem) {
  const TValues motor = {{"INTVAL1", 1},      {"INTVAL2", 1},       {"INTVAL3", 1},       {"INTVAL4", 1},
                         {"REALVAL1", 1.0},   {"REALVAL2", 0.9},    {"REALVAL3", 11.0},   {"REALVAL4", 50.0},
                         {"REALVAL5", 0.01},  {"REALVAL6", 0.1},    {"REALVAL7", 3.0},    {"REALVAL8", 0.05},
                         {"REALVAL9", 0.15},  {"REALVAL10", 0.02},  {"REALVAL11", 0.1},   {"REALVAL13", 0.5}};
  AddKind(2, "IM1", 7, 1, motor);
  TValues twoValues = motor;
  twoValues["INTVAL4"] = 0;
  AddKind(3, "IM2", 7, 1, twoValues);
  {
    TTable rows(TDatabase(LibFolder()), "Lib_LD.DB");
    rows.Open();
    ASSERT_TRUE(rows.FindKey({2, 1, 0}));
    TMpChartData_RR resistance;
    resistance.AddPoint(0, 0.05);
    resistance.AddPoint(100, 0.02);
    resistance.SaveToField(rows, "EXTRADATA1");
    TMpChartData_RX reactance;
    reactance.AddPoint(0, 0.15);
    reactance.AddPoint(100, 0.1);
    reactance.SaveToField(rows, "EXTRADATA2");
    rows.Post();
    // The key row carries the data version it was made in, as the record form writes it.
    TTable keys(TDatabase(LibFolder()), "Lib_KT.DB");
    keys.Open();
    ASSERT_TRUE(keys.FindKey({2}));
    keys.Edit();
    keys.FieldByName("VERSION").SetAsFloat(13);
    keys.Post();
  }
  const QString file = PrintToPdf({2, 3});
  const QString curves = PdfPageText(file, 1);
  for (const char *title : {"Current vs Speed", "Torque vs Speed", "Power Factor vs Speed", "Resistance (pu)",
                            "Reactance (pu)"})
    EXPECT_TRUE(curves.contains(title)) << title;
  const QString noCurves = PdfPageText(file, 2);
  EXPECT_TRUE(noCurves.contains("Torque vs Speed"));
  EXPECT_FALSE(noCurves.contains("Resistance (pu)")) << "the standstill and running values draw no curves";
  QDir().mkpath(sourcepaths::RenderDir());
  EXPECT_FALSE(RenderPdfPages(file, QDir(sourcepaths::RenderDir()).filePath("LibraryReportInductionMachine"), 60).isEmpty());
}
