#pragma once

#include "elementforms/ElementChildren.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QTabWidget;
class QWidget;
class TDataSet;
class TElementMainForm;
class TTable;
struct TDocTableRow;

// A cable between an element's part (a transformer winding, a machine) and its busbar, carried
// by the element: a row of the part's cable type code and the element's SEQNO, with its own
// cable key (slot 1), number of circuits (INTVAL1), length (REALVAL1) and the key's current
// rating in use (INTVAL3). The form keeps it until Accept; its pages show the key's values.
class TEmbeddedCable {
public:
  // tag: what the controls' names carry ("W1" gives DBEdit_W1_NumCcts, CheckBox_Cable_W1);
  // the row's type code and the part's type code, written as its PARENTTC.
  TEmbeddedCable(TElementMainForm &form, const QString &tag, int typecode, int parentTypecode);

  // The box that asks for the cable.
  QCheckBox *MakeCheckBox(QWidget *parent);
  // The cable's pages: its values, key and positive-sequence data; its zero-sequence data.
  void BuildPages(QWidget *dataPage, QWidget *zeroPage);
  // The cable's sheet ("TabSheet2") put into the form's page control at index: the two pages
  // under a tab row, the data page being the one a refusal shows.
  QWidget *BuildSheet(QTabWidget &pageControl, int index);
  // Makes the cable's page current, for ticking and for a check that refuses its values.
  std::function<void()> OnShowPage;
  // After the box or the key changed.
  std::function<void()> OnChanged;
  // The busbar the cable runs to, whose voltage its key must suit.
  void SetBusbar(int busbar) { FBusbar = busbar; }

  int Typecode() const { return FTypecode; }
  // The row's type code, where an element's saved cable keeps an older one.
  void SetTypecode(int typecode) { FTypecode = typecode; }
  TChildState State() const { return FState; }
  bool Present() const { return FState == TChildState::New || FState == TChildState::Live; }
  int LibraryNo() const { return FLibraryNo; }
  int32_t KeyCode() const { return FKeyCode; }
  const QString &KeyName() const { return FKeyName; }
  int Circuits() const;
  double Length() const;
  int Rating() const { return FValues.IntValue(3); }

  // No cable, as a form starts.
  void Reset();
  // The saved row of the element, if any: live when its latest row is, else kept as removed.
  void Load(TTable &search, int seqNo);
  // The box ticked or not: a new cable, or a revived one, starts afresh with the cable
  // defaults and no key; a saved one taken away is kept as removed. True when that changed
  // anything. Nothing is shown or selected.
  bool SetPresent(bool present);
  // The box clicked by the user: SetPresent, and when ticked the cable page and the key
  // selection.
  void CheckBoxClick();
  // A cable of a row being copied (of another network): its values, its keys carried into
  // this network's libraries and its RECTYPE. Raises when its key cannot be carried over.
  void Copy(TDataSet &source, int sourceNetId);
  // Lets the user choose the cable's key, then says at once whether it suits the busbar.
  void SelectKey();
  // The key's values on the pages; without a key they are cleared. A key its library lacks
  // says 5/8001/35.
  void ShowKey();
  // The cable's values, that it has a key, and that the key suits the busbar, in that order.
  bool Validated();
  bool DataValidated();
  bool LibraryValidated();
  // Writes the row, when there is one, through the element table's cursor; a row it adds goes
  // into newRows for the chain.
  void Write(TTable &table, int seqNo, std::vector<std::pair<int, int>> &newRows);
  void SetReadOnly(bool readOnly);
  // The row as the documents page reads it; false while there is none.
  bool DocRow(TDocTableRow &row) const;
  // What the change test compares: the box, and of a present cable its values and key.
  std::vector<double> Snapshot() const;

private:
  QString Name(const char *kind, const char *part = nullptr) const;
  void ShowValues();
  void TakeEdits();
  void ClearKeyValues();
  void SetImpedanceCaptions(int convind);
  bool Refuse(QWidget *control, const QString &message);

  TElementMainForm &FForm;
  QString FTag;
  int FTypecode, FParentTypecode;
  int FBusbar = 0;
  TChildState FState = TChildState::Absent;
  TChildValues FValues;
  int FLibraryNo = 0;
  int32_t FKeyCode = 0;
  QString FKeyName;
  bool FShowing = false;
  QCheckBox *FCheckBox = nullptr;
  QLineEdit *FCircuits = nullptr, *FLength = nullptr;
  QLabel *FCircuitsCaption = nullptr, *FLengthCaption = nullptr;
  QWidget *FRatings = nullptr, *FSelect = nullptr, *FCreate = nullptr;
  std::vector<QRadioButton *> FRatingButtons;
  QComboBox *FConvind = nullptr;
  std::vector<QLabel *> FValueLabels;
};
