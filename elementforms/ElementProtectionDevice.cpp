/*
 * Provides what the protection device forms share: status buttons, an identifier check box,
 * placement of a new device and the call to the graph editor. A status click writes straight into
 * the element row, while the check box reaches the header record in StoreAppearance.
 * PlaceNewDevice must run before StoreFormValues, which links a new row using the parent fields
 * set there. ReadBusbarVoltage must run before EditSettingsOnGraph, which passes on the cached
 * voltage.
 */
#include "elementforms/ElementProtectionDevice.h"

#include "elementforms/DeviceSettingsOnGraph.h"
#include "foundation/ElementTypes.h"
#include "foundation/LibDBTables.h"
#include "foundation/MessageTable.h"
#include "network/core/ElementRecords.h"
#include "network/core/HitCollection.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QRadioButton>
#include <QVBoxLayout>

QString ProtectionDeviceText(int number) { return GetMessageText(5, ProtectionDeviceContext, number); }

// Makes a label text fit for use inside a message: "&Recovery:" becomes "Recovery".
QString PlainCaption(QString text) { return text.remove(QLatin1Char('&')).remove(QLatin1Char(':')).trimmed(); }

TElementProtectionDeviceForm::TElementProtectionDeviceForm(TNetDiagWin *owner) : TElementMainForm(owner) {
  // Created without a parent or a place in a layout; the derived form has to insert it, as
  // TElementNonIDMTLForm does.
  RadioGroup_Status = new QGroupBox(GetMessageText(5, 8017, 100));
  RadioGroup_Status->setObjectName(QStringLiteral("RadioGroup_Status"));
  auto *items = new QVBoxLayout(RadioGroup_Status);
  FStatusButtons = new QButtonGroup(RadioGroup_Status);
  for (int i = 0; i < 2; ++i) {
    auto *item = new QRadioButton(GetMessageText(5, 8017, 101 + i), RadioGroup_Status);
    item->setObjectName(QStringLiteral("RadioGroup_Status_%1").arg(i));
    // The ids are relied on elsewhere: 0 stands for a nonzero INTVAL2 and 1 for zero.
    FStatusButtons->addButton(item, i);
    items->addWidget(item);
  }
  // idClicked answers user clicks and not setChecked, so showing a status does not count as a
  // choice.
  connect(FStatusButtons, &QButtonGroup::idClicked, this, &TElementProtectionDeviceForm::RadioGroup_StatusClick);
  Chk_ShowID = new QCheckBox(QStringLiteral("Identifier"), Gb_Appearance);
  Chk_ShowID->setObjectName(QStringLiteral("Chk_ShowID"));
  static_cast<QVBoxLayout *>(Gb_Appearance->layout())->insertWidget(0, Chk_ShowID);
  connect(Chk_ShowID, &QCheckBox::clicked, this, &TElementProtectionDeviceForm::Chk_ShowIDClick);
}

TElementProtectionDeviceForm::~TElementProtectionDeviceForm() = default;

void TElementProtectionDeviceForm::ShowStatus() {
  const QSignalBlocker quiet(FStatusButtons);
  const int status = TableElementData->FieldByName(QStringLiteral("INTVAL2")).AsInteger();
  FStatusButtons->button(status != 0 ? 0 : 1)->setChecked(true);
  RadioGroup_Status->setEnabled(EditMode() != ModeView);
}

void TElementProtectionDeviceForm::RadioGroup_StatusClick() {
  if (FLoading)
    return;
  // The reverse of ShowStatus: button 0 stores 1 and button 1 stores 0.
  EditElementRow().FieldByName(QStringLiteral("INTVAL2")).SetAsInteger(FStatusButtons->checkedId() == 0 ? 1 : 0);
  DataSource1.Changed();
}

void TElementProtectionDeviceForm::PlaceNewDevice() {
  TTable &row = EditElementRow();
  row.FieldByName(QStringLiteral("BUSBAR1")).SetAsInteger(Placement().Busbar);
  row.FieldByName(QStringLiteral("PARENTTC")).SetAsInteger(Placement().Value2);
  row.FieldByName(QStringLiteral("PARENTSEQ")).SetAsInteger(Placement().Value3);
  row.FieldByName(QStringLiteral("INTVAL1")).SetAsInteger(Subtype());
}

double TElementProtectionDeviceForm::ReadBusbarVoltage(int busbar) {
  TTable &search = *SearchTable();
  // A busbar that is not found gives 0, and any positive rated voltage then passes the forms'
  // voltage checks.
  FBusbarKV = search.FindKey({tcBusbar, busbar}) ? search.FieldByName(QStringLiteral("REALVAL1")).AsFloat() : 0.0;
  return FBusbarKV;
}

bool TElementProtectionDeviceForm::EditSettingsOnGraph(int subclass, std::array<double, 40> &settings) {
  THitCollection hits(1);
  hits.AddHit(tcProtectionDevice, SeqNo(), 0, subclass);
  TDeviceSettingsRequest request;
  request.Window = OwnerWindow();
  request.NetId = NetworkId();
  request.StateId = DataStateId();
  request.Mode = EditMode() == ModeView ? 5 : 0;
  request.Settings = settings;
  request.BusbarVoltage = FBusbarKV;
  // A library that is not available leaves its pointer in the request as it was initialised.
  if (TLibDBTables *library2 = LibraryTables(2))
    request.Library2Data = &library2->DataTable();
  if (TLibDBTables *library1 = LibraryTables(1))
    request.Library1Data = &library1->DataTable();
  request.ElementTable = ElementTable();
  // The request points to the local collection, so it is valid only within this call.
  request.Hits = &hits;
  const bool ok = EditDeviceSettingsOnGraph(request);
  // Copied back even when the edit was not accepted, so callers must test the result before using
  // the settings.
  settings = request.Settings;
  return ok;
}

void TElementProtectionDeviceForm::StoreFormValues() {
  TElementMainForm::StoreFormValues();
  // The new device joins its parent's chain with its own row, in the same transaction.
  if (IsNewRecord())
    LinkIntoParentChain(TableElementData->FieldByName(QStringLiteral("PARENTTC")).AsInteger(),
                        TableElementData->FieldByName(QStringLiteral("PARENTSEQ")).AsInteger());
}

bool TElementProtectionDeviceForm::NoteChanges() {
  const bool answer = TElementMainForm::NoteChanges();
  // Runs whatever the base answered, and that answer is still what the caller gets.
  NoteProtectionChange();
  return answer;
}

void TElementProtectionDeviceForm::ShowAppearance() {
  TElementMainForm::ShowAppearance();
  const QSignalBlocker quiet(Chk_ShowID);
  // The record stores the opposite of the box: IdentifierHidden 0 means ticked. Without a header
  // record the box is unticked.
  Chk_ShowID->setChecked(HeaderRecord() && HeaderRecord()->IdentifierHidden == 0);
}

void TElementProtectionDeviceForm::StoreAppearance(bool &changed) {
  TElementMainForm::StoreAppearance(changed);
  if (TElementHeaderRec *header = HeaderRecord()) {
    const uint8_t hidden = Chk_ShowID->isChecked() ? 0 : 1;
    // Compared before the new value is written, or a change would never be seen. A change already
    // reported by the base is kept, and FForceRename counts as one by itself.
    changed = changed || header->IdentifierHidden != hidden || FForceRename;
    header->IdentifierHidden = hidden;
  }
  // Cleared even without a header record, so a forced rename applies to one store only.
  FForceRename = false;
}
