#pragma once

#include "interchange/export/forms/ExportFormParts.h"

#include <QDialog>

class QGroupBox;
class TMainAppWin;

// The "Export Network" dialog of the network selection window: the file to write (its
// extension chooses the kind), the library options, and the progress of the export.
class TForm_NetExport : public QDialog, public TExportFormParts {
  Q_OBJECT
public:
  explicit TForm_NetExport(QWidget *AOwner = nullptr);

  QGroupBox *Gb_LibOptions;

  void Setup(int ANetId, int AStateId, const QString &ADbName, const QString &ADbFolder);
  void SetOutputFile(const QString &AName);
  void RunExport();

  int FullHeight = 0;
  int FilterIndex = 1;
  QString CurrentExt = QStringLiteral(".csv");
  bool IsSvg = false;
  bool IsHtm = false;

public slots:
  void FormCreate();
  void But_SelectClick();
  void But_OKClick();

protected:
  void showEvent(QShowEvent *AEvent) override;

private:
  int FNetId = 0;
  int FStateId = 0;
  QString FDbName;
  QString FDbFolder;
  bool FShown = false;
};

void ShowNetExportForm(int ANetId, int AStateId, const QString &ADbName, const QString &ADbFolder);

// Installs the network export where the program reaches it: the diagram window's data
// export, the explorer's Export, and the export-complete window.
void InstallNetworkExport(TMainAppWin &AMainWindow);
