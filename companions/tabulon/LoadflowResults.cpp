#include "companions/tabulon/LoadflowResults.h"

#include "platform/tables/DataSet.h"
#include "platform/tables/Field.h"

namespace {

double LoadflowReal(TDataSet &ARow, int AColumn) {
  return ARow.FieldByName(QStringLiteral("REALVAL%1").arg(AColumn)).AsFloat();
}

// A column the study stores as a 32-bit real.
float LoadflowSingle(TDataSet &ARow, int AColumn) { return static_cast<float>(LoadflowReal(ARow, AColumn)); }

qint32 LoadflowInteger(TDataSet &ARow, const QString &AColumn) { return ARow.FieldByName(AColumn).AsInteger(); }

qint32 LoadflowInteger(TDataSet &ARow, int AColumn) {
  return LoadflowInteger(ARow, QStringLiteral("INTVAL%1").arg(AColumn));
}

// The columns of the six values of a flow: P, Q, S, I, ThetaI, Pf.
struct TLoadflowFlowColumns {
  int P, Q, S, I, ThetaI, Pf;
};

template <class T> void LoadflowReadFlow(T &AResult, TDataSet &ARow, const TLoadflowFlowColumns &AColumns) {
  AResult.P = LoadflowReal(ARow, AColumns.P);
  AResult.Q = LoadflowReal(ARow, AColumns.Q);
  AResult.S = LoadflowReal(ARow, AColumns.S);
  AResult.I = LoadflowReal(ARow, AColumns.I);
  AResult.ThetaI = LoadflowReal(ARow, AColumns.ThetaI);
  AResult.Pf = LoadflowReal(ARow, AColumns.Pf);
}

void LoadflowReadEnd(TLEndResult &AEnd, TDataSet &ARow, const TLoadflowFlowColumns &AColumns, int APercentLoad,
                     int APowerDir) {
  LoadflowReadFlow(AEnd, ARow, AColumns);
  AEnd.PercentLoad = LoadflowReal(ARow, APercentLoad);
  AEnd.PowerDir = LoadflowInteger(ARow, APowerDir);
}

} // namespace

const TResultClass TLEndResult::Class{"TLEndResult",
                                      &TKavroEndResult::Class,
                                      {{"PercentLoad", &ReadResultField<&TLEndResult::PercentLoad>},
                                       {"PowerDir", &ReadResultField<&TLEndResult::PowerDir>}}};

const TResultClass TLBranchResult::Class{"TLBranchResult",
                                         &TKavroResult::Class,
                                         {{"End1", &ReadResultField<&TLBranchResult::End1>},
                                          {"End2", &ReadResultField<&TLBranchResult::End2>},
                                          {"PLoss", &ReadResultField<&TLBranchResult::PLoss>},
                                          {"QLoss", &ReadResultField<&TLBranchResult::QLoss>},
                                          {"VDropPu", &ReadResultField<&TLBranchResult::VDropPu>},
                                          {"VDropKv", &ReadResultField<&TLBranchResult::VDropKv>},
                                          {"Flag", &ReadResultField<&TLBranchResult::Flag>}}};

TLBranchResult::TLBranchResult(qint32 ATypecodeEnd1, qint32 ATypecodeEnd2, const QString &AID, const QString &AEnd1ID,
                               const QString &AEnd2ID, TDataSet &AQuery)
    : TKavroResult(AID, AQuery), End1(std::make_unique<TLEndResult>(AEnd1ID, ATypecodeEnd1)),
      End2(std::make_unique<TLEndResult>(AEnd2ID, ATypecodeEnd2)) {
  LoadflowReadEnd(*End1, AQuery, {1, 2, 9, 3, 13, 11}, 7, 1);
  LoadflowReadEnd(*End2, AQuery, {4, 5, 10, 6, 14, 12}, 8, 2);
  PLoss = LoadflowReal(AQuery, 15);
  QLoss = LoadflowReal(AQuery, 16);
  VDropPu = LoadflowReal(AQuery, 17);
  VDropKv = LoadflowReal(AQuery, 18);
  Flag = LoadflowInteger(AQuery, 3);
}

const TResultClass TLBusbarResult::Class{"TLBusbarResult",
                                         &TKavroResult::Class,
                                         {{"Vpu", &ReadResultField<&TLBusbarResult::Vpu>},
                                          {"V", &ReadResultField<&TLBusbarResult::V>},
                                          {"ThetaV", &ReadResultField<&TLBusbarResult::ThetaV>},
                                          {"Vdiff", &ReadResultField<&TLBusbarResult::Vdiff>},
                                          {"Freq", &ReadResultField<&TLBusbarResult::Freq>},
                                          {"PLoad", &ReadResultField<&TLBusbarResult::PLoad>},
                                          {"QLoad", &ReadResultField<&TLBusbarResult::QLoad>},
                                          {"Pg", &ReadResultField<&TLBusbarResult::Pg>},
                                          {"Qg", &ReadResultField<&TLBusbarResult::Qg>},
                                          {"TphMVA", &ReadResultField<&TLBusbarResult::TphMVA>},
                                          {"TphkA", &ReadResultField<&TLBusbarResult::TphkA>},
                                          {"TphX2R", &ReadResultField<&TLBusbarResult::TphX2R>},
                                          {"SphMVA", &ReadResultField<&TLBusbarResult::SphMVA>},
                                          {"SphkA", &ReadResultField<&TLBusbarResult::SphkA>},
                                          {"SphX2R", &ReadResultField<&TLBusbarResult::SphX2R>},
                                          {"PosDrvZ", &ReadResultField<&TLBusbarResult::PosDrvZ>},
                                          {"PosDrvAng", &ReadResultField<&TLBusbarResult::PosDrvAng>},
                                          {"NegDrvZ", &ReadResultField<&TLBusbarResult::NegDrvZ>},
                                          {"NegDrvAng", &ReadResultField<&TLBusbarResult::NegDrvAng>},
                                          {"ZeroDrvZ", &ReadResultField<&TLBusbarResult::ZeroDrvZ>},
                                          {"ZeroDrvAng", &ReadResultField<&TLBusbarResult::ZeroDrvAng>},
                                          {"Flag", &ReadResultField<&TLBusbarResult::Flag>}}};

TLBusbarResult::TLBusbarResult(const QString &AID, TDataSet &AQuery) : TKavroResult(AID, AQuery) {
  double *const fields[] = {&Vpu,     &V,         &ThetaV, &Freq,    &PLoad,     &QLoad,    &Pg,
                            &Qg,      &TphMVA,    &TphkA,  &TphX2R,  &SphMVA,    &SphkA,    &SphX2R,
                            &PosDrvZ, &PosDrvAng, &Vdiff,  &NegDrvZ, &NegDrvAng, &ZeroDrvZ, &ZeroDrvAng};
  // The fields in the order of their columns, REALVAL1 to REALVAL21.
  for (int column = 1; column <= 21; ++column)
    *fields[column - 1] = LoadflowReal(AQuery, column);
}

const TResultClass TLBusSectionResult::Class{"TLBusSectionResult",
                                             &TKavroResult::Class,
                                             {{"Bus1ID", &ReadResultField<&TLBusSectionResult::Bus1ID>},
                                              {"Bus2ID", &ReadResultField<&TLBusSectionResult::Bus2ID>},
                                              {"P", &ReadResultField<&TLBusSectionResult::P>},
                                              {"Q", &ReadResultField<&TLBusSectionResult::Q>},
                                              {"S", &ReadResultField<&TLBusSectionResult::S>},
                                              {"I", &ReadResultField<&TLBusSectionResult::I>},
                                              {"ThetaI", &ReadResultField<&TLBusSectionResult::ThetaI>},
                                              {"Pf", &ReadResultField<&TLBusSectionResult::Pf>},
                                              {"PercentLoad", &ReadResultField<&TLBusSectionResult::PercentLoad>},
                                              {"PowerDir", &ReadResultField<&TLBusSectionResult::PowerDir>},
                                              {"Flag", &ReadResultField<&TLBusSectionResult::Flag>}}};

TLBusSectionResult::TLBusSectionResult(const QString &AID, const QString &ABusbar1ID, const QString &ABusbar2ID,
                                       TDataSet &AQuery)
    : TKavroResult(AID, AQuery), Bus1ID(ABusbar1ID), Bus2ID(ABusbar2ID) {
  LoadflowReadFlow(*this, AQuery, {1, 2, 4, 3, 5, 6});
  PercentLoad = LoadflowReal(AQuery, 7);
  PowerDir = LoadflowInteger(AQuery, 1);
  Flag = LoadflowInteger(AQuery, 2);
}

const TResultClass TLTapResult::Class{"TLTapResult",
                                      &TKavroResult::Class,
                                      {{"Transformer", &ReadResultField<&TLTapResult::Transformer>},
                                       {"WindNum", &ReadResultField<&TLTapResult::WindNum>},
                                       {"AdjBus", &ReadResultField<&TLTapResult::AdjBus>},
                                       {"CtrlBus", &ReadResultField<&TLTapResult::CtrlBus>},
                                       {"TapNum", &ReadResultField<&TLTapResult::TapNum>},
                                       {"OffTap", &ReadResultField<&TLTapResult::OffTap>},
                                       {"Flag", &ReadResultField<&TLTapResult::Flag>}}};

TLTapResult::TLTapResult(const QString &AID, const QString &ATx, const QString &AAdjBus, const QString &ACtrlBus,
                         TDataSet &AQuery, TDataSet &AElementDataQuery)
    : TKavroResult(AID, AQuery), Transformer(ATx), WindNum(LoadflowInteger(AElementDataQuery, 1)), AdjBus(AAdjBus),
      CtrlBus(ACtrlBus), TapNum(LoadflowInteger(AQuery, 2)), OffTap(LoadflowReal(AQuery, 1)),
      Flag(LoadflowInteger(AQuery, 3)) {}

const TResultClass TLWindingResult::Class{"TLWindingResult",
                                          &TKavroResultWinding::Class,
                                          {{"PercentLoad", &ReadResultField<&TLWindingResult::PercentLoad>},
                                           {"PowerDir", &ReadResultField<&TLWindingResult::PowerDir>},
                                           {"OffTap", &ReadResultField<&TLWindingResult::OffTap>},
                                           {"V", &ReadResultField<&TLWindingResult::V>},
                                           {"ThetaV", &ReadResultField<&TLWindingResult::ThetaV>},
                                           {"Flag", &ReadResultField<&TLWindingResult::Flag>},
                                           {"PercentkALoad", &ReadResultField<&TLWindingResult::PercentkALoad>}}};

TLWindingResult::TLWindingResult(qint32 AWindingNum, qint32 ATypeCode, qint32 ASeqNum, TElementRows &ARows) {
  Num = AWindingNum;
  Typecode = ATypeCode;
  if (TDataSet *data = ARows.LocateElementData(ATypeCode, ASeqNum))
    AdjBus = ARows.BusbarName(LoadflowInteger(*data, QStringLiteral("BUSBAR1")));
  TDataSet *row = ARows.LocateElementResults(ATypeCode, ASeqNum);
  if (!row)
    return;
  LoadflowReadFlow(*this, *row, {1, 2, 6, 3, 7, 8});
  PercentLoad = LoadflowReal(*row, 5);
  PowerDir = LoadflowInteger(*row, 1);
  OffTap = LoadflowReal(*row, 4);
  V = LoadflowReal(*row, 9);
  ThetaV = LoadflowReal(*row, 10);
  Flag = LoadflowInteger(*row, 2);
  PercentkALoad = LoadflowReal(*row, 11);
}

const TResultClass TLTransformerResult::Class{"TLTransformerResult",
                                              &TKavroResultTx::Class,
                                              {{"Winding1", &ReadResultField<&TLTransformerResult::Winding1>},
                                               {"Winding2", &ReadResultField<&TLTransformerResult::Winding2>},
                                               {"Winding3", &ReadResultField<&TLTransformerResult::Winding3>},
                                               {"Winding4", &ReadResultField<&TLTransformerResult::Winding4>}}};

TLTransformerResult::TLTransformerResult(const QString &AID, TDataSet &AQuery, TDataSet &AQueryED, TElementRows &ARows)
    : TKavroResultTx(AID, AQuery, AQueryED) {
  std::unique_ptr<TLWindingResult> *const windings[] = {&Winding1, &Winding2, &Winding3, &Winding4};
  // Two windings always, a third and a fourth as the transformer has them.
  for (int n = 1; n <= std::max(2, std::min(NumWindings, 4)); ++n)
    *windings[n - 1] = std::make_unique<TLWindingResult>(n, 40 + n, WindingSeq, ARows);
}

const TResultClass TLKavroResult1Port::Class{"TLKavroResult1Port", &TKavroResult1Port::Class, {}};

const TResultClass TLInductionMachineResult::Class{
    "TLInductionMachineResult",
    &TLKavroResult1Port::Class,
    {{"PercentLoad", &ReadResultField<&TLInductionMachineResult::PercentLoad>},
     {"PowerDir", &ReadResultField<&TLInductionMachineResult::PowerDir>},
     {"Slip", &ReadResultField<&TLInductionMachineResult::Slip>},
     {"Flag", &ReadResultField<&TLInductionMachineResult::Flag>},
     {"PercentMWLoad", &ReadResultField<&TLInductionMachineResult::PercentMWLoad>},
     {"PercentkALoad", &ReadResultField<&TLInductionMachineResult::PercentkALoad>}}};

TLInductionMachineResult::TLInductionMachineResult(const QString &AID, const QString &ABusID, TDataSet &AQuery)
    : TLKavroResult1Port(AID, ABusID, AQuery) {
  LoadflowReadFlow(*this, AQuery, {2, 3, 7, 5, 8, 9});
  PercentLoad = LoadflowReal(AQuery, 6);
  PowerDir = LoadflowInteger(AQuery, 1);
  V = LoadflowReal(AQuery, 4);
  ThetaV = LoadflowReal(AQuery, 10);
  Slip = LoadflowReal(AQuery, 1);
  Flag = LoadflowInteger(AQuery, 2);
  PercentMWLoad = LoadflowReal(AQuery, 11);
  PercentkALoad = LoadflowReal(AQuery, 12);
}

const TResultClass TLSynchronousMachineResult::Class{
    "TLSynchronousMachineResult",
    &TLKavroResult1Port::Class,
    {{"PercentLoad", &ReadResultField<&TLSynchronousMachineResult::PercentLoad>},
     {"PowerDir", &ReadResultField<&TLSynchronousMachineResult::PowerDir>},
     {"Flag", &ReadResultField<&TLSynchronousMachineResult::Flag>},
     {"PercentMWLoad", &ReadResultField<&TLSynchronousMachineResult::PercentMWLoad>},
     {"PercentkALoad", &ReadResultField<&TLSynchronousMachineResult::PercentkALoad>}}};

TLSynchronousMachineResult::TLSynchronousMachineResult(const QString &AID, const QString &ABusID, TDataSet &AQuery)
    : TLKavroResult1Port(AID, ABusID, AQuery) {
  LoadflowReadFlow(*this, AQuery, {1, 2, 6, 4, 7, 8});
  PercentLoad = LoadflowReal(AQuery, 5);
  PowerDir = LoadflowInteger(AQuery, 1);
  V = LoadflowReal(AQuery, 3);
  ThetaV = LoadflowReal(AQuery, 9);
  Flag = LoadflowInteger(AQuery, 2);
  PercentMWLoad = LoadflowReal(AQuery, 10);
  PercentkALoad = LoadflowReal(AQuery, 11);
}

const TResultClass TLGridInfeedResult::Class{"TLGridInfeedResult", &TLKavroResult1Port::Class, {}};

TLGridInfeedResult::TLGridInfeedResult(const QString &AID, const QString &ABusID, TDataSet &AQuery)
    : TLKavroResult1Port(AID, ABusID, AQuery) {
  LoadflowReadFlow(*this, AQuery, {1, 2, 6, 4, 7, 8});
}

const TResultClass TLShuntResult::Class{"TLShuntResult",
                                        &TLKavroResult1Port::Class,
                                        {{"PercentLoad", &ReadResultField<&TLShuntResult::PercentLoad>},
                                         {"PowerDir", &ReadResultField<&TLShuntResult::PowerDir>},
                                         {"Flag", &ReadResultField<&TLShuntResult::Flag>}}};

TLShuntResult::TLShuntResult(const QString &AID, const QString &ABusID, TDataSet &AQuery)
    : TLKavroResult1Port(AID, ABusID, AQuery) {
  LoadflowReadFlow(*this, AQuery, {1, 2, 5, 3, 6, 7});
  PercentLoad = LoadflowReal(AQuery, 4);
  PowerDir = LoadflowInteger(AQuery, 1);
  V = LoadflowReal(AQuery, 8);
  ThetaV = LoadflowReal(AQuery, 9);
  Flag = LoadflowInteger(AQuery, 2);
}

const TResultClass TLWindTurbineGeneratorResult::Class{
    "TLWindTurbineGeneratorResult",
    &TLKavroResult1Port::Class,
    {{"WindSpeed", &ReadResultField<&TLWindTurbineGeneratorResult::WindSpeed>},
     {"PercentMVALoad", &ReadResultField<&TLWindTurbineGeneratorResult::PercentMVALoad>},
     {"Flag", &ReadResultField<&TLWindTurbineGeneratorResult::Flag>},
     {"PowerDir", &ReadResultField<&TLWindTurbineGeneratorResult::PowerDir>}}};

TLWindTurbineGeneratorResult::TLWindTurbineGeneratorResult(const QString &AID, const QString &ABusID, TDataSet &AQuery)
    : TLKavroResult1Port(AID, ABusID, AQuery) {
  double *const flow[] = {&P, &Q, &S, &I, &ThetaI, &Pf};
  for (int column = 1; column <= 6; ++column)
    *flow[column - 1] = LoadflowSingle(AQuery, column);
  WindSpeed = LoadflowSingle(AQuery, 7);
  PercentMVALoad = LoadflowSingle(AQuery, 8);
  Flag = LoadflowInteger(AQuery, 2);
  PowerDir = LoadflowInteger(AQuery, 1);
}
