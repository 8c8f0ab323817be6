#pragma once
// The transient study set-up's rules apart from its window: the listed branches and output times
// kept after each other in one blob, the output times list, the fault pairing of the events and
// the run checks in their order.

#include "platform/base/Exception.h"
#include "studies/model/TransientSettings.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

class TTransientChangeColl;

KAVRO_EXCEPTION(ETransientSetup, Exception)

// A listed branch: 21 bytes (type code, sequence number, name of at most 12 characters).
struct TTransientListedBranch {
  static constexpr int Size = 21;
  int32_t TypeCode = 0;
  int32_t SeqNo = 0;
  QString Name;
};

// The branches, then the output times, as singles.
QByteArray EncodeBranchesAndTimes(const std::vector<TTransientListedBranch> &branches, const std::vector<float> &times);
// Reads branchCount branches and timeCount times; raises ETransientSetup when the blob is shorter
// than they need or a count is negative. A name's length byte beyond its field reads the field.
void DecodeBranchesAndTimes(const QByteArray &blob, int branchCount, int timeCount,
                            std::vector<TTransientListedBranch> &branches, std::vector<float> &times);

// The times list's entry of a value: 205 when it lies after the end time, -1 when the list holds
// it already (the list is left as it was), else 0 with the value added and the list sorted.
int AddOutputTime(std::vector<float> &times, float value, double endTime);

// The events' fault pairing, walked in list order over the elements that can be faulted: 231 for
// a fault on while one is on, 232 for a fault off without one on, else 0.
int FaultPairingMessage(const TTransientChangeColl &events);
// An event of kind 2 on a busbar (an asymmetrical fault) is in the list.
bool HasAsymmetricalFault(const TTransientChangeColl &events);
// The element kinds that take fault events.
bool IsFaultableType(int32_t typeCode);

// The facts the run checks look at.
struct TTransientSetupFacts {
  QString Title;
  double EndTime = 1, InitialStep = 0.01, MaxStep = 0.01;
  int OutputOption = 1;
  int PrintSteps = 8;
  int FaultPairing = 0;  // FaultPairingMessage
  double YMin = 0, YMax = 1.2;
  int PlotCount = 0;
  bool HasAsymmetricalPlot = false;
  bool HasAsymmetricalFault = false;
  int ReferenceMachine = 0;
  bool ReferenceMachineFaulted = false;  // an event of kind 0 on it
  double Threshold = 0.25, Tolerance = 0.001;
  int Iterations = 32;
};
// The failed check: its code (as the form numbers them), the page and the message (type,
// context, number, or the text itself).
struct TTransientCheckFailure {
  int Code = 0;
  int MessageType = 2, MessageContext = 8027, MessageNumber = 0;
  QString Text;
};
// The checks in their order; the two that ask the user are answered by the callbacks (the title
// is another study's and the user changes it; events lie after the end and the user declines).
std::optional<TTransientCheckFailure> FirstFailedCheck(const TTransientSetupFacts &facts,
                                                       const std::function<bool()> &titleToChange,
                                                       const std::function<bool()> &eventsAfterEndDeclined);
// The checks on leaving an edit: the message number of a refused value (220 end time above 0 and
// at most 3600 s; 221 initial step above 0 and at most 0.25 s; 219 axis divisions 0 to 40), else 0.
int EndTimeMessage(double endTime);
int InitialStepMessage(double step);
int DivisionsMessage(int divisions);
// The largest number of print steps: the end time over the initial step, halves to even.
int MaxPrintSteps(double endTime, double initialStep);
