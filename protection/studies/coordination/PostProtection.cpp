#include "protection/studies/coordination/PostProtection.h"

#include "diagram/DiagramPaintHold.h"
#include "diagram/MenuCommands.h"
#include "diagram/NetDiagWin.h"
#include "diagram/PropertyPopups.h"
#include "diagram/StudyQueue.h"
#include "foundation/BlobRoutines.h"
#include "foundation/ElementTypes.h"
#include "foundation/KavroGlobal.h"
#include "foundation/NetworkTableNames.h"
#include "foundation/LibDBTables.h"
#include "foundation/MessageBoxes.h"
#include "foundation/MessageTable.h"
#include "foundation/NetLibrary.h"
#include "foundation/Utils.h"
#include "network/Network.h"
#include "network/core/HitCollection.h"
#include "network/NetUtils.h"
#include "network/ProtDevList.h"
#include "network/Switch.h"
#include "network/core/DiagramCollections.h"
#include "network/core/ElementRecords.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"
#include "platform/tables/TableNames.h"
#include "protection/models/PDSelectionForm.h"
#include "protection/models/core/MsNetDevice.h"
#include "protection/models/core/PgGraph.h"
#include "protection/studies/coordination/Frm_PostProtControl.h"
#include "protection/studies/coordination/PostProtectionStabilityFail.h"
#include "protection/studies/coordination/ProtStudy.h"
#include "protection/studies/coordination/ProtectionPopups.h"
#include "protection/studies/coordination/SelCurvePostProt.h"
#include "protection/studies/grading/PGCurvesOpeners.h"
#include "shell/CompanionInterfaces.h"
#include "shell/MainAppWin.h"
#include "shell/StudyEntryPoints.h"
#include "studies/reports/Frm_IsolatedBusbarReport.h"

#include <QtEndian>

#include <cstring>

#include <algorithm>
#include <cmath>
#include <set>

namespace {

constexpr int StudyType = 5;
constexpr int FlagHighlight = dfFlashElement;
constexpr int FlagOperated = dfCross;
constexpr int SelectionCaption = 14, SelectionHeading = 15;

std::unique_ptr<TPostProtectionStudy> &StudySlot() {
  static std::unique_ptr<TPostProtectionStudy> study;
  return study;
}

TWithstandReportOpener &WithstandReportOpener() {
  static TWithstandReportOpener opener;
  return opener;
}

int IntOrZero(TDataSet &row, const char *name) {
  const TField &field = row.FieldByName(QLatin1String(name));
  return field.IsNull() ? 0 : field.AsInteger();
}

double RealOrZero(TDataSet &row, const QString &name) {
  const TField &field = row.FieldByName(name);
  return field.IsNull() ? 0.0 : field.AsFloat();
}

const QStringList &EmptyLines() {
  static const QStringList none;
  return none;
}

std::unique_ptr<TTable> OpenWorkingTable(TNetworkTableKind kind, int networkId, int stateId) {
  auto table = std::make_unique<TTable>(QString(WorkingDBAlias), WorkingTableName(kind, networkId, stateId));
  table->SetReadOnly(true);
  table->Open();
  return table;
}

} // namespace

// ---- Device rows ----

bool TDeviceStageRow::MatchesFilter(int AFilter) const {
  return AFilter == GroupFlagCounter ? AnyGroupFlag() : Status == AFilter;
}

// Status codes are stored as reals and compared as whole numbers.
double TDeviceStageRow::StageCurrent() const {
  double current = std::lround(GroupStatus[0]) == Status ? GroupCurrent[0] : 0.0;
  for (size_t g = 1; g < 4; ++g)
    if (std::lround(GroupStatus[g]) == Status && GroupCurrent[g] > current)
      current = GroupCurrent[g];
  return current * 1000.0;
}

TDeviceStageRow ReadDeviceStageRow(TDataSet &AElementResult) {
  TDeviceStageRow row;
  row.SeqNo = IntOrZero(AElementResult, "SEQNO");
  const TField &status = AElementResult.FieldByName(QStringLiteral("INTVAL2"));
  row.Status = status.IsNull() ? -1 : status.AsInteger();
  for (int g = 0; g < 4; ++g) {
    const int first = 1 + 8 * g;
    row.GroupStatus[size_t(g)] = RealOrZero(AElementResult, QStringLiteral("REALVAL%1").arg(first));
    row.GroupCurrent[size_t(g)] = RealOrZero(AElementResult, QStringLiteral("REALVAL%1").arg(first + 1));
    row.GroupFlag[size_t(g)] = RealOrZero(AElementResult, QStringLiteral("REALVAL%1").arg(first + 7)) == 1.0;
  }
  return row;
}

TStatusCounts CountStatuses(const std::vector<TDeviceStageRow> &ARows) {
  TStatusCounts counts{};
  for (const TDeviceStageRow &row : ARows) {
    if (row.Status >= 0 && row.Status <= 10)
      ++counts[size_t(row.Status)];
    if (row.AnyGroupFlag())
      ++counts[GroupFlagCounter];
  }
  return counts;
}

int DefaultStatusFilter(const TStatusCounts &ACounts) {
  for (int status : {7, 6, 5})
    if (ACounts[size_t(status)] >= 1)
      return status;
  return 7;
}

// ---- TPostProtection ----

TPostProtection::TPostProtection(TNetDiagWin *AWindow)
    : FWindow(AWindow ? *AWindow
                      : throw EPostProtection(QStringLiteral("TPostProtection.Create: ANetWin must be assigned."))) {
  TWaitCursor cursor;
  FNetworkId = FWindow.NetworkID();
  FStateId = FWindow.DataStateID();
  FBackupFile = FWindow.BackupGraphics(false);
  FSummaryResults = OpenWorkingTable(TNetworkTableKind::SR, FNetworkId, FStateId);
  FElementResults = OpenWorkingTable(TNetworkTableKind::ER, FNetworkId, FStateId);
  CloseElementForms();
}

// The diagram gets back its graphics and leaves the results display; a fault survey the study
// was run from is shown again.
TPostProtection::~TPostProtection() {
  try {
    CloseElementForms();
    if (!FBackupFile.isEmpty())
      FWindow.RestoreGraphics(FBackupFile);
    FWindow.RefreshProtectionGroups();
    FWindow.ClearDiagramResults(true);
    FWindow.SetPromptText(QString());
    FWindow.SetMode(TNetDiagWin::ModeSelect);
    FWindow.MainWindow().SetActiveDiagramWindow(&FWindow);
    if (WaitingFaultSurveySeq() >= 0) {
      const int survey = std::exchange(WaitingFaultSurveySeq(), -1);
      FWindow.ShowResults(101, survey, 0);
    }
  } catch (const std::exception &e) {
    ShowErrorMessage(MessageOf(e));
  }
}

int TPostProtection::StudySeq() const { return FWindow.ShownStudySeq(); }

void TPostProtection::CloseElementForms() {
  for (TPropertyPopupEntry &entry : PropertyPopupTable())
    if (entry.Popup)
      entry.Popup->close();
}

std::vector<TDeviceStageRow> TPostProtection::ReadStageRows(int AStage) {
  TTable &er = ElementResults();
  const QVariantList key{FNetworkId, FStateId, StudyType, StudySeq(), AStage, tcProtectionDevice};
  er.SetRange(key, key);
  std::vector<TDeviceStageRow> rows;
  for (er.First(); !er.Eof(); er.Next())
    if (IntOrZero(er, "RECTYPE") == 0)
      rows.push_back(ReadDeviceStageRow(er));
  er.CancelRange();
  return rows;
}

const TDeviceStageRow *TPostProtection::StageRow(int32_t ASeqNo) const {
  const auto it = std::find_if(FStageRows.begin(), FStageRows.end(), [&](const auto &r) { return r.SeqNo == ASeqNo; });
  return it == FStageRows.end() ? nullptr : &*it;
}

bool TPostProtection::HasDeviceData(int32_t ASeqNo) {
  LoadDeviceData();
  return FDevices.count(ASeqNo) > 0;
}

const TDeviceData &TPostProtection::DeviceData(int32_t ASeqNo) {
  LoadDeviceData();
  const auto it = FDevices.find(ASeqNo);
  if (it == FDevices.end())
    throw EPostProtection(QStringLiteral("Unable to locate the data of protection device No.%1").arg(ASeqNo));
  return it->second;
}

// The devices' element data is read in one pass the first time it is needed.
void TPostProtection::LoadDeviceData() {
  if (FDevicesRead)
    return;
  FDevicesRead = true;
  {
    TTable ed(QString(WorkingDBAlias), WorkingTableName(TNetworkTableKind::ED, FNetworkId, FStateId));
    ed.SetReadOnly(true);
    ed.SetIndexName(QStringLiteral("TCIndex"));
    ed.Open();
    ed.SetRange({tcProtectionDevice}, {tcProtectionDevice});
    for (ed.First(); !ed.Eof(); ed.Next()) {
      if (IntOrZero(ed, "RECTYPE") < 0)
        continue;
      TDeviceData d;
      d.Subclass = IntOrZero(ed, "INTVAL1");
      d.ParentTypeCode = IntOrZero(ed, "PARENTTC");
      d.ParentSeqNo = IntOrZero(ed, "PARENTSEQ");
      d.Busbar = IntOrZero(ed, "BUSBAR1");
      d.Key1Lib = IntOrZero(ed, "KEY1LIB");
      d.Key1Code = IntOrZero(ed, "KEY1CODE");
      d.ElemInd = IntOrZero(ed, "INTVAL4");
      d.Name = ed.FieldByName(QStringLiteral("ELEMENT_NAME")).AsString();
      FDevices[IntOrZero(ed, "SEQNO")] = d;
    }
  }
}

std::vector<int32_t> TPostProtection::TripUnitsOf(int32_t ASwitchSeqNo) {
  LoadDeviceData();
  std::vector<int32_t> units;
  for (const auto &[seq, d] : FDevices)
    if (IsTripUnitSubclass(d.Subclass) && d.ParentTypeCode == tcSwitch && d.ParentSeqNo == ASwitchSeqNo)
      units.push_back(seq);
  return units;
}

std::vector<std::pair<int32_t, int32_t>> TPostProtection::HighlightGroup(int32_t ADeviceSeqNo) {
  const TDeviceData &d = DeviceData(ADeviceSeqNo);
  if (IsTripUnitSubclass(d.Subclass))
    return {{tcSwitch, d.ParentSeqNo}};
  const auto place = std::tuple(d.ParentTypeCode, d.ParentSeqNo, d.Busbar);
  auto it = FPlaces.find(place);
  if (it == FPlaces.end()) {
    std::vector<int32_t> devices;
    if (const TDrawRecordCollection *drawn = FWindow.Network() ? FWindow.Network()->DrawRecords.get() : nullptr) {
      const TProtDevList list(d.ParentTypeCode, d.ParentSeqNo, d.Busbar, FWindow.Headers(), *drawn);
      for (int i = 0; i < list.Count(); ++i)
        devices.push_back(list.GetItem(i).SeqNo);
    }
    it = FPlaces.emplace(place, std::move(devices)).first;
  }
  std::vector<std::pair<int32_t, int32_t>> group;
  for (int32_t seq : it->second)
    group.emplace_back(tcProtectionDevice, seq);
  if (group.empty())
    group.emplace_back(tcProtectionDevice, ADeviceSeqNo);
  return group;
}

void TPostProtection::SetGraphicFlag(int32_t ATypeCode, int32_t ASeqNo, int AFlag, bool ASet) {
  const int flags = FWindow.GetGraphicFlags(ATypeCode, ASeqNo);
  if (flags < 0)
    return;
  const int wanted = ASet ? (flags | AFlag) : (flags & ~AFlag);
  if (wanted != flags)
    FWindow.SetGraphicFlags(ATypeCode, ASeqNo, wanted);
}

void TPostProtection::SetStatusFilter(int AStatus) {
  FStatusFilter = AStatus;
  ShowDevicesWithStatus();
}

void TPostProtection::ShowDevicesWithStatus() { MarkHighlight(true); }

void TPostProtection::MarkHighlight(bool ARedraw) {
  FShownDevices.Clear();
  for (const TDeviceStageRow &row : FStageRows) {
    if (row.MatchesFilter(FStatusFilter))
      FShownDevices.Add(tcProtectionDevice, row.SeqNo);
    for (const auto &[tc, seq] : HighlightGroup(row.SeqNo))
      SetGraphicFlag(tc, seq, FlagHighlight, false);
  }
  for (int i = 0; i < FShownDevices.Count(); ++i)
    for (const auto &[tc, seq] : HighlightGroup(FShownDevices.GetItem(i).SeqNo))
      SetGraphicFlag(tc, seq, FlagHighlight, true);
  if (ARedraw)
    FWindow.RefreshDiagram();
}

std::vector<int32_t> TPostProtection::MatchingDevicesAt(int32_t ADeviceSeqNo) {
  std::vector<int32_t> matching;
  const TDeviceData &d = DeviceData(ADeviceSeqNo);
  std::vector<int32_t> place;
  if (IsTripUnitSubclass(d.Subclass))
    place.push_back(ADeviceSeqNo);
  else
    for (const auto &[tc, seq] : HighlightGroup(ADeviceSeqNo))
      place.push_back(seq);
  for (int32_t seq : place)
    if (const TDeviceStageRow *row = StageRow(seq); row && row->MatchesFilter(FStatusFilter))
      matching.push_back(seq);
  return matching;
}

void TPostProtection::ShowElementProperty(int ATypeCode, int ASeqNo) {
  if (ATypeCode == tcProtectionDevice) {
    if (HasDeviceData(ASeqNo))
      ShowProtectionDeviceProperty(ASeqNo);
  } else if (ATypeCode == tcSwitch) {
    ShowBreakerProperty(ASeqNo);
  }
}

namespace {

// What a device's graph opening points at, kept while the window is open.
struct TDeviceGraph {
  explicit TDeviceGraph(int networkId, int stateId)
      : Libraries(networkId),
        Elements(QString(WorkingDBAlias), WorkingTableName(TNetworkTableKind::ED, networkId, stateId)) {}
  TNetLibrary Libraries;
  TTable Elements;
  TMsNetDeviceColl MultiStage{1};
  THitCollection Hits{10};
  TPGDeviceColl Devices;
  TpgGraphOpening Opening;
};

} // namespace

void TPostProtection::OpenDeviceGraph(int32_t ASeqNo, const std::function<void(TpgGraphOpening &)> &AOpen) {
  const TDeviceData &device = DeviceData(ASeqNo);
  auto graph = std::make_unique<TDeviceGraph>(FNetworkId, FStateId);
  TTable &ed = graph->Elements;
  ed.SetIndexName(QStringLiteral("TCIndex"));
  ed.Open();
  TpgGraphOpening &opening = graph->Opening;
  if (ed.FindKey({tcBusbar, device.Busbar, 0, 0}))
    opening.ReferencekV = RealOrZero(ed, QStringLiteral("REALVAL1"));
  if (!ed.FindKey({tcProtectionDevice, ASeqNo, 0, 0}))
    throw EPostProtection(QStringLiteral("Unable to locate the data of protection device No.%1").arg(ASeqNo));
  TNetLibrary &libraries = graph->Libraries;
  libraries.Open();
  libraries.LocateKey(device.Key1Lib, device.Key1Code, 0);
  const int keySubclass = libraries.CurrentKeyTable->FieldByName(QStringLiteral("SUBCLASS")).AsInteger();
  if (keySubclass == 40 || IsTripUnitSubclass(keySubclass)) {
    graph->MultiStage.AddFromRecords(ed, *libraries.CurrentKeyTable, *libraries.CurrentDataTable);
    graph->Devices.AddDevice(pgdkMultiStage, tcProtectionDevice, ASeqNo);
  } else {
    graph->Hits.AddHit(tcProtectionDevice, ASeqNo, device.Subclass, device.Busbar);
    graph->Devices.AddDevice(pgdkSingleStage, tcProtectionDevice, ASeqNo);
  }
  opening.Window = &FWindow;
  opening.NetworkId = FNetworkId;
  opening.StateId = FStateId;
  opening.Library1 = libraries.GetDBTable(1) ? &libraries.GetDBTable(1)->DataTable() : nullptr;
  opening.Library2 = libraries.GetDBTable(2) ? &libraries.GetDBTable(2)->DataTable() : nullptr;
  opening.ElementTable = &ed;
  opening.MultiStage = &graph->MultiStage;
  opening.Chosen = &graph->Hits;
  opening.Devices = &graph->Devices;
  AOpen(opening);
}

// ---- TPostProtectionStudy ----

TPostProtectionStudy::TPostProtectionStudy(TNetDiagWin *AWindow)
    : TPostProtection(StudySlot() ? throw EPostProtection(
                                        QStringLiteral("TPostProtectionStudy.Create: Only one instance is allowed."))
                                  : AWindow) {
  TWaitCursor cursor;
  CountStages();
  LoadSwitchStates();
  SetCurrentStage(1);
}

TPostProtectionStudy::~TPostProtectionStudy() {
  try {
    CloseControlPanel();
    Window().SetProtectionLinksShown(false);
  } catch (const std::exception &e) {
    ShowErrorMessage(MessageOf(e));
  }
}

bool TPostProtectionStudy::LocateStage(int AStage) {
  return SummaryResults().FindKey({FNetworkId, FStateId, StudyType, StudySeq(), AStage});
}

void TPostProtectionStudy::CountStages() {
  FStageCount = 0;
  while (LocateStage(FStageCount + 1))
    ++FStageCount;
  if (FStageCount == 0)
    return;
  LocateStage(FStageCount);
  TTable &sr = SummaryResults();
  const TField &cleared = sr.FieldByName(QStringLiteral("INTVAL1"));
  FFaultCleared = cleared.IsNull() ? 0 : cleared.AsInteger() == 0 ? 1 : 2;
  const TField &isolated = sr.FieldByName(QStringLiteral("EXTRADATA2"));
  if (!isolated.IsNull()) {
    FIsolatedReport = true;
    int offset = 0;
    LoadElementCollFromBlob(FIsolated, isolated.AsBytes(), offset);
  }
}

void TPostProtectionStudy::LoadSwitchStates() {
  std::vector<TProtectionCbResultColl> stages(static_cast<size_t>(FStageCount));
  for (int n = 1; n <= FStageCount; ++n) {
    if (!LocateStage(n))
      throw EPostProtection(QStringLiteral("LoadTemporarySwitchCollection: Unable to locate stage results."));
    stages[size_t(n - 1)].LoadFromStageRow(SummaryResults());
  }
  FSwitchStates = BuildSwitchStates(stages);
}

void TPostProtectionStudy::SetCurrentStage(int AStage) {
  if (!LocateStage(AStage))
    throw EPostProtection(QStringLiteral("SetCurrentStage: Unable to locate stage results."));
  TWaitCursor cursor;
  TTable &sr = SummaryResults();
  const double duration = RealOrZero(sr, QStringLiteral("REALVAL17"));
  const double finish = RealOrZero(sr, QStringLiteral("REALVAL18"));
  TProtectionCbResultColl operated;
  operated.LoadFromStageRow(sr);
  std::vector<TDeviceStageRow> rows = ReadStageRows(AStage);
  // Nothing fails from here on: the stage is taken whole.
  FCurrentStage = AStage;
  FDuration = duration;
  FFinishTime = finish;
  FDurationText = FormatRealTrimmed(3, duration);
  FFinishTimeText = FormatRealTrimmed(3, finish);
  SetStageRows(std::move(rows));
  FCounts = ::CountStatuses(StageRows());
  FStatusFilter = DefaultStatusFilter(FCounts);
  TNetDiagWin &window = Window();
  if (!FPrinting) {
    // The display, the switches, the marks and the labels of the stage make one picture.
    TDiagramPaintHold hold(window);
    CloseElementForms();
    window.SetPromptText(QStringLiteral("Stage Number = %1, Stage Duration = %2 (s), Stage Finish Time = %3 (s)")
                             .arg(AStage)
                             .arg(FDurationText, FFinishTimeText));
    // The display the window starts the study from shows the first stage already.
    if (window.ShownStudyType() != StudyType || window.ShownStudySeq() != StudySeq() || window.ShownStudyStage() != AStage)
      window.ShowResults(StudyType, StudySeq(), AStage);
    ApplyStageSwitchStates();
    MarkHighlight(false);
    MarkOperatedDevices();
    ShowOperatedSwitches(operated, FOperatedSwitches);
    window.RefreshGreyOut(false);
    window.RefreshDiagram();
    if (TFrm_PostProtControl *panel = ControlPanel())
      panel->RefreshStageNumber();
  }
  if (TSequorInterface *sequor = window.MainWindow().SequorBinding())
    if (TCompanionDiagramWindow *companion = window.CompanionWindow())
      RunCompanionCallback([&] { sequor->ChangeStageForWindow(*companion, AStage); });
}

void TPostProtectionStudy::ApplyStageSwitchStates() {
  for (const TSwitchStateRec &s : FSwitchStates)
    if (s.Stage == FCurrentStage)
      SwitchOut(s.TypeCode, s.SeqNo, s.Open);
}

void TPostProtectionStudy::SwitchOut(int32_t ATypeCode, int32_t ASeqNo, bool AOpen) {
  TElementHeaderRec *header = Window().ElementHeaders()->FindElement(ATypeCode, ASeqNo);
  if (!header)
    throw EPostProtection(QStringLiteral("TPostProtectionStudy.SwitchOut: Error switching out."));
  uint16_t status = uint16_t(header->SymbolVariant);
  TSwitch::SetSwitchStateBit(AOpen ? 0 : 1, status);
  header->SymbolVariant = status;
}

void TPostProtectionStudy::MarkOperatedDevices() {
  for (const TDeviceStageRow &row : StageRows())
    if (row.Status > 7)
      for (const auto &[tc, seq] : HighlightGroup(row.SeqNo))
        SetGraphicFlag(tc, seq, FlagOperated, true);
}

void TPostProtectionStudy::ShowOperatedSwitches(bool AShow) {
  if (!LocateStage(FCurrentStage))
    return;
  TProtectionCbResultColl operated;
  operated.LoadFromStageRow(SummaryResults());
  ShowOperatedSwitches(operated, AShow);
}

void TPostProtectionStudy::ShowOperatedSwitches(const TProtectionCbResultColl &operated, bool AShow) {
  TNetDiagWin &window = Window();
  TProtLinkColl &links = window.ProtLinks();
  links.SetAllShown(false);
  for (int i = 0; i < operated.Count(); ++i) {
    const TProtectionCbResult &r = operated.GetItem(i);
    if (!AShow) {
      window.SetElementResults(r.SwitchTypeCode, r.SwitchSeqNo, &EmptyLines(), 0);
      continue;
    }
    const QStringList label{QStringLiteral("T: ") + FormatRealTrimmed(3, r.OperatingTime)};
    const int flags = std::max(window.GetGraphicFlags(r.SwitchTypeCode, r.SwitchSeqNo), 0);
    window.SetElementResults(r.SwitchTypeCode, r.SwitchSeqNo, &label, flags | FlagHighlight);
    for (int l = 0; l < links.Count(); ++l) {
      const TProtLinkRec &link = links.GetItem(l);
      if (link.Device == r.DeviceSeqNo && link.ElementType == r.SwitchTypeCode && link.Element == r.SwitchSeqNo)
        links.SetShown(l, true);
    }
  }
}

void TPostProtectionStudy::ToggleOperatedSwitches() {
  FOperatedSwitches = !FOperatedSwitches;
  ShowOperatedSwitches(FOperatedSwitches);
  Window().RefreshDiagram();
}

// The fault box is the diagram's summary panel.
bool TPostProtectionStudy::IsFaultBoxShown() const { return Window().SummaryBoxShown(); }

void TPostProtectionStudy::ShowFaultBox(bool AShow) {
  QWidget *panel = Window().SummaryPanel();
  if (!panel || IsFaultBoxShown() == AShow)
    return;
  panel->setVisible(AShow);
  if (TFrm_PostProtControl *control = ControlPanel())
    control->RefreshFaultBoxAction();
}

void TPostProtectionStudy::GetDeviceStageResults(int32_t ASeqNo, double &AStatus, double &ACurrent) {
  TTable &er = ElementResults();
  if (!er.FindKey({FNetworkId, FStateId, StudyType, StudySeq(), FCurrentStage, tcProtectionDevice, ASeqNo}))
    throw EPostProtection(QStringLiteral("Unable to locate results for Device No.%1").arg(ASeqNo));
  const TDeviceStageRow row = ReadDeviceStageRow(er);
  if (row.Status < 0 || row.Status > 7)
    throw EPostProtection(QStringLiteral("Device No.%1 has incorrect status.").arg(ASeqNo));
  AStatus = row.Status;
  ACurrent = row.StageCurrent();
}

void TPostProtectionStudy::ShowSequorWindow() {
  TSequorInterface *sequor = Window().MainWindow().SequorBinding();
  TCompanionDiagramWindow *companion = Window().CompanionWindow();
  if (!sequor || !companion)
    throw EPostProtection(QStringLiteral("The protection sequence of operation is not available."));
  sequor->ShowAtStage(*companion, FCurrentStage);
}

void TPostProtectionStudy::ShowWithstandReport() {
  if (const TWithstandReportOpener &open = WithstandReportOpener())
    open(*this);
  else
    ShowNotAvailableYet(QStringLiteral("The cable withstand report"));
}

void TPostProtectionStudy::ShowIsolatedElementReport() {
  if (!FIsolatedReport) {
    ShowInfoMessage(QStringLiteral("An Isolated Element Report was not produced by this study. If you wish to see the "
                                   "report, please rerun the study and try again."));
    return;
  }
  TFrm_IsolatedBusbarReport::TElementKeys isolated;
  for (int i = 0; i < FIsolated.Count(); ++i)
    isolated.emplace_back(FIsolated.GetItem(i).Typecode, FIsolated.GetItem(i).SeqNo);
  ShowIsolatedBusbarReport(Window(), isolated);
}

void TPostProtectionStudy::ShowControlPanel() { TFrm_PostProtControl::ShowFor(*this); }

void TPostProtectionStudy::HideControlPanel() {
  if (TFrm_PostProtControl *panel = ControlPanel())
    panel->hide();
}

void TPostProtectionStudy::RestoreControlPanel() {
  if (TFrm_PostProtControl *panel = ControlPanel())
    panel->show();
}

void TPostProtectionStudy::ClearStatusMarks() {
  for (int i = 0; i < ShownDevices().Count(); ++i)
    for (const auto &[tc, seq] : HighlightGroup(ShownDevices().GetItem(i).SeqNo))
      SetGraphicFlag(tc, seq, FlagHighlight, false);
  Window().RefreshDiagram();
}

// A breaker opens when a trip unit fitted to it has the filter's status at the stage.
void TPostProtectionStudy::ShowBreakerProperty(int32_t ASeqNo) {
  for (int32_t unit : TripUnitsOf(ASeqNo))
    if (const TDeviceStageRow *row = StageRow(unit); row && row->MatchesFilter(FStatusFilter)) {
      OpenInFreeWindowSlot(Window(), tcSwitch, ASeqNo, pcSwitch, 1);
      return;
    }
}

void TPostProtectionStudy::ShowProtectionDeviceProperty(int32_t ASeqNo) {
  const std::vector<int32_t> matching = MatchingDevicesAt(ASeqNo);
  if (matching.empty())
    return;
  int32_t chosen = matching.front();
  if (matching.size() > 1) {
    TPDSelectionTable table;
    const int count = std::min<int>(int(matching.size()), PDSelectionMaxEntries);
    for (int i = 0; i < count; ++i) {
      const TDeviceData &d = DeviceData(matching[size_t(i)]);
      table[size_t(i)] = {false, d.Name.left(PDSelectionNameLength),
                          GetProtDeviceTypeText(d.Subclass).left(PDSelectionClassLength), true};
    }
    if (!ShowPDSelectionForm(table, count, pdmOneWithShowID, GetMessageText(2, 6000, SelectionHeading),
                             GetMessageText(2, 6000, SelectionCaption)))
      return;
    for (int i = 0; i < count; ++i)
      if (table[size_t(i)].Selected)
        chosen = matching[size_t(i)];
  }
  OpenInFreeWindowSlot(Window(), tcProtectionDevice, chosen, pcProtectionDevice, DeviceData(chosen).Subclass);
}

// ---- The program-wide study ----

TPostProtectionStudy *PostProtectionStudy() { return StudySlot().get(); }

void StartPostProtectionStudy(TNetDiagWin &AWindow) {
  // A second study is refused before anything is made: the other window's study goes on.
  if (StudySlot())
    return;
  try {
    StudySlot() = std::make_unique<TPostProtectionStudy>(&AWindow);
    StudySlot()->ShowControlPanel();
  } catch (const std::exception &) {
    FreePostProtectionStudy();
  }
}

void FreePostProtectionStudy() {
  std::unique_ptr<TPostProtectionStudy> study = std::move(StudySlot());
  study.reset();
}

void SetWithstandReportOpener(TWithstandReportOpener opener) { WithstandReportOpener() = std::move(opener); }

namespace {

TPostProtectionStudy *StudyOf(const TNetDiagWin &window) {
  TPostProtectionStudy *study = PostProtectionStudy();
  return study && &study->Window() == &window ? study : nullptr;
}

// A command of the window's study; a failure is shown and leaves the stage as it was.
void RegisterStudyCommand(const char *name, std::function<void(TPostProtectionStudy &)> run) {
  RegisterMenuCommand(QLatin1String(name), [run = std::move(run)](TNetDiagWin &window, int) {
    if (TPostProtectionStudy *study = StudyOf(window))
      try {
        run(*study);
      } catch (const std::exception &e) {
        ShowErrorMessage(MessageOf(e));
      }
  });
}

void InstallStudyMenuCommands() {
  RegisterStudyCommand("FirstStageClick", [](TPostProtectionStudy &s) { s.SetCurrentStage(1); });
  RegisterStudyCommand("PreviousStageClick", [](TPostProtectionStudy &s) { s.SetCurrentStage(s.CurrentStage() - 1); });
  RegisterStudyCommand("NextStageClick", [](TPostProtectionStudy &s) { s.SetCurrentStage(s.CurrentStage() + 1); });
  RegisterStudyCommand("LastStageClick", [](TPostProtectionStudy &s) { s.SetCurrentStage(s.StageCount()); });
  RegisterStudyCommand("DisconnectedBusbarReportClick", [](TPostProtectionStudy &s) { s.ShowIsolatedElementReport(); });
  RegisterStudyCommand("CableWithstandReportClick", [](TPostProtectionStudy &s) { s.ShowWithstandReport(); });
  RegisterStudyCommand("CharCurveClick", [](TPostProtectionStudy &s) { s.ShowDeviceCharacteristics(&s.Window()); });
  RegisterStudyCommand("SequenceOfOperationClick", [](TPostProtectionStudy &s) { s.ShowSequorWindow(); });
  RegisterStudyCommand("OpSwitchesClick", [](TPostProtectionStudy &s) { s.ToggleOperatedSwitches(); });
  RegisterStudyCommand("FaultBoxClick", [](TPostProtectionStudy &s) { s.ShowFaultBox(!s.IsFaultBoxShown()); });
  RegisterStudyCommand("ProtControlPanelClick", [](TPostProtectionStudy &s) { s.ShowControlPanel(); });
  RegisterStudyCommand("FinishPostPStudyClick", [](TPostProtectionStudy &) { FreePostProtectionStudy(); });
}

void InstallWindowHooks() {
  TDiagramWindowHooks &hooks = DiagramWindowHooks();
  hooks.StartPostProtectionStudy = [](TNetDiagWin &window) { StartPostProtectionStudy(window); };
  hooks.PostProtectionStudyMayStart = [](TNetDiagWin &window) {
    return !PostProtectionStudy() || StudyOf(window) != nullptr;
  };
  // Only the window's own study goes with its display.
  hooks.FreePostProtectionStudy = [](TNetDiagWin &window) {
    if (StudyOf(window))
      FreePostProtectionStudy();
    FreeStabilityFailureOf(window);
  };
  hooks.RunningProtectionStudy = [](TNetDiagWin &window, TDiagramWindowHooks::TProtectionStudyState &state) {
    const TPostProtectionStudy *study = StudyOf(window);
    if (!study)
      return false;
    state.Stage = study->CurrentStage();
    state.LastStage = study->StageCount();
    state.OperatedSwitchesShown = study->OperatedSwitchesShown();
    state.FaultBoxShown = study->IsFaultBoxShown();
    return true;
  };
  hooks.ProtectionStudyHit = [](TNetDiagWin &window, const TDiagramItemRef &item) {
    TPostProtection *shown = StudyOf(window);
    if (!shown)
      shown = StabilityFailureOf(window);
    if (shown)
      try {
        shown->ShowElementProperty(item.Typecode, item.SeqNo);
      } catch (const std::exception &e) {
        ShowErrorMessage(MessageOf(e));
      }
  };
}

void InstallSequorEvents() {
  TSequorEvents &events = SequorEvents();
  const auto studyOf = [](const TCompanionDiagramWindow &companion) -> TPostProtectionStudy * {
    TPostProtectionStudy *study = PostProtectionStudy();
    return study && study->Window().CompanionWindow() == &companion ? study : nullptr;
  };
  events.ActiveChange = [studyOf](TCompanionDiagramWindow &companion, int stage) {
    if (TPostProtectionStudy *study = studyOf(companion))
      study->SetCurrentStage(stage);
  };
  events.RowDoubleClicked = [studyOf](TCompanionDiagramWindow &companion, int typeCode, int seqNo) {
    if (TPostProtectionStudy *study = studyOf(companion))
      study->ShowElementProperty(typeCode, seqNo);
  };
  events.PrintFormOpened = [] {
    if (TPostProtectionStudy *study = PostProtectionStudy())
      study->HideControlPanel();
  };
  events.PrintFormClosed = [] {
    if (TPostProtectionStudy *study = PostProtectionStudy()) {
      study->RestoreControlPanel();
      study->ShowDevicesWithStatus();
      study->ShowSequorWindow();
    }
  };
}

void InstallEntries() {
  const auto entry = [](const char *name, std::function<void(TPostProtectionStudy &)> run) {
    SetStudyEntryPoint(QLatin1String(name), [run = std::move(run)](TShellDiagramWindow &, int, int) {
      if (TPostProtectionStudy *study = PostProtectionStudy())
        try {
          run(*study);
        } catch (const std::exception &e) {
          ShowErrorMessage(MessageOf(e));
        }
    });
  };
  entry("ShowSequenceOfOperation", [](TPostProtectionStudy &s) { s.ShowSequorWindow(); });
  entry("ShowProtectionControlPanel", [](TPostProtectionStudy &s) { s.ShowControlPanel(); });
  // The restart: the study goes and the protection study form opens for a new study.
  RegisterStudyStarter(qcPostProtectionRestart, [](TNetDiagWin &window, int) {
    FreePostProtectionStudy();
    ShowProtectionStudy(window, NoQueuedStudy, false);
  });
  PostProtectionHooks().Shown = [] { return PostProtectionStudy() != nullptr; };
  PostProtectionHooks().Clear = [] { FreePostProtectionStudy(); };
}

} // namespace

void InstallPostProtection() {
  InstallWindowHooks();
  InstallStudyMenuCommands();
  InstallSequorEvents();
  InstallEntries();
  InstallStabilityFailure();
  InstallProtectionPopups();
}

// ---- Device characteristics ----

void TPostProtectionStudy::ShowDeviceCharacteristics(QWidget *AOwner) {
  FStatusChoice.fill(false);
  if (FStatusFilter >= 0 && FStatusFilter <= 7 && FCounts[size_t(FStatusFilter)] > 0)
    FStatusChoice[size_t(FStatusFilter)] = true;
  bool withstand = false, preSelect = false;
  if (!ShowDeviceSummary(AOwner, FCounts, FStatusChoice, withstand, preSelect))
    return;
  std::vector<int32_t> chosen;
  for (const TDeviceStageRow &row : StageRows())
    if (row.Status >= 0 && row.Status <= 7 && FStatusChoice[size_t(row.Status)])
      chosen.push_back(row.SeqNo);
  if (chosen.size() > 1 || withstand) {
    HideControlPanel();
    try {
      ShowSelCurvePostProt(Window(), chosen, preSelect, !withstand);
    } catch (...) {
      RestoreControlPanel();
      throw;
    }
    return;
  }
  if (!chosen.empty())
    ShowSingleDeviceGraph(chosen.front());
}

// The device's characteristic referred to its own current at the stage, on the grading window.
void TPostProtectionStudy::ShowSingleDeviceGraph(int32_t ASeqNo) {
  double status = 0, current = 0;
  GetDeviceStageResults(ASeqNo, status, current);
  if (current <= 0) {
    ShowInfoMessage(QStringLiteral("The current for the selected device is zero. Please select another."));
    return;
  }
  HideControlPanel();
  struct TPanelBack {
    TPostProtectionStudy &Study;
    ~TPanelBack() { Study.RestoreControlPanel(); }
  } panelBack{*this};
  OpenDeviceGraph(ASeqNo, [&](TpgGraphOpening &opening) {
    opening.StudySeq = StudySeq();
    opening.StudyStage = FCurrentStage;
    std::array<double, 40> block{};
    block[0] = current;
    block[1] = status;
    int result = 0;
    OpenPostProtectionGraph(opening, nullptr, result, false, block, current, Window().LookupStudyTitle());
  });
}
