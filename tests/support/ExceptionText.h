#pragma once

#include "platform/base/Exception.h"

#include <QString>

#include <functional>

// The message of the Exception the action raises; empty when it raises none.
inline QString ExceptionText(const std::function<void()> &action) {
  try {
    action();
  } catch (const Exception &e) {
    return e.Message();
  }
  return QString();
}
