#pragma once

// What a companion library written in C++ needs to keep the entry convention: every failure
// is caught at the entry, turned into a status and its text kept for LastErrorText.
// Include it in one unit of the library only; the unit defines its LastErrorText with
// COMPANION_LAST_ERROR_TEXT_ENTRY.

#include "companions/common/CompanionEntries.h"

#include <exception>
#include <string>
#include <utility>

#define COMPANION_EXPORT extern "C" __attribute__((visibility("default")))

// A failure that chooses its own status (say CompanionNotAvailable).
class ECompanionStatus : public std::exception {
public:
  ECompanionStatus(int32_t AStatus, std::string AText) : FStatus(AStatus), FText(std::move(AText)) {}
  int32_t Status() const { return FStatus; }
  const char *what() const noexcept override { return FText.c_str(); }

private:
  int32_t FStatus;
  std::string FText;
};

inline std::string &CompanionLastError() {
  static thread_local std::string text;
  return text;
}

// Runs an entry's work: CompanionOk when it returns, otherwise the failure's status with its
// text kept. Nothing escapes.
template <class F>
int32_t CompanionGuard(F &&AWork) noexcept {
  try {
    CompanionLastError().clear();
    std::forward<F>(AWork)();
    return CompanionOk;
  } catch (const ECompanionStatus &e) {
    CompanionLastError() = e.what();
    return e.Status();
  } catch (const std::exception &e) {
    CompanionLastError() = e.what();
  } catch (...) {
    CompanionLastError() = "Unknown failure";
  }
  return CompanionFailed;
}

#define COMPANION_LAST_ERROR_TEXT_ENTRY                                                            \
  COMPANION_EXPORT const char *LastErrorText() { return CompanionLastError().c_str(); }
