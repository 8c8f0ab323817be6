#pragma once

#include "blox/AddMainBlockForm.h"

#include <cstdint>

class QComboBox;
class TBloxSignal;
struct TBloxSignalEntry;

// The dialog in which a signal block chooses its signal from a signal table, with its label
// and code. The label and the code follow the chosen signal's defaults until the user makes
// them his own. A table that offers no signal for the model type leaves only Cancel.
class TfrmAddSignal : public TfrmAddBlockMain {
public:
  explicit TfrmAddSignal(QWidget *AOwner);
  ~TfrmAddSignal() override;

  bool LabelIsDefault = false;
  bool CodeIsDefault = false;

  // Fills the dialog with the table's signals offered for the model type, the block's signal
  // (NoSignalChosen when it has none yet), its code and label, and the title naming the kind
  // of signal.
  void SetUp(const TBloxSignal &ASignalTable, uint8_t ASimType, int ASignalNo, const QString &ACode,
             const QString &ALabel, const QString &ATitle);
  // The signal of the selected item; NoSignalChosen when none is selected.
  int GetSignalNo() const;

  QComboBox *SignalList() const { return cb_Signal; }
  QLineEdit *CodeEdit() const { return Ed_Code; }
  QPushButton *DefaultButton() const { return But_Default; }
  QLabel *SelectLabel() const { return Lab_Select; }

  void cb_SignalChange();
  void But_DefaultClick();
  void Ed_SLabelExit();
  void Ed_CodeChange();

protected:
  bool FormCloseQuery() override;

private:
  const TBloxSignalEntry &Selected() const;

  const TBloxSignal *SignalTable = nullptr;
  QLabel *Lab_Select;
  QComboBox *cb_Signal;
  QLabel *Lab_Code;
  QLineEdit *Ed_Code;
  QPushButton *But_Default;
};
