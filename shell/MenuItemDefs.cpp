/*
 * Builds menu entries from a table in a single pass from first to last, naming each object so that
 * later rows can look it up.
 */
#include "shell/MenuItemDefs.h"

#include <QAction>
#include <QMenu>

void AddMenuItems(QObject &owner, QMenu *menu, const TMenuItemDef *items, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    const TMenuItemDef &item = items[i];
    // A sub-menu's row has to come before the rows naming it, since the search finds only menus
    // already under owner.
    QMenu *parent = *item.Parent ? owner.findChild<QMenu *>(QLatin1String(item.Parent)) : menu;
    const QString name = QLatin1String(item.Name);
    switch (item.Kind) {
    case TMenuItemDef::Separator:
      if (QAction *separator = parent->addSeparator(); name != QLatin1String("-"))
        separator->setObjectName(name);
      break;
    case TMenuItemDef::SubMenu: {
      QMenu *sub = parent->addMenu(name);
      sub->setObjectName(name);
      sub->menuAction()->setObjectName(name);
      break;
    }
    case TMenuItemDef::Item:
      parent->addAction(name)->setObjectName(name);
      break;
    }
  }
}
