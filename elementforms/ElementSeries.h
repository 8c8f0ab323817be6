#pragma once

#include "elementforms/ElementMain.h"

class QComboBox;
class QLabel;

// The impedance, per unit on the study base, that a series element of n circuits presents
// for the check against a negligible impedance: |R| + |X| of one circuit, from the key's
// values in its units code, divided by n. A capacitance not above 0 has no finite reactance
// and gives infinity, as does any value that is not finite.
double SeriesElementCheckImpedance(int unitsCode, int circuits, double r, double x, double kV, double ratingMVA,
                                   double baseMVA, double frequency);

// A series inductor, capacitor or resistor (the variant) between two busbars, whose rating
// and impedance come from a series-element key of its variant.
class TElementSeriesForm : public TElementMainForm {
public:
  explicit TElementSeriesForm(TNetDiagWin *owner);
  ~TElementSeriesForm() override;

  bool LoadWindow() override;
  bool SpecificDataOkay() override;
  bool NoteChanges() override;
  void RefreshFormValues() override;

  void UpdateSeriesLibraryFields(int libraryIndex, int32_t code);
  void Button_LibSelectClick();

private:
  void RefreshKeyValues();
  bool Refuse(QWidget *control, const QString &message);

  TDBEdit *DBEdit_NumCcts;
  QComboBox *ComboBox_Convind;
  QLabel *Label_MVA_Val, *Label_kv_Val, *Label_R_Val, *Label_X_Val;
};
