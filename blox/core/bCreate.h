#pragma once

#include <QString>

#include <array>
#include <cstdint>

// The block registry's fixed part: one row per block kind with its three keys (block code,
// TS code, name) and the default size of a new block of the kind. The rows are the same in
// Blox, which makes the blocks, and in Kavro, which reads models block by block; the block
// classes and their pictures register into the rows from the model library above.

struct TBlockKindRow {
  uint8_t bCode;
  int32_t TSCode;
  int Width;
  int Height;
  const char *Name;
};

constexpr int BlockKindCount = 58;
// The lowest and highest block codes the kinds use.
constexpr uint8_t FirstBlockCode = 10;
constexpr uint8_t LastBlockCode = 67;

// The rows in registry order; a row's position is the kind's registry index.
const std::array<TBlockKindRow, BlockKindCount> &BlockKindRows();

// Each look-up that finds nothing shows its error box and gives its not-found result.
int IndexFrombName(const QString &AName);
void bNameFrombCode(uint8_t AbCode, QString &AName);
uint8_t bCodeFrombName(const QString &AName);
int IndexFrombCode(uint8_t AbCode);
int IndexFromTSCode(int32_t ATSCode);
// Old models numbered Sine, Cosine and Tangent 28 to 30.
int IndexFromLegacyTSCode(int32_t ACode);
// 0 after the error box of IndexFrombCode for a code no kind has.
int32_t TSCodeFrombCode(uint8_t AbCode);
bool CheckDuplicatebCodes();

// The look-ups without their error boxes, for callers that test a key before they use it.
int FindIndexOfName(const QString &AName);
int FindIndexOfbCode(uint8_t AbCode);
int FindIndexOfTSCode(int32_t ATSCode);

// The registry indexes of the kinds the program looks up by name, found once.
struct TSpecialBlockIndexes {
  int InputSignal = -1;
  int Output = -1;
  int VariableSetPoint = -1;
  int FixedSetPoint = -1;
  int ExternalParameter = -1;
  int ControlInput = -1;
  int Time0 = -1;
  int InitValue = -1;
};
const TSpecialBlockIndexes &SpecialBlockIndexes();
