#pragma once

class QIcon;
class QString;

// The pictures of the tool buttons and commands where the symbol table has none: one of the
// program's own small drawings (the power-system kinds and commands, shipped with it), else
// the standard icon of that name from the desktop's icon theme.
QIcon ToolIcon(const QString &name);

// The picture of one of the main window's tool buttons, by its object name; an empty icon for
// a name without one.
QIcon MainButtonIcon(const QString &objectName);

// The picture of an element-addition toolbar or variant-bar button, by its symbol-table row.
QIcon AdditionButtonIcon(int symbolRow);

// Reads every one of the program's own drawings and the theme's pictures of the main window's
// buttons, as ToolIcon would on its first call for each, so that later calls find them read.
void ReadToolIcons();
