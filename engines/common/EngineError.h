#pragma once

#include <cstdint>
#include <new>
#include <stdexcept>
#include <string>

// A failure inside an engine that its entry reports as the given error code.
class EngineCodedError : public std::runtime_error {
public:
  EngineCodedError(int32_t code, const std::string &message) : std::runtime_error(message), code_(code) {}
  int32_t code() const { return code_; }

private:
  int32_t code_;
};

// Runs an entry's work with every exception kept inside the engine: a coded failure leaves its
// code, any other the engine's code for an internal failure; the message goes to note.
template <typename Note, typename Work>
void GuardEntry(int32_t *error, int32_t internalCode, Note note, Work work) {
  if (!error)
    return;
  *error = 0;
  try {
    work();
  } catch (const EngineCodedError &e) {
    *error = e.code();
    note(e.what());
  } catch (const std::bad_alloc &) {
    *error = internalCode;
  } catch (const std::exception &e) {
    *error = internalCode;
    note(e.what());
  } catch (...) {
    *error = internalCode;
  }
}
