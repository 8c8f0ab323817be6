#pragma once

#include "libraryforms/records/LibraryForm.h"
#include "protection/models/core/MpCurveData.h"

#include <memory>

class QComboBox;
class QGroupBox;
class TDataSet;
class TIMChartPanel;

// The rotor resistance and reactance curves of a machine key against speed: as they were
// loaded, to tell an edit, and as they are being edited.
struct TMachineRotorCurves {
  TMPCurveData ResistanceSnapshot;
  TMPCurveData ReactanceSnapshot;
  TMpChartData_RR Resistance;
  TMpChartData_RX Reactance;

  // Both curves and both snapshots from EXTRADATA1 (resistance) and EXTRADATA2 (reactance).
  void Load(TDataSet &row);
  bool Changed() const;
  // Raises the curve's own error for a curve the rotor model cannot use.
  void Validate() const;
  void Write(TTable &row) const;
};

// The inertia unit (1 to 13) of an inertia code of the DOS records.
int DosInertiaUnits(double code);

// The mechanical load a DOS motor record gives: its load model and its five values.
struct TDosMechanicalLoad {
  int Model = 0;
  float Values[5] = {};
};
// The mechanical load of a DOS library record: the load model from the real at its offset,
// the first model in place of one outside 0 to 3, and the five values from the first value's
// offset on.
TDosMechanicalLoad DosLibraryMechanicalLoad(const TDosBytes &record, int modelOffset, int firstValue);
// The rotor resistance and reactance curves of a DOS machine key into EXTRADATA1 and
// EXTRADATA2: the first from the record the given one links, the second along the chain where
// the first ended. False, with nothing written, when the chain ends before both.
bool ReadDosRotorCurves(TTable &data, const TDosLibFile &file, const TDosBytes &start);

// Gives the motor just converted by the form its mechanical-load key: an equal key the library
// holds already, or a new one ("Mech.Load001" made unique, of the DOS library when named),
// which the library's cache of mechanical loads then holds too. The key goes into the form's
// SecondKeyCode and SecondKeyShortName; LibCode and KeyName stay the motor's. Failures are
// shown under the routine's name; false.
bool AddDosMechanicalLoad(TLibraryForm &form, const TDosMechanicalLoad &load, const QString &dosLibName,
                          const QString &routine);

// The record form of induction machines (motors and generators): the rated values, the
// equivalent circuit in per unit or ohms with its rotor given by standstill and running values
// or by curves against speed, the inertia, and the machine's current, torque and power factor
// against speed on a chart page.
class TLibraryMotorForm : public TLibraryForm {
  Q_OBJECT
public:
  explicit TLibraryMotorForm(int subClass = 1, QWidget *owner = nullptr);
  ~TLibraryMotorForm() override;

  bool ConvertDosLibRecord(const TDosKeyDescriptor &key, const TDosBytes &record, const TDosLibFile &file,
                           const QString &dosLibName) override;
  bool ConvertDosDataRecord(const TDosBytes &record) override;
  bool RecordHasChanged() override;
  bool ValidateRecord() override;
  bool CheckWarnings() override;
  bool LoadWindow() override;

  void PageControl1Change();
  void ComboBox_ConvindChange(int index);
  void ComboBox_InertiaindChange(int index);
  void RadioGroup_RotorindClick();
  void ResMPBtnClick();
  void ReactMPBtnClick();

  QGroupBox *MotGenGroupBox;
  QLabel *Label_MVA, *Label_MW, *Label_kV, *Label_Freq;
  TDBEdit *DBEdit1, *DBEdit2, *DBEdit3, *DBEdit4;
  QGroupBox *GroupBox1;
  QLabel *Label_Convind;
  QComboBox *ComboBox_Convind;
  QGroupBox *GroupBox_Stator;
  QLabel *Label_Rs, *Label_Xs, *Label_Xm;
  TDBEdit *DBEdit5, *DBEdit6, *DBEdit7;
  TLibraryRadioGroup RadioGroup_Rotorind;
  QGroupBox *GroupBox_MP;
  QPushButton *ResMPBtn, *ReactMPBtn;
  QGroupBox *GroupBox_Rotor;
  QLabel *Label_Rrs, *Label_Xrs, *Label_Rrr, *Label_Xrr;
  TDBEdit *DBEdit8, *DBEdit9, *DBEdit10, *DBEdit11;
  QWidget *TabSheet2;
  QGroupBox *InertiaGroupBox;
  QLabel *Label_Inertia_Units;
  QComboBox *ComboBox_Inertiaind;
  QLabel *Label_Inertia_Descr;
  TDBEdit *DBEdit12;
  QWidget *Tabsheet3;

  TIMChartPanel &ChartPanel() const { return *FChartPanel; }
  TMachineRotorCurves &Curves() const { return *FCurves; }

private:
  void SetImpedanceLabels(int units);
  void SetRotorEnabling();
  // Copies a curve's first and last values into the standstill and running columns.
  void CopyCurveEnds(const TMPCurveData &curve, int standstillColumn, int runningColumn);
  int IntVal(int n) const;
  double RealVal(int n) const;
  // A new data row from a DOS library record or network element record; units outside per
  // unit and ohms are not converted.
  bool FillLibRecords(const TDosBytes &record);
  bool FillDatRecords(const TDosBytes &record);
  // The rotor curves of a DOS library record with the curve model, from the records it links.
  bool WriteMPCurve(const TDosBytes &record, const TDosLibFile &file);

  std::unique_ptr<TMachineRotorCurves> FCurves;
  std::unique_ptr<TIMChartPanel> FChartPanel;
  bool FLoading = false;
};

std::unique_ptr<TLibraryForm> MakeLibraryMotorForm(int subClass, QWidget *owner);
