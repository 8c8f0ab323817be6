#pragma once

#include <QLineEdit>
#include <QObject>
#include <QTest>
#include <QString>
#include <gtest/gtest.h>

#include <stdexcept>

// A form's control of class T by its object name. A control that is missing, or of another
// class, ends the test as a failure that names it, rather than letting the test run on into
// a null pointer.
template <class T> T *Control(const QObject &form, const QString &name) {
  T *control = form.findChild<T *>(name);
  if (!control)
    throw std::runtime_error("the form has no control " + name.toStdString() + " of the expected class");
  return control;
}

// Types a value into a form's edit as a person would, replacing what it shows.
inline void TypeIntoEdit(QObject &form, const QString &edit, const QString &text) {
  auto *line = Control<QLineEdit>(form, edit);
  line->selectAll();
  if (text.isEmpty())
    QTest::keyClick(line, Qt::Key_Delete);
  else
    QTest::keyClicks(line, text);
}
