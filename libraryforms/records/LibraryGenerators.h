#pragma once

#include "libraryforms/records/LibraryForm.h"

#include <memory>

class QComboBox;
class QGroupBox;
class QScrollArea;
struct TMachineRotorCurves;

// The record form of synchronous machines (motors and generators): the rated values and
// sequence impedances of the simple model, and for the dynamic model the direct- and
// quadrature-axis reactances and time constants, field currents and inertia; a motor may also
// have its rotor given by curves against speed, for starting.
class TLibraryGeneratorForm : public TLibraryForm {
  Q_OBJECT
public:
  explicit TLibraryGeneratorForm(int subClass = 2, QWidget *owner = nullptr);
  ~TLibraryGeneratorForm() override;

  bool ConvertDosLibRecord(const TDosKeyDescriptor &key, const TDosBytes &record, const TDosLibFile &file,
                           const QString &dosLibName) override;
  bool ConvertDosDataRecord(const TDosBytes &record) override;
  bool RecordHasChanged() override;
  bool ValidateRecord() override;
  bool LoadWindow() override;

  void ComboBox_InertiaindChange(int index);
  void RadioGroup_ModelClick();
  void RadioGroup_RotorindClick();
  void ResMPBtnClick();
  void ReactMPBtnClick();

  QGroupBox *GroupBox3;
  QLabel *Label_MVA, *Label_MW, *Label_kV, *Label_Freq;
  TDBEdit *DBEdit_MVA, *DBEdit_MW, *DBEdit_kV, *DBEdit_Freq;
  TLibraryRadioGroup RadioGroup_Model;
  QWidget *TabSheet2;
  QGroupBox *GroupBox14, *GroupBox15, *GroupBox16;
  QLabel *Label_Rp, *Label_Xp, *Label_Rn, *Label_Xn, *Label_Rz, *Label_Xz;
  TDBEdit *DBEdit_Rp, *DBEdit_Xp, *DBEdit_Rn, *DBEdit_Xn, *DBEdit_Rz, *DBEdit_Xz;
  QWidget *TabSheet3;
  QScrollArea *ScrollBox3;
  QGroupBox *GroupBox31;
  QLabel *Label_Rs, *Label_Xs, *Label_Xpotier;
  TDBEdit *DBEdit_Rs, *DBEdit_Xs, *DBEdit_Xpotier;
  QGroupBox *GroupBox35;
  QLabel *Label_DA, *Label_QA, *Label_Xttd, *Label_Xtd, *Label_Xsd, *Label_Tttd, *Label_Ttd;
  TDBEdit *DBEdit_Xttd, *DBEdit_Xtd, *DBEdit_Xsd, *DBEdit_Tttd, *DBEdit_Ttd;
  TDBEdit *DBEdit_Xttq, *DBEdit_Xtq, *DBEdit_Xsq, *DBEdit_Tttq, *DBEdit_Ttq;
  QGroupBox *GroupBox32;
  QLabel *Label_I_field1, *Label_I_field2;
  TDBEdit *DBEdit_I_field1, *DBEdit_I_field2;
  QGroupBox *GroupBox33;
  QLabel *Label_Inertiaind, *Label_Inertia;
  QComboBox *ComboBox_Inertiaind;
  TDBEdit *DBEdit_Inertia;
  TLibraryRadioGroup RadioGroup_Rotorind;
  QGroupBox *GroupBox_MP;
  QPushButton *ResMPBtn, *ReactMPBtn;

  TMachineRotorCurves &Curves() const { return *FCurves; }

private:
  void SetCaptions();
  // The data level INTVAL3 from the sequence impedances and the model.
  void SetDataLevel();
  int IntVal(int n) const;
  double RealVal(int n) const;
  // A new data row from a DOS library key (its record and the one that continues it) or from
  // a DOS network element record.
  bool FillLibRecords(const TDosBytes &record, const TDosLibFile &file);
  bool FillDatRecords(const TDosBytes &record);
  // The rotor curves of a DOS synchronous motor, from the records its continuation links.
  bool WriteMPCurve(const TDosLibFile &file);

  std::unique_ptr<TMachineRotorCurves> FCurves;
  // The record that continues the DOS key being converted; empty when its chain ends.
  std::unique_ptr<TDosBytes> FDosContinuation;
  bool FLoading = false;
};

std::unique_ptr<TLibraryForm> MakeLibraryGeneratorForm(int subClass, QWidget *owner);
