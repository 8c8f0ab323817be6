#pragma once

#include <QObject>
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
