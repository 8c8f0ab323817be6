#include "elementforms/ElementSimulationInterface.h"

#include "components/ValidatedEdits.h"
#include "elementforms/ElementMain.h"
#include "foundation/ElementTypes.h"
#include "foundation/MessageBoxes.h"
#include "foundation/MessageTable.h"
#include "foundation/Utils.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"
#include "transient/models/SimBlocks.h"
#include "transient/models/SimExtPar.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The design places of the link rows and of the parameter edits.
constexpr int FirstRowTop = 15;
constexpr int DesignRowSpacing = 25;
constexpr int ButtonRaise = 3;
constexpr int ButtonWidth = 62, ButtonHeight = 21;
constexpr int ValueColumn = 145;
constexpr int LabelColumn = 8;
constexpr int EditTop = 8, EditStep = 24, EditWidth = 68;

// Branches are lines, cables, series elements and transformer windings; machines induction
// and synchronous ones.
const std::initializer_list<int32_t> BranchKinds{tcLine, tcCable, tcSeriesElement, tcWinding1, tcWinding2, tcWinding1 + 2, tcWinding4};
const std::initializer_list<int32_t> MachineKinds{tcInductionMachine, tcSynchronousMachine};

} // namespace

TVisSimExtPar::TVisSimExtPar(QScrollArea *scrollBox, std::function<void()> changed, int editColumn, int labelColumn,
                             bool editable)
    : FScrollBox(scrollBox), FChanged(std::move(changed)), FEditColumn(editColumn), FLabelColumn(labelColumn),
      FEditable(editable), FParameters(std::make_unique<TSimExtPar>()) {
  if (!scrollBox)
    throw EVisSimExtPar(QStringLiteral("Create: Parent control must be assigned."));
  if (scrollBox->widget() && !scrollBox->widget()->children().isEmpty())
    throw EVisSimExtPar(QStringLiteral("Create: Parent control must not contain any controls."));
  FContent = new QWidget;
  FContent->setObjectName(QStringLiteral("ExtParContent"));
  scrollBox->setWidget(FContent);
}

TVisSimExtPar::~TVisSimExtPar() = default;

void TVisSimExtPar::Clear() {
  for (QObject *child : FContent->children())
    delete child;
  FEdits.clear();
  FParameters->Clear();
  FContent->setMinimumHeight(0);
}

void TVisSimExtPar::ShowParameters(int keyNumber, TTable &elementTable, int networkId) {
  Clear();
  FParameters->Load(keyNumber, elementTable, networkId);
  for (int n = 0; n < FParameters->NamedCount(); ++n) {
    auto *edit = new TqvFloatEdit(FContent);
    edit->setObjectName(QStringLiteral("Ed_%1").arg(n));
    edit->setGeometry(FEditColumn, EditTop + EditStep * n, EditWidth, edit->sizeHint().height());
    edit->setProperty("Tag", 0);
    edit->SetAllowNegative(true);
    edit->SetValue(FParameters->GetValue(n));
    edit->setReadOnly(!FEditable);
    QObject::connect(edit, &QLineEdit::textEdited, edit, [this] { NotifyChange(); });
    edit->show();
    auto *label = new QLabel(FParameters->GetLabel(n), FContent);
    label->setObjectName(QStringLiteral("Lab_%1").arg(n));
    label->adjustSize();
    label->move(FLabelColumn, edit->y() + (edit->height() - label->height()) / 2);
    label->show();
    FEdits.push_back(edit);
  }
  FContent->setMinimumSize(FEditColumn + EditWidth + 8, EditTop + EditStep * int(FEdits.size()) + 8);
}

void TVisSimExtPar::StoreValues(TTable &elementTable) {
  for (size_t n = 0; n < FEdits.size(); ++n)
    FParameters->GetItem(int(n)).Value = float(FEdits[n]->Value());
  FParameters->ApplyNamedValues();
  FParameters->SaveToRecord(elementTable);
}

bool TVisSimExtPar::DiffersFrom(TSimExtPar &other) {
  for (size_t n = 0; n < FEdits.size(); ++n)
    FParameters->GetItem(int(n)).Value = float(FEdits[n]->Value());
  if (FParameters->NamedCount() != other.NamedCount())
    return true;
  for (int n = 0; n < other.NamedCount(); ++n)
    if (FParameters->GetItem(n).Ordinal != other.GetItem(n).Ordinal ||
        !FloatsEqual(FParameters->GetItem(n).Value, other.GetItem(n).Value, 0))
      return true;
  return false;
}

void TVisSimExtPar::NotifyChange() {
  if (FChanged)
    FChanged();
}

// One link row: its caption, the linked element's name, the select button, and the row's
// columns (a busbar row has no type column).
struct TElementSimulationInterfaceForm::TLinkRow {
  QLabel *Caption, *Value;
  QPushButton *Select;
  const char *TypeField, *SeqField;
  void Place(int top) {
    Caption->move(Caption->x(), top);
    Value->move(Value->x(), top);
    Select->move(Select->x(), top - ButtonRaise);
  }
  void SetVisible(bool visible) {
    for (QWidget *w : std::initializer_list<QWidget *>{Caption, Value, Select})
      w->setVisible(visible);
  }
};

TElementSimulationInterfaceForm::TElementSimulationInterfaceForm(TElementMainForm &form, QWidget *hostPanel,
                                                                 const TSimulationLinkFields &fields, int keyNumber,
                                                                 QWidget *tabSheet)
    : QWidget(hostPanel), FForm(form), FTabSheet(tabSheet), FFields(fields), FKeyNumber(keyNumber) {
  setObjectName(QStringLiteral("ElementSimulationInterfaceForm"));
  auto *host = hostPanel->layout() ? hostPanel->layout() : new QVBoxLayout(hostPanel);
  host->setContentsMargins(0, 0, 0, 0);
  host->addWidget(this);
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  Gb_Ctrls = new QGroupBox(this);
  Gb_Ctrls->setObjectName(QStringLiteral("Gb_Ctrls"));
  Gb_Ctrls->setMinimumWidth(ValueColumn + 200 + ButtonWidth);
  layout->addWidget(Gb_Ctrls);
  const bool editable = form.EditMode() != TElementMainForm::ModeView;
  const auto row = [&](const char *caption, int captionMessage, const char *value, const char *button,
                       const char *hint, int top, const char *typeField, const char *seqField) {
    auto r = std::make_unique<TLinkRow>();
    r->Caption = new QLabel(GetMessageText(5, 8001, captionMessage), Gb_Ctrls);
    r->Caption->setObjectName(QLatin1String(caption));
    r->Caption->move(LabelColumn, top);
    r->Value = new QLabel(Gb_Ctrls);
    r->Value->setObjectName(QLatin1String(value));
    r->Value->setStyleSheet(QStringLiteral("color: blue"));
    r->Value->setMinimumWidth(200);
    r->Value->move(ValueColumn, top);
    r->Select = new QPushButton(GetMessageText(5, 8001, 25), Gb_Ctrls);
    r->Select->setObjectName(QLatin1String(button));
    r->Select->setToolTip(QLatin1String(hint));
    r->Select->setAutoDefault(false);
    r->Select->setGeometry(Gb_Ctrls->minimumWidth() - ButtonWidth - 8, top - ButtonRaise, ButtonWidth, ButtonHeight);
    r->Select->setEnabled(editable);
    r->TypeField = typeField;
    r->SeqField = seqField;
    return r;
  };
  FBusbarRow = row("Lab_CtrlBus", 108, "Lab_CtrlBus_val", "But_SelCtrlBus", "Select control busbar", FirstRowTop,
                   nullptr, fields.Busbar);
  FBranchRow = row("Lab_CtrlBrn", 110, "Lab_CtrlBrn_val", "But_SelCtrlBrn", "Select control branch",
                   FirstRowTop + DesignRowSpacing, fields.BranchType, fields.BranchSeq);
  FMachineRow = row("Lab_CtrlMach", 111, "Lab_CtrlMach_val", "But_SelCtrlMach", "Select control machine",
                    FirstRowTop + 2 * DesignRowSpacing, fields.MachineType, fields.MachineSeq);
  FRowSpacing = FMachineRow->Caption->y() - FBranchRow->Caption->y();
  connect(FBusbarRow->Select, &QPushButton::clicked, this, &TElementSimulationInterfaceForm::But_SelCtrlBusClick);
  connect(FBranchRow->Select, &QPushButton::clicked, this, &TElementSimulationInterfaceForm::But_SelCtrlBrnClick);
  connect(FMachineRow->Select, &QPushButton::clicked, this, &TElementSimulationInterfaceForm::But_SelCtrlMachClick);

  SBox_ExtParams = new QScrollArea(this);
  SBox_ExtParams->setObjectName(QStringLiteral("SBox_ExtParams"));
  layout->addWidget(SBox_ExtParams, 1);
  Pan_ErrMsg = new QWidget(this);
  Pan_ErrMsg->setObjectName(QStringLiteral("Pan_ErrMsg"));
  auto *errorLayout = new QVBoxLayout(Pan_ErrMsg);
  Lab_ErrMsg = new QLabel(Pan_ErrMsg);
  Lab_ErrMsg->setObjectName(QStringLiteral("Lab_ErrMsg"));
  Lab_ErrMsg->setWordWrap(true);
  QFont bold = Lab_ErrMsg->font();
  bold.setBold(true);
  bold.setPointSize(10);
  Lab_ErrMsg->setFont(bold);
  Lab_ErrMsg->setStyleSheet(QStringLiteral("color: grey"));
  errorLayout->addWidget(Lab_ErrMsg);
  errorLayout->addStretch(1);
  layout->addWidget(Pan_ErrMsg, 1);
  Pan_ErrMsg->hide();

  Tim_EnableForm = new QTimer(this);
  Tim_EnableForm->setObjectName(QStringLiteral("Tim_EnableForm"));
  Tim_EnableForm->setSingleShot(true);
  Tim_EnableForm->setInterval(250);
  connect(Tim_EnableForm, &QTimer::timeout, this, &TElementSimulationInterfaceForm::Tim_EnableFormTimer);
  setEnabled(false);
  Tim_EnableForm->start();

  const int networkId = Row().FieldByName(QStringLiteral("NETID")).AsInteger();
  FBlocks = std::make_unique<TSimBlocks>(networkId);
  FParameters = std::make_unique<TVisSimExtPar>(SBox_ExtParams, [this] { FForm.MarkChanged(); }, ValueColumn,
                                                LabelColumn, editable);
  FInitialParameters = std::make_unique<TSimExtPar>();
  if (UsesDynamicModel()) {
    try {
      FInitialParameters->Load(FKeyNumber, Row(), networkId);
    } catch (const ESimBlocks &e) {
      ShowInfoMessage(MessageOf(e));
    }
  }
  FInitialLinks = LinkValues();
  RefreshModel();
  show();
}

TElementSimulationInterfaceForm::~TElementSimulationInterfaceForm() = default;

TTable &TElementSimulationInterfaceForm::Row() const { return *FForm.ElementTable(); }

int TElementSimulationInterfaceForm::Int(const char *field) const {
  return Row().FieldByName(QLatin1String(field)).AsInteger();
}

bool TElementSimulationInterfaceForm::UsesDynamicModel() const {
  // A synchronous machine runs its controllers' models only when it is set to use them.
  return Int("TYPECODE") != tcSynchronousMachine || Int("INTVAL6") == 2;
}

QString TElementSimulationInterfaceForm::LinkValues() const {
  QStringList values;
  for (const char *field : {FFields.Busbar, FFields.BranchType, FFields.BranchSeq, FFields.MachineType,
                            FFields.MachineSeq})
    values << Row().FieldByName(QLatin1String(field)).AsString();
  return values.join(QLatin1Char('|'));
}

void TElementSimulationInterfaceForm::RefreshModel() {
  SBox_ExtParams->show();
  Pan_ErrMsg->hide();
  try {
    const int32_t code = Int(qPrintable(QStringLiteral("KEY%1CODE").arg(FKeyNumber)));
    if (code > 0 && UsesDynamicModel()) {
      FBlocks->LoadFromLib(Int(qPrintable(QStringLiteral("KEY%1LIB").arg(FKeyNumber))), code);
      FUsesBusbar = FBlocks->UsesSensedBusbarSignals();
      FUsesBranch = FBlocks->UsesSensedBranchSignals();
      FUsesMachine = FBlocks->UsesSensedMachineSignals();
      FParameters->ShowParameters(FKeyNumber, Row(), Int("NETID"));
    } else {
      FBlocks->Clear();
      FUsesBusbar = FUsesBranch = FUsesMachine = false;
      FParameters->Clear();
    }
    LayOut();
    ShowLink(*FBusbarRow, FUsesBusbar);
    ShowLink(*FBranchRow, FUsesBranch);
    ShowLink(*FMachineRow, FUsesMachine);
  } catch (const ESimBlocks &e) {
    FUsesBusbar = FUsesBranch = FUsesMachine = false;
    Gb_Ctrls->hide();
    SBox_ExtParams->hide();
    Pan_ErrMsg->show();
    Lab_ErrMsg->setText(MessageOf(e));
  }
}

// The rows the model uses close up from the top, the busbar row keeping its place.
void TElementSimulationInterfaceForm::LayOut() {
  if (!FUsesBusbar && !FUsesBranch && !FUsesMachine) {
    Gb_Ctrls->hide();
    return;
  }
  Gb_Ctrls->show();
  int top = FBusbarRow->Caption->y();
  int height = 0;
  const auto place = [&](TLinkRow &row, bool used) {
    if (!used)
      return;
    row.Place(top);
    height = row.Select->geometry().bottom() + 8;
    top += FRowSpacing;
  };
  place(*FBusbarRow, FUsesBusbar);
  place(*FBranchRow, FUsesBranch);
  place(*FMachineRow, FUsesMachine);
  Gb_Ctrls->setFixedHeight(height);
}

void TElementSimulationInterfaceForm::ShowLink(TLinkRow &row, bool used) {
  row.SetVisible(used);
  if (!used) {
    TTable &element = Row();
    if (element.State() == TDataSetState::dsEdit || element.State() == TDataSetState::dsInsert) {
      if (row.TypeField)
        element.FieldByName(QLatin1String(row.TypeField)).SetAsInteger(0);
      element.FieldByName(QLatin1String(row.SeqField)).SetAsInteger(0);
    }
    return;
  }
  const int typecode = row.TypeField ? Int(row.TypeField) : tcBusbar;
  const int seqNo = Int(row.SeqField);
  TTable *search = FForm.SearchTable();
  const bool found =
      seqNo != 0 && search && search->FindKey({row.TypeField ? BaseTypecode(typecode, false) : tcBusbar, seqNo});
  if (!found) {
    row.Value->setText(GetMessageText(5, 8001, 38));
    return;
  }
  QString name = search->FieldByName(QStringLiteral("ELEMENT_NAME")).AsString();
  if (row.TypeField)
    name += QStringLiteral(" (") + ElementTypeName(typecode, 0) + QLatin1Char(')');
  row.Value->setText(name);
}

void TElementSimulationInterfaceForm::But_SelCtrlBusClick() {
  FForm.PickControlBusbar(QLatin1String(FFields.Busbar), QStringLiteral("_SimBus"),
                          [this] { ShowLink(*FBusbarRow, FUsesBusbar); FForm.MarkChanged(); });
}

void TElementSimulationInterfaceForm::But_SelCtrlBrnClick() {
  FPicking = FBranchRow.get();
  FForm.PickElements(BranchKinds, [this](int32_t tc, int32_t seq) { SetPickedLink(tc, seq); });
}

void TElementSimulationInterfaceForm::But_SelCtrlMachClick() {
  FPicking = FMachineRow.get();
  FForm.PickElements(MachineKinds, [this](int32_t tc, int32_t seq) { SetPickedLink(tc, seq); });
}

void TElementSimulationInterfaceForm::SetPickedLink(int typecode, int seqNo) {
  TLinkRow *row = std::exchange(FPicking, nullptr);
  if (!row || !row->TypeField)
    return;
  TTable &element = FForm.EditElementRow();
  element.FieldByName(QLatin1String(row->TypeField)).SetAsInteger(typecode);
  element.FieldByName(QLatin1String(row->SeqField)).SetAsInteger(seqNo);
  ShowLink(*row, true);
  FForm.MarkChanged();
}

void TElementSimulationInterfaceForm::ValidateLinks() {
  if (FUsesBusbar) {
    const int busbar = Int(FFields.Busbar);
    if (busbar == 0)
      throw EValidationError(QStringLiteral("Please select the sensed busbar."), FBusbarRow->Select, FTabSheet);
    TTable *search = FForm.SearchTable();
    if (!search || !search->FindKey({tcBusbar, busbar}))
      throw EValidationError(QStringLiteral("The selected sensed busbar cannot be located. Please select another busbar."),
                             FBusbarRow->Select, FTabSheet);
  }
  if (FUsesBranch && (Int(FFields.BranchType) == 0 || Int(FFields.BranchSeq) == 0))
    throw EValidationError(QStringLiteral("Please select the sensed branch."), FBranchRow->Select, FTabSheet);
  if (FUsesMachine && (Int(FFields.MachineType) == 0 || Int(FFields.MachineSeq) == 0))
    throw EValidationError(QStringLiteral("Please select the sensed machine."), FMachineRow->Select, FTabSheet);
}

bool TElementSimulationInterfaceForm::HasChanged() {
  return FParameters->DiffersFrom(*FInitialParameters) || LinkValues() != FInitialLinks;
}

bool TElementSimulationInterfaceForm::LinksAccepted() {
  try {
    ValidateLinks();
  } catch (const EValidationError &e) {
    ShowInfoMessage(MessageOf(e));
    return false;
  }
  SaveParameters();
  return true;
}

void TElementSimulationInterfaceForm::SaveParameters() { FParameters->StoreValues(FForm.EditElementRow()); }

void TElementSimulationInterfaceForm::Tim_EnableFormTimer() {
  Tim_EnableForm->stop();
  setEnabled(true);
}
