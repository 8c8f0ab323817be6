#pragma once

#include "libraryforms/records/LibraryForm.h"

class QGroupBox;

// The catalogue context of the shunt forms' texts.
constexpr int ShuntContext = 8014;

// The record form of shunts of the types 1 to 20: fixed powers, admittances, impedances and
// constant currents. Two values whose meaning, captions and checks follow the shunt type (the
// key's subclass), and for admittances and impedances a rating and a zero-sequence page.
class TLibraryShuntForm : public TLibraryForm {
  Q_OBJECT
public:
  explicit TLibraryShuntForm(QWidget *owner = nullptr);
  ~TLibraryShuntForm() override;

  bool ConvertDosLibRecord(const TDosKeyDescriptor &key, const TDosBytes &record, const TDosLibFile &file,
                           const QString &dosLibName) override;
  bool ConvertDosDataRecord(const TDosBytes &record) override;
  bool ValidateRecord() override;
  bool CheckWarnings() override;
  bool LoadWindow() override;
  // The captions of the type's values and which of the rating and the zero-sequence page show;
  // a form of a special type lays out its own.
  virtual void SetTypeLayout();

  QGroupBox *GroupBox1;
  QLabel *Label_sType;
  QLabel *Label_sType_val;
  QGroupBox *GroupBox5;
  QLabel *Label_MVA, *Label_kV, *Label_ValP1, *Label_ValP2;
  TDBEdit *DBEdit4, *DBEdit1, *DBEdit2, *DBEdit3;
  QWidget *TabSheet2;
  QGroupBox *GroupBox6;
  QLabel *Label_ValZ1, *Label_ValZ2;
  TDBEdit *DBEdit5, *DBEdit6;

private:
  // A new data row of the six values at the offsets, 4 bytes apart from the first, and the
  // shunt type from the integer at its offset; a type outside 1 to 20 is not converted.
  bool FillDosRow(const TDosBytes &record, int firstValue, int typeOffset, const char *routine, const char *what);

  int FDosShuntType = 0;
};

std::unique_ptr<TLibraryForm> MakeLibraryShuntForm(int subClass, QWidget *owner);
