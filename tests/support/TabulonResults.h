#pragma once

#include "companions/tabulon/KavroResult.h"

#include <memory>

// A two-ended element's result as the study tables build one: its two ends owned in End1 and
// End2 and its loading in Loading. Keys reach the ends' fields as "End1.P".
class TBranchTestResult : public TKavroResult {
public:
  static const TResultClass Class;

  TBranchTestResult(const QString &AID, qint32 ATypeCode, qint32 ASeqNum, const QString &ABus1, const QString &ABus2)
      : TKavroResult(AID, ATypeCode, ASeqNum), End1(std::make_unique<TKavroEndResult>(ABus1, ATypeCode * 100 + 1)),
        End2(std::make_unique<TKavroEndResult>(ABus2, ATypeCode * 100 + 2)) {}
  const TResultClass &ResultClass() const override { return Class; }

  std::unique_ptr<TKavroEndResult> End1;
  std::unique_ptr<TKavroEndResult> End2;
  double Loading = 0;
  bool Live = true;
};

inline const TResultClass TBranchTestResult::Class{"TBranchTestResult",
                                                   &TKavroResult::Class,
                                                   {{"End1", &ReadResultField<&TBranchTestResult::End1>},
                                                    {"End2", &ReadResultField<&TBranchTestResult::End2>},
                                                    {"Loading", &ReadResultField<&TBranchTestResult::Loading>},
                                                    {"Live", &ReadResultField<&TBranchTestResult::Live>}}};

// A transformer's result with up to four windings, winding n in Winding<n>.
class TTransformerTestResult : public TKavroResultTx {
public:
  static const TResultClass Class;

  TTransformerTestResult(const QString &AID, qint32 ASeqNum, int ANumWindings)
      : TKavroResultTx(AID, 41, ASeqNum, ANumWindings) {
    std::unique_ptr<TKavroResultWinding> *windings[] = {&Winding1, &Winding2, &Winding3, &Winding4};
    for (int n = 0; n < ANumWindings; ++n) {
      *windings[n] = std::make_unique<TKavroResultWinding>();
      (*windings[n])->Num = n + 1;
      (*windings[n])->Typecode = 41 + n;
      (*windings[n])->AdjBus = AID + QStringLiteral("-W") + QString::number(n + 1);
    }
  }
  const TResultClass &ResultClass() const override { return Class; }

  std::unique_ptr<TKavroResultWinding> Winding1, Winding2, Winding3, Winding4;
};

inline const TResultClass TTransformerTestResult::Class{
    "TTransformerTestResult",
    &TKavroResultTx::Class,
    {{"Winding1", &ReadResultField<&TTransformerTestResult::Winding1>},
     {"Winding2", &ReadResultField<&TTransformerTestResult::Winding2>},
     {"Winding3", &ReadResultField<&TTransformerTestResult::Winding3>},
     {"Winding4", &ReadResultField<&TTransformerTestResult::Winding4>}}};

// A busbar's result: its voltage in per unit and its angle.
class TBusTestResult : public TKavroResult {
public:
  static const TResultClass Class;

  TBusTestResult(const QString &AID, qint32 ASeqNum, double AVpu, double AAngle = 0)
      : TKavroResult(AID, 1, ASeqNum), Vpu(AVpu), Angle(AAngle) {}
  const TResultClass &ResultClass() const override { return Class; }

  double Vpu = 0;
  double Angle = 0;
};

inline const TResultClass TBusTestResult::Class{
    "TBusTestResult",
    &TKavroResult::Class,
    {{"Vpu", &ReadResultField<&TBusTestResult::Vpu>}, {"Angle", &ReadResultField<&TBusTestResult::Angle>}}};
