#include "diagram/NetDiagWin.h"

#include "foundation/ElementTypes.h"
#include "foundation/KavroGlobal.h"
#include "foundation/KavroQuery.h"
#include "foundation/NetLibrary.h"
#include "netdb/core/NetworkTableSet.h"
#include "network/Network.h"
#include "network/ProtectionDevice.h"
#include "network/core/ElementColl.h"
#include "platform/tables/Field.h"
#include "platform/tables/Query.h"
#include "platform/tables/TableNames.h"
#include "platform/tables/Table.h"
#include "shell/StudyEntryPoints.h"

int TNetDiagWin::GetGraphicFlags(int32_t typeCode, int32_t seqNo) const {
  const TElementHeaderRec *header = FHeaders->FindElement(typeCode, seqNo);
  return header ? int(header->DisplayFlags) : -1;
}

void TNetDiagWin::SetGraphicFlags(int32_t typeCode, int32_t seqNo, int flags) {
  TElementHeaderRec *header = FHeaders->FindElement(typeCode, seqNo);
  if (!header)
    return;
  header->DisplayFlags = uint8_t(flags & 0xFF);
  if (header->DisplayFlags & (dfFlashElement | dfFlashResults))
    FFlashing = true;
}

void TNetDiagWin::RefreshProtectionGroups() {
  if (FNetwork->DrawRecords)
    UpdateProtectionGroups(*FHeaders, *FNetwork->DrawRecords, *FHotspots);
}

// The drawn records are ordered by type code, so the busbars come first.
const TSeqNoList &TNetDiagWin::BuildBusbarSeqNoList() {
  if (!FBusbarSeqNos)
    FBusbarSeqNos = std::make_unique<TSeqNoList>();
  FBusbarSeqNos->Clear();
  if (!FNetwork->DrawRecords)
    return *FBusbarSeqNos;
  const TDrawRecordCollection &drawn = *FNetwork->DrawRecords;
  for (int i = 0; i < drawn.Count() && drawn.GetItem(i)->Typecode == tcBusbar; ++i)
    FBusbarSeqNos->Add(drawn.GetItem(i)->SeqNo);
  return *FBusbarSeqNos;
}

bool TNetDiagWin::NetworkHasSimpleSyncMachines() const {
  TQuery query(WorkingDBAlias);
  query.SetSQL(QStringList{QStringLiteral("SELECT"), QStringLiteral("*"), QStringLiteral("FROM"),
                           SqlIdentifier(GetEDTableName()), QStringLiteral("WHERE"),
                           QStringLiteral("(RECTYPE=0) AND"), QStringLiteral("(CONTROL>=0) AND"),
                           QStringLiteral("(TYPECODE=:Typecode) AND"), QStringLiteral("(INTVAL4<>:GridInfeed) AND"),
                           QStringLiteral("(INTVAL6=1)")});
  query.ParamByName(QStringLiteral("Typecode")).SetAsInteger(tcSynchronousMachine);
  query.ParamByName(QStringLiteral("GridInfeed")).SetAsInteger(GridInfeedVariant);
  query.Open();
  return !query.Eof();
}

bool TNetDiagWin::NetworkHasInductionMachines() const {
  int count = 0;
  int32_t firstFree = 0;
  CountElementsOfType(tcInductionMachine, count, firstFree);
  return count > 0;
}

QString TNetDiagWin::GetEDTableName() const { return WorkingTableName(TNetworkTableKind::ED, NetworkID(), FStateId); }
QString TNetDiagWin::GetERTableName() const { return WorkingTableName(TNetworkTableKind::ER, NetworkID(), FStateId); }
QString TNetDiagWin::GetSRTableName() const { return WorkingTableName(TNetworkTableKind::SR, NetworkID(), FStateId); }
QString TNetDiagWin::GetSSTableName() const { return WorkingTableName(TNetworkTableKind::SS, NetworkID(), FStateId); }

namespace {

// A machine's library data marks this model kind.
constexpr int MachineLibraryType4 = 4;

} // namespace

// A live machine set to run (INTVAL1 1), or available (2) unless it is a grid infeed, whose
// library data is of the kind; with simpleOnly only machines with the simple model count. A
// key the libraries cannot locate raises to the caller.
bool TNetDiagWin::HasMachineOfLibraryType4(bool simpleOnly) {
  TTable ed(QString(WorkingDBAlias), GetEDTableName());
  ed.SetReadOnly(true);
  ed.SetFilter(QStringLiteral("TYPECODE = %1").arg(tcSynchronousMachine));
  ed.SetFiltered(true);
  ed.Open();
  for (ed.First(); !ed.Eof(); ed.Next()) {
    if (IsRecordDeleted(ed))
      continue;
    const auto value = [&ed](const char *name) { return ed.FieldByName(QString::fromLatin1(name)).AsInteger(); };
    const int state = value("INTVAL1");
    if (!(state == 1 || (state == 2 && value("INTVAL4") != GridInfeedVariant)))
      continue;
    if (simpleOnly && value("INTVAL6") != 1)
      continue;
    TNetLibrary *libraries = Libraries();
    if (!libraries)
      throw Exception(QStringLiteral("LocateKey: the network has no equipment library."));
    libraries->LocateKey(value("KEY1LIB"), value("KEY1CODE"), 0);
    if (libraries->CurrentDataTable->FieldByName(QStringLiteral("INTVAL3")).AsInteger() == MachineLibraryType4)
      return true;
  }
  return false;
}

bool TNetDiagWin::NetworkHasMachineType4() { return HasMachineOfLibraryType4(false); }
bool TNetDiagWin::NetworkHasMachineType4Selected() { return HasMachineOfLibraryType4(true); }

// A library that cannot be opened raises to the caller that needs it; the network's load has
// already offered to choose a missing library anew.
TNetLibrary *TNetDiagWin::Libraries() {
  if (!FLibrariesRead) {
    if (!TLibraryNames(NetworkID()).GetFullName(1).isEmpty())
      FLibraries = std::make_unique<TNetLibrary>(NetworkID());
    FLibrariesRead = true;
  }
  return FLibraries.get();
}

void TNetDiagWin::ReopenLibraries() {
  FLibraries.reset();
  FLibrariesRead = false;
}

void TNetDiagWin::CloseNetworkLibraries() {
  if (FLibraries)
    FLibraries->CloseLibraries();
}

// The report reads the transient study's results; with any other study shown there is
// nothing to report.
void TNetDiagWin::ShowBusbarVoltageProfileReport() {
  if (FShownStudyType != stTransientStability)
    return;
  RunStudyEntryPoint(QStringLiteral("ShowTransientBusbarVoltageProfileReport"), *this, FShownStudySeq, 0,
                     QStringLiteral("The transient busbar voltage profile report"));
}
