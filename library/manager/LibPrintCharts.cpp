#include "library/manager/LibPrintCharts.h"

#include "foundation/KavroGlobal.h"
#include "harmonics/core/RelayPhaseIndicator.h"
#include "library/core/LibraryTables.h"
#include "library/manager/LibPrintSections.h"
#include "platform/tables/Database.h"
#include "platform/tables/Field.h"
#include "platform/tables/Query.h"
#include "platform/tables/TableNames.h"
#include "protection/models/core/CurveRecords.h"
#include "protection/models/core/MpCurveData.h"
#include "protection/models/core/MsDevice.h"
#include "protection/models/core/MsNetDevice.h"
#include "protection/models/core/MsNetStage.h"
#include "protection/models/core/WithstandCurve.h"

#include <QRect>

#include <algorithm>
#include <cmath>

namespace {

// More curve rows than this draw only the first and the last.
constexpr int MostCurvesDrawn = 10;

// The curve of each of the key's curve rows (its records after the first).
std::vector<std::vector<QPointF>> CurveRows(const TLibPrintContext &context, TDataSet &row) {
  TQuery query{TDatabase(context.Folder)};
  query.SetSQL(QStringList{QStringLiteral("SELECT *"),
                           QStringLiteral("FROM ") + SqlIdentifier(context.LibraryName + DataTableSuffix),
                           QStringLiteral("WHERE KeyID = :KeyId"), QStringLiteral("AND KEYVERSION = :KeyVersion"),
                           QStringLiteral("AND RecNumber <> 0"), QStringLiteral("ORDER BY RecNumber")});
  query.ParamByName(QStringLiteral("KeyId")).SetAsInteger(row.FieldByName("KEYID").AsInteger());
  query.ParamByName(QStringLiteral("KeyVersion")).SetAsInteger(row.FieldByName("KEYVERSION").AsInteger());
  query.Open();
  std::vector<std::vector<QPointF>> curves;
  for (query.First(); !query.Eof(); query.Next()) {
    // A curve row holds its points as one curve block.
    curves.push_back(
        CurveBlockPoints(TMpCurveBlock::FromBytes(query.FieldByName(QStringLiteral("EXTRADATA1")).AsBytes())));
  }
  if (curves.size() > MostCurvesDrawn)
    curves = {curves.front(), curves.back()};
  return curves;
}

bool UsesCurveRows(int subClass) { return (subClass >= 11 && subClass <= 16) || subClass == 4000; }

bool IsMultiStageDevice(int subClass) {
  return subClass == MsRelaySubclass || subClass == MsElectronicTripUnit || subClass == MsThermalMagneticTripUnit ||
         subClass == MsMagneticTripUnit;
}

// The combined characteristic of a multi-stage relay or trip unit at its default settings, in
// multiples of its rating, on the decades of the device's own axis limits.
void AddMultiStageCharacteristic(const TLibPrintContext &context, TDataSet &row, TLibPrintCurves &curves) {
  std::unique_ptr<TMsNetDevice> device = TMsNetDeviceColl::CreateMsNetDevice(row.FieldByName("SUBCLASS").AsInteger());
  device->SetupForPrinting(context.LibraryName, context.Folder, row.FieldByName("KEYID").AsInteger(),
                           row.FieldByName("KEYVERSION").AsInteger());
  device->CalculateCharacteristic();
  std::vector<QPointF> points;
  device->AddCharacteristicToSeries([&points](double current, double time) { points.emplace_back(current, time); });
  curves.Series.push_back(std::move(points));
  // The device's limits stand a decade beyond its curves; the chart's decades come from a
  // decade inside them.
  curves.Bottom.Minimum = DecadeBelow(device->GetCurrentAxisMin() * 10.0);
  curves.Bottom.Maximum = DecadeAbove(device->GetCurrentAxisMax() / 10.0);
  curves.Left.Minimum = DecadeBelow(device->GetTimeAxisMin() * 10.0);
  curves.Left.Maximum = DecadeAbove(device->GetTimeAxisMax() / 10.0);
}

} // namespace

TLibPrintCurves CableWithstandCurve(TDataSet &row) {
  TLibPrintCurves curves;
  curves.Bottom = {QStringLiteral("Current (A)"), true, 1, 100, 0, 8, false};
  curves.Left = {QStringLiteral("Time (s)"), true, 0.01, 10000, 0, 8, false};
  TWithstandCurve_Cable cable;
  cable.LoadLibraryData(row);
  if (!cable.Defined)
    return curves;
  curves.Bottom.Minimum = cable.MinCurrent();
  curves.Bottom.Maximum = cable.MaxCurrent();
  curves.Left.Minimum = cable.MinTime();
  curves.Left.Maximum = cable.MaxTime();
  // The characteristic's points carry their currents and times beside the places they are
  // drawn at, which the chart works out for itself.
  cable.SetPlot(QRect(0, 0, 1000, 1000), cable.MinCurrent(), cable.MaxCurrent(), cable.MinTime(), cable.MaxTime());
  cable.BuildPoints();
  std::vector<QPointF> points;
  for (int i = 0; i < cable.Characteristic().Count(); ++i)
    points.emplace_back(cable.Characteristic().Point(i).Current, cable.Characteristic().Point(i).Time);
  curves.Series.push_back(std::move(points));
  return curves;
}

TLibPrintCurves ProtectionDeviceCurves(const TLibPrintContext &context, TDataSet &row) {
  TLibPrintCurves curves;
  const int subClass = row.FieldByName("SUBCLASS").AsInteger();
  const int units = row.FieldByName("INTVAL2").AsInteger();
  curves.Left = {QStringLiteral("Time (s)"), true, 0.01, 1000, 0, 8, false};
  curves.Bottom = {QStringLiteral("Multiple of Setting"), true, 1, 100, 0, 8, false};
  if (UsesCurveRows(subClass)) {
    if (units == 1)
      curves.Bottom = {QStringLiteral("Current (Log)"), false, 0, 1, 0, 0, true};
    else if (units == 2)
      curves.Bottom.Title = QStringLiteral("Current (pu)");
    else if (units == 3)
      curves.Bottom.Title = QStringLiteral("Current (A)");
    curves.Series = CurveRows(context, row);
  } else if (subClass == 4) {
    const auto value = [&row](const char *column) { return row.FieldByName(column).AsFloat(); };
    const double minimum = value("REALVAL7"), maximum = value("REALVAL6");
    curves.Series.resize(2);
    if (row.FieldByName("INTVAL5").AsInteger() == 1)
      curves.Series[0] = IdmtCurve(value("REALVAL4"), value("REALVAL5"), minimum, maximum);
    if (GetRelayPhaseIndicator(row, subClass))
      curves.Series[1] = IdmtCurve(value("REALVAL2"), value("REALVAL3"), minimum, maximum);
  } else if (IsMultiStageDevice(subClass)) {
    AddMultiStageCharacteristic(context, row, curves);
    return curves;
  }
  curves.FitAxes();
  return curves;
}
