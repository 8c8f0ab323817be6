#pragma once

#include <QDialog>

#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TMensorTables;
class TqvFloatEdit;

// Adds or edits one of the user's own units and its conversion into another of them. Once
// the dialog has created its unit it edits that unit.
class TForm_NewUnit : public QDialog {
  Q_OBJECT
public:
  // AUnitId 0 adds a unit, else edits that one.
  TForm_NewUnit(TMensorTables &ATables, QWidget *AOwner, int AUnitId);

  // The list of units changed (refills the list dialog), and a save by Apply (refills the
  // conversion window's lists).
  std::function<void()> OnUnitsChanged;
  std::function<void()> OnApplied;

  bool EditMode() const { return FEditMode; }
  int UnitId() const { return FUnitId; }

  void Ed_UnitNameChange();
  void Ed_ValueChange();
  void Cbo_toEnter();
  void Cbo_toChange();
  bool SaveUnit();
  void But_ApplyClick();
  void But_OkClick();

  QLineEdit *Ed_UnitName;
  QComboBox *Cbo_to;
  QLabel *Lab_Factor, *Lab_Offset;
  TqvFloatEdit *Ed_Factor, *Ed_Offset;
  QPushButton *But_Ok, *But_Cancel, *But_Apply;

protected:
  bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

private:
  void FillTargetUnits();
  void EnableValues(bool AEnable);
  bool NameExists();
  void AppendUnit();
  void RenameUnit();
  bool ConversionExists(int U, int T);
  void LoadConversion(int U, int T);
  void UnitsChanged();

  TMensorTables &FTables;
  bool FEditMode;
  int FUnitId;
  int FStoredFromId = 0;
  bool FNameChanged = false;
};
