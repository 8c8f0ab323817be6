#pragma once

#include "components/FlowToolBar.h"

#include <QAction>
#include <QStringList>

// The commands of a tool bar in their order, a separator as "|".
inline QStringList ToolBarCommands(TFlowToolBar &ABar) {
  QStringList names;
  for (QAction *action : ABar.actions())
    names << (action->isSeparator() ? QStringLiteral("|") : action->objectName());
  return names;
}

// The commands whose button is missing, hidden or not whole inside the shown bar.
inline QStringList ToolBarCommandsNotShown(TFlowToolBar &ABar) {
  QStringList hidden;
  for (QAction *action : ABar.actions()) {
    if (action->isSeparator() || !action->isVisible())
      continue;
    QWidget *button = ABar.widgetForAction(action);
    if (!button || !button->isVisible() || !ABar.rect().contains(button->geometry()))
      hidden << action->objectName();
  }
  return hidden;
}
