// The fault survey's highlighting criteria: which cells a fault's figures colour, thresholds
// met only when passed, the stored criteria read bounded; and the survey's paged listing.

#include "protection/studies/coordination/ProtFaultFilterOptions.h"

#include "protection/studies/coordination/Frm_ProtFaultSurveyResult.h"
#include "protection/studies/coordination/ProtFaultColl.h"
#include "tests/support/CatalogueEnvTest.h"

#include <gtest/gtest.h>

#include <QtEndian>

namespace {

using O = TProtFaultFilterOptions;

TProtFaultResults Quiet() {
  TProtFaultResults r;
  r.FaultCleared = -1;
  r.MinDiscriminationTime = 1000;
  return r;
}

TFaultElementInfo SurveyNamed(int, int seqNo) { return {true, QStringLiteral("BUS-%1").arg(seqNo), QStringLiteral("Busbar")}; }

} // namespace

TEST(ProtFaultFilterOptionsTest, EachCriterionColoursItsCellOnlyPastItsThreshold) {
  struct TCase {
    const char *Name;
    void (*Set)(TProtFaultResults &);
    int Criterion;
    bool Met;
  };
  const TCase cases[] = {
      {"not cleared", [](TProtFaultResults &r) { r.FaultCleared = 0; }, O::cNotCleared, true},
      {"cleared by any non-zero value", [](TProtFaultResults &r) { r.FaultCleared = 1; }, O::cNotCleared, false},
      {"saturated CT", [](TProtFaultResults &r) { r.NoOfSaturatedCTs = 1; }, O::cSaturatedCTs, true},
      {"failed directional", [](TProtFaultResults &r) { r.NoOfFailedDirectionalRelays = 2; }, O::cFailedDirectional, true},
      {"zone 2", [](TProtFaultResults &r) { r.OnZone2OrHigher = 1; }, O::cZone2OrHigher, true},
      {"not in fault path", [](TProtFaultResults &r) { r.NotInFaultPath = 3; }, O::cNotInFaultPath, true},
      {"duration at 2 s", [](TProtFaultResults &r) { r.StudyDuration = 2.0f; }, O::cStudyDuration, false},
      {"duration past 2 s", [](TProtFaultResults &r) { r.StudyDuration = 2.001f; }, O::cStudyDuration, true},
      {"discrimination at 0.2 s", [](TProtFaultResults &r) { r.MinDiscriminationTime = 0.2f; }, O::cDiscrimination, false},
      {"discrimination under 0.2 s", [](TProtFaultResults &r) { r.MinDiscriminationTime = 0.19f; }, O::cDiscrimination, true},
      {"no timing block: 1000", [](TProtFaultResults &r) { r.MinDiscriminationTime = 1000; }, O::cDiscrimination, false},
      {"busbars at 0", [](TProtFaultResults &r) { r.NoOfDisconnectedBusbars = 0; }, O::cDisconnectedBusbars, false},
      {"a busbar cut off", [](TProtFaultResults &r) { r.NoOfDisconnectedBusbars = 1; }, O::cDisconnectedBusbars, true},
      {"withstand at 90 %", [](TProtFaultResults &r) { r.MaxCableWithstand = 90; }, O::cCableWithstand, false},
      {"withstand uncleared", [](TProtFaultResults &r) { r.MaxCableWithstand = 10000; }, O::cCableWithstand, true},
  };
  const O options;
  for (const TCase &c : cases) {
    TProtFaultResults r = Quiet();
    c.Set(r);
    EXPECT_EQ(options.Met(c.Criterion, r), c.Met) << c.Name;
    EXPECT_EQ(options.AnyMet(r), c.Met) << c.Name << ": no other criterion";
  }
  const int cells[] = {2, 6, 10, 8, 9, 3, 5, 11, 12};
  for (int c = 0; c < O::CriteriaCount; ++c)
    EXPECT_EQ(O::Cell(c), cells[c]) << c;
}

TEST(ProtFaultFilterOptionsTest, ADiscriminationOf1000MeetsOnlyAThresholdAbove1000) {
  O options;
  TProtFaultResults r = Quiet();
  options.DiscriminationLimit = 1000;
  EXPECT_FALSE(options.Met(O::cDiscrimination, r));
  options.DiscriminationLimit = 1000.5f;
  EXPECT_TRUE(options.Met(O::cDiscrimination, r));
}

TEST(ProtFaultFilterOptionsTest, CriteriaSwitchedOffMeetNothing) {
  O options;
  options.NotCleared = options.SaturatedCTs = options.FailedDirectional = options.Zone2OrHigher = options.NotInFaultPath =
      false;
  options.StudyDurationLimit = options.DiscriminationLimit = float(O::Unset);
  options.DisconnectedBusbarsLimit = options.CableWithstandLimit = O::Unset;
  TProtFaultResults r;
  r.FaultCleared = 0;
  r.NoOfSaturatedCTs = r.NoOfFailedDirectionalRelays = r.OnZone2OrHigher = r.NotInFaultPath = 5;
  r.StudyDuration = 99;
  r.MinDiscriminationTime = 0;
  r.NoOfDisconnectedBusbars = 9;
  r.MaxCableWithstand = 10000;
  for (int c = 0; c < O::CriteriaCount; ++c)
    EXPECT_FALSE(O().Active(c) && options.Active(c)) << c;
  EXPECT_FALSE(options.AnyMet(r));
}

TEST(ProtFaultFilterOptionsTest, TheStoredCriteriaReadBackAndABadBlobChangesNothing) {
  O written;
  written.SaturatedCTs = false;
  written.StudyDurationLimit = 1.5f;
  written.DiscriminationLimit = float(O::Unset);
  written.DisconnectedBusbarsLimit = 3;
  written.CableWithstandLimit = 75;
  const QByteArray blob = written.SaveToBlob();
  ASSERT_EQ(blob.size(), 30);
  O read;
  read.LoadFromBlob(blob);
  EXPECT_FALSE(read.SaturatedCTs);
  EXPECT_TRUE(read.NotCleared);
  EXPECT_FLOAT_EQ(read.StudyDurationLimit, 1.5f);
  EXPECT_FALSE(read.Active(O::cDiscrimination));
  EXPECT_EQ(read.DisconnectedBusbarsLimit, 3);
  EXPECT_EQ(read.CableWithstandLimit, 75);

  // Nothing stored, or a tag other than 1: the defaults.
  QByteArray otherTag = blob;
  qToLittleEndian<qint32>(2, otherTag.data());
  for (const QByteArray &keep : {QByteArray(), otherTag}) {
    O defaults;
    defaults.LoadFromBlob(keep);
    EXPECT_TRUE(defaults.IsDefault());
  }
  // A version other than 1 has no withstand threshold: the blob is four bytes shorter.
  QByteArray version0;
  version0.append(blob.left(4));
  version0.append(QByteArray("\0\0\0\0", 4));
  version0.append(blob.mid(8, 4));
  version0.append(blob.mid(16));
  O old;
  old.LoadFromBlob(version0);
  EXPECT_EQ(old.DisconnectedBusbarsLimit, 3);
  EXPECT_EQ(old.CableWithstandLimit, 90) << "the default kept";
  EXPECT_FLOAT_EQ(old.StudyDurationLimit, 1.5f);
  // Cut short: refused, the options as they were.
  O cut;
  EXPECT_THROW(cut.LoadFromBlob(blob.left(20)), EGridHighlightOptions);
  EXPECT_TRUE(cut.IsDefault());
}

TEST(ProtFaultFilterOptionsTest, KeyTextsFillTheirThresholds) {
  const O options;
  EXPECT_EQ(options.KeyText(O::cStudyDuration, false), QStringLiteral("Study duration exceeds 2s."));
  EXPECT_EQ(options.KeyText(O::cDiscrimination, false), QStringLiteral("Minimum discrimination time is less than 0.2s."));
  EXPECT_EQ(options.KeyText(O::cCableWithstand, true), QStringLiteral("Cable withstand exceeds 90%."));
  EXPECT_EQ(options.KeyText(O::cCableWithstand, false), QStringLiteral("Cable withstand exceeds 90."));
}

// The listing reads its captions from the message catalogue.
class ProtSurveyListingTest : public CatalogueEnvTest {};

TEST_F(ProtSurveyListingTest, PagesOf63LinesAndAResultsSectionThatFitsOrStartsAPage) {
  TProtSurveyHeader header;
  header.NetworkName = QStringLiteral("Eastfield");
  // The header takes 11 lines and the parameters section 7 before its faults, then 2 after:
  // 20 + n lines. The results section starts on a new page when 20 + n + 12 >= 64.
  struct TCase {
    int Faults;
    bool NewPage;
  };
  for (const TCase c : {TCase{31, false}, TCase{32, true}, TCase{40, true}}) {
    TProtFaultColl faults(&SurveyNamed, nullptr);
    for (int i = 1; i <= c.Faults; ++i)
      faults.AddFault(1, i, 4, 1, 0, 0, 0, 0, 0, false, false);
    const QStringList lines = ProtSurveyListing(header, faults);
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines.size() % TFrm_ProtFaultSurveyResult::PageLines, 0) << c.Faults;
    const int results = int(lines.indexOf(QStringLiteral("PROTECTION ANALYSER RESULTS")));
    ASSERT_GT(results, 0);
    // An empty line and the dashes come before the section's title.
    EXPECT_EQ(results, c.NewPage ? 63 + 11 + 2 : 20 + c.Faults + 2) << c.Faults;
    // Every page begins with its header, numbered.
    for (int page = 0; page < lines.size() / 63; ++page)
      EXPECT_TRUE(lines[page * 63 + 5].endsWith(QStringLiteral("Page %1").arg(page + 1))) << c.Faults << " page " << page;
  }
}

TEST_F(ProtSurveyListingTest, AFaultLineHoldsItsFiguresInTheirColumns) {
  TProtFaultColl faults(&SurveyNamed, nullptr);
  faults.AddFault(1, 4, 4, 1, 0, 0, 0, 0, 0, true, false);
  TProtFaultResults &r = faults.GetItem(0).Results;
  r.FaultCleared = -1;
  r.StudyDuration = 0.43f;
  r.NoOfStages = 1;
  r.MinDiscriminationTime = 1000;
  r.MaxStageTime = 0.43f;
  r.MaxCableWithstand = 10000;
  const QStringList lines = ProtSurveyListing(TProtSurveyHeader{}, faults);
  const auto line = std::find_if(lines.begin(), lines.end(), [](const QString &l) { return l.startsWith("|   1 "); });
  ASSERT_NE(line, lines.end());
  const QStringList cells = line->mid(1, line->size() - 2).split(' ', Qt::SkipEmptyParts);
  EXPECT_TRUE(cells.contains("Yes"));
  EXPECT_TRUE(cells.contains("0.43"));
  EXPECT_TRUE(cells.contains("1000"));
  EXPECT_EQ(cells.last(), QStringLiteral("Uncleared"));
  const auto parameters = std::find_if(lines.begin(), lines.end(), [](const QString &l) { return l.startsWith("1    "); });
  ASSERT_NE(parameters, lines.end());
  EXPECT_TRUE(parameters->trimmed().endsWith(QStringLiteral("Yes"))) << "motor contribution";
}
