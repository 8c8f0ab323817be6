#include "interchange/printing/NetPrintBands.h"

#include "arcflash/ArcFlashFault.h"
#include "foundation/ElementTypes.h"
#include "foundation/LibDBTables.h"
#include "foundation/MessageBoxes.h"
#include "foundation/MessageTable.h"
#include "foundation/NetworkTableNames.h"
#include "foundation/Utils.h"
#include "harmonics/controls/HarmonicChart.h"
#include "harmonics/controls/HarmonicControls.h"
#include "interchange/printing/NetPrintRows.h"
#include "library/manager/LibPrintSections.h"
#include "library/shared/TwoWdgTransformerLibData.h"
#include "network/CbNetData.h"
#include "network/NetUtils.h"
#include "network/core/CableCaptions.h"
#include "platform/charts/Chart.h"
#include "platform/charts/ChartAxis.h"
#include "platform/charts/ChartSeries.h"
#include "platform/tables/Field.h"
#include "platform/tables/Query.h"
#include "platform/tables/Table.h"
#include "platform/tables/TableNames.h"
#include "protection/models/charts/CharacteristicCharts.h"
#include "protection/models/charts/ReportCurves.h"
#include "protection/models/core/CbLibData.h"
#include "protection/models/core/WithstandCurve.h"

#include <QRectF>

#include <memory>

using namespace netprint;

namespace {

constexpr const char *NotApplicable = "not applicable";

// --- busbars ---

void BusbarLayout(TNetPrintEngine &engine, TDataSet &row, TNetPrintBands &bands) {
  double top = 0;
  TNetPrintBand &band = ElementBand(0, row, bands, top);
  TRows rows{band.Sheet, top};
  rows.Title(Plain(8001, 2));
  for (int i = 1; i <= 4; ++i)
    rows.Add(NetPrintCaption(8003, i), Value(row, QStringLiteral("REALVAL%1").arg(i).toLatin1().constData()));
  const TArcFlashFault *fault = engine.ArcFlashFault(Int(row, "SEQNO"));
  const QString none = QString::fromLatin1(NotApplicable);
  rows.Title(QStringLiteral("IEEE 1584 Parameters"));
  rows.Add(QStringLiteral("Equipment Type / Class:"), fault ? fault->EquipmentTypeText() : none);
  rows.Add(QStringLiteral("Working Distance:"), fault ? fault->DisplayWorkingDistance().TextUnit : none);
  rows.Add(QStringLiteral("Gap Between Conductors:"), fault ? fault->DisplayGap().TextUnit : none);
  rows.Title(QStringLiteral("NFPA 70E Parameters"));
  rows.Add(QStringLiteral("Limited Approach Boundary"), QString());
  // The marker points at the boundary the busbar's conductors call for.
  const bool fixed = Int(row, "INTVAL2") != 0;
  for (bool fixedRow : {false, true}) {
    if (fixedRow == fixed)
      band.Sheet.Text(ValueX + 160, rows.Y, 60, QStringLiteral("<<<<"), true);
    rows.Add(fixedRow ? QStringLiteral("    - Exposed Fixed Circuit Part:") : QStringLiteral("    - Exposed Movable Conductor:"),
             !fault ? none : fixedRow ? fault->DisplayLimitedFixedTextUnit() : fault->DisplayLimitedMoveableTextUnit());
  }
  rows.Add(QStringLiteral("Restricted Approach Boundary:"), fault ? fault->DisplayRestricted().TextUnit : none);
  band.Sheet.Height = 426;
  if (Int(row, "KEY1CODE") > 0) {
    engine.LocateLibraryKey(row, 1);
    TNetPrintBand distortion;
    TRows parts{distortion.Sheet, 0};
    parts.Title(QStringLiteral("Measured Voltage Distortion"));
    KeyRows(engine, parts);
    if (TDataSet *record = engine.LibraryData()) {
      THarmonicControls_MV &controls = engine.DistortionControls();
      controls.LoadFromRecord(*record);
      controls.UpdateChart();
      // The waveforms as the controls' chart shows them, copied point by point.
      const TChart &chart = controls.Chart();
      TLibPrintCurves curves;
      const auto axis = [](const TChartAxis &from) {
        return TLibPrintAxis{from.Title, false, from.Minimum(), from.Maximum(), from.Increment(), 0, false};
      };
      curves.Bottom = axis(chart.BottomAxis());
      curves.Left = axis(chart.LeftAxis());
      for (int s = 0; s < std::min(chart.SeriesCount(), 3); ++s) {
        std::vector<QPointF> points;
        for (int i = 0; i < chart.Series(s)->Count(); ++i)
          points.emplace_back(chart.Series(s)->XValue(i), chart.Series(s)->YValue(i));
        curves.Series.push_back(std::move(points));
      }
      distortion.Sheet.Chart(QRectF(0, parts.Y, 520, 260), [curves = std::move(curves)](TChart &c) { curves.Draw(c); });
    }
    bands.push_back(std::move(distortion));
  }
  engine.AttachUserFieldsBand(row, bands);
}

// --- switches ---

void SwitchRatings(TDataSet &row, TNetPrintBands &bands) {
  TNetPrintBand band;
  TRows rows{band.Sheet, 0};
  rows.Add(QStringLiteral("Three Phase Breaking Capacity (MVA):"), Value(row, "REALVAL1"));
  rows.Add(QStringLiteral("Single Phase Breaking Capacity (MVA):"), Value(row, "REALVAL2"));
  rows.Add(QStringLiteral("Symmetrical Fault Rating (kA):"), Value(row, "REALVAL5"));
  rows.Add(QStringLiteral("Symmetrical Fault Rating (MVA):"), Value(row, "REALVAL6"));
  rows.Add(QStringLiteral("Asymmetrical Fault Rating (kA):"), Value(row, "REALVAL7"));
  rows.Add(QStringLiteral("Asymmetrical Fault Rating (MVA):"), Value(row, "REALVAL8"));
  rows.Add(NetPrintCaption(8015, 3), Value(row, "REALVAL3"));
  rows.Add(NetPrintCaption(8015, 11), Text(row, "INTVAL2"));
  bands.push_back(std::move(band));
}

void BreakerData(TNetPrintEngine &engine, TDataSet &row, TNetPrintBands &bands) {
  TNetPrintBand band;
  TRows rows{band.Sheet, 0};
  TCbNetData breaker(engine.Subject.NetworkId, engine.Subject.StateId);
  TCbLibData *library = nullptr;
  try {
    breaker.LocateElement(Int(row, "SEQNO"));
    library = &breaker.GetLibData();
  } catch (const std::exception &e) {
    ShowErrorMessage(MessageOf(e));
  }
  TCbTripUnit *tripUnit = nullptr;
  if (library && breaker.HasTripUnit) {
    const int index = library->TripUnits.IndexOfId(breaker.TripUnitId);
    tripUnit = index >= 0 ? library->TripUnits.GetItem(index) : nullptr;
  }
  const auto general = [library](double TCbLibData::*value) {
    return library ? FloatToGeneral5(library->*value) : QString();
  };
  rows.Add(QStringLiteral("Library Key Name:"), library ? library->Name : QString::fromLatin1(TNetPrintEngine::NoLibraryData));
  rows.Add(QStringLiteral("Library Key Description:"), library ? library->Description : QString());
  rows.Add(QStringLiteral("Manufacturer:"), library ? library->Manufacturer : QString());
  rows.Add(QStringLiteral("Rated Voltage (V):"), general(&TCbLibData::RatedVoltage));
  rows.Add(QStringLiteral("Rated Current (A):"), general(&TCbLibData::RatedCurrent));
  rows.Add(QStringLiteral("Number of Poles:"), library ? QString::number(library->NumberOfPoles) : QString());
  rows.Add(NetPrintCaption(8015, 11), Text(row, "INTVAL2"));
  rows.Add(QStringLiteral("Integral Tripping Unit:"), tripUnit ? tripUnit->Name() : QString());
  QString sensor;
  if (tripUnit)
    breaker.GetValue1Text(sensor);
  rows.Add((tripUnit ? tripUnit->GetRatingLabel() : Marked(8033, 6)) + QStringLiteral(" (A):"), sensor);
  rows.Add(QStringLiteral("Type of Release:"), tripUnit ? tripUnit->GetReleaseTypeText() : QString());
  rows.Add(QStringLiteral("Phase Protection Enabled:"), YesNo(library && breaker.PhaseTripUnit->HasLibraryKey));
  rows.Add(QStringLiteral("Earth Protection Enabled:"), YesNo(library && breaker.EarthTripUnit->HasLibraryKey));
  const bool shuntTrip = library && breaker.ShuntTripFitted;
  rows.Add(QStringLiteral("Shunt Trip is Fitted:"), YesNo(shuntTrip));
  if (shuntTrip)
    rows.Add(QStringLiteral("Shunt Trip Operate Time (ms):"), general(&TCbLibData::ShuntTripOperateTime));
  band.Sheet.Height = rows.Y + 4;
  bands.push_back(std::move(band));
}

void SwitchLayout(TNetPrintEngine &engine, TDataSet &row, TNetPrintBands &bands) {
  double top = 0;
  TNetPrintBand &band = ElementBand(1, row, bands, top);
  TRows rows{band.Sheet, top};
  rows.Add(NetPrintCaption(8001, 29), engine.GetElementName(tcBusbar, Int(row, "BUSBAR1")));
  rows.Add(QStringLiteral("Parent:"), engine.GetElementName(Int(row, "PARENTTC"), Int(row, "PARENTSEQ")));
  band.Sheet.Height = 121;
  if (Int(row, "INTVAL3") != 0)
    BreakerData(engine, row, bands);
  else
    SwitchRatings(row, bands);
  engine.AttachUserFieldsBand(row, bands);
}

// --- grid infeeds and bus sections ---

void GridInfeedLayout(TNetPrintEngine &engine, TDataSet &row, TNetPrintBands &bands) {
  double top = 0;
  TNetPrintBand &band = ElementBand(2, row, bands, top);
  TRows rows{band.Sheet, top};
  rows.Title(Plain(8001, 2));
  rows.Add(NetPrintCaption(8001, 29), engine.GetElementName(tcBusbar, Int(row, "BUSBAR1")));
  rows.Add(NetPrintCaption(8005, 1), Value(row, "REALVAL1"));
  const char *columns[] = {"REALVAL2", "REALVAL3", "REALVAL4", "REALVAL5"};
  int c = 0;
  for (int phase : {4, 5})
    for (int quantity : {2, 3})
      rows.Add(Plain(8005, phase) + QLatin1Char(' ') + NetPrintCaption(8005, quantity), Value(row, columns[c++]));
  band.Sheet.Height = 241;
  engine.AttachUserFieldsBand(row, bands);
}

void BusSectionLayout(TNetPrintEngine &engine, TDataSet &row, TNetPrintBands &bands) {
  double top = 0;
  TNetPrintBand &band = ElementBand(3, row, bands, top);
  TRows rows{band.Sheet, top};
  rows.Title(Plain(8015, 0));
  rows.Add(NetPrintCaption(8001, 27), engine.GetElementName(tcBusbar, Int(row, "BUSBAR1")));
  rows.Add(NetPrintCaption(8001, 28), engine.GetElementName(tcBusbar, Int(row, "BUSBAR2")));
  // The catalogue's bus section texts name the impedance the element form enters; the fault
  // ratings and the operating time carry their own captions.
  rows.Add(NetPrintCaption(8003, 1), Value(row, "REALVAL4"));
  rows.Add(QStringLiteral("Three Phase Fault Rating (MVA):"), Value(row, "REALVAL1"));
  rows.Add(QStringLiteral("Single Phase Fault Rating (MVA):"), Value(row, "REALVAL2"));
  for (int i = 0; i < 4; ++i)
    rows.Add(NetPrintCaption(8015, 7 + i), Value(row, QStringLiteral("REALVAL%1").arg(5 + i).toLatin1().constData()));
  rows.Add(QStringLiteral("Operating Time at 100% Rating (ms):"), Value(row, "REALVAL3"));
  rows.Add(NetPrintCaption(8015, 11), Text(row, "INTVAL2"));
  band.Sheet.Height = 361;
  engine.AttachUserFieldsBand(row, bands);
}

// --- lines and cables ---

// The message numbers of the six series captions by the library's impedance units code.
constexpr int SeriesCaptions[4][6] = {
    {10, 20, 30, 40, 50, 60}, {10, 21, 30, 40, 51, 60}, {11, 22, 31, 41, 52, 61}, {12, 23, 32, 42, 53, 62}};

std::array<QString, 6> SeriesCaptionsOf(int context, int unitsCode) {
  std::array<QString, 6> captions;
  for (int i = 0; i < 6; ++i)
    captions[size_t(i)] = unitsCode >= 1 && unitsCode <= 4 ? NetPrintCaption(context, SeriesCaptions[unitsCode - 1][i])
                                                           : QStringLiteral("Series value %1:").arg(i + 1);
  return captions;
}

// The six series values under their captions, the zero sequence under its own title.
void SeriesRows(TNetPrintEngine &engine, TRows &rows, const std::array<QString, 6> &captions) {
  static const char *const Columns[] = {"REALVAL5", "REALVAL6", "REALVAL7", "REALVAL8", "REALVAL9", "REALVAL10"};
  for (int i = 0; i < 6; ++i) {
    if (i == 3)
      rows.Title(Plain(8001, 9));
    rows.Add(captions[size_t(i)], engine.LibraryValue(Columns[i]));
  }
}

// Key rows, the two busbars and the data title, which lines and cables share.
TRows BranchRows(size_t section, TNetPrintEngine &engine, TDataSet &row, TNetPrintBands &bands) {
  double top = 0;
  TNetPrintBand &band = ElementBand(section, row, bands, top);
  engine.LocateLibraryKey(row, 1);
  TRows rows{band.Sheet, top};
  KeyRows(engine, rows);
  rows.Add(NetPrintCaption(8001, 27), engine.GetElementName(tcBusbar, Int(row, "BUSBAR1")));
  rows.Add(NetPrintCaption(8001, 28), engine.GetElementName(tcBusbar, Int(row, "BUSBAR2")));
  rows.Title(Plain(8001, 2));
  return rows;
}

void LineLayout(TNetPrintEngine &engine, TDataSet &row, TNetPrintBands &bands) {
  TRows rows = BranchRows(4, engine, row, bands);
  rows.Add(NetPrintCaption(8009, 0), Text(row, "INTVAL1"));
  rows.Add(NetPrintCaption(8009, 1), Value(row, "REALVAL1"));
  rows.Add(NetPrintCaption(8009, 2), engine.LibraryValue("REALVAL4"));
  for (int i = 1; i <= 3; ++i)
    rows.Add(NetPrintCaption(8009, 2 + i), engine.LibraryValue(QStringLiteral("REALVAL%1").arg(i).toLatin1().constData()));
  const int units = engine.LibraryInt("INTVAL1");
  std::array<QString, 6> captions = SeriesCaptionsOf(8009, units);
  if (units == 2)
    captions[5] = Marked(8009, 60) + QLatin1Char(':');
  SeriesRows(engine, rows, captions);
  rows.Sheet.Height = 512;
  engine.AttachUserFieldsBand(row, bands);
}

void CableLayout(TNetPrintEngine &engine, TDataSet &row, TNetPrintBands &bands) {
  TRows rows = BranchRows(5, engine, row, bands);
  rows.Add(GetParallelCountCaption(int(engine.LibraryFloat("REALVAL15"))), Text(row, "INTVAL1"));
  rows.Add(engine.LengthCaption(int(engine.LibraryFloat("REALVAL17"))), Value(row, "REALVAL1"));
  rows.Add(NetPrintCaption(8010, 2), engine.LibraryValue("REALVAL4"));
  for (int i = 1; i <= 3; ++i)
    rows.Add(NetPrintCaption(8010, 2 + i), engine.LibraryValue(QStringLiteral("REALVAL%1").arg(i).toLatin1().constData()));
  const int selector = Int(row, "INTVAL3");
  rows.Add(NetPrintCaption(8010, 80), selector >= 1 && selector <= 3 ? Plain(8010, 73 + selector) : QString());
  SeriesRows(engine, rows, SetEmbeddedCableCaptions(engine.LibraryInt("INTVAL1")));
  rows.Sheet.Height = rows.Y + 4;
  if (TDataSet *record = engine.LibraryData()) {
    // The library data alone tell whether there is a curve; the element's own data (its
    // busbars read from the table) only matter to one that is drawn.
    auto curve = std::make_shared<TWithstandCurve_Cable>();
    curve->LoadLibraryData(*record);
    if (curve->Defined) {
      curve->LoadFromElement(row, *record);
      const QRectF box(0, rows.Y + Row / 2, 520, 300);
      rows.Sheet.Chart(box, [curve](TChart &chart) {
        chart.BottomAxis().Title = QStringLiteral("Current (A)");
        chart.LeftAxis().Title = QStringLiteral("Time (s)");
        chart.BottomAxis().SetLogarithmic(true);
        chart.LeftAxis().SetLogarithmic(true);
        HandWithstandToChart(curve, chart);
      });
      rows.Sheet.Height = box.bottom() + 8;
    }
  }
  engine.AttachUserFieldsBand(row, bands);
}

// --- transformers ---

constexpr int WindingColumnX = 250;
constexpr int WindingColumnWidth = 112;

// One row of a table with a caption column and four value columns.
struct TColumnsRow {
  QString Caption;
  std::array<QString, 4> Values;
};

double TableRows(TLibPrintSheet &sheet, double y, const std::vector<TColumnsRow> &rows, int columns = 4) {
  for (const TColumnsRow &row : rows) {
    if (row.Values[0].isNull() && row.Caption.startsWith(QLatin1Char('\t'))) {
      sheet.Text(0, y, 400, row.Caption.mid(1), true);
    } else {
      sheet.Texts.push_back({QRectF(0, y, WindingColumnX - 4, Row), row.Caption, 10, false, true, false});
      for (int c = 0; c < columns; ++c)
        sheet.Texts.push_back({QRectF(WindingColumnX + c * WindingColumnWidth, y, WindingColumnWidth - 4, Row),
                               row.Values[size_t(c)], 10, false, true, false});
    }
    y += Row;
  }
  return y;
}

TColumnsRow TitleRow(const QString &title) { return {QLatin1Char('\t') + title, {}}; }

// The units group of the impedance captions: per unit and ohms as one, per cent, any other.
int UnitsGroup(int unitsCode) {
  if (unitsCode == 1 || unitsCode == 3)
    return 0;
  if (unitsCode == 2 || unitsCode == 4)
    return 1;
  return 2;
}

QString WindingTypeText(int type) {
  static const std::pair<int, int> Texts[] = {{1, 22}, {2, 21}, {3, 20}, {4, 23}, {5, 24}};
  for (const auto &[code, number] : Texts)
    if (code == type)
      return Plain(8012, number);
  return Plain(8012, type);
}

// The transformer key's record of a number, read beside the located tables.
std::unique_ptr<TDataSet> KeyRecord(TNetPrintEngine &engine, int recNumber) {
  TLibDBTables *library = engine.LocatedLibrary();
  if (!library)
    return nullptr;
  TLibPrintContext context(library->LibraryName(), library->LibraryFolder());
  return context.WindingRow(engine.LocatedKeyId(), engine.LocatedKeyVersion(), recNumber);
}

void NameplateBand(TNetPrintEngine &engine, TNetPrintBands &bands) {
  std::unique_ptr<TDataSet> windings[2] = {KeyRecord(engine, 1), KeyRecord(engine, 2)};
  if (!windings[0] || !windings[1] || !engine.LibraryKey())
    return;
  TDataSet *records[2] = {windings[0].get(), windings[1].get()};
  const std::unique_ptr<TTwoWdgTransformerLibData> data =
      TTwoWdgTransformerLibData::CreateFromRecords(*engine.LibraryKey(), records, *engine.LibraryData());
  data->CalculateImpedances();
  const bool mva = data->RatingUnits() == 1;
  TNetPrintBand band;
  TRows rows{band.Sheet, 0};
  rows.Add(NetPrintCaption(8012, 269), data->GetVectorGroup());
  rows.Add(NetPrintCaption(8012, mva ? 267 : 232), FloatToGeneral5(mva ? data->PowerRatingMVA() : data->PowerRatingKVA()));
  rows.Add(NetPrintCaption(8012, mva ? 265 : 233), FloatToGeneral5(mva ? data->HVVoltageKV() : data->HVVoltageV()));
  rows.Add(NetPrintCaption(8012, mva ? 266 : 234), FloatToGeneral5(mva ? data->LVVoltageKV() : data->LVVoltageV()));
  rows.Add(NetPrintCaption(8012, 270), FloatToGeneral5(data->PosSeqZ()));
  rows.Add(NetPrintCaption(8012, 271), FloatToGeneral5(data->PosSeqXToR()));
  rows.Add(NetPrintCaption(8012, 272), FloatToGeneral5(data->ZeroSeqZ()));
  rows.Add(NetPrintCaption(8012, 273), FloatToGeneral5(data->ZeroSeqXToR()));
  band.Sheet.Height = rows.Y + 4;
  bands.push_back(std::move(band));
}

} // namespace

QString NetPrintCaption(int context, int number) {
  QString text = GetPlainMessageText(context, number).trimmed();
  // Some texts are phrases meant to follow a word: a row's caption starts a sentence.
  if (!text.isEmpty())
    text[0] = text[0].toUpper();
  return text.endsWith(QLatin1Char(':')) ? text : text + QLatin1Char(':');
}

std::array<QString, 6> SetEmbeddedCableCaptions(int unitsCode) { return SeriesCaptionsOf(8010, unitsCode); }

void ShowTransformerWindings(TNetPrintEngine &engine, int base, int seqNo, TNetPrintBands &bands) {
  const bool located = engine.KeyLocated();
  const bool pseudoDelta = located && engine.LibraryInt("INTVAL3") == 1;
  const QString pseudoR = RealText(engine.LibraryFloat("REALVAL3"));
  const QString pseudoX = RealText(engine.LibraryFloat("REALVAL4"));
  const bool nameplate = located && IsNameplateTransformerRecord(*engine.LibraryData());
  const int g = UnitsGroup(engine.LibraryInt("INTVAL1"));
  const bool ownTransformer = base == 40;

  std::array<QString, 4> number, busbar, type, tap;
  std::array<std::array<QString, 7>, 4> values;
  std::array<bool, 4> shown{};
  bool neutral = false;
  for (int w = 1; w <= 4; ++w) {
    const TNetPrintPartRow *winding = engine.PartRow(base + w, seqNo);
    if (!winding)
      continue;
    const size_t c = size_t(w - 1);
    shown[c] = true;
    const int t = winding->IntVal1;
    neutral = neutral || t == 1 || t == 5;
    number[c] = QString::number(w);
    busbar[c] = engine.GetElementName(tcBusbar, winding->Busbar1);
    type[c] = WindingTypeText(t);
    tap[c] = TNetPrintEngine::FormatPrint(winding->RealVal1);
    // Each winding's values are its own record of the key.
    if (const std::array<QString, 7> *record = engine.LibraryRecordValues(w))
      values[c] = *record;
  }
  if (nameplate)
    NameplateBand(engine, bands);

  const auto column = [&values](int v) {
    return std::array<QString, 4>{values[0][size_t(v)], values[1][size_t(v)], values[2][size_t(v)], values[3][size_t(v)]};
  };
  std::vector<TColumnsRow> rows{{NetPrintCaption(8012, 44), number}};
  if (ownTransformer)
    rows.push_back({NetPrintCaption(8001, 29), busbar});
  rows.push_back({NetPrintCaption(8012, 14), type});
  rows.push_back(TitleRow(Plain(8001, 2)));
  rows.push_back({NetPrintCaption(8012, 11), tap});
  rows.push_back({NetPrintCaption(8012, 12), column(0)});
  rows.push_back({NetPrintCaption(8012, 13), column(1)});
  if (!nameplate) {
    rows.push_back({NetPrintCaption(8012, 15), column(2)});
    rows.push_back({NetPrintCaption(8012, 50 + g), column(3)});
    rows.push_back({NetPrintCaption(8012, 60 + g), column(4)});
    rows.push_back(TitleRow(Plain(8001, 9)));
    rows.push_back({NetPrintCaption(8012, 70 + g), column(5)});
    rows.push_back({NetPrintCaption(8012, 80 + g), column(6)});
  }
  TNetPrintBand windings;
  windings.Sheet.Height = TableRows(windings.Sheet, 0, rows) + 4;
  bands.push_back(std::move(windings));

  if (neutral) {
    std::array<QString, 4> resistance, reactance;
    for (int w = 1; w <= 4; ++w) {
      const std::vector<const TNetPrintPartRow *> earthing = engine.NeutralEarthings(base + w, seqNo);
      if (!shown[size_t(w - 1)] || earthing.size() != 1)
        continue;
      resistance[size_t(w - 1)] = FloatToGeneral5(earthing.front()->RealVal1.toDouble());
      reactance[size_t(w - 1)] = FloatToGeneral5(earthing.front()->RealVal2.toDouble());
    }
    TNetPrintBand band;
    band.Sheet.Height =
        TableRows(band.Sheet, 0, {{NetPrintCaption(8016, 2), resistance}, {NetPrintCaption(8016, 3), reactance}}) + 4;
    bands.push_back(std::move(band));
  }
  if (pseudoDelta) {
    TNetPrintBand band;
    TRows pseudo{band.Sheet, 0};
    pseudo.Title(Plain(8012, 113));
    pseudo.Add(NetPrintCaption(8012, 85 + g), pseudoR);
    pseudo.Add(NetPrintCaption(8012, 75 + g), pseudoX);
    band.Sheet.Height = pseudo.Y + 4;
    bands.push_back(std::move(band));
  }
}

namespace {

void EmbeddedCablesBand(TNetPrintEngine &engine, TDataSet &row, TNetPrintBands &bands) {
  const std::vector<const TNetPrintPartRow *> cables = engine.EmbeddedCables(Int(row, "SEQNO"));
  if (cables.empty())
    return;
  std::vector<TColumnsRow> rows(19);
  static const char *const Library[] = {"REALVAL4", "REALVAL1", "REALVAL2", "REALVAL3", "REALVAL5",
                                        "REALVAL6", "REALVAL7", "REALVAL8", "REALVAL9", "REALVAL10"};
  int units = 0;
  for (size_t c = 0; c < std::min<size_t>(cables.size(), 4); ++c) {
    const TNetPrintPartRow &cable = *cables[c];
    engine.LocateLibraryKey(cable.KeyCode, cable.KeyLib);
    units = engine.LibraryInt("INTVAL1");
    rows[1].Values[c] = Plain(8020, 4);
    rows[2].Values[c] = engine.GetElementName(tcTransformer, cable.ParentSeq);
    rows[3].Values[c] = QString::number(cable.ParentTc - 40);
    rows[4].Values[c] = engine.KeyName();
    rows[6].Values[c] = cable.IntVal1Text;
    rows[7].Values[c] = TNetPrintEngine::FormatPrint(cable.RealVal1);
    for (int v = 0; v < 10; ++v)
      rows[size_t(8 + v + (v >= 7 ? 1 : 0))].Values[c] = engine.LibraryValue(Library[v]);
  }
  const std::array<QString, 6> series = SetEmbeddedCableCaptions(units);
  rows[0] = TitleRow(QStringLiteral("Embedded Cable Data:"));
  rows[1].Caption = NetPrintCaption(8001, 99);
  rows[2].Caption = NetPrintCaption(8001, 100);
  rows[3].Caption = QStringLiteral("Winding No:");
  rows[4].Caption = QStringLiteral("Library Key Name:");
  rows[5] = TitleRow(Plain(8001, 2));
  rows[6].Caption = NetPrintCaption(8010, 0);
  rows[7].Caption = NetPrintCaption(8010, 1);
  for (int n = 0; n < 4; ++n)
    rows[size_t(8 + n)].Caption = NetPrintCaption(8010, 2 + n);
  for (int s = 0; s < 3; ++s)
    rows[size_t(12 + s)].Caption = series[size_t(s)];
  rows[15] = TitleRow(Plain(8001, 9));
  for (int s = 3; s < 6; ++s)
    rows[size_t(13 + s)].Caption = series[size_t(s)];
  TNetPrintBand band;
  TableRows(band.Sheet, 0, rows);
  band.Sheet.Height = 466;
  bands.push_back(std::move(band));
}

void TransformerLayout(TNetPrintEngine &engine, TDataSet &row, TNetPrintBands &bands) {
  double top = 0;
  TNetPrintBand &band = ElementBand(6, row, bands, top);
  engine.LocateLibraryKey(row, 1);
  TRows rows{band.Sheet, top};
  KeyRows(engine, rows);
  rows.Title(Plain(8001, 2));
  rows.Add(NetPrintCaption(8012, 1), Text(row, "INTVAL1"));
  const int units = engine.LibraryInt("INTVAL1");
  rows.Add(NetPrintCaption(8012, 2), engine.KeyLocated() ? Plain(8012, units >= 1 && units <= 4 ? 2 + units : 7) : QString());
  rows.Add(NetPrintCaption(8012, 8), engine.KeyLocated() ? Text(*engine.LibraryData(), "INTVAL2") : QString());
  band.Sheet.Height = 230;
  ShowTransformerWindings(engine, 40, Int(row, "SEQNO"), bands);
  EmbeddedCablesBand(engine, row, bands);
  engine.AttachUserFieldsBand(row, bands);
}

// --- tap changers ---

struct TCompounding {
  int Kind;
  int Resistive, Reactive;
};
constexpr TCompounding Compoundings[] = {{1, 30, 31}, {2, 43, 44}};

void TapChangerLayout(TNetPrintEngine &engine, TDataSet &row, TNetPrintBands &bands) {
  double top = 0;
  TNetPrintBand &band = ElementBand(7, row, bands, top);
  TRows rows{band.Sheet, top};
  rows.Add(QStringLiteral("Attached to Transformer with Identifier:"),
           engine.GetElementName(tcTransformer, Int(row, "PARENTSEQ")));
  rows.Add(QStringLiteral("Attached to Winding Number:"), QString::number(Int(row, "PARENTTC") - 40));
  rows.Add(QStringLiteral("Adjacent Busbar:"), engine.GetElementName(tcBusbar, Int(row, "BUSBAR1")));
  rows.Add(NetPrintCaption(8013, 1), engine.GetElementName(tcBusbar, Int(row, "BUSBAR2")));
  engine.LocateLibraryKey(row, 1);
  KeyRows(engine, rows);
  rows.Title(Plain(8001, 2));
  rows.Add(NetPrintCaption(8013, 3), Value(row, "REALVAL1"));
  rows.Add(NetPrintCaption(8013, 2), Value(row, "REALVAL2"));
  rows.Add(NetPrintCaption(8013, 5), engine.LibraryValue("REALVAL1"));
  rows.Add(NetPrintCaption(8013, 4), engine.LibraryValue("REALVAL2"));
  rows.Add(NetPrintCaption(8013, 6), engine.LibraryValue("REALVAL3"));
  rows.Add(NetPrintCaption(8013, 7), engine.LibraryValue("REALVAL4"));
  const int kind = Int(row, "INTVAL3");
  if (kind != 0) {
    TCompounding captions{kind, 46, 47};
    for (const TCompounding &c : Compoundings)
      if (c.Kind == kind)
        captions = c;
    rows.Add(Marked(8013, captions.Resistive) + QLatin1Char(':'), Value(row, "REALVAL3"));
    rows.Add(Marked(8013, captions.Reactive) + QLatin1Char(':'), Value(row, "REALVAL4"));
  }
  band.Sheet.Height = rows.Y + 4;
  engine.AttachUserFieldsBand(row, bands);
}

} // namespace

void InstallNetPrintBands() {
  static const bool installed = [] {
    const TNetPrintLayout layouts[] = {BusbarLayout,     SwitchLayout, GridInfeedLayout,   BusSectionLayout,
                                       LineLayout,       CableLayout,  TransformerLayout, TapChangerLayout};
    for (size_t s = 0; s < std::size(layouts); ++s)
      if (!NetPrintSectionLayout(s))
        SetNetPrintSectionLayout(s, layouts[s]);
    InstallNetPrintMachineBands();
    InstallNetPrintProtectionBands();
    return true;
  }();
  (void)installed;
}
