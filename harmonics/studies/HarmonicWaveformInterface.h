#pragma once

#include "network/StudyData.h"
#include "platform/base/Exception.h"

#include <QPointer>

#include <functional>
#include <memory>
#include <vector>

class QWidget;
class TField;
class THarmonicResults;
class THarmonicWaveformColl;
class TNetDiagWin;

KAVRO_EXCEPTION(EHarmonicWaveformInterface, Exception)

// The elements whose harmonic waveforms are wanted, at most ten, in order of selection: picked
// on the diagram (branches by their nearer end, windings as themselves), each with its
// harmonic results of the injection study the diagram shows, and kept in a set-up row's
// EXTRADATA2. A copy of the selection as last read or written tells unsaved changes.
class THarmonicWaveformInterface {
public:
  static constexpr int MaxWaveforms = 10;
  static constexpr int MarkSelected = 2;

  // Raises EHarmonicWaveformInterface without a window. The window outlives the interface.
  explicit THarmonicWaveformInterface(TNetDiagWin *window);
  ~THarmonicWaveformInterface();
  THarmonicWaveformInterface(const THarmonicWaveformInterface &) = delete;
  THarmonicWaveformInterface &operator=(const THarmonicWaveformInterface &) = delete;

  int Count() const { return int(FElements.size()); }
  THarmonicResults *GetWaveform(int index) const;
  const std::vector<TWaveformElement> &Elements() const { return FElements; }
  // Toggles the element: taken out when selected, else appended with its results unless ten
  // are held (then the user is told). An element not in the data state is left alone.
  void AddHarmonicWaveform(int typeCode, int seqNo);
  void DeleteWaveform(int index);

  // The selection of the injection study's set-up row the window shows, read and written.
  void LoadCollection();
  void WriteCollection();
  // The stored form in any set-up row's blob field; a damaged blob raises EStudyData and
  // leaves the selection empty.
  void ReadFromBlob(TField &blob);
  void WriteToBlob(TField &blob);
  bool SelectionChanged() const { return FElements != FSaved; }

  // Picking on the diagram: each pick toggles an element; when picking ends the callback is
  // told (while its owner lives) and the diagram is enabled or disabled by the flag.
  void StartSelection(QWidget *caller, bool enableDiagramAfterwards, std::function<void()> callback);
  // Marks (2) or unmarks (0) every selected element on the diagram.
  void MarkSelection(int mark);
  void SetDiagramEnabled(bool enabled);
  bool IsSelectedBusbar(int seqNo) const;
  // The fundamental angle (degrees) of a selected busbar; 0 for one without a fundamental or
  // not selected.
  double BusbarFundamentalAngle(int seqNo) const;

  int StudySeq() const { return FStudySeq; }

private:
  uint8_t Picked(int32_t code, int32_t seqNo, bool isPick);
  void Append(const TWaveformElement &element);
  void Reload(const std::vector<TWaveformElement> &elements);

  TNetDiagWin *FWindow;
  int FNetworkId = 0, FStateId = 0, FStudySeq = 0;
  std::vector<TWaveformElement> FElements;
  std::vector<TWaveformElement> FSaved;
  std::unique_ptr<THarmonicWaveformColl> FResults;
  QPointer<QWidget> FCaller;
  std::function<void()> FCallback;
  bool FEnableAfterwards = false;
  // What the diagram's pick callback reaches the interface through while it lives.
  std::shared_ptr<THarmonicWaveformInterface *> FSelf = std::make_shared<THarmonicWaveformInterface *>(this);
};
