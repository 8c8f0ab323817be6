#pragma once

#include "libraryforms/records/LibraryForm.h"

class QComboBox;
class QGroupBox;
class TMPCurveData;
class TMpChart;

// The record form of mechanical loads: the inertia and either a three-point torque-speed
// characteristic or a multi-point curve of the load a motor drives. The chart owns the curve
// being edited; the form keeps the curve as it was loaded to tell an edit.
class TLibraryMechanicalLoadForm : public TLibraryForm {
  Q_OBJECT
public:
  enum TModel { mlThreePoint = 0, mlMultiPoint = 4 };

  explicit TLibraryMechanicalLoadForm(QWidget *owner = nullptr);
  ~TLibraryMechanicalLoadForm() override;

  bool RecordHasChanged() override;
  bool ValidateRecord() override;
  bool LoadWindow() override;

  void Cbo_ConvindChange(int index);
  void MPBtnClick();

  QGroupBox *GroupBox_Inertia;
  QLabel *Lab_Convind;
  QComboBox *Cbo_Convind;
  QLabel *Label_Inertia;
  TDBEdit *DBEdit1;
  QGroupBox *GroupBox_TS;
  QLabel *Label_T1;
  TDBEdit *DBEdit2;
  QLabel *Label_S1;
  TDBEdit *DBEdit3;
  QLabel *Label_T2;
  TDBEdit *DBEdit4;
  QLabel *Label_S2;
  TDBEdit *DBEdit5;
  QLabel *Label_T3;
  TDBEdit *DBEdit6;
  QGroupBox *GroupBox_MP;
  QWidget *Panel4;
  QPushButton *MPBtn;

  TMpChart *Chart() const { return FChart; }

private:
  int Model() const;
  void SetVisibility();
  std::unique_ptr<TMPCurveData> FSnapshotCurve;
  TMpChart *FChart = nullptr;
  bool FLoading = false;
};

std::unique_ptr<TLibraryForm> MakeLibraryMechanicalLoadForm(int subClass, QWidget *owner);
