#pragma once

#include <QString>
#include <QStringList>

enum TEditMode { emNotSet, emFullEditing, emViewOnly };

// What Blox's command line asks: the first of exactly two parameters is the socket mode
// ("UseSocket", exact case) or the stand-alone mode ("BloxStandAlone", any case), the second
// the editing mode's code.
struct TBloxCommandLine {
  bool Valid = false;
  bool UseSocket = false;
  TEditMode EditMode = emNotSet;
  // The box that refuses the line, empty when it is valid; WrongCount tells the error box
  // from the information box.
  QString Refusal;
  bool WrongCount = false;
};
TBloxCommandLine ReadBloxCommandLine(const QStringList &AParameters);

// The program's details from its command line, held by the main window for the whole run.
class TAppDetails {
public:
  // Reads the parameters (without the program's name); a refused line is shown in its box and
  // leaves Valid false, and the program then ends.
  explicit TAppDetails(const QStringList &AParameters);

  bool Valid = false;
  bool UseSocket = false;
  TEditMode EditMode = emNotSet;
  bool ShowMemoryUse = false;
  bool Waiting = false;

  QString GetCaption() const;
};
