/*
 * Checks the settings of protection relays in a network's element table against the ranges in the
 * relay library, and corrects those outside. The constructor finds the network's libraries through
 * its network table and opens their data tables; CheckRelay is then called for one element row at
 * a time, looks up the relay's library key, reads its ranges and passes each setting to
 * CheckSetting. Corrections are written straight to the row and reported, and the destructor tells
 * the user once if there were any.
 */
#include "foundation/ProtCheck.h"

#include "foundation/DbCheckReport.h"
#include "foundation/MessageBoxes.h"
#include "foundation/NetworkRowMarkers.h"
#include "foundation/NetworkTableNames.h"
#include "foundation/ProgramSettings.h"
#include "foundation/Utils.h"
#include "library/core/LibraryTables.h"
#include "office/foundation/KavroMonitor.h"
#include "platform/tables/Database.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"

#include <QFileInfo>

// Read both on construction and for each relay. Switching it on after a TProtCheck was built has
// no effect on that object, because no library was opened.
bool CheckProtRelays = false;

namespace {

const QString ProtLineBreak = QStringLiteral("\r\n");

// Only these relay variants carry ranges the check can test.
bool IsCheckedRelayVariant(int subclass) { return subclass == 4 || subclass == 4000; }

constexpr int EarthElementBit = 8;
constexpr int EarthOnly = 8;

double Real(TDataSet &row, const char *name) { return row.FieldByName(QString::fromLatin1(name)).AsFloat(); }
int Int(TDataSet &row, const char *name) { return row.FieldByName(QString::fromLatin1(name)).AsInteger(); }

// Known is false when the library gives no range; the setting is then left untested.
struct TRange {
  double Lower = 0;
  double Upper = 0;
  bool Known = true;
};

// The ranges of one relay key, read from its library data rows.
struct TRelayRanges {
  int Subclass = 0;
  bool CheckPhase = false;
  bool CheckEarth = false;
  TRange PhasePS, PhaseTM, EarthPS, EarthTM;
};

// The time-multiplier range of a key that keeps one multiplier per record number: from
// record 1 to the last record present. The data table stands on record 0 of the key.
TRange MultiTmRange(TTable &data) {
  // Key and version are read first because the searches below move the table off record 0.
  const int id = Int(data, "KEYID");
  const int version = Int(data, "KEYVERSION");
  TRange range;
  if (!data.FindKey({id, version, 1}))
    return TRange{0, 0, false};
  range.Lower = range.Upper = Real(data, "REALVAL1");
  // The scan stops at the first missing record number, and the last value found becomes the upper
  // bound: records 1 to 3 with 0.1, 0.5 and 1.0 give 0.1 to 1.0. This relies on the multipliers
  // rising with the record number.
  for (int rec = 2; data.FindKey({id, version, rec}); ++rec)
    range.Upper = Real(data, "REALVAL1");
  return range;
}

// The table must stand on record 0 of the key. INTVAL5 of 1 means the earth settings are checked,
// and the phase settings too unless INTVAL3 is also 1; with any other INTVAL5 only the phase
// settings are checked.
TRelayRanges ReadRanges(TTable &data) {
  TRelayRanges r;
  r.Subclass = Int(data, "SUBCLASS");
  const int elements = Int(data, "INTVAL5");
  r.CheckPhase = !(elements == 1 && Int(data, "INTVAL3") == 1);
  r.CheckEarth = elements == 1;
  if (r.Subclass == 4) {
    // In this subclass the lower bound is in the higher-numbered field of each pair, the reverse
    // of the layout further down.
    r.PhasePS = {Real(data, "REALVAL9"), Real(data, "REALVAL8")};
    r.PhaseTM = {Real(data, "REALVAL12"), Real(data, "REALVAL11")};
    r.EarthPS = {Real(data, "REALVAL15"), Real(data, "REALVAL14")};
    r.EarthTM = {Real(data, "REALVAL18"), Real(data, "REALVAL17")};
    return r;
  }
  r.PhasePS = r.EarthPS = {Real(data, "REALVAL1"), Real(data, "REALVAL2")};
  // This must stay the last read, since MultiTmRange leaves the table away from record 0.
  r.PhaseTM = r.EarthTM = IsMultiTmRelayRecord(data) ? MultiTmRange(data)
                                                     : TRange{Real(data, "REALVAL6"), Real(data, "REALVAL7")};
  return r;
}

} // namespace

TProtCheck::TProtCheck(TTable &elementTable) {
  if (!CheckProtRelays)
    return;
  // The network table of the element table's network.
  const std::optional<TWorkingTableIds> ids = ParseWorkingTableName(elementTable.TableName());
  // The network's id comes from the table name, so a table named differently cannot be checked.
  if (!ids)
    throw ENetworkTableSet(QStringLiteral("%1 is not a network's element table").arg(elementTable.TableName()));
  TTable network(elementTable.Database(), WorkingTableName(TNetworkTableKind::NT, ids->NetworkId));
  network.SetReadOnly(true);
  network.Open();
  network.First();
  QString library1 = network.FieldByName(QStringLiteral("LIBRARY_1")).AsString().trimmed();
  const QString library2 = network.FieldByName(QStringLiteral("LIBRARY_2")).AsString().trimmed();
  network.Close();
  // A first library without a slash is a bare name, looked up in the network database folder.
  if (!library1.contains(QLatin1Char('/')))
    library1 = AddTrailingBackslash(ProgramSettings.NetDBPath) + library1;
  OpenLibrary(library1, 1);
  if (!library2.isEmpty())
    OpenLibrary(library2, 2);
}

// The message comes once, at the end of the whole check, however many relays were changed.
TProtCheck::~TProtCheck() {
  if (Corrected)
    ShowInfoMessage(QStringLiteral("The settings for a number of protection relays have been corrected.") + ProtLineBreak +
                    QStringLiteral("The monitor window lists the affected relays, together with old and new settings.") +
                    ProtLineBreak + QStringLiteral("You can continue to use the network but it is advisable that you check the") +
                    ProtLineBreak + QStringLiteral("settings of the affected relays."));
}

// One missing library switches off the check for the whole network, even for relays whose library
// did open.
void TProtCheck::OpenLibrary(const QString &path, int number) {
  const QFileInfo file(path + QString::fromLatin1(DataTableSuffix));
  if (!file.isFile()) {
    ShowInfoMessage(QStringLiteral("Unable to find the following library: ") + ProtLineBreak + path + ProtLineBreak +
                    QStringLiteral("Protection relay checks will not be made."));
    Enabled = false;
    return;
  }
  auto table = std::make_unique<TTable>(TDatabase(file.absolutePath()), file.fileName());
  table->SetReadOnly(true);
  table->Open();
  (number == 1 ? FLibrary1Data : FLibrary2Data) = std::move(table);
}

// The result is null for other numbers and for a library that was not opened.
TTable *TProtCheck::LibraryData(int number) const {
  if (number == 1)
    return FLibrary1Data.get();
  if (number == 2)
    return FLibrary2Data.get();
  return nullptr;
}

// True means nothing was changed, which includes relays that were not checked at all. False means
// the row was corrected or its library key was not found.
bool TProtCheck::CheckRelay(TTable &row) {
  const int variant = Int(row, "INTVAL1");
  if (!Enabled || !CheckProtRelays || !IsCheckedRelayVariant(variant))
    return true;
  TTable *data = LibraryData(Int(row, "KEY1LIB"));
  if (!data)
    return true;
  const int32_t code = Int(row, "KEY1CODE");
  // The code packs the key's id and version together; record 0 is the one ReadRanges starts from.
  if (!data->FindKey({TqvLibCode::GetKeyId(code), TqvLibCode::GetKeyVersion(code), 0})) {
    ShowInfoMessage(ProtDeviceLabel(row) + ProtLineBreak + QStringLiteral("Error locating library key - ") +
                    row.FieldByName(QStringLiteral("LIBKEY1")).AsString());
    return false;
  }
  const TRelayRanges ranges = ReadRanges(*data);
  bool result = true;
  // The library decides: the element takes over its subclass, and the checks below go on with the
  // library's ranges.
  if (variant != ranges.Subclass) {
    AddDbCheckReportLine(ProtDeviceLabel(row) + QStringLiteral(" Subclass mismatch. ") +
                         QStringLiteral("The element subclass has been set the same as the library subclass."));
    row.Edit();
    row.FieldByName(QStringLiteral("INTVAL1")).SetAsInteger(ranges.Subclass);
    row.FieldByName(QStringLiteral("CONTROL")).SetAsInteger(ControlChanged);
    row.Post();
    Corrected = true;
    result = false;
  }
  // Settings of an element not in use are checked as well: a value out of range would be
  // taken up unchanged should the element be switched on.
  if (ranges.CheckPhase) {
    // The &= operator always evaluates its right side, so later settings are still checked and
    // corrected after an earlier one failed.
    result &= CheckSetting(row, "REALVAL5", "Phase PS", ranges.PhasePS.Lower, ranges.PhasePS.Upper);
    if (ranges.PhaseTM.Known)
      result &= CheckSetting(row, "REALVAL6", "Phase TM", ranges.PhaseTM.Lower, ranges.PhaseTM.Upper);
  }
  if (ranges.CheckEarth) {
    result &= CheckSetting(row, "REALVAL7", "Earth PS", ranges.EarthPS.Lower, ranges.EarthPS.Upper);
    if (ranges.EarthTM.Known)
      result &= CheckSetting(row, "REALVAL8", "Earth TM", ranges.EarthTM.Lower, ranges.EarthTM.Upper);
  }
  return result;
}

// Settings are kept in single precision, so value and bounds are compared in it: a setting
// equal to a bound is inside the range.
bool TProtCheck::CheckSetting(TTable &row, const char *field, const char *settingName, double lower, double upper) {
  // A stored 0.1 reads back as about 0.1000000015 and would exceed an upper bound of 0.1 held in
  // double precision; converting both to float makes them equal.
  const float value = float(Real(row, field));
  float corrected = value;
  if (value < float(lower))
    corrected = float(lower);
  else if (value > float(upper))
    corrected = float(upper);
  if (corrected == value)
    return true;
  // The value and its CONTROL mark go into one edit, so they are posted together.
  row.Edit();
  row.FieldByName(QString::fromLatin1(field)).SetAsFloat(corrected);
  row.FieldByName(QStringLiteral("CONTROL")).SetAsInteger(ControlChanged);
  row.Post();
  const QString line = ReportSettingCorrected(row, QString::fromLatin1(settingName), corrected, value);
  AddDbCheckReportLine(line);
  KavroMonitor().SendString(line, 0);
  Corrected = true;
  return false;
}

QString ProtDeviceLabel(TDataSet &row) {
  return QStringLiteral("Protection device No.") + QString::number(row.FieldByName(QStringLiteral("SEQNO")).AsInteger()) +
         QStringLiteral(" with ID \"") + row.FieldByName(QStringLiteral("ELEMENT_NAME")).AsString() +
         QStringLiteral("\". ");
}

// The new value comes first in the parameters but second in the text.
QString ReportSettingCorrected(TDataSet &row, const QString &settingName, double newValue, double oldValue) {
  return ProtDeviceLabel(row) + settingName + QStringLiteral(" incorrect. Old value: ") + FloatToGeneral5(oldValue) +
         QStringLiteral(". New value: ") + FloatToGeneral5(newValue) + QStringLiteral(".");
}
