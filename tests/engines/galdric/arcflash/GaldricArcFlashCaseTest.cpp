// The protection engine's arc-flash case reader on tests/data/arcflash/lv480.json: each
// location's three cases worked by hand (README.md beside the case), and the reader's limits.

#include "bench/galdric/ArcFlashCase.h"
#include "tests/support/ArcFlashMessagesFixture.h"
#include "tests/support/SourcePaths.h"

#include <gtest/gtest.h>

#include <QFile>

#include <cmath>
#include <filesystem>
#include <cstring>
#include <map>

using galdric::bench::ArcFlashRow;

namespace {

std::string CaseText() {
  QFile file(QString::fromStdString(
      (std::filesystem::path(sourcepaths::ProtectionData()) / ".." / "arcflash" / "lv480.json").string()));
  EXPECT_TRUE(file.open(QIODevice::ReadOnly));
  return file.readAll().toStdString();
}

class GaldricArcFlashCase : public ArcFlashMessagesTest {
protected:
  void SetUp() override {
    ArcFlashMessagesTest::SetUp();
    InstallShippedMessages();
  }
  static std::map<std::string, ArcFlashRow> Rows(const std::string &text) {
    std::map<std::string, ArcFlashRow> rows;
    for (const ArcFlashRow &r : galdric::bench::RunArcFlashCase(text))
      rows[r.location] = r;
    return rows;
  }
};

// Hand-worked (README.md): the arcing currents by IEEE 1584-2002's equations, the MCC's clearing
// from the IEC extremely inverse relay (CT 2000 A, TMS 0.1) plus its 50 ms breaker, and the
// energies of the governing cases.
TEST_F(GaldricArcFlashCase, Lv480LocationsFollowTheirHandWorkedCases) {
  const auto rows = Rows(CaseText());
  ASSERT_EQ(rows.size(), 4u);
  const auto eiClear = [](double kA) { return 0.1 * 80 / (std::pow(kA * 1000 / 2000, 2) - 1) + 0.05; };
  struct Case {
    const char *Location;
    double Ia, Ired, TBolted, TArcing, TReduced;
    const char *Method, *Governs;
    double Energy;
  } cases[] = {
      {"SWGR-1", 15.7239, 0.85 * 15.7239, 0.1, 0.1, 0.1, "1584", "100", 14.366},
      {"MCC-1", 16.7614, 0.85 * 16.7614, eiClear(30), eiClear(16.7614), eiClear(0.85 * 16.7614), "1584", "85", 43.270},
      {"SWGR-2", 19.1837, NAN, 0.5, 0.5, NAN, "1584", "", NAN},
      {"LINE-1", 19.1837, NAN, 0.5, 0.5, NAN, "Lee", "", 2.142e6 * 20 * 20 * 0.5 / (910.0 * 910.0)},
  };
  const auto near = [](double got, double want, const std::string &what) {
    if (std::isnan(want))
      EXPECT_TRUE(std::isnan(got)) << what;
    else
      EXPECT_NEAR(got, want, 1e-3 * want) << what;
  };
  for (const Case &c : cases) {
    ASSERT_TRUE(rows.count(c.Location)) << c.Location;
    const ArcFlashRow &r = rows.at(c.Location);
    const std::string at = c.Location;
    near(r.arcingKa, c.Ia, at + " Ia");
    near(r.reducedKa, c.Ired, at + " Ired");
    near(r.boltedS, c.TBolted, at + " bolted time");
    near(r.arcingS, c.TArcing, at + " arcing time");
    near(r.reducedS, c.TReduced, at + " reduced time");
    EXPECT_EQ(r.method, c.Method) << at;
    EXPECT_EQ(r.governs, c.Governs) << at;
    if (!std::isnan(c.Energy))
      near(r.energyJcm2, c.Energy, at + " energy");
    EXPECT_EQ(std::isnan(r.normalisedJcm2), r.method == "Lee") << at << ": En only by the empirical model";
    EXPECT_GT(r.boundaryMm, 0) << at;
  }
}

TEST_F(GaldricArcFlashCase, DoublingTheArcDurationDoublesTheEnergy) {
  std::string doubled = CaseText();
  for (const char *from : {"\"clear_s\": 0.1", "\"clear_s\": 0.5"}) {
    const size_t at = doubled.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    doubled.replace(at, std::strlen(from), std::string(from) == "\"clear_s\": 0.1" ? "\"clear_s\": 0.2" : "\"clear_s\": 1.0");
  }
  const auto once = Rows(CaseText()), twice = Rows(doubled);
  for (const char *location : {"SWGR-1", "SWGR-2"})
    EXPECT_NEAR(twice.at(location).energyJcm2, 2 * once.at(location).energyJcm2, 1e-6 * once.at(location).energyJcm2)
        << location;
}

TEST_F(GaldricArcFlashCase, MissingOrUnknownValuesAreRefusedNamingTheLocation) {
  struct Case {
    const char *From, *To, *Named;
  } cases[] = {{"\"equipment\": 3", "\"equipment\": 9", "location MCC-1"},
               {"\"ibf_ka\": 20, \"equipment\": 2", "\"equipment\": 2", "location SWGR-2"},
               {"\"bus\": \"B1\", ", "", "location MCC-1"},
               {"\"bus\": \"B1\"", "\"bus\": \"B7\"", "bus B7"}};
  for (const Case &c : cases) {
    std::string text = CaseText();
    const size_t at = text.find(c.From);
    ASSERT_NE(at, std::string::npos) << c.From;
    text.replace(at, std::strlen(c.From), c.To);
    std::string message = "read";
    try {
      galdric::bench::RunArcFlashCase(text);
    } catch (const std::runtime_error &e) {
      message = e.what();
    }
    EXPECT_NE(message.find(c.Named), std::string::npos) << c.From << ": " << message;
  }
}

} // namespace
