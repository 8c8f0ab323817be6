#include "library/manager/LibPrintCharts.h"

#include "library/manager/LibPrintSections.h"
#include "library/manager/LibPrinting.h"
#include "platform/tables/Query.h"
#include "protection/models/core/MpCurveData.h"
#include "tests/support/BreakerLibraryKeys.h"
#include "tests/support/LibraryFormFixture.h"

#include <cmath>

// The curves of the protection-device charts of the library print report, worked from a key
// of the library "Lib" as the report reads it: its main data row and its curve rows.
class LibPrintChartsTest : public LibraryFormTest {
protected:
  TLibPrintCurves CurvesOf(int keyId) {
    TTable row(TDatabase(LibFolder()), "Lib_LD.DB");
    row.Open();
    EXPECT_TRUE(row.FindKey({keyId, 1, 0}));
    TLibPrintContext context("Lib", LibFolder());
    return ProtectionDeviceCurves(context, row);
  }
  // Curve row n of a key: two points, current n and 10 n, times 100 s and 1 s.
  void AddCurveRow(int keyId, int subClass, int n) {
    TMpCurveBlock block;
    block.Count = 2;
    block.X[0] = float(n);
    block.X[1] = float(10 * n);
    block.Y[0] = 100;
    block.Y[1] = 1;
    AddData(LibFolder(), "Lib", keyId, 1, n, 11, subClass, {{"EXTRADATA1", block.ToBytes()}});
  }
};

TEST_F(LibPrintChartsTest, AnIdmtRelayDrawsTheStandardInverseCurveOfItsConstants) {
  // Standard inverse, K 0.14 and n 0.02, from 2 to 20 times the setting: at twice the setting
  // t = 0.14 / (2^0.02 - 1) = 10.03 s; at the last of the 50 multiples, 20 / 10^(1/50) = 19.10,
  // t = 0.14 / (19.10^0.02 - 1) = 2.30 s.
  AddKey(LibFolder(), "Lib", 2, "SI", 11, 4, 1);
  AddData(LibFolder(), "Lib", 2, 1, 0, 11, 4,
          {{"REALVAL29", 1.0}, {"INTVAL5", 0}, {"REALVAL2", 0.14}, {"REALVAL3", 0.02}, {"REALVAL6", 20.0},
           {"REALVAL7", 2.0}});
  const TLibPrintCurves curves = CurvesOf(2);
  ASSERT_EQ(curves.Series.size(), 2u);
  EXPECT_TRUE(curves.Series[0].empty()) << "no earth element";
  const auto &phase = curves.Series[1];
  ASSERT_EQ(phase.size(), 50u);
  EXPECT_NEAR(phase.front().x(), 2.0, 1e-9);
  EXPECT_NEAR(phase.front().y(), 10.03, 0.005);
  EXPECT_NEAR(phase.back().x(), 19.10, 0.005);
  EXPECT_NEAR(phase.back().y(), 2.30, 0.005);
  // Both axes run over whole decades: 1 to 100 times the setting, 1 s to 100 s.
  EXPECT_EQ(curves.Bottom.Title, "Multiple of Setting");
  EXPECT_TRUE(curves.Bottom.Logarithmic);
  EXPECT_DOUBLE_EQ(curves.Bottom.Minimum, 1);
  EXPECT_DOUBLE_EQ(curves.Bottom.Maximum, 100);
  EXPECT_DOUBLE_EQ(curves.Left.Minimum, 1);
  EXPECT_DOUBLE_EQ(curves.Left.Maximum, 100);
}

TEST_F(LibPrintChartsTest, ADeviceWithMoreThanTenCurvesDrawsOnlyItsFirstAndLast) {
  struct TCase {
    int Rows;
    std::vector<double> FirstCurrents;
  } cases[] = {{3, {1, 2, 3}}, {10, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}}, {12, {1, 12}}};
  int id = 2;
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.Rows);
    AddKey(LibFolder(), "Lib", id, "FUSE" + QString::number(id), 11, 11, 1);
    AddData(LibFolder(), "Lib", id, 1, 0, 11, 11, {{"INTVAL2", 3}});
    for (int n = 1; n <= c.Rows; ++n)
      AddCurveRow(id, 11, n);
    const TLibPrintCurves curves = CurvesOf(id++);
    ASSERT_EQ(curves.Series.size(), c.FirstCurrents.size());
    for (size_t i = 0; i < curves.Series.size(); ++i) {
      ASSERT_EQ(curves.Series[i].size(), 2u);
      EXPECT_DOUBLE_EQ(curves.Series[i][0].x(), c.FirstCurrents[i]);
    }
    EXPECT_EQ(curves.Bottom.Title, "Current (A)");
  }
}

TEST_F(LibPrintChartsTest, CurrentsInScaledLogarithmsRunALinearAxisFromZero) {
  AddKey(LibFolder(), "Lib", 2, "CB", 11, 12, 1);
  AddData(LibFolder(), "Lib", 2, 1, 0, 11, 12, {{"INTVAL2", 1}});
  AddCurveRow(2, 12, 3);
  const TLibPrintCurves curves = CurvesOf(2);
  EXPECT_EQ(curves.Bottom.Title, "Current (Log)");
  EXPECT_FALSE(curves.Bottom.Logarithmic);
  EXPECT_DOUBLE_EQ(curves.Bottom.Minimum, 0);
  EXPECT_DOUBLE_EQ(curves.Bottom.Maximum, 30);
  // The times, 1 s to 100 s, are widened to the decades around them: 100 s is a decade edge.
  EXPECT_DOUBLE_EQ(curves.Left.Minimum, 0.1);
  EXPECT_DOUBLE_EQ(curves.Left.Maximum, 1000);
}

TEST_F(LibPrintChartsTest, AConvertedKeysCurveIsReadInTheLayoutOfItsDataRowsVersion) {
  // A mechanical load converted from a DOS library: its key row carries the version the
  // conversion wrote (13), its data row the version its data came in (8), whose curves are
  // point blocks. The report reads the curve in the data row's layout.
  AddKey(LibFolder(), "Lib", 5, "FAN", 13, 0, 1, "Converted fan");
  AddKey(LibFolder(), "Lib", 6, "GONE", 13, 0, 1, "Deleted", KeyStatusDeleted);
  {
    TTable keys(TDatabase(LibFolder()), "Lib_KT.DB");
    keys.Open();
    ASSERT_TRUE(keys.FindKey({5}));
    keys.Edit();
    keys.FieldByName("VERSION").SetAsFloat(13);
    keys.Post();
  }
  TMpCurveBlock block;
  block.Count = 3;
  const float speed[] = {0, 50, 100}, torque[] = {0.1F, 0.3F, 1.0F};
  for (int i = 0; i < 3; ++i) {
    block.X[i] = speed[i];
    block.Y[i] = torque[i];
  }
  AddData(LibFolder(), "Lib", 5, 1, 0, 13, 0, {{"VERSION", 8.0}, {"EXTRADATA1", block.ToBytes()}});
  AddData(LibFolder(), "Lib", 6, 1, 0, 13, 0, {{"VERSION", 8.0}});
  TQuery rows{TDatabase(LibFolder())};
  OpenLibraryReportRows(rows, "Lib", {5, 6});
  ASSERT_FALSE(rows.IsEmpty());
  EXPECT_EQ(rows.FieldByName("KEYNAME").AsString(), "FAN");
  EXPECT_EQ(rows.FieldByName("DESCRIPTION").AsString(), "Converted fan");
  EXPECT_DOUBLE_EQ(rows.FieldByName("VERSION").AsFloat(), 8);
  TMpChartData_ML curve;
  curve.LoadFromField(rows, "EXTRADATA1");
  ASSERT_EQ(curve.GetCount(), 3);
  EXPECT_FLOAT_EQ(float(curve.Points()[1].X), 50);
  EXPECT_FLOAT_EQ(float(curve.Points()[2].Y), 1.0F);
  rows.Next();
  EXPECT_TRUE(rows.Eof()) << "a deleted key is not printed";
}

// A 95 mm2 copper cable with PVC insulation: k = 115 A s^1/2 / mm2 (IEC 60364-5-54), so every
// point of its adiabatic withstand carries I2t = (115 x 95)2 = 1.1936e8 A2s, the first for
// 10 s. The chart runs from the decade below its smallest rating (250 A).
TEST_F(LibPrintChartsTest, ACablePrintsItsAdiabaticWithstand) {
  const TValues conductor = {{"REALVAL1", 0.25}, {"REALVAL2", 0.28}, {"REALVAL3", 0.3}, {"REALVAL11", 95.0},
                             {"REALVAL12", 1.0},  {"REALVAL13", 2.0},  {"REALVAL18", 3.0}};
  AddData(LibFolder(), "Lib", 2, 1, 0, 3, 0, conductor);
  AddData(LibFolder(), "Lib", 3, 1, 0, 3, 0, {{"REALVAL1", 0.25}});
  const auto curveOf = [this](int keyId) {
    TTable row(TDatabase(LibFolder()), "Lib_LD.DB");
    row.Open();
    EXPECT_TRUE(row.FindKey({keyId, 1, 0}));
    return CableWithstandCurve(row);
  };
  const TLibPrintCurves curves = curveOf(2);
  ASSERT_EQ(curves.Series.size(), 1u);
  const double i2t = std::pow(115.0 * 95, 2);
  for (const QPointF &p : curves.Series[0])
    EXPECT_NEAR(p.x() * p.x() * p.y() / i2t, 1, 0.012) << p.x();
  EXPECT_NEAR(curves.Series[0].front().y(), 10, 0.01);
  EXPECT_TRUE(curves.Bottom.Logarithmic);
  EXPECT_DOUBLE_EQ(curves.Bottom.Minimum, 100);
  EXPECT_DOUBLE_EQ(curves.Left.Minimum, 0.01);
  EXPECT_DOUBLE_EQ(curves.Left.Maximum, 10000);
  // Without its conductor's data a cable has no withstand to draw.
  EXPECT_TRUE(curveOf(3).Series.empty());
}

// A multi-stage device prints its combined characteristic at its default settings, in
// multiples of its rating: an IEC standard inverse stage (setting 1, time setting 0.1) and,
// from 10 times, an instantaneous stage of 0.05 s. Below 10 times t = 0.1 x 0.14 / (I^0.02 - 1),
// 0.4279 s at 5 times. The curve spans 1.01 to 200 times (20 times the instantaneous setting)
// and 0.05 s to 70.4 s; 1.01 lies within 1 % of a decade, which counts as the decade itself, so
// the axes run over 0.1 to 1000 and 0.01 s to 100 s.
TEST_F(LibPrintChartsTest, AMultiStageRelayOrTripUnitDrawsItsCombinedCharacteristic) {
  TMsStageSpec inverse{QStringLiteral("I>")};
  TMsStageSpec highSet{QStringLiteral("I>>"), ctInstantaneous};
  highSet.CsMin = 2;
  highSet.CsMax = 20;
  highSet.CsStep = 1;
  highSet.CsDefault = 10;
  {
    TLibraryKeyTables library(TDatabase(LibFolder()), "Lib");
    auto relay = MakeLibraryDevice({inverse, highSet});
    relay->SetSubclass(MsRelaySubclass);
    AppendTripUnitKey(library, *relay, 2);
    auto unit = MakeLibraryDevice<TMsDevice_TripUnit>({inverse, highSet});
    unit->SetSubclass(MsElectronicTripUnit);
    AppendTripUnitKey(library, *unit, 3);
  }
  for (int id : {2, 3}) {
    SCOPED_TRACE(id);
    const TLibPrintCurves curves = CurvesOf(id);
    ASSERT_EQ(curves.Series.size(), 1u);
    int inverseTimes = 0, instantaneous = 0;
    for (const QPointF &p : curves.Series[0]) {
      const double inverse = 0.014 / (std::pow(p.x(), 0.02) - 1);
      if (std::abs(p.y() - inverse) < 0.01 * inverse) {
        EXPECT_LT(p.x(), 10.1) << "inverse time beyond the instantaneous setting";
        ++inverseTimes;
      } else {
        EXPECT_GE(p.x(), 10) << "the instantaneous stage before its setting";
        EXPECT_NEAR(p.y(), 0.05, 1e-6) << p.x();
        ++instantaneous;
      }
    }
    EXPECT_GT(inverseTimes, 10);
    EXPECT_GT(instantaneous, 10);
    EXPECT_NEAR(curves.Series[0].back().x(), 200, 1) << "the instantaneous stage to 20 times its setting";
    EXPECT_EQ(curves.Bottom.Title, "Multiple of Setting");
    EXPECT_DOUBLE_EQ(curves.Bottom.Minimum, 0.1);
    EXPECT_DOUBLE_EQ(curves.Bottom.Maximum, 1000);
    EXPECT_DOUBLE_EQ(curves.Left.Minimum, 0.01);
    EXPECT_DOUBLE_EQ(curves.Left.Maximum, 100);
  }
}
