#pragma once

#include "foundation/ToolChannel.h"

class QPushButton;
class QString;
class QWidget;
class TQelAppSessionHelper;
class TqvAppInstanceControl;
class TqvFloatEdit;

// What a tool's main window answers on the tool's channel: its caption; activation, which
// restores a minimised window and brings it to the top; and close, as its user closes it.
TToolChannelResponder::THandlers ToolWindowHandlers(QWidget &AWindow);

// Registers this copy of a tool that runs once a user, under the mapping name. False when a
// copy was running: it has been asked to bring its window forward, and this one ends as its
// event loop starts. A control that cannot register is reported on the error output and the
// copy runs.
bool RegisterOnlyCopy(TqvAppInstanceControl &AControl, const char *AMappingName, const QString &AProgram);

// Takes the suite's table session and settings; a tool whose suite is not installed reports
// why on the error output and goes on with the settings' defaults.
void TakeSuiteSession(TQelAppSessionHelper &ASession, const QString &AProgram);

// The controls of the tools' windows: a numeric edit whose empty text reads as the blank value
// -290662, and a button, each under its name.
TqvFloatEdit *BlankableFloatEdit(QWidget *AParent, const char *AName);
QPushButton *NamedButton(QWidget *AParent, const char *AName, const QString &ACaption);
