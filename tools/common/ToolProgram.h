#pragma once

#include "foundation/ToolChannel.h"

class QWidget;
class TqvAppInstanceControl;

// What a tool's main window answers on the tool's channel: its caption; activation, which
// restores a minimised window and brings it to the top; and close, as its user closes it.
TToolChannelResponder::THandlers ToolWindowHandlers(QWidget &AWindow);

// Registers this copy of a tool that runs once a user, under the mapping name. False when a
// copy was running: it has been asked to bring its window forward, and this one ends as its
// event loop starts. A control that cannot register is reported on the error output and the
// copy runs.
bool RegisterOnlyCopy(TqvAppInstanceControl &AControl, const char *AMappingName, const QString &AProgram);
