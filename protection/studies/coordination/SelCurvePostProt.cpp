#include "protection/studies/coordination/SelCurvePostProt.h"

#include "diagram/NetDiagWin.h"
#include "foundation/ElementTypes.h"
#include "foundation/KavroGlobal.h"
#include "foundation/KavroQuery.h"
#include "foundation/MessageBoxes.h"
#include "foundation/MessageTable.h"
#include "foundation/NetworkTableNames.h"
#include "foundation/Utils.h"
#include "network/core/HitCollection.h"
#include "platform/tables/Field.h"
#include "platform/tables/Query.h"
#include "platform/tables/Table.h"
#include "platform/tables/TableNames.h"
#include "protection/models/core/MsNetDevice.h"
#include "protection/models/core/PgGraph.h"
#include "protection/models/core/WithstandCurve.h"
#include "protection/studies/coordination/PostProtection.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCursor>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int StudyType = 5;
constexpr int MarkListed = 34, MarkChosen = 2, MarkCleared = 0;

double RealOf(TTable &row, int n) {
  const TField &field = row.FieldByName(QStringLiteral("REALVAL%1").arg(n));
  return field.IsNull() ? 0.0 : field.AsFloat();
}

} // namespace

TFrm_SelCurvePostProt::TFrm_SelCurvePostProt(QWidget *owner) : TSelCurveForm(owner) {
  setObjectName(QStringLiteral("Frm_SelCurvePostProt"));
  // Show Graph first checks the reference and the rows' currents.
  disconnect(But_ShowGraph, &QPushButton::clicked, this, nullptr);
  connect(But_ShowGraph, &QPushButton::clicked, this, [this] { ShowGraphClick(); });
  Pan_FaultCurrent = new QWidget(this);
  Pan_FaultCurrent->setObjectName(QStringLiteral("Pan_FaultCurrent"));
  auto *row = new QHBoxLayout(Pan_FaultCurrent);
  row->setContentsMargins(0, 0, 0, 0);
  Chk_FaultCurrent = new QCheckBox(Pan_FaultCurrent);
  Chk_FaultCurrent->setObjectName(QStringLiteral("Chk_FaultCurrent"));
  Lab_RefCurrent = new QLabel(Pan_FaultCurrent);
  Lab_RefCurrent->setObjectName(QStringLiteral("Lab_RefCurrent"));
  Lab_RefCurrentValue = new QLabel(Pan_FaultCurrent);
  Lab_RefCurrentValue->setObjectName(QStringLiteral("Lab_RefCurrentValue"));
  row->addWidget(Chk_FaultCurrent);
  row->addWidget(Lab_RefCurrent);
  row->addWidget(Lab_RefCurrentValue);
  row->addStretch();
  Lab_RefCurrent->hide();
  Lab_RefCurrentValue->hide();
  if (auto *column = qobject_cast<QVBoxLayout *>(layout()))
    column->insertWidget(1, Pan_FaultCurrent);
  FaultCurrentMenu = new QMenu(this);
  FaultCurrentMenu->setObjectName(QStringLiteral("FaultCurrentMenu"));
  const std::array<QString, 4> captions{QStringLiteral("Phase L&1"), QStringLiteral("Phase L&2"),
                                        QStringLiteral("Phase L&3"), QStringLiteral("&Residual")};
  for (int i = 0; i < 4; ++i) {
    FaultCurrentItems[size_t(i)] = FaultCurrentMenu->addAction(captions[size_t(i)]);
    connect(FaultCurrentItems[size_t(i)], &QAction::triggered, this, [this, i] { ChooseFaultCurrent(i); });
  }
  connect(Chk_FaultCurrent, &QCheckBox::clicked, this, [this](bool ticked) { FaultCurrentBoxClick(ticked); });
  Grid()->setColumnCount(7);
  connect(Grid(), &QTableWidget::cellClicked, this, [this](int r, int c) {
    if (c == ReferenceColumn)
      ReferenceTickClick(r);
  });
}

TFrm_SelCurvePostProt::~TFrm_SelCurvePostProt() = default;

// The common binding, then the stage's fault currents and the columns of the rows' currents.
void TFrm_SelCurvePostProt::Bind(TNetDiagWin &window) {
  TSelCurveForm::Bind(window);
  SetModeValue(ModePostProtection);
  FStudySeq = window.ShownStudySeq();
  FElementResults = std::make_unique<TTable>(QString(WorkingDBAlias),
                                             WorkingTableName(TNetworkTableKind::ER, NetworkId(), StateId()));
  FElementResults->SetReadOnly(true);
  FElementResults->Open();
  FReferenceRow = 0;
  FFaultChoice = -1;
  Chk_FaultCurrent->setText(GetMessageText(5, 8025, 80));
  TTable sr(QString(WorkingDBAlias), WorkingTableName(TNetworkTableKind::SR, NetworkId(), StateId()));
  sr.SetReadOnly(true);
  sr.Open();
  FFaultCurrents.fill(0);
  if (sr.FindKey({NetworkId(), StateId(), StudyType, FStudySeq, 1}))
    for (int i = 0; i < 4; ++i)
      FFaultCurrents[size_t(i)] = 1000 * RealOf(sr, 9 + 2 * i);
  bool any = false;
  for (int i = 0; i < 4; ++i) {
    FaultCurrentItems[size_t(i)]->setVisible(FFaultCurrents[size_t(i)] > 0);
    any = any || FFaultCurrents[size_t(i)] > 0;
  }
  Pan_FaultCurrent->setVisible(any);
  Grid()->setItem(0, CurrentColumn, new QTableWidgetItem(GetMessageText(5, 8025, 81)));
  Grid()->setItem(0, ReferenceColumn, new QTableWidgetItem(GetMessageText(5, 8025, 82)));
  const QFontMetrics metrics(Grid()->font());
  for (int c : {CurrentColumn, ReferenceColumn})
    Grid()->setColumnWidth(c, metrics.horizontalAdvance(Grid()->item(0, c)->text()) + 6 + 12);
  // The two columns widen the window rather than hide behind its scroll bar.
  int columns = 2 * Grid()->frameWidth() + Grid()->verticalScrollBar()->sizeHint().width();
  for (int c = 0; c < Grid()->columnCount(); ++c)
    columns += Grid()->columnWidth(c);
  Grid()->setMinimumWidth(columns);
  if (QWidget *listing = window.StudyListingForm(); listing && listing->isVisible()) {
    listing->hide();
    FStudyListing = listing;
  }
  FBound = true;
  RefreshList();
}

void TFrm_SelCurvePostProt::SetChosenDevices(const std::vector<int32_t> &devices, bool preSelect) {
  FChosen = devices;
  for (int32_t seq : FChosen)
    MarkItem(tcProtectionDevice, seq, MarkChosen);
  if (preSelect)
    for (size_t i = 0; i < FChosen.size() && int(i) < MaxEntries; ++i) {
      AddEntry(tcProtectionDevice, FChosen[i]);
      MarkItem(tcProtectionDevice, FChosen[i], MarkListed);
    }
  if (DiagramWindow())
    DiagramWindow()->RefreshDiagram();
  RefreshList();
}

// Devices and breakers are taken only when they carry the mark of a chosen status.
bool TFrm_SelCurvePostProt::AcceptPick(int32_t typeCode, int32_t seqNo) {
  if ((typeCode == tcProtectionDevice || typeCode == tcSwitch) && DiagramWindow() &&
      !(DiagramWindow()->GetGraphicFlags(typeCode, seqNo) & MarkChosen))
    return false;
  return TSelCurveForm::AcceptPick(typeCode, seqNo);
}

void TFrm_SelCurvePostProt::RefreshList() {
  TSelCurveForm::RefreshList();
  if (!FBound)
    return;
  TPostProtectionStudy *study = PostProtectionStudy();
  const std::vector<TSelCurveEntry> &list = Entries();
  FRowCurrents.assign(list.size(), 0.0);
  for (size_t i = 0; i < list.size(); ++i) {
    double current = 0;
    try {
      if (list[i].TypeCode == tcProtectionDevice) {
        double status = 0;
        if (study)
          study->GetDeviceStageResults(list[i].SeqNo, status, current);
      } else
        current = GetWithstandCurveCurrent(list[i].TypeCode, list[i].SeqNo);
    } catch (const std::exception &) {
      current = 0;
    }
    FRowCurrents[i] = current;
  }
  const int rows = int(list.size());
  if (rows > 0 && FReferenceRow == 0 && !Chk_FaultCurrent->isChecked())
    FReferenceRow = 1;
  if (FReferenceRow > rows)
    FReferenceRow = rows;
  for (int r = 1; r <= MaxEntries; ++r) {
    Grid()->setItem(r, CurrentColumn,
                    new QTableWidgetItem(r <= rows ? FloatToGeneral5(FRowCurrents[size_t(r - 1)]) : QString()));
    auto *tick = new QTableWidgetItem;
    tick->setFlags(Qt::ItemIsEnabled);
    if (r <= rows)
      tick->setCheckState(r == FReferenceRow ? Qt::Checked : Qt::Unchecked);
    Grid()->setItem(r, ReferenceColumn, tick);
  }
}

bool TFrm_SelCurvePostProt::ReferenceTicked(int row) const {
  const QTableWidgetItem *item = Grid()->item(row, ReferenceColumn);
  return item && item->data(Qt::CheckStateRole).isValid() && item->checkState() == Qt::Checked;
}

void TFrm_SelCurvePostProt::SetReference(int row) {
  FReferenceRow = row;
  for (int r = 1; r <= int(Entries().size()); ++r)
    if (QTableWidgetItem *item = Grid()->item(r, ReferenceColumn))
      item->setCheckState(r == row ? Qt::Checked : Qt::Unchecked);
}

void TFrm_SelCurvePostProt::ReferenceTickClick(int row) {
  if (row < 1 || row > int(Entries().size()))
    return;
  if (Chk_FaultCurrent->isChecked()) {
    Chk_FaultCurrent->setChecked(false);
    FaultCurrentBoxClick(false);
  }
  SetReference(row);
}

void TFrm_SelCurvePostProt::PopUpFaultCurrentMenu() { FaultCurrentMenu->popup(QCursor::pos()); }

void TFrm_SelCurvePostProt::FaultCurrentBoxClick(bool ticked) {
  if (ticked) {
    SetReference(0);
    PopUpFaultCurrentMenu();
    return;
  }
  Lab_RefCurrent->hide();
  Lab_RefCurrentValue->hide();
  FFaultChoice = -1;
}

void TFrm_SelCurvePostProt::ChooseFaultCurrent(int index) {
  if (index < 0 || index > 3)
    return;
  FFaultChoice = index;
  Lab_RefCurrent->setText(StripAmpersands(FaultCurrentItems[size_t(index)]->text()) + QStringLiteral(" (A):"));
  Lab_RefCurrentValue->setText(FloatToGeneral5(FFaultCurrents[size_t(index)]));
  Lab_RefCurrent->show();
  Lab_RefCurrentValue->show();
}

void TFrm_SelCurvePostProt::ShowGraphClick() {
  if (Chk_FaultCurrent->isChecked() && FFaultChoice < 0) {
    ShowInfoMessage(GetMessageText(5, 8025, 83));
    PopUpFaultCurrentMenu();
    return;
  }
  if (!Chk_FaultCurrent->isChecked() && FReferenceRow == 0) {
    ShowInfoMessage(GetMessageText(5, 8025, 84));
    return;
  }
  for (size_t i = 0; i < FRowCurrents.size(); ++i)
    if (FRowCurrents[i] <= 0) {
      int count = 0;
      ShowInfoMessage(FormatMessageText(5, 8025, 85, {IntToOrdinal(int(i) + 1)}, count));
      return;
    }
  ShowGraph();
}

double TFrm_SelCurvePostProt::GetWithstandCurveCurrent(int32_t typeCode, int32_t seqNo) {
  if (typeCode != tcCable)
    throw Exception(QStringLiteral("TFrm_SelCurvePostProt.GetWithstandCurveCurrent: Invalid typecode: %1").arg(typeCode));
  if (!FElementResults || !FElementResults->FindKey({NetworkId(), StateId(), StudyType, FStudySeq, 1, typeCode, seqNo}))
    return 0;
  double largest = 0;
  for (int n : {7, 9, 11, 21, 23, 25})
    largest = std::max(largest, RealOf(*FElementResults, n));
  return 1000 * largest;
}

// The study's set-up names the faulted element; a branch or device gives its first busbar.
double TFrm_SelCurvePostProt::FaultedBusbarVoltage() {
  TQuery setup(WorkingDBAlias);
  setup.SetSQL(QStringList{
      QStringLiteral("SELECT * FROM %1").arg(SqlIdentifier(WorkingTableName(TNetworkTableKind::SS, NetworkId(), StateId()))),
      QStringLiteral("WHERE STATEID=:StateId"), QStringLiteral("AND STUDYTYPE=:StudyType"),
      QStringLiteral("AND STUDYSEQ=:StudySeq"), QStringLiteral("AND RECTYPE=0")});
  setup.ParamByName(QStringLiteral("StateId")).SetAsInteger(StateId());
  setup.ParamByName(QStringLiteral("StudyType")).SetAsInteger(StudyType);
  setup.ParamByName(QStringLiteral("StudySeq")).SetAsInteger(FStudySeq);
  setup.Open();
  if (setup.RecordCount() == 0)
    return 0;
  int32_t typeCode = setup.FieldByName(QStringLiteral("INTVAL2")).AsInteger();
  int32_t seqNo = setup.FieldByName(QStringLiteral("INTVAL3")).AsInteger();
  TTable ed(QString(WorkingDBAlias), WorkingTableName(TNetworkTableKind::ED, NetworkId(), StateId()));
  ed.SetReadOnly(true);
  ed.SetIndexName(QStringLiteral("TCIndex"));
  ed.Open();
  if (typeCode != tcBusbar) {
    if (!ed.FindKey({typeCode, seqNo, 0, 0}))
      return 0;
    seqNo = ed.FieldByName(QStringLiteral("BUSBAR1")).AsInteger();
  }
  return ed.FindKey({tcBusbar, seqNo, 0, 0}) ? RealOf(ed, 1) : 0;
}

// The grading window over the listed curves, each at its stage current, referred to the chosen
// fault current or to the reference row's current.
int TFrm_SelCurvePostProt::BuildGraph(TSelCurveGraph &graph) {
  TPostProtectionStudy *study = PostProtectionStudy();
  for (int32_t seq : FChosen)
    MarkItem(tcProtectionDevice, seq, MarkCleared);
  struct TMarksBack {
    TFrm_SelCurvePostProt &Form;
    ~TMarksBack() {
      for (int32_t seq : Form.FChosen)
        Form.MarkItem(tcProtectionDevice, seq, MarkChosen);
    }
  } marksBack{*this};
  std::array<double, 40> block{};
  size_t slot = 0;
  const auto put = [&block, &slot](double current, double status) {
    if (slot >= 10)
      return;
    block[4 * slot] = current;
    block[4 * slot + 1] = status;
    ++slot;
  };
  const auto deviceRow = [study, &put](int32_t seq) {
    double status = 0, current = 0;
    if (study)
      study->GetDeviceStageResults(seq, status, current);
    put(current, status);
  };
  for (int i = 0; graph.Hits && i < graph.Hits->Count(); ++i)
    deviceRow(graph.Hits->GetItem(i)->SeqNo);
  for (int i = 0; graph.Instances && i < graph.Instances->Count(); ++i)
    deviceRow(graph.Instances->GetDevice(i)->SeqNo);
  for (int i = 0; i < Withstand().Count(); ++i)
    put(GetWithstandCurveCurrent(Withstand().GetItem(i)->Typecode, Withstand().GetItem(i)->SeqNo), 0);
  double current = 0, kV = 0;
  if (Chk_FaultCurrent->isChecked()) {
    current = FFaultCurrents[size_t(std::clamp(FFaultChoice, 0, 3))];
    kV = FaultedBusbarVoltage();
  } else if (FReferenceRow >= 1 && FReferenceRow <= int(Entries().size())) {
    current = FRowCurrents[size_t(FReferenceRow - 1)];
    kV = Entries()[size_t(FReferenceRow - 1)].Voltage;
  }
  TpgGraphOpening opening = Opening(graph);
  opening.ReferencekV = kV;
  opening.StudySeq = FStudySeq;
  opening.StudyStage = study ? study->CurrentStage() : 1;
  int result = 1;
  OpenPostProtectionGraph(opening, &CurveFormState(), result, true, block, current,
                          DiagramWindow() ? DiagramWindow()->LookupStudyTitle() : QString());
  return result;
}

// The listed curves keep the chosen statuses' mark, cables none; the panel and the highlight
// come back.
void TFrm_SelCurvePostProt::FinishSelection() {
  if (FFinished || !FBound)
    return;
  FFinished = true;
  MarkAllItems(MarkChosen, false);
  for (const TSelCurveEntry &entry : Entries())
    if (entry.TypeCode == tcCable)
      MarkItem(tcCable, entry.SeqNo, MarkCleared);
  if (TPostProtectionStudy *study = PostProtectionStudy()) {
    study->RestoreControlPanel();
    study->ShowDevicesWithStatus();
  }
  if (FStudyListing)
    FStudyListing->show();
  FElementResults.reset();
}

void TFrm_SelCurvePostProt::done(int result) {
  FinishSelection();
  TSelCurveForm::done(result);
}

void TFrm_SelCurvePostProt::closeEvent(QCloseEvent *event) {
  FinishSelection();
  TSelCurveForm::closeEvent(event);
}

void ShowSelCurvePostProt(TNetDiagWin &window, const std::vector<int32_t> &chosen, bool preSelect, bool showAtOnce) {
  if (SelCurveForm())
    SelCurveForm()->close();
  auto *form = new TFrm_SelCurvePostProt(&window);
  SelCurveForm() = form;
  form->Bind(window);
  form->SetChosenDevices(chosen, preSelect);
  form->show();
  if (showAtOnce && chosen.size() <= size_t(TSelCurveForm::MaxEntries))
    form->ShowGraphClick();
}
