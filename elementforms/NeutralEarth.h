#pragma once

#include "elementforms/ElementChildren.h"

#include <QString>

#include <functional>
#include <utility>
#include <vector>

class QLineEdit;
class QWidget;
class TDataSet;
class TElementMainForm;
class TTable;

// The neutral earth of one earthed part of an element (a transformer winding, a machine): a
// neutral-earthing row (type code 17) of its own SEQNO, whose parent is that part, holding the
// earthing resistance (REALVAL1) and reactance (REALVAL2). The form keeps it until Accept.
class TNeutralEarth {
public:
  // tag: what the controls' names carry ("W1" gives DBEdit_W1_Re); parentTypecode: the part's
  // type code, written as the row's PARENTTC.
  TNeutralEarth(TElementMainForm &form, const QString &tag, int parentTypecode);

  // The earthing resistance and reactance edits, with their captions, on the page.
  void BuildPage(QWidget *page);
  // Makes the neutral earth's page current, for a check that refuses its values.
  std::function<void()> OnShowPage;

  TChildState State() const { return FState; }
  int SeqNo() const { return FSeqNo; }
  // The part has a live neutral earth now.
  bool Earthed() const { return FState == TChildState::New || FState == TChildState::Live; }
  double Re() const;
  double Xe() const;

  // No neutral earth, as a form starts.
  void Reset();
  // The neutral earth along the element's chain whose parent is the part: live, or kept as
  // removed; without one the state stays as it is. A retired row whose SEQNO has a live row
  // beside it is earthed by that live row.
  void Find(int elementTypecode, int elementSeqNo);
  // Gives the part a neutral earth (reviving a removed one with its values, or a new one of
  // the next free SEQNO) or takes it away; true when that changed anything.
  bool SetPresent(bool on);
  // A new neutral earth with the values of a row being copied.
  void Copy(TDataSet &source);
  // Re and Xe not negative; a refusal shows the page, focuses the edit and says why.
  bool Validated();
  // Writes the row, when the part has one, through the element table's cursor; a row it adds
  // goes into newRows for the chain.
  void Write(TTable &table, int parentSeqNo, std::vector<std::pair<int, int>> &newRows);
  void SetReadOnly(bool readOnly);
  // What the change test compares.
  std::vector<double> Snapshot() const;

private:
  void Show();
  void TakeEdits();

  TElementMainForm &FForm;
  QString FTag;
  int FParentTypecode;
  TChildState FState = TChildState::Absent;
  int FSeqNo = 0;
  TChildValues FValues;
  QLineEdit *FRe = nullptr, *FXe = nullptr;
};
