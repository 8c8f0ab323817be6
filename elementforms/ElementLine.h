#pragma once

#include "elementforms/ElementMain.h"

class QComboBox;
class QLabel;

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

  void UpdateLineLibraryFields(int libraryIndex, int32_t code);
  void Button_LibSelectClick();
  void Button_LibCreateClick();

private:
  void SetImpedanceCaptions(int item);
  bool Refuse(QWidget *control, const QString &message);

  QWidget *TabSheet2;
  TDBEdit *DBEdit_NumCcts, *DBEdit_Length;
  QComboBox *ComboBox_Convind;
  std::vector<QLabel *> FValueLabels;
};
