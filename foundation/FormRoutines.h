#pragma once

class QComboBox;
class QFontMetrics;
class QLabel;
class QString;
class QWidget;

// The user-interface routines that forms of many subsystems share, beside the network data's
// routines of foundation/KavroGlobal.h, which the model's targets use without widgets.

// True while DisableOtherForms is in force.
extern bool FormsDisabled;

// Shows the text in the label when it fits its width; otherwise the longest start of it
// that fits with "..." appended, and the whole text as the label's hint.
void FitLabelCaption(const QFontMetrics &metrics, QLabel *label, const QString &text);
// Disables every top-level window but the form.
void DisableOtherForms(QWidget *form);
void EnableAllForms();
// Fills a phase-shift list: mode 3 (a delta winding) has the shifts of multiples of 30
// degrees, the others also -7.5 and +7.5. Modes 1 to 3 select the first shift not below the
// angle; other modes show the angle as text.
void FillPhaseShiftCombo(QComboBox *combo, int mode, double angle);
// Copies the active window to the clipboard as a picture, after half a second.
void PressAltPrintScreen();
// The main window of the program (a running main program), or nullptr.
QWidget *FindMainAppWindow();
