#include "harmonics/studies/HarmonicWaveformInterface.h"

#include "diagram/ElementKindSet.h"
#include "diagram/NetDiagWin.h"
#include "diagram/ZoomWin.h"
#include "foundation/ElementTypes.h"
#include "foundation/KavroQuery.h"
#include "foundation/MessageBoxes.h"
#include "foundation/NetworkTableNames.h"
#include "harmonics/results/HarmonicResults.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"

#include <QWidget>

#include <algorithm>

namespace {

constexpr int InjectionStudy = 3;

// The kinds whose waveforms can be picked: busbars (voltages), branch ends, machines, shunts
// and transformer windings (currents).
const TElementKindSet &WaveformKinds() {
  static const TElementKindSet kinds = MakeKindSet({tcBusbar, tcLine, tcCable, tcInductionMachine,
                                                    tcSynchronousMachine, tcShunt, tcSeriesElement, 41, 42, 43, 44});
  return kinds;
}

} // namespace

THarmonicWaveformInterface::THarmonicWaveformInterface(TNetDiagWin *window) : FWindow(window) {
  if (!window)
    throw EHarmonicWaveformInterface(QStringLiteral("Network window is nil. Cannot create harmonic waveform interface"));
  FNetworkId = window->NetworkID();
  FStateId = window->DataStateID();
  FStudySeq = window->ShownStudyType() == InjectionStudy ? window->ShownStudySeq() : 0;
  FResults = std::make_unique<THarmonicWaveformColl>(FNetworkId, FStateId, InjectionStudy, FStudySeq);
}

THarmonicWaveformInterface::~THarmonicWaveformInterface() { *FSelf = nullptr; }

THarmonicResults *THarmonicWaveformInterface::GetWaveform(int index) const { return FResults->GetResults(index); }

void THarmonicWaveformInterface::Append(const TWaveformElement &element) {
  FResults->Add(element.TypeCode, element.SeqNo, THarmonicResults::ShowMagnitude);
  FElements.push_back(element);
}

void THarmonicWaveformInterface::AddHarmonicWaveform(int typeCode, int seqNo) {
  TQuery_ED query(FNetworkId, FStateId, false);
  query.LocateElement(BaseTypecode(typeCode, true), seqNo);
  if (!query.ElementFound())
    return;
  const TWaveformElement element{typeCode, seqNo};
  if (const auto at = std::find(FElements.begin(), FElements.end(), element); at != FElements.end()) {
    DeleteWaveform(int(at - FElements.begin()));
    return;
  }
  if (Count() >= MaxWaveforms) {
    ShowInfoMessage(QStringLiteral("No more than %1 elements can be selected.").arg(MaxWaveforms));
    return;
  }
  Append(element);
}

void THarmonicWaveformInterface::DeleteWaveform(int index) {
  if (index < 0 || index >= Count())
    return;
  FResults->DeleteItem(index);
  FElements.erase(FElements.begin() + index);
}

void THarmonicWaveformInterface::Reload(const std::vector<TWaveformElement> &elements) {
  FResults->Clear();
  FElements.clear();
  FSaved.clear();
  for (const TWaveformElement &e : elements)
    if (Count() < MaxWaveforms)
      Append(e);
  FSaved = FElements;
}

void THarmonicWaveformInterface::ReadFromBlob(TField &blob) {
  FResults->Clear();
  FElements.clear();
  FSaved.clear();
  Reload(ReadWaveformSelection(blob.AsBytes()));
}

void THarmonicWaveformInterface::WriteToBlob(TField &blob) {
  blob.SetAsBytes(WriteWaveformSelection(FElements));
  FSaved = FElements;
}

void THarmonicWaveformInterface::LoadCollection() {
  TTable ss(QString(WorkingDBAlias), WorkingTableName(TNetworkTableKind::SS, FNetworkId, FStateId));
  ss.SetReadOnly(true);
  ss.Open();
  if (ss.FindKey({FNetworkId, FStateId, InjectionStudy, FStudySeq, 0}))
    ReadFromBlob(ss.FieldByName(QStringLiteral("EXTRADATA2")));
}

void THarmonicWaveformInterface::WriteCollection() {
  TTable ss(QString(WorkingDBAlias), WorkingTableName(TNetworkTableKind::SS, FNetworkId, FStateId));
  ss.Open();
  if (!ss.FindKey({FNetworkId, FStateId, InjectionStudy, FStudySeq, 0}))
    throw EHarmonicWaveformInterface(QStringLiteral("The injection study's set-up is missing."));
  ss.Edit();
  WriteToBlob(ss.FieldByName(QStringLiteral("EXTRADATA2")));
  ss.Post();
}

void THarmonicWaveformInterface::MarkSelection(int mark) {
  for (const TWaveformElement &e : FElements)
    FWindow->SetElementResults(BaseTypecode(e.TypeCode, false), e.SeqNo, nullptr, mark);
}

void THarmonicWaveformInterface::SetDiagramEnabled(bool enabled) {
  FWindow->setEnabled(enabled);
  if (TZoomWin *overview = FWindow->OverviewWindow())
    overview->setEnabled(enabled);
}

void THarmonicWaveformInterface::StartSelection(QWidget *caller, bool enableDiagramAfterwards,
                                                std::function<void()> callback) {
  FCaller = caller;
  FCallback = std::move(callback);
  FEnableAfterwards = enableDiagramAfterwards;
  MarkSelection(MarkSelected);
  FWindow->StartFlashing();
  SetDiagramEnabled(true);
  FWindow->StartElementPick(
      caller,
      [self = FSelf](int32_t code, int32_t seqNo, bool isPick) -> uint8_t {
        // A pick after the interface has gone ends the picking.
        THarmonicWaveformInterface *const it = *self;
        return it ? it->Picked(code, seqNo, isPick) : 1;
      },
      true, true, WaveformKinds());
}

uint8_t THarmonicWaveformInterface::Picked(int32_t code, int32_t seqNo, bool isPick) {
        FWindow->StopFlashing();
        MarkSelection(0);
        if (isPick) {
          try {
            AddHarmonicWaveform(code, seqNo);
          } catch (const std::exception &e) {
            ShowInfoMessage(MessageOf(e));
          }
          MarkSelection(MarkSelected);
          FWindow->StartFlashing();
          return 0;
        }
        if (FCaller && FCallback)
          FCallback();
        SetDiagramEnabled(FEnableAfterwards);
        return 1;
}

bool THarmonicWaveformInterface::IsSelectedBusbar(int seqNo) const {
  return std::find(FElements.begin(), FElements.end(), TWaveformElement{tcBusbar, seqNo}) != FElements.end();
}

double THarmonicWaveformInterface::BusbarFundamentalAngle(int seqNo) const {
  const auto at = std::find(FElements.begin(), FElements.end(), TWaveformElement{tcBusbar, seqNo});
  if (at == FElements.end())
    return 0;
  const THarmonicResults &r = *GetWaveform(int(at - FElements.begin()));
  return r.FundamentalPresent ? r.FundamentalAngle() : 0;
}
