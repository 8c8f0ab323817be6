#include "protection/studies/coordination/ProtectionPopups.h"

#include "components/qvLabels.h"
#include "diagram/NetDiagWin.h"
#include "diagram/PropertyPopups.h"
#include "foundation/ElementTypes.h"
#include "foundation/KavroGlobal.h"
#include "foundation/NetworkTableNames.h"
#include "foundation/LibDBTables.h"
#include "foundation/MessageBoxes.h"
#include "foundation/MessageTable.h"
#include "foundation/NetLibrary.h"
#include "foundation/Utils.h"
#include "network/CbNetData.h"
#include "network/Network.h"
#include "network/ViewingOptions.h"
#include "network/core/HitCollection.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"
#include "platform/tables/TableNames.h"
#include "protection/models/Frm_WithstandResults.h"
#include "protection/models/core/CbLibData.h"
#include "protection/models/core/MsNetDevice.h"
#include "protection/models/core/MsNetStage.h"
#include "protection/models/core/PgGraph.h"
#include "protection/models/core/PgGrid.h"
#include "protection/models/core/WithstandCurve.h"
#include "protection/studies/coordination/PDResultsForm.h"
#include "protection/studies/coordination/PostProtection.h"
#include "protection/studies/grading/PGCurves.h"
#include "shell/StudyEntryPoints.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

namespace {

constexpr int PopupStudyType = 5;

// The paint box of a pop-up's graph.
class TGraphBox : public QWidget {
public:
  TGraphBox(QWidget *parent, std::function<void(QPainter &)> paint) : QWidget(parent), FPaint(std::move(paint)) {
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

// The element data of the pop-up's network and state by type code and sequence number.
std::unique_ptr<TTable> ElementData(int networkId, int stateId) {
  auto ed = std::make_unique<TTable>(QString(WorkingDBAlias), WorkingTableName(TNetworkTableKind::ED, networkId, stateId));
  ed->SetReadOnly(true);
  ed->SetIndexName(QStringLiteral("TCIndex"));
  ed->Open();
  return ed;
}

// Whether the study's current stage has a row of the device.
bool StageLists(const TPostProtectionStudy &study, int32_t seqNo) {
  const std::vector<TDeviceStageRow> &rows = study.StageRows();
  return std::any_of(rows.begin(), rows.end(), [seqNo](const TDeviceStageRow &row) { return row.SeqNo == seqNo; });
}

// Prints the pop-up's graph or writes it as a PDF; a failure is shown.
void Output(TElementProperty_PG &popup, bool pdf) {
  try {
    popup.PrintCurve(pdf);
  } catch (const std::exception &e) {
    ShowErrorMessage(MessageOf(e));
  }
}

} // namespace

// ---- The graph pop-up ----

TElementProperty_PG::TElementProperty_PG(QWidget *parent)
    : TElementProperty(parent), FDevices(std::make_unique<TPGDeviceColl>()) {
  But_Pdf = new QPushButton(QStringLiteral("PD&F..."), this);
  But_Pdf->setObjectName(QStringLiteral("But_Pdf"));
  But_Pdf->hide();
  AddButton(But_Pdf);
  connect(But_Pdf, &QPushButton::clicked, this, [this] { Output(*this, true); });
  Panel1 = new QWidget(this);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  auto *column = new QVBoxLayout(Panel1);
  column->setContentsMargins(0, 0, 0, 0);
  PaintBox1 = NewGraphBox(Panel1, QStringLiteral("PaintBox1"),
                          [this](QPainter &canvas) { PaintGraph(canvas, FGrid.get(), FMarker, PaintBox1); });
  PaintBox1->setFixedSize(321, 220);
  column->addWidget(PaintBox1);
  FOptions = new QHBoxLayout;
  FOptions->addStretch();
  column->addLayout(FOptions);
  column->addStretch();
  AddSidePanel(Panel1);
}

TElementProperty_PG::~TElementProperty_PG() = default;

QWidget *TElementProperty_PG::NewGraphBox(QWidget *parent, const QString &name, std::function<void(QPainter &)> paint) {
  auto *box = new TGraphBox(parent, std::move(paint));
  box->setObjectName(name);
  return box;
}

void TElementProperty_PG::AddGraphOption(QWidget *option) { FOptions->insertWidget(FOptions->count() - 1, option); }

bool TElementProperty_PG::ProtectionStudyShown() const { return GetStudyType() == PopupStudyType; }

// In a protection study the buttons read, from the top: view results, print, PDF, close.
bool TElementProperty_PG::LoadElementData(bool firstLoad) {
  FResultsWindow = nullptr;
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
    Output(*this, false);
  else
    TElementProperty::EditButtonClick();
}

void TElementProperty_PG::ViewResultsButtonClick() {
  if (FResultsWindow) {
    FResultsWindow->show();
    FResultsWindow->raise();
    return;
  }
  try {
    FResultsWindow = OpenResultsWindow();
  } catch (const std::exception &e) {
    ShowErrorMessage(MessageOf(e));
  }
}

// The results window opened from the pop-up goes with it.
void TElementProperty_PG::closeEvent(QCloseEvent *event) {
  if (FResultsWindow)
    FResultsWindow->close();
  FResultsWindow = nullptr;
  TElementProperty::closeEvent(event);
}

QWidget *TElementProperty_PG::PdResultsWindow(int seqNo, int subclass) {
  int decimals = 2;
  if (TNetDiagWin *window = GetWindow(); window && window->Network() && window->Network()->ViewingOptions)
    decimals = window->Network()->ViewingOptions->DecimalPlaces;
  return ShowPDResultsForm(GetNetworkId(), GetStateId(), GetStudyType(), GetStudySeq(), GetStudyStage(),
                           tcProtectionDevice, seqNo, subclass, decimals);
}

bool TElementProperty_PG::PrintCurve(bool pdf) {
  return PrintDeviceCurve(*FDevices, nullptr, FSingleStage, nullptr, FMarker, pdf);
}

// The grading window, never shown, builds the graph at the pop-up's voltage and marker and puts
// it out under the device's name and description.
bool TElementProperty_PG::PrintDeviceCurve(const TPGDeviceColl &devices, TMsNetDeviceColl *multiStage,
                                           const std::vector<std::pair<int, int>> &singleStage,
                                           TWithstandCurveColl *withstand, float marker, bool pdf) {
  if (devices.Count() == 0)
    return false;
  const TPGDevice &first = *devices.GetDevice(1);
  const std::unique_ptr<TTable> elements = ElementData(GetNetworkId(), GetStateId());
  TTable &ed = *elements;
  if (!ed.FindKey({first.TypeCode, first.SeqNo, 0, 0})) {
    ShowInfoMessage(QStringLiteral("TElementProperty_PG.PrintDeviceCurve: Unable to locate element data"));
    return false;
  }
  TNetLibrary libraries(GetNetworkId());
  try {
    libraries.Open();
  } catch (const std::exception &) {
    return false;
  }
  TTable *library1 = libraries.GetDBTable(1) ? &libraries.GetDBTable(1)->DataTable() : nullptr;
  TTable *library2 = libraries.GetDBTable(2) ? &libraries.GetDBTable(2)->DataTable() : nullptr;
  THitCollection hits(TPGDeviceColl::MaxDevices);
  for (const auto &[tc, seq] : singleStage)
    hits.AddHit(tc, seq, 0, Subtype());
  TPGCurvesForm form(this);
  if (!form.PrepareForOutput(GetNetworkId(), GetStateId(), marker, FReferencekV, library1, library2, &ed, withstand,
                             multiStage, &hits, devices))
    return false;
  const QString name = findChild<QLabel *>(QStringLiteral("Name_txt"))->text();
  form.Grid()->Title = QStringLiteral("Device ID: ") + name + QStringLiteral(", Description: ") +
                       findChild<QLabel *>(QStringLiteral("Description_txt"))->text();
  form.SetGraphName(name);
  if (pdf)
    form.SaveAsPdf(true);
  else
    form.actFilePrintExecute();
  return true;
}

void TElementProperty_PG::BuildGraph(std::unique_ptr<TpgGrid> &grid, float &marker, QWidget *paintBox,
                                     const TPGDeviceColl &devices, const std::vector<std::pair<int, int>> &singleStage,
                                     TMsNetDeviceColl *multiStage, TWithstandCurveColl *withstand) {
  if (devices.Count() == 0)
    return;
  const TPGDevice &first = *devices.GetDevice(1);
  const std::unique_ptr<TTable> elements = ElementData(GetNetworkId(), GetStateId());
  TTable &ed = *elements;
  if (ed.FindKey({first.TypeCode, first.SeqNo, 0, 0}) && ed.FindKey({tcBusbar, PopupInt(ed, "BUSBAR1"), 0, 0}))
    FReferencekV = PopupReal(ed, QStringLiteral("REALVAL1"));
  // A device opened at the study's first stage marks its own fault current; one the stage does
  // not list has none.
  if (ProtectionStudyShown() && GetStudyStage() == 1 && first.TypeCode == tcProtectionDevice)
    if (TPostProtectionStudy *study = PostProtectionStudy(); study && StageLists(*study, first.SeqNo)) {
      double status = 0, current = 0;
      study->GetDeviceStageResults(first.SeqNo, status, current);
      marker = float(current);
    }
  TNetLibrary libraries(GetNetworkId());
  libraries.Open();
  TTable *library1 = libraries.GetDBTable(1) ? &libraries.GetDBTable(1)->DataTable() : nullptr;
  TTable *library2 = libraries.GetDBTable(2) ? &libraries.GetDBTable(2)->DataTable() : nullptr;
  grid = TpgGrid::CreateCompact(0, 0, 1, paintBox);
  grid->LoadDevices(&ElementTable(), library1, library2, devices, singleStage, multiStage, withstand, FReferencekV);
  grid->CalculateScales(marker);
  grid->CopyGeometryToGraphs();
  paintBox->update();
}

void TElementProperty_PG::PaintGraph(QPainter &canvas, TpgGrid *grid, float marker, const QWidget *paintBox) {
  if (!grid)
    return;
  TpgGrid *g = grid;
  const QRect rect(0, 0, paintBox->width(), paintBox->height());
  g->CalculateMargins(rect, canvas, 1);
  g->FillBackground(rect, canvas);
  g->DrawAxesAndGrid(canvas, false, 1);
  g->DrawCurves(canvas);
  if (ProtectionStudyShown() && marker != 0)
    g->DrawFaultCurrentMarker(canvas, false, marker, 1);
}

// ---- The protection device ----

TElementProperty_PD::TElementProperty_PD(QWidget *parent) : TElementProperty_PG(parent) {
  setObjectName(QStringLiteral("ElementProperty_PD"));
  Chk_ShowAllCurves = new QCheckBox(QStringLiteral("Show All Curves"), Panel1);
  Chk_ShowAllCurves->setObjectName(QStringLiteral("Chk_ShowAllCurves"));
  Chk_ShowAllCurves->setToolTip(QStringLiteral("Show the complete curves for all stages"));
  Chk_ShowDirectional = new QCheckBox(QStringLiteral("Show Directional"), Panel1);
  Chk_ShowDirectional->setObjectName(QStringLiteral("Chk_ShowDirectional"));
  Chk_ShowDirectional->setToolTip(QStringLiteral("Highlight stages that are directional"));
  for (QCheckBox *box : {Chk_ShowAllCurves, Chk_ShowDirectional}) {
    AddGraphOption(box);
    box->hide();
  }
  connect(Chk_ShowAllCurves, &QCheckBox::clicked, this, [this] { Chk_ShowAllCurvesClick(); });
  connect(Chk_ShowDirectional, &QCheckBox::clicked, this, [this] { Chk_ShowDirectionalClick(); });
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
  FDevices = std::make_unique<TPGDeviceColl>();
  FSingleStage.clear();
  if (subclass == 4 || subclass == 400 || subclass == 4000 || (subclass >= 11 && subclass <= 16)) {
    FDevices->AddDevice(pgdkSingleStage, tcProtectionDevice, SeqNo());
    FSingleStage.emplace_back(tcProtectionDevice, SeqNo());
    subclass >= 11 ? ShowFuseOrBreakerData() : ShowRelayData();
  } else if (subclass == 40) {
    FDevices->AddDevice(pgdkMultiStage, tcProtectionDevice, SeqNo());
    ShowMultiStageRelayData();
  } else {
    FitDeviceLayout(0);
    return;
  }
  BuildGraph(FGrid, FMarker, PaintBox1, *FDevices, FSingleStage, FMultiStage.get(), nullptr);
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

// One row per stage; the pop-up has rows for the first ten. The whole curves of every stage, and
// the directional stages, are offered for a relay of several stages.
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
  Chk_ShowAllCurves->setVisible(relay && relay->StageCount() > 1);
  Chk_ShowDirectional->setVisible(!Chk_ShowAllCurves->isHidden() && relay->Directional());
  FitDeviceLayout(stages);
}

void TElementProperty_PD::FitDeviceLayout(int rowsShown) {
  FRowsShown = rowsShown;
  FitLayout(0, 0);
  ShowDataRows(rowsShown);
}

void TElementProperty_PD::Chk_ShowAllCurvesClick() {
  if (!FMultiStage || FMultiStage->Count() == 0)
    return;
  FMultiStage->GetDevice(0)->SetShowAllCurves(Chk_ShowAllCurves->isChecked());
  PaintBox1->update();
}

void TElementProperty_PD::Chk_ShowDirectionalClick() {
  if (!FMultiStage || FMultiStage->Count() == 0)
    return;
  FMultiStage->GetDevice(0)->DirectionalInBlack = Chk_ShowDirectional->isChecked();
  PaintBox1->update();
}

bool TElementProperty_PD::PrintCurve(bool pdf) {
  const bool printed = PrintDeviceCurve(*FDevices, FMultiStage.get(), FSingleStage, nullptr, FMarker, pdf);
  // The output's grid placed the relay's curves on its own page.
  if (FGrid)
    FGrid->CopyGeometryToGraphs();
  PaintBox1->update();
  return printed;
}

QWidget *TElementProperty_PD::OpenResultsWindow() { return PdResultsWindow(SeqNo(), Subtype()); }

// ---- The switch ----

TElementProperty_CB::TElementProperty_CB(QWidget *parent) : TElementProperty_PG(parent) {
  setObjectName(QStringLiteral("ElementProperty_CB"));
  Panel1->hide();
  PageControl1 = new QTabWidget(this);
  PageControl1->setObjectName(QStringLiteral("PageControl1"));
  Tab_CbData = new QWidget;
  Tab_CbData->setObjectName(QStringLiteral("Tab_CbData"));
  new QVBoxLayout(Tab_CbData);
  PageControl1->addTab(Tab_CbData, StripAmpersands(GetMessageText(5, 8033, 9)));
  BuildTripUnitPage(Phase, QStringLiteral("Phase"));
  PageControl1->addTab(Phase.Page, StripAmpersands(GetMessageText(5, 8033, 10)));
  BuildTripUnitPage(Earth, QStringLiteral("Earth"));
  PageControl1->addTab(Earth.Page, StripAmpersands(GetMessageText(5, 8033, 11)));
  PageControl1->hide();
  AddSidePanel(PageControl1);
}

TElementProperty_CB::~TElementProperty_CB() = default;

// A trip unit's page: its graph, and at its right the stage settings and the check box.
void TElementProperty_CB::BuildTripUnitPage(TTripUnitPage &page, const QString &kind) {
  page.Page = new QWidget;
  page.Page->setObjectName(QStringLiteral("Tab_TripUnit") + kind);
  auto *row = new QHBoxLayout(page.Page);
  auto *graphPanel = new QFrame(page.Page);
  graphPanel->setObjectName(QStringLiteral("Pan_DeviceGraph") + kind);
  graphPanel->setFrameShape(QFrame::Box);
  auto *graphLayout = new QVBoxLayout(graphPanel);
  graphLayout->setContentsMargins(1, 1, 1, 1);
  TTripUnitPage *p = &page;
  page.PaintBox = NewGraphBox(graphPanel, QStringLiteral("Pb_") + kind,
                              [this, p](QPainter &canvas) { PaintGraph(canvas, p->Grid.get(), p->Marker, p->PaintBox); });
  page.PaintBox->setFixedSize(290, 250);
  graphLayout->addWidget(page.PaintBox);
  row->addWidget(graphPanel);
  auto *settingPanel = new QWidget(page.Page);
  settingPanel->setObjectName(QStringLiteral("Pan_Setting") + kind);
  settingPanel->setFixedWidth(138);
  auto *settingLayout = new QVBoxLayout(settingPanel);
  settingLayout->setContentsMargins(0, 0, 0, 0);
  page.Settings = new QGroupBox(settingPanel);
  page.Settings->setObjectName(QStringLiteral("Gb_Setting") + kind);
  auto *stages = new QVBoxLayout(page.Settings);
  stages->setSpacing(1);
  auto *heading = new QLabel(QStringLiteral("Settings"), page.Settings);
  heading->setObjectName(kind == QLatin1String("Phase") ? QStringLiteral("Lab_DeviceID") : QStringLiteral("Label8"));
  stages->addWidget(heading);
  const auto stageLabel = [&](const QString &suffix) {
    auto *label = new TqvEllipsisLabel(page.Settings);
    label->setObjectName(QStringLiteral("Lab_Stage") + kind + suffix);
    label->SetEllipsisStyle(esEnd);
    label->setFixedWidth(127);
    label->hide();
    stages->addWidget(label);
  };
  stageLabel(QStringLiteral("BCM"));
  for (int n = 0; n < 10; ++n)
    stageLabel(QString::number(n));
  stages->addStretch();
  page.ShowAllCurves = new QCheckBox(QStringLiteral("Show All Curves"), page.Settings);
  page.ShowAllCurves->setObjectName(QStringLiteral("Chk_ShowAllCurves") + kind);
  page.ShowAllCurves->setToolTip(QStringLiteral("Show the complete curves for all stages"));
  page.ShowAllCurves->hide();
  stages->addWidget(page.ShowAllCurves);
  connect(page.ShowAllCurves, &QCheckBox::clicked, this, [p](bool all) {
    if (!p->Devices || p->Devices->Count() == 0)
      return;
    p->Devices->GetDevice(0)->SetShowAllCurves(all);
    p->PaintBox->update();
  });
  settingLayout->addWidget(page.Settings);
  row->addWidget(settingPanel);
}

bool TElementProperty_CB::PageShown(const TTripUnitPage &page) const {
  return !PageControl1->isHidden() && PageControl1->isTabVisible(PageControl1->indexOf(page.Page));
}

TElementProperty_CB::TTripUnitPage &TElementProperty_CB::ActivePage() {
  return PageControl1->currentWidget() == Phase.Page ? Phase : Earth;
}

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
    FitNoTabsLayout(4);
    return;
  }
  // A breaker with trip units: its library data, and a page for each trip unit with a key.
  for (int r = 2; r <= 4; ++r)
    DescriptionLabel(r)->setText(GetCaption(8033, r - 1));
  DescriptionLabel(5)->setText(GetCaption(8033, 6) + QStringLiteral(" (A):"));
  Phase.SeqNo = Earth.SeqNo = Phase.Subclass = Earth.Subclass = -1;
  TCbNetData breaker(GetNetworkId(), GetStateId());
  breaker.LocateElement(SeqNo());
  const int combination = breaker.GetLibData().TripUnits.IndexOfId(breaker.TripUnitId);
  const QString ratingLabel = combination >= 0 ? breaker.GetLibData().TripUnits.GetItem(combination)->GetRatingLabel()
                                               : QString();
  QString rating;
  breaker.GetValue1Text(rating);
  ValueLabel(5)->setText(rating);
  const std::array<std::pair<TTripUnitPage *, TCbNetTripUnit *>, 2> units{
      {{&Phase, breaker.PhaseTripUnit.get()}, {&Earth, breaker.EarthTripUnit.get()}}};
  bool anyPage = false;
  for (const auto &unit : units) {
    PageControl1->setTabVisible(PageControl1->indexOf(unit.first->Page), unit.second->HasLibraryKey);
    anyPage = anyPage || unit.second->HasLibraryKey;
  }
  if (anyPage) {
    FitTabsLayout();
    for (const auto &unit : units)
      if (unit.second->HasLibraryKey) {
        LoadTripUnit(*unit.first, unit.second->SeqNo(), QStringLiteral("Lab_Stage") +
                                                            (unit.first == &Phase ? QStringLiteral("Phase")
                                                                                  : QStringLiteral("Earth")));
        unit.first->SeqNo = unit.second->SeqNo();
        unit.first->Subclass = unit.second->Subclass;
      }
  } else
    FitNoTabsLayout(4);
  LocateLibraryData(PopupInt(ed, "KEY1LIB"), PopupInt(ed, "KEY1CODE"), 0);
  TTable &library = LibraryData();
  ValueLabel(2)->setText(PopupGeneral(library, 1));
  ValueLabel(3)->setText(PopupGeneral(library, 2));
  ValueLabel(4)->setText(QString::number(PopupInt(library, "INTVAL1")));
  if (combination >= 0)
    DescriptionLabel(5)->setText(ratingLabel + QStringLiteral(" (A):"));
  if (!ProtectionStudyShown())
    return;
  // In a protection study only the trip units of the stage have their pages; the last of them
  // is the one shown.
  PageControl1->setTabVisible(PageControl1->indexOf(Tab_CbData), false);
  TPostProtectionStudy *study = PostProtectionStudy();
  for (TTripUnitPage *page : {&Phase, &Earth}) {
    if (!PageShown(*page))
      continue;
    if (study && StageLists(*study, page->SeqNo)) {
      PageControl1->setCurrentWidget(page->Page);
      ViewResultsButton()->setEnabled(HasResults(tcProtectionDevice, page->SeqNo));
    } else
      PageControl1->setTabVisible(PageControl1->indexOf(page->Page), false);
  }
}

// The trip unit's instance from its row and library key, its stage texts and its graph.
void TElementProperty_CB::LoadTripUnit(TTripUnitPage &page, int32_t seqNo, const QString &labelPrefix) {
  TNetLibrary library(GetNetworkId());
  const std::unique_ptr<TTable> elements = ElementData(GetNetworkId(), GetStateId());
  TTable &ed = *elements;
  if (!ed.FindKey({tcProtectionDevice, seqNo, 0, 0}))
    throw Exception(QStringLiteral("Unable to locate trip unit"));
  library.LocateKey(PopupInt(ed, "KEY1LIB"), PopupInt(ed, "KEY1CODE"), 0);
  page.Devices = std::make_unique<TMsNetDeviceColl>(1);
  TMsNetDevice *unit = page.Devices->AddFromRecords(ed, *library.CurrentKeyTable, *library.CurrentDataTable);
  page.ShowAllCurves->setVisible(unit && unit->StageCount() > 1);
  if (unit)
    unit->FillStageLabels(labelPrefix, *page.Settings);
  TPGDeviceColl devices;
  devices.AddDevice(pgdkMultiStage, tcProtectionDevice, seqNo);
  BuildGraph(page.Grid, page.Marker, page.PaintBox, devices, {}, page.Devices.get(), nullptr);
}

// The summary and data rows go onto the breaker's page; rows 6 and 7 are not used.
void TElementProperty_CB::FitTabsLayout() {
  for (const char *name : {"Summary", "DataValues"})
    if (auto *group = findChild<QGroupBox *>(QLatin1String(name))) {
      group->setParent(Tab_CbData);
      Tab_CbData->layout()->addWidget(group);
      group->show();
    }
  static_cast<QVBoxLayout *>(Tab_CbData->layout())->addStretch();
  PageControl1->show();
  PageControl1->setCurrentWidget(Tab_CbData);
  FRowsShown = 5;
  ShowDataRows(FRowsShown);
}

void TElementProperty_CB::FitNoTabsLayout(int rowsShown) {
  PageControl1->hide();
  FRowsShown = rowsShown;
  FitLayout(0, 0);
  ShowDataRows(FRowsShown);
}

bool TElementProperty_CB::PrintCurve(bool pdf) {
  TTripUnitPage &page = ActivePage();
  if (page.SeqNo < 0 || !PageShown(page))
    return false;
  TPGDeviceColl devices;
  devices.AddDevice(pgdkMultiStage, tcProtectionDevice, page.SeqNo);
  const bool printed = PrintDeviceCurve(devices, page.Devices.get(), {}, nullptr, page.Marker, pdf);
  if (page.Grid)
    page.Grid->CopyGeometryToGraphs();
  page.PaintBox->update();
  return printed;
}

QWidget *TElementProperty_CB::OpenResultsWindow() {
  const TTripUnitPage &page = ActivePage();
  return page.SeqNo < 0 || !PageShown(page) ? nullptr : PdResultsWindow(page.SeqNo, page.Subclass);
}

// ---- The withstand characteristic ----

// The characteristic's rows say what it is and where it is connected: no summary.
TElementProperty_WithstandCurve::TElementProperty_WithstandCurve(QWidget *parent) : TElementProperty_PG(parent) {
  setObjectName(QStringLiteral("ElementProperty_WithstandCurve"));
  if (auto *summary = findChild<QGroupBox *>(QStringLiteral("Summary")))
    summary->hide();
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
  FDevices = std::make_unique<TPGDeviceColl>();
  FDevices->AddDevice(pgdkWithstand, Typecode(), SeqNo());
  BuildGraph(FGrid, FMarker, PaintBox1, *FDevices, {}, nullptr, FWithstand.get());
}

bool TElementProperty_WithstandCurve::PrintCurve(bool pdf) {
  return PrintDeviceCurve(*FDevices, nullptr, {}, FWithstand.get(), FMarker, pdf);
}

QWidget *TElementProperty_WithstandCurve::OpenResultsWindow() {
  return FWithstand && FWithstand->Count() > 0 ? ShowWithstandResults(FWithstand->GetItem(0)) : nullptr;
}

void InstallProtectionPopups() {
  RegisterPopupMaker(pcProtectionDevice, [] { return new TElementProperty_PD(); });
  RegisterPopupMaker(pcSwitch, [] { return new TElementProperty_CB(); });
  RegisterPopupMaker(pcWithstandCurve, [] { return new TElementProperty_WithstandCurve(); });
}
