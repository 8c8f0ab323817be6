/*
 * Opens, closes, toggles or highlights the switches and bus sections that share a group number.
 * SetupForWindow opens the element table and fills the group list; OK then walks the table once
 * for each kind, with the edits cached so that one apply stores them or one cancel drops them. The
 * diagram's headers change during the walk, ahead of the table, and FSwitched keeps their former
 * values for putting back after a failure. The result flag becomes 1 only once changed states have
 * been applied.
 */
#include "diagram/GroupSwitchForm.h"

#include "components/FormStatePersist.h"
#include "diagram/NetDiagWin.h"
#include "diagram/ResultsInvalidation.h"
#include "elementforms/controls/GroupComboBox.h"
#include "foundation/ElementTypes.h"
#include "foundation/KavroQuery.h"
#include "foundation/MessageBoxes.h"
#include "foundation/MessageTable.h"
#include "network/Element.h"
#include "network/Elements.h"
#include "network/Network.h"
#include "netdb/core/NetworkTableSet.h"
#include "network/Switch.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"

#include <QApplication>
#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// Raised after the failure of one kind has been shown: the switching stops without another
// message.
KAVRO_EXCEPTION(EGroupSwitchShown, EGroupSwitch)

constexpr int32_t GroupSwitchKinds[] = {tcSwitch, tcBusSection};
// Indexed by the action's id, so the order must follow gsOpen to gsHighlight.
const char *const GroupSwitchActions[] = {"Open", "Close", "Toggle", "Highlight"};

// The state a switch of the group takes, or -1 when it keeps its own.
int32_t GroupSwitchTarget(int action, int32_t state) {
  // Toggling turns 0 into 1 and any other state into 0. Opening a switch already at 0 gives -1, so
  // its row is neither edited nor counted.
  switch (action) {
  case TGroupSwitchForm::gsOpen:
    return state != 0 ? 0 : -1;
  case TGroupSwitchForm::gsClose:
    return state != 1 ? 1 : -1;
  case TGroupSwitchForm::gsToggle:
    return state != 0 ? 0 : 1;
  default:
    return -1;
  }
}

} // namespace

TGroupSwitchForm::TGroupSwitchForm(QWidget *owner) : QDialog(owner) {
  setObjectName(QStringLiteral("GroupSwitchForm"));
  setWindowTitle(QStringLiteral("Group Switching"));
  setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  Label_Group_no = new QLabel(GetMessageText(5, 8015, 5), this);
  Label_Group_no->setObjectName(QStringLiteral("Label_Group_no"));
  Lab_1 = new QLabel(this);
  Lab_1->setObjectName(QStringLiteral("Lab_1"));
  Lab_1->hide();
  RadioGroup1 = new QGroupBox(QStringLiteral("Action to perform on the Switches"), this);
  RadioGroup1->setObjectName(QStringLiteral("RadioGroup1"));
  Actions = new QButtonGroup(this);
  auto *actionRow = new QHBoxLayout(RadioGroup1);
  // The id is both the button's id and the index of its caption, so checkedId gives the action
  // directly.
  for (int id = gsOpen; id <= gsHighlight; ++id) {
    auto *button = new QRadioButton(QLatin1String(GroupSwitchActions[id]), RadioGroup1);
    Actions->addButton(button, id);
    actionRow->addWidget(button);
  }
  Actions->button(gsOpen)->setChecked(true);
  OKButton = new QPushButton(GetMessageText(5, 8001, 20), this);
  OKButton->setObjectName(QStringLiteral("OKButton"));
  // Stays disabled until GroupChosen has run, so a network without groups offers only the finish
  // button.
  OKButton->setEnabled(false);
  OKButton->setDefault(true);
  FinishButton = new QPushButton(GetMessageText(5, 8001, 22), this);
  FinishButton->setObjectName(QStringLiteral("FinishButton"));
  connect(OKButton, &QPushButton::clicked, this, [this] { OKButtonClick(); });
  connect(FinishButton, &QPushButton::clicked, this, &QDialog::reject);

  // The group box is made at run time at a fixed place beside its label; the layout keeps the
  // room for it.
  auto *groupRow = new QHBoxLayout;
  groupRow->addWidget(Label_Group_no);
  groupRow->addSpacing(100);
  groupRow->addWidget(Lab_1, 1);
  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(OKButton);
  buttons->addWidget(FinishButton);
  auto *layout = new QVBoxLayout(this);
  layout->addLayout(groupRow);
  layout->addWidget(RadioGroup1);
  layout->addLayout(buttons);

  FormStatePersist1 = new TFormStatePersist(this);
  FormStatePersist1->AutoCenterInOwner = true;
  FormStatePersist1->Loaded();
}

TGroupSwitchForm::~TGroupSwitchForm() = default;

void TGroupSwitchForm::SetupForWindow(TNetDiagWin &window) {
  FWindow = &window;
  FTable = std::make_unique<TTable>(WorkingDBAlias, window.GetEDTableName());
  FTable->Open();
  GroupCombo = TGroupComboBox::CreateInKAVRO(this, FTable.get(), 60, 8, 90, {tcSwitch, tcBusSection},
                                             QStringLiteral("INTVAL2"), false, true, [this](bool) { GroupChosen(); });
  GroupCombo->setObjectName(QStringLiteral("GroupCombo"));
  // GroupChosen is called directly, so the member count and the OK button don't depend on the
  // combo reporting an index set from code.
  if (GroupCombo->count() > 0) {
    GroupCombo->setCurrentIndex(0);
    GroupChosen();
  }
}

void TGroupSwitchForm::GroupChosen() {
  OKButton->setEnabled(true);
  int placed = 0;
  Lab_1->setText(FormatMessageText(5, 5000, 56, {QString::number(GroupCombo->MemberCount())}, placed));
  Lab_1->show();
}

void TGroupSwitchForm::OKButtonClick() {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  FWindow->StopFlashing();
  const int group = GroupCombo->currentText().trimmed().toInt();
  const int action = Actions->checkedId();
  FSwitched.clear();
  FSwitchedCount = 0;
  FResultFlag = 0;
  TTable &ed = *FTable;
  try {
    // The table is closed while its index and caching change. The index has to begin with the type
    // code, because SwitchKind sets its range by that alone.
    ed.Close();
    ed.SetIndexName(QString::fromLatin1(ElementIndexName));
    ed.SetCachedUpdates(true);
    ed.Open();
    for (int32_t typeCode : GroupSwitchKinds)
      SwitchKind(typeCode, group, action);
    // Highlighting edits no row, so there is nothing to apply and the result flag stays 0.
    if (action == gsHighlight)
      ed.CancelUpdates();
    else {
      // One apply covers both kinds: if the bus sections fail, the switch edits made before them
      // are dropped as well.
      ed.ApplyUpdates();
      FResultFlag = FSwitchedCount > 0 ? 1 : 0;
    }
  } catch (const EGroupSwitchShown &) {
    // The user has already seen the message for this failure, so only the undoing is left.
    CancelSwitching();
  } catch (const std::exception &e) {
    CancelSwitching();
    int placed = 0;
    ShowErrorMessage(FormatMessageText(5, 5000, 61, {MessageOf(e)}, placed));
  }
  // Runs after success and failure alike, so that the table does not stay in cached mode.
  try {
    ed.Close();
    ed.SetCachedUpdates(false);
  } catch (const std::exception &e) {
    ShowAdviseIssueError(QStringLiteral("TGroupSwitchForm.OKButtonClick"), QStringLiteral("Error closing the element table"),
                         MessageOf(e));
  }
  // The states are stored by now: a failure to mark the results is reported on its own and
  // leaves the switching as it is.
  if (FResultFlag == 1) {
    try {
      InvalidateAllStudyResults(*FWindow);
    } catch (const std::exception &e) {
      ShowAdviseIssueError(QStringLiteral("TGroupSwitchForm.OKButtonClick"),
                           QStringLiteral("Error marking the study results out of date"), MessageOf(e));
    }
    // New switch states change which parts are energised, so this is done even when marking the
    // results has failed.
    FWindow->RefreshGreyOut(true);
  }
  QApplication::restoreOverrideCursor();
  accept();
}

void TGroupSwitchForm::SwitchKind(int32_t typeCode, int group, int action) {
  TTable &ed = *FTable;
  try {
    ed.SetRange({typeCode}, {typeCode});
    for (ed.First(); !ed.Eof(); ed.Next()) {
      const TField &groupField = ed.FieldByName(QStringLiteral("INTVAL2"));
      // Rows with a RECTYPE of -1 and rows without a group are left alone, highlight included.
      if (ed.FieldByName(QStringLiteral("RECTYPE")).AsInteger() == -1 || groupField.IsNull())
        continue;
      const int32_t seqNo = ed.FieldByName(QStringLiteral("SEQNO")).AsInteger();
      // Done before the group is compared, so that the highlight of a group chosen earlier goes
      // out. With group 3 chosen, a switch of group 2 loses its highlight and is then skipped.
      FWindow->SetElementHighlight(typeCode, seqNo, 0);
      if (groupField.AsInteger() != group)
        continue;
      if (action == gsHighlight) {
        FWindow->SetElementHighlight(typeCode, seqNo, dfFlashElement);
        continue;
      }
      const int32_t state = GroupSwitchTarget(action, ed.FieldByName(QStringLiteral("INTVAL1")).AsInteger());
      if (state >= 0)
        SetState(typeCode, seqNo, state);
    }
    ed.CancelRange();
  } catch (const EGroupSwitchShown &) {
    // Has to stand before the general handler, which would show a second message.
    throw;
  } catch (const std::exception &e) {
    int placed = 0;
    ShowErrorMessage(FormatMessageText(5, 5000, 60, {ElementTypeName(typeCode, 0), MessageOf(e)}, placed));
    // Stops the remaining kinds and lets OKButtonClick undo the work without another message.
    throw EGroupSwitchShown(MessageOf(e));
  }
}

void TGroupSwitchForm::SetState(int32_t typeCode, int32_t seqNo, int32_t state) {
  TTable &ed = *FTable;
  // The post goes to the cache only; the stored row changes when OKButtonClick applies the
  // updates.
  ed.Edit();
  ed.FieldByName(QStringLiteral("INTVAL1")).SetAsInteger(state);
  ed.FieldByName(QStringLiteral("CONTROL")).SetAsInteger(1);
  ed.Post();
  // Counts table rows, whether or not the diagram has a draw record or header for the element.
  ++FSwitchedCount;
  if (TDrawElementRec *rec = FWindow->Network()->DrawRecords->FindElement(typeCode, seqNo)) {
    if (TElement *handler = ElementHandler(typeCode))
      handler->MarkModified(*rec);
  }
  if (TElementHeaderRec *header = FWindow->Headers().FindElement(typeCode, seqNo)) {
    // The old value has to be saved before the header changes, as PutHeadersBack has no other
    // source for it.
    FSwitched.push_back({typeCode, seqNo, header->SymbolVariant});
    // Worked on in a copy, because SetSwitchStateBit changes its argument in place.
    uint16_t status = uint16_t(header->SymbolVariant);
    TSwitch::SetSwitchStateBit(state, status);
    header->SymbolVariant = status;
  }
}

// The updates are dropped; a table that cannot even drop them keeps what it holds, which the
// failed apply left as it was.
void TGroupSwitchForm::CancelSwitching() {
  try {
    if (FTable->CachedUpdates() && FTable->UpdatesPending())
      FTable->CancelUpdates();
  } catch (const std::exception &) {
  }
  // Stands outside the try so that the headers are restored even when dropping the updates fails.
  PutHeadersBack();
}

// The header bits were set ahead of the apply; without it the diagram must show the states the
// table still holds.
void TGroupSwitchForm::PutHeadersBack() {
  // Goes backwards so that the oldest value wins if an element was saved twice: with 1 and then 0
  // saved, the header gets 0 first and ends at 1.
  for (auto it = FSwitched.rbegin(); it != FSwitched.rend(); ++it)
    if (TElementHeaderRec *header = FWindow->Headers().FindElement(it->Typecode, it->SeqNo))
      header->SymbolVariant = it->Status;
  // Emptied so that a second call restores nothing and the count no longer includes dropped
  // changes.
  FSwitched.clear();
  FSwitchedCount = 0;
}

// Blocks until the dialog closes and reads the flag while the form still exists. Leaving by the
// finish button switches nothing.
int ShowGroupSwitching(TNetDiagWin &window) {
  TGroupSwitchForm form(&window);
  form.SetupForWindow(window);
  form.exec();
  return form.ResultFlag();
}
