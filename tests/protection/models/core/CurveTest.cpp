/*
 * Checks the operating times of protection curves: standard inverse, equation, multi-point,
 * definite time, gradient and instantaneous. The current is divided by Cs to give a multiple M,
 * the curve turns M into a time, and the time multiplier acts on it in a way that depends on the
 * type. Below the pick-up the answer is NoOperationTime, not an error. The later tests build
 * points for drawing, compare curves, and take each type through one shared library row and into
 * text.
 */
#include "protection/models/core/Curve.h"

#include "tests/support/LibraryDataRow.h"

#include <gtest/gtest.h>

namespace {

class CurveRowTest : public LibraryDataRowTest {};

// Only ECurve is turned into a message. A fault in evaluating an equation is an EExpression and
// passes through, so it needs its own check.
QString CurveMessage(const std::function<void()> &action) {
  try {
    action();
  } catch (const ECurve &e) {
    return e.Message();
  }
  return QString();
}

// A multi-point curve on straight log-log lines: t = 100 / I^2 up to 10 A, then t = 10 / I.
std::unique_ptr<TCurve_Mp> LogLogCurve() {
  // Going from 1 A to 10 A the time falls from 100 s to 1 s, a slope of -2 in logarithms; from 10
  // A to 100 A it falls from 1 s to 0.1 s, a slope of -1.
  TMpCurveBlock block;
  block.Count = 3;
  block.X[0] = 1;
  block.Y[0] = 100;
  block.X[1] = 10;
  block.Y[1] = 1;
  block.X[2] = 100;
  block.Y[2] = 0.1f;
  auto curve = std::make_unique<TCurve_Mp>();
  curve->SetLibraryPoints(block);
  return curve;
}

} // namespace

TEST(Curve, IecCurvesGiveTheStandardsTimesAtTenTimesSetting) {
  // IEC 60255 inverse-time characteristics at TMS 1 and M = 10.
  const struct {
    int Type;
    double Seconds;
  } cases[] = {{ctIecSI, 2.971}, {ctIecVI, 1.500}, {ctIecEI, 0.808}, {ctIecLTD, 13.333}};
  for (const auto &c : cases) {
    const auto curve = CreateCurve(c.Type);
    // Cs is 50, so 500 A gives M = 10. For ctIecLTD that is 120 / (10 - 1) = 13.333 s.
    curve->SetCs(50);
    EXPECT_NEAR(curve->OpTime(500), c.Seconds, 0.0005) << c.Type;
  }
}

TEST(Curve, IecCurveOperatesFromItsMinimumMultipleAndIsFlatAboveItsMaximum) {
  TCurve_IecSI curve;
  curve.SetCs(100);
  curve.SetTimeMultiplier(0.1f);
  // 0.1 * 0.14 / (2^0.02 - 1)
  EXPECT_NEAR(curve.OpTime(200), 1.0029, 0.0001);
  // The default minimum multiple is 1.01, so 100.5 A does not operate and 101 A just does. The
  // default maximum is 20, so above 2000 A the time stays what it is at 2000 A.
  EXPECT_EQ(curve.OpTime(100.5), NoOperationTime);
  EXPECT_LT(curve.OpTime(101), NoOperationTime);
  EXPECT_DOUBLE_EQ(curve.OpTime(5000), curve.OpTime(2000));
  EXPECT_DOUBLE_EQ(curve.GetMinTime(), curve.OpTime(2000));
  EXPECT_NEAR(curve.GetMaxTime(), curve.OpTime(101), 1e-5 * curve.OpTime(101));

  TMpCurveBlock block;
  curve.BuildPoints(block);
  ASSERT_EQ(block.Count, 50);
  EXPECT_FLOAT_EQ(block.X[0], 101);
  EXPECT_FLOAT_EQ(block.X[49], 2000);
  EXPECT_NEAR(block.Y[49], curve.CalcTime(20), 1e-5);
  // The 50 points are evenly spaced on a logarithmic axis: 49 equal ratios lead from 1.01 to 20,
  // each about 1.063.
  EXPECT_NEAR(block.X[1] / block.X[0], std::pow(20 / 1.01, 1.0 / 49), 1e-5);

  // A minimum of 1 lets M = 1 through to the formula, where 1^0.02 - 1 is zero. This has to end in
  // an ECurve and not in an infinite time.
  curve.SetMinMultiple(1);
  EXPECT_FALSE(CurveMessage([&] { curve.OpTime(100); }).isEmpty());
}

TEST(Curve, MultiPointCurveInterpolatesInLogLogWhicheverWayItIsAsked) {
  const auto curve = LogLogCurve();
  curve->SetCs(1);
  // Between points the line is straight in logarithms: 5 A gives 100 / 25 = 4 s and 50 A gives 10
  // / 50 = 0.2 s. Below the first point there is no operation, and beyond the last its time is
  // held.
  const struct {
    double Current, Seconds;
  } cases[] = {{0.5, NoOperationTime}, {1, 100}, {2, 25}, {5, 4},     {10, 1},
               {20, 0.5},              {50, 0.2}, {100, 0.1}, {1000, 0.1}};
  for (const auto &c : cases)
    EXPECT_NEAR(curve->OpTime(c.Current), c.Seconds, c.Seconds * 1e-5) << "rising " << c.Current;
  // The same currents are asked for again in falling order on the same object, so an answer may
  // not depend on the call before it.
  for (auto it = std::rbegin(cases); it != std::rend(cases); ++it)
    EXPECT_NEAR(curve->OpTime(it->Current), it->Seconds, it->Seconds * 1e-5) << "falling " << it->Current;

  curve->SetCs(100);
  curve->SetTimeMultiplier(0.5f);
  // 200 A at Cs 100 is M = 2, which gives 25 s, halved by the multiplier to 12.5 s. The current
  // limits scale with Cs and the time limits with the multiplier.
  EXPECT_NEAR(curve->OpTime(200), 12.5, 1e-4);
  EXPECT_DOUBLE_EQ(curve->GetMinCurrent(), 100);
  EXPECT_DOUBLE_EQ(curve->GetMaxCurrent(), 10000);
  EXPECT_NEAR(curve->GetMaxTime(), 50, 1e-5);
  EXPECT_NEAR(curve->GetMinTime(), 0.05, 1e-7);
  EXPECT_DOUBLE_EQ(curve->GetMaxMultiple(), 100);
}

TEST(Curve, MultiPointCurveOfOnePointOrNone) {
  TMpCurveBlock block;
  block.Count = 1;
  block.X[0] = 2;
  block.Y[0] = 3;
  TCurve_Mp curve;
  EXPECT_EQ(CurveMessage([&] { curve.OpTime(1); }), "TCurve_Mp.OpTime: MpCurve is not defined.");
  curve.SetLibraryPoints(block);
  // A single point has no slope to follow: nothing operates below its current, and its time holds
  // from there upwards.
  EXPECT_EQ(curve.OpTime(1.9), NoOperationTime);
  EXPECT_NEAR(curve.OpTime(2), 3, 1e-6);
  EXPECT_NEAR(curve.OpTime(200), 3, 1e-6);
  // Zero current has no logarithm and must be answered before one is taken.
  EXPECT_EQ(curve.OpTime(0), NoOperationTime);
  block.Count = 51;
  EXPECT_FALSE(CurveMessage([&] { curve.SetLibraryPoints(block); }).isEmpty());
}

TEST(Curve, DefiniteTimeOperatesAtTheTimeMultiplierFromCs) {
  TCurve_DT curve;
  curve.SetCs(100);
  curve.SetTimeMultiplier(0.3f);
  EXPECT_EQ(curve.OpTime(99), NoOperationTime);
  EXPECT_NEAR(curve.OpTime(100), 0.3, 1e-6);
  EXPECT_NEAR(curve.OpTime(180), 0.3, 1e-6);
  EXPECT_NEAR(curve.OpTime(1000), 0.3, 1e-6);
  // The longest time is not the operating time: it is 6 s here, although the curve operates in 0.3
  // s.
  EXPECT_NEAR(curve.GetMaxTime(), 6, 1e-5);
}

TEST(Curve, GradientDefaultsGiveTwoAndAHalfSecondsAtTwiceCsUnderBothReferenceLines) {
  // Option 2 takes the breakaway value as the unit point: K = 10^2, and the time is scaled by TM.
  const struct {
    int Option;
    float TM;
    double Seconds;
  } cases[] = {{0, 0.5f, 2.5}, {1, 0.5f, 2.5}, {0, 3, 3}, {1, 3, 3}, {2, 0.5f, 12.5}};
  // With K = 10 and N = 2 the line gives 10 / 2^2 = 2.5 s at twice Cs. The multiplier does not
  // scale it but sets the shortest time, so 0.5 changes nothing and 3 raises the result to 3 s.
  // Option 2 gives 100 / 4 = 25 s, times 0.5 = 12.5 s.
  for (const auto &c : cases) {
    TCurve_DTGradient curve;
    curve.SetReferenceLine(c.Option);
    curve.SetCs(100);
    curve.SetTimeMultiplier(c.TM);
    if (c.Option < 2) {
      EXPECT_FLOAT_EQ(curve.K(), 10) << c.Option;
      EXPECT_FLOAT_EQ(curve.N(), 2) << c.Option;
    }
    EXPECT_NEAR(curve.OpTime(200), c.Seconds, 1e-4) << c.Option << " " << c.TM;
    EXPECT_EQ(curve.OpTime(99), NoOperationTime);
  }
}

TEST(Curve, GradientSwitchedOffIsDefiniteTime) {
  TCurve_DTGradient curve;
  curve.SetCs(100);
  curve.SetTimeMultiplier(0.4f);
  curve.SetGradientOn(false);
  EXPECT_TRUE(curve.GradientOn()); // cannot be switched off
  // Permission has to be given first; until then SetGradientOn(false) is ignored without an error.
  curve.SetGradientCanBeDisabled(true);
  curve.SetGradientOn(false);
  for (double current : {100.0, 150.0, 5000.0})
    EXPECT_NEAR(curve.OpTime(current), 0.4, 1e-6) << current;
  EXPECT_EQ(curve.OpTime(99), NoOperationTime);

  TMpCurveBlock block;
  curve.SetGradientOn(true);
  curve.BuildPoints(block);
  ASSERT_EQ(block.Count, 50);
  EXPECT_FLOAT_EQ(block.X[0], 100);
  // The first point sits at the pick-up current with NoOperationTime, so the drawn curve starts
  // with a vertical line down to the second point.
  EXPECT_FLOAT_EQ(block.Y[0], NoOperationTime);
  EXPECT_NEAR(block.Y[1], 10, 1e-4); // K / 1^2 at the pick-up
  // The last point repeats the time of the one before at five times its current, which draws the
  // flat tail.
  EXPECT_FLOAT_EQ(block.X[49], 5 * block.X[48]);
  EXPECT_FLOAT_EQ(block.Y[49], block.Y[48]);
}

TEST(Curve, GradientLineThroughOnePointGivesNoGradient) {
  TCurve_DTGradient curve;
  curve.SetReferenceLine(0);
  EXPECT_FALSE(CurveMessage([&] { curve.SetC2(0.1f); }).isEmpty());
}

TEST(Curve, InstantaneousElementOperatesFromItsPickup) {
  TCurve_Instantaneous curve;
  curve.SetCs(100);
  curve.SetTimeMultiplier(5);
  EXPECT_EQ(curve.OpTime(99), NoOperationTime);
  // The multiplier of 5 has no effect here: the element uses its own operate time.
  EXPECT_FLOAT_EQ(curve.OpTime(100), 0.001f);
  TMpCurveBlock block;
  // BuildPoints fills three points. The marker behind them shows that the rest of the caller's
  // block is left alone.
  block.X[3] = 42;
  curve.BuildPoints(block);
  EXPECT_EQ(block.Count, 3);
  EXPECT_FLOAT_EQ(block.Y[0], 20);
  EXPECT_FLOAT_EQ(block.X[2], 2000);
  EXPECT_FLOAT_EQ(block.X[3], 42);
}

TEST(Curve, EquationCurveEvaluatesItsParsedEquation) {
  TCurve_Equ curve;
  curve.SetEquation("TS * (19.61 / (M^2 - 1) + 0.491)");
  curve.SetCs(100);
  curve.SetTimeMultiplier(0.5f);
  // M is 5 and TS is the time multiplier: 19.61 / 24 + 0.491 = 1.308083, then halved. At 100 A, M
  // is 1, below the minimum multiple, so the equation is not evaluated where it would divide by
  // zero.
  EXPECT_NEAR(curve.OpTime(500), 0.5 * 1.308083, 1e-5);
  EXPECT_EQ(curve.OpTime(100), NoOperationTime);
  EXPECT_NEAR(curve.OpTime(9000), curve.OpTime(2000), 1e-9);

  curve.SetEquation("TS / (M - 5)");
  // At 500 A the divisor M - 5 is zero. The equation itself is accepted, and the error appears
  // only when a time is asked for.
  EXPECT_THROW(curve.OpTime(500), EExpression);
  // Text of 81 characters is too long; the refusal leaves the previous equation in force.
  EXPECT_FALSE(CurveMessage([&] { curve.SetEquation(QString(81, 'M')); }).isEmpty());
  EXPECT_EQ(curve.Equation().Expression(), "TS / (M - 5)");
}

TEST(Curve, CurvesOfDifferentTypesAreNeitherCopiedNorCompared) {
  TCurve_IecSI si;
  TCurve_IecVI vi;
  QStringList lines;
  EXPECT_EQ(CurveMessage([&] { si.Assign(vi); }), "TCurve.Assign: typecodes must be the same.");
  EXPECT_EQ(CurveMessage([&] { si.Compare(vi, lines); }), "TCurve.Compare: Attempt to compare different type of curves");
  EXPECT_EQ(CurveMessage([&] { CreateCurve(10); }), "CreateCurve: Invalid curve type (10)");
  EXPECT_EQ(CurveMessage([&] { si.SetCs(0); }), "TCurve.SetCs: Current setting must be greater than zero.");
  EXPECT_EQ(CurveMessage([&] { si.SetPs(-1); }), "TCurve.SetPs: plug setting must be greater than zero.");
}

TEST(Curve, CompareWritesTheGradientLinesOfTheSharedReferenceLine) {
  TCurve_DTGradient oldCurve;
  TCurve_DTGradient newCurve;
  // The two curves start out equal, so the lines written are exactly the fields set here, with the
  // new value taken from the curve that is asked.
  newCurve.SetGradient(3);
  newCurve.SetApplyTimeSettingToComposite(true);
  newCurve.SetFixedTimeSetting(0.2f);
  QStringList lines;
  newCurve.Compare(oldCurve, lines);
  EXPECT_EQ(lines, QStringList({"Gradient: New value <3>: Old value <2>",
                                "Apply time setting to composite: New value <True>: Old value <False>",
                                "Fixed time setting: New value <0.2>: Old value <0>"}));
  lines.clear();
  newCurve.SetReferenceLine(0);
  // Once the reference lines differ, that is the only difference written; values belonging to
  // different lines are not set against each other.
  newCurve.Compare(oldCurve, lines);
  EXPECT_EQ(lines, QStringList({"Reference Line: New value <0>: Old value <1>"}));
}

TEST_F(CurveRowTest, EveryCurveTypeRoundTripsThroughALibraryRow) {
  const struct {
    int Type;
    int Bytes;
  } cases[] = {{ctMultiPoint, 416}, {ctIecSI, 0},         {ctIecEI, 0},        {ctIecVI, 0},
               {ctIecLTD, 0},       {ctIecUserDefined, 0}, {ctEquation, 81},   {ctDefiniteTime, 416},
               {ctDTGradient, 8},   {ctInstantaneous, 0}};
  for (const auto &c : cases) {
    const auto curve = CreateCurve(c.Type);
    // The extra check on the type keeps the library points to the multi-point curve, even if
    // another type's object also passes this cast.
    if (auto *mp = dynamic_cast<TCurve_Mp *>(curve.get()); mp && c.Type == ctMultiPoint) {
      mp->SetLibraryPoints(LogLogCurve()->LibraryBlock());
      mp->SetConversionIndicator(1);
      mp->SetLogOffset(0.25f);
    } else if (auto *g = dynamic_cast<TCurve_DTGradient *>(curve.get())) {
      g->SetGradientCanBeDisabled(true);
      g->SetGradientOnByDefault(false);
      g->SetGradientOffSettingMultiple(4);
      g->SetGradientOffTimeOption(1);
    } else if (auto *e = dynamic_cast<TCurve_Equ *>(curve.get())) {
      e->SetEquation("TS * 2 / M");
    } else if (auto *f = dynamic_cast<TCurve_1 *>(curve.get())) {
      f->SetMaxMultiple(30);
    } else if (auto *i = dynamic_cast<TCurve_Instantaneous *>(curve.get())) {
      i->SetOperateTime(0.05f);
    }
    Row->Edit();
    // Starting from -1 makes a reported 0 meaningful: the call must have set it for the types that
    // need no blob.
    int written = -1;
    curve->SaveToLibrary(*Row, written);
    Row->Post();
    EXPECT_EQ(written, c.Bytes) << c.Type;

    const auto read = CreateCurve(c.Type);
    int used = -1;
    read->LoadFromLibrary(*Row, used);
    EXPECT_EQ(used, c.Bytes) << c.Type;
    QStringList lines;
    // Reading goes into a fresh curve, so a field that was not saved would show up as a difference
    // from the changed original.
    read->Compare(*curve, lines);
    EXPECT_TRUE(lines.isEmpty()) << c.Type << ": " << lines.join(" | ");
  }
  TCurve_IecSI other;
  int used = 0;
  // The row still holds the last curve of the loop, the instantaneous one with code 9, while the
  // object expects 1.
  EXPECT_EQ(CurveMessage([&] { other.LoadFromLibrary(*Row, used); }),
            "TCurve.LoadFromLibrary: Invalid typecode: 1 expected: 9 found.");
}

TEST_F(CurveRowTest, DamagedPointCountIsRefused) {
  TMpCurveBlock block;
  block.Count = 51;
  // The type code has to match first, or the row would be refused for its type before the point
  // count is looked at.
  Set("INTVAL1", ctMultiPoint);
  SetBlob("EXTRADATA2", block.ToBytes());
  TCurve_Mp curve;
  int used = 0;
  EXPECT_EQ(CurveMessage([&] { curve.LoadFromLibrary(*Row, used); }),
            "TCurve.LoadFromLibrary: Invalid number of points: 51");
}

TEST(Curve, TextFormHoldsEachTypesFields) {
  TCurve_IecEI iec;
  TCurve_DTGradient gradient;
  TCurve_Instantaneous inst;
  const auto mp = LogLogCurve();
  EXPECT_EQ(iec.WriteToText(), ",1.01,20,2,80");
  EXPECT_EQ(gradient.WriteToText(), QString(",\"I") + QChar(0xB2) + "t\",False,True,1,2,10,,,,,0,0,0");
  gradient.SetReferenceLine(0);
  EXPECT_EQ(gradient.WriteToText(), QString(",\"I") + QChar(0xB2) + "t\",False,True,0,,,0.1,1000,100,0.001,0,0,0");
  EXPECT_EQ(inst.WriteToText(), ",0.001");
  EXPECT_EQ(TCurve_DT().WriteToText(), "");
  EXPECT_EQ(TCurve_Equ().WriteToText(), ",1.01,20,\"TS * 0.14 / (M^0.02 - 1)\"");
  // After the count of 3 each point is written as current and then time, with six decimals.
  EXPECT_EQ(mp->WriteToText(), ",2,,3,1.000000,100.000000,10.000000,1.000000,100.000000,0.100000");
}
