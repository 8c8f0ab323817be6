#include "bench/galdric/GaldricCase.h"

#include "engines/galdric/DeviceRecords.h"
#include "engines/galdric/OperatingTimes.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <map>
#include <stdexcept>

namespace galdric::bench {

namespace {

constexpr double Empty = std::numeric_limits<double>::quiet_NaN();

struct Family {
  const char *name;
  TInverseLaw law;
  bool iec;
};

const Family Families[] = {
    {"IEC-SI", IecStandardInverseLaw, true},      {"IEC-VI", IecVeryInverseLaw, true},
    {"IEC-EI", IecExtremelyInverseLaw, true},     {"IEC-LTI", IecLongTimeInverseLaw, true},
    {"IEEE-MI", IeeeModeratelyInverseLaw, false}, {"IEEE-VI", IeeeVeryInverseLaw, false},
    {"IEEE-EI", IeeeExtremelyInverseLaw, false},
};

[[noreturn]] void Refuse(const std::string &who, const std::string &what) {
  throw std::runtime_error(who + ": " + what);
}

double Number(const QJsonObject &o, const char *key, const std::string &who) {
  const QJsonValue v = o.value(QLatin1String(key));
  if (!v.isDouble())
    Refuse(who, std::string("\"") + key + "\" is missing or not a number");
  const double x = v.toDouble();
  if (!std::isfinite(x) || x < 0)
    Refuse(who, std::string("\"") + key + "\" must be a number of 0 or more");
  return x;
}

std::string Text(const QJsonObject &o, const char *key, const std::string &who) {
  const QJsonValue v = o.value(QLatin1String(key));
  if (!v.isString() || v.toString().isEmpty())
    Refuse(who, std::string("\"") + key + "\" is missing");
  return v.toString().toStdString();
}

const Family *FamilyOf(const std::string &curve) {
  for (const Family &f : Families)
    if (curve == f.name)
      return &f;
  return nullptr;
}

void SetFixed(char *field, int width, const std::string &text) {
  std::memset(field, ' ', size_t(width));
  std::memcpy(field, text.data(), std::min(text.size(), size_t(width)));
}

// The IEEE law as the user's relay equation of an equation relay.
std::string IeeeEquation(const TInverseLaw &law) {
  char text[EquationWidth + 1];
  std::snprintf(text, sizeof text, "TS*(%g/(M^%g-1)+%g)", law.K, law.Alpha, law.B);
  return text;
}

// A stage of a multi-stage element, as its stage list gives it.
StageCurve StageOf(const QJsonObject &stageJson, double ct, const std::string &who) {
  const std::string curve = Text(stageJson, "curve", who);
  StageCurve c;
  if (const Family *f = FamilyOf(curve)) {
    c.Law = StageLaw::Inverse;
    c.Inverse = f->law;
    c.Setting = Number(stageJson, "ps", who);
    c.TimeMultiplier = Number(stageJson, "tm", who);
  } else if (curve == "DT" || curve == "INST") {
    c.Law = curve == "DT" ? StageLaw::DefiniteTime : StageLaw::Instantaneous;
    c.Setting = Number(stageJson, "ps", who);
    c.TimeMultiplier = curve == "DT" || stageJson.contains(QLatin1String("time_s")) ? Number(stageJson, "time_s", who) : 0.0;
  } else {
    Refuse(who, "unknown curve \"" + curve + "\"");
  }
  if (!(c.Setting > 0))
    Refuse(who, "\"ps\" must be above 0");
  c.PickupA = ct * c.Setting;
  return c;
}

std::vector<QJsonObject> StageSpecs(const QJsonValue &v, bool list, const std::string &who) {
  std::vector<QJsonObject> specs;
  if (list) {
    if (!v.isArray() || v.toArray().isEmpty())
      Refuse(who, "a multi-stage element is a list of stages");
    for (const QJsonValue &s : v.toArray())
      specs.push_back(s.toObject());
  } else {
    if (!v.isObject())
      Refuse(who, "an element is an object with its curve");
    specs.push_back(v.toObject());
  }
  return specs;
}

TRelayHead RelayHeadOf(int32_t seqno, const std::string &id, double ct, double breakerMs, TProtLinkRec &link,
                       int32_t flags) {
  TRelayHead h{};
  h.Seqno = seqno;
  h.TypeCode = ProtectionDeviceTypeCode;
  h.ParentTc = 2;
  h.ParentSeq = seqno;
  h.Busbar1 = seqno;
  link = {};
  link.Seqno = seqno;
  link.TypeCode = 6;
  link.ParentSeq = seqno;
  link.ParentTc = 2;
  link.Busbar1 = seqno;
  SetFixed(link.ElementName, NameWidth, id);
  link.RealVal3 = float(breakerMs);
  h.LinkCount = 1;
  h.Links = &link;
  SetFixed(h.ElementName, NameWidth, id);
  h.RealVal2 = float(ct);
  SetFixed(h.KeyName, NameWidth, "CASE");
  SetFixed(h.Description, DescriptionWidth, id);
  h.StageFlags = flags;
  return h;
}

// The engine's flags of the phase elements (L1, L2, L3) and of the earth element.
constexpr int32_t PhaseFlags = 1 | 4 | 2;
constexpr int32_t EarthFlag = 64;

} // namespace

GradingCase::GradingCase(const std::string &jsonText, bool faultsOptional) {
  QJsonParseError error{};
  const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(jsonText), &error);
  if (doc.isNull())
    throw std::runtime_error("the case is not JSON: " + error.errorString().toStdString());
  const QJsonObject root = doc.object();
  const QJsonArray devices = root.value(QLatin1String("devices")).toArray();
  if (devices.isEmpty())
    throw std::runtime_error("the case has no devices");
  for (const QJsonValue &value : devices) {
    const QJsonObject o = value.toObject();
    const std::string who = "device " + (o.value(QLatin1String("id")).isString()
                                             ? o.value(QLatin1String("id")).toString().toStdString()
                                             : std::to_string(caseDevices_.size() + 1));
    CaseDevice cd;
    cd.id = Text(o, "id", who);
    cd.bus = Text(o, "bus", who);
    cd.feeds = Text(o, "feeds", who);
    const std::string kind = Text(o, "kind", who);
    const int32_t seqno = int32_t(caseDevices_.size()) + 1;
    Device device;
    if (kind == "relay" || kind == "multistage") {
      const bool list = kind == "multistage";
      const double ct = Number(o, "ct_a", who);
      if (!(ct > 0))
        Refuse(who, "\"ct_a\" must be above 0");
      cd.breakerS = Number(o, "breaker_ms", who) / 1000.0;
      cd.phase = o.contains(QLatin1String("phase"));
      cd.earth = o.contains(QLatin1String("earth"));
      if (!cd.phase && !cd.earth)
        Refuse(who, "a relay has \"phase\", \"earth\" or both");
      const std::vector<QJsonObject> phase = cd.phase ? StageSpecs(o.value(QLatin1String("phase")), list, who)
                                                      : std::vector<QJsonObject>{};
      const std::vector<QJsonObject> earth = cd.earth ? StageSpecs(o.value(QLatin1String("earth")), list, who)
                                                      : std::vector<QJsonObject>{};
      const int32_t flags = (cd.phase ? PhaseFlags : 0) | (cd.earth ? EarthFlag : 0);
      // One curve an element: a standard relay for the IEC laws, an equation relay for one IEEE
      // law; anything else as a multi-stage relay's stage lists.
      const QJsonObject *single[2] = {cd.phase && phase.size() == 1 ? &phase[0] : nullptr,
                                      cd.earth && earth.size() == 1 ? &earth[0] : nullptr};
      const Family *families[2] = {single[0] ? FamilyOf(Text(*single[0], "curve", who)) : nullptr,
                                   single[1] ? FamilyOf(Text(*single[1], "curve", who)) : nullptr};
      const bool singles = !list && (!cd.phase || families[0]) && (!cd.earth || families[1]);
      const bool allIec = singles && (!families[0] || families[0]->iec) && (!families[1] || families[1]->iec);
      const bool oneIeee = singles && !allIec && (!families[0] || !families[1] || families[0] == families[1]) &&
                           !((families[0] && families[0]->iec) || (families[1] && families[1]->iec));
      TProtLinkRec link;
      if (allIec) {
        TStdRelayRec rec{};
        rec.Head = RelayHeadOf(seqno, cd.id, ct, cd.breakerS * 1000, link, flags);
        rec.LibRealVal7 = 1.01f;
        rec.LibRealVal6 = 20.0f;
        if (cd.phase) {
          rec.RealVal5 = float(Number(*single[0], "ps", who));
          rec.RealVal6 = float(Number(*single[0], "tm", who));
          rec.LibRealVal2 = float(families[0]->law.K);
          rec.LibRealVal3 = float(families[0]->law.Alpha);
        }
        if (cd.earth) {
          rec.RealVal7 = float(Number(*single[1], "ps", who));
          rec.RealVal8 = float(Number(*single[1], "tm", who));
          rec.LibRealVal4 = float(families[1]->law.K);
          rec.LibRealVal5 = float(families[1]->law.Alpha);
        }
        device = DeviceFromStdRelay(rec);
      } else if (oneIeee) {
        TEquRelayRec rec{};
        rec.Head = RelayHeadOf(seqno, cd.id, ct, cd.breakerS * 1000, link, flags);
        rec.LibRealVal8 = 1.01f;
        rec.LibRealVal9 = 20.0f;
        SetFixed(rec.Equation, EquationWidth, IeeeEquation((families[0] ? families[0] : families[1])->law));
        if (cd.phase) {
          rec.RealVal5 = float(Number(*single[0], "ps", who));
          rec.RealVal6 = float(Number(*single[0], "tm", who));
        }
        if (cd.earth) {
          rec.RealVal7 = float(Number(*single[1], "ps", who));
          rec.RealVal8 = float(Number(*single[1], "tm", who));
        }
        device = DeviceFromEquRelay(rec);
      } else {
        TMsRelayRec rec{};
        const TRelayHead head = RelayHeadOf(seqno, cd.id, ct, cd.breakerS * 1000, link, flags);
        rec.Seqno = head.Seqno;
        rec.TypeCode = head.TypeCode;
        rec.ParentSeq = head.ParentSeq;
        rec.ParentTc = head.ParentTc;
        rec.Busbar1 = head.Busbar1;
        rec.LinkCount = head.LinkCount;
        rec.Links = head.Links;
        std::memcpy(rec.ElementName, head.ElementName, NameWidth);
        rec.RealVal2 = float(ct);
        rec.StageFlags = flags;
        std::vector<DeviceElement> elements;
        for (Quantity q : {Quantity::PhaseA, Quantity::PhaseB, Quantity::PhaseC}) {
          if (!cd.phase)
            break;
          DeviceElement e{q, {}};
          for (const QJsonObject &stageJson : phase)
            e.Stages.push_back(StageOf(stageJson, ct, who));
          elements.push_back(e);
        }
        if (cd.earth) {
          DeviceElement e{Quantity::Residual, {}};
          for (const QJsonObject &stageJson : earth)
            e.Stages.push_back(StageOf(stageJson, ct, who));
          elements.push_back(e);
        }
        device = DeviceFromMsRelay(rec, elements);
      }
    } else if (kind == "fuse" || kind == "mccb" || kind == "mcb") {
      const double rating = Number(o, "rating_a", who);
      const QJsonArray points = o.value(QLatin1String("points")).toArray();
      if (points.isEmpty() || points.size() > CurvePoints)
        Refuse(who, "\"points\" holds 1 to 50 [A, s] pairs");
      TMpCurveRec curve{};
      curve.Count = int32_t(points.size());
      for (int i = 0; i < points.size(); ++i) {
        const QJsonArray p = points[i].toArray();
        if (p.size() != 2 || !p[0].isDouble() || !p[1].isDouble())
          Refuse(who, "point " + std::to_string(i + 1) + " is not [A, s]");
        curve.X[i] = float(p[0].toDouble());
        curve.Y[i] = float(p[1].toDouble());
      }
      TNonIdmtDeviceRec rec{};
      rec.Seqno = seqno;
      rec.TypeCode = ProtectionDeviceTypeCode;
      rec.ParentTc = 2;
      rec.ParentSeq = seqno;
      rec.Busbar1 = seqno;
      SetFixed(rec.ElementName, NameWidth, cd.id);
      SetFixed(rec.KeyName, NameWidth, "CASE");
      SetFixed(rec.Description, DescriptionWidth, cd.id);
      rec.Setting = float(rating);
      rec.Curve = &curve;
      device = DeviceFromNonIdmt(rec, kind == "fuse" ? DeviceKind::Fuse : kind == "mccb" ? DeviceKind::Mccb
                                                                                         : DeviceKind::Mcb);
      cd.phase = true;
    } else {
      Refuse(who, "unknown kind \"" + kind + "\"");
    }
    caseDevices_.push_back(cd);
    devices_.push_back(std::move(device));
  }
  for (const QJsonValue &value : root.value(QLatin1String("faults")).toArray()) {
    const QJsonObject o = value.toObject();
    CaseFault f;
    const std::string who = "fault " + o.value(QLatin1String("id")).toString().toStdString();
    f.id = Text(o, "id", who);
    f.bus = Text(o, "bus", who);
    const std::string type = Text(o, "type", who);
    if (type != "3ph" && type != "1ph")
      Refuse(who, "unknown type \"" + type + "\" (3ph or 1ph)");
    f.earth = type == "1ph";
    f.amperes = Number(o, "i_ka", who) * 1000.0;
    faults_.push_back(f);
  }
  if (faults_.empty() && !faultsOptional)
    throw std::runtime_error("the case has no faults");
}

std::vector<GradingRow> GradingCase::run() const {
  std::vector<GradingRow> rows;
  OperatingTimes timer(devices_);
  for (const CaseFault &fault : faults_) {
    const std::vector<size_t> path = pathTo(fault.bus, "fault " + fault.id);
    std::vector<DeviceCurrents> currents(devices_.size(), DeviceCurrents{});
    for (size_t i : path)
      for (size_t e = 0; e < devices_[i].Elements.size(); ++e) {
        const Quantity q = devices_[i].Elements[e].Measures;
        // A phase-to-earth fault in phase L1: its current in L1 and as the residual.
        const bool sees = q == Quantity::Residual ? fault.earth : (!fault.earth || q == Quantity::PhaseA);
        currents[i][e] = sees ? fault.amperes : 0.0;
      }
    timer.reset();
    const StagePlan plan = timer.plan(currents);
    double below = Empty;
    for (size_t i : path) {
      const CaseDevice &cd = caseDevices_[i];
      const Device &device = devices_[i];
      const DeviceOutcome &out = plan.Devices[i];
      double deviceTime = Empty;
      for (int group = 0; group < 2; ++group) {
        const bool earth = group == 1;
        if (earth ? !cd.earth : !cd.phase)
          continue;
        GradingRow row;
        row.fault = fault.id;
        row.device = cd.id;
        row.element = earth ? "earth" : "phase";
        double time = NoOperationTime, pickup = 0;
        for (size_t e = 0; e < device.Elements.size(); ++e) {
          if ((device.Elements[e].Measures == Quantity::Residual) != earth)
            continue;
          row.currentA = std::max(row.currentA, currents[i][e]);
          time = std::min(time, out.Elements[e].Time);
          if (pickup == 0 && !device.Elements[e].Stages.empty())
            pickup = device.Kind == DeviceKind::Relay ? device.Elements[e].Stages[0].PickupA : device.RatingA;
        }
        row.multiple = pickup > 0 ? row.currentA / pickup : 0.0;
        const bool operates = time < NoOperationTime;
        row.timeS = operates ? time : Empty;
        row.operated = operates && out.Status == DeviceOperates && std::fabs(time - out.TripIn) < 1e-9;
        row.clearS = operates ? time + BreakerSeconds(device) : Empty;
        row.marginS = operates && !std::isnan(below) ? time - below : Empty;
        if (operates)
          deviceTime = std::isnan(deviceTime) ? time : std::min(deviceTime, time);
        rows.push_back(row);
      }
      if (!std::isnan(deviceTime))
        below = deviceTime;
    }
  }
  return rows;
}

std::vector<size_t> GradingCase::pathTo(const std::string &start, const std::string &who) const {
  std::vector<size_t> path;
  std::string bus = start;
  for (size_t guard = 0; guard <= caseDevices_.size(); ++guard) {
    size_t feeder = caseDevices_.size();
    for (size_t i = 0; i < caseDevices_.size(); ++i)
      if (caseDevices_[i].feeds == bus)
        feeder = i;
    if (feeder == caseDevices_.size())
      break;
    path.push_back(feeder);
    bus = caseDevices_[feeder].bus;
  }
  if (path.empty())
    Refuse(who, "no device feeds bus \"" + start + "\"");
  return path;
}

double GradingCase::clearingSeconds(const std::string &bus, double amperes) const {
  const std::vector<size_t> path = pathTo(bus, "bus " + bus);
  std::vector<DeviceCurrents> currents(devices_.size(), DeviceCurrents{});
  for (size_t i : path)
    for (size_t e = 0; e < devices_[i].Elements.size(); ++e)
      currents[i][e] = devices_[i].Elements[e].Measures == Quantity::Residual ? 0.0 : amperes;
  OperatingTimes timer(devices_);
  const StagePlan plan = timer.plan(currents);
  return plan.operates() ? plan.Duration : Empty;
}

std::string ReadCaseFile(const std::string &path) {
  QFile file(QString::fromStdString(path));
  if (!file.open(QIODevice::ReadOnly))
    throw std::runtime_error(path + ": cannot be opened");
  return file.readAll().toStdString();
}

std::vector<GradingRow> RunGradingFile(const std::string &path) { return GradingCase(ReadCaseFile(path)).run(); }

std::string GradingCsv(const std::vector<GradingRow> &rows) {
  std::string csv = "fault,device,element,current_a,multiple,time_s,operated,clear_s,margin_s\n";
  auto cell = [](double v) {
    if (std::isnan(v))
      return std::string();
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", v);
    return std::string(text);
  };
  for (const GradingRow &r : rows)
    csv += r.fault + ',' + r.device + ',' + r.element + ',' + cell(r.currentA) + ',' + cell(r.multiple) + ',' +
           cell(r.timeS) + ',' + (r.operated ? "1" : "0") + ',' + cell(r.clearS) + ',' + cell(r.marginS) + '\n';
  return csv;
}

} // namespace galdric::bench
