#pragma once

#include <QtContainerFwd>

class QString;

// Lines that record a changed setting as "<name>: New value <new>: Old value <old>", for the
// comparisons of field definitions and protection settings. Each routine but LogValueChange
// appends only when the values differ.
void LogValueChange(QStringList &list, const QString &name, const QString &newText,
                    const QString &oldText);
void LogIntegerChange(int newValue, int oldValue, const QString &name, QStringList &list);
// Reals count as equal by the shared relative comparison, and are shown with 5 significant digits.
void LogFloatChange(const QString &name, QStringList &list, double newValue, double oldValue);
void LogBooleanChange(bool newValue, bool oldValue, const QString &name, QStringList &list);
// Texts are compared exactly, letter case included.
void LogStringChange(const QString &newValue, const QString &oldValue, const QString &name,
                     QStringList &list);
