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

// A command that hands the active window to a named entry of a later layer (see
// StudyEntryPoints.h): the item, its button (empty: none, or a button with a pop-up of its
// own), the entry with its two numbers, and what the user is told while the entry is not built.
struct TMenuEntryCommand {
  const char *Item;
  const char *Button;
  const char *Entry;
  int Argument;
  int Option;
  const char *What;
};
