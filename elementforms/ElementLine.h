#pragma once

#include "elementforms/ElementMain.h"

class QComboBox;
class QLabel;
class TFrm_LibKeySel;

// An overhead line: the number of circuits, the length and a line key of the network's
// libraries, whose ratings and impedances it shows in the units of the key's impedance form.
class TElementLineForm : public TElementMainForm {
public:
  explicit TElementLineForm(TNetDiagWin *owner);
  ~TElementLineForm() override;

  bool LoadWindow() override;
  bool SpecificDataOkay() override;
  bool NoteChanges() override;
  void RefreshFormValues() override;

  // Shows the key's values; false when no key was shown.
  virtual bool UpdateLineLibraryFields(int libraryIndex, int32_t code);
  void Button_LibSelectClick();

protected:
  // What a kind of branch with a line-like key (a cable) sets apart from a line: its message
  // context, whose numbers follow the line's, the key selection, the kind's help, and the
  // integer columns its change check compares.
  struct TBranchKind {
    int MessageContext;
    TFrm_LibKeySel *(*KeySelection)(QWidget *);
    const char *HelpTopic;
    int ManualPage;
    int KeyBelowBusbarMessage;
    int SnapshotInts;
  };
  TElementLineForm(TNetDiagWin *owner, const TBranchKind &kind, TWithstandCurveClass withstandCurveClass);
  bool Refuse(QWidget *control, const QString &message);
  QString KindText(int number) const;

  TBranchKind FKind;
  QWidget *TabSheet2;
  void SetImpedanceCaptions(int item);
  TDBEdit *DBEdit_NumCcts, *DBEdit_Length;
  QComboBox *ComboBox_Convind;
  std::vector<QLabel *> FValueLabels;
};
