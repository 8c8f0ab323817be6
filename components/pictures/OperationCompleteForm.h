#pragma once

#include <QDialog>

class QLabel;
class TqvEllipsisLabel;

// The notice shown after an operation has written a file: offers to open its folder.
class TFrm_OperationComplete : public QDialog {
  Q_OBJECT
public:
  explicit TFrm_OperationComplete(const QString &AFileName, QWidget *AOwner = nullptr);
  const QString &FileName() const { return FFileName; }

public slots:
  void But_OpenFolderClick();

protected:
  void SetTexts(const QString &ACaption, const QString &AText);
  QLabel *FLab_Heading;
  QLabel *FLab_Text;
  TqvEllipsisLabel *FLab_FileName;
  QString FFileName;
};

// The notice after an export: the file can also be opened with its program.
class TFrm_ExportComplete : public TFrm_OperationComplete {
  Q_OBJECT
public:
  explicit TFrm_ExportComplete(const QString &AFileName, QWidget *AOwner = nullptr);

public slots:
  void But_OpenClick();
};

void ShowExportComplete(const QString &AFileName);
