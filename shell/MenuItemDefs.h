#pragma once

#include <cstddef>

class QMenu;
class QObject;

// One entry of a main-window menu built in code: its name, the sub-menu it sits in (empty:
// the menu itself) and what it is. A separator named "-" stays unnamed.
struct TMenuItemDef {
  enum TKind { Item, SubMenu, Separator };
  const char *Name;
  const char *Parent = "";
  TKind Kind = Item;
};

// Adds the entries in their order; a sub-menu's menu and its entry both carry its name, and
// the parents are found among the owner's children.
void AddMenuItems(QObject &owner, QMenu *menu, const TMenuItemDef *items, std::size_t count);
