#pragma once

#include "blox/core/Rect.h"
#include "blox/model/LabelEditor.h"
#include "components/foundation/ColourConversions.h"
#include "platform/base/Exception.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class QPainter;
class TBlockColl;
class TConnPoint;
class TDelimitedString;
class TRecObj;

KAVRO_EXCEPTION(EBloxBlock, Exception)

// The output value of a block that has none, as records and texts carry it.
constexpr double UndefinedValue = -3030.3;
// An input slot that no connection feeds.
constexpr int NoSourceBlock = -70707;
constexpr int MaxBlockInputs = 10;
constexpr int MaxLabelLength = 20;
// The registry codes of the kinds the base itself treats apart.
constexpr uint8_t bCodeIntegrator = 20;
constexpr uint8_t bCodePID = 21;
constexpr uint8_t bCodeSmallSummer = 24;
constexpr uint8_t bCodeInitValue = 64;

// The output slot and each input slot of a block.
class TBInput {
public:
  TIntRect Area{0, 0, 8, 8};
  int SourceSeqNo = NoSourceBlock;
  int X = 0;
  int Y = 0;
  bool Known = false;
  bool OldKnown = false;
  double Value = 0;
  double PrevValue = 0;
  double OldValue = 0;
  double TraceValue = 0;

  void StoreOld() {
    OldValue = Value;
    OldKnown = Known;
  }
  void RestoreOld() {
    Value = OldValue;
    Known = OldKnown;
  }
};

// The base of every block kind: kind, sequence number, place and size, label, input and
// output slots, its part of the record and text forms of a model, drawing, hit-testing, its
// side of making and removing connections, and the evaluation interface the kinds implement.
class TbMain {
public:
  // The kind's registry code, the window whose label editor the block takes (none:
  // headless) and the kind's default size.
  TbMain(uint8_t AbCode, TDiagramWindowLink *AOwner, int AWidth, int AHeight);
  virtual ~TbMain();
  TbMain(const TbMain &) = delete;
  TbMain &operator=(const TbMain &) = delete;

  bool Mismatch = false;
  QString Label;
  int MaxInputs = 0;
  int OutputsAllowed = 1;
  int ParamCount = 0;
  bool Selected = false;
  double ExpectedValue = 0;
  double Tolerance = 1E-6;
  bool Editing = false;
  int OutputTextDX = 0;
  int OutputTextDY = 0;
  std::array<TIntPoint, 5> HotSpots{}; // 1 left, 2 top, 3 right, 4 bottom
  QString TypeName;
  int ScreenX = 0, ScreenY = 0, LabelScreenX = 0, LabelScreenY = 0;
  double bError = 0;
  QString BodyText;
  bool FrameAndCaption = true;
  double OldOutput = 0;
  int LastSector = NoSector;
  bool OutputSectorSet = false;
  int OutputSector = NoSector;
  int Level = 0;
  bool Limited = false;
  bool ShowLabel = true;
  int LabelX = 0, LabelY = 0;
  int Width = 0, Height = 0;
  uint8_t bCode = 0;
  QString SimName = QStringLiteral("NewSim");
  int SeqNo = 0;
  int X = 0, Y = 0;
  std::array<TBInput, MaxBlockInputs + 1> Inputs{}; // 0 the output, 1 to 10 the inputs

  TBlockLabelEditor &LabelEdit() const { return *FLabelEdit; }
  int noInputs() const { return FNoInputs; }
  int noOutputs() const { return FNoOutputs; }

  virtual void DrawHotSpots(QPainter &ACanvas, TColor AColour, double AScale) {}
  virtual double LowerLimit() { return 0; }
  virtual double UpperLimit() { return 0; }
  virtual double OutputValueFromInputs();
  virtual double UnlimitedOutputValue() { return OutputValueFromInputs(); }
  virtual void ReadParametersFromText(const TDelimitedString &ALine);
  virtual void WriteParametersAsText(QString &ALine);
  virtual void WriteBodyRecords(TRecObj &ARec);
  virtual void ReadBodyRecord(TRecObj &ARec) {}
  virtual void GetPositionDataFromEndRecord(TRecObj &ARec);
  virtual void SetPositionDataFromLegacyRecord(TRecObj &ARec);
  // One body record per call, true while it wrote one.
  virtual bool WriteBodyDataRecord(TRecObj &ARec) { return false; }
  virtual void GetDataFromBodyRecord(int ANumber, TRecObj &ARec);
  virtual bool EditValuesValid() { return true; }
  virtual void DrawBody(TIntPoint AOrigin, QPainter &ACanvas, double AScale);
  void DrawOnCanvas(QPainter &ACanvas, TIntPoint AOrigin, bool AMonochrome, double AScale);
  virtual void EnableEditMode();
  // Mode 1 cancels, 2 commits the label; the result is 1.
  virtual int DisableEditMode(int AMode);
  virtual bool PointInBlock(int AX, int AY, uint8_t AMode);
  virtual bool onBlockConnection(int AX, int AY, QString &AMsg, bool &AAbandon, uint8_t AMode);
  virtual bool AssignConnection(int ASourceSeqNo);
  virtual bool AssignOutput(QString &AMsg, bool AIsChild);
  virtual void RemoveOutput();
  virtual void RemoveInput(int ASourceSeqNo);
  virtual void SnapToConnectionArea(TConnPoint &AEndPoint, const TConnPoint &ANextPoint);
  virtual bool ReplaceInput(int AOldSeqNo, int ANewSeqNo);
  virtual bool BlockIsAnInput(int ASeqNo);
  // ASegment holds a connection's end point and the point before it.
  virtual bool SetInputCoordsAndSecNum(int AReserved, const TIntRect &ASegment, TIntPoint &APoint);
  // ASegment holds a connection's start point and the point after it.
  virtual void SetOutputCoordsAndSecNum(const TIntRect &ASegment, TIntPoint &APoint);
  virtual bool CanSetOutputCoordsAndSecNum(const TIntRect &ASegment) { return true; }
  virtual int GetSecNum(TIntPoint APoint);
  virtual void ShowDebugDetails(QStringList &ALines);
  virtual void DumpBodyDataRecord(TRecObj &ARec, QStringList &ALines);
  virtual bool HasInputs() { return FNoInputs > 0; }
  virtual bool CanAndHaveSetUnknownInputValue();
  virtual bool CanSetInputValueAnyway(int ASourceSeqNo, double &AValue, bool &AMismatch, const TBlockColl &ABlocks);
  virtual bool AllInputsResolved();
  virtual bool CanCalculateOutput() { return AllInputsResolved(); }
  virtual double OutputMismatch() { return Inputs[0].Value - UnlimitedOutputValue(); }
  virtual bool InputOrOutputUnresolved() { return !Inputs[1].Known || !Inputs[0].Known; }
  virtual void StoreOldValues();
  virtual void RestoreOldValues();
  virtual void InitialiseStates() {}
  virtual void GetIODetails(QStringList &ALines);
  // The first line of a listing of GetIODetails lines.
  static QString IODetailsHeader();
  virtual void ValueText(QString &AText);
  virtual void ClearValues();
  virtual void SetTrapConstants(double A, double AStep, double C, double D);
  virtual void ExtrapolateOutput(double AFactor);
  virtual void CalculateOutputUsingTrapEquation(bool &AChanged, double ATime);
  virtual void StepBack(float ATime);
  virtual void BlockStoreOldStates(float A, float B, float C);
  virtual void SetSimType(uint8_t ASimType) {}
  virtual bool SetLevel(bool AForce, int AForcedLevel, const TBlockColl &ABlocks);
  virtual bool AllInputLevelsSet(int &AMaxLevel, const TBlockColl &ABlocks);
  virtual double ReportError();

  void SetNoInputs(int N);
  void SetNoOutputs(int N);
  bool IsEditing() const;
  void SetOutput(double AX);
  void WritePositionDataToEndRecord(TRecObj &ARec);
  void DrawFrame(QPainter &ACanvas, double AScale);
  void DrawSelectionHandles(int AX0, int AY0, double AScale, QPainter &ACanvas);
  void DrawSeqNoAndOutput(QPainter &ACanvas, double AScale);
  void DrawOutputValue(QPainter &ACanvas, double AScale);
  void MoveBy(TIntPoint ADelta, double AScale);
  void GetSnapOffset(TIntPoint &AOffset);
  void SnapToGrid();
  bool PointOnLabel(int AX, int AY);
  void GetTypeName(QString &AText) const { AText = TypeName; }
  static int SnapCoordToGrid(int V, int ALow, int AGrid, int AHigh);

protected:
  // The default label offset from the left edge: centred under the block.
  int DefaultLabelX() const { return (Width - TBlockLabelEditor::BaseWidth) / 2; }
  int DefaultLabelY() const { return Height + 10; }
  // Font size 8 at the scale, or the printer's height while printing.
  void SetLabelFont(QPainter &ACanvas, double AScale) const;
  // The point on the side found, or the block's centre moved toward the point beyond it.
  TIntPoint SidePoint(int ASide, const TIntRect &ASegment);
  // The block whose SeqNo is |ASeqNo|, or null.
  static TbMain *FindIn(const TBlockColl &ABlocks, int ASeqNo);

  // The trace of a step back, for the one block the traces follow.
  void TraceStepBack(double AShown) const;

  // The colour of the block's texts: black while drawn in monochrome, else the user's.
  TColor TextColour() const;

private:
  bool FMonochrome = false;
  std::unique_ptr<TBlockLabelEditor> FLabelEdit;
  int FNoInputs = 0;
  int FNoOutputs = 0;
};

// The diagram's blocks, owned and kept in the order of their SeqNo; blocks of an equal
// SeqNo keep the order they came in.
class TBlockColl {
public:
  int Count() const { return static_cast<int>(FItems.size()); }
  TbMain *At(int AIndex) const;
  TbMain *Insert(std::unique_ptr<TbMain> ABlock);
  // Frees the block; false when it is not in the collection.
  bool Remove(const TbMain *ABlock);
  // A block whose SeqNo is ASeqNo by binary search, or null.
  TbMain *Find(int ASeqNo) const;
  void Clear() { FItems.clear(); }
  auto begin() const { return FItems.begin(); }
  auto end() const { return FItems.end(); }

private:
  std::vector<std::unique_ptr<TbMain>> FItems;
};
