#include "transient/forms/TransientSetupRules.h"

#include "foundation/Utils.h"
#include "network/StudyData.h"
#include "transient/core/TransientChangeRec.h"

#include <QtEndian>

#include <algorithm>
#include <cmath>

QByteArray EncodeBranchesAndTimes(const std::vector<TTransientListedBranch> &branches, const std::vector<float> &times) {
  QByteArray bytes(qsizetype(branches.size()) * TTransientListedBranch::Size + qsizetype(times.size()) * 4, '\0');
  char *p = bytes.data();
  for (const TTransientListedBranch &b : branches) {
    qToLittleEndian(b.TypeCode, p);
    qToLittleEndian(b.SeqNo, p + 4);
    const QByteArray name = b.Name.left(12).toLatin1();
    p[8] = char(name.size());
    std::copy(name.begin(), name.end(), p + 9);
    p += TTransientListedBranch::Size;
  }
  for (const float t : times) {
    qToLittleEndian(t, p);
    p += 4;
  }
  return bytes;
}

void DecodeBranchesAndTimes(const QByteArray &blob, int branchCount, int timeCount,
                            std::vector<TTransientListedBranch> &branches, std::vector<float> &times) {
  if (branchCount < 0 || timeCount < 0)
    throw ETransientSetup(QStringLiteral("The set-up lists a negative number of branches or times."));
  const qint64 needed = qint64(branchCount) * TTransientListedBranch::Size + qint64(timeCount) * 4;
  if (blob.size() < needed)
    throw ETransientSetup(QStringLiteral("The set-up's branch and time list holds %1 bytes, %2 are needed.")
                              .arg(blob.size())
                              .arg(needed));
  branches.clear();
  times.clear();
  const char *p = blob.constData();
  for (int i = 0; i < branchCount; ++i, p += TTransientListedBranch::Size) {
    TTransientListedBranch b;
    b.TypeCode = qFromLittleEndian<int32_t>(p);
    b.SeqNo = qFromLittleEndian<int32_t>(p + 4);
    const int length = std::min(int(uint8_t(p[8])), 12);
    b.Name = QString::fromLatin1(p + 9, length);
    branches.push_back(b);
  }
  for (int i = 0; i < timeCount; ++i, p += 4)
    times.push_back(qFromLittleEndian<float>(p));
}

int AddOutputTime(std::vector<float> &times, float value, double endTime) {
  if (value > endTime)
    return 205;
  if (std::any_of(times.begin(), times.end(), [value](float t) { return FloatsEqual(t, value, 0); }))
    return -1;
  times.insert(std::upper_bound(times.begin(), times.end(), value), value);
  return 0;
}

bool IsFaultableType(int32_t typeCode) {
  return (typeCode >= 1 && typeCode <= 3) || (typeCode >= 7 && typeCode <= 9) || typeCode == 14 || typeCode == 15 ||
         (typeCode >= 41 && typeCode <= 44);
}

int FaultPairingMessage(const TTransientChangeColl &events) {
  bool on = false;
  for (int i = 0; i < events.Count(); ++i) {
    const TTransientChangeRec e = *events.GetItem(i);
    if (!IsFaultableType(e.TypeCode()))
      continue;
    if (e.Kind() == 0) {
      if (on)
        return 231;
      on = true;
    } else if (e.Kind() == 1) {
      if (!on)
        return 232;
      on = false;
    }
  }
  return 0;
}

bool HasAsymmetricalFault(const TTransientChangeColl &events) {
  for (int i = 0; i < events.Count(); ++i) {
    const TTransientChangeRec e = *events.GetItem(i);
    if (e.TypeCode() == 1 && e.Kind() == 2)
      return true;
  }
  return false;
}

int EndTimeMessage(double endTime) { return endTime > 0 && endTime <= 3600 ? 0 : 220; }
int InitialStepMessage(double step) { return step > 0 && step <= 0.25 ? 0 : 221; }
int DivisionsMessage(int divisions) { return divisions >= 0 && divisions <= 40 ? 0 : 219; }

int MaxPrintSteps(double endTime, double initialStep) {
  if (initialStep <= 0)
    return 0;
  return int(std::nearbyint(endTime / initialStep));
}

std::optional<TTransientCheckFailure> FirstFailedCheck(const TTransientSetupFacts &f,
                                                       const std::function<bool()> &titleToChange,
                                                       const std::function<bool()> &eventsAfterEndDeclined) {
  const auto fail = [](int code, int type, int context, int number) {
    return TTransientCheckFailure{code, type, context, number, {}};
  };
  const auto text = [](int code, const QString &t) { return TTransientCheckFailure{code, 0, 0, 0, t}; };
  if (f.Title.trimmed().isEmpty())
    return fail(1, 5, 8023, 1);
  if (titleToChange && titleToChange())
    return fail(0, 0, 0, 0);
  if (f.InitialStep > f.MaxStep || f.MaxStep > 1)
    return fail(2, 2, 8027, 222);
  if ((f.OutputOption == 2 || f.OutputOption == 4) &&
      (f.PrintSteps < 1 || f.PrintSteps > MaxPrintSteps(f.EndTime, f.InitialStep)))
    return fail(3, 2, 8027, 223);
  if (f.FaultPairing != 0)
    return fail(4, 2, 8027, 224);
  if (!(f.YMax > f.YMin))
    return fail(5, 2, 8027, 266);
  if (f.PlotCount == 0)
    return fail(6, 2, 8027, 267);
  if (f.ReferenceMachine == 0)
    return fail(7, 2, 8027, 268);
  if (f.ReferenceMachineFaulted)
    return fail(8, 2, 8027, 269);
  if (f.HasAsymmetricalPlot && !f.HasAsymmetricalFault)
    return text(9, QStringLiteral("You have selected one or more asymmetric plot parameters, but have not selected an "
                                  "asymmetric fault. To run the Transient study you will either need to remove the "
                                  "asymmetric plot parameters or apply an asymmetric fault."));
  if (f.Threshold < 0.05 || f.Threshold > 1)
    return text(10, QStringLiteral("Please ensure that the induction machine terminal voltage threshold is between or "
                                   "equal to ") +
                        FloatToGeneral5(0.05) + QStringLiteral(" and ") + FloatToGeneral5(1));
  if (eventsAfterEndDeclined && eventsAfterEndDeclined())
    return fail(11, 0, 0, 0);
  if (!(FloatGreaterOrEqual(f.Tolerance, 0.00001) && FloatLessOrEqual(f.Tolerance, 0.1)))
    return text(12, QStringLiteral("Please ensure that the trapezoidal integration convergence tolerance is between "
                                   "or equal to ") +
                        FloatToGeneral5(0.00001) + QStringLiteral(" and ") + FloatToGeneral5(0.1));
  if (f.Iterations < 16 || f.Iterations > 256)
    return text(13, QStringLiteral("Please ensure that the trapezoidal integration number of iterations is between "
                                   "or equal to 16 and 256"));
  return std::nullopt;
}
