#include "bench/galdric/ArcFlashCase.h"

#include "arcflash/ArcFlashFault.h"
#include "arcflash/ArcFlashFaultColl.h"
#include "bench/galdric/GaldricCase.h"
#include "engines/galdric/ArcingCurrent.h"
#include "foundation/Utils.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <cstdio>
#include <limits>
#include <stdexcept>

namespace galdric::bench {

namespace {

constexpr double Empty = std::numeric_limits<double>::quiet_NaN();

[[noreturn]] void Refuse(const std::string &who, const std::string &what) {
  throw std::runtime_error(who + ": " + what);
}

double Number(const QJsonObject &o, const char *key, const std::string &who, bool positive = true) {
  const QJsonValue v = o.value(QLatin1String(key));
  if (!v.isDouble() || !std::isfinite(v.toDouble()) || (positive && !(v.toDouble() > 0)))
    Refuse(who, std::string("\"") + key + "\" is missing or not a number" + (positive ? " above 0" : ""));
  return v.toDouble();
}

int Code(const QJsonObject &o, const char *key, int highest, const std::string &who) {
  const QJsonValue v = o.value(QLatin1String(key));
  const double x = v.toDouble(-1);
  if (!v.isDouble() || x != std::floor(x) || x < 0 || x > highest)
    Refuse(who, std::string("\"") + key + "\" must be a code from 0 to " + std::to_string(highest));
  return int(x);
}

} // namespace

std::vector<ArcFlashRow> RunArcFlashCase(const std::string &jsonText) {
  QJsonParseError error{};
  const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(jsonText), &error);
  if (doc.isNull())
    throw std::runtime_error("the case is not JSON: " + error.errorString().toStdString());
  const QJsonObject root = doc.object();
  const GradingCase grading(jsonText, true);
  TArcFlashFaultColl list;
  list.SetNetworkFrequency(Number(root, "frequency_hz", "the case"));
  list.SetBoundaryEnergyJoules(Number(root, "boundary_jcm2", "the case"));
  const QJsonValue maxClear = root.value(QLatin1String("max_clear_s"));
  if (!maxClear.isNull() && !maxClear.isUndefined()) {
    list.SetMaxClearanceTime(Number(root, "max_clear_s", "the case"));
    list.SetEmployMaxClearanceTime(true);
  }
  const QJsonArray locations = root.value(QLatin1String("locations")).toArray();
  if (locations.isEmpty())
    throw std::runtime_error("the case has no locations");
  std::vector<ArcFlashRow> rows;
  for (const QJsonValue &value : locations) {
    const QJsonObject o = value.toObject();
    const std::string who = "location " + o.value(QLatin1String("id")).toString().toStdString();
    if (!o.value(QLatin1String("id")).isString())
      Refuse(who, "\"id\" is missing");
    ArcFlashRow row;
    row.location = o.value(QLatin1String("id")).toString().toStdString();
    row.kv = Number(o, "kv", who);
    row.boltedKa = Number(o, "ibf_ka", who);
    const int equipment = Code(o, "equipment", 5, who);
    const int grounding = Code(o, "grounding", 2, who);
    // A gap given as null is the study's missing value.
    const QJsonValue gapValue = o.value(QLatin1String("gap_mm"));
    const double gap = gapValue.isNull() ? MissingRealValue : Number(o, "gap_mm", who, false);
    const double distance = Number(o, "distance_mm", who);
    const bool fixedTime = o.contains(QLatin1String("clear_s"));
    const double clear = fixedTime ? Number(o, "clear_s", who) : 0.0;
    const std::string bus = fixedTime ? std::string() : o.value(QLatin1String("bus")).toString().toStdString();
    if (!fixedTime && bus.empty())
      Refuse(who, "a location without \"clear_s\" needs its \"bus\"");
    // The study's enclosure constant: open configurations (equipment 0 and 1) and the others.
    const double k = equipment <= 1 ? -0.153 : -0.097;
    double current[3], seconds[3];
    bool cleared[3];
    for (int c = ArcBolted; c <= ArcReduced; ++c) {
      current[c] = ArcFlashCaseCurrent(c, k, row.kv, gap, row.boltedKa);
      seconds[c] = fixedTime ? clear : grading.clearingSeconds(bus, current[c] * 1000.0);
      cleared[c] = !std::isnan(seconds[c]);
    }
    row.arcingKa = current[ArcFull];
    row.reducedKa = current[ArcReduced];
    row.boltedS = seconds[ArcBolted];
    row.arcingS = seconds[ArcFull];
    row.reducedS = seconds[ArcReduced];
    row.boltedCleared = cleared[ArcBolted];
    row.arcingCleared = cleared[ArcFull];
    row.reducedCleared = cleared[ArcReduced];

    TArcFlashFault fault(list);
    const QString id = QString::fromStdString(row.location);
    fault.SetParameters(id, id, equipment, 1, row.kv, gap, distance);
    fault.SetGrounding(grounding);
    fault.SetBoltedResult(cleared[0], false, cleared[0] ? seconds[0] : 0.0, current[0], false);
    fault.SetArcingResult(cleared[1], false, cleared[1] ? seconds[1] : 0.0, current[1], false);
    fault.SetReducedArcingResult(cleared[2], false, cleared[2] ? seconds[2] : 0.0, current[2], false);
    fault.DecideCalculationMethod();
    fault.Calculate();
    const bool lee = fault.LeeMethod();
    const bool low = fault.LowVoltage();
    row.method = lee ? "Lee" : "1584";
    if (!low) {
      row.reducedKa = Empty;
      row.reducedS = Empty;
      row.reducedCleared = true;
    }
    row.governs = low && !lee ? (fault.FullArcingGoverns() ? "100" : "85") : "";
    row.normalisedJcm2 = lee ? Empty : fault.NormalisedEnergy();
    row.energyJcm2 = fault.IncidentEnergy().Joules;
    row.boundaryMm = fault.ArcFlashBoundary().Mm;
    rows.push_back(row);
  }
  return rows;
}

std::vector<ArcFlashRow> RunArcFlashFile(const std::string &path) { return RunArcFlashCase(ReadCaseFile(path)); }

std::string ArcFlashCsv(const std::vector<ArcFlashRow> &rows) {
  std::string csv = "location,kv,ibf_ka,ia_ka,ired_ka,t_bolted_s,t_arcing_s,t_reduced_s,method,governs,en_jcm2,e_jcm2,"
                    "afb_mm\n";
  auto cell = [](double v) {
    if (std::isnan(v))
      return std::string();
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", v);
    return std::string(text);
  };
  auto time = [&](double v, bool cleared) { return cleared ? cell(v) : std::string("FNC"); };
  for (const ArcFlashRow &r : rows)
    csv += r.location + ',' + cell(r.kv) + ',' + cell(r.boltedKa) + ',' + cell(r.arcingKa) + ',' + cell(r.reducedKa) +
           ',' + time(r.boltedS, r.boltedCleared) + ',' + time(r.arcingS, r.arcingCleared) + ',' +
           time(r.reducedS, r.reducedCleared) + ',' + r.method + ',' + r.governs + ',' + cell(r.normalisedJcm2) + ',' +
           cell(r.energyJcm2) + ',' + cell(r.boundaryMm) + '\n';
  return csv;
}

} // namespace galdric::bench
