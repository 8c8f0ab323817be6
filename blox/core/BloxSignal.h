#pragma once

#include "platform/base/Exception.h"

#include <QString>

#include <cstdint>
#include <vector>

KAVRO_EXCEPTION(EBloxSignal, Exception)

// The signal number of a signal block that has no signal chosen yet.
constexpr int32_t NoSignalChosen = 290662;

// The kinds of signal a block model exchanges with the network simulation.
enum TBloxSignalCategory : uint8_t {
  scInputSignal = 0,
  scOutputSignal = 1,
  scTarget = 2,
  scControlInput = 3,
};

// One signal of the fixed signal table.
struct TBloxSignalEntry {
  int32_t Number = 0;
  QString Description;
  QString ShortName; // the default label of a block that uses the signal
  QString Code;      // the default two-character code
  bool CodeEditable = false;
  bool LabelEditable = false;
  uint8_t SimTypes = 0; // bit n: offered for model type n
  uint8_t Category = scInputSignal;
};

// Whether the signal is offered for the model type; none is for a type above 7.
bool SignalOffered(const TBloxSignalEntry &AEntry, uint8_t ASimType);

// The signals of one category, sorted by description without regard to case, then by
// number.
class TBloxSignal {
public:
  explicit TBloxSignal(uint8_t ACategory);

  int Count() const { return static_cast<int>(FEntries.size()); }
  uint8_t Category() const { return FDefault.Category; }
  // Raises EBloxSignal for an index outside the list.
  const TBloxSignalEntry &GetItem(int AIndex) const;
  // The position of the first entry with the number, -1 when there is none.
  int IndexOfNumber(int32_t ANumber) const;
  // The entry with the number; an entry of number 0 with empty texts when there is none or
  // no signal has been chosen.
  const TBloxSignalEntry &FindEntry(int32_t ANumber) const;
  QString GetCode(int32_t ANumber) const { return FindEntry(ANumber).Code; }
  QString GetShortName(int32_t ANumber) const { return FindEntry(ANumber).ShortName; }
  bool GetCodeEditable(int32_t ANumber) const { return FindEntry(ANumber).CodeEditable; }
  bool GetLabelEditable(int32_t ANumber) const { return FindEntry(ANumber).LabelEditable; }
  // The number of signals offered for the model type; 0 for a type above 7.
  int CountForSimType(uint8_t ASimType) const;

private:
  std::vector<TBloxSignalEntry> FEntries;
  TBloxSignalEntry FDefault;
};

// The program-wide lists, one per category.
const TBloxSignal &InputSignals();
const TBloxSignal &OutputSignals();
const TBloxSignal &TargetSignals();
const TBloxSignal &ControlInputSignals();

// The description of the signal of that category and number in the table's own order; empty
// when there is none.
QString SignalDescription(uint8_t ACategory, int32_t ANumber);
