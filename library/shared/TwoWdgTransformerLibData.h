#pragma once

#include "platform/base/Exception.h"

#include <QString>
#include <memory>

class TDataSet;
class TTable;

KAVRO_EXCEPTION(ETwoWdgTransformerLibData, Exception)

// A blank value of the nameplate data: written as null, and read back from a null load loss,
// no-load loss or REALVAL12 (other null columns read as 0).
inline constexpr double TransformerBlank = -99999;

// The winding connection codes of the winding records.
enum : int { WdgYN = 1, WdgY = 2, WdgD = 3, WdgZ = 4, WdgZN = 5 };

// The letters of a connection code ("?" for a code outside 1 to 5).
QString ConnectionCodeText(int code);
// The code of a connection list index 0 to 4 (D, Y, YN, Z, ZN), -1 for any other.
int ConnectionCodeFromIndex(int index);
// "1 (YN), 2 (Y), 3 (D), 4 (Z), 5 (ZN)".
QString ConnectionCodeList();
// The winding angles of a clock number, and the clock number (0 to 11) of two winding
// angles: the LV winding lags the HV winding by 30 degrees per hour.
struct TWindingAngles {
  double HV = 0;
  double LV = 0;
};
TWindingAngles PhaseShiftToWindingAngles(int clock);
int PhaseShiftFromAngles(double hvAngle, double lvAngle);

// The basic relations of the nameplate model, percent on the transformer's own rating. A
// division by a value not above 0 gives +infinity.
double SafeDivide(double numerator, double denominator);
double ResistanceFromXToR(double xToR, double z);
// Raises ETwoWdgTransformerLibData when R exceeds Z.
double ReactanceFromImpedance(double r, double z);
double XToRRatio(double x, double r);
double GetImpedanceFromRX(double r, double x);
double LoadLossFromResistance(double mva, double r);
// The typical X/R ratio of a rating; 0 for a rating not above 0.
double GetDefaultXToRRatio(double mva);

// True for a key's main data record (RecNumber 0) entered from nameplate values.
bool IsNameplateTransformerRecord(TDataSet &dataRecord);

// One two-winding transformer key entered from nameplate values: the key's main data record
// and its two winding records in memory, with the impedances, losses and winding shares
// derived from them. It holds no tables; the caller reads and writes the records.
class TTwoWdgTransformerLibData {
public:
  TTwoWdgTransformerLibData();
  // Reads the key record, the two winding records (index 0 and 1 for records 1 and 2) and
  // the main data record. A failure of the values is shown once the key name is known.
  static std::unique_ptr<TTwoWdgTransformerLibData> CreateFromRecords(TDataSet &keyRecord, TDataSet *windings[2],
                                                                      TDataSet &mainRecord);
  // Writes everything back (the key record only when given); every blank goes in as null.
  // The caller puts the records in edit state and posts them.
  void WriteToRecords(TTable *keyRecord, TTable &mainRecord, TTable *windings[2]) const;
  // The main record, and one winding record (1 or 2) on its own, for a writer that writes the
  // records one after another through one table.
  void WriteMainRecord(TTable &mainRecord) const;
  void WriteWindingRecord(int recNumber, TTable &record) const;

  // Each step derives its own set; a step that cannot marks its values blank and leaves the
  // others alone.
  void CalculateImpedances();

  // Values.
  const QString &KeyName() const { return FKeyName; }
  const QString &Description() const { return FDescription; }
  const QString &DocListText() const { return FDocListText; }
  const QString &KeyMemo() const { return FKeyMemo; }
  double LoadLoss() const { return FLoadLoss; }
  double NoLoadLoss() const { return FNoLoadLoss; }
  double Realval12() const { return FRealval12; }
  double PosSeqZ() const { return FPosSeqZ; }
  double PosSeqXToR() const { return FPosSeqXToR; }
  double PosSeqR() const { return FPosSeqR; }
  double PosSeqX() const { return FPosSeqX; }
  double ZeroSeqZ() const { return FZeroSeqZ; }
  double ZeroSeqXToR() const { return FZeroSeqXToR; }
  double ZeroSeqR() const { return FZeroSeqR; }
  double ZeroSeqX() const { return FZeroSeqX; }
  double DefaultR() const { return FDefaultR; }
  double DefaultX() const { return FDefaultX; }
  double DefaultXToR() const { return FDefaultXToR; }
  double DefaultLoadLoss() const { return FDefaultLoadLoss; }
  double LoadLossR() const { return FLoadLossR; }
  double LoadLossX() const { return FLoadLossX; }
  double LoadLossXToR() const { return FLoadLossXToR; }
  double PowerRatingMVA() const { return FPowerRatingMVA; }
  double PowerRatingKVA() const { return FPowerRatingKVA; }
  double HVVoltageKV() const { return FHVVoltageKV; }
  double HVVoltageV() const { return FHVVoltageV; }
  double LVVoltageKV() const { return FLVVoltageKV; }
  double LVVoltageV() const { return FLVVoltageV; }
  int PhaseShift() const { return FPhaseShift; }
  int ConversionIndicator() const { return FConversionIndicator; }
  int HVConnection() const { return FHVConnection; }
  int LVConnection() const { return FLVConnection; }
  int HVRecNo() const { return FHVRecNo; }
  int LVRecNo() const { return FLVRecNo; }
  bool Nameplate() const { return FNameplate; }
  int CoreConstruction() const { return FCoreConstruction; }
  double PseudoR() const { return FPseudoR; }
  double PseudoX() const { return FPseudoX; }
  double FactorKEddyLossRatio() const { return FFactorKEddyLossRatio; }
  double FactorKExponent() const { return FFactorKExponent; }
  int SequenceData() const { return FSequenceData; }
  int RatingUnits() const { return FRatingUnits; }
  int PosSeqEntryMethod() const { return FPosSeqEntryMethod; }
  int ZeroSeqEntryMethod() const { return FZeroSeqEntryMethod; }
  // The ratios with an infinite value read as 0.
  double GetZRatioHVtoLV() const;
  double GetZ0ToZ1Ratio() const;
  double ResistanceFromLoadLoss() const;

  // The shares of each winding.
  double GetHVPosSeqResistance() const;
  double GetHVPosSeqReactance() const;
  double GetLVPosSeqResistance() const;
  double GetLVPosSeqReactance() const;
  double GetHVZeroSeqResistance() const;
  double GetHVZeroSeqReactance() const;
  double GetLVZeroSeqResistance() const;
  double GetLVZeroSeqReactance() const;

  // Texts.
  QString GetVectorGroup() const;
  QString RatingText() const;
  QString HVVoltageText() const;
  QString LVVoltageText() const;
  QString PosSeqResistanceText() const;
  QString PosSeqReactanceText() const;
  QString ZeroSeqResistanceText() const;
  QString ZeroSeqReactanceText() const;

  // Setters.
  void SetKeyName(const QString &value) { FKeyName = value; }
  void SetDescription(const QString &value) { FDescription = value; }
  void SetDocListText(const QString &value) { FDocListText = value; }
  void SetKeyMemo(const QString &value) { FKeyMemo = value; }
  void SetNameplateEntry(bool value) { FNameplate = value; }
  void SetConversionIndicator(int value) { FConversionIndicator = value; }
  void SetSequenceData(int value) { FSequenceData = value; }
  void SetLoadLoss(double value) { FLoadLoss = value; }
  void SetNoLoadLoss(double value) { FNoLoadLoss = value; }
  void SetRealval12(double value) { FRealval12 = value; }
  void SetPhaseShift(int value) { FPhaseShift = value; }
  void SetPosSeqImpedance(double value);
  void SetPosSeqReactance(double value) { FPosSeqX = value; }
  void SetPosSeqResistance(double value) { FPosSeqR = value; }
  void SetPosSeqXToRRatio(double value) { FPosSeqXToR = value; }
  void SetZeroSeqImpedance(double value);
  void SetZeroSeqReactance(double value) { FZeroSeqX = value; }
  void SetZeroSeqResistance(double value) { FZeroSeqR = value; }
  void SetZeroSeqXToRRatio(double value) { FZeroSeqXToR = value; }
  void SetZRatioHVtoLV(double value) { FZRatioHVtoLV = value; }
  void SetPowerRatingKVA(double kva) { SetPowerRatingMVA(kva / 1000); }
  void SetPowerRatingMVA(double mva);
  void SetHVVoltageRatingV(double v) { SetHVVoltageRatingKV(v / 1000); }
  void SetHVVoltageRatingKV(double kv);
  void SetLVVoltageRatingV(double v) { SetLVVoltageRatingKV(v / 1000); }
  void SetLVVoltageRatingKV(double kv);
  void SetHVWindingConnection(int code) { FHVConnection = code; }
  void SetLVWindingConnection(int code) { FLVConnection = code; }
  void SetPhaseShiftFromAngles(double hvAngle, double lvAngle) { FPhaseShift = PhaseShiftFromAngles(hvAngle, lvAngle); }
  void SetCoreConstruction(int value) { FCoreConstruction = value; }
  void SetPseudoResistance(double value) { FPseudoR = value; }
  void SetPseudoReactance(double value) { FPseudoX = value; }
  void SetFactorKEddyLossRatio(double value) { FFactorKEddyLossRatio = value; }
  void SetFactorKExponent(double value) { FFactorKExponent = value; }
  void SetRatingUnits(int value) { FRatingUnits = value; }
  void SetPosSeqImpedanceEntryMethod(int value) { FPosSeqEntryMethod = value; }
  void SetZeroSeqImpedanceEntryMethod(int value) { FZeroSeqEntryMethod = value; }
  void SetPosSeqFromWindings(double hvR, double hvX, double lvR, double lvX);
  void SetZeroSeqFromWindings(double hvR0, double hvX0, double lvR0, double lvX0);
  void LoadCoreData(TDataSet &dataRecord);
  void LoadFactorKData(TDataSet &dataRecord);

  // Checks: each raises ETwoWdgTransformerLibData with its catalogue message.
  void CheckLoadLoss(double value) const;
  void CheckNoLoadLoss(double value) const;
  void CheckPosSeqImpedance(double value) const;
  void CheckZeroSeqImpedance(double value) const;
  void CheckImpedance(double value) const;
  void CheckPosSeqXToRRatio(double value) const;
  void CheckZeroSeqXToRRatio(double value) const;
  void CheckPosSeqResistance(double value) const;
  void CheckZeroSeqResistance(double value) const;
  void CheckPosSeqReactance(double value) const;
  void CheckZeroSeqReactance(double value) const;
  void CheckPowerRating(double value) const;
  void CheckMinimumPowerRating(double value) const;
  void CheckHVVoltage(double value) const;
  void CheckLVVoltage(double value) const;
  void CheckZRatioHVtoLV(double value) const;
  void CheckHVConnection(int code) const;
  void CheckLVConnection(int code) const;
  void CheckConnectionPair(int hvCode, int lvCode) const;
  void CheckConversionIndicator(int value) const;
  void CheckPhaseShift(int value) const;
  bool IsLoadLossValid(double value) const;
  bool IsPowerRatingValid(double value) const;
  bool IsPosSeqImpedanceValid(double value) const;

private:
  double PosSeqShare(bool hv, double value) const;
  double ZeroSeqShare(bool hv, double value, double zeroShare) const;

  double FDefaultR = 0, FDefaultX = 0, FDefaultXToR = 0;
  double FLoadLossR = 0, FLoadLossX = 0, FLoadLossXToR = 0;
  QString FKeyName, FDescription, FDocListText, FKeyMemo;
  double FLoadLoss = 0, FZeroSeqR = 0, FZeroSeqX = 0;
  double FLVVoltageV = 0, FLVVoltageKV = 0, FHVVoltageV = 0, FHVVoltageKV = 0;
  double FPosSeqX = 0, FZeroSeqZ = 0, FNoLoadLoss = TransformerBlank, FPosSeqXToR = 0, FPosSeqZ = 0;
  double FZeroSeqXToR = 0, FPowerRatingKVA = 0;
  double FZRatioHVtoLV = 0.5;
  double FZ0ToZ1Ratio = 1.0;
  double FPosSeqR = 0, FRealval12 = TransformerBlank;
  int FPhaseShift = 0;
  int FConversionIndicator = 0, FHVConnection = 0, FLVConnection = 0;
  double FPowerRatingMVA = 0;
  int FHVRecNo = 1, FLVRecNo = 2;
  bool FNameplate = false;
  int FCoreConstruction = 0;
  double FPseudoR = 0, FPseudoX = 0, FFactorKEddyLossRatio = 0, FFactorKExponent = 0;
  int FSequenceData = 0, FRatingUnits = 1, FPosSeqEntryMethod = 0, FZeroSeqEntryMethod = 0;
  double FDefaultLoadLoss = 0;
};

// The nameplate data of a key whose main data record is a nameplate record, read with its
// two winding records from the data table; nullptr for any other key.
std::unique_ptr<TTwoWdgTransformerLibData> LoadTwoWdgTransformerLibData(TDataSet &keyRecord, TTable &mainRecord,
                                                                      const QString &dataTableName);
