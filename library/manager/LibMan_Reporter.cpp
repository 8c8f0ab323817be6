#include "library/manager/LibMan_Reporter.h"

#include "foundation/MessageTable.h"
#include "foundation/Utils.h"
#include "library/manager/LibPrinting.h"

#include <QApplication>
#include <QPushButton>
#include <QTreeWidget>

TFrm_LibManReporter::TFrm_LibManReporter(QWidget *owner) : TLibManKeyPicker(lmReporter, owner) {
  setObjectName(QStringLiteral("Frm_LibManReporter"));
  ResetLibraryPrintEngine();
  setWindowTitle(GetMessageText(5, 8001, 105));
  ButtonMemo->setText(GetMessageText(5, 8001, 23));
  ButtonMemo->setEnabled(false);
  connect(Listview1, &QTreeWidget::itemSelectionChanged, this, &TFrm_LibManReporter::ListView1Change);
}

TFrm_LibManReporter::~TFrm_LibManReporter() = default;

void TFrm_LibManReporter::ListView1Change() {
  ButtonMemo->setEnabled(SharedKeySelection().Count() > 0 || !Listview1->selectedItems().isEmpty());
}

void TFrm_LibManReporter::ButtonDuplicateClick() {
  TLibManKeyPicker::ButtonDuplicateClick();
  ButtonMemo->setEnabled(false);
}

void TFrm_LibManReporter::ButtonMemoClick() {
  UpdateSharedKeySelection();
  QList<int> keyIds;
  for (const TSelectedLibKey &key : SharedKeySelection().Entries())
    keyIds << key.KeyId;
  PrintLibraryKeys(LibraryName(), LibraryFolder(), keyIds, 1, this);
}

void TFrm_LibManReporter::FormClose() { CloseLibraryPrintPreview(); }

void TFrm_LibManReporter::closeEvent(QCloseEvent *event) {
  FormClose();
  TLibManKeyPicker::closeEvent(event);
}

void TFrm_LibManReporter::done(int result) {
  FormClose();
  TLibManKeyPicker::done(result);
}

void ShowLibManReporter(const QString &name, const QString &folder) {
  TFrm_LibManReporter window(QApplication::activeWindow());
  window.SetLibraryPath(AddTrailingBackslash(folder) + name);
  if (window.LoadWindow())
    window.exec();
}
