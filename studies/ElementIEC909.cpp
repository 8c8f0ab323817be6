#include "studies/ElementIEC909.h"
#include "studies/StudyMessageSink.h"

#include "foundation/ElementTypes.h"
#include "foundation/MessageBoxes.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"
#include "studies/IEC909Module.h"
#include "studies/MachineLFlow.h"
#include "studies/StudyMain.h"

#include <algorithm>
#include <cstring>

namespace {

// A failure of a build that has been shown where it happened: the element fails without a
// further message.
KAVRO_EXCEPTION(EIecBuildAbort, Exception)

constexpr int IecMachinePartByte = 8;          // second byte of the type code of a machine's transformer
constexpr int IecControlledShuntKind = 22;     // a shunt's INTVAL3
constexpr int IecCurveSecondColumnFirst = 51;  // the curve block's first second-column value, in 4-byte values
constexpr int IecBusbarResultValues = 8;

bool IecWindingHasEarth(int connection) { return connection == 1 || connection == 5; }

// Value 0 the busbar's sequence number, values 1 to 7 REALVAL1 to REALVAL7.
constexpr std::array<TResultDescriptor, IecBusbarResultValues> IecBusbarDescriptors() {
  std::array<TResultDescriptor, IecBusbarResultValues> d{};
  d[0] = {rkSeqNo, 0};
  for (int i = 1; i < IecBusbarResultValues; ++i)
    d[size_t(i)] = {rkFloat, i};
  return d;
}

// The library values of a record, in the order of the columns named.
void IecReadReals(TDataSet &row, std::initializer_list<std::pair<float *, int>> targets) {
  for (const auto &[target, column] : targets)
    *target = LfFloat(row, LfRealColumn(column));
}

// The first second-column value of a multi-point curve of the library row.
float IecCurveFirstValue(TDataSet &library, const char *field) {
  const std::unique_ptr<TLfCurveBlock> block = LoadMpDataFromField(QLatin1String(field), library);
  float value = 0;
  std::memcpy(&value, reinterpret_cast<const char *>(block.get()) + 4 * IecCurveSecondColumnFirst, sizeof value);
  return value;
}

} // namespace

void TIEC909StudyContext::ShowStudyMessage(int index, int number, const QString &extra) const {
  Messages().Tell(StudyMessageText(index, number) + extra);
}

// --- The base -------------------------------------------------------------------------------

TElementIEC909::~TElementIEC909() = default;

QStringList TElementIEC909::BuildArgs(TDataSet &row) const { return {QString::number(LfInt(row, "SEQNO"))}; }

bool TElementIEC909::GuardBuild(TDataSet &row, const std::function<void()> &build) {
  FSeqNo = LfInt(row, "SEQNO");
  FTypeCode = LfInt(row, "TYPECODE");
  try {
    build();
    return true;
  } catch (const EIecBuildAbort &) {
  } catch (const std::exception &e) {
    FStudy.ShowMessage(Messages().Build, BuildArgs(row), MessageOf(e));
  }
  FreeRecord();
  return false;
}

bool TElementIEC909::GuardPass(const std::function<int32_t()> &pass) {
  bool passed = false;
  try {
    FLastError = pass();
    passed = FLastError == 0;
    if (!passed)
      FStudy.ShowMessage(Messages().Pass, {QString::number(FSeqNo)}, QStringLiteral("code %1").arg(FLastError));
  } catch (const std::exception &e) {
    FStudy.ShowMessage(Messages().Build, {QString::number(FSeqNo)}, MessageOf(e));
  }
  FreeRecord();
  return passed;
}

TTable &TElementIEC909::LocateKey(TDataSet &row, char (&keyName)[TkNameWidth], int recNumber) {
  const int library = LfInt(row, "KEY1LIB");
  try {
    TTable &data = FStudy.LocateLibraryKey(library, LfInt(row, "KEY1CODE"), recNumber);
    LfSetText(keyName, FStudy.KeyName(library));
    return data;
  } catch (const std::exception &e) {
    FStudy.ShowMessage(Messages().MissingKey, BuildArgs(row), MessageOf(e));
    throw EIecBuildAbort(QString());
  }
}

int TElementIEC909::ConnectionState(TDataSet &row, int ends) {
  bool whole = true;
  const int state = FStudy.SwitchState(row, ends, &whole);
  if (!whole)
    throw EIecBuildAbort(QString());
  return state;
}

std::unique_ptr<TTkNeutralEarthData> TElementIEC909::FillNeutralEarthRecord(int parentTypeCode, int parentSeqNo) {
  const auto earth =
      FStudy.NeutralEarth(parentTypeCode, parentSeqNo, QStringLiteral("TElementIEC909.FillNeutralEarthRecord"));
  return earth ? std::make_unique<TTkNeutralEarthData>(TTkNeutralEarthData{earth->SeqNo, earth->Resistance, earth->Reactance})
               : nullptr;
}

std::unique_ptr<TTkLineCableData> TElementIEC909::EmbeddedCable(int typeCode, int seqNo) {
  TTable &sub = FStudy.SubElementTable();
  if (!FStudy.LocateSubElement(sub, typeCode, seqNo))
    return nullptr;
  TLineCableIEC909 cable(FStudy);
  if (!cable.LoadElementData(sub))
    throw EIecBuildAbort(QString());
  return std::make_unique<TTkLineCableData>(*cable.Record());
}

// --- Busbars --------------------------------------------------------------------------------

bool TBBIEC909::LoadElementData(TDataSet &row) {
  return GuardBuild(row, [&] {
    FRecord = std::make_unique<TTkBusbarData>();
    TTkBusbarData &r = *FRecord;
    FillHead(r, row);
    IecReadReals(row, {{&r.RealVal1, 1}, {&r.RealVal2, 2}, {&r.RealVal3, 3}, {&r.RealVal4, 4}});
  });
}

bool TBBIEC909::PassElementData() {
  return GuardPass([&] { return FStudy.Engine().LoadBusbarData(*FRecord); });
}

bool TBBIEC909::GetResults(TTable &er, int typeCode) {
  static constexpr auto descriptors = IecBusbarDescriptors();
  try {
    for (;;) {
      TTkBusbarResult *record = nullptr;
      FLastError = FStudy.Engine().GetBusbarResult(record);
      if (!record || FLastError > 0)
        break;
      // A busbar the engine could not give a result is passed over.
      if (FLastError == 0) {
        if (!FStudy.StoreElementResult(er, record, typeCode, record->Seqno, descriptors))
          throw EStudyAbort(QStringLiteral("The result of busbar %1 could not be stored.").arg(record->Seqno));
        er.Post();
      }
      if (FStudy.ResultRead)
        FStudy.ResultRead();
    }
    return FLastError <= 0;
  } catch (const EStudyAbort &) {
    if (er.State() != TDataSetState::dsBrowse)
      er.Cancel();
  } catch (const std::exception &e) {
    if (er.State() != TDataSetState::dsBrowse)
      er.Cancel();
    FStudy.ShowStudyMessage(7, 5, MessageOf(e));
  }
  return false;
}

// --- Lines and cables -----------------------------------------------------------------------

QStringList TLineCableIEC909::BuildArgs(TDataSet &row) const {
  return {QString::number(LfInt(row, "TYPECODE")), QString::number(LfInt(row, "SEQNO"))};
}

bool TLineCableIEC909::LoadElementData(TDataSet &row) {
  return GuardBuild(row, [&] {
    FRecord = std::make_unique<TTkLineCableData>();
    TTkLineCableData &r = *FRecord;
    FillTwoEnded(r, row);
    r.IntVal1 = LfInt(row, "INTVAL1");
    r.RealVal1 = LfFloat(row, "REALVAL1");
    TTable &lib = LocateKey(row, r.KeyName);
    r.LibRealVal4 = LfFloat(lib, "REALVAL4");
    r.Rating = LfFloat(lib, RatingColumn(r.TypeCode == tcLine ? FStudy.RatingSel : LfInt(row, "INTVAL3")));
    r.LibIntVal1 = LfInt(lib, "INTVAL1");
    IecReadReals(lib, {{&r.LibRealVal5, 5}, {&r.LibRealVal6, 6}, {&r.LibRealVal7, 7}, {&r.LibRealVal8, 8},
                    {&r.LibRealVal9, 9}, {&r.LibRealVal10, 10}});
  });
}

bool TLineCableIEC909::PassElementData() {
  return GuardPass([&] {
    return FRecord->TypeCode == tcLine ? FStudy.Engine().LoadLineData(*FRecord) : FStudy.Engine().LoadCableData(*FRecord);
  });
}

// --- Series elements ------------------------------------------------------------------------

bool TSeriesElementIEC909::LoadElementData(TDataSet &row) {
  return GuardBuild(row, [&] {
    FSeriesRecord = std::make_unique<TTkSeriesElementData>();
    TTkSeriesElementData &r = *FSeriesRecord;
    FillTwoEnded(r, row);
    r.IntVal2 = LfInt(row, "INTVAL2");
    TTable &lib = LocateKey(row, r.KeyName);
    r.LibIntVal1 = LfInt(lib, "INTVAL1");
    IecReadReals(lib, {{&r.LibRealVal1, 1}, {&r.LibRealVal2, 2}, {&r.LibRealVal3, 3}, {&r.LibRealVal4, 4}});
  });
}

bool TSeriesElementIEC909::PassElementData() {
  return GuardPass([&] { return FStudy.Engine().LoadSeriesElementData(*FSeriesRecord); });
}

// --- Transformers ---------------------------------------------------------------------------

bool TTransformerIEC909::LoadElementData(TDataSet &row) {
  return GuardBuild(row, [&] {
    FRecord = std::make_unique<TIecTxRecord>();
    TTkTxData &r = FRecord->Data;
    FillHead(r, row);
    r.IntVal1 = LfInt(row, "INTVAL1");
    r.WindingCount = LfInt(row, "INTVAL2");
    TTable &lib = LocateKey(row, r.KeyName);
    r.LibIntVal1 = LfInt(lib, "INTVAL1");
    r.LibIntVal3 = LfInt(lib, "INTVAL3");
    IecReadReals(lib, {{&r.LibRealVal3, 3}, {&r.LibRealVal4, 4}});
    // A count the record cannot hold is passed as it stands for the engine to refuse.
    for (int w = 1; w <= std::min(r.WindingCount, 4); ++w)
      BuildWinding(row, w);
  });
}

void TTransformerIEC909::BuildWinding(TDataSet &row, int w) {
  TTkTxData &tx = FRecord->Data;
  auto &slot = FRecord->Windings[size_t(w - 1)];
  slot = std::make_unique<TIecWindingRecord>();
  tx.Windings[w - 1] = &slot->Data;
  TTkWindingData &r = slot->Data;
  r.TypeCode = tx.TypeCode - tcTransformer + 40 + w;
  const QStringList args{QString::number(w), QString::number(tx.Seqno)};
  TTable &windings = FStudy.SubElementTable();
  const auto missing = [&] {
    FStudy.ShowMessage(11, args);
    return EIecBuildAbort(QString());
  };
  if (!FStudy.LocateSubElement(windings, r.TypeCode, tx.Seqno))
    throw missing();
  try {
    r.Busbar1 = LfInt(windings, "BUSBAR1");
    r.Connected = ConnectionState(windings, 1) & 1;
    r.RealVal1 = LfFloat(windings, "REALVAL1");
    TTable *data = nullptr;
    try {
      data = &FStudy.LocateLibraryKey(LfInt(row, "KEY1LIB"), LfInt(row, "KEY1CODE"), w);
    } catch (const std::exception &) {
      throw missing();
    }
    r.Connection = LfInt(*data, "INTVAL1");
    IecReadReals(*data, {{&r.LibRealVal1, 1}, {&r.LibRealVal2, 2}, {&r.LibRealVal3, 3}, {&r.LibRealVal4, 4},
                      {&r.LibRealVal5, 5}, {&r.LibRealVal6, 6}, {&r.LibRealVal7, 7}});
    if (IecWindingHasEarth(r.Connection)) {
      slot->Earth = FillNeutralEarthRecord(r.TypeCode, tx.Seqno);
      r.NeutralEarth = slot->Earth.get();
    }
    // A machine's transformer has its cable on the machine, none on its windings.
    if (((tx.TypeCode >> 8) & 0xFF) != IecMachinePartByte) {
      slot->Cable = EmbeddedCable((40 + w) * 256 + tcCable, tx.Seqno);
      r.Cable = slot->Cable.get();
    }
  } catch (const EIecBuildAbort &) {
    throw;
  } catch (const std::exception &e) {
    FStudy.ShowMessage(9, args, MessageOf(e));
    throw EIecBuildAbort(QString());
  }
}

bool TTransformerIEC909::PassElementData() {
  return GuardPass([&] { return FStudy.Engine().LoadTxData(FRecord->Data); });
}

// --- Induction machines ---------------------------------------------------------------------

bool TMotorIEC909::LoadElementData(TDataSet &row) {
  return GuardBuild(row, [&] {
    FRecord = std::make_unique<TIecIndMachineRecord>();
    TTkIndMachineData &r = FRecord->Data;
    FillOneEnded(r, row);
    r.IntVal2 = LfInt(row, "INTVAL2");
    r.IntVal1 = LfInt(row, "INTVAL1");
    r.RealVal1 = LfFloat(row, "REALVAL1");
    TTable &lib = LocateKey(row, r.KeyName);
    IecReadReals(lib, {{&r.LibRealVal1, 1}, {&r.LibRealVal2, 2}, {&r.LibRealVal3, 3}, {&r.LibRealVal4, 4},
                    {&r.LibRealVal5, 5}, {&r.LibRealVal6, 6}, {&r.LibRealVal7, 7}, {&r.LibRealVal8, 8},
                    {&r.LibRealVal9, 9}, {&r.LibRealVal9Stored, 9}});
    r.LibIntVal2 = LfInt(lib, "INTVAL2");
    r.LibIntVal3 = LfInt(lib, "INTVAL3");
    // A rotor of multi-point curves gives its standstill values from their first points.
    if (LfInt(lib, "INTVAL4") == 1) {
      r.LibRealVal8 = IecCurveFirstValue(lib, "EXTRADATA1");
      r.LibRealVal9 = IecCurveFirstValue(lib, "EXTRADATA2");
    }
    FRecord->Cable = EmbeddedCable(IndMachineCableTypeCode, r.Seqno);
    r.Cable = FRecord->Cable.get();
  });
}

bool TMotorIEC909::PassElementData() {
  return GuardPass([&] { return FStudy.Engine().LoadIndMachineData(FRecord->Data); });
}

// --- Synchronous machines and grid infeeds --------------------------------------------------

bool TGeneratorIEC909::LoadElementData(TDataSet &row) {
  FIsInfeed = LfInt(row, "INTVAL4") == GridInfeedVariant;
  return GuardBuild(row, [&] {
    if (!FIsInfeed) {
      BuildSyncMachine(row);
      return;
    }
    FInfeed = std::make_unique<TTkInfiniteGeneratorData>();
    TTkInfiniteGeneratorData &r = *FInfeed;
    FillOneEnded(r, row);
    IecReadReals(row, {{&r.RealVal1, 1}, {&r.RealVal2, 2}, {&r.RealVal3, 3}, {&r.RealVal4, 4}, {&r.RealVal5, 5}});
  });
}

void TGeneratorIEC909::BuildSyncMachine(TDataSet &row) {
  FMachine = std::make_unique<TIecSyncMachineRecord>();
  TTkSyncMachineData &r = FMachine->Data;
  FillOneEnded(r, row);
  r.IntVal4 = LfInt(row, "INTVAL4");
  r.IntVal1 = LfInt(row, "INTVAL1");
  r.IntVal2 = LfInt(row, "INTVAL2");
  IecReadReals(row, {{&r.RealVal1, 1}, {&r.RealVal2, 2}, {&r.RealVal3, 3}, {&r.RealVal4, 4}});
  TTable &lib = LocateKey(row, r.KeyName);
  IecReadReals(lib, {{&r.LibRealVal1, 1}, {&r.LibRealVal2, 2}, {&r.LibRealVal3, 3}, {&r.LibRealVal5, 5},
                  {&r.LibRealVal6, 6}, {&r.LibRealVal7, 7}, {&r.LibRealVal8, 8}, {&r.LibRealVal9, 9},
                  {&r.LibRealVal10, 10}});
  // The dynamic model gives the subtransient reactance and stator resistance; the simple
  // model, and any other, its positive-sequence values.
  const int model = LfInt(lib, "INTVAL5");
  if (model != 1 && model != 2)
    FStudy.Messages().Tell(QStringLiteral("Illegal value for generator model in TGeneratorIEC909.LoadElementData"));
  const bool dynamic = model == 2;
  r.SubtransientX = LfFloat(lib, dynamic ? "REALVAL13" : "REALVAL6");
  r.StatorR = LfFloat(lib, dynamic ? "REALVAL11" : "REALVAL5");
  if (LfInt(row, "INTVAL5") == 0) {
    FMachine->Earth = FillNeutralEarthRecord(tcSynchronousMachine, r.Seqno);
    r.NeutralEarth = FMachine->Earth.get();
  }
  FMachine->Cable = EmbeddedCable(SyncMachineCableTypeCode, r.Seqno);
  r.Cable = FMachine->Cable.get();
  // The transformer's row on a cursor of its own: its windings are looked up on the sub-elements'.
  TTable &embedded = FStudy.EmbeddedElementTable();
  if (FStudy.LocateSubElement(embedded, SyncMachineTxTypeCode, r.Seqno)) {
    TTransformerIEC909 transformer(FStudy);
    if (!transformer.LoadElementData(embedded))
      throw EIecBuildAbort(QString());
    FMachine->Transformer = transformer.TakeRecord();
    r.Transformer = &FMachine->Transformer->Data;
  }
}

bool TGeneratorIEC909::PassElementData() {
  return GuardPass([&] {
    return FIsInfeed ? FStudy.Engine().LoadInfiniteGeneratorData(*FInfeed)
                     : FStudy.Engine().LoadSyncMachineData(FMachine->Data);
  });
}

// --- Shunts ---------------------------------------------------------------------------------

bool TShuntIEC909::LoadElementData(TDataSet &row) {
  return GuardBuild(row, [&] {
    FRecord = std::make_unique<TTkShuntData>();
    TTkShuntData &r = *FRecord;
    FillOneEnded(r, row);
    r.Kind = FKind = LfInt(row, "INTVAL3");
    r.IntVal1 = LfInt(row, "INTVAL1");
    r.RealVal1 = LfFloat(row, "REALVAL1");
    TTable &lib = LocateKey(row, r.KeyName);
    for (int i = 0; i < 6; ++i)
      r.LibRealVal[i] = LfFloat(lib, LfRealColumn(i + 1));
  });
}

bool TShuntIEC909::PassElementData() {
  if (FKind != IecControlledShuntKind)
    return GuardPass([&] { return FStudy.Engine().LoadShuntData(*FRecord); });
  FreeRecord();
  if (!std::exchange(FControlledNoticeShown, true))
    FStudy.Messages().Tell(QStringLiteral("Your network contains one or more controlled shunts. Please note that controlled "
                                   "shunts are not included in our IEC909 calculation."));
  return true;
}

// --- Bus sections ---------------------------------------------------------------------------

bool TBusSectionIEC909::LoadElementData(TDataSet &row) {
  return GuardBuild(row, [&] {
    FRecord = std::make_unique<TTkBusSectionData>();
    TTkBusSectionData &r = *FRecord;
    FillHead(r, row);
    r.Busbar1 = LfInt(row, "BUSBAR1");
    r.Busbar2 = LfInt(row, "BUSBAR2");
    r.IntVal1 = LfInt(row, "INTVAL1");
    IecReadReals(row, {{&r.RealVal1, 1}, {&r.RealVal2, 2}});
  });
}

bool TBusSectionIEC909::PassElementData() {
  return GuardPass([&] { return FStudy.Engine().LoadBusSectionData(*FRecord); });
}

// --- Adapters by type code ------------------------------------------------------------------

std::unique_ptr<TElementIEC909> CreateElementIEC909(int typeCode, TIEC909StudyContext &study) {
  switch (typeCode) {
  case tcBusbar:
    return std::make_unique<TBBIEC909>(study);
  case tcLine:
  case tcCable:
    return std::make_unique<TLineCableIEC909>(study);
  case tcTransformer:
    return std::make_unique<TTransformerIEC909>(study);
  case tcInductionMachine:
    return std::make_unique<TMotorIEC909>(study);
  case tcSynchronousMachine:
    return std::make_unique<TGeneratorIEC909>(study);
  case tcShunt:
    return std::make_unique<TShuntIEC909>(study);
  case tcBusSection:
    return std::make_unique<TBusSectionIEC909>(study);
  case tcSeriesElement:
    return std::make_unique<TSeriesElementIEC909>(study);
  default:
    return std::make_unique<TElementIEC909>(study);
  }
}
