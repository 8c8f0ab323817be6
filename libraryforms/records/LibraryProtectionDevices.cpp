#include "libraryforms/records/LibraryProtectionDevices.h"

#include "components/qvGrid.h"
#include "components/dataforms/DBControls.h"
#include "components/dataforms/FrmToolbar.h"
#include "foundation/ElementTypes.h"
#include "foundation/LibDBTables.h"
#include "foundation/MessageBoxes.h"
#include "foundation/MessageTable.h"
#include "foundation/Utils.h"
#include "library/core/DosLibRecords.h"
#include "library/core/LibraryKeys.h"
#include "library/core/LibraryTables.h"
#include "libraryforms/records/DosProtectionRecords.h"
#include "platform/tables/Database.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"
#include "protection/models/core/CurveRecords.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>

namespace {

// The trip units and the multi-stage relay keep no curve blocks of their own: their records
// start and copy as every other kind's.
bool StartsAsEveryKind(int subClass) { return IsTripUnitSubclass(subClass) || subClass == 40; }

} // namespace

QString DeviceText(int number) { return GetMessageText(5, ProtectionDeviceContext, number); }

TLibraryProtectionForm::TLibraryProtectionForm(QWidget *owner)
    : TLibraryForm(owner), FCurveRecords(std::make_unique<TprCurveRecordColl>()) {}

TLibraryProtectionForm::~TLibraryProtectionForm() = default;

bool TLibraryProtectionForm::WriteDevice(const TDosKeyDescriptor &key, const QString &dosLibName,
                                         const TDosProtectionDevice &device) {
  if (!AddKeyRecord(dosLibName, key, device.DeviceClass))
    return false;
  if (!AddDataRecord(key, device.Main, device.DeviceClass))
    return false;
  for (const TLibDataValues &curve : device.Curves)
    if (!AddDataRecord(key, curve, device.DeviceClass))
      return false;
  return true;
}

bool TLibraryProtectionForm::ConvertDosLibRecord(const TDosKeyDescriptor &key, const TDosBytes &record,
                                                 const TDosLibFile &file, const QString &dosLibName) {
  TDosProtectionDevice device;
  try {
    device = ConvertDosProtectionLibRecord(key.Name, record, file);
  } catch (const EDosConversion &e) {
    ShowConversionMessage(tcProtectionDevice, e.Number, e.First, e.Second, e.Message());
    return false;
  }
  FDosDeviceClass = device.DeviceClass;
  // Protection devices never count as equal to a key converted before: each gets a key.
  try {
    return WriteDevice(key, dosLibName, device);
  } catch (const std::exception &e) {
    ShowConversionMessage(tcProtectionDevice, 6, key.Name, QString(), MessageOf(e));
    return false;
  }
}

bool TLibraryProtectionForm::ConvertDosDataRecord(const TDosBytes &record) {
  TDosNetworkDevice converted;
  try {
    converted = ConvertDosProtectionNetRecord(record);
  } catch (const EDosConversion &e) {
    ShowConversionMessage(tcProtectionDevice, e.Number, e.First, e.Second, e.Message());
    return false;
  }
  FDosDeviceClass = converted.Device.DeviceClass;
  TDosKeyDescriptor key;
  key.Name = converted.KeyName;
  key.TypeCode = converted.TypeCode;
  try {
    return WriteDevice(key, QString(), converted.Device);
  } catch (const std::exception &e) {
    ShowConversionMessage(tcProtectionDevice, 7, QString::number(record.Int16(4)),
                          QString::number(converted.Device.DeviceClass), MessageOf(e));
    return false;
  }
}

bool TLibraryProtectionForm::LoadWindow() {
  if (!TLibraryForm::LoadWindow())
    return false;
  Toolbar->SetHelpTopic(QStringLiteral("Library_Data_ProtectionDevice"));
  Toolbar->SetManualPage(11);
  FCurveRecords->SetSubclass(SubClass);
  return true;
}

bool TLibraryProtectionForm::StartNewRec() {
  if (StartsAsEveryKind(SubClass))
    return TLibraryForm::StartNewRec();
  try {
    TTable defaults(TDatabase(GetConfigurationFolder()), QString::fromLatin1(LibraryDefaultsTable));
    defaults.SetReadOnly(true);
    defaults.Open();
    AppendLibraryDataFromDefaults(DataTable(), defaults, TypeCode, SubClass);
    // A new device starts without curves.
    DataTable().FieldByName(QStringLiteral("EXTRADATA1")).Clear();
    DataTable().FieldByName(QStringLiteral("EXTRADATA2")).Clear();
    DataTable().FieldByName(QStringLiteral("KEYID")).SetAsInteger(NewKeyId);
    DataTable().FieldByName(QStringLiteral("KEYVERSION")).SetAsInteger(KeyVersion());
    DataTable().FieldByName(QStringLiteral("RECNUMBER")).SetAsInteger(0);
    return true;
  } catch (const std::exception &e) {
    if (DataTable().State() != TDataSetState::dsInsert)
      DataTable().Append();
    ShowAdviseIssueError(QStringLiteral("TLibraryProtectionForm.StartNewRec"), QString(), MessageOf(e));
    return false;
  }
}

bool TLibraryProtectionForm::CopyToNewDataRecord() {
  if (StartsAsEveryKind(SubClass))
    return TLibraryForm::CopyToNewDataRecord();
  const int shownKeyId = KeyTable().FieldByName(QStringLiteral("KEYID")).AsInteger();
  const int shownVersion = DataTable().FieldByName(QStringLiteral("KEYVERSION")).AsInteger();
  if (!DataTable().FindKey({shownKeyId, shownVersion, 0})) {
    ShowErrorMessage(QStringLiteral("Error finding record"));
    return false;
  }
  TakeSnapshot(MpCurveBlockSize);
  DataTable().Append();
  DataTable().FieldByName(QStringLiteral("KEYID")).SetAsInteger(FormKeyId());
  DataTable().FieldByName(QStringLiteral("KEYVERSION")).SetAsInteger(KeyVersion());
  DataTable().FieldByName(QStringLiteral("RECNUMBER")).SetAsInteger(0);
  WriteSnapshotValues();
  return true;
}

QWidget *TLibraryProtectionForm::AddDataPage(const char *name) {
  auto *page = new QWidget(PageControl1);
  page->setObjectName(QString::fromLatin1(name));
  PageControl1->insertTab(PageControl1->indexOf(TabSheet1) + 1, page, QString());
  return page;
}

double TLibraryProtectionForm::Real(int n) const { return DataTable().FieldByName(RealValColumn(n)).AsFloat(); }

int TLibraryProtectionForm::Int(int n) const {
  return DataTable().FieldByName(QStringLiteral("INTVAL%1").arg(n)).AsInteger();
}

bool TLibraryProtectionForm::CanWrite() const {
  if (EditMode == emView || Loading)
    return false;
  if (DataTable().State() == TDataSetState::dsBrowse)
    DataTable().Edit();
  return true;
}

void TLibraryProtectionForm::WriteInt(const char *column, int value) {
  DataTable().FieldByName(QString::fromLatin1(column)).SetAsInteger(value);
  LibDataSource->DataChanged();
}

void TLibraryProtectionForm::WriteReal(const char *column, double value) {
  DataTable().FieldByName(QString::fromLatin1(column)).SetAsFloat(value);
  LibDataSource->DataChanged();
}

void TLibraryProtectionForm::SetContextLabel(QLabel *label, int context, int number,
                                             std::initializer_list<QWidget *> edits) {
  int help = 0;
  label->setText(GetMessageTextAndHelp(5, context, number, help));
  for (QWidget *edit : edits)
    edit->setWhatsThis(QString::number(help));
}

QPushButton *TLibraryProtectionForm::NamedButton(QWidget *parent, const char *name) {
  auto *button = new QPushButton(parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setAutoDefault(false);
  return button;
}

TLibraryProtectionForm::TCurveListControls TLibraryProtectionForm::AddCurveList(QGridLayout *grid, QWidget *parent,
                                                                             const char *listName) {
  TCurveListControls curves;
  curves.List = new TqvGrid(parent);
  curves.List->setObjectName(QString::fromLatin1(listName));
  curves.List->SetColCount(1);
  curves.List->SetRowCount(2);
  curves.List->SetFixedCols(0);
  curves.List->SetEditable(false);
  curves.List->setSelectionBehavior(QAbstractItemView::SelectRows);
  curves.List->horizontalHeader()->setStretchLastSection(true);
  grid->addWidget(curves.List, grid->rowCount(), 0, 1, 2);
  auto *buttons = new QHBoxLayout;
  const std::pair<QPushButton *TCurveListControls::*, const char *> names[] = {
      {&TCurveListControls::Add, "Button_Add"},
      {&TCurveListControls::Delete, "Button_Delete"},
      {&TCurveListControls::Edit, "Button_MPCurve"}};
  for (const auto &[button, name] : names) {
    curves.*button = NamedButton(parent, name);
    buttons->addWidget(curves.*button);
  }
  grid->addLayout(buttons, grid->rowCount(), 0, 1, 2);
  return curves;
}

void TLibraryProtectionForm::SetCurveListCaptions(const TCurveListControls &curves, int headNumber) {
  curves.List->SetCellText(0, 0, GetMessageText(5, 8017, headNumber));
  curves.Add->setText(GetMessageText(5, 8017, 69));
  curves.Delete->setText(GetMessageText(5, 8017, 70));
  curves.Edit->setText(GetMessageText(5, 8017, EditMode == emView ? 72 : 71));
}

int TLibraryProtectionForm::ChosenCurve(const TCurveListControls &curves) const {
  const int row = curves.List->Row();
  return row >= 1 && row <= FCurveRecords->GetCount() ? row : 0;
}

void TLibraryProtectionForm::ShowCurveList(const TCurveListControls &curves) {
  const bool any = FCurveRecords->GetCount() > 0;
  curves.Delete->setEnabled(any && EditMode != emView);
  curves.Edit->setEnabled(any);
  FillCurveGrid(*curves.List);
}

void TLibraryProtectionForm::CurveRowChosen(const TCurveListControls &curves, int row) {
  const bool curve = row >= 1 && row <= FCurveRecords->GetCount();
  curves.Delete->setEnabled(curve && EditMode != emView);
  curves.Edit->setEnabled(curve);
  curves.Add->setText(GetMessageText(5, 8017, curve ? 76 : 69));
}

void TLibraryProtectionForm::CurveListDoubleClicked(const TCurveListControls &curves, const std::function<void()> &edit,
                                                    const std::function<void()> &add) {
  if (ChosenCurve(curves))
    edit();
  else if (curves.Add->isEnabled())
    add();
}

void TLibraryProtectionForm::CurveUnitsChosen(int index, QLabel *logOffsetLabel, QWidget *logOffsetEdit) {
  CurveRecords().SetMode(index + 1);
  ShowLogOffset(logOffsetLabel, logOffsetEdit);
  RefreshGraph();
}

void TLibraryProtectionForm::CurveLogOffsetSet(double value) {
  CurveRecords().SetScaleValue(value);
  RefreshGraph();
}

bool TLibraryProtectionForm::DeleteChosenCurve(const TCurveListControls &curves) {
  const int curve = ChosenCurve(curves);
  if (!curve || !curves.Delete->isEnabled())
    return false;
  FCurveRecords->DeleteRecord(curve - 1);
  return true;
}

void TLibraryProtectionForm::ShowLogOffset(QLabel *label, QWidget *edit) {
  const bool logarithmic = FCurveRecords->Mode() == 1;
  label->setVisible(logarithmic);
  edit->setVisible(logarithmic);
}

void TLibraryProtectionForm::LoadCurveRecords() {
  TLibDBTables own;
  if (!own.OpenLibraryTables(LibraryName(), Library().LibraryFolder(), false, true, false, false))
    return;
  FCurveRecords->LoadFromTable(CurveKeyId, CurveKeyVersion, own.DataTable());
}

void TLibraryProtectionForm::FillCurveGrid(TqvGrid &grid) {
  const int col = grid.Col();
  const int row = grid.Row();
  for (int r = 1; r < grid.RowCount(); ++r)
    grid.SetCellText(0, r, QString());
  grid.SetRowCount(FCurveRecords->GetCount() + 2);
  for (int i = 0; i < FCurveRecords->GetCount(); ++i)
    grid.SetCellFloat(0, i + 1, FCurveRecords->GetRecord(i)->Key);
  if (col >= 0 && row >= 1)
    grid.MoveTo(col, std::min(row, grid.RowCount() - 1));
}

bool TLibraryProtectionForm::EditCurveBlock(int unitsChoice, const QString &axisCaption, const QString &windowCaption,
                                            int n, TMpCurveBlock &block) {
  if (const TprCurveRecord *record = n >= 1 ? FCurveRecords->GetRecord(n - 1) : nullptr)
    block = record->Raw;
  TMPCurveFormParams params;
  params.XAxis.Caption = axisCaption;
  params.XAxis.Logarithmic = unitsChoice != 0;
  params.YAxis.Caption = GetMessageText(5, 8017, 22);
  return ShowMPCurveForm(block, params, windowCaption, EditMode == emView, LibraryName(),
                         KeyTable().FieldByName(QStringLiteral("KEYNAME")).AsString());
}

bool TLibraryProtectionForm::AddMultiPointCurve(int unitsChoice, int n, const QString &axisCaption,
                                                const QString &windowCaption, double value) {
  TMpCurveBlock block;
  if (!EditCurveBlock(unitsChoice, axisCaption, windowCaption, n, block) || EditMode == emView)
    return false;
  if (!FCurveRecords->AddRecord(block, value))
    return false;
  DataTable().FieldByName(QStringLiteral("INTVAL1")).SetAsInteger(FCurveRecords->GetCount());
  return true;
}

bool TLibraryProtectionForm::EditMultiPointCurve(int unitsChoice, int n, const QString &axisCaption,
                                                 const QString &windowCaption) {
  const TprCurveRecord *record = FCurveRecords->GetRecord(n - 1);
  if (!record)
    return false;
  const double value = record->Key;
  TMpCurveBlock block;
  if (!EditCurveBlock(unitsChoice, axisCaption, windowCaption, n, block) || EditMode == emView)
    return false;
  // A curve of the same value is replaced.
  return FCurveRecords->AddRecord(block, value);
}
