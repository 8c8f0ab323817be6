#pragma once

#include "engines/galdric/GaldricRecords.h"
#include "platform/base/Exception.h"

#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

class TProtectionEngine;

// A protection data file that cannot be written or replayed.
KAVRO_EXCEPTION(EProtectionDataFile, Exception)

// The token of the running main window that the protection data files it writes carry: drawn
// at random once per program run, so a file written by an earlier run is never replayed.
uint32_t MainWindowToken();

// The protection devices of one network and data state as they were passed to the protection
// engine, kept in the working folder ("PD" + network + data state + ".dat") so that the next
// protection run of the same program run replays them instead of reading the tables again.
// The file is little-endian: a header (tag 301293, the main window's token), one entry per
// device (its tag, the stored record, its links and curves) and a trailer (tag -301293, the
// stability check's outcome, the count of each record kind). It is only ever a regular file of
// the user, opened without following a link; a file that is not whole is simply not valid.
class TProtectionDataFile {
public:
  // The record kinds in the order of the trailer's counts.
  enum TKind { pkStdRelay, pkEquRelay, pkMpRelay, pkMsRelay, pkTripUnit, pkFuse, pkMccb, pkMcb,
               pkCbWithIntRelay, pkCbWithDirectRelease, pkArc, pkKindCount };
  static constexpr int32_t HeaderTag = 301293;
  static constexpr int TrailerSize = 49;

  TProtectionDataFile(int networkId, int dataStateId, uint32_t windowToken = MainWindowToken());
  // A file still being written is closed without its trailer.
  ~TProtectionDataFile();
  TProtectionDataFile(const TProtectionDataFile &) = delete;
  TProtectionDataFile &operator=(const TProtectionDataFile &) = delete;

  const QString &FileName() const { return FFileName; }

  // A whole file of this program run: the header's tag and token, and a trailer whose stability
  // check passed. Reads the trailer into the object.
  bool IsValid();
  bool StabilityPassed() const;

  // Starts the file afresh (any file or link of its name is removed first) with its header.
  void WriteHeader();
  // Each appends one device while the file is being written; nothing otherwise.
  void WriteStdRelay(const galdric::TStdRelayRec &record);
  void WriteEquRelay(const galdric::TEquRelayRec &record);
  void WriteMpRelay(const galdric::TMpRelayRec &record);
  void WriteMsRelay(const galdric::TMsRelayRec &record);
  void WriteTripUnit(const galdric::TTripUnitRec &record);
  // The fuse-type kinds by their device kind (11 to 16), which is their tag.
  void WriteNonIdmtDevice(int32_t tag, const galdric::TNonIdmtDeviceRec &record);
  // Ends the file with the stability check's outcome and closes it.
  void WriteTrailer(bool stabilityPassed);
  // Removes the file (a file being written is closed first).
  void Delete();

  // Replays every device of a valid file into the engine, in the file's order; stepped is told
  // each device's number. Raises EProtectionDataFile naming the device an entry refused, a
  // damaged entry, or counts that disagree with the trailer (after every entry was replayed).
  void LoadProtectionEngine(TProtectionEngine &engine, const std::function<void(int done, int total)> &stepped = {});

  // The trailer's count of each kind, as read by IsValid.
  const std::array<int32_t, pkKindCount> &TrailerCounts() const { return FTrailerCounts; }

private:
  template <class T> void WriteLinked(int32_t tag, TKind kind, const T &record, int32_t linkCount,
                                     const galdric::TProtLinkRec *links);
  void Append(const std::vector<uint8_t> &bytes);
  void Flush();
  void CloseWriter();

  QString FFileName;
  uint32_t FToken;
  int FWriteFd = -1;
  std::vector<uint8_t> FPending;
  std::array<int32_t, pkKindCount> FCounts{};
  std::array<int32_t, pkKindCount> FTrailerCounts{};
  int32_t FTrailerTag = 0;
  bool FTrailerPassed = false;
};

// Replays the entries of a data file's bytes (from its header on) into the engine: the walk
// LoadProtectionEngine makes, on bytes from anywhere. Counts of what was replayed by kind.
std::array<int32_t, TProtectionDataFile::pkKindCount> ReplayProtectionData(
    const std::vector<uint8_t> &bytes, TProtectionEngine &engine, const std::function<void(int done)> &stepped = {});
