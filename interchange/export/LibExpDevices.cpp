/*
 * Exports library keys by loading their rows into a device model and letting the model produce the
 * text or XML. TLibExp_Device runs the sequence for a key: LoadModel builds the model, the base
 * LoadKeyRecord writes the record through the overridden writers, and FreeModel drops the model.
 * Derived classes supply the model, the table description and the captions. ModelText and
 * WriteModelXml dereference the model without a check, so they must run between LoadModel and
 * FreeModel. Manufacturer lists belong to the exporter and outlive a single key.
 */
#include "interchange/export/LibExpDevices.h"

#include "foundation/ElementTypes.h"
#include "foundation/MarkupWriter.h"
#include "interchange/export/ExpCommon.h"
#include "interchange/export/ExportFile.h"
#include "library/shared/ManufacturerList.h"
#include "platform/tables/DataSet.h"
#include "platform/tables/Field.h"
#include "platform/tables/RowBuffer.h"
#include "protection/models/core/CbLibData.h"
#include "protection/models/core/MsDevice.h"

#include <QTextStream>

namespace {

// The leading line break puts this sentence on its own line after the column description it is
// appended to.
const QString ReferLine = QStringLiteral(
    "\n! Please refer to the latest version of the Library Common Interface Specification for further details");

} // namespace

// The tail becomes the whole of FormatColumns, so a caller passes its full column list, starting
// without a comma.
TLibExp_Device::TLibExp_Device(bool isXml, const char *title, const char *keyword, const char *tag, const QString &tail)
    : TLibExp(isXml) {
  Title = QString::fromLatin1(title);
  Keyword = QString::fromLatin1(keyword);
  TableTag = QString::fromLatin1(tag);
  FormatColumns = tail;
}

// Defined here because the map owns TManufacturerList objects, a type the header just
// forward-declares, and unique_ptr needs the complete type to delete them. The derived destructors
// are here for the same reason, with their models.
TLibExp_Device::~TLibExp_Device() = default;

// Builds the exception and leaves the throw to the caller. The two strings fill %1 and %2, then
// each number takes the lowest marker left, so the id must come before the version: key 12 version
// 3 gives "holds no key 12 version 3."
Exception TLibExp_Device::MissingKey(const QString &model, int keyId, int keyVersion) const {
  return Exception(QStringLiteral("%1.LoadFromLibraryKey: library %2 holds no key %3 version %4.")
                       .arg(model, LibName)
                       .arg(keyId)
                       .arg(keyVersion));
}

// Either row set being empty is enough to raise, since a model is built from both.
void TLibExp_Device::RequireKeyRows(const QString &model, TDataSet &keyRow, TDataSet &dataRow, int keyId,
                                    int keyVersion) const {
  if (keyRow.IsEmpty() || dataRow.IsEmpty())
    throw MissingKey(model, keyId, keyVersion);
}

void TLibExp_Device::LoadDevice(TMsDevice &device, TDataSet &keyRow, TDataSet &dataRow, int keyId, int keyVersion) {
  // Checked first, because the next statement already uses the data row to find the child rows by
  // RecNumber.
  RequireKeyRows(QStringLiteral("TMsDevice"), keyRow, dataRow, keyId, keyVersion);
  device.LoadFromRows(keyRow, dataRow, KeyChildRows(dataRow, QStringLiteral("RecNumber")), keyVersion, keyId);
}

QString TLibExp_Device::ManufacturerOf(TDataSet &dataRow, int typeCode, int subclass) {
  // Indexing creates a null entry for a pair seen for the first time. Since this is a reference
  // into the map, the list made below stays cached for later keys.
  auto &list = FManufacturers[{typeCode, subclass}];
  if (!list) {
    list = std::make_unique<TManufacturerList>();
    list->Load(typeCode, subclass);
  }
  // Starts empty, so a record for which the lookup sets nothing yields an empty name.
  QString name;
  list->GetNameFromRecord(dataRow, name);
  return name;
}

void TLibExp_Device::LoadKeyRecord(TDataSet &keyRow, TDataSet &dataRow, TExportFile &file, int level,
                                   const TLibExportOptions &options) {
  // Frees the model on the way out, also when LoadModel or the writing throws. It is created
  // before LoadModel, so FreeModel can run with no model set; reset() on an empty pointer does
  // nothing, and a new override must tolerate that too.
  struct TModelScope {
    TLibExp_Device &Owner;
    ~TModelScope() { Owner.FreeModel(); }
  } scope{*this};
  LoadModel(keyRow, dataRow, dataRow.FieldByName("KEYID").AsInteger(), dataRow.FieldByName("KEYVERSION").AsInteger());
  TLibExp::LoadKeyRecord(keyRow, dataRow, file, level, options);
}

void TLibExp_Device::WriteTextRecord(TDataSet &keyRow, TDataSet &dataRow, TExportFile &file) {
  // Must come first: Line is then the start of the record, and the model's first line is joined to
  // it. Model text "a\r\nb\r\n" gives three entries: Line, Sep and "a" together, then "b", then an
  // empty string. The fields in Line are not repeated on the later entries.
  TLibExp::WriteTextRecord(keyRow, dataRow, file);
  // The model's text ends in a line break: the empty line after it becomes "!" in the file.
  const QStringList lines = (Line + Sep + ModelText()).split(QStringLiteral("\r\n"));
  for (const QString &line : lines)
    file.Add(line);
}

void TLibExp_Device::WriteXmlRecord(TDataSet &keyRow, TDataSet &dataRow, TExportFile &file, int level) {
  TLibExp::WriteXmlRecord(keyRow, dataRow, file, level);
  QString block;
  {
    // The stream has its own scope so that it is finished and destroyed before block is read.
    QTextStream stream(&block);
    WriteModelXml(stream, level);
  }
  file.AddLines(block);
}

// --- multi-stage relays ---

TLibExp_MsRelay::TLibExp_MsRelay(bool isXml)
    : TLibExp_Device(isXml, "Multi-Stage Relays", "RELAY_MultiStage", "relay_multistage",
                     QStringLiteral("Manufacturer,PhElem,EthElem,IsInterlocked,InterlockCanChange,Rating,NumElems,"
                                    "Directional,VoltPolar\n! This record is followed a record for each stage and curve "
                                    "that belongs to the relay") +
                         ReferLine) {}

TLibExp_MsRelay::~TLibExp_MsRelay() = default;

void TLibExp_MsRelay::LoadModel(TDataSet &keyRow, TDataSet &dataRow, int keyId, int keyVersion) {
  FDevice = std::make_unique<TMsDevice_Relay>();
  LoadDevice(*FDevice, keyRow, dataRow, keyId, keyVersion);
  // Set here so that the name is in the model before the record is written.
  FDevice->Manufacturer = ManufacturerOf(dataRow, tcProtectionDevice, MsRelaySubclass);
}

void TLibExp_MsRelay::FreeModel() {
  FDevice.reset();
}

QString TLibExp_MsRelay::ModelText() {
  return FDevice->WriteToText();
}

void TLibExp_MsRelay::WriteModelXml(QTextStream &stream, int level) {
  FDevice->WriteXml(stream, level);
}

// Numbers count caption columns, not text fields: IsInterlocked and InterlockCanChange share col5
// as a group, and the stages, which follow as separate records in the text form, take col9.
void TLibExp_MsRelay::WriteColumnCaptions(TExportFile &file, int level) {
  TLibExp_Device::WriteColumnCaptions(file, level);
  WriteColumnCaption(file, level, 3, QStringLiteral("Manufacturer"));
  WriteElementIndicatorCaptions(QStringLiteral("col4"), file, level);
  WriteCaptionGroup(QStringLiteral("col5"), QStringLiteral("Interlock"), {QStringLiteral("Set"), QStringLiteral("Can Change")},
                    file, level);
  WriteColumnCaption(file, level, 6, ExportCaption(8017, 20));
  WriteColumnCaption(file, level, 7, QStringLiteral("No. of Elements"));
  WriteDirectionalCaptions(QStringLiteral("col8"), file, level);
  WriteCaptionGroup(QStringLiteral("col9"), QStringLiteral("Stages"),
                    {QStringLiteral("Name"), QStringLiteral("Default Curve"), QStringLiteral("Curves")}, file, level);
}

// --- trip units ---

TLibExp_TripUnit::TLibExp_TripUnit(bool isXml)
    : TLibExp_Device(isXml, "Circuit Breaker Trip Unit", "TU_MultiStage", "cb_tripunit",
                     QStringLiteral("Manufacturer,PhElem,EthElem,IsInterlocked,InterlockCanChange,ReleaseType\n"
                                    "! This record is followed a record for each stage and curve that belongs to the "
                                    "trip unit") +
                         ReferLine) {}

TLibExp_TripUnit::~TLibExp_TripUnit() = default;

bool TLibExp_TripUnit::HasLookupLists() const {
  return false;
}

void TLibExp_TripUnit::LoadModel(TDataSet &keyRow, TDataSet &dataRow, int keyId, int keyVersion) {
  FDevice = std::make_unique<TMsDevice_TripUnit>();
  LoadDevice(*FDevice, keyRow, dataRow, keyId, keyVersion);
  // The trip unit's list is the one its model keeps, whatever its release type.
  FDevice->Manufacturer = ManufacturerOf(dataRow, tcProtectionDevice, 0);
}

void TLibExp_TripUnit::FreeModel() {
  FDevice.reset();
}

QString TLibExp_TripUnit::ModelText() {
  return FDevice->WriteToText();
}

void TLibExp_TripUnit::WriteModelXml(QTextStream &stream, int level) {
  FDevice->WriteXml(stream, level);
}

// --- breakers with integral trip units ---

TLibExp_SW::TLibExp_SW(bool isXml, int subclass, const char *keyword, const char *tag)
    : TLibExp_Device(isXml, "", keyword, tag,
                     QStringLiteral("Manufacturer,VRat,CRat,NumPoles,ShuntTrip,ShuntOpTime\n! This record is followed a "
                                    "optional current rating list and a record for each of the circuit breaker's trip "
                                    "units") +
                         ReferLine) {
  // Replaces the empty title passed above. It is set in the body because ElementTypeName supplies
  // the name, while the base constructor takes a char pointer.
  Title = ElementTypeName(tcSwitch, subclass);
}

TLibExp_SW::~TLibExp_SW() = default;

// The same text for the six breaker subclasses, whereas Title holds the name of one subclass.
QString TLibExp_SW::GetTitle() const {
  return QStringLiteral("Circuit Breakers with Integral Trip Units");
}

// Shared like the title; TableTag keeps the subclass's own tag, such as cb_air.
QString TLibExp_SW::GetTableTag() const {
  return QStringLiteral("prot_switch");
}

// Makes the row check itself, because LoadDevice accepts a TMsDevice and this model is loaded by a
// different call.
void TLibExp_SW::LoadModel(TDataSet &keyRow, TDataSet &dataRow, int keyId, int keyVersion) {
  RequireKeyRows(QStringLiteral("TCbLibData"), keyRow, dataRow, keyId, keyVersion);
  FBreaker = std::make_unique<TCbLibData>();
  FBreaker->LoadFromRows(keyRow, dataRow, KeyChildRows(dataRow, QStringLiteral("RecNumber")), keyId, keyVersion, LibName,
                         Library->Folder());
  // SubClass() is read from the loaded model, so this has to follow LoadFromRows; it selects the
  // manufacturer list of that breaker kind.
  FBreaker->Manufacturer = ManufacturerOf(dataRow, tcSwitch, FBreaker->SubClass());
}

void TLibExp_SW::FreeModel() {
  FBreaker.reset();
}

QString TLibExp_SW::ModelText() {
  return FBreaker->WriteToText();
}

void TLibExp_SW::WriteModelXml(QTextStream &stream, int level) {
  FBreaker->WriteXml(stream, level);
}

void TLibExp_SW::WriteLookupLists(TExportFile &file, int level) {
  // Entries left from an earlier list would otherwise be written again. The codes added below are
  // the six tags given to the breaker kinds in RegisterDeviceKeyExporters, so a new kind needs a
  // row in both tables.
  LookupList.Clear();
  LookupList.SetListName(QStringLiteral("device_type"));
  const char *const types[][2] = {{"cb_air", "Air"},   {"cb_mouldedcase", "Moulded Case"},
                                  {"cb_oil", "Oil"},   {"cb_sf6", "SF6"},
                                  {"cb_ringmainunit", "Ring Main Unit"}, {"cb_vacuum", "Vacuumn"}};
  for (const auto &type : types)
    LookupList.Add(QString::fromLatin1(type[0]), QString::fromLatin1(type[1]));
  LookupList.WriteTo(file, level);
}

void TLibExp_SW::WriteColumnCaptions(TExportFile &file, int level) {
  TLibExp_Device::WriteColumnCaptions(file, level);
  WriteColumnCaption(file, level, 3, QStringLiteral("Manufacturer"));
  WriteColumnCaption(file, level, 4, QStringLiteral("Type of Switch"));
  WriteColumnCaption(file, level, 5, QStringLiteral("Rated Voltage (kV)"));
  WriteColumnCaption(file, level, 6, QStringLiteral("Rated Current (A)"));
  WriteColumnCaption(file, level, 7, QStringLiteral("No. of Poles"));
  WriteCaptionGroup(QStringLiteral("col8"), QStringLiteral("Shunt Trip"),
                    {QStringLiteral("Can be Fitted"), QStringLiteral("Open Time (ms)")}, file, level);
  // Written tag by tag because the column mixes a plain caption with a nested group: botcol1 is a
  // single text, while botcol2 holds Name and Description one level deeper.
  file.Add(MarkupOpenTag(level, QStringLiteral("col9")));
  file.Add(XmlTextElement(level + 1, QStringLiteral("topcol"), QStringLiteral("Trip Units")));
  file.Add(XmlTextElement(level + 1, QStringLiteral("botcol1"), QStringLiteral("Include Open Time")));
  WriteCaptionGroup(QStringLiteral("botcol2"), QStringLiteral("Items"), {QStringLiteral("Name"), QStringLiteral("Description")},
                    file, level + 1);
  file.Add(MarkupCloseTag(level, QStringLiteral("col9")));
}

void RegisterDeviceKeyExporters(TLibExport &exporter) {
  exporter.RegisterExporter(tcProtectionDevice, MsRelaySubclass, [](bool x) { return std::make_unique<TLibExp_MsRelay>(x); });
  // One exporter, so one section head, for the three trip-unit subclasses.
  exporter.RegisterExporter(tcProtectionDevice, MsElectronicTripUnit,
                            [](bool x) { return std::make_unique<TLibExp_TripUnit>(x); });
  // Relies on the trip-unit constants being consecutive, from MsElectronicTripUnit up to
  // MsMagneticTripUnit; an unrelated constant between them would be aliased too.
  for (int subclass = MsElectronicTripUnit + 1; subclass <= MsMagneticTripUnit; ++subclass)
    exporter.RegisterAlias(tcProtectionDevice, subclass, MsElectronicTripUnit);
  struct TBreakerKind {
    int Subclass;
    const char *Keyword;
    const char *Tag;
  };
  // Static because the factories registered below keep pointers into it and may run after this
  // function has returned.
  static const TBreakerKind breakers[] = {{1, "CB_Air", "cb_air"},       {2, "CB_MouldedCase", "cb_mouldedcase"},
                                          {3, "CB_Vacuum", "cb_vacuum"}, {4, "CB_Oil", "cb_oil"},
                                          {5, "CB_SF6", "cb_sf6"},       {6, "CB_RingMainUnit", "cb_ringmainunit"}};
  for (const TBreakerKind &b : breakers) {
    // The pointer is copied into the factory, so each subclass keeps its own row: subclass 2
    // creates an exporter with CB_MouldedCase and cb_mouldedcase.
    const TBreakerKind *kind = &b;
    exporter.RegisterExporter(tcSwitch, b.Subclass, [kind](bool x) {
      return std::make_unique<TLibExp_SW>(x, kind->Subclass, kind->Keyword, kind->Tag);
    });
  }
}
