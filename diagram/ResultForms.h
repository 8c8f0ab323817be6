#pragma once

#include <functional>

class QWidget;
class TNetDiagWin;

// The windows of the studies whose results are shown by forms of their own (the arc-flash
// results window). The study layers register a maker by study type as they are linked in;
// the diagram window keeps the form made for it as its child, shows it again while it
// exists, and closes it when it leaves the results display.
using TResultFormMaker = std::function<QWidget *(TNetDiagWin &window)>;
void RegisterResultForm(int studyType, TResultFormMaker maker);
// Whether a maker is registered for the study type.
bool HasResultForm(int studyType);
// The window's form of the study type, made when it has none; without a maker the user is
// told that the form is not available.
void ShowResultForm(TNetDiagWin &window, int studyType);
// A form carrying this property set is made and kept, but left hidden.
inline constexpr const char *ResultFormStaysHidden = "ResultFormStaysHidden";
// A form that writes its own study listing keeps the listing's number in this property.
inline constexpr const char *ResultFormListingNumber = "ResultFormListingNumber";
void CloseResultForms(TNetDiagWin &window);
// The window's form of the study type; null when it has none.
QWidget *FindResultForm(const TNetDiagWin &window, int studyType);
