#include "interchange/export/forms/NetExportForm.h"

#include "components/pictures/OperationCompleteForm.h"
#include "diagram/NetDiagWin.h"
#include "foundation/ProgramSettings.h"
#include "foundation/Utils.h"
#include "interchange/export/NetExport.h"
#include "interchange/export/NetExportToFile.h"
#include "shell/MainAppWin.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The progress of an export on a progress bar and the status on a label, repainted at once.
class TWidgetProgress : public TExportProgress, public TExportStatus {
public:
  TWidgetProgress(QProgressBar *ABar, QLabel *ALabel) : FBar(ABar), FLabel(ALabel) {}
  void SetMax(int AMax) override {
    if (FBar)
      FBar->setRange(0, std::max(1, AMax));
  }
  void SetPosition(int APosition) override {
    if (!FBar)
      return;
    FBar->setValue(std::min(APosition, FBar->maximum()));
    FBar->repaint();
  }
  void ShowExportStatus(const QString &AText) override {
    if (!FLabel)
      return;
    FLabel->setText(AText);
    FLabel->repaint();
  }

private:
  QProgressBar *FBar;
  QLabel *FLabel;
};

} // namespace

TForm_NetExport::TForm_NetExport(QWidget *AOwner) : QDialog(AOwner) {
  setObjectName(QStringLiteral("Form_NetExport"));
  setWindowTitle(QStringLiteral("Export Network"));
  auto *layout = new QVBoxLayout(this);
  Gb_LibOptions = new QGroupBox(QStringLiteral("Library Export Options"), this);
  Gb_LibOptions->setObjectName(QStringLiteral("Gb_LibOptions"));
  MakeExportFormParts(*this, *layout, Gb_LibOptions);
  connect(But_Select, &QPushButton::clicked, this, &TForm_NetExport::But_SelectClick);
  connect(But_OK, &QPushButton::clicked, this, &TForm_NetExport::But_OKClick);
  connect(But_Close, &QPushButton::clicked, this, &QDialog::reject);
  FormCreate();
}

void TForm_NetExport::FormCreate() {
  adjustSize();
  FullHeight = sizeHint().height();
  FilterIndex = 1;
  CurrentExt = QStringLiteral(".csv");
  IsSvg = false;
  IsHtm = false;
}

void TForm_NetExport::Setup(int ANetId, int AStateId, const QString &ADbName, const QString &ADbFolder) {
  SetOutputFile(AddTrailingBackslash(ADbFolder) + ADbName + QStringLiteral("_%1_%2.csv").arg(ANetId).arg(AStateId));
  FNetId = ANetId;
  FStateId = AStateId;
  FDbName = ADbName;
  FDbFolder = ADbFolder;
}

void TForm_NetExport::SetOutputFile(const QString &AName) {
  Ed_OutFile->setText(AName);
  Ed_OutFile->setToolTip(AName);
  const QString suffix = QFileInfo(AName).suffix();
  CurrentExt = suffix.isEmpty() ? QString() : u'.' + suffix;
  IsSvg = CurrentExt.compare(QLatin1String(".svg"), Qt::CaseInsensitive) == 0;
  IsHtm = CurrentExt.compare(QLatin1String(".htm"), Qt::CaseInsensitive) == 0;
  Gb_LibOptions->setVisible(!IsSvg && !IsHtm);
  adjustSize();
}

void TForm_NetExport::showEvent(QShowEvent *AEvent) {
  QDialog::showEvent(AEvent);
  if (FShown)
    return;
  FShown = true;
  // The dialog opens with the file choice.
  QMetaObject::invokeMethod(this, &TForm_NetExport::But_SelectClick, Qt::QueuedConnection);
}

void TForm_NetExport::But_SelectClick() {
  QString fileName;
  if (SelectExportFile(*this,
                       QStringLiteral("CSV (Comma delimited) File (*.csv)|*.csv|XML Document (*.xml)|*.xml|SVG (Scalable "
                                      "vector graphics) File (*.svg)|*.svg|Web Formatted Data Table (*.htm)|*.htm"),
                       FilterIndex, CurrentExt, fileName))
    SetOutputFile(fileName);
}

void TForm_NetExport::But_OKClick() {
  for (QPushButton *button : {But_OK, But_Select, But_Close})
    button->setEnabled(false);
  setCursor(Qt::WaitCursor);
  // The dialog closes after the export, whether it succeeded or not; a failure then goes to
  // the caller's error report.
  struct TRestore {
    TForm_NetExport &Form;
    ~TRestore() {
      Form.unsetCursor();
      Form.But_Close->setEnabled(true);
      Form.accept();
    }
  } restore{*this};
  RunExport();
}

void TForm_NetExport::RunExport() {
  TNetExportOptions options;
  options.IncKeyIdAndVersion = Chk_IncKeyIDandVersion->isChecked();
  options.IncMemo = Chk_IncMemo->isChecked();
  options.IncDocList = Chk_IncDocList->isChecked();
  if (IsSvg || IsHtm)
    options = {false, true, false};
  options.ShowComplete = true;
  options.IncludeTableInfo = IsSvg || IsHtm;
  TWidgetProgress progress(ProgressBar, Lab_Progress);
  ExportNetworkToFile(FNetId, FStateId, FDbName, FDbFolder, Ed_OutFile->text(), &progress, &progress, options);
}

void ShowNetExportForm(int ANetId, int AStateId, const QString &ADbName, const QString &ADbFolder) {
  TForm_NetExport form(QApplication::activeWindow());
  form.Setup(ANetId, AStateId, ADbName, ADbFolder);
  form.exec();
}

void InstallNetworkExport(TMainAppWin &AMainWindow) {
  AMainWindow.HandOvers.ShowNetworkExport = ShowNetExportForm;
  SetExportCompleteWindow([](const QString &AFileName) { ShowExportComplete(AFileName); });
  DiagramWindowHooks().WriteExportData = [](TNetDiagWin &AWindow, const QString &AFileName, bool ATableInfo) {
    QLabel *label = AWindow.MainWindow().findChild<QLabel *>(QStringLiteral("ProgressLabel"));
    QProgressBar *bar = AWindow.MainWindow().findChild<QProgressBar *>(QStringLiteral("ProgressBar1"));
    TWidgetProgress progress(bar, label);
    progress.ShowExportStatus(QStringLiteral("Exporting"));
    if (bar) {
      bar->setRange(0, 100);
      bar->show();
    }
    struct THide {
      QLabel *Label;
      QProgressBar *Bar;
      ~THide() {
        if (Label)
          Label->clear();
        if (Bar)
          Bar->setValue(0);
      }
    } hide{label, bar};
    TNetExportOptions options;
    options.ShowComplete = true;
    options.IncludeTableInfo = ATableInfo;
    ExportNetworkToFile(AWindow.NetworkID(), AWindow.DataStateID(), ProgramSettings.NetworkDB,
                        ProgramSettings.NetDBPath, AFileName, &progress, &progress, options);
  };
}
