#include "library/manager/LibPrintSections.h"

#include "foundation/ElementTypes.h"
#include "foundation/ProgramSettings.h"
#include "foundation/MessagesLookupList.h"
#include "foundation/Utils.h"
#include "harmonics/controls/IMChartPanel.h"
#include "harmonics/core/HarmonicData.h"
#include "harmonics/core/RelayPhaseIndicator.h"
#include "library/core/LibraryTables.h"
#include "library/manager/LibPrintCharts.h"
#include "components/reports/LibPrintSheet.h"
#include "library/shared/ManufacturerList.h"
#include "library/shared/TwoWdgTransformerLibData.h"
#include "network/NetUtils.h"
#include "platform/tables/Database.h"
#include "platform/tables/Field.h"
#include "platform/tables/Query.h"
#include "platform/tables/TableNames.h"
#include "protection/models/core/CbLibData.h"
#include "protection/models/core/MpCurveData.h"
#include "protection/models/core/MsDevice.h"
#include "protection/models/core/MsSetting.h"
#include "protection/models/core/RelayEquation.h"

#include <QLocale>

#include <array>
#include <cmath>

QString LibPrintMessage(int context, int number) { return GetPlainMessageText(context, number); }

QString FormatLibPrintValue(const QString &text) {
  if (text.trimmed().isEmpty())
    return QStringLiteral("0");
  bool number = false;
  const double value = QLocale::c().toDouble(text.trimmed(), &number);
  if (!number)
    return text;
  return std::fabs(value) < 0.00001 ? QStringLiteral("0") : FloatToGeneral5(value);
}

TLibPrintContext::TLibPrintContext(QString libraryName, QString folder)
    : LibraryName(std::move(libraryName)), Folder(std::move(folder)) {}

TLibPrintContext::~TLibPrintContext() = default;

QString TLibPrintContext::Value(TDataSet &row, const char *column) {
  return FormatLibPrintValue(row.FieldByName(column).AsString());
}

int TLibPrintContext::Int(TDataSet &row, const char *column) { return row.FieldByName(column).AsInteger(); }

double TLibPrintContext::Float(TDataSet &row, const char *column) { return row.FieldByName(column).AsFloat(); }

QString TLibPrintContext::Manufacturer(TDataSet &row, int typeCode, int subClass) {
  if (!FManufacturers)
    FManufacturers = std::make_unique<TManufacturerList>();
  if (FManufacturers->Count() == 0 || FManufacturers->TypeCode() != typeCode || FManufacturers->SubClass() != subClass)
    FManufacturers->Load(typeCode, subClass);
  QString name;
  FManufacturers->GetNameFromRecord(row, name);
  return name;
}

QString TLibPrintContext::LookupText(int context, int id) {
  auto found = std::find_if(FLookups.begin(), FLookups.end(), [context](const auto &l) { return l.first == context; });
  if (found == FLookups.end()) {
    FLookups.emplace_back(context, std::make_unique<TqvMessagesLookupList>(
                                       TqvMessagesLookupList::FromFolder(context, GetConfigurationFolder())));
    found = FLookups.end() - 1;
  }
  return found->second->GetTextById(id);
}

std::unique_ptr<TDataSet> TLibPrintContext::WindingRow(int keyId, int keyVersion, int winding) const {
  auto query = std::make_unique<TQuery>(TDatabase(Folder));
  query->SetSQL(QStringList{QStringLiteral("SELECT *"),
                            QStringLiteral("FROM ") + SqlIdentifier(LibraryName + DataTableSuffix) +
                                QStringLiteral(" tbl"),
                            QStringLiteral("WHERE TYPECODE = 4"), QStringLiteral("AND tbl.KEYID = :KeyId"),
                            QStringLiteral("AND tbl.KEYVERSION = :KeyVersion"),
                            QStringLiteral("AND tbl.RECNUMBER = :Winding")});
  query->ParamByName(QStringLiteral("KeyId")).SetAsInteger(keyId);
  query->ParamByName(QStringLiteral("KeyVersion")).SetAsInteger(keyVersion);
  query->ParamByName(QStringLiteral("Winding")).SetAsInteger(winding);
  query->Open();
  if (query->IsEmpty())
    return nullptr;
  return query;
}

namespace {

using TSheet = TLibPrintSheet;
using TContext = TLibPrintContext;

constexpr double Column2 = 360;
constexpr double Line = TSheet::LineHeight;

int TypeCodeOf(TDataSet &row) { return row.FieldByName("TYPECODE").AsInteger(); }
int SubClassOf(TDataSet &row) { return row.FieldByName("SUBCLASS").AsInteger(); }
int RecNumberOf(TDataSet &row) { return row.FieldByName("RECNUMBER").AsInteger(); }
QString Msg(int context, int number) { return LibPrintMessage(context, number); }
QString Caption(int context, int number) { return Msg(context, number) + QStringLiteral(":"); }

constexpr double ChartWidth = 520;
constexpr double ChartHeight = 300;

// A chart of the curves below the values; returns the height of the band.
double ChartBelow(TSheet &sheet, double top, TLibPrintCurves curves, double height = ChartHeight) {
  sheet.Chart(QRectF(0, top, ChartWidth, height), [curves = std::move(curves)](TChart &chart) { curves.Draw(chart); });
  return top + height + 8;
}

// The lines every section begins with; returns where the kind's own values start.
double KeyLines(TDataSet &row, TSheet &sheet) {
  constexpr double captionWidth = 170;
  sheet.Text(0, 0, captionWidth, QStringLiteral("Library Key:"), true);
  sheet.Text(captionWidth, 0, 300, row.FieldByName("KEYNAME").AsString(), true);
  sheet.Text(0, Line, captionWidth, QStringLiteral("Library Description:"));
  sheet.Texts.push_back({QRectF(captionWidth, Line, TSheet::PageWidth - captionWidth, Line),
                         row.FieldByName("DESCRIPTION").AsString(), 10, false, true});
  return 2.5 * Line;
}

// A column of captions and values, one line each, from its top down.
struct TColumn {
  TSheet &Sheet;
  double X;
  double Y;
  void Add(const QString &caption, const QString &value) {
    Sheet.Pair(X, Y, caption, value);
    Y += Line;
  }
  void Heading(const QString &text) {
    Y += Line / 2;
    Sheet.Text(X, Y, 300, text, true);
    Y += Line;
  }
};

// Shunts: the type text and the captions of the two P values and, for the admittances and
// impedances, of the two Z values follow the subclass.
struct TShuntCaptions {
  int Type;
  int P1, P2;
  int Z1 = 0, Z2 = 0;
};
const std::array<TShuntCaptions, 21> ShuntCaptions{{
    {10, 30, 40},         {11, 30, 41},         {12, 31, 41},         {13, 31, 42},         {14, 32, 43},
    {15, 32, 41},         {16, 33, 41},         {17, 33, 44},         {18, 34, 45, 60, 70}, {19, 35, 46, 61, 71},
    {20, 34, 45, 60, 70}, {21, 35, 46, 61, 71}, {22, 36, 47, 62, 72}, {23, 37, 48, 63, 73}, {24, 38, 49, 64, 74},
    {25, 37, 48, 63, 73}, {26, 38, 49, 64, 74}, {27, 39, 50, 65, 75}, {86, 90, 91},         {87, 92, 93},
    {89, 94, 95},
}};

void ShuntLayout(TContext &, TDataSet &row, TSheet &sheet) {
  TColumn c{sheet, 0, KeyLines(row, sheet)};
  const int subClass = SubClassOf(row);
  const TShuntCaptions none{0, 0, 0};
  const TShuntCaptions &captions = subClass >= 1 && subClass <= 21 ? ShuntCaptions[size_t(subClass - 1)] : none;
  c.Add(QStringLiteral("Shunt type:"), captions.Type ? Msg(8014, captions.Type) : QString());
  c.Add(QStringLiteral("Rating (MVA):"), TContext::Value(row, "REALVAL1"));
  c.Add(Caption(8014, 3), TContext::Value(row, "REALVAL2"));
  c.Heading(QStringLiteral("Loadflow"));
  c.Add(Caption(8014, captions.P1), TContext::Value(row, "REALVAL3"));
  c.Add(Caption(8014, captions.P2), TContext::Value(row, "REALVAL4"));
  if (captions.Z1) {
    c.Heading(QStringLiteral("Fault"));
    c.Add(Caption(8014, captions.Z1), TContext::Value(row, "REALVAL5"));
    c.Add(Caption(8014, captions.Z2), TContext::Value(row, "REALVAL6"));
  }
  sheet.Height = captions.Z1 ? 289 : 209;
}

// Lines and cables: the impedance captions follow the entry option INTVAL1.
constexpr std::array<std::array<int, 6>, 4> BranchImpedanceCaptions{{
    {10, 20, 30, 40, 50, 60},
    {10, 21, 30, 40, 51, 60},
    {11, 22, 31, 41, 52, 61},
    {12, 23, 32, 42, 53, 62},
}};

double BranchValues(TDataSet &row, TSheet &sheet, int context) {
  const double top = KeyLines(row, sheet);
  TColumn ratings{sheet, 0, top};
  ratings.Add(Caption(context, 3), TContext::Value(row, "REALVAL1"));
  ratings.Add(Caption(context, 4), TContext::Value(row, "REALVAL2"));
  ratings.Add(Caption(context, 5), TContext::Value(row, "REALVAL3"));
  ratings.Add(Caption(context, 2), TContext::Value(row, "REALVAL4"));
  const int option = TContext::Int(row, "INTVAL1");
  const auto &captions = BranchImpedanceCaptions[size_t(option >= 1 && option <= 4 ? option - 1 : 0)];
  TColumn impedances{sheet, Column2, top};
  static constexpr std::array<const char *, 6> Columns{"REALVAL5", "REALVAL6", "REALVAL7",
                                                       "REALVAL8", "REALVAL9", "REALVAL10"};
  for (size_t i = 0; i < Columns.size(); ++i)
    impedances.Add(Caption(context, captions[i]), TContext::Value(row, Columns[i]));
  return std::max(ratings.Y, impedances.Y);
}

void LineLayout(TContext &, TDataSet &row, TSheet &sheet) { sheet.Height = BranchValues(row, sheet, 8009) + 8; }

void CableLayout(TContext &context, TDataSet &row, TSheet &sheet) {
  TColumn c{sheet, 0, BranchValues(row, sheet, 8010)};
  c.Heading(Msg(8010, 95));
  c.Add(QStringLiteral("Manufacturer:"), context.Manufacturer(row, tcCable, SubClassOf(row)));
  c.Add(Caption(8010, 86), TContext::Value(row, "REALVAL11"));
  // The coded values print as the texts of their lookup lists.
  struct TCoded {
    int Caption;
    const char *Column;
    int Context;
  };
  for (const TCoded &coded : {TCoded{87, "REALVAL12", 7}, TCoded{90, "REALVAL13", 1}, TCoded{91, "REALVAL14", 3},
                              TCoded{89, "REALVAL15", 2}, TCoded{92, "REALVAL16", 4}, TCoded{88, "REALVAL17", 5},
                              TCoded{93, "REALVAL18", 6}})
    c.Add(Caption(8010, coded.Caption), context.LookupText(coded.Context, TContext::Int(row, coded.Column)));
  sheet.Height = ChartBelow(sheet, c.Y + Line / 2, CableWithstandCurve(row));
}

void MechanicalLoadLayout(TContext &, TDataSet &row, TSheet &sheet) {
  TColumn c{sheet, 0, KeyLines(row, sheet)};
  const int option = TContext::Int(row, "INTVAL1");
  c.Add(Caption(8008, 11), option >= 0 && option <= 4 ? Msg(8008, 12 + option) : QString());
  c.Add(Caption(8008, 10), TContext::Value(row, "REALVAL6"));
  if (option == 0) {
    c.Add(Caption(8008, 20), TContext::Value(row, "REALVAL1"));
    c.Add(Caption(8008, 21), TContext::Value(row, "REALVAL4"));
    c.Add(Caption(8008, 22), TContext::Value(row, "REALVAL2"));
    c.Add(Caption(8008, 23), TContext::Value(row, "REALVAL5"));
    c.Add(Caption(8008, 24), TContext::Value(row, "REALVAL3"));
    sheet.Height = 262;
  } else if (option == 4) {
    ChartBelow(sheet, 161, MultiPointCurve(row, std::make_unique<TMpChartData_ML>()), 265);
    sheet.Height = 434;
  } else {
    sheet.Height = 154;
  }
}

// Series elements: the two impedance captions and the units text follow INTVAL1.
struct TSeriesCaptions {
  int First, Second, Units;
};
constexpr std::array<TSeriesCaptions, 7> SeriesCaptions{
    {{20, 31, 11}, {20, 32, 12}, {20, 30, 10}, {22, 34, 14}, {21, 33, 13}, {22, 34, 16}, {21, 33, 15}}};

void SeriesLayout(TContext &, TDataSet &row, TSheet &sheet) {
  TColumn c{sheet, 0, KeyLines(row, sheet)};
  const int option = TContext::Int(row, "INTVAL1");
  c.Add(Caption(8011, 2), TContext::Value(row, "REALVAL1"));
  c.Add(Caption(8011, 3), TContext::Value(row, "REALVAL2"));
  if (option >= 1 && option <= 7) {
    const TSeriesCaptions &captions = SeriesCaptions[size_t(option - 1)];
    c.Add(Caption(8011, 4), Msg(8011, captions.Units));
    c.Add(Caption(8011, captions.First), TContext::Value(row, "REALVAL3"));
    c.Add(Caption(8011, captions.Second), TContext::Value(row, "REALVAL4"));
  }
  sheet.Height = c.Y + 8;
}

void KeyOnlyLayout(TContext &, TDataSet &row, TSheet &sheet) { sheet.Height = KeyLines(row, sheet); }

// Transformers: the impedance units and the variant of the captions follow INTVAL1.
int TransformerVariant(int units) { return units == 1 || units == 3 ? 0 : units == 2 || units == 4 ? 1 : 2; }

QString WindingTypeText(int connection) {
  static constexpr std::array<int, 5> Texts{22, 21, 20, 23, 24};
  return Msg(8012, connection >= 1 && connection <= 5 ? Texts[size_t(connection - 1)] : connection);
}

constexpr double WindingCaptionWidth = 170;
constexpr double WindingWidth = 125;

// The pseudo impedance, printed only for a core-type transformer, and the harmonic values,
// which take its place otherwise.
double PseudoAndHarmonic(TDataSet &row, TSheet &sheet, double y, int variant) {
  TColumn c{sheet, 0, y};
  if (TContext::Int(row, "INTVAL3") == 1) {
    c.Heading(Msg(8012, 113));
    c.Add(Caption(8012, 85 + variant), TContext::Value(row, "REALVAL3"));
    c.Add(Caption(8012, 75 + variant), TContext::Value(row, "REALVAL4"));
  }
  c.Heading(Msg(8012, 116));
  c.Add(Caption(8012, 18), TContext::Value(row, "REALVAL1"));
  c.Add(Caption(8012, 19), TContext::Value(row, "REALVAL2"));
  return c.Y;
}

void TransformerLayout(TContext &context, TDataSet &row, TSheet &sheet) {
  double y = KeyLines(row, sheet);
  const int windings = SubClassOf(row);
  const int units = TContext::Int(row, "INTVAL1");
  static constexpr std::array<int, 4> UnitsTexts{3, 4, 5, 6};
  sheet.Pair(0, y, QStringLiteral("Number of windings:"), QString::number(windings));
  sheet.Pair(0, y + Line, Caption(8012, 2), Msg(8012, units >= 1 && units <= 4 ? UnitsTexts[size_t(units - 1)] : 7));
  y += 2.5 * Line;
  const int v = TransformerVariant(units);
  const QStringList captions{Caption(8012, 14),         Caption(8012, 12),         Caption(8012, 13),
                             Caption(8012, 15),         Caption(8012, 50 + v),     Caption(8012, 60 + v),
                             Caption(8012, 70 + v),     Caption(8012, 80 + v)};
  for (int i = 0; i < captions.size(); ++i)
    sheet.Text(0, y + Line * (i + 1), WindingCaptionWidth, captions[i]);
  const int keyId = row.FieldByName("KEYID").AsInteger();
  const int version = row.FieldByName("KEYVERSION").AsInteger();
  // The columns of windings beyond the transformer's own stay empty.
  for (int n = 1; n <= std::min(windings, 4); ++n) {
    const double x = WindingCaptionWidth + (n - 1) * WindingWidth;
    sheet.Text(x, y, WindingWidth, Msg(8012, 39 + n), true);
    const std::unique_ptr<TDataSet> winding = context.WindingRow(keyId, version, n);
    if (!winding)
      continue;
    QStringList values{WindingTypeText(TContext::Int(*winding, "INTVAL1"))};
    for (const char *column : {"REALVAL1", "REALVAL2", "REALVAL3", "REALVAL4", "REALVAL5", "REALVAL6", "REALVAL7"})
      values << winding->FieldByName(column).AsString();
    for (int i = 0; i < values.size(); ++i)
      sheet.Text(x, y + Line * (i + 1), WindingWidth, values[i]);
  }
  y += Line * (captions.size() + 1);
  sheet.Height = PseudoAndHarmonic(row, sheet, y, v) + 8;
}

void NameplateTransformerLayout(TContext &context, TDataSet &row, TSheet &sheet) {
  const double top = KeyLines(row, sheet);
  // The display format "0." and a "#" per decimal place the user's results show.
  const int decimals = std::max(0, int(ProgramSettings.ResultsNumberDecimals));
  const auto shown = [decimals](double value) {
    QString text = QLocale::c().toString(value, 'f', decimals);
    if (text.contains(QLatin1Char('.'))) {
      while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
      if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    }
    return text;
  };
  const auto column = [&row, &shown](const char *name) { return shown(row.FieldByName(name).AsFloat()); };
  const std::unique_ptr<TTwoWdgTransformerLibData> data = context.NameplateData(row);
  const bool kva = data && data->RatingUnits() == 2;
  TColumn c{sheet, 0, top};
  c.Add(Caption(8012, 205), data ? data->GetVectorGroup() : QString());
  c.Heading(Caption(8012, 231));
  if (data) {
    c.Add(Caption(8012, kva ? 232 : 267), shown(kva ? data->PowerRatingKVA() : data->PowerRatingMVA()));
    c.Add(Caption(8012, kva ? 233 : 265), shown(kva ? data->HVVoltageV() : data->HVVoltageKV()));
    c.Add(Caption(8012, kva ? 234 : 266), shown(kva ? data->LVVoltageV() : data->LVVoltageKV()));
  }
  c.Heading(Caption(8012, 243));
  c.Add(Caption(8012, 244), column("REALVAL10"));
  c.Add(Caption(8012, 245), column("REALVAL11"));
  TColumn derived{sheet, Column2, top};
  derived.Heading(Caption(8012, 235));
  derived.Heading(Msg(8012, 236));
  derived.Add(Caption(8012, 239), column("REALVAL5"));
  derived.Add(Caption(8012, 240), column("REALVAL6"));
  derived.Add(QStringLiteral("R+ (%):"), data ? shown(data->PosSeqR()) : QString());
  derived.Add(QStringLiteral("X+ (%):"), data ? shown(data->PosSeqX()) : QString());
  derived.Heading(Msg(8012, 237));
  derived.Add(Caption(8012, 239), column("REALVAL7"));
  derived.Add(Caption(8012, 240), column("REALVAL8"));
  derived.Add(QStringLiteral("R0 (%):"), data ? shown(data->ZeroSeqR()) : QString());
  derived.Add(QStringLiteral("X0 (%):"), data ? shown(data->ZeroSeqX()) : QString());
  derived.Add(Caption(8012, 242), column("REALVAL9"));
  sheet.Height = PseudoAndHarmonic(row, sheet, std::max(c.Y, derived.Y), 1) + 8;
}

void SynchronousMachineLayout(TContext &, TDataSet &row, TSheet &sheet) {
  const double top = KeyLines(row, sheet);
  const int type = TContext::Int(row, "INTVAL1");
  const bool motor = type == 1;
  TColumn c{sheet, 0, top};
  c.Add(Caption(8006, 90), Msg(8006, motor ? 92 : 91));
  c.Add(Caption(8006, motor ? 98 : 0), Msg(8006, TContext::Int(row, "INTVAL5") == 1 ? 1 : 2));
  c.Add(Caption(8006, 15), TContext::Value(row, "REALVAL1"));
  c.Add(Caption(8006, 16), TContext::Value(row, "REALVAL2"));
  c.Add(Caption(8006, 17), TContext::Value(row, "REALVAL3"));
  c.Add(Caption(8006, 18), TContext::Value(row, "REALVAL4"));
  const char *sequence[] = {"REALVAL5", "REALVAL6", "REALVAL7", "REALVAL8", "REALVAL9", "REALVAL10"};
  for (int i = 0; i < 6; ++i)
    c.Add(Caption(8006, 23 + i), TContext::Value(row, sequence[i]));
  const int inertiaUnits = TContext::Int(row, "INTVAL2");
  static constexpr std::array<int, 3> InertiaTexts{55, 108, 109};
  c.Add(Caption(8006, 53) + QStringLiteral(" ") + Caption(8006, 54),
        Msg(8006, inertiaUnits >= 1 && inertiaUnits <= 3 ? InertiaTexts[size_t(inertiaUnits - 1)] : inertiaUnits + 52));
  double bottom = c.Y;
  if (TContext::Int(row, "INTVAL5") != 1) {
    TColumn t{sheet, Column2, top};
    t.Add(Caption(8006, 30), TContext::Value(row, "REALVAL11"));
    t.Add(Caption(8006, 31), TContext::Value(row, "REALVAL12"));
    t.Heading(Msg(8006, 38));
    t.Add(Caption(8006, 33), TContext::Value(row, "REALVAL13"));
    t.Add(Caption(8006, 34), TContext::Value(row, "REALVAL14"));
    t.Add(Caption(8006, 35), TContext::Value(row, "REALVAL15"));
    t.Add(Caption(8006, 36), TContext::Value(row, "REALVAL23"));
    t.Add(Caption(8006, 37), TContext::Value(row, "REALVAL24"));
    t.Heading(Msg(8006, 39));
    t.Add(Caption(8006, 33), TContext::Value(row, "REALVAL16"));
    t.Add(Caption(8006, 34), TContext::Value(row, "REALVAL17"));
    t.Add(Caption(8006, 35), TContext::Value(row, "REALVAL18"));
    t.Add(Caption(8006, 36), TContext::Value(row, "REALVAL25"));
    t.Add(Caption(8006, 37), TContext::Value(row, "REALVAL26"));
    t.Heading(QStringLiteral("Transient Stability"));
    t.Add(Caption(8006, 32), TContext::Value(row, "REALVAL19"));
    t.Add(Caption(8006, 51), TContext::Value(row, "REALVAL20"));
    t.Add(Caption(8006, 52), TContext::Value(row, "REALVAL21"));
    t.Add(Caption(8006, inertiaUnits == 1 ? 68 : 69), TContext::Value(row, "REALVAL22"));
    bottom = std::max(bottom, t.Y);
  }
  sheet.Height = bottom + 8;
}

constexpr double ProfileChartWidth = 340;
constexpr double ProfileChartHeight = 200;

// The machine's current, torque and power factor against speed two to a row, and its rotor
// resistance and reactance curves when its rotor is given by them; returns the band's height.
double ProfileCharts(TDataSet &row, TSheet &sheet, double top) {
  auto profiles = std::make_shared<const TIMPrintedProfiles>(row);
  using TDraw = void (*)(const TIMPrintedProfiles &profiles, TChart &chart);
  std::vector<TDraw> charts = {
      [](const TIMPrintedProfiles &p, TChart &chart) { p.Draw(&chart, nullptr, nullptr, nullptr, nullptr); },
      [](const TIMPrintedProfiles &p, TChart &chart) { p.Draw(nullptr, &chart, nullptr, nullptr, nullptr); },
      [](const TIMPrintedProfiles &p, TChart &chart) { p.Draw(nullptr, nullptr, &chart, nullptr, nullptr); },
  };
  if (TContext::Int(row, "INTVAL4") == 1) {
    // The rotor curves start a row of their own.
    charts.push_back(nullptr);
    charts.push_back([](const TIMPrintedProfiles &p, TChart &chart) { p.Draw(nullptr, nullptr, nullptr, &chart, nullptr); });
    charts.push_back([](const TIMPrintedProfiles &p, TChart &chart) { p.Draw(nullptr, nullptr, nullptr, nullptr, &chart); });
  }
  for (size_t i = 0; i < charts.size(); ++i) {
    if (!charts[i])
      continue;
    const QRectF box((i % 2) * (ProfileChartWidth + 10), top + double(i / 2) * (ProfileChartHeight + Line / 2),
                     ProfileChartWidth, ProfileChartHeight);
    sheet.Chart(box, [profiles, draw = charts[i]](TChart &chart) { draw(*profiles, chart); });
  }
  return top + double((charts.size() + 1) / 2) * (ProfileChartHeight + Line / 2) + 8;
}

void InductionMachineLayout(TContext &, TDataSet &row, TSheet &sheet) {
  const double top = KeyLines(row, sheet);
  const int type = TContext::Int(row, "INTVAL1");
  const bool perUnit = TContext::Int(row, "INTVAL2") == 1;
  TColumn c{sheet, 0, top};
  c.Add(Caption(8007, 62), type == 1 || type == 2 ? Msg(8007, 62 + type) : QString());
  c.Add(Caption(8007, 2), TContext::Value(row, "REALVAL1"));
  c.Add(Caption(8007, 3), TContext::Value(row, "REALVAL2"));
  c.Add(Caption(8007, 4), TContext::Value(row, "REALVAL3"));
  c.Add(Caption(8007, 5), TContext::Value(row, "REALVAL4"));
  const int inertiaUnits = TContext::Int(row, "INTVAL3");
  static constexpr std::array<int, 3> InertiaTexts{71, 103, 104};
  c.Add(QStringLiteral("Inertia units:"), Msg(8007, inertiaUnits >= 1 && inertiaUnits <= 3
                                                         ? InertiaTexts[size_t(inertiaUnits - 1)]
                                                         : inertiaUnits + 68));
  c.Add(Caption(8007, inertiaUnits == 1 ? 88 : 89), TContext::Value(row, "REALVAL13"));
  TColumn z{sheet, Column2, top};
  z.Add(QStringLiteral("Impedance units:"), type == 0 ? QString() : Msg(8007, perUnit ? 7 : 8));
  z.Add(QStringLiteral("Rotor data entry:"), Msg(8007, TContext::Int(row, "INTVAL4") == 1 ? 23 : 22));
  struct TImpedance {
    int OhmCaption, PerUnitCaption;
    const char *Column;
  };
  for (const TImpedance &impedance :
       {TImpedance{11, 12, "REALVAL5"}, TImpedance{13, 14, "REALVAL6"}, TImpedance{15, 16, "REALVAL7"},
        TImpedance{31, 30, "REALVAL8"}, TImpedance{33, 32, "REALVAL9"}, TImpedance{41, 40, "REALVAL10"},
        TImpedance{43, 42, "REALVAL11"}})
    z.Add(Caption(8007, perUnit ? impedance.PerUnitCaption : impedance.OhmCaption),
          TContext::Value(row, impedance.Column));
  sheet.Height = ProfileCharts(row, sheet, std::max(c.Y, z.Y) + Line / 2);
}

void TapChangerLayout(TContext &, TDataSet &row, TSheet &sheet) {
  TColumn c{sheet, 0, KeyLines(row, sheet)};
  c.Add(Caption(8013, 5), TContext::Value(row, "REALVAL1"));
  c.Add(Caption(8013, 4), TContext::Value(row, "REALVAL2"));
  c.Add(Caption(8013, 6), TContext::Value(row, "REALVAL3"));
  c.Add(Caption(8013, 7), TContext::Value(row, "REALVAL4"));
  sheet.Height = c.Y + 8;
}

} // namespace

std::unique_ptr<TTwoWdgTransformerLibData> TLibPrintContext::NameplateData(TDataSet &row) const {
  const int keyId = row.FieldByName("KEYID").AsInteger();
  const int version = row.FieldByName("KEYVERSION").AsInteger();
  std::unique_ptr<TDataSet> records[2] = {WindingRow(keyId, version, 1), WindingRow(keyId, version, 2)};
  if (!records[0] || !records[1])
    return nullptr;
  TDataSet *windings[2] = {records[0].get(), records[1].get()};
  auto data = TTwoWdgTransformerLibData::CreateFromRecords(row, windings, row);
  data->CalculateImpedances();
  return data;
}

namespace {

QString YesNo(bool present) { return Msg(8017, present ? 137 : 138); }

// The indicators of a relay's phase, earth and directional elements.
void RelayIndicators(TDataSet &row, TColumn &c) {
  c.Add(Msg(8017, 33), YesNo(GetRelayPhaseIndicator(row, SubClassOf(row))));
  c.Add(Msg(8017, 34), YesNo(TContext::Int(row, "INTVAL5") == 1));
  c.Add(Msg(8017, 35), YesNo(TContext::Int(row, "INTVAL4") != 0));
}

void FuseLayout(TContext &context, TDataSet &row, TSheet &sheet) {
  TColumn c{sheet, 0, KeyLines(row, sheet)};
  c.Heading(QStringLiteral("Fuse Data"));
  c.Add(QStringLiteral("Manufacturer:"), context.Manufacturer(row, tcProtectionDevice, SubClassOf(row)));
  c.Add(Msg(8017, 131), TContext::Value(row, "REALVAL2"));
  sheet.Height = ChartBelow(sheet, c.Y + Line / 2, ProtectionDeviceCurves(context, row));
}

// Breakers of the protection library and auto-reclosers.
void BreakerValues(TDataSet &row, TColumn &c) {
  c.Add(Msg(8017, 131), TContext::Value(row, "REALVAL2"));
  c.Add(QStringLiteral("Symmetrical rating (kA):"), TContext::Value(row, "REALVAL4"));
  c.Add(QStringLiteral("Asymmetrical rating (kA):"), TContext::Value(row, "REALVAL5"));
  c.Add(QStringLiteral("Symmetrical rating 2 (kA):"), TContext::Value(row, "REALVAL6"));
  c.Add(QStringLiteral("Asymmetrical rating 2 (kA):"), TContext::Value(row, "REALVAL7"));
}

void ProtectionBreakerLayout(TContext &context, TDataSet &row, TSheet &sheet) {
  TColumn c{sheet, 0, KeyLines(row, sheet)};
  BreakerValues(row, c);
  sheet.Height = ChartBelow(sheet, c.Y + Line / 2, ProtectionDeviceCurves(context, row));
}

void RecloserLayout(TContext &context, TDataSet &row, TSheet &sheet) {
  TColumn c{sheet, 0, KeyLines(row, sheet)};
  BreakerValues(row, c);
  c.Add(Msg(8017, 135), TContext::Value(row, "REALVAL3"));
  c.Add(Msg(8017, 136), QString::number(TContext::Int(row, "INTVAL3")));
  sheet.Height = ChartBelow(sheet, c.Y + Line / 2, ProtectionDeviceCurves(context, row));
}

void MiniatureBreakerLayout(TContext &context, TDataSet &row, TSheet &sheet) {
  TColumn c{sheet, 0, KeyLines(row, sheet)};
  c.Add(QStringLiteral("Manufacturer:"), context.Manufacturer(row, tcProtectionDevice, SubClassOf(row)));
  c.Add(QStringLiteral("Trip type:"), context.LookupText(8, TContext::Int(row, "INTVAL3")));
  c.Add(Msg(8017, 131), TContext::Value(row, "REALVAL2"));
  c.Add(QStringLiteral("Symmetrical fault rating (kA):"), TContext::Value(row, "REALVAL3"));
  c.Add(QStringLiteral("Rated fault power factor:"), TContext::Value(row, "REALVAL4"));
  sheet.Height = ChartBelow(sheet, c.Y + Line / 2, ProtectionDeviceCurves(context, row));
}

// The columns of an IDMT relay's elements: the phase column stands at 472 pixels, the earth
// column beside it at 608, or in the phase column's place when the relay has no phase element.
constexpr double PhaseColumnX = 472;
constexpr double EarthColumnX = 608;
constexpr double ElementColumnWidth = 88;

void IdmtRelayLayout(TContext &context, TDataSet &row, TSheet &sheet) {
  const double top = KeyLines(row, sheet);
  TColumn c{sheet, 0, top};
  c.Add(Msg(8017, 30), Msg(8017, 31));
  c.Add(QStringLiteral("Manufacturer:"), context.Manufacturer(row, tcProtectionDevice, SubClassOf(row)));
  c.Add(Msg(8017, 20), TContext::Value(row, "REALVAL1"));
  c.Add(Msg(8017, 40), Msg(8017, TContext::Int(row, "INTVAL2") + 41));
  c.Add(QStringLiteral("Maximum PSM:"), TContext::Value(row, "REALVAL6"));
  c.Add(QStringLiteral("Minimum PSM:"), TContext::Value(row, "REALVAL7"));
  c.Add(Msg(8017, 49), TContext::Value(row, "REALVAL21"));
  c.Add(Msg(8017, 36), QString::number(TContext::Int(row, "INTVAL3")));
  c.Add(Msg(8017, 37), TContext::Value(row, "REALVAL20"));
  RelayIndicators(row, c);
  const bool phase = GetRelayPhaseIndicator(row, SubClassOf(row));
  const bool earth = TContext::Int(row, "INTVAL5") == 1;
  static const QStringList Rows{QStringLiteral("K:"),
                                QStringLiteral("n:"),
                                QStringLiteral("Setting minimum:"),
                                QStringLiteral("Setting maximum:"),
                                QStringLiteral("Setting step:"),
                                QStringLiteral("TMS minimum:"),
                                QStringLiteral("TMS maximum:"),
                                QStringLiteral("TMS step:")};
  const double captionX = PhaseColumnX - 120;
  for (int i = 0; i < Rows.size(); ++i)
    sheet.Text(captionX, top + Line * (i + 1), 120, Rows[i]);
  const auto element = [&](double x, const QString &title, std::array<const char *, 8> columns) {
    sheet.Text(x, top, ElementColumnWidth, title, true);
    for (size_t i = 0; i < columns.size(); ++i)
      sheet.Text(x, top + Line * double(i + 1), ElementColumnWidth, TContext::Value(row, columns[i]));
  };
  if (phase)
    element(PhaseColumnX, Msg(8017, 74),
            {"REALVAL2", "REALVAL3", "REALVAL8", "REALVAL9", "REALVAL10", "REALVAL11", "REALVAL12", "REALVAL13"});
  if (earth)
    element(phase ? EarthColumnX : PhaseColumnX, Msg(8017, 75),
            {"REALVAL4", "REALVAL5", "REALVAL14", "REALVAL15", "REALVAL16", "REALVAL17", "REALVAL18", "REALVAL19"});
  sheet.Height = ChartBelow(sheet, std::max(c.Y, top + Line * 9) + Line / 2, ProtectionDeviceCurves(context, row));
}

void MultiPointRelayLayout(TContext &context, TDataSet &row, TSheet &sheet) {
  const double top = KeyLines(row, sheet);
  TColumn c{sheet, 0, top};
  c.Add(Msg(8017, 30), Msg(8017, 32));
  c.Add(QStringLiteral("Manufacturer:"), context.Manufacturer(row, tcProtectionDevice, SubClassOf(row)));
  c.Add(Msg(8017, 10), Msg(8017, TContext::Int(row, "INTVAL2") + 10));
  c.Add(Msg(8017, 11) + QStringLiteral(":"), TContext::Value(row, "REALVAL4"));
  c.Add(Msg(8017, 36), QString::number(TContext::Int(row, "INTVAL3")));
  c.Add(Msg(8017, 37), TContext::Value(row, "REALVAL20"));
  RelayIndicators(row, c);
  TColumn ranges{sheet, Column2, top};
  ranges.Add(QStringLiteral("Setting minimum:"), TContext::Value(row, "REALVAL1"));
  ranges.Add(QStringLiteral("Setting maximum:"), TContext::Value(row, "REALVAL2"));
  ranges.Add(QStringLiteral("Setting step:"), TContext::Value(row, "REALVAL3"));
  const bool timeMultiplier = TContext::Float(row, "REALVAL5") != 0;
  ranges.Add(QStringLiteral("Fixed time multiplier:"), YesNo(!timeMultiplier));
  if (timeMultiplier) {
    ranges.Add(QStringLiteral("Time multiplier minimum:"), TContext::Value(row, "REALVAL6"));
    ranges.Add(QStringLiteral("Time multiplier maximum:"), TContext::Value(row, "REALVAL7"));
    ranges.Add(QStringLiteral("Time multiplier step:"), TContext::Value(row, "REALVAL8"));
  }
  sheet.Height = ChartBelow(sheet, std::max(c.Y, ranges.Y) + Line / 2, ProtectionDeviceCurves(context, row));
}

void EquationRelayLayout(TContext &context, TDataSet &row, TSheet &sheet) {
  const double top = KeyLines(row, sheet);
  TColumn c{sheet, 0, top};
  c.Add(QStringLiteral("Manufacturer:"), context.Manufacturer(row, tcProtectionDevice, SubClassOf(row)));
  c.Add(Msg(8017, 36), QString::number(TContext::Int(row, "INTVAL3")));
  c.Add(Msg(8017, 37), TContext::Value(row, "REALVAL20"));
  RelayIndicators(row, c);
  TColumn ranges{sheet, Column2, top};
  ranges.Add(QStringLiteral("Setting minimum:"), TContext::Value(row, "REALVAL2"));
  ranges.Add(QStringLiteral("Setting maximum:"), TContext::Value(row, "REALVAL3"));
  ranges.Add(QStringLiteral("Setting step:"), TContext::Value(row, "REALVAL4"));
  ranges.Add(QStringLiteral("Time setting minimum:"), TContext::Value(row, "REALVAL5"));
  ranges.Add(QStringLiteral("Time setting maximum:"), TContext::Value(row, "REALVAL6"));
  ranges.Add(QStringLiteral("Time setting step:"), TContext::Value(row, "REALVAL7"));
  ranges.Add(QStringLiteral("Minimum multiple of setting:"), TContext::Value(row, "REALVAL8"));
  ranges.Add(QStringLiteral("Maximum multiple of setting:"), TContext::Value(row, "REALVAL9"));
  double y = std::max(c.Y, ranges.Y) + Line / 2;
  sheet.Text(0, y, TSheet::PageWidth, QStringLiteral("t = ") + TRelayEquation::ReadEquationFromBlob(row));
  sheet.Height = ChartBelow(sheet, y + 1.5 * Line, ProtectionDeviceCurves(context, row));
}

// The stages of a multi-stage relay or trip unit: name, current setting and time setting.
double StageRows(TMsDevice &device, TSheet &sheet, double y) {
  const auto setting = [](const QString &label, const TMsSetting &s, const QString &gap) {
    return label + QStringLiteral(": ") + FloatToGeneral5(s.DefaultValue()) + gap + s.GetRangeText();
  };
  for (int i = 0; i < std::min(device.Stages().Count(), int(TMsDevice::MaxStages)); ++i) {
    TMsStage &stage = *device.GetStage(i);
    sheet.Text(0, y, 150, stage.Name);
    // The settings of the stage's default curve, else of its first.
    const int chosen = stage.IsValidCurveIndex(stage.DefaultCurve) ? stage.DefaultCurve : 0;
    TMsCurve *curve = stage.IsValidCurveIndex(chosen) ? stage.GetCurve(chosen) : nullptr;
    sheet.Text(150, y, 270,
               setting(stage.CurrentSettingLabel(), curve ? curve->CurrentSetting() : stage.Setting(), QStringLiteral(" ")));
    if (curve && curve->GetCurveType() != 9)
      sheet.Text(420, y, 277, setting(stage.TimeSettingLabel, curve->TimeSetting(), QStringLiteral("  ")));
    y += Line;
  }
  return y;
}

void MultiStageRelayLayout(TContext &context, TDataSet &row, TSheet &sheet) {
  TColumn c{sheet, 0, KeyLines(row, sheet)};
  TMsDevice_Relay device;
  device.LoadFromLibraryKey(context.LibraryName, context.Folder, row.FieldByName("KEYID").AsInteger(),
                            row.FieldByName("KEYVERSION").AsInteger());
  const auto yesNo = [](bool b) { return b ? QStringLiteral("Yes") : QStringLiteral("No"); };
  c.Add(QStringLiteral("Manufacturer:"), device.Manufacturer);
  c.Add(Msg(8017, 33), yesNo(TContext::Int(row, "INTVAL2") != 0));
  c.Add(Msg(8017, 34), yesNo(TContext::Int(row, "INTVAL5") != 0));
  c.Add(Msg(8017, 35), YesNo(TContext::Int(row, "INTVAL4") != 0));
  c.Add(Msg(8017, 36), QString::number(TContext::Int(row, "INTVAL3")));
  if (device.PolarisationVoltage != 0)
    c.Add(Msg(8017, 37), FloatToGeneral5(device.PolarisationVoltage));
  sheet.Height = ChartBelow(sheet, StageRows(device, sheet, c.Y + Line / 2) + Line / 2,
                            ProtectionDeviceCurves(context, row));
}

void TripUnitLayout(TContext &context, TDataSet &row, TSheet &sheet) {
  TColumn c{sheet, 0, KeyLines(row, sheet)};
  TMsDevice_TripUnit device;
  device.LoadFromLibraryKey(context.LibraryName, context.Folder, row.FieldByName("KEYID").AsInteger(),
                            row.FieldByName("KEYVERSION").AsInteger());
  c.Add(QStringLiteral("Manufacturer:"), device.Manufacturer);
  c.Add(QStringLiteral("Release type:"), device.GetReleaseTypeText());
  constexpr int MostMultipliersShown = 6;
  QStringList multipliers;
  for (int i = 0; i < std::min(device.BaseCurrentMultipliers.Count(), MostMultipliersShown); ++i)
    multipliers << FloatToGeneral5(device.BaseCurrentMultipliers.GetValue(i));
  if (!multipliers.isEmpty())
    c.Add(QStringLiteral("Base current multipliers:"), multipliers.join(QStringLiteral("  ")));
  sheet.Height = ChartBelow(sheet, StageRows(device, sheet, c.Y + Line / 2) + Line / 2,
                            ProtectionDeviceCurves(context, row));
}

// A circuit breaker with its short-circuit ratings and the trip units it takes. With fewer
// than five ratings the blocks below the ratings move up by the rows left empty.
constexpr int MostBreakerRows = 5;

void CircuitBreakerLayout(TContext &context, TDataSet &row, TSheet &sheet) {
  TColumn c{sheet, 0, KeyLines(row, sheet)};
  TCbLibData breaker;
  breaker.LoadFromLibraryKey(context.LibraryName, context.Folder, row.FieldByName("KEYID").AsInteger(),
                             row.FieldByName("KEYVERSION").AsInteger());
  c.Add(QStringLiteral("Manufacturer:"), breaker.Manufacturer);
  c.Add(QStringLiteral("Rated voltage (kV):"), FloatToGeneral5(breaker.RatedVoltage));
  c.Add(QStringLiteral("Rated current (A):"), FloatToGeneral5(breaker.RatedCurrent));
  c.Add(QStringLiteral("Number of poles:"), QString::number(breaker.NumberOfPoles));
  c.Add(QStringLiteral("Shunt trip:"), breaker.ShuntTripAllowed ? QStringLiteral("Yes") : QStringLiteral("No"));
  if (breaker.ShuntTripAllowed)
    c.Add(QStringLiteral("Shunt trip opening time (s):"), FloatToGeneral5(breaker.ShuntTripOperateTime));
  double y = c.Y + Line / 2;
  const int ratings = std::min(breaker.CurrentRatings.Count(), MostBreakerRows);
  if (ratings > 0) {
    sheet.Text(0, y, 120, QStringLiteral("U (kV)"), true);
    sheet.Text(120, y, 120, QStringLiteral("Icu (kA)"), true);
    sheet.Text(240, y, 120, QStringLiteral("Ics (kA)"), true);
    for (int i = 0; i < ratings; ++i) {
      const TCbCurrentRating &rating = breaker.CurrentRatings.GetItem(i);
      const double at = y + Line * (i + 1);
      sheet.Text(0, at, 120, FloatToGeneral5(rating.U));
      sheet.Text(120, at, 120, FloatToGeneral5(rating.Icu));
      sheet.Text(240, at, 120, FloatToGeneral5(rating.Ics));
    }
  }
  y += Line * (MostBreakerRows + 1) - Line * (MostBreakerRows - ratings) + Line / 2;
  const int tripUnits = breaker.TripUnits.Count();
  if (tripUnits > 0) {
    sheet.Text(0, y, TSheet::PageWidth,
               breaker.CurvesIncludeOpeningTime
                   ? QStringLiteral("The trip unit curves include the opening time of the circuit breaker.")
                   : QStringLiteral("The trip unit curves do not include the opening time of the circuit breaker."));
    y += 1.5 * Line;
    sheet.Text(0, y, 200, QStringLiteral("Trip Units"), true);
    sheet.Text(200, y, 400, QStringLiteral("Description"), true);
    for (int i = 0; i < std::min(tripUnits, MostBreakerRows); ++i) {
      y += Line;
      sheet.Text(0, y, 200, breaker.TripUnits.GetItem(i)->Name());
      sheet.Text(200, y, 497, breaker.TripUnits.GetItem(i)->Description());
    }
    if (tripUnits >= MostBreakerRows) {
      y += Line;
      sheet.Text(0, y, TSheet::PageWidth, QStringLiteral("(Note: only the first 5 trip units are displayed)"));
    }
    y += Line;
  }
  sheet.Height = y + 8;
}

void TimeVariantFunctionLayout(TContext &, TDataSet &row, TSheet &sheet) {
  TColumn c{sheet, 0, KeyLines(row, sheet)};
  const bool wind = SubClassOf(row) != 0;
  if (wind)
    c.Add(Caption(8018, 9), Msg(8018, TContext::Int(row, "INTVAL1") + 10));
  std::unique_ptr<TMpChartData> data;
  if (wind)
    data = std::make_unique<TMpChartData_WV>();
  else
    data = std::make_unique<TMpChartData_TV>();
  sheet.Height = ChartBelow(sheet, c.Y + Line / 2, MultiPointCurve(row, std::move(data)));
}

// A spectrum as bars: one upright line per harmonic order.
TLibPrintCurves Bars(const THarmonicData &data, int pair, bool magnitude, const QString &title) {
  TLibPrintCurves curves;
  double top = 0, bottom = 0, last = 1;
  for (int i = 0; i < data.Count(); ++i) {
    const double order = data.Harmonic(i);
    const double value = magnitude ? data.Magnitude(i, pair) : data.Angle(i, pair);
    curves.Series.push_back({QPointF(order, 0), QPointF(order, value)});
    top = std::max(top, value);
    bottom = std::min(bottom, value);
    last = std::max(last, order);
  }
  curves.Bottom = {QStringLiteral("Harmonic order"), false, 0, last + 1, 0, 0, false};
  curves.Left = {title, false, bottom, top > bottom ? top : bottom + 1, 0, 0, false};
  return curves;
}

constexpr double BarChartWidth = 340;
constexpr double BarChartHeight = 200;

void HarmonicCurrentLayout(TContext &, TDataSet &row, TSheet &sheet) {
  const double top = KeyLines(row, sheet);
  THarmonicData_CI data;
  data.LoadFromRecord(row);
  const QString amplitude = TContext::Int(row, "INTVAL1") != 0 ? QStringLiteral("Amplitude (pu)")
                                                                  : QStringLiteral("Amplitude (A)");
  sheet.Chart(QRectF(0, top, BarChartWidth, BarChartHeight),
              [curves = Bars(data, 0, true, amplitude)](TChart &chart) { curves.Draw(chart); });
  sheet.Chart(QRectF(BarChartWidth + 10, top, BarChartWidth, BarChartHeight),
              [curves = Bars(data, 0, false, Msg(8026, 6))](TChart &chart) { curves.Draw(chart); });
  sheet.Height = top + BarChartHeight + 8;
}

void HarmonicVoltageLayout(TContext &, TDataSet &row, TSheet &sheet) {
  double y = KeyLines(row, sheet);
  THarmonicData_MV data;
  data.LoadFromRecord(row);
  static const char *const Phases[] = {"A", "B", "C"};
  for (int phase = 0; phase < 3; ++phase) {
    sheet.Text(0, y, TSheet::PageWidth,
               QStringLiteral("Phase %1   THD (%): ").arg(QLatin1String(Phases[phase])) +
                   FloatToGeneral5(data.Total(phase)),
               true);
    y += Line;
    sheet.Chart(QRectF(0, y, BarChartWidth, BarChartHeight),
                [curves = Bars(data, phase, true, QStringLiteral("Magnitude (%)"))](TChart &chart) { curves.Draw(chart); });
    sheet.Chart(QRectF(BarChartWidth + 10, y, BarChartWidth, BarChartHeight),
                [curves = Bars(data, phase, false, Msg(8026, 6))](TChart &chart) { curves.Draw(chart); });
    y += BarChartHeight + Line / 2;
  }
  sheet.Height = y + 8;
}

bool Is(TDataSet &row, int typeCode) { return TypeCodeOf(row) == typeCode; }
bool IsMain(TDataSet &row, int typeCode) { return Is(row, typeCode) && RecNumberOf(row) == 0; }
bool IsDevice(TDataSet &row, std::initializer_list<int> subClasses) {
  return IsMain(row, tcProtectionDevice) &&
         std::find(subClasses.begin(), subClasses.end(), SubClassOf(row)) != subClasses.end();
}
bool IsNameplate(TDataSet &row) { return IsMain(row, tcTransformer) && IsNameplateTransformerRecord(row); }

const QString DeviceHeader = QStringLiteral("Protection Device Data:");

} // namespace

QString TLibPrintSection::Header() const {
  return HeaderMessage ? HeaderCaption + LibPrintMessage(8026, HeaderMessage) : HeaderCaption;
}

const std::vector<TLibPrintSection> &LibPrintSections() {
  static const std::vector<TLibPrintSection> sections{
      {"slDetail", QStringLiteral("Shunt Load Data:"), true, tcShunt, {}, false,
       [](TDataSet &row) { return Is(row, tcShunt); }, ShuntLayout},
      {"lnDetail", QStringLiteral("Line Data:"), true, tcLine, {}, false, [](TDataSet &row) { return Is(row, tcLine); },
       LineLayout},
      {"caDetail", QStringLiteral("Cable Data:"), true, tcCable, {}, false,
       [](TDataSet &row) { return Is(row, tcCable); }, CableLayout},
      {"mlDetail", QStringLiteral("Mechanical Load Data:"), true, tcMechanicalLoad, {}, false,
       [](TDataSet &row) { return Is(row, tcMechanicalLoad); }, MechanicalLoadLayout},
      {"seDetail", QStringLiteral("Series Element Data:"), true, tcSeriesElement, {}, false,
       [](TDataSet &row) { return Is(row, tcSeriesElement); }, SeriesLayout},
      {"gvDetail", QStringLiteral("Govenor Data:"), true, tcGovernor, {}, false,
       [](TDataSet &row) { return Is(row, tcGovernor); }, KeyOnlyLayout},
      {"trDetail", QStringLiteral("Transformer Data:"), true, tcTransformer, {}, true,
       [](TDataSet &row) { return IsMain(row, tcTransformer) && !IsNameplateTransformerRecord(row); },
       TransformerLayout},
      {"avrDetail", QStringLiteral("Automatic Voltage Regulator Data:"), true, tcAvr, {}, false,
       [](TDataSet &row) { return Is(row, tcAvr); }, KeyOnlyLayout},
      {"smDetail", QStringLiteral("Synchronous Machine Data:"), true, tcSynchronousMachine, {}, false,
       [](TDataSet &row) { return Is(row, tcSynchronousMachine); }, SynchronousMachineLayout},
      {"imDetail", QStringLiteral("Induction Machine Data:"), true, tcInductionMachine, {}, false,
       [](TDataSet &row) { return Is(row, tcInductionMachine); }, InductionMachineLayout},
      {"tcDetail", QStringLiteral("Tap Changer Data:"), true, tcTapChanger, {}, false,
       [](TDataSet &row) { return Is(row, tcTapChanger); }, TapChangerLayout},
      {"pdDetail1", DeviceHeader, true, tcProtectionDevice, {11}, false,
       [](TDataSet &row) { return IsDevice(row, {11}); }, FuseLayout},
      {"pdDetail2", DeviceHeader, true, tcProtectionDevice, {12, 14, 15}, false,
       [](TDataSet &row) { return IsDevice(row, {12, 14, 15}); }, ProtectionBreakerLayout},
      // Every row of a relay with standard curves would print as a relay of its own; the rows
      // after the first hold its time multipliers.
      {"pdDetail4", DeviceHeader, true, tcProtectionDevice, {4}, false,
       [](TDataSet &row) { return IsDevice(row, {4}); }, IdmtRelayLayout},
      {"pdDetail5", DeviceHeader, true, tcProtectionDevice, {4000}, false,
       [](TDataSet &row) { return IsDevice(row, {4000}); }, MultiPointRelayLayout},
      {"pdDetail6", DeviceHeader, true, tcProtectionDevice, {13}, false,
       [](TDataSet &row) { return IsDevice(row, {13}); }, RecloserLayout},
      {"tvfDetail", QStringLiteral("Time Variant Function Data:"), true, tcTimeVariantFunction, {}, false,
       [](TDataSet &row) { return Is(row, tcTimeVariantFunction); }, TimeVariantFunctionLayout},
      {"pdDetail7", DeviceHeader, false, tcProtectionDevice, {400}, false,
       [](TDataSet &row) { return IsDevice(row, {400}); }, EquationRelayLayout},
      {"pdDetail8", DeviceHeader, false, tcProtectionDevice, {40}, false,
       [](TDataSet &row) { return IsDevice(row, {40}); }, MultiStageRelayLayout},
      {"hvDetail", QStringLiteral("Harmonic "), false, tcHarmonicData, {}, true,
       [](TDataSet &row) { return Is(row, tcHarmonicData) && SubClassOf(row) == 1; }, HarmonicVoltageLayout, 71},
      {"hsDetail", QStringLiteral("Harmonic "), false, tcHarmonicData, {}, true,
       [](TDataSet &row) { return Is(row, tcHarmonicData) && SubClassOf(row) == 0; }, HarmonicCurrentLayout, 70},
      {"pdDetail9", DeviceHeader, true, tcProtectionDevice, {16}, false,
       [](TDataSet &row) { return IsDevice(row, {16}); }, MiniatureBreakerLayout},
      {"swAcbDetail", QStringLiteral("Circuit Breaker Data"), false, tcSwitch, {1}, false,
       [](TDataSet &row) { return IsMain(row, tcSwitch); }, CircuitBreakerLayout},
      {"pdDetail10", DeviceHeader, false, tcProtectionDevice, {17, 18, 19}, false,
       [](TDataSet &row) { return IsDevice(row, {17, 18, 19}); }, TripUnitLayout},
      {"trNameplateDetail", QStringLiteral("Transformer Data:"), true, tcTransformer, {}, true, IsNameplate,
       NameplateTransformerLayout},
  };
  return sections;
}
