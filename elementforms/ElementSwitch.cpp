#include "elementforms/ElementSwitch.h"

#include "diagram/NetDiagWin.h"
#include "elementforms/controls/GroupComboBox.h"
#include "foundation/ElementTypes.h"
#include "foundation/MessageTable.h"
#include "network/core/ElementRecords.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"

#include <QApplication>
#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

TElementSwitchForm::TElementSwitchForm(TNetDiagWin *owner) : TElementMainForm(owner) {
  Rg_SwitchState = new QGroupBox(Panel_Top);
  Rg_SwitchState->setObjectName(QStringLiteral("Rg_SwitchState"));
  Rg_SwitchState->setTitle(GetMessageText(5, 8015, 13));
  auto *items = new QVBoxLayout(Rg_SwitchState);
  FStateButtons = new QButtonGroup(Rg_SwitchState);
  const char *captions[] = {"Open", "Closed"};
  for (int i = 0; i < 2; ++i) {
    auto *item = new QRadioButton(QLatin1String(captions[i]), Rg_SwitchState);
    item->setObjectName(QStringLiteral("Rg_SwitchState_%1").arg(i));
    FStateButtons->addButton(item, i);
    items->addWidget(item);
  }
  static_cast<QHBoxLayout *>(Panel_Top->layout())->addWidget(Rg_SwitchState);
  connect(FStateButtons, &QButtonGroup::idClicked, this, &TElementSwitchForm::Rg_SwitchStateClick);

  GroupBox3 = new QGroupBox;
  GroupBox3->setObjectName(QStringLiteral("GroupBox3"));
  GroupBox3->setMinimumSize(320, 52);
  Label_Swgrp = new QLabel(GetMessageText(5, 8015, 11), GroupBox3);
  Label_Swgrp->setObjectName(QStringLiteral("Label_Swgrp"));
  Label_Swgrp->move(8, 24);
  KindLayout()->addWidget(GroupBox3);
}

TElementSwitchForm::~TElementSwitchForm() = default;

int TElementSwitchForm::SwitchStateIndex() const { return FStateButtons->checkedId(); }

void TElementSwitchForm::SetSwitchStateIndex(int index) {
  if (QAbstractButton *item = FStateButtons->button(index))
    item->click();
}

void TElementSwitchForm::ShowSwitchState() {
  const QSignalBlocker detached(FStateButtons);
  const int state = TableElementData->FieldByName(QStringLiteral("INTVAL1")).AsInteger();
  if (QAbstractButton *item = FStateButtons->button(state))
    item->setChecked(true);
}

bool TElementSwitchForm::LoadWindow() {
  if (!TElementMainForm::LoadWindow())
    return false;
  return LoadKindData([this] {
    ShowSwitchState();
    Rg_SwitchState->setEnabled(EditMode() != ModeView);
    FStateAtLoad = SwitchStateIndex();
    if (IsNewRecord()) {
      TableElementData->FieldByName(QStringLiteral("BUSBAR1")).SetAsInteger(Placement().Busbar);
      TableElementData->FieldByName(QStringLiteral("INTVAL3")).SetAsInteger(Subtype());
      if (EditMode() == ModeNew)
        TableElementData->FieldByName(QStringLiteral("INTVAL2")).Clear();
    }
    FGroupComboBox = TGroupComboBox::CreateInKAVRO(GroupBox3, TableElementData.get(), FGroupPlace.Left, FGroupPlace.Top,
                                                   FGroupPlace.Width, {tcSwitch, tcBusSection},
                                                   QStringLiteral("INTVAL2"), true, EditMode() != ModeView,
                                                   [this](bool changed) { SetDataChanged(changed); });
    FGroupComboBox->setObjectName(QStringLiteral("GroupComboBox"));
    DataSource1.DataChanged();
  });
}

void TElementSwitchForm::Rg_SwitchStateClick() {
  EditElementRow().FieldByName(QStringLiteral("INTVAL1")).SetAsInteger(SwitchStateIndex());
  DataSource1.Changed();
}

void TElementSwitchForm::RefreshFormValues() {
  TElementMainForm::RefreshFormValues();
  if (FGroupComboBox)
    FGroupComboBox->ShowValue();
  ShowSwitchState();
}

void TElementSwitchForm::StoreFormValues() {
  TElementMainForm::StoreFormValues();
  // The diagram shows the new state only once the row holding it is written.
  MarkOnceWritten([this, changed = SwitchStateIndex() != FStateAtLoad, symbol = GetSymbolCode()] {
    if (HeaderRecord())
      HeaderRecord()->SymbolVariant = symbol;
    if (changed)
      TellSwitchStateChanged(*OwnerWindow(), GetTypeCode(), SeqNo(), symbol);
  });
  if (FGroupComboBox)
    FGroupComboBox->StoreValue();
}

bool TElementSwitchForm::SpecificDataOkay() {
  if (SwitchStateIndex() == FStateAtLoad)
    return true;
  return ConfirmStateChange();
}

void TellSwitchStateChanged(TNetDiagWin &owner, int typecode, int seqNo, int symbolCode) {
  owner.SetChangeFlag(owner.ChangeFlags() | 8);
  for (QWidget *w : QApplication::topLevelWidgets())
    if (auto *window = dynamic_cast<TNetDiagWin *>(w))
      if (window->Network() == owner.Network() && window->DataStateID() == owner.DataStateID()) {
        if (TElementHeaderRec *header = window->Headers().FindElement(typecode, seqNo))
          header->SymbolVariant = symbolCode;
        window->FormPaint();
      }
}
