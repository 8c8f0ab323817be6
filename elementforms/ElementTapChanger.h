#pragma once

#include "elementforms/ElementMain.h"

class QComboBox;
class QLabel;

// The text of a tap-changer key's additional taps (0, 2 or 4); empty for any other value.
QString TapChangerAdditionalTapsText(int additionalTaps);

// A tap changer on one winding of a transformer: the target voltages of the busbar it
// controls, an optional compensation impedance, and a tap-changer key whose tap range it shows.
class TElementTapChangerForm : public TElementMainForm {
public:
  explicit TElementTapChangerForm(TNetDiagWin *owner);
  ~TElementTapChangerForm() override;

  bool LoadWindow() override;
  bool SpecificDataOkay() override;
  bool NoteChanges() override;
  void RefreshFormValues() override;

  void UpdateTapLibraryFields(int libraryIndex, int32_t code);
  void Button_LibSelectClick();
  void Button_SelectCtrlBusClick();
  void ComboBox_CompIndChange();

private:
  void RefreshKeyValues();
  bool Refuse(QWidget *control, const QString &message);

  TDBEdit *DBEdit_LoTargetV, *DBEdit_HiTargetV, *DBEdit_CompR, *DBEdit_CompX;
  QComboBox *ComboBox_CompInd;
  QLabel *Label_MinTap_val, *Label_MaxTap_val, *Label_TapInc_val, *Label_AddTaps_val;
  bool FLoading = false;
};
