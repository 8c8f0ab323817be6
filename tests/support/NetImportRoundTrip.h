#pragma once

#include "foundation/LibDBTables.h"
#include "interchange/export/forms/NetExportForm.h"
#include "interchange/import/forms/ImportForm.h"
#include "interchange/import/forms/NetImportForm.h"
#include "shell/MainAppWin.h"
#include "tests/support/ModalDialogs.h"

#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>

// A network carried through a network import file: written by the export form and read back
// through File > Import > CSV as a new network, as a user does it.

// Exports a state of a network of a network database to a file with the export form, the
// keys without their ids (for a library of their own); the library file is written beside it.
inline void ExportNetworkThroughForm(int net, int state, const QString &dbName, const QString &dbFolder,
                                     const QString &file) {
  TForm_NetExport form;
  form.Setup(net, state, dbName, dbFolder);
  form.SetOutputFile(file);
  form.Chk_IncKeyIDandVersion->setChecked(false);
  TModalDialogAnswerer closeCompletion;
  form.But_OKClick();
}

// Runs File > Import > CSV on a file, the window first set up by `prepare`; the lines the
// window was left showing, empty when it closed on success (the new network then open in the
// active window).
inline QStringList RunNetworkImportMenu(TMainAppWin &main, const QString &file,
                                        const std::function<void(TFrm_NetImportCsv &)> &prepare = {}) {
  QStringList memo;
  TModalDialogAnswerer answerer([&](QDialog &dialog) {
    auto *form = dynamic_cast<TFrm_NetImportCsv *>(&dialog);
    if (!form)
      return;
    if (prepare)
      prepare(*form);
    form->Ed_InFile()->setText(file);
    form->findChild<QPushButton *>(QStringLiteral("But_Selection"))->click();
    form->But_OK()->click();
    if (form->isVisible()) {
      memo = form->Memo()->toPlainText().split('\n');
      form->findChild<QPushButton *>(QStringLiteral("But_Close"))->click();
    }
  });
  main.RunCommand(QStringLiteral("m_1_32"));
  return memo;
}

// Imports a file through File > Import > CSV as a new network, its keys into a new library
// `libName` made in `libFolder`; what RunNetworkImportMenu gives. The caller puts
// TFrm_Import::SelectOrCreateLibrary back.
inline QStringList ImportNetworkThroughMenu(TMainAppWin &main, const QString &file, const QString &libName,
                                            const QString &libFolder) {
  QDir().mkpath(libFolder);
  CreateLibraryDatabase(libName, libFolder + "/", QStringLiteral("Round trip"), 13);
  TFrm_Import::SelectOrCreateLibrary() = [=](QString &name, QString &folder) {
    name = libName;
    folder = libFolder;
    return true;
  };
  return RunNetworkImportMenu(main, file);
}

// The columns a network import file carries of each kind of element; a key is carried by its
// name (the copy's library numbers its keys anew).
inline const std::map<int, QStringList> &NetImportCarriedColumns() {
  static const QStringList branch{"BUSBAR1", "BUSBAR2", "LIBKEY1", "DESCRIPTION", "GR.RES2XCOORD",
                                  "GR.RES2YCOORD", "GR.LINESECTIONS", "GR.LINEARRAY"};
  static const QStringList device{"PARENTSEQ", "BUSBAR1", "DESCRIPTION", "LIBKEY1", "INTVAL1", "INTVAL2"};
  static const std::map<int, QStringList> columns{
      {1, {"REALVAL1", "REALVAL2", "REALVAL3", "REALVAL4", "INTVAL1", "INTVAL2", "REALVAL5", "REALVAL6", "LIBKEY1",
           "DESCRIPTION", "GR.XCOORD", "GR.YCOORD", "GR.WIDTH", "GR.HEIGHT", "GR.IDXCOORD", "GR.IDYCOORD", "GR.ID_SHOWN"}},
      {2, branch + QStringList{"REALVAL1", "INTVAL1"}},
      {3, branch + QStringList{"REALVAL1", "INTVAL1", "INTVAL3"}},
      {14, branch + QStringList{"INTVAL1", "INTVAL2", "GR.STYLE"}},
      {10, QStringList{"BUSBAR1", "BUSBAR2", "DESCRIPTION", "REALVAL1", "REALVAL2", "REALVAL3", "REALVAL4",
                       "REALVAL5", "REALVAL6", "REALVAL7", "REALVAL8", "INTVAL1", "INTVAL2", "GR.LINESECTIONS",
                       "GR.LINEARRAY", "GR.STYLE"}},
      {4, {"LIBKEY1", "DESCRIPTION", "INTVAL1", "INTVAL2", "INTVAL3", "GR.ORIENTATION"}},
      {41, {"PARENTSEQ", "BUSBAR1", "REALVAL1", "INTVAL1", "GR.LINESECTIONS", "GR.LINEARRAY"}},
      {42, {"PARENTSEQ", "BUSBAR1", "REALVAL1", "INTVAL1", "GR.LINESECTIONS", "GR.LINEARRAY"}},
      {5, {"PARENTSEQ", "BUSBAR1", "BUSBAR2", "REALVAL1", "REALVAL2", "INTVAL1", "INTVAL3", "LIBKEY1"}},
      {6, {"PARENTSEQ", "BUSBAR1", "DESCRIPTION", "INTVAL1", "INTVAL2", "INTVAL3", "REALVAL1", "REALVAL2", "REALVAL3",
           "REALVAL4", "REALVAL5", "REALVAL6", "REALVAL7", "REALVAL8", "INTVAL4", "INTVAL5", "LIBKEY1"}},
      {11, device + QStringList{"REALVAL1", "REALVAL2", "REALVAL3", "REALVAL4", "REALVAL5", "REALVAL6", "REALVAL7",
                                "REALVAL8", "INTVAL4", "INTVAL5", "GR.IDXCOORD", "GR.IDYCOORD"}},
      {7, {"BUSBAR1", "LIBKEY1", "LIBKEY2", "DESCRIPTION", "REALVAL1", "INTVAL1", "INTVAL2"}},
      {8, {"BUSBAR1", "LIBKEY1", "DESCRIPTION", "REALVAL1", "REALVAL2", "REALVAL3", "REALVAL4", "REALVAL5", "INTVAL1",
           "INTVAL2", "INTVAL4", "INTVAL6", "INTVAL16"}},
      {9, {"BUSBAR1", "LIBKEY1", "DESCRIPTION", "REALVAL1", "INTVAL1", "INTVAL2", "INTVAL3"}}};
  return columns;
}
