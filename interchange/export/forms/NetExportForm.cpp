#include "interchange/export/forms/NetExportForm.h"

#include "components/FormStatePersist.h"
#include "components/pictures/OperationCompleteForm.h"
#include "components/pictures/qvDialogs.h"
#include "diagram/NetDiagWin.h"
#include "foundation/ProgramSettings.h"
#include "foundation/Utils.h"
#include "interchange/export/NetExport.h"
#include "interchange/export/NetExportToFile.h"
#include "shell/MainAppWin.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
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

QCheckBox *CheckBox(QWidget *AParent, const char *AName, const char *ACaption) {
  auto *box = new QCheckBox(QString::fromLatin1(ACaption), AParent);
  box->setObjectName(QString::fromLatin1(AName));
  box->setChecked(true);
  return box;
}

struct TPersistedBox {
  const char *Value;
  QCheckBox *TForm_NetExport::*Box;
};
constexpr TPersistedBox PersistedBoxes[] = {{"IncKeyIDandVersion", &TForm_NetExport::Chk_IncKeyIDandVersion},
                                            {"IncMemo", &TForm_NetExport::Chk_IncMemo},
                                            {"IncDocList", &TForm_NetExport::Chk_IncDocList}};

} // namespace

TForm_NetExport::TForm_NetExport(QWidget *AOwner) : QDialog(AOwner) {
  setObjectName(QStringLiteral("Form_NetExport"));
  setWindowTitle(QStringLiteral("Export Network"));
  auto *layout = new QVBoxLayout(this);
  auto *grid = new QGridLayout;
  Lab_OutFile = new QLabel(QStringLiteral("Output File:"), this);
  Lab_OutFile->setObjectName(QStringLiteral("Lab_OutFile"));
  Ed_OutFile = new QLineEdit(this);
  Ed_OutFile->setObjectName(QStringLiteral("Ed_OutFile"));
  Ed_OutFile->setReadOnly(true);
  Ed_OutFile->setMinimumWidth(360);
  But_Select = new QPushButton(QStringLiteral("Select..."), this);
  But_Select->setObjectName(QStringLiteral("But_Select"));
  Lab_Progress = new QLabel(QStringLiteral("Progress:"), this);
  Lab_Progress->setObjectName(QStringLiteral("Lab_Progress"));
  ProgressBar = new QProgressBar(this);
  ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
  ProgressBar->setRange(0, 100);
  ProgressBar->setValue(0);
  grid->addWidget(Lab_OutFile, 0, 0);
  grid->addWidget(Ed_OutFile, 0, 1);
  grid->addWidget(But_Select, 0, 2);
  grid->addWidget(Lab_Progress, 1, 0);
  grid->addWidget(ProgressBar, 1, 1, 1, 2);
  layout->addLayout(grid);
  Gb_LibOptions = new QGroupBox(QStringLiteral("Library Export Options"), this);
  Gb_LibOptions->setObjectName(QStringLiteral("Gb_LibOptions"));
  auto *options = new QVBoxLayout(Gb_LibOptions);
  Chk_IncKeyIDandVersion = CheckBox(Gb_LibOptions, "Chk_IncKeyIDandVersion", "Include Key ID and Version Number");
  Chk_IncMemo = CheckBox(Gb_LibOptions, "Chk_IncMemo", "Include Memo");
  Chk_IncDocList = CheckBox(Gb_LibOptions, "Chk_IncDocList", "Include Document List");
  for (QCheckBox *box : {Chk_IncKeyIDandVersion, Chk_IncMemo, Chk_IncDocList})
    options->addWidget(box);
  layout->addWidget(Gb_LibOptions);
  auto *buttons = new QHBoxLayout;
  But_OK = new QPushButton(QStringLiteral("&OK"), this);
  But_OK->setObjectName(QStringLiteral("But_OK"));
  But_OK->setDefault(true);
  But_Close = new QPushButton(QStringLiteral("&Close"), this);
  But_Close->setObjectName(QStringLiteral("But_Close"));
  buttons->addStretch();
  buttons->addWidget(But_OK);
  buttons->addWidget(But_Close);
  layout->addLayout(buttons);
  layout->setSizeConstraint(QLayout::SetFixedSize);
  connect(But_Select, &QPushButton::clicked, this, &TForm_NetExport::But_SelectClick);
  connect(But_OK, &QPushButton::clicked, this, &TForm_NetExport::But_OKClick);
  connect(But_Close, &QPushButton::clicked, this, &QDialog::reject);
  FormStatePersist1 = new TFormStatePersist(this);
  FormStatePersist1->Resize = false;
  FormStatePersist1->AutoCenterInOwner = true;
  FormStatePersist1->OnRestoreExtraData = [this](TFormStatePersist &persist) {
    for (const TPersistedBox &b : PersistedBoxes)
      (this->*b.Box)->setChecked(persist.ReadValue(QString::fromLatin1(b.Value), true));
  };
  FormStatePersist1->OnSaveExtraData = [this](TFormStatePersist &persist) {
    for (const TPersistedBox &b : PersistedBoxes)
      persist.WriteValue(QString::fromLatin1(b.Value), (this->*b.Box)->isChecked());
  };
  FormStatePersist1->Loaded();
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
  TqvSaveDialog dialog(this);
  dialog.SetFilter(QStringLiteral("CSV (Comma delimited) File (*.csv)|*.csv|XML Document (*.xml)|*.xml|SVG (Scalable "
                                  "vector graphics) File (*.svg)|*.svg|Web Formatted Data Table (*.htm)|*.htm"));
  dialog.SetFilterIndex(FilterIndex);
  dialog.SetDefaultExt(CurrentExt.mid(1));
  const QFileInfo current(Ed_OutFile->text());
  dialog.setDirectory(current.absolutePath());
  dialog.SetFileName(current.fileName());
  if (!dialog.Execute())
    return;
  SetOutputFile(dialog.FileName());
  FilterIndex = dialog.FilterIndex();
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
