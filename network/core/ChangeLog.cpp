#include "network/core/ChangeLog.h"

#include "foundation/Utils.h"

#include <QString>
#include <QStringList>

void LogValueChange(QStringList &list, const QString &name, const QString &newText,
                    const QString &oldText) {
  list.append(name + ": New value <" + newText + ">: Old value <" + oldText + ">");
}

void LogIntegerChange(int newValue, int oldValue, const QString &name, QStringList &list) {
  if (newValue != oldValue)
    LogValueChange(list, name, QString::number(newValue), QString::number(oldValue));
}

void LogFloatChange(const QString &name, QStringList &list, double newValue, double oldValue) {
  if (!FloatsEqual(newValue, oldValue, 0))
    LogValueChange(list, name, FloatToGeneral5(newValue), FloatToGeneral5(oldValue));
}

void LogBooleanChange(bool newValue, bool oldValue, const QString &name, QStringList &list) {
  if (newValue != oldValue)
    LogValueChange(list, name, BoolToTrueFalse(newValue), BoolToTrueFalse(oldValue));
}

void LogStringChange(const QString &newValue, const QString &oldValue, const QString &name,
                     QStringList &list) {
  if (newValue != oldValue)
    LogValueChange(list, name, newValue, oldValue);
}
