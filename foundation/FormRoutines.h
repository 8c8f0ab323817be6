#pragma once

class QComboBox;
class QMenu;
class QFontMetrics;
class QLabel;
class QRect;
class QString;
class QWidget;

// The user-interface routines that forms of many subsystems share, beside the network data's
// routines of foundation/KavroGlobal.h, which the model's targets use without widgets.

// True while DisableOtherForms is in force.
extern bool FormsDisabled;

// Shows the text in the label when it fits its width; otherwise the longest start of it
// that fits with "..." appended, and the whole text as the label's hint.
void FitLabelCaption(const QFontMetrics &metrics, QLabel *label, const QString &text);
// Disables every top-level window but the form, which stays usable even when one of those
// windows owns it.
void DisableOtherForms(QWidget *form);
void EnableAllForms();
// Fills a phase-shift list: mode 3 (a delta winding) has the shifts of multiples of 30
// degrees, the others also -7.5 and +7.5. Modes 1 to 3 select the first shift not below the
// angle; other modes show the angle as text.
void FillPhaseShiftCombo(QComboBox *combo, int mode, double angle);
// Copies the active window to the clipboard as a picture, after half a second.
void PressAltPrintScreen();
// Pops the menu up with its top-left corner at the control's bottom-left corner.
void PopupMenuBelowControl(QMenu &menu, QWidget &control);
// The main window of the program (a running main program), or nullptr.
QWidget *FindMainAppWindow();
// The place of a form of the rectangle's size centred in the area, then kept whole on the work
// area as far as it fits (a form taller than the room beside the main window keeps its caption
// on the screen rather than below it). An empty work area keeps nothing.
QRect CentredInArea(const QRect &form, const QRect &area, const QRect &workArea);
// The part of the screen a form owned by the window is centred on: the window's own frame, but
// for the main window, which holds only the menus and bars, the room beside it where the
// diagram windows lie (the larger of the rooms below and above it, as wide as the window).
QRect OwnerPlacementArea(const QWidget *owner);
// From now on every dialog the program opens without a place of its own keeps clear of the main
// window's menus and bars, centred in the room beside it, and a dialog opened without an owner
// is kept by the window system above the window that was active, so that it cannot fall behind
// it. Installed once by the main window.
void KeepDialogsClearOfMainWindow();
// From now on a modal form stays over the windows it blocks, and a form that disabled the
// other windows while it shows stays over them: when one of them takes the focus or comes into
// view (the window manager raises a window at a click, blocked or not), the form is raised and
// activated again. Installed once by the main window.
void KeepModalFormsOnTop();
