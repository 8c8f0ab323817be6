#include "protection/studies/coordination/ProtectionPopups.h"

#include "diagram/NetDiagWin.h"
#include "diagram/PropertyPopups.h"
#include "foundation/ElementTypes.h"
#include "foundation/KavroGlobal.h"
#include "foundation/NetworkTableNames.h"
#include "foundation/LibDBTables.h"
#include "foundation/NetLibrary.h"
#include "foundation/Utils.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"
#include "platform/tables/TableNames.h"
#include "protection/models/core/MsNetDevice.h"
#include "protection/models/core/MsNetStage.h"
#include "protection/models/core/PgGraph.h"
#include "protection/models/core/PgGrid.h"
#include "protection/models/core/WithstandCurve.h"
#include "protection/studies/coordination/PostProtection.h"
#include "shell/StudyEntryPoints.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>

#include <algorithm>
#include <functional>

namespace {

constexpr int PopupStudyType = 5;

// The paint box of a pop-up's graph.
class TGraphBox : public QWidget {
public:
  TGraphBox(QWidget *parent, std::function<void(QPainter &)> paint) : QWidget(parent), FPaint(std::move(paint)) {
    setObjectName(QStringLiteral("PaintBox1"));
    setFixedSize(321, 220);
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
  }

protected:
  void paintEvent(QPaintEvent *) override {
    QPainter canvas(this);
    FPaint(canvas);
  }

private:
  std::function<void(QPainter &)> FPaint;
};

int PopupInt(TTable &row, const char *name) {
  const TField &field = row.FieldByName(QLatin1String(name));
  return field.IsNull() ? 0 : field.AsInteger();
}

double PopupReal(TTable &row, const QString &name) {
  const TField &field = row.FieldByName(name);
  return field.IsNull() ? 0.0 : field.AsFloat();
}

QString PopupGeneral(TTable &row, int column) { return FloatToGeneral5(PopupReal(row, QStringLiteral("REALVAL%1").arg(column))); }

} // namespace

// ---- The graph pop-up ----

TElementProperty_PG::TElementProperty_PG(QWidget *parent) : TElementProperty(parent) {
  But_Pdf = new QPushButton(QStringLiteral("PD&F..."), this);
  But_Pdf->setObjectName(QStringLiteral("But_Pdf"));
  But_Pdf->hide();
  AddButton(But_Pdf);
  connect(But_Pdf, &QPushButton::clicked, this, [this] { PrintDeviceCurve(true); });
  PaintBox1 = new TGraphBox(this, [this](QPainter &canvas) { PaintGraph(canvas); });
  AddSidePanel(PaintBox1);
}

TElementProperty_PG::~TElementProperty_PG() = default;

bool TElementProperty_PG::ProtectionStudyShown() const { return GetStudyType() == PopupStudyType; }

// In a protection study the buttons read, from the top: view results, print, PDF, close.
bool TElementProperty_PG::LoadElementData(bool firstLoad) {
  if (!TElementProperty::LoadElementData(firstLoad))
    return false;
  if (ProtectionStudyShown()) {
    ViewButton()->hide();
    But_Pdf->show();
    EditButton()->setText(QStringLiteral("&Print..."));
    EditButton()->setEnabled(true);
  } else {
    ViewResultsButton()->setEnabled(false);
    But_Pdf->hide();
  }
  return true;
}

void TElementProperty_PG::EditButtonClick() {
  if (ProtectionStudyShown())
    PrintDeviceCurve(false);
  else
    TElementProperty::EditButtonClick();
}

void TElementProperty_PG::PrintDeviceCurve(bool pdf) {
  ShowNotAvailableYet(pdf ? QStringLiteral("A device curve as a PDF") : QStringLiteral("Printing a device curve"));
}

void TElementProperty_PG::BuildGraph(TPGDeviceColl &devices, const std::vector<std::pair<int, int>> &singleStage,
                                     TMsNetDeviceColl *multiStage, TWithstandCurveColl *withstand) {
  if (devices.Count() == 0)
    return;
  const TPGDevice &first = *devices.GetDevice(1);
  TTable ed(QString(WorkingDBAlias), WorkingTableName(TNetworkTableKind::ED, GetNetworkId(), GetStateId()));
  ed.SetReadOnly(true);
  ed.SetIndexName(QStringLiteral("TCIndex"));
  ed.Open();
  if (ed.FindKey({first.TypeCode, first.SeqNo, 0, 0}) && ed.FindKey({tcBusbar, PopupInt(ed, "BUSBAR1"), 0, 0}))
    FReferencekV = PopupReal(ed, QStringLiteral("REALVAL1"));
  // A device opened at the study's first stage marks its own fault current.
  if (ProtectionStudyShown() && GetStudyStage() == 1 && first.TypeCode == tcProtectionDevice)
    if (TPostProtectionStudy *study = PostProtectionStudy()) {
      double status = 0, current = 0;
      study->GetDeviceStageResults(first.SeqNo, status, current);
      FMarker = float(current);
    }
  TNetLibrary libraries(GetNetworkId());
  libraries.Open();
  TTable *library1 = libraries.GetDBTable(1) ? &libraries.GetDBTable(1)->DataTable() : nullptr;
  TTable *library2 = libraries.GetDBTable(2) ? &libraries.GetDBTable(2)->DataTable() : nullptr;
  FGrid = TpgGrid::CreateCompact(0, 0, 1, PaintBox1);
  FGrid->LoadDevices(&ElementTable(), library1, library2, devices, singleStage, multiStage, withstand, FReferencekV);
  FGrid->CalculateScales(FMarker);
  FGrid->CopyGeometryToGraphs();
  PaintBox1->update();
}

void TElementProperty_PG::PaintGraph(QPainter &canvas) {
  if (!FGrid)
    return;
  const QRect rect(0, 0, PaintBox1->width(), PaintBox1->height());
  FGrid->CalculateMargins(rect, canvas, 1);
  FGrid->FillBackground(rect, canvas);
  FGrid->DrawAxesAndGrid(canvas, false, 1);
  FGrid->DrawCurves(canvas);
  if (ProtectionStudyShown() && FMarker != 0)
    FGrid->DrawFaultCurrentMarker(canvas, false, FMarker, 1);
}

// ---- The protection device ----

TElementProperty_PD::TElementProperty_PD(QWidget *parent) : TElementProperty_PG(parent) {
  setObjectName(QStringLiteral("ElementProperty_PD"));
}

TElementProperty_PD::~TElementProperty_PD() = default;

void TElementProperty_PD::ShowTypeSpecificData() {
  TTable &ed = ElementTable();
  try {
    LocateLibraryData(PopupInt(ed, "KEY1LIB"), PopupInt(ed, "KEY1CODE"), 0);
  } catch (const std::exception &) {
    FitDeviceLayout(0);
    return;
  }
  ConnectedLabel()->setText(GetOwnerName() + QStringLiteral(" on busbar: ") + GetBusbar1Name());
  const int subclass = PopupInt(ed, "INTVAL1");
  TPGDeviceColl devices;
  std::vector<std::pair<int, int>> single;
  if (subclass == 4 || subclass == 400 || subclass == 4000 || (subclass >= 11 && subclass <= 16)) {
    devices.AddDevice(pgdkSingleStage, tcProtectionDevice, SeqNo());
    single.emplace_back(tcProtectionDevice, SeqNo());
    subclass >= 11 ? ShowFuseOrBreakerData() : ShowRelayData();
  } else if (subclass == 40) {
    devices.AddDevice(pgdkMultiStage, tcProtectionDevice, SeqNo());
    ShowMultiStageRelayData();
  } else {
    FitDeviceLayout(0);
    return;
  }
  BuildGraph(devices, single, FMultiStage.get(), nullptr);
}

void TElementProperty_PD::ShowRelayData() {
  TTable &ed = ElementTable();
  const int fitted = PopupInt(ed, "INTVAL5");
  const auto row = [this](int r, int first, int second, const QString &value) {
    DescriptionLabel(r)->setText(GetCaption(8017, first) + QLatin1Char(' ') + GetCaption(8017, second));
    ValueLabel(r)->setText(value);
  };
  if ((fitted & ~8) > 0) {
    row(1, 74, 127, PopupGeneral(ed, 5));
    row(2, 74, 128, PopupGeneral(ed, 6));
    if (fitted & 8) {
      row(3, 75, 127, PopupGeneral(ed, 7));
      row(4, 75, 128, PopupGeneral(ed, 8));
    }
    FitDeviceLayout(fitted & 8 ? 4 : 2);
    return;
  }
  row(1, 75, 127, ed.FieldByName(QStringLiteral("REALVAL7")).AsString());
  row(2, 75, 128, ed.FieldByName(QStringLiteral("REALVAL8")).AsString());
  FitDeviceLayout(2);
}

void TElementProperty_PD::ShowFuseOrBreakerData() {
  DescriptionLabel(1)->setText(GetCaption(8017, 20));
  ValueLabel(1)->setText(PopupGeneral(ElementTable(), 1));
  FitDeviceLayout(1);
}

// One row per stage; the pop-up has rows for the first ten.
void TElementProperty_PD::ShowMultiStageRelayData() {
  FMultiStage = std::make_unique<TMsNetDeviceColl>(1);
  TTable *keys = LibraryKeyTable();
  if (!keys)
    throw Exception(QStringLiteral("Failed to locate LD record."));
  TMsNetDevice *relay = FMultiStage->AddFromRecords(ElementTable(), *keys, LibraryData());
  const int stages = relay ? std::min(relay->StageCount(), MaxDataRows) : 0;
  for (int k = 1; k <= stages; ++k) {
    DescriptionLabel(k)->setText(QStringLiteral("Stage No.%1:").arg(k));
    ValueLabel(k)->setText(relay->GetStage(k - 1)->GetSettingsSummary());
  }
  FitDeviceLayout(stages);
}

void TElementProperty_PD::FitDeviceLayout(int rowsShown) {
  FRowsShown = rowsShown;
  FitLayout(0, 0);
  ShowDataRows(rowsShown);
}

// ---- The switch ----

void TElementProperty_CB::ShowTypeSpecificData() {
  TTable &ed = ElementTable();
  ConnectedLabel()->setText(GetOwnerName() + QStringLiteral(" on ") + GetBusbar1Name());
  DescriptionLabel(1)->setText(GetCaption(8015, 4));
  ValueLabel(1)->setText(OpenClosedText(PopupInt(ed, "INTVAL1")));
  if (PopupInt(ed, "INTVAL3") == 0) {
    for (int r = 2; r <= 4; ++r) {
      DescriptionLabel(r)->setText(GetCaption(8015, r - 1));
      ValueLabel(r)->setText(FormatValue(ed.FieldByName(QStringLiteral("REALVAL%1").arg(r - 1)).AsString()));
    }
    FRowsShown = 4;
    FitLayout(0, 0);
    ShowDataRows(FRowsShown);
    return;
  }
  // A breaker with trip units: its library data.
  for (int r = 2; r <= 4; ++r)
    DescriptionLabel(r)->setText(GetCaption(8033, r - 1));
  LocateLibraryData(PopupInt(ed, "KEY1LIB"), PopupInt(ed, "KEY1CODE"), 0);
  TTable &library = LibraryData();
  ValueLabel(2)->setText(PopupGeneral(library, 1));
  ValueLabel(3)->setText(PopupGeneral(library, 2));
  ValueLabel(4)->setText(QString::number(PopupInt(library, "INTVAL1")));
  DescriptionLabel(5)->setText(GetCaption(8033, 6) + QStringLiteral(" (A):"));
  ValueLabel(5)->setText(PopupGeneral(ed, 1));
  FRowsShown = 5;
  FitLayout(0, 0);
  ShowDataRows(FRowsShown);
}

// ---- The withstand characteristic ----

TElementProperty_WithstandCurve::TElementProperty_WithstandCurve(QWidget *parent) : TElementProperty_PG(parent) {
  setObjectName(QStringLiteral("ElementProperty_WithstandCurve"));
}

TElementProperty_WithstandCurve::~TElementProperty_WithstandCurve() = default;

void TElementProperty_WithstandCurve::ShowTypeSpecificData() {
  TTable &ed = ElementTable();
  FWithstand = std::make_unique<TWithstandCurveColl>(GetNetworkId());
  TWithstandCurve *curve = FWithstand->Add(ed);
  if (!curve)
    return;
  setWindowTitle(QStringLiteral("Properties: ") + curve->GetTypeName() +
                 (curve->NumberInParallel > 1 ? QStringLiteral(" Circuit") : QString()) + QStringLiteral(" Withstand"));
  std::array<QString, 16> texts;
  int rows = 0;
  curve->DescribeForLegend(texts, rows);
  // The captions come first, then the values.
  FRowsShown = std::min(rows, 8);
  for (int k = 1; k <= FRowsShown; ++k) {
    DescriptionLabel(k)->setText(texts[size_t(k - 1)]);
    ValueLabel(k)->setText(texts[size_t(k - 1 + 8)]);
  }
  FitLayout(0, 0);
  ShowDataRows(FRowsShown);
  if (TPostProtectionStudy *study = PostProtectionStudy(); study && ProtectionStudyShown()) {
    curve->LoadPeakResults(GetStudySeq(), study->StageCount());
    FMarker = 1000.0f * *std::max_element(curve->FaultCurrent.begin(), curve->FaultCurrent.end());
  }
  TPGDeviceColl devices;
  devices.AddDevice(pgdkWithstand, Typecode(), SeqNo());
  BuildGraph(devices, {}, nullptr, FWithstand.get());
}

void InstallProtectionPopups() {
  RegisterPopupMaker(pcProtectionDevice, [] { return new TElementProperty_PD(); });
  RegisterPopupMaker(pcSwitch, [] { return new TElementProperty_CB(); });
  RegisterPopupMaker(pcWithstandCurve, [] { return new TElementProperty_WithstandCurve(); });
}
