#pragma once

#include "interchange/import/forms/ImportForm.h"
#include "shell/MainAppWin.h"

#include <QCoreApplication>
#include <QStringList>

#include <functional>
#include <memory>

class QCheckBox;
class TCoordCalculatorInterface;
class TNetImport;

// "Import Network": turns a network import file and its library file into a new network,
// all or nothing.
class TFrm_NetImportCsv : public TFrm_Import {
public:
  explicit TFrm_NetImportCsv(QWidget *AParent = nullptr);
  // The graphics box may be cleared only when the command line holds the switch "vortel".
  void FormCreate(const QStringList &AArguments = QCoreApplication::arguments());
  void But_OKClick() override;

  QCheckBox *Chk_IncGraphicData;
  // The new network, once OK has imported it.
  TMainAppWin::TNetworkStateNames Imported;

  // Makes the layout calculator for a file without graphics: (input file, library folder,
  // library name); the program's own calculator library unless replaced.
  static std::function<std::unique_ptr<TCoordCalculatorInterface>(const QString &, const QString &, const QString &)> &
  CoordCalculatorFactory();
};

bool ShowNetImportCsv(TMainAppWin::TNetworkStateNames &AImported);

// Creates a new network of the current database and writes the import into it; any failure
// is raised as ENetImport.
void CreateImportedNetwork(TNetImport &AImport);

// The File menu's network import command, and the file dialog that finds a library file
// the header names but that is not beside the network file.
void InstallNetworkImport(TMainAppWin &AMain);
