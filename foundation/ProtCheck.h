#pragma once

#include <QString>
#include <memory>

class TDataSet;
class TTable;

// The program-wide relay-check switch: on while a saved network is loaded and checked;
// relays are checked against their libraries only then.
extern bool CheckProtRelays;

// Checks the protection relays of one element table against the library keys they were
// taken from: the subclass, and the plug and time-multiplier settings of the phase and
// earth elements against the library's ranges. Settings outside their range are set to
// the nearest bound of the range and every change is reported in the database check
// report and the trace; the user is told once, when the check ends, that relays were
// corrected.
class TProtCheck {
public:
  // Opens the data tables of the network's libraries (LIBRARY_1, LIBRARY_2 of the network
  // table beside the element table) while the relay-check switch is on.
  explicit TProtCheck(TTable &elementTable);
  ~TProtCheck();
  TProtCheck(const TProtCheck &) = delete;
  TProtCheck &operator=(const TProtCheck &) = delete;

  // path: the library's file name without "_LD.DB"; a missing file switches the check off.
  void OpenLibrary(const QString &path, int number);
  // Checks the current row of the element table and writes what it corrects into it;
  // true when nothing had to be reported.
  bool CheckRelay(TTable &row);

  bool Enabled = true;
  bool Corrected = false;

private:
  TTable *LibraryData(int number) const;
  bool CheckSetting(TTable &row, const char *field, const char *settingName, double lower, double upper);
  std::unique_ptr<TTable> FLibrary1Data;
  std::unique_ptr<TTable> FLibrary2Data;
};

// "Protection device No." + SEQNO + " with ID \"" + ELEMENT_NAME + "\". "
QString ProtDeviceLabel(TDataSet &row);
QString ReportSettingCorrected(TDataSet &row, const QString &settingName, double newValue, double oldValue);
