#pragma once

#include "blox/model/bOneInput.h"

#include <array>

// The summing junction and the extremum kinds: several inputs, one output.

// A summer's sector that the output leaves through, as its text line and record write it.
constexpr int OutputSectorCode = -303;
// The marker a summer's head record carries after its three sources.
constexpr int SummerMarker = 43981;

// The round summing junction: four sectors (1 left, 2 top, 3 right, 4 bottom), each free, the
// entry of one input or the output; up to three inputs, each with its sign.
class TbSmallSummer : public Tb_1 {
public:
  enum TSectorKind : uint8_t { skNotAssigned = 0, skInput = 1, skOutput = 2 };
  static constexpr int Size = 30;

  TbSmallSummer(uint8_t AbCode, TDiagramWindowLink *AOwner, int AWidth, int AHeight);

  std::array<int, 3> LegacyInputs{NoSourceBlock, NoSourceBlock, NoSourceBlock};
  std::array<TIntPoint, 5> SignPoints{};
  std::array<uint8_t, 5> SectorKind{};
  std::array<int, 5> SectorInput{-1, -1, -1, -1, -1};

  double OutputValueFromInputs() override;
  bool CanAndHaveSetUnknownInputValue() override;
  void ReadParametersFromText(const TDelimitedString &ALine) override;
  void WriteParametersAsText(QString &ALine) override;
  void WriteBodyRecords(TRecObj &ARec) override;
  void ReadBodyRecord(TRecObj &ARec) override;
  void DrawBody(TIntPoint AOrigin, QPainter &ACanvas, double AScale) override;
  bool PointInBlock(int AX, int AY, uint8_t AMode) override;
  bool onBlockConnection(int AX, int AY, QString &AMsg, bool &AAbandon, uint8_t AMode) override;
  bool AssignConnection(int ASourceSeqNo) override;
  bool AssignOutput(QString &AMsg, bool AIsChild) override;
  void RemoveOutput() override;
  void RemoveInput(int ASourceSeqNo) override;
  void SnapToConnectionArea(TConnPoint &AEndPoint, const TConnPoint &ANextPoint) override;
  bool SetInputCoordsAndSecNum(int ASourceSeqNo, const TIntRect &ASegment, TIntPoint &APoint) override;
  void SetOutputCoordsAndSecNum(const TIntRect &ASegment, TIntPoint &APoint) override;
  bool CanSetOutputCoordsAndSecNum(const TIntRect &ASegment) override;
  void ShowDebugDetails(QStringList &ALines) override;

  // The input's source with the sign the polarity pop-up gives, or -70707 when cancelled.
  static int GetInputSign(int ASourceSeqNo);
  QString SectorText(int ASector) const;

private:
  // The sector under the point with the roundness check, or NoSector.
  int SectorAt(int AX, int AY);
  int SectorCode(int ASector) const;
  void SetSectorFromCode(int ASector, int ACode, bool ACountOutput);
  double SignedSum(int &AKnown) const;
};

// Up to ten inputs, each connection taking the first free one.
class Tb_1_5 : public Tb_1 {
public:
  Tb_1_5(uint8_t AbCode, TDiagramWindowLink *AOwner, int AWidth, int AHeight);

  int ChosenInput = NoSourceBlock;

  void ReadParametersFromText(const TDelimitedString &ALine) override;
  void WriteParametersAsText(QString &ALine) override;
  void WriteBodyRecords(TRecObj &ARec) override;
  void ReadBodyRecord(TRecObj &ARec) override;
  bool onBlockConnection(int AX, int AY, QString &AMsg, bool &AAbandon, uint8_t AMode) override;
  bool AssignConnection(int ASourceSeqNo) override;
  bool SetInputCoordsAndSecNum(int ASourceSeqNo, const TIntRect &ASegment, TIntPoint &APoint) override;

protected:
  // The largest (ASign 1) or smallest (ASign -1) input; AKind names the class in failures.
  double Extremum(int ASign, const QString &AKind);
  bool SetExtremumInput(int ASign);
};

class TbGreatest : public Tb_1_5 {
public:
  using Tb_1_5::Tb_1_5;
  double OutputValueFromInputs() override { return Extremum(1, QStringLiteral("TbGreatest")); }
  bool CanAndHaveSetUnknownInputValue() override { return SetExtremumInput(1); }
};

class TbLeast : public Tb_1_5 {
public:
  using Tb_1_5::Tb_1_5;
  double OutputValueFromInputs() override { return Extremum(-1, QStringLiteral("TbLeast")); }
  bool CanAndHaveSetUnknownInputValue() override { return SetExtremumInput(-1); }
};
