#pragma once

#include "foundation/ToolChannel.h"

class QWidget;

// What a tool's main window answers on the tool's channel: its caption; activation, which
// restores a minimised window and brings it to the top; and close, as its user closes it.
TToolChannelResponder::THandlers ToolWindowHandlers(QWidget &AWindow);
