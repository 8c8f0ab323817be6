#pragma once

#include "elementforms/ElementLine.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QRadioButton;

// A cable: a line's data and key values, with the choice of the key's three current ratings,
// the key's construction, and the cable's adiabatic withstand characteristic.
class TElementCableForm : public TElementLineForm {
public:
  explicit TElementCableForm(TNetDiagWin *owner);
  ~TElementCableForm() override;

  bool LoadWindow() override;
  bool SpecificDataOkay() override;
  bool UpdateLineLibraryFields(int libraryIndex, int32_t code) override;
  void ShowAppearance() override;

  void RadioGroup_RatSelClick(int item);
  void Chk_ShowOneSecondIsqrTClick();
  void Chk_ShowWithstandSymbolClick();
  void Tab_WithstandShow();

private:
  void BuildGeneralInfoPage();
  void ShowRatingSelector(int item);
  void ShowGeneralInfo(TTable &data);
  void RefreshWithstand(TTable *data);

  QWidget *Tab_GeneralInfo;
  std::vector<QRadioButton *> FRatings;
  QWidget *RadioGroup_RatSel;
  QLineEdit *Ed_csa, *Ed_OneSecondIsqrT;
  QCheckBox *Chk_ShowOneSecondIsqrT, *Chk_ShowWithstandSymbol;
  bool FSettingRating = false;
};
