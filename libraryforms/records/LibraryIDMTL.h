#pragma once

#include "libraryforms/records/LibraryProtectionDevices.h"

#include <array>
#include <functional>
#include <memory>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGridLayout;
class QGroupBox;
class QLineEdit;
class QRadioButton;
class TRelayEquation;
class TqvGrid;
class TqvMPGraphBox;
struct TMpCurveBlock;

// The record forms of single-stage inverse-time overcurrent relays: the elements, direction
// and manufacturer that every such relay has, and one data page per way of giving its curve.
// Check boxes and other controls write into the data row only while the window is neither
// showing a key nor being filled.
class TLibraryIDMTLForm : public TLibraryProtectionForm {
  Q_OBJECT
public:
  explicit TLibraryIDMTLForm(QWidget *owner = nullptr);
  ~TLibraryIDMTLForm() override;

  bool LoadWindow() override;
  bool RecordHasChanged() override;
  bool ValidateRecord() override;
  void BeforePost() override;
  virtual void LoadCaptions();
  // Data no control binds to a column has changed since the window was loaded.
  virtual bool UnboundDataChanged();

  void PhaseCheckBoxClick();
  void EarthCheckBoxClick();
  void DirecCheckBoxClick();

  // The literal refusal of too many setting values, or empty: (max - min) / step + 1, rounded
  // half to even, at most 999.
  static bool TooManySettingSteps(double step, double min, double max);

  QString ManufacturerAtLoad;

  QLabel *ModelLabel;
  QLabel *Model;
  QComboBox *Cbo_Manufacturer;
  QCheckBox *PhaseCheckBox;
  QCheckBox *EarthCheckBox;
  QCheckBox *DirecCheckBox;
  QLabel *VoltPolarLabel;
  TDBEdit *VoltPolarDBEdit;
  QLabel *NoElemsLabel;
  TDBEdit *NoElemsDBEdit;

protected:
  // The checks of every kind, then the kind's own.
  virtual std::vector<TLibraryCheck> Checks();
  // A label's text and help from the catalogue (5/8017/number); the help also goes to each edit.
  void SetCatalogueLabel(QLabel *label, int number, std::initializer_list<QWidget *> edits = {});
  // The checks that a setting range (minimum, maximum, step) passes, with their messages and
  // edits, and that it has at most 999 values (message opening given).
  // Appends the checks, each passing while the condition does not hold.
  static void AppendOnlyWhen(std::vector<TLibraryCheck> &checks, std::vector<TLibraryCheck> added,
                             const std::function<bool()> &condition);
  void AddRangeChecks(std::vector<TLibraryCheck> &checks, QWidget *page, const QString &prefix,
                      std::array<int, 3> columns, std::array<TDBEdit *, 3> edits, std::array<QLabel *, 3> labels,
                      const QString &tooManyOpening);
};

// Relays of the IEC standard curves, or of curve constants of the user's.
class TLibraryIDMTLForm_IEC : public TLibraryIDMTLForm {
  Q_OBJECT
public:
  explicit TLibraryIDMTLForm_IEC(QWidget *owner = nullptr);

  bool LoadWindow() override;
  void LoadCaptions() override;

  void CurveIndRadioGroupClick(int index);
  void UpdateElementEdits();

  QWidget *Tab_DataIEC;
  QLabel *RatingLabel;
  TDBEdit *RatingDBEdit;
  QGroupBox *CurveIndRadioGroup;
  QButtonGroup *CurveButtons;
  QLabel *MinPSMLabel, *MaxPSMLabel, *ContPSMLabel;
  TDBEdit *MinPSMDBEdit, *MaxPSMDBEdit, *ContPSMDBEdit;
  QLabel *PhLabel, *EthLabel;
  QLabel *KLabel, *nLabel, *MinPSLabel, *MaxPSLabel, *PSIntLabel, *MinTMLabel, *MaxTMLabel, *TMIntLabel;
  TDBEdit *Ph_KDBEdit, *Ph_nDBEdit, *Ph_MinPSDBEdit, *Ph_MaxPSDBEdit, *Ph_PSIntDBEdit, *Ph_minTMDBEdit,
      *Ph_MaxTMDBEdit, *Ph_TMIntDBEdit;
  TDBEdit *Eth_KDBEdit, *Eth_nDBEdit, *Eth_MinPSDBEdit, *Eth_MaxPSDBEdit, *Eth_PSIntDBEdit, *Eth_minTMDBEdit,
      *Eth_MaxTMDBEdit, *Eth_TMIntDBEdit;

protected:
  std::vector<TLibraryCheck> Checks() override;

private:
  void AddElementChecks(std::vector<TLibraryCheck> &checks, bool phase);
};

// Relays of curves given point by point: one curve scaled by a time multiplier, or one per
// time multiplier.
class TLibraryIDMTLForm_MP : public TLibraryIDMTLForm {
  Q_OBJECT
public:
  explicit TLibraryIDMTLForm_MP(QWidget *owner = nullptr);
  ~TLibraryIDMTLForm_MP() override;

  bool LoadWindow() override;
  void LoadCaptions() override;
  bool ValidateRecord() override;
  bool UnboundDataChanged() override;
  void BeforePost() override;

  void MultTMCheckBoxClick();
  void TMListSelectCell(int row);
  void TMListDblClick();
  void Cbo_ConvIndChange(int index);
  void Ed_LogOffExit();
  void Button_AddClick();
  void Button_DeleteClick();
  void Button_MPCurveClick();

  QWidget *Tab_DataMP;
  QLabel *MinPSLabel1, *MaxPSLabel1, *PSIntLabel1;
  TDBEdit *MinPSDBEdit1, *MaxPSDBEdit1, *PSIntDBEdit1;
  QComboBox *Cbo_ConvInd;
  QLabel *LogOffLabel;
  QLineEdit *Ed_LogOff;
  QCheckBox *MultTMCheckBox;
  QLabel *MPMinTMLabel, *MPMaxTMLabel, *MPTMIntLabel;
  TDBEdit *MPMinTMDBEdit, *MPMaxTMDBEdit, *MPTMIntDBEdit;
  TqvGrid *TMList;
  QPushButton *Button_Add;
  QPushButton *Button_Delete;
  QPushButton *Button_MPCurve;
  QWidget *Pan_Graph;
  TqvMPGraphBox *Graph = nullptr;

protected:
  std::vector<TLibraryCheck> Checks() override;

private:
  void UpdateCurveButtons();
  void SetSingleCurveDefaults();
  bool HasMultipleTMCurves() const;
  void RefreshGraph() override;
  TCurveListControls FCurves;
  // VERSION and KEYVERSION of the row shown as it is stored: the edit copy holds neither
  // until it is written, and a new key is written in the present layout.
  double FStoredVersion = 0;
  int FStoredKeyVersion = 0;
};

// Relays whose operating time is an equation in the multiple of setting and the time setting.
class TLibraryIDMTLForm_Equ : public TLibraryIDMTLForm {
  Q_OBJECT
public:
  explicit TLibraryIDMTLForm_Equ(QWidget *owner = nullptr);
  ~TLibraryIDMTLForm_Equ() override;

  bool LoadWindow() override;
  void LoadCaptions() override;
  bool UnboundDataChanged() override;
  void BeforePost() override;

  void Ed_EqChange();
  void But_CalcClick();
  void DrawGraph();
  void ClearGraph();
  const TMpCurveBlock &GraphPoints() const { return *FGraphPoints; }

  QWidget *Tab_DataEqu;
  TDBEdit *DbEd_MinPS, *DbEd_MaxPS, *DbEd_IntPS;
  TDBEdit *DbEd_MinTM, *DbEd_MaxTM, *DbEd_IntTM;
  TDBEdit *DbEd_MinM, *DbEd_MaxM;
  QLineEdit *Ed_Eq;
  QPushButton *But_Calc;
  QWidget *Panel4;
  TqvMPGraphBox *Graph = nullptr;
  QString EquationAtLoad;

protected:
  std::vector<TLibraryCheck> Checks() override;
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  // The equation's error: its text shown, the page and the edit, the caret at its position.
  void ShowEquationError(const QString &text, int position);
  bool ValidateEquation(double minMultiple, double maxMultiple);

  std::unique_ptr<TRelayEquation> FEquation;
  std::unique_ptr<TMpCurveBlock> FGraphPoints;
};

