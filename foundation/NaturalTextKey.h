#pragma once

#include <QString>

#include <vector>

// A text cut once into the runs NaturalCompareText compares (numbers read, texts folded),
// for sorting many texts: comparing two keys gives NaturalCompareText's order without copying
// and parsing both texts again at every comparison. The decimal separator is the locale's when
// the key is made.
class TNaturalTextKey {
public:
  TNaturalTextKey() = default;
  explicit TNaturalTextKey(const QString &text);
  friend int CompareNaturalTextKeys(const TNaturalTextKey &a, const TNaturalTextKey &b);

  struct TRun {
    QString Folded;        // the run case-folded, for a run that reads as no number
    double Value = 0;      // when it reads as one
    qsizetype Length = 0;
    bool Numeric = false;  // digits with at most one decimal separator
    bool Reads = false;
  };

private:
  std::vector<TRun> FRuns;
};
int CompareNaturalTextKeys(const TNaturalTextKey &a, const TNaturalTextKey &b);
