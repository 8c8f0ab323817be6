#include "protection/models/core/MsNetDevice.h"

#include "foundation/BlobRoutines.h"
#include "foundation/ElementTypes.h"
#include "foundation/LibDBTables.h"
#include "foundation/LibraryReadScope.h"
#include "foundation/NetLibrary.h"
#include "foundation/ProgramSettings.h"
#include "foundation/Utils.h"
#include "netdb/core/NetworkTableSet.h"
#include "office/foundation/DelimitedString.h"
#include "office/foundation/KavroMonitor.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"
#include "platform/tables/TableFile.h"
#include "protection/models/core/CbLibData.h"
#include "protection/models/core/Curve.h"
#include "protection/models/core/CurveRecords.h"
#include "protection/models/core/InfoBox.h"
#include "protection/models/core/MsDevice.h"
#include "protection/models/core/MsNetStage.h"

#include <QObject>
#include <QVariant>

#include <cmath>
#include <optional>

namespace {

// One stage's record in EXTRADATA: flags, current setting, time setting, curve index.
constexpr int MsStageRecordSize = 16;
constexpr int MsElementVersion = 13;
// Warnings of the diagnostic trace.
constexpr int MsNetTraceWarningLevel = 1;

QPointer<QObject> MsCurrentPanelObject;
TMsControlPanelLink *MsCurrentPanel = nullptr;

TField &MsRowField(TDataSet &row, const char *name) { return row.FieldByName(QString::fromLatin1(name)); }
int MsIntField(TDataSet &row, const char *name) { return MsRowField(row, name).AsInteger(); }

QString NetDeviceYesNo(bool value) { return value ? QStringLiteral("Yes") : QStringLiteral("No"); }

std::unique_ptr<TMsDevice> NewMsLibraryDevice(int subclass) {
  switch (subclass) {
  case MsElectronicTripUnit:
  case MsThermalMagneticTripUnit:
  case MsMagneticTripUnit: {
    auto device = std::make_unique<TMsDevice_TripUnit>();
    device->SetSubclass(subclass);
    return device;
  }
  case MsRelaySubclass:
    return std::make_unique<TMsDevice_Relay>();
  default:
    throw EMsNetDevice(QStringLiteral("CreateObj_MsDevice: Subclass (") + QString::number(subclass) +
                       QStringLiteral(") is not implemented."));
  }
}

// The library device of a row pair, loaded for the data row's key.
std::unique_ptr<TMsDevice> LoadMsLibraryDevice(TDataSet &keyRow, TTable &dataRow) {
  auto device = NewMsLibraryDevice(MsIntField(dataRow, "SUBCLASS"));
  device->LoadFromLibrary(keyRow, dataRow, MsIntField(dataRow, "KEYVERSION"), MsIntField(dataRow, "KEYID"));
  return device;
}

} // namespace

TMsControlPanelLink *CurrentMsControlPanel() { return MsCurrentPanelObject ? MsCurrentPanel : nullptr; }

void SetCurrentMsControlPanel(QObject *panel, TMsControlPanelLink *link) {
  MsCurrentPanelObject = panel;
  MsCurrentPanel = panel ? link : nullptr;
}

// ---- TMsNetBCM ------------------------------------------------------------------------

TMsNetBCM::TMsNetBCM(const TTuBaseCurrentMultiplierColl *list) : FList(list) {
  if (FList)
    Value = FList->DefaultValue;
}

QString TMsNetBCM::GetText() const {
  return (FList ? FList->Label : QString()) + QStringLiteral(": ") + FloatToGeneral5(Value);
}

bool TMsNetBCM::HasValues() const { return FList && FList->HasValues(); }

// ---- TMsNetStageColl ------------------------------------------------------------------

TMsNetStageColl::TMsNetStageColl() : TqvBaseColl(3, TMsDevice::MaxStages) {
  SetDescription(QStringLiteral("PD Network Stage"));
}

TMsNetStage *TMsNetStageColl::AddStage(TMsStage *libraryStage) {
  return AddItem(std::make_unique<TMsNetStage>(libraryStage));
}

// ---- TMsNetDevice ---------------------------------------------------------------------

TMsNetDevice::TMsNetDevice()
    : FCharacteristic(std::make_unique<TMsCharacteristic>()), FStages(std::make_unique<TMsNetStageColl>()),
      FSnapshot(std::make_unique<TMsNetStageColl>()),
      FInfoBox(std::make_unique<TpgInfoBox>(TpgInfoBox::KindCurve)) {
  FColour = ProgramSettings.GraphLineColours[0];
  LineWidth = std::max(1, int(ProgramSettings.GraphLineWidth));
  FInfoBox->Shown = ProgramSettings.ShowInfoBox;
  FInfoBox->FullText = !ProgramSettings.InfoBoxIDOnly;
  FInfoBox->OnRefresh = [this](TpgInfoBox &box) { box.Lines = GetInfoText(); };
  FInfoBox->Line.EndCheck = [this] { return IsLineEndOffCurve(); };
  FInfoBox->Line.PlaceEnd = [this] { RepositionInfoLine(FDeviceNumber); };
  SetColour(FColour);
}

// A panel still editing this device goes first, without its close path: nothing may call
// back into a device that is half destroyed.
TMsNetDevice::~TMsNetDevice() {
  if (TMsControlPanelLink *panel = CurrentMsControlPanel(); panel && panel->EditedDevice() == this)
    panel->DeviceDestroyed();
}

TMsNetStage *TMsNetDevice::GetStage(int index) const { return FStages->GetStage(index); }
int TMsNetDevice::StageCount() const { return FStages->Count(); }

void TMsNetDevice::SetDirectional(bool value) {
  FDirectional = value;
  for (int i = 0; i < StageCount(); ++i)
    GetStage(i)->Directional = value;
}

void TMsNetDevice::SetAllowStageDisable(bool value) {
  FAllowStageDisable = value;
  MarkDisableableStages();
}

void TMsNetDevice::SetDeviceNumber(int number) {
  FDeviceNumber = number;
  FLabel = QString::number(number);
  if (!LabelSuffix.isNull())
    FLabel += LabelSuffix;
  // The graph keeps ten line colours; numbers beyond them take the colours round again.
  const int lines = int(ProgramSettings.GraphLineColours.size());
  SetColour(ProgramSettings.GraphLineColours[size_t(((std::max(number, 1) - 1) % lines))]);
  FInfoBox->BoxNumber = number;
}

void TMsNetDevice::SetColour(TColor colour) {
  FColour = colour;
  FInfoBox->FontColour = colour;
  FInfoBox->Border.SetColour(colour);
  FInfoBox->Line.SetColour(colour);
}

void TMsNetDevice::SetVisible(bool value) {
  FVisible = value;
  FInfoBox->Visible = value;
}

void TMsNetDevice::SetOffset(float value) {
  FOffset = value;
  FInfoBox->SetCurrentFactor(value);
}

void TMsNetDevice::SetPlotScales(double xScale, double xOffset, double yScale, double yOffset) {
  FXScale = xScale;
  FXOffset = xOffset;
  FYScale = yScale;
  FYOffset = yOffset;
}

void TMsNetDevice::ClearStages() { FStages->Clear(); }

void TMsNetDevice::CreateObj_MsDevice(int subclass) { FLibraryDevice = NewMsLibraryDevice(subclass); }

void TMsNetDevice::ReleaseSettingValueLists() {
  if (!FLibraryDevice)
    return;
  for (int s = 0; s < FLibraryDevice->Stages().Count(); ++s) {
    TMsStage *stage = FLibraryDevice->GetStage(s);
    stage->Setting().FreeValueList();
    for (int c = 0; c < stage->Curves().Count(); ++c) {
      stage->GetCurve(c)->CurrentSetting().FreeValueList();
      stage->GetCurve(c)->TimeSetting().FreeValueList();
    }
  }
}

bool TMsNetDevice::HasPhaseElement() const { return FLibraryDevice && FLibraryDevice->PhaseElement; }
bool TMsNetDevice::HasEarthElement() const { return FLibraryDevice && FLibraryDevice->EarthElement; }

int TMsNetDevice::IndexOfStageName(const QString &name) const {
  for (int i = 0; i < StageCount(); ++i)
    if (GetStage(i)->GetStageName().compare(name, Qt::CaseInsensitive) == 0)
      return i;
  return -1;
}

int TMsNetDevice::GetInfoRows(QStringList &cells) const {
  cells = {QStringLiteral("Device Number:"), QString::number(FDeviceNumber), QStringLiteral("Device Type:"),
           FTypeCaption, QStringLiteral("Device ID:"), ElementName, QStringLiteral("Parent ID:"), ParentName,
           QStringLiteral("Adjacent Busbar:"), BusbarName};
  return 5;
}

void TMsNetDevice::SetupFromLibraryDevice(std::unique_ptr<TMsDevice> device) {
  FLibraryDevice = std::move(device);
  Subclass = FLibraryDevice->Subclass();
  InterlockingCanBeChanged = FLibraryDevice->InterlockingCanBeChanged;
  StagesInterlocked = SavedStagesInterlocked = FLibraryDevice->InterlockedStages;
  FStages->Clear();
  for (int s = 0; s < FLibraryDevice->Stages().Count(); ++s) {
    TMsStage *libraryStage = FLibraryDevice->GetStage(s);
    TMsNetStage *stage = FStages->AddStage(libraryStage);
    const int defaultCurve = libraryStage->IsValidCurveIndex(libraryStage->DefaultCurve) ? libraryStage->DefaultCurve : 0;
    if (libraryStage->IsValidCurveIndex(defaultCurve)) {
      TMsCurve *curve = libraryStage->GetCurve(defaultCurve);
      stage->SetCurveIndex(defaultCurve);
      if (curve->CurrentSetting().DefaultValue() > 0)
        stage->SetCs(curve->CurrentSetting().DefaultValue());
      stage->SetTs(curve->TimeSetting().DefaultValue());
      stage->SetGradientOn(curve->GetCurveType() == ctDTGradient &&
                           static_cast<TCurve_DTGradient &>(curve->Curve()).GradientOnByDefault());
    }
    stage->SetOn(true);
    stage->Directional = FDirectional;
    const int source = libraryStage->PickupSource;
    stage->PickupPass = source == MsPickupBaseCurrentMultiplier || source == MsPickupDevice ? 1
                        : source == MsPickupFixed                                       ? -1
                                                                                         : 0;
  }
  ResolvePickupPasses();
  MarkDisableableStages();
  TakeSnapshot();
}

// A stage chained to another takes the pass after it. A chain that never reaches a pass-1
// stage (a cycle, a chain into a fixed stage, a stage the device does not have) would sweep
// for ever: after as many sweeps as there are stages such a stage falls back to a fixed
// pick-up and the trace says so.
void TMsNetDevice::ResolvePickupPasses() {
  FNumberOfPasses = 1;
  const int count = StageCount();
  for (int sweep = 0; sweep < count; ++sweep) {
    bool finished = true;
    for (int i = 0; i < count; ++i) {
      TMsNetStage *stage = GetStage(i);
      if (stage->PickupPass != 0)
        continue;
      const int referenced = stage->LibraryStage() ? stage->LibraryStage()->PickupSource - 1 : -1;
      if (referenced >= 0 && referenced < count && GetStage(referenced)->PickupPass > 0) {
        stage->PickupPass = GetStage(referenced)->PickupPass + 1;
        FNumberOfPasses = std::max(FNumberOfPasses, stage->PickupPass);
      } else
        finished = false;
    }
    if (finished)
      return;
  }
  for (int i = 0; i < count; ++i)
    if (TMsNetStage *stage = GetStage(i); stage->PickupPass == 0) {
      stage->PickupPass = MsPickupFixed;
      KavroMonitor().SendString(QStringLiteral("TMsNetDevice.ResolvePickupPasses: ") + ElementName + QStringLiteral(
                                    ", stage ") + stage->GetStageName() + QStringLiteral(
                                    ": the pick-up source never reaches the device; taken as fixed"),
                                MsNetTraceWarningLevel);
    }
}

void TMsNetDevice::MarkDisableableStages() {
  const int count = StageCount();
  for (int i = 0; i < count; ++i) {
    TMsNetStage *stage = GetStage(i);
    bool chainedTo = false;
    for (int j = 0; j < count; ++j)
      if (const TMsStage *other = GetStage(j)->LibraryStage(); other && other->PickupSource == i + 1)
        chainedTo = true;
    const TMsStage *library = stage->LibraryStage();
    stage->CanBeDisabled = count > 1 && FAllowStageDisable && library && library->CanBeDisabled && !chainedTo;
  }
}

void TMsNetDevice::TakeSnapshot() {
  FSnapshot->Clear();
  for (int i = 0; i < StageCount(); ++i) {
    TMsNetStage *copy = FSnapshot->AddStage(GetStage(i)->LibraryStage());
    copy->Assign(*GetStage(i));
    copy->OnChange = nullptr;
  }
}

void TMsNetDevice::RefreshStages() {
  for (int i = 0; i < StageCount(); ++i) {
    TMsNetStage *stage = GetStage(i);
    TMsStage *library = stage->LibraryStage();
    if (library && !library->IsValidCurveIndex(stage->CurveIndex()) && library->IsValidCurveIndex(library->DefaultCurve))
      stage->SetCurveIndex(library->DefaultCurve);
    if (TMsCurve *curve = stage->GetCurve()) {
      if (!curve->CurrentSetting().IsValidValue(stage->Cs()) && curve->CurrentSetting().DefaultValue() > 0)
        stage->SetCs(curve->CurrentSetting().DefaultValue());
      if (!curve->TimeSetting().IsValidValue(stage->Ts()))
        stage->SetTs(curve->TimeSetting().DefaultValue());
    }
    if (!stage->CanBeDisabled)
      stage->SetOn(true);
    if (!FDirectional)
      stage->Directional = false;
  }
}

void TMsNetDevice::ReadElementData(TDataSet &elementRow) {
  if (InterlockingCanBeChanged) {
    const TField &interlock = MsRowField(elementRow, "INTVAL6");
    StagesInterlocked = interlock.IsNull() || interlock.AsInteger() == 1;
  }
  SavedStagesInterlocked = StagesInterlocked;
  ReadStageRecords(MsRowField(elementRow, "EXTRADATA").AsBytes(), FStageDataOffset,
                   int(MsRowField(elementRow, "VERSION").AsFloat()));
}

// Element data that do not match the library's stages leave the library defaults; a stored
// current setting of zero or below is no setting at all and is left to the refresh.
void TMsNetDevice::ReadStageRecords(const QByteArray &blob, int offset, int version) {
  int32_t count = 0;
  if (offset + 4 > blob.size())
    return;
  ReadIntegerFromBlob(blob, count, offset);
  if (count <= 0 || count != StageCount())
    return;
  offset += 4;
  for (int i = 0; i < count && offset + MsStageRecordSize <= blob.size(); ++i, offset += MsStageRecordSize) {
    TMsNetStage *stage = GetStage(i);
    const auto flag = [&](int at) { return quint8(blob[offset + at]); };
    float cs = 0, ts = 0;
    int32_t curve = 0;
    ReadSingleFromBlob(blob, cs, offset + 4);
    ReadSingleFromBlob(blob, ts, offset + 8);
    ReadIntegerFromBlob(blob, curve, offset + 12);
    stage->SetCurveIndex(curve);
    if (cs > 0)
      stage->SetCs(cs);
    stage->SetTs(ts);
    const bool newLayout = version > 12 && (flag(0) == 0 || stage->IsGradientCurve());
    stage->SetOn(flag(newLayout ? 1 : 0) != 0);
    stage->Directional = flag(newLayout ? 2 : 1) != 0;
    stage->SetGradientOn(newLayout && flag(0) != 0);
  }
}

QByteArray TMsNetDevice::StageRecords(const TMsNetStageColl &stages) {
  QByteArray bytes;
  int offset = WriteIntegerToBlob(bytes, stages.Count(), 0);
  for (int i = 0; i < stages.Count(); ++i) {
    const TMsNetStage *stage = stages.GetStage(i);
    const char flags[4] = {char(stage->GetGradientOn() ? 1 : 0), char(stage->On() ? 1 : 0),
                           char(stage->Directional ? 1 : 0), 0};
    offset += WriteBlobBytes(bytes, flags, 4, offset);
    offset += WriteSingleToBlob(bytes, stage->Cs(), offset);
    offset += WriteSingleToBlob(bytes, stage->Ts(), offset);
    offset += WriteIntegerToBlob(bytes, stage->CurveIndex(), offset);
  }
  return bytes;
}

void TMsNetDevice::WriteElementData(TTable &elementRow) {
  const int offset = WriteSubclassData(elementRow);
  MsRowField(elementRow, "INTVAL6").SetAsInteger(StagesInterlocked ? 1 : 0);
  MsRowField(elementRow, "VERSION").SetAsFloat(MsElementVersion);
  QByteArray blob = MsRowField(elementRow, "EXTRADATA").AsBytes();
  const QByteArray records = StageRecords(*FStages);
  WriteBlobBytes(blob, records.constData(), int(records.size()), offset);
  MsRowField(elementRow, "EXTRADATA").SetAsBytes(blob);
  TakeSnapshot();
  SavedStagesInterlocked = StagesInterlocked;
}

void TMsNetDevice::CopyElementSettings(TDataSet &sourceRow, TTable &targetRow) {
  const QByteArray blob = MsRowField(sourceRow, "EXTRADATA").AsBytes();
  int32_t count = 0;
  if (FStageDataOffset + 4 > blob.size())
    return;
  ReadIntegerFromBlob(blob, count, FStageDataOffset);
  if (count <= 0)
    return;
  if (count > TMsDevice::MaxStages || FStageDataOffset + 4 + qint64(count) * MsStageRecordSize > blob.size())
    throw EMsNetDevice(QStringLiteral("TMsNetDevice.CopyElementSettings: the settings of ") +
                       MsRowField(sourceRow, "ELEMENT_NAME").AsString().trimmed() + QStringLiteral(" are damaged (") +
                       QString::number(count) + QStringLiteral(" stages in ") + QString::number(blob.size()) +
                       QStringLiteral(" bytes)."));
  // A record's flag bytes are read by the curve its stage selects: without the source's library
  // curves a gradient stage's record reads as the older layout. The records therefore reach the
  // target as the source stores them, under the source's version; this instance reads them with
  // its library curves when it stands over the source's device.
  bool overLibrary = count == StageCount();
  for (int i = 0; overLibrary && i < count; ++i)
    overLibrary = GetStage(i)->LibraryStage() != nullptr;
  if (!overLibrary) {
    FStages->Clear();
    for (int i = 0; i < count; ++i)
      FStages->AddStage(nullptr);
  }
  ReadElementData(sourceRow);
  const int offset = WriteSubclassData(targetRow);
  const TField &interlock = MsRowField(sourceRow, "INTVAL6");
  if (interlock.IsNull())
    MsRowField(targetRow, "INTVAL6").Clear();
  else
    MsRowField(targetRow, "INTVAL6").SetAsInteger(interlock.AsInteger());
  MsRowField(targetRow, "VERSION").SetAsFloat(MsRowField(sourceRow, "VERSION").AsFloat());
  QByteArray target = MsRowField(targetRow, "EXTRADATA").AsBytes();
  const QByteArray records = blob.mid(FStageDataOffset, 4 + qsizetype(count) * MsStageRecordSize);
  WriteBlobBytes(target, records.constData(), int(records.size()), offset);
  MsRowField(targetRow, "EXTRADATA").SetAsBytes(target);
  TakeSnapshot();
  SavedStagesInterlocked = StagesInterlocked;
}

void TMsNetDevice::ReloadFromLibraryRows(TTable &elementRow, TDataSet &keyRow, TTable &dataRow) {
  SetupFromLibraryDevice(LoadMsLibraryDevice(keyRow, dataRow));
  ReadElementData(elementRow);
}

void TMsNetDevice::LoadFromRecords(TTable &elementRow, TDataSet &keyRow, TTable &dataRow) {
  LoadSettingsFromRecords(elementRow, keyRow, dataRow);
  CalculateCharacteristic2();
}

void TMsNetDevice::LoadSettingsFromRecords(TTable &elementRow, TDataSet &keyRow, TTable &dataRow) {
  LoadSettings(elementRow, LoadMsLibraryDevice(keyRow, dataRow));
}

void TMsNetDevice::LoadSettingsFromRecords(TTable &elementRow, const TMsDevice &libraryDevice) {
  LoadSettings(elementRow, libraryDevice.Clone());
}

std::unique_ptr<TMsDevice> TMsNetDevice::LoadLibraryDevice(TDataSet &keyRow, TTable &dataRow) {
  return LoadMsLibraryDevice(keyRow, dataRow);
}

void TMsNetDevice::LoadSettings(TTable &elementRow, std::unique_ptr<TMsDevice> libraryDevice) {
  FAllowStageDisable = true;
  SetupFromLibraryDevice(std::move(libraryDevice));
  // A cursor of its own on the element table, so the caller's row stays where it is; a pass
  // over many devices keeps one open.
  const TSecondCursor cursor(elementRow, "device places", false);
  TTable &others = *cursor;
  // In the element index's order an element is found by its index alone, not by sorting
  // its rows.
  const QString elementIndex = QString::fromLatin1(ElementIndexName);
  if (others.IndexName() != elementIndex && FindIndexDef(others.Schema(), elementIndex))
    others.SetIndexName(elementIndex);
  const int busbar = MsIntField(elementRow, "BUSBAR1");
  if (!others.Locate(QStringLiteral("TYPECODE;SEQNO"), {tcBusbar, busbar}))
    throw EMsNetDevice(QStringLiteral("TMsNetDevice.SetAdjacentBusbarInfo: Unable to locate busbar ( ") +
                       QString::number(busbar) + QLatin1Char(')'));
  BusbarVoltage = float(MsRowField(others, "REALVAL1").AsFloat());
  BusbarName = MsRowField(others, "ELEMENT_NAME").AsString();
  BusbarSeqNo = MsIntField(others, "SEQNO");
  int parentType = MsIntField(elementRow, "PARENTTC");
  // Transformer windings are found as their transformer.
  if (parentType >= tcWinding1 && parentType <= tcWinding1 + 3)
    parentType = tcTransformer;
  if (others.Locate(QStringLiteral("TYPECODE;SEQNO"), {parentType, MsIntField(elementRow, "PARENTSEQ")})) {
    ParentName = MsRowField(others, "ELEMENT_NAME").AsString();
    ParentSeqNo = MsIntField(others, "SEQNO");
  }
  Description = MsRowField(elementRow, "DESCRIPTION").AsString();
  ElementName = MsRowField(elementRow, "ELEMENT_NAME").AsString();
  SeqNo = MsIntField(elementRow, "SEQNO");
  FRating = float(MsRowField(elementRow, "REALVAL2").AsFloat());
  IntVal2 = MsIntField(elementRow, "INTVAL2");
  DiscriminationMargin = float(MsRowField(elementRow, "REALVAL4").AsFloat());
  FInfoBox->Identity.Code1 = SeqNo;
  ReadSubclassFields(elementRow);
  ReadElementData(elementRow);
  RefreshStages();
  TakeSnapshot();
  SetDeviceNumber(FDeviceNumber);
}

void TMsNetDevice::SetupForPrinting(const QString &libraryName, const QString &databaseName, int keyId,
                                    int keyVersion) {
  TLibDBTables library;
  try {
    if (!library.OpenLibraryTables(libraryName, databaseName, false, true, false, false) ||
        !library.LocateKeyRecord(keyId, keyVersion, 0))
      throw EMsNetDevice(QStringLiteral("TMsNetDevice.SetupForPrinting: unable to locate library key"));
    SetupFromLibraryDevice(LoadMsLibraryDevice(library.KeyTable(), library.DataTable()));
  } catch (const EMsNetDevice &) {
    library.CloseLibraryTables();
    throw;
  } catch (const std::exception &e) {
    library.CloseLibraryTables();
    throw EMsNetDevice(QStringLiteral("TMsNetDevice.SetupForPrinting: ") + MessageOf(e));
  }
  library.CloseLibraryTables();
}

bool TMsNetDevice::SettingsChanged() const {
  if (StagesInterlocked != SavedStagesInterlocked)
    return true;
  for (int i = 0; i < FSnapshot->Count() && i < StageCount(); ++i) {
    const TMsNetStage *saved = FSnapshot->GetStage(i);
    const TMsNetStage *live = GetStage(i);
    if (!FloatsEqual(saved->Cs(), live->Cs(), 0) || !FloatsEqual(saved->Ts(), live->Ts(), 0) ||
        saved->CurveIndex() != live->CurveIndex() || saved->On() != live->On() ||
        saved->Directional != live->Directional || saved->GetGradientOn() != live->GetGradientOn())
      return true;
  }
  return false;
}

QString TMsNetDevice::WriteToText() const {
  const QString separator = ListSeparator();
  QString text = NetDeviceYesNo(StagesInterlocked) + separator + QString::number(StageCount());
  for (int i = 0; i < StageCount(); ++i) {
    const TMsNetStage *stage = GetStage(i);
    text += separator + DoubleQuoteStr(stage->GetStageName()) + separator + FloatToGeneral5(stage->Cs()) + separator +
            FloatToGeneral5(stage->Ts()) + separator + DoubleQuoteStr(stage->GetCurveName()) + separator +
            NetDeviceYesNo(stage->On()) + separator + NetDeviceYesNo(stage->Directional) + separator + NetDeviceYesNo(stage->GetGradientOn());
  }
  return text;
}

void TMsNetDevice::RebuildStagesFrom(const TMsNetDevice &source) {
  FStages->Clear();
  for (int i = 0; i < source.StageCount(); ++i) {
    TMsNetStage *from = source.GetStage(i);
    TMsNetStage *stage = FStages->AddStage(from->LibraryStage());
    stage->Assign(*from);
    stage->PickupPass = from->PickupPass;
  }
}

void TMsNetDevice::Assign(const TMsNetDevice &source) {
  Description = source.Description;
  DiscriminationMargin = source.DiscriminationMargin;
  ElementName = source.ElementName;
  FRating = source.FRating;
  FNumberOfPasses = source.FNumberOfPasses;
  FShowAllCurves = source.FShowAllCurves;
  FDirectional = source.FDirectional;
  FAllowStageDisable = source.FAllowStageDisable;
  BusbarVoltage = source.BusbarVoltage;
  BusbarName = source.BusbarName;
  BusbarSeqNo = source.BusbarSeqNo;
  ParentName = source.ParentName;
  ParentSeqNo = source.ParentSeqNo;
  DirectionalInBlack = source.DirectionalInBlack;
  FDeviceNumber = source.FDeviceNumber;
  FOffset = source.FOffset;
  FColour = source.FColour;
  SeqNo = source.SeqNo;
  EarthElement = source.EarthElement;
  PhaseElement = source.PhaseElement;
  IntVal2 = source.IntVal2;
  LabelSuffix = source.LabelSuffix;
  RebuildStagesFrom(source);
  TakeSnapshot();
  StagesInterlocked = SavedStagesInterlocked = source.StagesInterlocked;
  UpdateStagePickups();
  SetDeviceNumber(FDeviceNumber);
  FInfoBox->Identity.Code1 = SeqNo;
  FInfoBox->Line.EndXValue = source.FInfoBox->Line.EndXValue;
  FInfoBox->Line.EndYValue = source.FInfoBox->Line.EndYValue;
  FInfoBox->Line.Unresolved = source.FInfoBox->Line.Unresolved;
}

void TMsNetDevice::AssignStageSettings(const TMsNetDevice &source) {
  for (int i = 0; i < StageCount() && i < source.StageCount(); ++i)
    GetStage(i)->Assign(*source.GetStage(i));
}

void TMsNetDevice::FillStageLabels(const QString &prefix, QObject &form) const {
  for (int n = 0; n < TMsDevice::MaxStages; ++n) {
    QObject *label = form.findChild<QObject *>(prefix + QString::number(n));
    if (!label)
      continue;
    if (n < StageCount()) {
      const TMsNetStage *stage = GetStage(n);
      label->setProperty("text", stage->On() ? stage->GetSettingsSummary()
                                             : stage->GetStageName() + QStringLiteral(": Disabled"));
    }
    label->setProperty("visible", n < StageCount());
  }
}

QString TMsNetDevice::GetStagesText(const QString &separator) const {
  QString text;
  for (int i = 0; i < StageCount(); ++i) {
    const TMsNetStage *stage = GetStage(i);
    text += (stage->On() ? stage->GetSettingsSummary() : stage->GetStageName() + QStringLiteral(": Disabled")) +
            separator;
  }
  if (!separator.isEmpty() && !text.isEmpty())
    text.chop(separator.size());
  return text;
}

void TMsNetDevice::BeginSettingsPanel(bool hookStages, TNotify changeNotification) {
  FChangeNotification = std::move(changeNotification);
  if (hookStages)
    for (int i = 0; i < StageCount(); ++i)
      GetStage(i)->OnChange = [this](TMsNetStage &) { StageChanged(); };
}

void TMsNetDevice::PanelClosed() {
  for (int i = 0; i < StageCount(); ++i)
    GetStage(i)->OnChange = nullptr;
  if (FChangeNotification)
    FChangeNotification();
}

void TMsNetDevice::CheckPickupDivisors() const {
  const auto usable = [](double value) { return std::isfinite(value) && value > 0; };
  for (int i = 0; i < StageCount(); ++i) {
    const TMsNetStage *stage = GetStage(i);
    const TMsStage *library = stage->LibraryStage();
    if (!library)
      continue;
    const double multiplier = GetPickupMultiplier(*library);
    if (!usable(multiplier) || !usable(stage->Cs()))
      throw EMsDivisorZero(QStringLiteral("Division by zero: the pick-up of stage %1 of %2 (multiplier %3, current "
                                          "setting %4) comes from the library as zero.")
                               .arg(stage->GetStageName(), ElementName)
                               .arg(multiplier)
                               .arg(double(stage->Cs())));
  }
}

bool TMsNetDevice::HasReferenceCurrent() const {
  if (std::isfinite(FRating) && FRating > 0)
    return true;
  for (int i = 0; i < StageCount(); ++i)
    if (GetStage(i)->PickupPass != MsPickupFixed)
      return false;
  return true;
}

void TMsNetDevice::UpdateStagePickups() {
  if (StageCount() == 0)
    return;
  // A zero the library gives is named before any curve is set from it, so that a form can offer
  // the library's health check instead of the curve's own refusal.
  CheckPickupDivisors();
  if (!HasReferenceCurrent())
    return;
  for (int i = 0; i < StageCount(); ++i) {
    TMsNetStage *stage = GetStage(i);
    if (stage->PickupPass == -1)
      stage->SetPickupBase(FOffset, FOffset);
    else if (stage->PickupPass == 1)
      stage->SetPickupBase(
          double(stage->LibraryStage() ? GetPickupMultiplier(*stage->LibraryStage()) : 1.0f) * FRating * FOffset,
          FOffset);
    else
      continue;
    if (FShowAllCurves)
      stage->RebuildCurvePoints();
  }
  for (int pass = 2; pass <= FNumberOfPasses; ++pass)
    for (int i = 0; i < StageCount(); ++i) {
      TMsNetStage *stage = GetStage(i);
      if (stage->PickupPass != pass)
        continue;
      const TMsNetStage *base = GetStage(stage->LibraryStage()->PickupSource - 1);
      stage->SetPickupBase(base->GetCurve() ? double(base->GetCurve()->Curve().Cs()) : FOffset, FOffset);
      if (FShowAllCurves)
        stage->RebuildCurvePoints();
    }
  FMinCurrent = 1e6;
  FMaxCurrent = 0;
  FMinTime = 1e6;
  FMaxTime = 20;
  for (int i = 0; i < StageCount(); ++i) {
    TMsNetStage *stage = GetStage(i);
    stage->SetCurrentLimitFactor(FRating);
    TMsCurve *curve = stage->GetCurve();
    if (!curve)
      continue;
    TCurve &c = curve->Curve();
    FMinCurrent = std::min(FMinCurrent, c.GetMinCurrent());
    FMaxCurrent = std::max(FMaxCurrent, c.GetMaxCurrent());
    FMinTime = std::min(FMinTime, c.GetMinTime());
    FMaxTime = std::max(FMaxTime, c.GetMaxTime());
  }
  FMinTime = std::max(0.002, FMinTime);
}

// ---- TMsNetDevice_Relay ---------------------------------------------------------------

TMsNetDevice_Relay::TMsNetDevice_Relay() {
  FTypeCaption = QStringLiteral("Relay");
  FStageDataOffset = LeadingBlockSize;
}

std::unique_ptr<TMsNetDevice> TMsNetDevice_Relay::CreateEmpty() const { return std::make_unique<TMsNetDevice_Relay>(); }

float TMsNetDevice_Relay::GetPickupMultiplier(const TMsStage &) const { return 1.0f; }

QString TMsNetDevice_Relay::GetRatingCaption() { return QStringLiteral("CT Rating (A):"); }

void TMsNetDevice_Relay::SetupForPrinting(const QString &libraryName, const QString &databaseName, int keyId,
                                          int keyVersion) {
  TMsNetDevice::SetupForPrinting(libraryName, databaseName, keyId, keyVersion);
  SetDirectional(static_cast<const TMsDevice_Relay &>(*FLibraryDevice).Directional);
}

float TMsNetDevice_Relay::GetDeviceRating() const {
  return FLibraryDevice ? static_cast<const TMsDevice_Relay &>(*FLibraryDevice).DeviceRating : 0;
}

// The leading block belongs to the relay's element form: zero-filled only when it is not
// there yet, never overwritten.
int TMsNetDevice_Relay::WriteSubclassData(TTable &elementRow) {
  QByteArray blob = MsRowField(elementRow, "EXTRADATA").AsBytes();
  if (blob.size() < LeadingBlockSize) {
    const QByteArray zeros(LeadingBlockSize, '\0');
    WriteBlobBytes(blob, zeros.constData(), LeadingBlockSize, 0);
    MsRowField(elementRow, "EXTRADATA").SetAsBytes(blob);
  }
  return LeadingBlockSize;
}

void TMsNetDevice_Relay::ReadSubclassFields(TDataSet &elementRow) {
  SetDirectional(MsIntField(elementRow, "INTVAL4") != 0);
  EarthElement = (MsIntField(elementRow, "INTVAL5") & 8) != 0;
  PhaseElement = !EarthElement;
  LabelSuffix = EarthElement ? QLatin1Char('E') : QLatin1Char('P');
}

// ---- TMsNetDevice_TripUnit ------------------------------------------------------------

TMsNetDevice_TripUnit::TMsNetDevice_TripUnit() { FTypeCaption = QStringLiteral("Trip Unit"); }

TMsNetDevice_TripUnit::~TMsNetDevice_TripUnit() = default;

std::unique_ptr<TMsNetDevice> TMsNetDevice_TripUnit::CreateEmpty() const {
  return std::make_unique<TMsNetDevice_TripUnit>();
}

void TMsNetDevice_TripUnit::RefreshStages() {
  TMsNetDevice::RefreshStages();
  if (FBCM && FBCM->List() && !FBCM->List()->ContainsValue(FBCM->Value))
    FBCM->Value = FBCM->List()->DefaultValue;
}

// The multiplier read is the one the row holds, so it is also the saved one: a device just
// loaded has no changes to write back.
void TMsNetDevice_TripUnit::ReadElementData(TDataSet &elementRow) {
  TMsNetDevice::ReadElementData(elementRow);
  // A row not yet written holds no multiplier: the library's default stands, as a stage's
  // current setting of zero does.
  if (FBCM) {
    if (const float stored = float(MsRowField(elementRow, "REALVAL3").AsFloat()); stored > 0)
      FBCM->Value = stored;
    SavedBaseCurrentMultiplier = FBCM->Value;
  }
}

float TMsNetDevice_TripUnit::GetPickupMultiplier(const TMsStage &libraryStage) const {
  return libraryStage.PickupSource == MsPickupBaseCurrentMultiplier && FBCM ? FBCM->Value : 1.0f;
}

bool TMsNetDevice_TripUnit::SettingsChanged() const {
  return TMsNetDevice::SettingsChanged() || (FBCM && !FloatsEqual(FBCM->Value, SavedBaseCurrentMultiplier, 0));
}

QString TMsNetDevice_TripUnit::WriteToText() const {
  return FloatToGeneral5(FBCM ? FBCM->Value : 1.0f) + ListSeparator() + TMsNetDevice::WriteToText();
}

void TMsNetDevice_TripUnit::Assign(const TMsNetDevice &source) {
  if (const auto *tripUnit = dynamic_cast<const TMsNetDevice_TripUnit *>(&source); tripUnit && tripUnit->FBCM) {
    FBCM = std::make_unique<TMsNetBCM>(tripUnit->FBCM->List());
    FBCM->Value = tripUnit->FBCM->Value;
    SavedBaseCurrentMultiplier = FBCM->Value;
  }
  TMsNetDevice::Assign(source);
}

void TMsNetDevice_TripUnit::AssignStageSettings(const TMsNetDevice &source) {
  if (const auto *tripUnit = dynamic_cast<const TMsNetDevice_TripUnit *>(&source); tripUnit && tripUnit->FBCM && FBCM)
    FBCM->Value = tripUnit->FBCM->Value;
  TMsNetDevice::AssignStageSettings(source);
}

void TMsNetDevice_TripUnit::SetupFromLibraryDevice(std::unique_ptr<TMsDevice> device) {
  TMsNetDevice::SetupFromLibraryDevice(std::move(device));
  FBCM = std::make_unique<TMsNetBCM>(&static_cast<TMsDevice_TripUnit &>(*FLibraryDevice).BaseCurrentMultipliers);
  SavedBaseCurrentMultiplier = FBCM->Value;
}

void TMsNetDevice_TripUnit::FillStageLabels(const QString &prefix, QObject &form) const {
  TMsNetDevice::FillStageLabels(prefix, form);
  if (QObject *label = form.findChild<QObject *>(prefix + QStringLiteral("BCM"))) {
    const bool shown = FBCM && FBCM->HasValues();
    if (shown)
      label->setProperty("text", FBCM->GetText());
    label->setProperty("visible", shown);
  }
}

int TMsNetDevice_TripUnit::WriteSubclassData(TTable &elementRow) {
  if (elementRow.State() == TDataSetState::dsBrowse)
    elementRow.Edit();
  const float multiplier = FBCM ? FBCM->Value : 1.0f;
  MsRowField(elementRow, "REALVAL3").SetAsFloat(multiplier);
  MsRowField(elementRow, "CONTROL").SetAsInteger(1);
  SavedBaseCurrentMultiplier = multiplier;
  return FStageDataOffset;
}

void TMsNetDevice_TripUnit::ReadSubclassFields(TDataSet &elementRow) {
  ParentSeqNo = MsIntField(elementRow, "PARENTSEQ");
  if (auto *table = dynamic_cast<TTable *>(&elementRow)) {
    if (const std::optional<TWorkingTableIds> ids = ParseWorkingTableName(table->TableName())) {
      NetworkId = ids->NetworkId;
      StateId = ids->StateId;
    }
  }
  EarthElement = MsIntField(elementRow, "INTVAL4") != 0;
  PhaseElement = !EarthElement;
  LabelSuffix = EarthElement ? QLatin1Char('E') : QLatin1Char('P');
}

// The rating label of the breaker's trip-unit combination, found once through the network's
// libraries: every name on the way comes from tables, so it reaches files only through the
// table layer. The caption is drawn in information boxes, so a breaker or library that cannot
// be read leaves the plain label and a line in the trace rather than a failure mid-paint.
QString TMsNetDevice_TripUnit::GetRatingCaption() {
  if (!FRatingCaption.isEmpty())
    return FRatingCaption;
  QString label = QStringLiteral("Rating");
  try {
    TTable elements(QString(WorkingDBAlias), WorkingTableName(TNetworkTableKind::ED, NetworkId, StateId));
    elements.Open();
    if (elements.Locate(QStringLiteral("TYPECODE;SEQNO"), {tcSwitch, ParentSeqNo})) {
      const int libraryNumber = MsIntField(elements, "KEY1LIB");
      const int32_t keyCode = MsIntField(elements, "KEY1CODE");
      const int combination = MsIntField(elements, "INTVAL5");
      TNetLibrary libraries(NetworkId);
      libraries.LocateKey(libraryNumber, keyCode, 0);
      TCbLibData breaker;
      breaker.LoadFromLibrary(*libraries.CurrentKeyTable, *libraries.CurrentDataTable, int(uint32_t(keyCode) >> 16),
                              keyCode & 0xFFFF, libraries.LibraryFolder);
      if (const int index = breaker.TripUnits.IndexOfId(combination); index >= 0)
        label = breaker.TripUnits.GetItem(index)->GetRatingLabel();
    }
  } catch (const std::exception &e) {
    KavroMonitor().SendString(QStringLiteral("TMsNetDevice_TripUnit.GetRatingCaption: ") + ElementName +
                                  QStringLiteral(": ") + MessageOf(e),
                              MsNetTraceWarningLevel);
  }
  FRatingCaption = label + QStringLiteral(" (A):");
  return FRatingCaption;
}

// ---- TMsNetDeviceColl -----------------------------------------------------------------

TMsNetDeviceColl::TMsNetDeviceColl(int maxItems) : TqvBaseColl(5, maxItems) {
  SetDescription(QStringLiteral("Protection device"));
}

std::unique_ptr<TMsNetDevice> TMsNetDeviceColl::CreateMsNetDevice(int subclass) {
  switch (subclass) {
  case MsElectronicTripUnit:
  case MsThermalMagneticTripUnit:
  case MsMagneticTripUnit:
    return std::make_unique<TMsNetDevice_TripUnit>();
  case MsRelaySubclass:
    return std::make_unique<TMsNetDevice_Relay>();
  default:
    throw EMsNetDevice(QStringLiteral("TMsNetDeviceColl.CreateMsNetDevice: Subclass ( ") + QString::number(subclass) +
                       QStringLiteral(") not implemented."));
  }
}

TMsNetDevice *TMsNetDeviceColl::AddFromRecords(TTable &elementRow, TDataSet &keyRow, TTable &dataRow) {
  try {
    std::unique_ptr<TMsNetDevice> device = CreateMsNetDevice(MsIntField(elementRow, "INTVAL1"));
    device->LoadFromRecords(elementRow, keyRow, dataRow);
    return AddItem(std::move(device));
  } catch (Exception &e) {
    e.SetMessage(QStringLiteral("Error for relay with ID ") + MsRowField(elementRow, "ELEMENT_NAME").AsString() +
                 QStringLiteral(": ") + e.Message());
    throw;
  }
}

void TMsNetDeviceColl::AssignFrom(const TMsNetDeviceColl &other) {
  Clear();
  for (int i = 0; i < other.Count(); ++i) {
    std::unique_ptr<TMsNetDevice> device = other.GetDevice(i)->CreateEmpty();
    device->Assign(*other.GetDevice(i));
    AddItem(std::move(device));
  }
}

TMsNetDevice *TMsNetDeviceColl::FindBySeqNo(int seqNo) const {
  for (int i = 0; i < Count(); ++i)
    if (GetDevice(i)->SeqNo == seqNo)
      return GetDevice(i);
  return nullptr;
}

bool TMsNetDeviceColl::AnySettingsChanged() const {
  for (int i = 0; i < Count(); ++i)
    if (GetDevice(i)->SettingsChanged())
      return true;
  return false;
}
