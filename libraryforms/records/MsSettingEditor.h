#pragma once

#include "components/qvGrid.h"

#include <QGroupBox>

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class TMsSetting;
class TqvUpDown;

// The grid of the setting editor: asks the editor before the caret leaves a cell.
class TMsSettingEditorGrid : public TqvGrid {
  Q_OBJECT
public:
  using TqvGrid::TqvGrid;
  bool SelectCell(int ACol, int ARow) override;
  // The text of the current cell, with what its open editor holds.
  QString CurrentText() const;
  std::function<bool(int col, int row)> OnSelectCell;
};

// The group of controls in which a multi-stage device form edits one protection setting: its
// type, its values in a grid, its default, label and display. One group serves a stage's
// default current setting and a curve's time and current settings; the form moves it to
// where it is needed. Typed values reach the setting only when the page that owns it is stored.
class TMsSettingEditor : public QGroupBox {
  Q_OBJECT
public:
  explicit TMsSettingEditor(QWidget *parent);
  ~TMsSettingEditor() override;

  // Shows the setting: its type chosen, the group laid out for it and the grid filled.
  void ShowSetting(const TMsSetting &setting);
  // The setting takes the grid's values, the default, display choice, schedule flag and
  // label; EMsSetting for grid values the setting cannot take (nothing is then changed).
  void ReadInto(TMsSetting &setting) const;
  // Enables every control when asked and not read-only.
  void EnableEditor(bool enabled);
  void SetReadOnly(bool value) { FReadOnly = value; }
  // The label lists of the two kinds of setting.
  void SetLabelLists(const QStringList &currentLabels, const QStringList &timeLabels);

  // Asked when the user chooses another type: the setting being edited takes the type and is
  // shown again.
  std::function<void(int type)> OnTypeChosen;
  // Whether the first cell of the first row may hold 0 (the time setting of a definite-time
  // curve) and whether a node is selected (the cell check runs only then).
  std::function<bool()> ZeroMinimumAllowed;
  std::function<bool()> NodeSelected;

  // Handlers.
  void Cbo_SettingChange(int index);
  bool Sg_SettingSelectCell(int col, int row);
  void Ed_NumRangeExit();
  void Ud_NumRangeChangingEx(bool &allowChange, int newValue);
  void Ud_NumRangeClick(bool up);

  QLabel *Lab_Setting;
  QComboBox *Cbo_Setting;
  QLabel *Lab_NumRange;
  QLineEdit *Ed_NumRange;
  TqvUpDown *Ud_NumRange;
  QWidget *Pan_Minimum, *Pan_Maximum, *Pan_Increment;
  QLabel *Lab_Minimum, *Lab_Maximum, *Lab_Increment;
  TMsSettingEditorGrid *Sg_Setting;
  QLabel *Lab_Default;
  QLineEdit *Ed_Default;
  QLabel *Lab_SetLabel;
  QComboBox *Cbo_SetLabel;
  QLabel *Lab_DisplayAbsoluteValues;
  QComboBox *Cbo_DisplayAbsoluteValues;
  QCheckBox *Chk_IncludeInSchedule;

private:
  void LayOut(int type, const TMsSetting &setting);
  void SetRowCount(int rows);
  void FillRowFromPrevious(int row);
  int FType = -1;
  bool FReadOnly = false;
  bool FCellCheck = false;
  QStringList FCurrentLabels, FTimeLabels;
};
