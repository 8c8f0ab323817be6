// The main window's commands that open the block palette, the zoom window, a block results
// file and the option dialogs.
#include "blox/BlockRes.h"
#include "blox/DiagramProperties.h"
#include "blox/DiagramWindow.h"
#include "blox/FrmBlockPallete.h"
#include "blox/FrmConnectionProperties.h"
#include "blox/MainForm.h"
#include "blox/UserOptionDialogs.h"
#include "blox/UserOptions.h"
#include "blox/Zoomwins.h"
#include "blox/model/Diagram.h"

#include <QAction>
#include <QFileDialog>
#include <QMdiSubWindow>
#include <QPointer>

std::function<QString(QWidget *, const QString &, const QString &)> &TfrmMainForm::ResultsFileChooser() {
  static std::function<QString(QWidget *, const QString &, const QString &)> chooser =
      [](QWidget *AParent, const QString &AStart, const QString &AFilter) {
        return QFileDialog::getOpenFileName(AParent, QStringLiteral("Open"), AStart, AFilter);
      };
  return chooser;
}

TfrmZoomWin *TfrmMainForm::ZoomWindow() const { return FZoomWindow; }

void TfrmMainForm::AddBlock() {
  if (!FActiveWindow)
    return;
  TFrm_BlockPallete palette(*this);
  palette.exec();
}

void TfrmMainForm::LoadResults() {
  if (!FActiveWindow || !FActiveWindow->Diagram())
    return;
  const QString key = FActiveWindow->Diagram()->Key;
  const QString file = ResultsFileChooser()(this, UserOptions() ? UserOptions()->SavePath : QString(),
                                            QStringLiteral(" Blox results : (%1*.UFL)").arg(key));
  if (!file.isEmpty())
    ReadResultsFile(file, FActiveWindow->Diagram()->Blocks);
}

void TfrmMainForm::ToggleZoomWindow() {
  if (FZoomWindow) {
    FZoomWindow->close();
    return;
  }
  if (UserOptions())
    UserOptions()->zoomwins = true;
  for (const char *name : {"sbZoomWindow", "msiZoomWindow"})
    Action(QLatin1String(name))->setChecked(true);
  FZoomWindow = new TfrmZoomWin(*this);
  FZoomWindow->SetDiagram(FActiveWindow ? FActiveWindow->Diagram() : nullptr);
  FZoomWindow->update();
}

void TfrmMainForm::OpenZoomWindow() {
  if (FZoomWindow) {
    FZoomWindow->SetDiagram(FActiveWindow ? FActiveWindow->Diagram() : nullptr);
    return;
  }
  if (UserOptions())
    UserOptions()->zoomwins = false;
  ToggleZoomWindow();
}

void TfrmMainForm::ShowModelOutputs() {
  QAction *outputs = Action(QStringLiteral("sbOutputs"));
  if (outputs->isChecked())
    return;
  outputs->setChecked(true);
  ToggleOutputs();
}

void TfrmMainForm::ZoomWindowClosed() {
  for (const char *name : {"sbZoomWindow", "msiZoomWindow"})
    Action(QLatin1String(name))->setChecked(false);
  if (UserOptions())
    UserOptions()->zoomwins = false;
  FZoomWindow = nullptr;
}

void TfrmMainForm::SimulationProperties() {
  if (!FActiveWindow || !FActiveWindow->Diagram())
    return;
  TfrmDiagramProperties properties(this);
  properties.LoadDiagram(false, *FActiveWindow->Diagram());
  properties.exec();
}

bool TfrmMainForm::NewDiagramProperties(TfrmDiagramWindow *AWindow) {
  TfrmDiagramProperties properties(this);
  properties.LoadDiagram(true, *AWindow->Diagram());
  if (properties.exec() == QDialog::Accepted)
    return true;
  // The window asks about saving as any unsaved one does, and goes whatever the answer.
  QPointer<QWidget> frame = AWindow->parentWidget();
  if (frame && !frame->close()) {
    AWindow->SetSaved(true);
    frame->close();
  }
  return false;
}

void TfrmMainForm::UserInformation() {
  if (!UserRecord())
    return;
  TfrmUserInfo dialog(this, *UserRecord());
  dialog.exec();
}

void TfrmMainForm::Colours() {
  if (!UserOptions())
    return;
  TfrmUserColors dialog(this, *UserOptions());
  if (dialog.exec() != QDialog::Accepted)
    return;
  UserOptions()->ApplyToDrawing();
  RepaintDiagrams();
  if (FZoomWindow)
    FZoomWindow->update();
}

void TfrmMainForm::GridOptions() {
  if (!UserOptions())
    return;
  TfrmGridSetup dialog(this, *UserOptions());
  dialog.exec();
  Action(QStringLiteral("sbGrid"))->setChecked(UserOptions()->stGrid);
  Action(QStringLiteral("sbSnap"))->setChecked(UserOptions()->SnapToGrid);
  UserOptions()->ApplyToDrawing();
  RepaintDiagrams();
}

void TfrmMainForm::ConnectionOptions() {
  if (!UserOptions())
    return;
  TFrm_ConnectionProperties dialog(this);
  if (dialog.exec() != QDialog::Accepted)
    return;
  UserOptions()->ApplyToDrawing();
  if (!FActiveWindow || !FActiveWindow->Diagram())
    return;
  FActiveWindow->Diagram()->Connections.ApplyUserLineEndsToAll();
  FActiveWindow->Redraw();
}

void TfrmMainForm::ToolbarOptions() {
  if (!UserOptions())
    return;
  TfrmToolbarSettings dialog(this, *UserOptions());
  if (dialog.exec() == QDialog::Accepted)
    ApplyToolbarOptions();
}
