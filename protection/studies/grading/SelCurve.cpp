#include "protection/studies/grading/SelCurve.h"

#include "diagram/ElementKindSet.h"
#include "diagram/NetDiagWin.h"
#include "components/qvGrid.h"
#include "foundation/ElementTypes.h"
#include "foundation/FormRoutines.h"
#include "foundation/KavroQuery.h"
#include "foundation/LibDBTables.h"
#include "foundation/MessageBoxes.h"
#include "foundation/MessageTable.h"
#include "foundation/NetLibrary.h"
#include "foundation/NetworkTableNames.h"
#include "foundation/Utils.h"
#include "network/CbNetData.h"
#include "network/Network.h"
#include "network/ProtDevList.h"
#include "network/Switch.h"
#include "network/core/DiagramCollections.h"
#include "network/core/HitCollection.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"
#include "protection/models/PDSelectionForm.h"
#include "protection/models/core/MsNetDevice.h"
#include "protection/models/core/PgGraph.h"
#include "protection/models/core/WithstandCurve.h"
#include "protection/studies/PGCurveFormState.h"
#include "protection/studies/RefVolt.h"
#include "protection/studies/grading/DialogButtons.h"
#include "protection/studies/grading/PGCurvesOpeners.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

constexpr int MarkListed = 34, MarkChosen = 2, MarkCleared = 0;

QString SelectionText(int type, int number) { return GetMessageText(type, 8025, number); }

} // namespace

ESelProtDeviceError::ESelProtDeviceError(const QString &text)
    : Exception(text + QStringLiteral("\nPlease contact our local KAVRO support provider.")) {}

// Every other form is disabled while the selection lives; the guard enables them again however
// the selection ends.
class TSelCurveForm::TOtherFormsDisabled {
public:
  explicit TOtherFormsDisabled(QWidget *form) { DisableOtherForms(form); }
  ~TOtherFormsDisabled() { EnableAllForms(); }
  TOtherFormsDisabled(const TOtherFormsDisabled &) = delete;
  TOtherFormsDisabled &operator=(const TOtherFormsDisabled &) = delete;
};

QPointer<TSelCurveForm> &SelCurveForm() {
  static QPointer<TSelCurveForm> form;
  return form;
}

TSelCurveForm::TSelCurveForm(QWidget *owner) : QDialog(owner) {
  setObjectName(QStringLiteral("SelCurveForm"));
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  auto *layout = new QVBoxLayout(this);
  FGrid = new QTableWidget(MaxEntries + 1, 5, this);
  FGrid->setObjectName(QStringLiteral("Grid"));
  FGrid->verticalHeader()->hide();
  FGrid->horizontalHeader()->hide();
  FGrid->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
  FGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  FGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
  FGrid->installEventFilter(this);
  layout->addWidget(FGrid);
  const auto buttons = AddButtonRow(*this, *layout,
                                    {{"But_Add", QStringLiteral("Add")},
                                     {"But_Remove", QStringLiteral("Remove")},
                                     {"But_MoveUp", QStringLiteral("Move Up")},
                                     {"But_MoveDown", QStringLiteral("Move Down")},
                                     {"But_ShowGraph", QStringLiteral("Show Graph")},
                                     {"But_Cancel", QStringLiteral("Cancel")}});
  std::tie(But_Add, But_Remove, But_MoveUp, But_MoveDown, But_ShowGraph, But_Cancel) =
      std::tie(buttons[0], buttons[1], buttons[2], buttons[3], buttons[4], buttons[5]);
  connect(But_Add, &QPushButton::clicked, this, &TSelCurveForm::StartPicking);
  connect(But_Remove, &QPushButton::clicked, this, &TSelCurveForm::RemoveClick);
  connect(But_MoveUp, &QPushButton::clicked, this, &TSelCurveForm::MoveUpClick);
  connect(But_MoveDown, &QPushButton::clicked, this, &TSelCurveForm::MoveDownClick);
  connect(But_ShowGraph, &QPushButton::clicked, this, &TSelCurveForm::ShowGraph);
  connect(But_Cancel, &QPushButton::clicked, this, &QDialog::close);
}

TSelCurveForm::~TSelCurveForm() { FormClose(); }

TNetDiagWin *TSelCurveForm::DiagramWindow() const { return FDiagram.data(); }

void TSelCurveForm::Bind(TNetDiagWin &window) {
  FFormsDisabled = std::make_unique<TOtherFormsDisabled>(this);
  FState = std::make_unique<TpgCurveFormState>();
  FDiagram = &window;
  FNetworkId = window.NetworkID();
  FStateId = window.DataStateID();
  if (QWidget *faultBox = window.SummaryPanel(); faultBox && faultBox->isVisible()) {
    faultBox->hide();
    FFaultBoxHidden = true;
  }
  FList.clear();
  FElementTable = std::make_unique<TTable>(QString(WorkingDBAlias),
                                           WorkingTableName(TNetworkTableKind::ED, FNetworkId, FStateId));
  FElementTable->Open();
  setWindowTitle(GetMessageText(5, 8025, 1));
  But_Cancel->setText(GetMessageText(5, 8025, 4));
  const QStringList headings{QStringLiteral("Type"), GetMessageText(5, 8025, 6), GetMessageText(5, 8025, 7),
                             GetMessageText(5, 8025, 8), GetMessageText(5, 8025, 9)};
  for (int c = 0; c < 5; ++c)
    FGrid->setItem(0, c, new QTableWidgetItem(headings[c]));
  FWithstand = std::make_unique<TWithstandCurveColl>(FNetworkId);
  MarkCables();
  RefreshList();
}

// Cables show their withstand mark while the selection is open, so that they can be picked.
void TSelCurveForm::MarkCables() {
  THeaderCollection *headers = FDiagram ? FDiagram->ElementHeaders() : nullptr;
  for (int i = 0; headers && i < headers->Count(); ++i) {
    TElementHeaderRec *header = headers->GetItem(i);
    if (header->Typecode == tcCable && !header->WithstandSymbolShown) {
      header->WithstandSymbolShown = 1;
      FMarkedCables.emplace_back(header->Typecode, header->SeqNo);
    }
  }
  if (!FMarkedCables.empty())
    FDiagram->RefreshDiagram();
}

void TSelCurveForm::UnmarkCables() {
  THeaderCollection *headers = FDiagram ? FDiagram->ElementHeaders() : nullptr;
  for (const auto &[tc, seq] : FMarkedCables)
    if (TElementHeaderRec *header = headers ? headers->FindElement(tc, seq) : nullptr)
      header->WithstandSymbolShown = 0;
  if (!FMarkedCables.empty() && FDiagram)
    FDiagram->RefreshDiagram();
  FMarkedCables.clear();
}

void TSelCurveForm::StartPicking() {
  if (!FDiagram)
    return;
  setEnabled(false);
  FDiagram->StartElementPick(this, [this](int32_t code, int32_t seq, bool isPick) { return PickCallback(code, seq, isPick); },
                             false, false, MakeKindSet({tcCable, tcSwitch, tcProtectionDevice}));
}

uint8_t TSelCurveForm::PickCallback(int32_t code, int32_t seqNo, bool isPick) {
  if (!isPick) {
    PickEnded();
    return 1;
  }
  try {
    if (code == tcCable) {
      ToggleCable(seqNo);
      return 0;
    }
    if (code == tcSwitch) {
      if (!LocateElement(tcSwitch, seqNo) || !TSwitch::IsBreakerRecord(*FElementTable))
        return 0;
    }
    return AcceptPick(code, seqNo) ? 1 : 0;
  } catch (const Exception &e) {
    ShowInfoMessage(e.Message());
    return 0;
  }
}

void TSelCurveForm::PickEnded() {
  setEnabled(true);
  if (FDiagram)
    DisableDiagramWindow(*FDiagram);
}

// Picking goes on; true would end it.
bool TSelCurveForm::AcceptPick(int32_t typeCode, int32_t seqNo) {
  if (typeCode == tcSwitch)
    ToggleBreaker(seqNo);
  else if (typeCode == tcProtectionDevice)
    ToggleProtectionDevice(seqNo);
  RefreshList();
  return false;
}

bool TSelCurveForm::HasRoom() {
  if (int(FList.size()) < MaxEntries)
    return true;
  ShowInfoMessage(GetMessageText(2, 8025, 3));
  return false;
}

bool TSelCurveForm::IsListed(int32_t typeCode, int32_t seqNo) const {
  return std::any_of(FList.begin(), FList.end(),
                     [&](const TSelCurveEntry &e) { return e.TypeCode == typeCode && e.SeqNo == seqNo; });
}

bool TSelCurveForm::LocateElement(int32_t typeCode, int32_t seqNo) const {
  return FElementTable->Locate(QStringLiteral("TYPECODE;SEQNO"), {typeCode, seqNo});
}

float TSelCurveForm::BusbarVoltage() {
  const int busbar = FElementTable->FieldByName(QStringLiteral("BUSBAR1")).AsInteger();
  TTable search(QString(WorkingDBAlias), FElementTable->TableName());
  search.Open();
  return search.Locate(QStringLiteral("TYPECODE;SEQNO"), {tcBusbar, busbar})
             ? float(search.FieldByName(QStringLiteral("REALVAL1")).AsFloat())
             : 0.0f;
}

void TSelCurveForm::AddEntry(int32_t typeCode, int32_t seqNo) {
  TSelCurveEntry entry{typeCode, seqNo, 0};
  if (LocateElement(typeCode, seqNo))
    entry.Voltage = BusbarVoltage();
  FList.push_back(entry);
}

void TSelCurveForm::ToggleCable(int32_t seqNo) {
  if (IsListed(tcCable, seqNo)) {
    FList.erase(std::find_if(FList.begin(), FList.end(),
                             [&](const TSelCurveEntry &e) { return e.TypeCode == tcCable && e.SeqNo == seqNo; }));
    MarkItem(tcCable, seqNo, MarkCleared);
  } else if (HasRoom() && LocateElement(tcCable, seqNo)) {
    // A cable whose library record cannot give a characteristic is refused like one without data.
    bool defined = false;
    try {
      const TWithstandCurve *curve = FWithstand->Add(*FElementTable);
      defined = curve && curve->Defined;
    } catch (const Exception &) {
    }
    FWithstand->Remove(tcCable, seqNo);
    if (defined) {
      AddEntry(tcCable, seqNo);
      MarkItem(tcCable, seqNo, MarkListed);
    } else
      ShowInfoMessage(QStringLiteral("The item you have selected does not include a withstand characteristic. Please "
                                     "select another."));
  }
  if (FDiagram)
    FDiagram->RefreshDiagram();
  RefreshList();
}

void TSelCurveForm::ToggleProtectionDevice(int32_t seqNo) {
  if (!LocateElement(tcProtectionDevice, seqNo))
    return;
  THitCollection hits(500);
  if (FDiagram && FDiagram->Network() && FDiagram->Network()->DrawRecords && FDiagram->ElementHeaders())
    CountLinkedDevices(FElementTable->FieldByName(QStringLiteral("PARENTTC")).AsInteger(),
                       FElementTable->FieldByName(QStringLiteral("PARENTSEQ")).AsInteger(),
                       FElementTable->FieldByName(QStringLiteral("BUSBAR1")).AsInteger(), *FDiagram->ElementHeaders(),
                       *FDiagram->Network()->DrawRecords, hits);
  const int cleared = FMode == ModePostProtection ? MarkChosen : MarkCleared;
  if (hits.Count() <= 1) {
    if (IsListed(tcProtectionDevice, seqNo)) {
      FList.erase(std::find_if(FList.begin(), FList.end(), [&](const TSelCurveEntry &e) {
        return e.TypeCode == tcProtectionDevice && e.SeqNo == seqNo;
      }));
      MarkItem(tcProtectionDevice, seqNo, cleared);
    } else if (HasRoom()) {
      AddEntry(tcProtectionDevice, seqNo);
      MarkItem(tcProtectionDevice, seqNo, MarkListed);
    }
    return;
  }
  TPDSelectionTable table;
  std::vector<int32_t> devices;
  for (int i = 0; i < hits.Count() && i < PDSelectionMaxEntries; ++i) {
    const int32_t device = hits.GetItem(i)->SeqNo;
    devices.push_back(device);
    TPDSelectionRec &rec = table[size_t(i)];
    rec.Selected = IsListed(tcProtectionDevice, device);
    if (rec.Selected)
      FList.erase(std::find_if(FList.begin(), FList.end(), [&](const TSelCurveEntry &e) {
        return e.TypeCode == tcProtectionDevice && e.SeqNo == device;
      }));
    if (LocateElement(tcProtectionDevice, device)) {
      rec.Name = FElementTable->FieldByName(QStringLiteral("ELEMENT_NAME")).AsString().left(PDSelectionNameLength);
      rec.ClassText = ElementTypeName(tcProtectionDevice, FElementTable->FieldByName(QStringLiteral("INTVAL1")).AsInteger())
                          .left(PDSelectionClassLength);
    }
    rec.ShowID = true;
  }
  ShowPDSelectionForm(table, int(devices.size()), pdmSeveral, SelectionText(2, 2), SelectionText(2, 1));
  bool any = false;
  for (size_t i = 0; i < devices.size(); ++i)
    if (table[i].Selected && int(FList.size()) < MaxEntries) {
      AddEntry(tcProtectionDevice, devices[i]);
      any = true;
    }
  MarkItem(tcProtectionDevice, seqNo, any ? MarkListed : cleared);
}

void TSelCurveForm::ToggleBreaker(int32_t seqNo) {
  const auto tripUnit = [this, seqNo](int index) -> int32_t {
    TCbNetTripUnit unit(FNetworkId, FStateId);
    try {
      unit.LocateElement(seqNo, index);
      return unit.FieldByName(QStringLiteral("SEQNO")).AsInteger();
    } catch (const Exception &) {
      return -1;
    }
  };
  const int32_t phase = tripUnit(TCbNetTripUnit::PhaseIndex), earth = tripUnit(TCbNetTripUnit::EarthIndex);
  if (phase < 0 && earth < 0)
    return;
  int32_t chosen = phase >= 0 ? phase : earth;
  if (phase >= 0 && earth >= 0)
    chosen = ShowSelectTripUnit(this, phase, earth,
                                [this](int32_t seq) { return IsListed(tcProtectionDevice, seq); });
  if (chosen < 0)
    return;
  if (IsListed(tcProtectionDevice, chosen)) {
    FList.erase(std::find_if(FList.begin(), FList.end(), [&](const TSelCurveEntry &e) {
      return e.TypeCode == tcProtectionDevice && e.SeqNo == chosen;
    }));
    MarkItem(tcSwitch, seqNo, FMode == ModePostProtection ? MarkChosen : MarkCleared);
  } else if (HasRoom()) {
    AddEntry(tcProtectionDevice, chosen);
    MarkItem(tcSwitch, seqNo, MarkListed);
  }
  if (FDiagram)
    FDiagram->RefreshDiagram();
}

// The entry's group symbol: a trip unit's breaker, or the first device at a device's place.
void TSelCurveForm::MarkItem(int32_t typeCode, int32_t seqNo, int flags) {
  if (!FDiagram)
    return;
  int32_t tc = typeCode, seq = seqNo;
  if (typeCode == tcProtectionDevice && LocateElement(tcProtectionDevice, seqNo)) {
    if (IsTripUnitSubclass(FElementTable->FieldByName(QStringLiteral("INTVAL1")).AsInteger())) {
      tc = FElementTable->FieldByName(QStringLiteral("PARENTTC")).AsInteger();
      seq = FElementTable->FieldByName(QStringLiteral("PARENTSEQ")).AsInteger();
    } else if (FDiagram->Network() && FDiagram->Network()->DrawRecords && FDiagram->ElementHeaders()) {
      if (const TDrawElementRec *rec = FDiagram->Network()->DrawRecords->FindElement(tcProtectionDevice, seqNo)) {
        const auto place = TProtDevList::CreateForDevice(*rec, *FDiagram->ElementHeaders(), *FDiagram->Network()->DrawRecords);
        if (place && place->Count() > 0)
          seq = place->GetItem(0).SeqNo;
      }
    }
  }
  FDiagram->SetElementResults(tc, seq, nullptr, flags);
}

void TSelCurveForm::MarkAllItems(int flags, bool redraw) {
  for (const TSelCurveEntry &entry : FList)
    MarkItem(entry.TypeCode, entry.SeqNo, flags);
  if (redraw && FDiagram)
    FDiagram->RefreshDiagram();
}

int TSelCurveForm::CurrentRow() const { return FGrid->currentRow(); }

void TSelCurveForm::SetCurrentRow(int row) { FGrid->setCurrentCell(row, 0); }

void TSelCurveForm::RemoveClick() {
  const int row = CurrentRow();
  if (row < 1 || row > int(FList.size()))
    return;
  MarkAllItems(FMode == ModePostProtection ? MarkChosen : MarkCleared, false);
  FList.erase(FList.begin() + row - 1);
  RefreshList();
  MarkAllItems(MarkListed, true);
}

void TSelCurveForm::MoveUpClick() {
  const int row = CurrentRow();
  if (row < 2 || row > int(FList.size()))
    return;
  std::swap(FList[size_t(row - 1)], FList[size_t(row - 2)]);
  SetCurrentRow(row - 1);
  RefreshList();
}

void TSelCurveForm::MoveDownClick() {
  const int row = CurrentRow();
  if (row < 1 || row >= int(FList.size()))
    return;
  std::swap(FList[size_t(row - 1)], FList[size_t(row)]);
  SetCurrentRow(row + 1);
  RefreshList();
}

void TSelCurveForm::RefreshList() {
  for (int r = 1; r <= MaxEntries; ++r) {
    QStringList cells(5);
    if (r <= int(FList.size())) {
      TSelCurveEntry &entry = FList[size_t(r - 1)];
      if (LocateElement(entry.TypeCode, entry.SeqNo)) {
        const int subtype = FElementTable->FieldByName(QStringLiteral("INTVAL1")).AsInteger();
        cells[0] = ElementTypeName(entry.TypeCode, entry.TypeCode == tcProtectionDevice ? subtype : 0);
        cells[1] = FElementTable->FieldByName(QStringLiteral("ELEMENT_NAME")).AsString();
        entry.Voltage = BusbarVoltage();
        cells[4] = FloatToGeneral5(entry.Voltage);
        if (entry.TypeCode == tcProtectionDevice) {
          const int parentTc = FElementTable->FieldByName(QStringLiteral("PARENTTC")).AsInteger();
          const int parentSeq = FElementTable->FieldByName(QStringLiteral("PARENTSEQ")).AsInteger();
          cells[2] = ElementTypeName(parentTc, 0);
          cells[3] = LocateElement(parentTc, parentSeq)
                         ? FElementTable->FieldByName(QStringLiteral("ELEMENT_NAME")).AsString()
                         : QString();
        } else
          cells[2] = cells[3] = QLatin1String(CellNotUsed);
      }
    }
    for (int c = 0; c < 5; ++c)
      FGrid->setItem(r, c, new QTableWidgetItem(cells[c] == QLatin1String(CellNotUsed) ? QString() : cells[c]));
  }
}

void TSelCurveForm::LoadCollections(TSelCurveGraph &graph) {
  FWithstand = std::make_unique<TWithstandCurveColl>(FNetworkId);
  TNetLibrary library(FNetworkId);
  for (const TSelCurveEntry &entry : FList) {
    if (!LocateElement(entry.TypeCode, entry.SeqNo))
      throw ESelProtDeviceError(
          QStringLiteral("LoadCollections: Unable to locate ED data for Device (%1)").arg(entry.SeqNo));
    if (entry.TypeCode == tcCable) {
      graph.Devices->AddDevice(pgdkWithstand, tcCable, entry.SeqNo);
      FWithstand->Add(*FElementTable);
      continue;
    }
    const int32_t keyCode = FElementTable->FieldByName(QStringLiteral("KEY1CODE")).AsInteger();
    library.LocateKey(FElementTable->FieldByName(QStringLiteral("KEY1LIB")).AsInteger(), keyCode, 0);
    const int subclass = library.CurrentKeyTable->FieldByName(QStringLiteral("SUBCLASS")).AsInteger();
    if (IsTripUnitSubclass(subclass) || subclass == 40) {
      graph.Devices->AddDevice(pgdkMultiStage, tcProtectionDevice, entry.SeqNo);
      graph.Instances->AddFromRecords(*FElementTable, *library.CurrentKeyTable, *library.CurrentDataTable);
    } else {
      graph.Devices->AddDevice(pgdkSingleStage, tcProtectionDevice, entry.SeqNo);
      graph.Hits->AddHit(tcProtectionDevice, entry.SeqNo, 0, 0);
    }
  }
}

TpgGraphOpening TSelCurveForm::Opening(const TSelCurveGraph &graph) {
  TpgGraphOpening opening;
  opening.Window = FDiagram;
  opening.NetworkId = FNetworkId;
  opening.StateId = FStateId;
  opening.Library1 = graph.Library1;
  opening.Library2 = graph.Library2;
  opening.ElementTable = FElementTable.get();
  opening.Withstand = FWithstand.get();
  opening.MultiStage = graph.Instances;
  opening.Chosen = graph.Hits;
  opening.Devices = graph.Devices;
  return opening;
}

void TSelCurveForm::ShowGraph() {
  if (FList.empty())
    return;
  TNetLibrary library(FNetworkId);
  library.Open();
  MarkAllItems(MarkCleared, false);
  THitCollection hits(5);
  TMsNetDeviceColl instances(MaxEntries);
  TPGDeviceColl devices;
  TSelCurveGraph graph{&devices, &instances, &hits, nullptr, nullptr};
  if (TLibDBTables *tables = library.GetDBTable(1))
    graph.Library1 = &tables->DataTable();
  if (TLibDBTables *tables = library.GetDBTable(2))
    graph.Library2 = &tables->DataTable();
  int result = 2;
  try {
    LoadCollections(graph);
    hide();
    result = BuildGraph(graph);
  } catch (const ESelProtDeviceError &e) {
    ShowInfoMessage(e.Message());
  } catch (...) {
    show();
    throw;
  }
  show();
  if (result == 1)
    close();
  else
    MarkAllItems(MarkListed, true);
}

void TSelCurveForm::closeEvent(QCloseEvent *event) {
  FormClose();
  QDialog::closeEvent(event);
}

void TSelCurveForm::done(int result) {
  FormClose();
  QDialog::done(result);
  close();
}

void TSelCurveForm::FormClose() {
  if (FClosed)
    return;
  FClosed = true;
  FFormsDisabled.reset();
  UnmarkCables();
  if (FDiagram) {
    if (FFaultBoxHidden && FDiagram->SummaryPanel())
      FDiagram->SummaryPanel()->show();
    FDiagram->setFocus();
  }
  FElementTable.reset();
}

TFrm_SelCurveNormal::TFrm_SelCurveNormal(QWidget *owner) : TSelCurveForm(owner) {}

void TFrm_SelCurveNormal::Bind(TNetDiagWin &window) {
  TSelCurveForm::Bind(window);
  SetModeValue(ModeNew);
  FGradingMode = 1;
}

double TFrm_SelCurveNormal::GetReferenceVoltage() {
  const std::vector<TSelCurveEntry> &list = Entries();
  if (list.empty())
    return 0;
  const double first = list.front().Voltage;
  bool same = std::all_of(list.begin(), list.end(), [first](const TSelCurveEntry &e) { return FloatsEqual(e.Voltage, first, 1e-6); });
  for (int j = 0; same && j < Withstand().Count(); ++j)
    same = FloatsEqual(Withstand().GetItem(j)->Voltage, first, 1e-6);
  return same ? first : ShowRefVoltageForm(float(first));
}

int TFrm_SelCurveNormal::BuildGraph(TSelCurveGraph &graph) {
  const double kV = CurveFormState().Held && CurveFormState().ReferencekV > 0 ? CurveFormState().ReferencekV
                                                                              : GetReferenceVoltage();
  CurveFormState().ReferencekV = kV;
  TpgGraphOpening opening = Opening(graph);
  opening.ReferencekV = kV;
  int result = 1;
  OpenGradingWindow(opening, result, CurveFormState(), FGradingMode, true);
  return result;
}

TFrm_SelectTripUnit::TFrm_SelectTripUnit(QWidget *owner, bool phaseListed, bool earthListed) : QDialog(owner) {
  setObjectName(QStringLiteral("Frm_SelectTripUnit"));
  setWindowTitle(QStringLiteral("Trip Unit Selection"));
  auto *layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(QStringLiteral("The circuit breaker you have selected includes phase and earth protection."), this));
  layout->addWidget(new QLabel(QStringLiteral("What would you like to do?"), this));
  FPhase = new QRadioButton(phaseListed ? QStringLiteral("Deselect the Phase Trip Unit")
                                        : QStringLiteral("Select the Phase Trip Unit"),
                            this);
  FPhase->setObjectName(QStringLiteral("RB_Phase"));
  FEarth = new QRadioButton(earthListed ? QStringLiteral("Deselect the Earth Trip Unit")
                                        : QStringLiteral("Select the Earth Trip Unit"),
                            this);
  FEarth->setObjectName(QStringLiteral("RB_Earth"));
  FPhase->setChecked(true);
  layout->addWidget(FPhase);
  layout->addWidget(FEarth);
  connect(AddOkCancelButtons(*this, *layout), &QPushButton::clicked, this, &QDialog::accept);
}

bool TFrm_SelectTripUnit::PhaseChosen() const { return FPhase->isChecked(); }

int ShowSelectTripUnit(QWidget *owner, int32_t phaseSeqNo, int32_t earthSeqNo,
                       const std::function<bool(int32_t seqNo)> &isListed) {
  TFrm_SelectTripUnit dialog(owner, isListed(phaseSeqNo), isListed(earthSeqNo));
  if (dialog.exec() != QDialog::Accepted)
    return -1;
  return dialog.PhaseChosen() ? phaseSeqNo : earthSeqNo;
}

void ShowSelCurveNormal(TNetDiagWin &window) {
  window.ClearDiagramResults(true);
  if (SelCurveForm())
    SelCurveForm()->close();
  auto *form = new TFrm_SelCurveNormal(&window);
  SelCurveForm() = form;
  form->Bind(window);
  form->show();
}
