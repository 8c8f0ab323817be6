#pragma once

#include <QString>

#include <functional>

class TShellDiagramWindow;

// The study forms and result windows that the Calculate and Results menus start belong to
// layers above the shell. Each installs its entry point here under its own name when the
// program starts ("ShowLoadflowStudy", "ShowFaultStudy", "ShowStudyListingForm", ...). An
// entry gets the diagram window and two numbers whose meaning is the entry's own: a study
// sequence, a listing kind, a flag.
using TStudyEntryPoint = std::function<void(TShellDiagramWindow &window, int argument, int option)>;
void SetStudyEntryPoint(const QString &name, TStudyEntryPoint entry);
// Null when no layer has installed an entry of that name.
const TStudyEntryPoint *FindStudyEntryPoint(const QString &name);

// Runs the named entry for the window; an entry not installed says plainly that what the
// user asked for is not available yet.
void RunStudyEntryPoint(const QString &name, TShellDiagramWindow &window, int argument, int option,
                        const QString &what);

// The plain answer of a command whose form comes with a later part of the program.
void ShowNotAvailableYet(const QString &what);

// The file of a folder that a name from outside (a register row, a registry value) points
// at: the name must be a bare file name, and the file, followed through any links, must be
// a regular file inside the folder. Empty when it is not.
QString ResolveFileInFolder(const QString &folder, const QString &name);
