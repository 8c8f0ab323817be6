#include "shell/ShellDiagramWindow.h"

#include <QWidget>

void TShellDiagramWindow::RefreshDiagram() {
  if (QWidget *widget = Widget())
    widget->update();
}
