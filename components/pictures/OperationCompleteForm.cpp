/*
 * Tells the user which file an operation has just written and offers to act on it. The base
 * constructor builds the whole dialog, texts and button row included; the export form then
 * replaces the texts and adds a button of its own to that row. The action buttons finish by
 * accepting the dialog, while Close rejects it. ShowExportComplete runs the export form modally
 * and returns once it has been closed.
 */
#include "components/pictures/OperationCompleteForm.h"

#include "components/qvLabels.h"
#include "foundation/Utils.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

TFrm_OperationComplete::TFrm_OperationComplete(const QString &AFileName, QWidget *AOwner)
    : QDialog(AOwner), FLab_Heading(new QLabel(this)), FLab_Text(new QLabel(this)),
      FLab_FileName(new TqvEllipsisLabel(this)), FFileName(AFileName) {
  setObjectName(QStringLiteral("Frm_OperationComplete"));
  FLab_Heading->setObjectName(QStringLiteral("Lab_Heading"));
  FLab_Text->setObjectName(QStringLiteral("Lab_Text"));
  FLab_FileName->setObjectName(QStringLiteral("Lab_FileName"));
  FLab_FileName->SetEllipsisStyle(esPath);
  FLab_FileName->SetCaption(AFileName);
  SetTexts(QStringLiteral("Operation Complete"), QStringLiteral("Your operation has created this file..."));
  auto *layout = new QVBoxLayout(this);
  layout->addWidget(FLab_Heading);
  layout->addWidget(FLab_Text);
  layout->addWidget(FLab_FileName);
  auto *buttons = new QHBoxLayout;
  // The export form looks this row up by its object name, so a new name here has to be given there
  // too.
  buttons->setObjectName(QStringLiteral("Buttons"));
  auto *openFolder = new QPushButton(QStringLiteral("&Open Folder"), this);
  openFolder->setObjectName(QStringLiteral("But_OpenFolder"));
  auto *close = new QPushButton(QStringLiteral("&Close"), this);
  close->setObjectName(QStringLiteral("But_Close"));
  buttons->addStretch();
  buttons->addWidget(openFolder);
  buttons->addWidget(close);
  layout->addLayout(buttons);
  connect(openFolder, &QPushButton::clicked, this, &TFrm_OperationComplete::But_OpenFolderClick);
  connect(close, &QPushButton::clicked, this, &QDialog::reject);
}

void TFrm_OperationComplete::SetTexts(const QString &ACaption, const QString &AText) {
  setWindowTitle(ACaption);
  FLab_Heading->setText(ACaption);
  FLab_Text->setText(AText);
}

void TFrm_OperationComplete::But_OpenFolderClick() {
  ShowInExplorer(FFileName, true);
  accept();
}

TFrm_ExportComplete::TFrm_ExportComplete(const QString &AFileName, QWidget *AOwner)
    : TFrm_OperationComplete(AFileName, AOwner) {
  setObjectName(QStringLiteral("Frm_ExportComplete"));
  SetTexts(QStringLiteral("Export Complete"), QStringLiteral("Your data has been saved to this file..."));
  auto *open = new QPushButton(QStringLiteral("&Open"), this);
  open->setObjectName(QStringLiteral("But_Open"));
  // The row begins with a stretch at index 0, so index 1 puts the button right after it: Open,
  // Open Folder, Close. Without the row the button would belong to the dialog but to no layout.
  if (auto *buttons = findChild<QHBoxLayout *>(QStringLiteral("Buttons")))
    buttons->insertWidget(1, open);
  connect(open, &QPushButton::clicked, this, &TFrm_ExportComplete::But_OpenClick);
}

void TFrm_ExportComplete::But_OpenClick() {
  OpenWithAssociatedApp(FFileName);
  accept();
}

void ShowExportComplete(const QString &AFileName) {
  TFrm_ExportComplete form(AFileName);
  form.exec();
}
