#pragma once

#include "harmonics/core/Complex.h"

#include <QString>

#include <array>
#include <memory>

class TTable;

// Seven complex quantities of a fault, at one end of an element or for the fault as a whole,
// with the title and unit text the phasor and vector diagrams are drawn with. Each value is
// read from a pair of REALVAL columns: the magnitude (never negative) and the angle in radians.
class TFaultRes {
public:
  virtual ~TFaultRes() = default;
  std::array<TComplex, 7> Values;
  QString UnitText;
  QString Title;

protected:
  // firstColumns[i] is the number of value i's magnitude column; its angle follows.
  void ReadValues(TTable &row, const std::array<int, 7> &firstColumns);
};

// The quantities at one end of an element of a stored study (a result code is the element's
// type code times 100 plus the end; a busbar is code 1).
class TFaultRes_Element : public TFaultRes {
public:
  TFaultRes_Element(int networkId, int stateId, int studyType, int studySeq, int studyStage);
  ~TFaultRes_Element() override;
  // A result that is not stored leaves empty texts and seven zero magnitudes.
  void Load(int resultCode, int seqNo);

  // For a busbar the quantities are currents, not voltages (a fault study asking for branch
  // currents at the busbar).
  bool BusbarCurrent = false;

private:
  std::unique_ptr<TTable> FResults;
  std::unique_ptr<TTable> FElements;
};

// The fault as a whole, from a summary table positioned on the study's summary row.
class TFaultRes_Summary : public TFaultRes {
public:
  explicit TFaultRes_Summary(TTable &summary);
};
