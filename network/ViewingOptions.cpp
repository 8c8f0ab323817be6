#include "network/ViewingOptions.h"

#include "foundation/ElementTypes.h"
#include "foundation/KavroQuery.h"
#include "foundation/MessageBoxes.h"
#include "foundation/NetworkTableNames.h"
#include "foundation/ProgramSettings.h"
#include "network/ElementDraw.h"
#include "platform/tables/Database.h"
#include "platform/tables/Field.h"
#include "platform/tables/Query.h"
#include "platform/tables/Session.h"
#include "platform/tables/Table.h"
#include "platform/tables/TableNames.h"

#include <QStringList>

#include <cmath>
#include <optional>

TDrawingSettings DrawingSettings;

namespace {

// A column of the row, or nothing for a null value or a network without a row.
class TOptionRow {
public:
  explicit TOptionRow(TDataSet *row) : FRow(row) {}

  std::optional<int32_t> Integer(const char *column) const {
    if (const TField *f = Field(column))
      return f->AsInteger();
    return std::nullopt;
  }
  std::optional<double> Real(const char *column) const {
    if (const TField *f = Field(column))
      return f->AsFloat();
    return std::nullopt;
  }
  std::optional<QString> Text(const char *column) const {
    if (const TField *f = Field(column))
      return f->AsString();
    return std::nullopt;
  }

private:
  const TField *Field(const char *column) const {
    if (!FRow)
      return nullptr;
    const TField &f = FRow->FieldByName(QLatin1String(column));
    return f.IsNull() ? nullptr : &f;
  }
  TDataSet *FRow;
};

// The stored value when it lies within the limits, else the fallback.
int32_t WithinOr(std::optional<int32_t> value, int32_t low, int32_t high, int32_t fallback) {
  return value && *value >= low && *value <= high ? *value : fallback;
}

std::optional<int32_t> RealAsInteger(std::optional<double> value) {
  if (!value || !std::isfinite(*value) || std::fabs(*value) > 1e9)
    return std::nullopt;
  return int32_t(std::nearbyint(*value));
}

} // namespace

TViewingOptions::TViewingOptions() { ReadRow(nullptr); }

void TViewingOptions::ReadRow(TDataSet *data) {
  const TProgramSettings &user = ProgramSettings;
  const TOptionRow row(data);
  ArcFlashUnits = uint8_t(WithinOr(row.Integer("INTVAL2"), 0, 1, user.ArcFlashUnits));
  const int32_t cableStyle = row.Integer("CABLESTYLE").value_or(0);
  CableStyle = cableStyle == 1 || (cableStyle != 2 && user.CableStyle == 1);
  DefBusThickness = WithinOr(row.Integer("DefBusThickness").value_or(user.BusbarDefaultThickness), 2, 22, 4);
  const int32_t length = row.Integer("DefBusLength").value_or(user.BusbarDefaultLength);
  DefBusLength = length < 2 ? 4 : length;
  GreyState = row.Integer("GREYSTATE") == 1;
  GridX = WithinOr(row.Integer("GridX"), 4, 50, user.GridXSpace);
  GridY = WithinOr(row.Integer("GridY"), 4, 50, user.GridYSpace);
  const std::optional<double> symbols = row.Real("REALVAL1");
  IncludeSymbols = symbols ? *symbols == 1 : user.ResultsShowSymbol;
  const std::optional<double> units = row.Real("REALVAL2");
  IncludeUnits = units ? *units == 1 : user.ResultsShowUnits;
  DecimalPlaces = WithinOr(RealAsInteger(row.Real("REALVAL3")), 0, 5, user.ResultsNumberDecimals);
  ResultFontName = row.Text("ResultFontName").value_or(user.ResultsFontName).left(ResultFontNameLength);
  ResultFontSize = row.Integer("ResultFontSize").value_or(user.ResultsFontSize);
  ResultFontStyle = row.Integer("ResultFontStyle").value_or(user.ResultsFontStyle);
  const std::optional<int32_t> arrows = row.Integer("INTVAL3");
  DirectionArrows = arrows ? *arrows == 1 : user.DirectionArrows > 0;
  ProtTextLines = row.Integer("INTVAL4").value_or(1) == 1;
  ProtMarker = row.Integer("INTVAL5").value_or(1) == 1;
}

void TViewingOptions::LoadForNetwork(int netId) {
  LoadOptions(WorkingTableName(TNetworkTableKind::VO, netId), TSession::Default().Database(WorkingDBAlias), netId);
}

void TViewingOptions::LoadFromDatabase(const QString &databaseName, const TDatabase &database, int netId) {
  LoadOptions(databaseName + QStringLiteral("_VO"), database, netId);
}

void TViewingOptions::LoadOptions(const QString &tableName, const TDatabase &database, int netId) {
  try {
    TQuery query(database);
    query.SetSQL(QStringList{QStringLiteral("SELECT"), QStringLiteral("*"), QStringLiteral("FROM"),
                             SqlIdentifier(tableName), QStringLiteral("WHERE"),
                             QStringLiteral("NETID=:NETID")});
    query.ParamByName(QStringLiteral("NETID")).SetAsInteger(netId);
    query.Open();
    ReadRow(query.IsEmpty() ? nullptr : &query);
  } catch (const Exception &e) {
    ShowAdviseIssueError(QStringLiteral("TViewingOptions.LoadOptions"), QString(), e.Message());
  }
}

void TViewingOptions::Save(int netId) const {
  TTable table(WorkingDBAlias, WorkingTableName(TNetworkTableKind::VO, netId));
  table.Open();
  Save(table, netId);
}

void TViewingOptions::Save(TTable &table, int netId) const {
  // A table copied from elsewhere may still carry another id in its one row, which this save
  // puts right; an empty table gets its row.
  if (!table.Locate(QStringLiteral("NETID"), {netId}))
    table.First();
  if (table.IsEmpty()) {
    table.Append();
    table.FieldByName(QStringLiteral("RECTYPE")).SetAsInteger(0);
  } else {
    table.Edit();
  }
  const auto set = [&table](const char *column, int32_t value) {
    table.FieldByName(QLatin1String(column)).SetAsInteger(value);
  };
  set("CABLESTYLE", CableStyle ? 1 : 2);
  set("GREYSTATE", GreyState ? 1 : 0);
  table.FieldByName(QStringLiteral("REALVAL1")).SetAsFloat(IncludeSymbols ? 1 : 0);
  table.FieldByName(QStringLiteral("REALVAL2")).SetAsFloat(IncludeUnits ? 1 : 0);
  set("INTVAL3", DirectionArrows ? 1 : 0);
  set("INTVAL4", ProtTextLines ? 1 : 0);
  set("INTVAL5", ProtMarker ? 1 : 0);
  set("NETID", netId);
  table.FieldByName(QStringLiteral("REALVAL3")).SetAsFloat(DecimalPlaces);
  set("INTVAL2", ArcFlashUnits);
  set("GridX", GridX);
  set("GridY", GridY);
  table.FieldByName(QStringLiteral("ResultFontName")).SetAsString(ResultFontName);
  set("ResultFontSize", ResultFontSize);
  set("ResultFontStyle", ResultFontStyle);
  set("DefBusThickness", DefBusThickness);
  set("DefBusLength", DefBusLength);
  table.Post();
}

void PublishViewingOptions(const TViewingOptions &options) {
  TElementDrawState &state = ElementDrawState();
  state.LabelFontName = options.ResultFontName;
  state.LabelFontSize = options.ResultFontSize;
  state.LabelFontStyle = options.ResultFontStyle;
  state.DirectionArrows = options.DirectionArrows;
  DrawingSettings.CableStyle = options.CableStyle;
  DrawingSettings.ProtTextLines = options.ProtTextLines;
  DrawingSettings.ProtMarker = options.ProtMarker;
  DrawingSettings.DefBusThickness = options.DefBusThickness;
  DrawingSettings.DefBusLength = options.DefBusLength;
}
