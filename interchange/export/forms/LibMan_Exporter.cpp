#include "interchange/export/forms/LibMan_Exporter.h"

#include "foundation/ElementTypes.h"
#include "foundation/MessageTable.h"
#include "foundation/Utils.h"
#include "interchange/export/ExportLibKeyList.h"
#include "interchange/export/forms/LibExportForm.h"
#include "library/core/CbTuList.h"
#include "network/Switch.h"
#include "shell/MainAppWin.h"

#include <QApplication>
#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <limits>

namespace {

// The kinds the export window refuses: those of a type code from the given subclass up.
struct TRefusedKind {
  int TypeCode;
  int FromSubClass;
};
constexpr int AnySubClass = std::numeric_limits<int>::min();
constexpr TRefusedKind RefusedKinds[] = {
    {tcShunt, 21}, {tcAvr, AnySubClass}, {tcGovernor, AnySubClass}, {tcWindTurbineModel, AnySubClass}};

} // namespace

TFrm_LibManExporter::TFrm_LibManExporter(QWidget *owner) : TLibManKeyPicker(lmExporter, owner) {
  setObjectName(QStringLiteral("Frm_LibManExporter"));
  setWindowTitle(QStringLiteral("Library Key Export Facility"));
  setMinimumWidth(540);
  ButtonMemo->setText(GetMessageText(5, 8001, 103));
  ButtonMemo->setEnabled(false);
  Lab_SelCount = new QLabel(SelectedKeyCountText(0), this);
  Lab_SelCount->setObjectName(QStringLiteral("Lab_SelCount"));
  QPalette blue = Lab_SelCount->palette();
  blue.setColor(QPalette::WindowText, Qt::blue);
  Lab_SelCount->setPalette(blue);
  // On a line of its own above the buttons, so that the count is read whole at any width.
  auto *form = static_cast<QBoxLayout *>(layout());
  form->insertWidget(form->indexOf(Panel3), Lab_SelCount);
  Tim_SelCount = new QTimer(this);
  Tim_SelCount->setObjectName(QStringLiteral("Tim_SelCount"));
  Tim_SelCount->setInterval(500);
  connect(Tim_SelCount, &QTimer::timeout, this, &TFrm_LibManExporter::Tim_SelCountTimer);
  Tim_SelCount->start();
}

TFrm_LibManExporter::~TFrm_LibManExporter() = default;

bool TFrm_LibManExporter::AcceptKeyKind(int typeCode, int subClass) {
  for (const TRefusedKind &kind : RefusedKinds)
    if (kind.TypeCode == typeCode && subClass >= kind.FromSubClass)
      return false;
  return true;
}

void TFrm_LibManExporter::Tim_SelCountTimer() {
  UpdateSharedKeySelection();
  const int count = SharedKeySelection().Count();
  Lab_SelCount->setText(SelectedKeyCountText(count));
  ButtonMemo->setEnabled(count > 0);
}

void TFrm_LibManExporter::AddTripUnitsOfSelectedBreakers() {
  TCbTuList tripUnits(LibraryFolder(), LibraryName());
  for (const TSelectedLibKey &key : SharedKeySelection().Entries()) {
    if (key.TypeCode != tcSwitch || !TSwitch::IsBreakerSwitchType(key.SubClass))
      continue;
    tripUnits.Open(key.KeyId, key.KeyVersion);
    for (tripUnits.First(); !tripUnits.Eof(); tripUnits.Next())
      AddKeyToSelection(tcProtectionDevice, tripUnits.GetSubclass(), tripUnits.GetKeyName(),
                        tripUnits.GetCurrentVersion(), tripUnits.GetKeyID());
  }
}

void TFrm_LibManExporter::ButtonMemoClick() {
  UpdateSharedKeySelection();
  AddTripUnitsOfSelectedBreakers();
  TExport_LibKeyList keys;
  for (const TSelectedLibKey &key : SharedKeySelection().Entries())
    keys.AddKey({key.TypeCode, key.SubClass, key.KeyId, key.KeyVersion, key.KeyName});
  if (ShowLibExportForm(LibraryName(), LibraryFolder(), keys))
    close();
}

void ShowLibManExporter(const QString &name, const QString &folder) {
  TFrm_LibManExporter window(QApplication::activeWindow());
  window.SetLibraryPath(AddTrailingBackslash(folder) + name);
  if (window.LoadWindow())
    window.exec();
}

void InstallLibraryKeyExport(TMainAppWin &main) { main.HandOvers.ShowLibManExporter = &ShowLibManExporter; }
