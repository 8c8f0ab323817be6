#pragma once

#include <QString>

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

class TLibDBTables;
class TNetDiagWin;
class TTable;

// What the check found for one key slot of an element row.
enum TLibKeyStatus : uint8_t {
  lksInOrder = 0,
  lksVersionDiffers = 1,
  lksDeleted = 2,
  lksMissing = 3,
  lksWrongKind = 4,
};

// One element key slot the check examined.
struct TLibKeyCheckEntry {
  int32_t ElementTypeCode = 0; // including the embedded-record codes (1795, 10755, ...)
  int32_t SeqNo = 0;
  int32_t KeyCode = 0;       // packed key id and version; 0 for a missing key
  QString KeyName;           // at most 12 characters; empty when not found or missing
  int32_t LibraryNumber = 0; // the slot's KEY<n>LIB; 0 for a missing key
  int32_t LibraryTypeCode = 0;
  int32_t Subclass = 0;
  uint8_t Status = lksInOrder;
};

// The entries in order of key code, then library number. Many elements share a key: a new
// entry goes before those equal to it, so the sharers come in reverse table order.
class TLibKeyCheckList {
public:
  void Add(TLibKeyCheckEntry entry);
  // By key code and library number; of equal entries the one added last comes first.
  const std::vector<TLibKeyCheckEntry> &Items() const;
  int Count() const { return int(FItems.size()); }

private:
  // Entries are appended and put in order when next read: a check of a large state adds
  // thousands, and keeping the list in order on every add moved the whole list each time.
  mutable std::vector<TLibKeyCheckEntry> FItems;
  mutable size_t FOrdered = 0;
};

// The two libraries a network names, opened read-only and shared for as long as this lives.
class TNetworkLibraryPair {
public:
  TNetworkLibraryPair();
  ~TNetworkLibraryPair();
  // Reads Library_1 and Library_2 of the network's table in the working database and opens
  // them; a bare Library_1 is taken from the network database folder and written back as a
  // full path. Every failure is shown; false when the network cannot be checked.
  bool Open(int networkId);
  // 1 or 2; nullptr when the network names no such library.
  TLibDBTables *Library(int number) const;
  const QString &LibraryPath(int number) const { return FPaths[size_t(number == 2)]; }

private:
  bool OpenOne(int number, const QString &path);
  std::array<std::unique_ptr<TLibDBTables>, 2> FLibraries;
  std::array<QString, 2> FPaths;
};

// The check of one data state's element rows against its libraries: the entries it made and
// how many it found of each kind of problem.
class TLibraryCheck {
public:
  explicit TLibraryCheck(const TNetworkLibraryPair &libraries) : FLibraries(libraries) {}

  // Reads the element table's rows (index "TCIndex", opened) in its order and fills the
  // entries and the counts; the cursor stays where it was.
  // Raises on a table failure.
  void CheckElementTable(TTable &elements);
  const TLibKeyCheckList &Entries() const { return FEntries; }
  // The number of entries of a status (1 to 4).
  int Count(int status) const { return FCounts[size_t(status)]; }
  int ProblemCount() const;
  // How many times a key was looked up in a library (once per key code and library).
  int LookupCount() const { return FLookupCount; }

private:
  struct TKeyLookup {
    uint8_t Status = lksMissing;
    bool Found = false;
    QString Name;
    int32_t TypeCode = 0;
    int32_t Subclass = 0;
  };
  // row: the columns the walk reads (LibraryCheck.cpp).
  void CheckElementKeys(const std::vector<int> &row);
  const TKeyLookup &Lookup(int32_t code, int32_t library);
  void AddEntry(TLibKeyCheckEntry entry);

  const TNetworkLibraryPair &FLibraries;
  TLibKeyCheckList FEntries;
  std::array<int, 5> FCounts{};
  std::map<std::pair<int32_t, int32_t>, TKeyLookup> FLookups;
  int FLookupCount = 0;
};

// Whether an element kind needs a key in its first slot (the row is the element's): from its
// INTVAL1 (a protection device's subclass), INTVAL3 (a switch's kind) and INTVAL4 (a grid
// infeed's variant).
bool ElementNeedsLibraryKey(int32_t typecode, int intVal1, int intVal3, int intVal4);

// How the lists of what the check found are shown: each modally, or, where no one could
// answer them (no display), each as a line on the error output, left unchanged.
enum class TLibKeyListing { Modal, ErrorOutput };

// The check run when a saved network has been opened in a diagram window: compares the
// window's element rows with the network's libraries and shows a list for each kind of
// problem found. True when it ran or was not needed; false when a library cannot be opened
// or the check failed, and the caller then closes the window.
bool CheckNetworkLibraryKeys(int networkId, int stateId, TNetDiagWin &window,
                             TLibKeyListing listing = TLibKeyListing::Modal);

// Makes every saved network opened in a diagram window go through the check, its lists shown
// as the listing says.
void InstallLibraryChecks(TLibKeyListing listing);
