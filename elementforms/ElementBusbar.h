#pragma once

#include "elementforms/ElementMain.h"

#include <functional>
#include <set>

class QComboBox;
class QLabel;
class QPushButton;
class TBusbarResize;
class THarmonicControls_MV;
class QTabWidget;
class TTable;

// The three-phase and single-phase fault ratings (MVA, both alike) that a busbar of the rated
// voltage takes by default.
double DefaultBusbarFaultRating(double kV);

// Whether the arc-flash gap between conductors can be entered for a busbar: shown as an edit
// (enabled or not) or hidden behind a note (the message number of context 8003 that says why).
struct TConductorGapAvailability {
  bool Visible = true;
  bool Enabled = false;
  int NoteMessage = 0;
};
TConductorGapAvailability ConductorGapAvailability(double kV, int equipmentType, bool viewOnly);

// What a busbar's voltage and fault ratings carry over to the busbars joined to it by bus
// sections, and to their plain circuit breakers and the bus sections themselves.
struct TBusbarRatings {
  double KV = 0;
  double ThreePhaseMVA = 0;
  double SinglePhaseMVA = 0;
};
// Walks from the busbar through the live bus sections of the element table (positioned by
// its TCIndex), each busbar once, writing the ratings into every busbar, bus section and
// plain circuit breaker reached, in one transaction: a failure leaves every row as it was.
// Written is told each row (type code, sequence number) as it is written, and may refuse it by
// raising. The busbars reached, the first included.
std::set<int> CarryOverBusbarRatings(TTable &elements, int busbar, const TBusbarRatings &ratings,
                                     const std::function<void(int typecode, int seqNo)> &written = {});

// A busbar: its rated voltage, frequency and fault ratings with their defaults, an optional
// measured-voltage-distortion key, its arc-flash parameters and its look on the diagram.
class TElementBusbarForm : public TElementMainForm {
public:
  explicit TElementBusbarForm(TNetDiagWin *owner);
  ~TElementBusbarForm() override;

  bool LoadWindow() override;
  bool SpecificDataOkay() override;
  bool NoteChanges() override;
  void StoreFormValues() override;
  void RefreshFormValues() override;
  void ShowAppearance() override;
  void StoreAppearance(bool &changed) override;

  void DBEdit_kVExit();
  void But_DefaultRatingClick();
  void But_DefaultArcFlashClick();
  void Cbo_EquipmentTypeChange();
  void Rb_LimitedApproachMovableClick();
  void Rb_LimitedApproachFixedClick();
  void Tab_ArcFlashShow();
  void Button_LibSelectClick();
  void Button_FinishClick();

protected:
  // Opened from the busbar's distortion symbol, the form shows its G5/4 page.
  void showEvent(QShowEvent *event) override;

private:
  struct TDistanceEdit;
  void BuildDataPage();
  void BuildDistortionPage();
  void BuildArcFlashPage();
  void BuildAppearanceAdditions();
  bool Imperial() const;
  double RatedKV() const;
  int EquipmentType() const;
  void SetEquipmentType(int type);
  void ApplyDefaultRatings();
  void ShowDistance(TDistanceEdit &edit, double mm);
  void StoreDistance(TDistanceEdit &edit);
  void SetGapAvailability();
  void ShowApproachChoice(int choice);
  void ShowDistortionKey();
  void CarryOverValues();

  QWidget *Tab_G54 = nullptr, *Tab_ArcFlash = nullptr;
  QTabWidget *PageControl_G54 = nullptr;
  QWidget *Tab_MVD_Waveform = nullptr, *Tab_MVD_Table = nullptr;
  // The key's distortion spectrum, read-only, as a waveform and a table.
  std::unique_ptr<THarmonicControls_MV> FDistortion;
  TDBEdit *DBEdit_kV, *DBEdit_Freq, *DBEdit_TphMVA, *DBEdit_SphMVA;
  QPushButton *But_DefaultRating, *But_DefaultArcFlash;
  QComboBox *Cbo_EquipmentType;
  QPushButton *Rb_LimitedApproachMovable, *Rb_LimitedApproachFixed;
  QLabel *Lab_WorkDistUnits, *Lab_ConductorGapUnits, *Lab_ConductorGap_NotDefined;
  QCheckBox *Chk_ShowID = nullptr, *Chk_ShowMeasuredVoltageDistortionSymbol = nullptr;
  TBusbarResize *BusbarResize1 = nullptr;
  QLabel *Lab_BusSize = nullptr;
  QGroupBox *Gb_Coordinates = nullptr;
  QLineEdit *Ed_X = nullptr, *Ed_Y = nullptr;
  std::unique_ptr<TDistanceEdit> FWorkingDistance, FConductorGap;
  int FApproachChoice = 1;
  // The reference values of the loaded row.
  double FRefKV = 0, FRefFreq = 0, FRefTph = 0, FRefSph = 0, FRefDistance = 0, FRefGap = 0;
  int32_t FRefKeyCode = 0;
  int FRefEquipmentType = 0, FRefApproach = 0;
  int FShownThickness = 0;
  QPoint FShownTopLeft;
};
