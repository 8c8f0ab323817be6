#include "interchange/printing/NetPrintBands.h"

#include "foundation/ElementTypes.h"
#include "foundation/LibDBTables.h"
#include "foundation/Utils.h"
#include "interchange/printing/NetPrintRows.h"
#include "library/core/LibraryTables.h"
#include "library/manager/LibPrintSections.h"
#include "platform/tables/Table.h"
#include "protection/models/charts/ReportCurves.h"
#include "protection/models/core/MpCurveData.h"
#include "protection/models/core/MsNetDevice.h"
#include "protection/models/core/MsNetStage.h"
#include "protection/models/core/RelayEquation.h"

#include <QRectF>

#include <cmath>
#include <functional>
#include <optional>

using namespace netprint;

namespace netprint_protection {

constexpr size_t ProtectionDevices = 11;
constexpr int StandardRelay = 4, EquationRelay = 400, MultiPointRelay = 4000, MultiStageRelay = 40;
constexpr int Mcb = 16;
constexpr int EarthBit = 8;
constexpr int MostStageRows = 10;
// The points of an equation curve, both ends of its range included.
constexpr int EquationPoints = 50;
constexpr double ChartWidth = 520, ChartHeight = 300;

QString YesNoText(bool yes) { return Plain(8017, yes ? 137 : 138); }
QString InService(TDataSet &row) { return Plain(8017, Int(row, "INTVAL2") != 0 ? 101 : 102); }

// The element bits of a device and the names of the phase elements set.
struct TElements {
  bool Phase = false, Earth = false;
  QStringList PhaseNames;
  explicit TElements(int bits) {
    static const std::pair<int, int> Phases[] = {{1, 121}, {2, 123}, {4, 122}, {16, 124}, {32, 125}, {64, 126}};
    for (const auto &[bit, message] : Phases)
      if (bits & bit)
        PhaseNames << Plain(8017, message);
    Phase = (bits & ~EarthBit) != 0;
    Earth = (bits & EarthBit) != 0;
  }
};

// The time-current curves of a chart: the first series phase, the second earth, the axes on
// the decades around every point drawn.
struct TCurveChart {
  TLibPrintCurves Curves;

  TCurveChart() {
    Curves.Series.resize(2);
    Curves.Bottom = {QStringLiteral("Current (A)"), true, 1, 10000, 0, 8, false};
    Curves.Left = {QStringLiteral("Time (S)"), true, 0.01, 1000, 0, 8, false};
  }
  // A point the chart cannot draw (no finite positive current and time) is left out.
  void Add(size_t series, double current, double time) {
    if (IsPlottablePoint(current, time))
      Curves.Series[series].emplace_back(current, time);
  }
  // Puts the chart on the sheet at y; returns its bottom.
  double Place(TLibPrintSheet &sheet, double x, double y, double width = ChartWidth, double height = ChartHeight) {
    Curves.FitAxes();
    sheet.Chart(QRectF(x, y, width, height), [curves = Curves](TChart &chart) { curves.Draw(chart); });
    return y + height;
  }
};

// The settings of a relay row: the CT ratio, and the current setting and time multiplier of
// the phase or the earth element.
struct TRelaySettings {
  double CtRatio, Setting, Multiplier;
  TRelaySettings(TDataSet &row, bool earth)
      : CtRatio(Float(row, "REALVAL2")), Setting(Float(row, earth ? "REALVAL7" : "REALVAL5")),
        Multiplier(Float(row, earth ? "REALVAL8" : "REALVAL6")) {}
};

// The standard inverse-time curve t = TM x k / (M^alpha - 1) in amperes.
void PlotIecCurve(TDataSet &row, TDataSet &record, bool earth, TCurveChart &chart) {
  const TRelaySettings settings(row, earth);
  const double k = Float(record, earth ? "REALVAL4" : "REALVAL2");
  const double alpha = Float(record, earth ? "REALVAL5" : "REALVAL3");
  for (const QPointF &p : IdmtCurve(k, alpha, Float(record, "REALVAL7"), Float(record, "REALVAL6")))
    chart.Add(earth ? 1 : 0, settings.CtRatio * p.x() * settings.Setting, p.y() * settings.Multiplier);
}

// The relay's own operating-time equation from library REALVAL8 to REALVAL9 times setting.
void PlotEquationCurve(TDataSet &row, TDataSet &record, bool earth, TCurveChart &chart) {
  const TRelaySettings settings(row, earth);
  TRelayEquation equation;
  equation.SetExpression(TRelayEquation::ReadEquationFromBlob(record));
  equation.SetTS(settings.Multiplier);
  const double low = std::log10(Float(record, "REALVAL8"));
  const double step = (std::log10(Float(record, "REALVAL9")) - low) / (EquationPoints - 1);
  for (int i = 0; i < EquationPoints; ++i) {
    const double m = std::pow(10.0, low + i * step);
    equation.SetM(m);
    try {
      chart.Add(earth ? 1 : 0, m * settings.CtRatio * settings.Setting, equation.Evaluate());
    } catch (const std::exception &) {
      // A multiple at which the equation has no value draws no point.
    }
  }
}

// The one curve record of the key that fits: the record of the time multiplier for a relay
// that keeps one curve per multiplier, else the key's only curve record. Null when none or
// several fit.
const TNetPrintEngine::TCurveRecord *ChosenCurve(const std::vector<TNetPrintEngine::TCurveRecord> &records,
                                                 std::optional<double> value) {
  const TNetPrintEngine::TCurveRecord *chosen = nullptr;
  int found = 0;
  for (const TNetPrintEngine::TCurveRecord &record : records)
    if (!value || FloatsEqual(record.RealVal1, *value, 0)) {
      chosen = &record;
      ++found;
    }
  return found == 1 ? chosen : nullptr;
}

// A multi-point relay's stored curve at the element's settings.
void PlotMultipointCurve(TNetPrintEngine &engine, TDataSet &row, TDataSet &record, bool earth, TCurveChart &chart) {
  const TRelaySettings settings(row, earth);
  const bool perMultiplier = IsMultiTmRelayRecord(record);
  const int units = Int(record, "INTVAL2");
  const double logOffset = Float(record, "REALVAL4");
  const TNetPrintEngine::TCurveRecord *curve =
      ChosenCurve(engine.CurveRecords(), perMultiplier ? std::optional<double>(settings.Multiplier) : std::nullopt);
  if (!curve)
    return;
  const double timeFactor = perMultiplier ? 1.0 : settings.Multiplier;
  const double multiplier = settings.CtRatio * settings.Setting;
  for (const QPointF &p : CurveBlockPoints(TMpCurveBlock::FromBytes(curve->Curve)))
    chart.Add(earth ? 1 : 0, units == 2 ? p.x() * multiplier : std::pow(10.0, p.x() / logOffset) * multiplier,
              p.y() * timeFactor);
}

// The stored curve of the device's rating, drawn as stored; none where no record has it.
void PlotStoredCurve(TNetPrintEngine &engine, double rating, TCurveChart &chart) {
  for (const TNetPrintEngine::TCurveRecord &record : engine.CurveRecords())
    if (FloatsEqual(record.RealVal1, rating, 0)) {
      for (const QPointF &p : CurveBlockPoints(TMpCurveBlock::FromBytes(record.Curve)))
        chart.Add(0, p.x(), p.y());
      return;
    }
}

// The phase, earth and directional indications of a relay's library record.
void Indications(TDataSet &record, TRows &rows) {
  const int elements = Int(record, "INTVAL3");
  rows.Add(NetPrintCaption(8017, 33), YesNoText(elements > 1 || (elements == 1 && Int(record, "INTVAL5") == 0)));
  rows.Add(NetPrintCaption(8017, 34), YesNoText(Int(record, "INTVAL5") != 0));
  rows.Add(NetPrintCaption(8017, 35), YesNoText(Int(record, "INTVAL4") != 0));
}

// --- relays of standard, equation and multi-point curves ---

using TPlotCurve = std::function<void(bool earth, TCurveChart &chart)>;

// The curve band of a relay on a page of its own: its rows, then its phase curve and its
// earth curve, each where the relay has that element, in a chart below them.
void AddCurveBand(TNetPrintBand &&band, double y, const TElements &elements, const TPlotCurve &plot,
                  TNetPrintBands &bands) {
  TCurveChart chart;
  if (elements.Phase)
    plot(false, chart);
  if (elements.Earth)
    plot(true, chart);
  band.NewPage = true;
  band.Sheet.Height = chart.Place(band.Sheet, 0, y + Row / 2) + 8;
  bands.push_back(std::move(band));
}

void StandardCurveBand(TNetPrintEngine &engine, TDataSet &row, const TElements &elements, TNetPrintBands &bands) {
  TDataSet &record = *engine.LibraryData();
  TNetPrintBand band;
  TRows rows{band.Sheet, 0};
  rows.Title(Plain(8017, 7));
  rows.Add(NetPrintCaption(8017, 132), engine.LibraryValue("REALVAL1"));
  const int curve = Int(record, "INTVAL2");
  rows.Add(NetPrintCaption(8017, 40), Plain(8017, 41 + curve));
  rows.Add(NetPrintCaption(8017, 50), engine.LibraryValue("REALVAL7"));
  rows.Add(NetPrintCaption(8017, 51), engine.LibraryValue("REALVAL6"));
  rows.Add(NetPrintCaption(8017, 49), engine.LibraryValue("REALVAL21"));
  Indications(record, rows);
  rows.Add(NetPrintCaption(8017, 37), engine.LibraryValue("REALVAL20"));
  rows.Add(NetPrintCaption(8017, 36), Text(record, "INTVAL3"));
  constexpr double EarthX = ValueX + 160;
  band.Sheet.Text(ValueX, rows.Y, 150, Plain(8017, 52), true);
  band.Sheet.Text(EarthX, rows.Y, 150, Plain(8017, 53), true);
  rows.Y += Row;
  static const std::array<int, 3> Columns[] = {{60, 2, 4},   {61, 3, 5},   {62, 9, 15},  {63, 8, 14},
                                               {64, 10, 16}, {65, 12, 18}, {66, 11, 17}, {67, 13, 19}};
  for (const auto &[caption, phase, earth] : Columns) {
    band.Sheet.Text(0, rows.Y, ValueX - 4, NetPrintCaption(8017, caption));
    band.Sheet.Text(ValueX, rows.Y, 150, engine.LibraryValue(RealColumn(phase)));
    band.Sheet.Text(EarthX, rows.Y, 150, engine.LibraryValue(RealColumn(earth)));
    rows.Y += Row;
  }
  AddCurveBand(std::move(band), rows.Y, elements,
               [&row, &record](bool earth, TCurveChart &chart) { PlotIecCurve(row, record, earth, chart); }, bands);
}

void EquationCurveBand(TNetPrintEngine &engine, TDataSet &row, const TElements &elements, TNetPrintBands &bands) {
  TDataSet &record = *engine.LibraryData();
  TNetPrintBand band;
  TRows rows{band.Sheet, 0};
  rows.Title(QStringLiteral("Equation Data"));
  Indications(record, rows);
  rows.Add(NetPrintCaption(8017, 36), Text(record, "INTVAL3"));
  for (int i = 0; i < 6; ++i)
    rows.Add(NetPrintCaption(8017, 62 + i), engine.LibraryValue(RealColumn(2 + i)));
  AddCurveBand(std::move(band), rows.Y, elements,
               [&row, &record](bool earth, TCurveChart &chart) { PlotEquationCurve(row, record, earth, chart); }, bands);
}

void MultiPointCurveBand(TNetPrintEngine &engine, TDataSet &row, const TElements &elements, TNetPrintBands &bands) {
  TDataSet &record = *engine.LibraryData();
  TNetPrintBand band;
  TRows rows{band.Sheet, 0};
  rows.Title(Plain(8017, 8));
  rows.Add(NetPrintCaption(8017, 10), Plain(8017, 10 + Int(record, "INTVAL2")));
  rows.Add(NetPrintCaption(8017, 11), engine.LibraryValue("REALVAL4"));
  Indications(record, rows);
  rows.Add(NetPrintCaption(8017, 36), Text(record, "INTVAL3"));
  for (int i = 0; i < 3; ++i)
    rows.Add(NetPrintCaption(8017, 62 + i), engine.LibraryValue(RealColumn(1 + i)));
  const bool multipliers = int(Float(record, "REALVAL5")) != 0;
  rows.Add(NetPrintCaption(8017, 73), YesNoText(multipliers));
  if (multipliers)
    for (int i = 0; i < 3; ++i)
      rows.Add(NetPrintCaption(8017, 65 + i), engine.LibraryValue(RealColumn(6 + i)));
  AddCurveBand(std::move(band), rows.Y, elements,
               [&engine, &row, &record](bool earth, TCurveChart &chart) {
                 PlotMultipointCurve(engine, row, record, earth, chart);
               },
               bands);
}

void RelayBand(TNetPrintEngine &engine, TDataSet &row, TNetPrintBands &bands) {
  TNetPrintBand band;
  TRows rows{band.Sheet, 0};
  TDataSet *record = engine.LibraryData();
  const int subClass = record ? Int(*record, "SUBCLASS") : 0;
  rows.Add(NetPrintCaption(8017, 30), record ? Plain(8017, subClass == StandardRelay ? 31 : 32) : QString());
  rows.Title(Plain(8017, 134));
  rows.Add(NetPrintCaption(8017, 100), InService(row));
  for (int i = 0; i < 3; ++i)
    rows.Add(NetPrintCaption(8017, 103 + i), Value(row, RealColumn(2 + i)));
  rows.Title(Plain(8017, 110));
  // A relay whose library record is not directional has no direction of its own.
  const bool directional = engine.LibraryInt("INTVAL4") != 0;
  const int mode = Int(row, "INTVAL4");
  rows.Add(NetPrintCaption(8017, 111), Plain(8017, !directional ? 112 : mode == -1 ? 114 : 112 + mode));
  if (directional)
    rows.Add(NetPrintCaption(8017, 115), engine.LibraryValue("REALVAL1"));
  const TElements elements(Int(row, "INTVAL5"));
  rows.Title(Plain(8017, 52));
  rows.Add(NetPrintCaption(8017, 120),
           elements.PhaseNames.isEmpty() ? QStringLiteral("No") : elements.PhaseNames.join(QStringLiteral(" / ")));
  if (elements.Phase) {
    rows.Add(NetPrintCaption(8017, 127), Value(row, "REALVAL5"));
    rows.Add(NetPrintCaption(8017, 128), Value(row, "REALVAL6"));
  }
  rows.Title(Plain(8017, 53));
  rows.Add(QStringLiteral("Earth Elements:"), YesNoText(elements.Earth));
  if (elements.Earth) {
    rows.Add(NetPrintCaption(8017, 127), Value(row, "REALVAL7"));
    rows.Add(NetPrintCaption(8017, 128), Value(row, "REALVAL8"));
  }
  band.Sheet.Height = rows.Y + 4;
  bands.push_back(std::move(band));
  if (!record)
    return;
  if (subClass == StandardRelay)
    StandardCurveBand(engine, row, elements, bands);
  else if (subClass == EquationRelay)
    EquationCurveBand(engine, row, elements, bands);
  else if (subClass == MultiPointRelay)
    MultiPointCurveBand(engine, row, elements, bands);
}

// --- fuses, circuit breakers and reclosers ---

void FuseAndBreakerBand(TNetPrintEngine &engine, TDataSet &row, TNetPrintBands &bands) {
  constexpr int Recloser = 13;
  TDataSet *record = engine.LibraryData();
  const int subClass = record ? Int(*record, "SUBCLASS") : 0;
  TNetPrintBand band;
  TRows rows{band.Sheet, 0};
  rows.Add(NetPrintCaption(8017, 100), InService(row));
  rows.Add(NetPrintCaption(8017, 130), Value(row, "REALVAL2"));
  if (subClass != Recloser)
    rows.Add(NetPrintCaption(8017, 131), engine.LibraryValue("REALVAL2"));
  rows.Add(NetPrintCaption(8017, 132), Value(row, "REALVAL1"));
  if (subClass == Recloser) {
    rows.Add(NetPrintCaption(8017, 135), Value(row, "REALVAL3"));
    rows.Add(NetPrintCaption(8017, 136), Text(row, "INTVAL3"));
  }
  TCurveChart chart;
  if (record)
    PlotStoredCurve(engine, Float(row, "REALVAL1"), chart);
  rows.Y = chart.Place(band.Sheet, 0, rows.Y + Row / 2) + Row / 2;
  if (subClass >= 12 && subClass <= 15) {
    rows.Title(Plain(8015, 0));
    rows.Add(NetPrintCaption(8015, 1), Value(row, "REALVAL3"));
    rows.Add(NetPrintCaption(8015, 2), Value(row, "REALVAL4"));
    for (int i = 0; i < 4; ++i)
      rows.Add(NetPrintCaption(8015, 7 + i), engine.LibraryValue(RealColumn(4 + i)));
  }
  band.Sheet.Height = rows.Y + 4;
  bands.push_back(std::move(band));
}

void MiniatureBreakerBand(TNetPrintEngine &engine, TDataSet &row, TNetPrintBands &bands) {
  TDataSet *record = engine.LibraryData();
  TLibDBTables *library = engine.LocatedLibrary();
  std::optional<TLibPrintContext> context;
  if (library)
    context.emplace(library->LibraryName(), library->LibraryFolder());
  TNetPrintBand band;
  TRows rows{band.Sheet, 0};
  rows.Add(QStringLiteral("Manufacturer:"), record ? context->Manufacturer(*record, tcProtectionDevice, Mcb) : QString());
  rows.Add(NetPrintCaption(8017, 100), InService(row));
  rows.Add(NetPrintCaption(8017, 130), Value(row, "REALVAL2"));
  rows.Add(NetPrintCaption(8017, 132), Value(row, "REALVAL1"));
  rows.Add(NetPrintCaption(8017, 131), engine.LibraryValue("REALVAL2"));
  rows.Add(QStringLiteral("Trip Type:"), record ? context->LookupText(8, Int(*record, "INTVAL3")) : QString());
  rows.Add(QStringLiteral("Symmetrical Fault Rating (kA):"), engine.LibraryValue("REALVAL3"));
  rows.Add(QStringLiteral("Rated Fault Power Factor:"), engine.LibraryValue("REALVAL4"));
  const int units = engine.LibraryInt("INTVAL2");
  rows.Add(NetPrintCaption(8017, 10),
           units >= 1 && units <= 3 ? Plain(8017, 10 + units) + QLatin1Char(' ') + Plain(8017, 14 + units) : QString());
  if (units == 1)
    rows.Add(NetPrintCaption(8017, 11), engine.LibraryValue("REALVAL1"));
  TCurveChart chart;
  if (record)
    PlotStoredCurve(engine, Float(row, "REALVAL1"), chart);
  band.Sheet.Height = chart.Place(band.Sheet, 0, rows.Y + Row / 2) + 8;
  bands.push_back(std::move(band));
}

// --- multi-stage relays ---

void MultiStageBand(TNetPrintEngine &engine, TDataSet &row, TNetPrintBands &bands) {
  TNetPrintBand band;
  TRows rows{band.Sheet, 0};
  rows.Title(Plain(8017, 134));
  rows.Add(NetPrintCaption(8017, 100), InService(row));
  for (int i = 0; i < 3; ++i)
    rows.Add(NetPrintCaption(8017, 103 + i), Value(row, RealColumn(2 + i)));
  const int mode = Int(row, "INTVAL4");
  rows.Add(NetPrintCaption(8017, 111), Plain(8017, mode == 0 ? 112 : mode == -1 ? 114 : 113));
  if (mode != 0)
    rows.Add(NetPrintCaption(8017, 115), Value(row, "REALVAL1"));
  rows.Title(QStringLiteral("Stage Settings"));
  const double stagesTop = rows.Y;
  // The device's stages need its own row of the element table and its library records;
  // without them no stage row prints.
  TTable *element = engine.LocateElement(tcProtectionDevice, Int(row, "SEQNO"));
  TTable *data = engine.LibraryDataTable();
  double bottom = rows.Y;
  if (element && data && engine.LibraryKey()) {
    TMsNetDevice_Relay device;
    bool loaded = false;
    try {
      device.LoadFromRecords(*element, *engine.LibraryKey(), *data);
      loaded = true;
    } catch (const std::exception &) {
      loaded = false;
    }
    if (loaded) {
      // Each stage's name, then its settings.
      constexpr double NameWidth = 60, StageWidth = 300;
      for (int s = 0; s < std::min(device.StageCount(), MostStageRows); ++s) {
        const TMsNetStage &stage = *device.GetStage(s);
        band.Sheet.Texts.push_back({QRectF(0, rows.Y, NameWidth - 4, Row), stage.GetStageName(), 9, false, true, false});
        band.Sheet.Texts.push_back(
            {QRectF(NameWidth, rows.Y, StageWidth - NameWidth, Row), stage.GetSettingsSummary(), 9, false, true, false});
        rows.Y += Row;
      }
      bool drawn = device.HasReferenceCurrent();
      if (drawn) {
        try {
          device.CheckPickupDivisors();
        } catch (const std::exception &) {
          drawn = false;
        }
      }
      if (drawn) {
        device.CalculateCharacteristic();
        TCurveChart chart;
        device.AddCharacteristicToSeries([&chart](double current, double time) { chart.Add(0, current, time); });
        // The device's own axis limits, where they can bound a logarithmic axis.
        const double limits[] = {device.GetCurrentAxisMin(), device.GetCurrentAxisMax(), device.GetTimeAxisMin(),
                                 device.GetTimeAxisMax()};
        if (limits[0] > 0 && limits[1] > limits[0] && limits[2] > 0 && limits[3] > limits[2]) {
          chart.Curves.Bottom.Minimum = limits[0];
          chart.Curves.Bottom.Maximum = limits[1];
          chart.Curves.Left.Minimum = limits[2];
          chart.Curves.Left.Maximum = limits[3];
        } else {
          chart.Curves.FitAxes();
        }
        const double width = TNetPrintEngine::PageWidth - StageWidth - 8;
        const QRectF box(StageWidth + 8, stagesTop, width, width * 0.8);
        band.Sheet.Chart(box, [curves = chart.Curves](TChart &c) { curves.Draw(c); });
        bottom = box.bottom();
      }
    }
  }
  band.Sheet.Height = std::max(rows.Y, bottom) + 8;
  bands.push_back(std::move(band));
}

// --- the device ---

QString DeviceTypeText(int kind) {
  switch (kind) {
  case StandardRelay:
  case EquationRelay:
  case MultiPointRelay:
  case MultiStageRelay:
    return Plain(8017, 3);
  case 11:
    return Plain(8017, 0);
  case 12:
    return Plain(8017, 140);
  case 13:
    return Plain(8017, 5);
  case 14:
    return Plain(8017, 18);
  case 15:
    return Plain(8017, 19);
  case Mcb:
    return QStringLiteral("Miniature Circuit Breaker");
  default:
    return QString();
  }
}

void ProtectionDeviceLayout(TNetPrintEngine &engine, TDataSet &row, TNetPrintBands &bands) {
  double top = 0;
  ElementBand(ProtectionDevices, row, bands, top);
  TRows rows{bands.back().Sheet, top};
  const int kind = Int(row, "INTVAL1");
  rows.Add(QStringLiteral("Device Type:"), DeviceTypeText(kind));
  engine.LocateLibraryKey(row, 1);
  KeyRows(engine, rows);
  rows.Sheet.Height = rows.Y + 4;
  if (kind == StandardRelay || kind == EquationRelay || kind == MultiPointRelay)
    RelayBand(engine, row, bands);
  else if (kind >= 11 && kind <= 15)
    FuseAndBreakerBand(engine, row, bands);
  else if (kind == Mcb)
    MiniatureBreakerBand(engine, row, bands);
  else if (kind == MultiStageRelay)
    MultiStageBand(engine, row, bands);
  engine.AttachUserFieldsBand(row, bands);
}

} // namespace netprint_protection

void InstallNetPrintProtectionBands() {
  using namespace netprint_protection;
  if (!NetPrintSectionLayout(ProtectionDevices))
    SetNetPrintSectionLayout(ProtectionDevices, ProtectionDeviceLayout);
}
