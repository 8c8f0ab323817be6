#pragma once

#include "companions/tabulon/KavroResult.h"

class TDataSet;

// Finds the rows of other elements that a result object reads besides its own results row
// (a transformer's windings): the element-data and element-results rows by element, and a
// busbar's name by its sequence number. A look-up may move its own data sets.
class TElementRows {
public:
  virtual ~TElementRows() = default;
  // The data set standing on the element's row; none when the element has no row.
  virtual TDataSet *LocateElementData(qint32 ATypeCode, qint32 ASeqNo) = 0;
  virtual TDataSet *LocateElementResults(qint32 ATypeCode, qint32 ASeqNo) = 0;
  // The name of busbar ASeqNo; empty for a number that is not positive.
  virtual QString BusbarName(qint32 ASeqNo) = 0;
};

// One end of a branch in a load flow.
class TLEndResult : public TKavroEndResult {
public:
  static const TResultClass Class;
  using TKavroEndResult::TKavroEndResult;
  const TResultClass &ResultClass() const override { return Class; }

  double PercentLoad = 0;
  qint32 PowerDir = 0;
};

// A line, cable or series element: its two ends and what the branch itself carries.
class TLBranchResult : public TKavroResult {
public:
  static const TResultClass Class;
  TLBranchResult(qint32 ATypecodeEnd1, qint32 ATypecodeEnd2, const QString &AID, const QString &AEnd1ID,
                 const QString &AEnd2ID, TDataSet &AQuery);
  const TResultClass &ResultClass() const override { return Class; }

  std::unique_ptr<TLEndResult> End1;
  std::unique_ptr<TLEndResult> End2;
  double PLoss = 0, QLoss = 0, VDropPu = 0, VDropKv = 0;
  qint32 Flag = 0;
};

class TLBusbarResult : public TKavroResult {
public:
  static const TResultClass Class;
  TLBusbarResult(const QString &AID, TDataSet &AQuery);
  const TResultClass &ResultClass() const override { return Class; }

  double Vpu = 0, V = 0, ThetaV = 0, Vdiff = 0, Freq = 0, PLoad = 0, QLoad = 0, Pg = 0, Qg = 0;
  double TphMVA = 0, TphkA = 0, TphX2R = 0, SphMVA = 0, SphkA = 0, SphX2R = 0;
  double PosDrvZ = 0, PosDrvAng = 0, NegDrvZ = 0, NegDrvAng = 0, ZeroDrvZ = 0, ZeroDrvAng = 0;
  qint32 Flag = 0;
};

class TLBusSectionResult : public TKavroResult {
public:
  static const TResultClass Class;
  TLBusSectionResult(const QString &AID, const QString &ABusbar1ID, const QString &ABusbar2ID, TDataSet &AQuery);
  const TResultClass &ResultClass() const override { return Class; }

  QString Bus1ID, Bus2ID;
  double P = 0, Q = 0, S = 0, I = 0, ThetaI = 0, Pf = 0, PercentLoad = 0;
  qint32 PowerDir = 0;
  qint32 Flag = 0;
};

class TLTapResult : public TKavroResult {
public:
  static const TResultClass Class;
  // AElementDataQuery stands on the row of the tap changer's outermost parent (its transformer),
  // which names the winding the tap changer steps.
  TLTapResult(const QString &AID, const QString &ATx, const QString &AAdjBus, const QString &ACtrlBus, TDataSet &AQuery,
              TDataSet &AElementDataQuery);
  const TResultClass &ResultClass() const override { return Class; }

  QString Transformer;
  qint32 WindNum = 0;
  QString AdjBus, CtrlBus;
  qint32 TapNum = 0;
  double OffTap = 0;
  qint32 Flag = 0;
};

class TLWindingResult : public TKavroResultWinding {
public:
  static const TResultClass Class;
  // Reads the winding's own element-data and element-results rows.
  TLWindingResult(qint32 AWindingNum, qint32 ATypeCode, qint32 ASeqNum, TElementRows &ARows);
  const TResultClass &ResultClass() const override { return Class; }

  double PercentLoad = 0;
  qint32 PowerDir = 0;
  double OffTap = 0, V = 0, ThetaV = 0;
  qint32 Flag = 0;
  double PercentkALoad = 0;
};

class TLTransformerResult : public TKavroResultTx {
public:
  static const TResultClass Class;
  // AQueryED stands on the transformer's element-data row.
  TLTransformerResult(const QString &AID, TDataSet &AQuery, TDataSet &AQueryED, TElementRows &ARows);
  const TResultClass &ResultClass() const override { return Class; }

  std::unique_ptr<TLWindingResult> Winding1, Winding2, Winding3, Winding4;
};

// The base of the load-flow results of one-port elements.
class TLKavroResult1Port : public TKavroResult1Port {
public:
  static const TResultClass Class;
  using TKavroResult1Port::TKavroResult1Port;
  const TResultClass &ResultClass() const override { return Class; }
};

class TLInductionMachineResult : public TLKavroResult1Port {
public:
  static const TResultClass Class;
  TLInductionMachineResult(const QString &AID, const QString &ABusID, TDataSet &AQuery);
  const TResultClass &ResultClass() const override { return Class; }

  double PercentLoad = 0;
  qint32 PowerDir = 0;
  double Slip = 0;
  qint32 Flag = 0;
  double PercentMWLoad = 0, PercentkALoad = 0;
};

class TLSynchronousMachineResult : public TLKavroResult1Port {
public:
  static const TResultClass Class;
  TLSynchronousMachineResult(const QString &AID, const QString &ABusID, TDataSet &AQuery);
  const TResultClass &ResultClass() const override { return Class; }

  double PercentLoad = 0;
  qint32 PowerDir = 0;
  qint32 Flag = 0;
  double PercentMWLoad = 0, PercentkALoad = 0;
};

// A grid infeed's voltage and its angle are not given and stay 0.
class TLGridInfeedResult : public TLKavroResult1Port {
public:
  static const TResultClass Class;
  TLGridInfeedResult(const QString &AID, const QString &ABusID, TDataSet &AQuery);
  const TResultClass &ResultClass() const override { return Class; }
};

class TLShuntResult : public TLKavroResult1Port {
public:
  static const TResultClass Class;
  TLShuntResult(const QString &AID, const QString &ABusID, TDataSet &AQuery);
  const TResultClass &ResultClass() const override { return Class; }

  double PercentLoad = 0;
  qint32 PowerDir = 0;
  qint32 Flag = 0;
};

// Its powers, current, angle and power factor come as 32-bit reals.
class TLWindTurbineGeneratorResult : public TLKavroResult1Port {
public:
  static const TResultClass Class;
  TLWindTurbineGeneratorResult(const QString &AID, const QString &ABusID, TDataSet &AQuery);
  const TResultClass &ResultClass() const override { return Class; }

  float WindSpeed = 0;
  float PercentMVALoad = 0;
  qint32 Flag = 0;
  qint32 PowerDir = 0;
};
