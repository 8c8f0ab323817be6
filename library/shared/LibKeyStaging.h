#pragma once

#include <QString>

#include <functional>
#include <vector>

class TLibDBTables;

// A key to be copied from one library into another, and the id it receives there.
struct TStagedLibKey {
  int TypeCode = 0;
  int SubClass = 0;
  int KeyId = 0;
  int KeyVersion = 0;
  QString KeyName; // at most 12 characters
  // The key takes KeyName in the target instead of its own name.
  bool Rename = false;
  int NewKeyId = 0;
};

// Copies the keys from the source library into the target, which is open with cached updates,
// leaving the write to the caller that applies the target's updates together with its own
// tables; each key receives its new id. Raises when a key cannot be copied: the caller then
// cancels the target's updates. The library manager, which lies above the diagram editor that
// pastes blocks with their keys, installs it when the program starts.
using TLibKeyStager = std::function<void(TLibDBTables &source, TLibDBTables &target, std::vector<TStagedLibKey> &keys)>;
TLibKeyStager &LibraryKeyStager();
