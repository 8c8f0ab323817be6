#pragma once

#include "shell/ToolWindows.h"

#include <QString>
#include <QStringList>

#include <array>

class QRect;
class QWidget;
class TQelAppProperty;

// The main window's slots of the programs it started: a tool or a document kind always uses
// the same slot.
constexpr int ProcessSlotCount = 24;
using TProcessSlots = std::array<TProcessSlot, ProcessSlotCount>;

// The suite's tools the Tools menu starts. The table decides which program each code runs,
// from the program folder, and the window class (the channel) it is known by; a code
// without a program has none in this installation. The browser entry opens the maker's
// site in the desktop's browser instead.
struct TSuiteTool {
  int Code;
  int Slot;
  const char *Program; // its file in the program folder and its window class; empty: none
};
const TSuiteTool *FindSuiteTool(int ACode);
constexpr int BrowserToolCode = 84;

// Error codes of StartOrActivateProgram, as the operating system gives them.
constexpr int ProgramStartedOK = 0;
constexpr int ProgramFileNotFound = 2;
constexpr int ProgramNotStarted = 1;

// Starts the program into the slot, or, while the program the slot started still runs, asks
// its window (found by class and title) to come to the front and starts nothing. Nothing
// waits for the program.
int StartOrActivateProgram(const QString &AProgram, const QStringList &AArguments, const QString &AWindowClass,
                           TProcessSlot &ASlot, const QString &AWindowTitle);
// Starts or activates the tool of the code in its slot; a tool this installation has no
// program for is said so.
void LaunchSuiteTool(int ACode, TProcessSlot &ASlot, const QStringList &AArguments,
                     const QString &AProgramFolder = QString());
// At shut-down: asks the slot's program, if it still runs, to close as its user would close
// it. It may ask about unsaved work, or keep running; it is never ended from here.
void EndStartedProgram(TProcessSlot &ASlot);

// The support provider's name and detail lines from the message catalogue; false when the
// catalogue has no text for the provider.
bool SupportProviderDetails(int AProvider, QString &AName, QStringList &ADetailLines);
// The support-provider box: the provider's name and its detail lines.
void ShowSupportProviderDetails(const QString &AProviderName, const QStringList &ADetailLines);

// Lets the user pick an application property next to the button and returns the text with
// the property's placeholder added (the text unchanged when the user cancels).
QString InsertAppPropertyIntoText(const QString &AText, QWidget *AButton, const TQelAppProperty &AProperties);
// What the chooser makes of the text and the chosen property's name.
QString AddPropertyPlaceholder(const QString &AText, const QString &APropertyName);
// Where the chooser of the size goes for a button at AButtonTopLeft: its left edge at the
// button's, its middle at the button's top, moved fully onto the desktop.
QRect PropertyChooserPlacement(const QPoint &AButtonTopLeft, const QSize &AFormSize, const QRect &ADesktop);
