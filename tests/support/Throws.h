#pragma once

#include "platform/base/Exception.h"

#include <QString>
#include <gtest/gtest.h>

#include <exception>
#include <functional>
#include <optional>
#include <typeinfo>
#include <utility>

// The failure of class E that the action raises. The test fails, and nothing is returned,
// when the action raises nothing or a failure of another class.
template <class E, class F> std::optional<E> Thrown(F &&action) {
  try {
    action();
  } catch (const E &e) {
    return e;
  } catch (const std::exception &e) {
    ADD_FAILURE() << "expected " << typeid(E).name() << ", raised " << typeid(e).name() << ": " << e.what();
    return std::nullopt;
  }
  ADD_FAILURE() << "expected " << typeid(E).name() << ", nothing raised";
  return std::nullopt;
}

// The message of the failure of class E that the action raises; empty, with the test failed,
// when it raises none.
template <class E, class F> QString ThrownMessage(F &&action) {
  const std::optional<E> e = Thrown<E>(std::forward<F>(action));
  return e ? e->Message() : QString();
}

// The message of the Exception the action raises; empty when it raises none, for cases in
// which either outcome is right.
inline QString ExceptionText(const std::function<void()> &action) {
  try {
    action();
  } catch (const Exception &e) {
    return e.Message();
  }
  return QString();
}
