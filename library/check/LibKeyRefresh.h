#pragma once

#include <QString>

#include <cstdint>
#include <vector>

class TLibKeyCheckList;
class TMainAppWin;
class TNetDiagWin;
class TNetworkLibraryPair;
class TTable;

// Element rows name their library keys by packed code. When a key moves on, the rows are
// moved to its new version and the data copied from the library rather than read through the
// key is copied again: a transformer's core construction and winding connections (with the
// neutral earths a connection implies) and a cable's withstand flag.

// The "Update Keys" action of the superseded-key list: the window's elements (the check's
// element table, open with cached updates) move to the current versions of their keys. A
// failure cancels every pending change and is shown; true when the rows were changed.
bool UpdateSupersededKeys(TNetDiagWin &window, TTable &elements, const TLibKeyCheckList &entries,
                          const TNetworkLibraryPair &libraries);

// The key of the library that the library manager has saved: every open network that names
// the library has the elements that use the key moved to its new code and their copied data
// refreshed (codeChanged), or their document markers refreshed (documentsChanged, with the
// key's document level). A transformer key also moves the machines' step-up transformers.
struct TChangedLibraryKey {
  bool CodeChanged = false;
  bool DocumentsChanged = false;
  int DocumentLevel = 0;
  int32_t Subclass = 0;
  int32_t TypeCode = 0;
  QString KeyName;
  QString LibraryFolder;
  QString LibraryName;
  int32_t NewCode = 0;
};
void UpdateOpenNetworksForKey(TMainAppWin &main, const TChangedLibraryKey &key);

// The element type codes whose rows may hold a key of the library kind (and subclass).
std::vector<int32_t> ElementTypeCodesOfKeyKind(int32_t keyTypeCode, int32_t subclass);

// One more than the greatest sequence number of a neutral earth in the element table (1 when
// there is none).
int32_t NextNeutralEarthSeqNo(TTable &elements);

// The neutral earth of a transformer's winding (41 to 44), found along the transformer's
// chain of rows; false when the chain ends, is broken or runs in a circle.
bool FindNeutralRecord(int32_t windingTypeCode, int32_t transformerSeqNo, TTable &elements, int32_t &neutralSeqNo);

// Copies the core construction and winding connections of the key version (key id, version)
// from the library's data table to the transformer's rows, retiring, reviving or adding the
// neutral earths the new connections imply. The windings whose connection changed are added
// to changedWindings (as type codes).
void RefreshTransformer(int32_t seqNo, int keyId, int keyVersion, int32_t &nextNeutralSeqNo, bool &changed,
                        TNetDiagWin &window, TTable &libraryData, TTable &elements,
                        std::vector<int32_t> &changedWindings);

// The same for a synchronous machine's step-up transformer (its rows take the machine's
// SEQNO and hang on the machine's chain): the windings' connections and the neutral earths
// they imply, each winding naming its neutral earth. A retired step-up transformer is left.
void RefreshMachineStepUp(int32_t machineSeqNo, int keyId, int keyVersion, int32_t &nextNeutralSeqNo, bool &changed,
                          TNetDiagWin &window, TTable &libraryData, TTable &elements);

// A cable's drawn record takes the withstand flag its library data now gives.
void RefreshCableWithstandFlag(bool withstand, int32_t typecode, int32_t seqNo, bool &changed, TNetDiagWin &window);
