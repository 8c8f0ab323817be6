#pragma once

#include <QObject>

class QLineEdit;

// Key-press filters of plain numeric edit boxes. A key that types text passes when the
// filter takes its character; keys that type nothing (arrows, Delete, Tab) always pass.

// A number with an optional decimal separator and, when negatives are allowed, a leading
// "-": the separator is refused when the text already holds one; "-" when the text already
// holds one or the caret is not at the start; otherwise only Ctrl+C, Backspace, Enter and
// the digits pass.
bool FloatKeyFilter(const QLineEdit *AEdit, bool ANegativesAllowed, QChar AKey);
// Only Ctrl+C, Backspace and the digits pass.
bool IntegerKeyFilter(QChar AKey);

// Puts the filter on an edit box; refused key presses are dropped. The filter is a child of
// the edit and goes with it.
void InstallFloatKeyFilter(QLineEdit *AEdit, bool ANegativesAllowed);
void InstallIntegerKeyFilter(QLineEdit *AEdit);
