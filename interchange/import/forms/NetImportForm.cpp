#include "interchange/import/forms/NetImportForm.h"

#include "foundation/MessageBoxes.h"
#include "foundation/ProgramSettings.h"
#include "foundation/Utils.h"
#include "interchange/import/LibImport.h"
#include "interchange/import/forms/CoordCalculatorForm.h"
#include "interchange/import/network/CoordCalculatorInterface.h"
#include "interchange/import/network/NetImport.h"
#include "netdb/forms/DBLoadForm.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>

TFrm_NetImportCsv::TFrm_NetImportCsv(QWidget *AParent) : TFrm_Import(AParent, QStringLiteral("Frm_NetImportCsv")) {
  setWindowTitle(QStringLiteral("Import Network"));
  FLab_OutFile->setText(QStringLiteral("File containing your network data:"));
  FEd_Selection->setToolTip(QStringLiteral("The library in which the network's library data will be placed."));
  Chk_IncGraphicData = new QCheckBox(QStringLiteral("Network data includes graphical information."), this);
  Chk_IncGraphicData->setObjectName(QStringLiteral("Chk_IncGraphicData"));
  Chk_IncGraphicData->setChecked(true);
  if (auto *grid = qobject_cast<QGridLayout *>(FEd_InFile->parentWidget()->layout()))
    grid->addWidget(Chk_IncGraphicData, grid->rowCount(), 0, 1, 2);
  FormCreate();
}

void TFrm_NetImportCsv::FormCreate(const QStringList &AArguments) {
  Chk_IncGraphicData->setEnabled(HasCommandLineSwitch(QStringLiteral("vortel"), AArguments.mid(1)));
}

std::function<std::unique_ptr<TCoordCalculatorInterface>(const QString &, const QString &, const QString &)> &
TFrm_NetImportCsv::CoordCalculatorFactory() {
  static std::function<std::unique_ptr<TCoordCalculatorInterface>(const QString &, const QString &, const QString &)>
      factory = [](const QString &file, const QString &folder, const QString &name) {
        return std::make_unique<TCoordCalculatorInterface>(file, folder, name);
      };
  return factory;
}

void TFrm_NetImportCsv::But_OKClick() {
  TFrm_ImportConvert::But_OKClick();
  const TLibImportOutput output = ImportOutput();
  for (QWidget *control : std::initializer_list<QWidget *>{FEd_InFile, FBut_Browse, FBut_Selection, FBut_OK, FBut_Close,
                                                           FBut_Settings, Chk_IncGraphicData})
    control->setProperty("kavroWasEnabled", control->isEnabled());
  for (QWidget *control : std::initializer_list<QWidget *>{FEd_InFile, FBut_Browse, FBut_Selection, FBut_OK, FBut_Close,
                                                           FBut_Settings, Chk_IncGraphicData})
    control->setEnabled(false);
  bool madeCalculator = false;
  bool imported = false;
  auto importer = std::make_unique<TNetImport>();
  try {
    importer->Load(FEd_InFile->text(), ProgramSettings.NetworkDB.Text(), &output, FLibFolder, FLibName,
                   ProgramSettings.NetDBPath.Text());
    importer->ValidateData();
    if (!Chk_IncGraphicData->isChecked()) {
      TCoordCalculatorInterface::Current() = CoordCalculatorFactory()(FEd_InFile->text(), FLibFolder, FLibName);
      madeCalculator = true;
      TCoordCalculatorInterface::Current()->CalculateLayout(*importer, output);
    }
    importer->ValidateGraphics();
    CreateImportedNetwork(*importer);
    Imported = {importer->NetworkId(), TNetImport::DataStateId, importer->GetNetworkName(), importer->GetStateName()};
    imported = true;
  } catch (const ENetImport &e) {
    FMemo->appendPlainText(e.Message());
    ShowInfoMessage(QStringLiteral("Errors were encountered importing your network.Please refer to the memo for further "
                                   "information."));
    RememberErrorFile(FEd_InFile->text());
  } catch (const ELibImport &e) {
    FMemo->appendPlainText(e.Message());
    ShowInfoMessage(QStringLiteral("Errors were encountered importing your library data.Please refer to the memo for "
                                   "further information."));
    RememberErrorFile(importer->LibraryFilePath());
  } catch (const Exception &e) {
    FMemo->appendPlainText(e.Message());
    ShowAdviseIssueError(QStringLiteral("TFrm_NetImportCsv.But_OKClick"), QStringLiteral("Error importing network"),
                         e.Message());
  } catch (const std::exception &e) {
    FMemo->appendPlainText(QString::fromLocal8Bit(e.what()));
    ShowAdviseIssueError(QStringLiteral("TFrm_NetImportCsv.But_OKClick"), QStringLiteral("Error importing network"),
                         QString::fromLocal8Bit(e.what()));
  }
  if (!imported && madeCalculator)
    TCoordCalculatorInterface::Current().reset();
  for (QWidget *control : std::initializer_list<QWidget *>{FEd_InFile, FBut_Browse, FBut_Selection, FBut_OK, FBut_Close,
                                                           FBut_Settings, Chk_IncGraphicData})
    control->setEnabled(control->property("kavroWasEnabled").toBool());
  FLab_PBar->setText(QStringLiteral("Progress:"));
  FPBar->setValue(0);
  importer.reset();
  if (imported)
    accept();
}

void CreateImportedNetwork(TNetImport &AImport) {
  TDBLoadForm loader;
  try {
    AImport.CreateAndWrite(loader);
  } catch (const ENetImport &) {
    throw;
  } catch (const Exception &e) {
    throw ENetImport(e.Message());
  }
}

bool ShowNetImportCsv(TMainAppWin::TNetworkStateNames &AImported) {
  TFrm_NetImportCsv window(MainAppWindow());
  if (window.exec() != QDialog::Accepted)
    return false;
  AImported = window.Imported;
  return true;
}

void InstallNetworkImport(TMainAppWin &AMain) {
  AMain.HandOvers.ShowNetImportCsv = &ShowNetImportCsv;
  InstallCoordCalculation(AMain);
  TNetImport::AskLibraryFile() = [](const QString &folder, const QString &name) {
    return QFileDialog::getOpenFileName(MainAppWindow(), QStringLiteral("Locate library data file ") + name, folder,
                                        QStringLiteral("CSV (Comma Separated Value) Files (*.csv)"));
  };
}
