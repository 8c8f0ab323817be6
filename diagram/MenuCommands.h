#pragma once

#include <QString>

#include <functional>

class TNetDiagWin;

// The diagram window's menu commands whose work belongs to the study layers, by their handler's
// name ("ShowTSFormClick", "TransientGraphClick", ...): a layer registers its handler as it is
// installed, and the window's items run it with the item's tag. An item whose command has no
// handler stays disabled.
using TMenuCommandHandler = std::function<void(TNetDiagWin &window, int tag)>;
// An empty handler takes the name's handler away again.
void RegisterMenuCommand(const QString &command, TMenuCommandHandler handler);
// The command's handler, or an empty one.
TMenuCommandHandler FindMenuCommand(const QString &command);
