#pragma once

#include "components/qvGrid.h"

class TqvSortedColl;
class TTuSettingColl;

// A grid bound to a sorted value list: row r (from 1) shows value r - 1, and while the list
// has room one blank row below takes a new value. Every change goes into the list at once
// and the grid is rebuilt from it; the list is not owned. Leaving the grid commits the
// current row unless the focus goes to the ignore control.
class TDynamicGrid : public TqvGrid {
  Q_OBJECT
public:
  explicit TDynamicGrid(QWidget *owner);
  ~TDynamicGrid() override;

  void SetCollection(TqvSortedColl *list);
  TqvSortedColl *Collection() const { return FList; }
  void SetIgnoreControl(QWidget *control) { FIgnoreControl = control; }
  void RefreshFromColl();
  void SetEnabled(bool value);
  // Commits the current row as the focus moves to newFocus; a refusal is shown and the
  // focus comes back to the grid.
  void CommitOnExit(QWidget *newFocus);
  bool CanLeaveRow(int newRow) override;
  bool SelectCell(int col, int row) override;
  // The Escape rules: a new entry is cleared, a changed value row shows its value again.
  // False without a list.
  bool EscapeKey();

protected:
  virtual int MaxCount() const = 0;
  virtual bool IsRowModified() = 0;
  virtual void AddValueFromRow() = 0;
  virtual void UpdateValueFromRow() = 0;
  virtual void RestoreRow() = 0;
  virtual void ShowRow(int row) = 0;
  void keyPressEvent(QKeyEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  void OnFocusChanged(QWidget *old, QWidget *now);
  void TakeEditorText();
  void CommitCurrentRow();
  void AddFromCurrentRow();
  void UpdateFromCurrentRow();
  int ListCount() const;

  TqvSortedColl *FList = nullptr;
  QWidget *FIgnoreControl = nullptr;
};

// The one-column grid of a trip unit's base current multipliers or ratings.
class TTuSettingGrid : public TDynamicGrid {
  Q_OBJECT
public:
  explicit TTuSettingGrid(QWidget *owner);
  void SetSettingList(TTuSettingColl *list);

protected:
  int MaxCount() const override;
  bool IsRowModified() override;
  void AddValueFromRow() override;
  void UpdateValueFromRow() override;
  void RestoreRow() override { ShowRow(Row()); }
  void ShowRow(int row) override;

private:
  TTuSettingColl *FSettings = nullptr;
};
