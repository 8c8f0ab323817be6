#pragma once
// The element readers: one per element kind, each turning a live element row, with the rows of
// its sub-elements and its library keys, into its part of the typed study network. They are
// the only study code that names the rows' value columns for electrical data; a damaged row
// (a library key that is not there, a winding row missing, a chain that names a missing child)
// is refused here, for every study that reads the network.
//
// A reader raises EElementLFlow with the reason when the row cannot be read (EElementKeyMissing
// when it is the element's library key), and EElementLFlowAbort once it has told the user
// itself; the caller shows the kind's message.

#include "platform/base/Exception.h"
#include "studies/model/StudyNetwork.h"
#include "studies/model/StudySettings.h"

#include <functional>
#include <optional>

class TDataSet;
class TElementStudyContext;
class TTable;

KAVRO_EXCEPTION(EElementLFlow, Exception)
// A failure that has been reported where it happened: the element fails without a further
// message.
KAVRO_EXCEPTION(EElementLFlowAbort, EElementLFlow)
// A library key or key record that is not there.
KAVRO_EXCEPTION(EElementKeyMissing, EElementLFlow)

TStudyBusbar ReadBusbar(TElementStudyContext &study, TDataSet &row);
TStudyBusSection ReadBusSection(TElementStudyContext &study, TDataSet &row);
// Lines and cables; a line's rating is the data state's selection, a cable's its row's.
TStudyLineCable ReadLineCable(TElementStudyContext &study, TDataSet &row);
TStudySeriesElement ReadSeriesElement(TElementStudyContext &study, TDataSet &row);
TStudyTapChanger ReadTapChanger(TElementStudyContext &study, TDataSet &row);
TStudyTransformer ReadTransformer(TElementStudyContext &study, TDataSet &row);
TStudyInductionMachine ReadInductionMachine(TElementStudyContext &study, TDataSet &row);
// A synchronous machine or, for a row of the infinite kind, a grid infeed.
TStudyNetwork::TMachine ReadSynchronousMachine(TElementStudyContext &study, TDataSet &row);
// A shunt with what its kind adds: an arc furnace's block, a controlled shunt's controls,
// models and parameters.
TStudyShunt ReadShunt(TElementStudyContext &study, TDataSet &row);
// A shunt's connection, key and values as stored, without what its kind adds.
TStudyShunt ReadShuntData(TElementStudyContext &study, TDataSet &row);
TStudyWindTurbine ReadWindTurbine(TElementStudyContext &study, TDataSet &row);

// The cable embedded in a transformer winding or a machine, at the sub-element row given; none,
// after the cable's message, when it cannot be read.
std::optional<TStudyLineCable> ReadEmbeddedCable(TElementStudyContext &study, TDataSet &cableRow);
// Reads winding w (1 to 4) of the transformer row into the transformer. Raises
// EElementLFlowAbort once the failure has been reported.
void ReadWinding(TElementStudyContext &study, TDataSet &row, TStudyTransformer &transformer, int w);
// An induction machine key's library part from its located data row.
TStudyInductionKey ReadInductionKey(TDataSet &library);
// The multi-point curve of a blob field; more than 50 points is refused.
TStudyCurve ReadCurve(TDataSet &row, const QString &field);

// The sequence number, type code and name every element has.
void ReadHead(TStudyElement &e, TDataSet &row);
// The data row of the element's key slot ("1": KEY1LIB, KEY1CODE), with the key's name.
TTable &LocateRowKey(TElementStudyContext &study, TDataSet &row, QString &keyName, const char *slot = "1");
// The dynamic model of a key slot ("1" to "3") as the engines take it; none without one.
std::optional<TStudyModels> ReadModels(TElementStudyContext &study, TDataSet &row, const QString &key);
// The external parameters of a key slot (1 to 3) as (block ordinal, value) entries.
std::vector<TStudyExtParam> ReadParams(TElementStudyContext &study, TDataSet &row, int key);
// The wind of a turbine: its wind model's curve, or a constant wind when it has no model.
void ReadWindModel(TElementStudyContext &study, TDataSet &row, TStudyWindTurbine &t);

// The impedance data level of a live line, cable, transformer or synchronous machine row (3
// when its impedances are complete): the lowest its key records give, read through keyValue
// (record number, the record's level column); a synchronous machine is judged only when its
// key gives its sequence data, and `notJudged` stands for one that is not.
int ReadImpedanceDataLevel(TDataSet &row, int typeCode, const std::function<int(int recNumber, const char *column)> &keyValue,
                           int notJudged);

// A study's settings row that is not there.
KAVRO_EXCEPTION(EStudySettingsMissing, Exception)

// The load flow's settings of a data state from the network table of the working tables;
// raises EStudySettingsMissing naming the row that is missing.
TLoadFlowSettings ReadLoadFlowSettings(int networkId, int dataStateId);

// A fault or IEC 60909 study's settings from its set-up row, and back into it: every setting,
// or the one named by its field. These name the set-up row's columns; the dialogs and runs
// work on the fields.
TFaultSettings ReadFaultSettings(TDataSet &setupRow);
void WriteFaultSettings(const TFaultSettings &settings, TDataSet &setupRow);
void WriteFaultSetting(TDataSet &setupRow, int32_t TFaultSettings::*field, int32_t value);
void WriteFaultSetting(TDataSet &setupRow, double TFaultSettings::*field, double value);

TG54Settings ReadG54Settings(TDataSet &setupRow);
void WriteG54Settings(const TG54Settings &settings, TDataSet &setupRow);
void WriteG54Setting(TDataSet &setupRow, int32_t TG54Settings::*field, int32_t value);

// A harmonic source's row as its rated current needs it; whether the key's values are wanted
// follows from its kind (RatingNeedsKey), and ReadSourceRatingKey takes them from the key's row.
TStudySourceRating ReadSourceRating(TDataSet &row);
bool RatingNeedsKey(const TStudySourceRating &source);
void ReadSourceRatingKey(TDataSet &keyRow, TStudySourceRating &source);
// A busbar row's rated kV; a busbar's own measured voltage distortion key (library, code; code 0
// for none).
float ReadBusbarRatedKV(TDataSet &busbarRow);
// The number of windings of a transformer row.
int ReadTransformerWindingCount(TDataSet &transformerRow);
std::pair<int32_t, int32_t> ReadBusbarDistortionKey(TDataSet &busbarRow);
// The three-phase fault level (MVA) of a busbar's load-flow result row.
float ReadBusbarFaultLevel(TDataSet &loadFlowRow);
// The total harmonic distortion (%) of a busbar's harmonic injection result row.
float ReadBusbarDistortionTHD(TDataSet &injectionRow);

// A harmonic impedance study's settings from its set-up row, and back: every setting, or the
// output units and option alone.
TImpedanceSettings ReadImpedanceSettings(TDataSet &setupRow);
void WriteImpedanceSettings(const TImpedanceSettings &settings, TDataSet &setupRow);
void WriteImpedanceOutput(TDataSet &setupRow, int32_t units, int32_t option);
// A harmonic injection study's settings from its set-up row, and back: every setting, or one.
TInjectionSettings ReadInjectionSettings(TDataSet &setupRow);
void WriteInjectionSettings(const TInjectionSettings &settings, TDataSet &setupRow);
void WriteInjectionSetting(TDataSet &setupRow, int32_t TInjectionSettings::*field, int32_t value);
// A live transformer row's winding count and its key's factor K data; raises
// EElementKeyMissing when the key is not in its library.
TStudyTransformerFactorK ReadTransformerFactorK(TElementStudyContext &study, TDataSet &row);
// The column of a busbar row that holds its rated voltage in kV, for queries that read it
// beside other tables' columns.
inline constexpr const char *BusbarRatedKvColumn = "REALVAL1";
// The impedance a fault study puts on a synchronous machine under a reactance option, from the
// machine's row and its key's data row: the key's resistance with its transient (else
// subtransient) reactance, for a key given in full on a machine of the detailed model or, when
// simpleModelsToo, on any machine; none for the rest.
struct TMachineFaultImpedance {
  float Resistance;
  float Reactance;
};
std::optional<TMachineFaultImpedance> ReadMachineFaultImpedance(TDataSet &machineRow, TDataSet &keyRow, bool transient,
                                                                bool simpleModelsToo);

// Whether a synchronous machine row stands for a grid infeed.
bool IsInfeedRow(TDataSet &row);

// The position and result integer of a tap changer in the load flow of the data state's parent
// state; both 0 when the parent has none (reported by message).
void GetParentTapPosition(TElementStudyContext &study, int seqNo, float &position, int32_t &value);

// With taps fixed at the parent state's positions, the parent's load flow must be there and
// solved: the run checks it once before it reads any element and stops, after one message that
// says why and which setting to change, when it is not.
bool CheckParentLoadflow(TElementStudyContext &study);
