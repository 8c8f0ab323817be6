#pragma once

#include "components/qvGrid.h"

#include <limits>

// A grid bound to an ordered list of entries: row r (from 1) shows entry r - 1, and while the
// list has room one blank row below takes a new entry. Every change goes into the list as
// the caret leaves the row or the grid, and the grid is rebuilt from the list, which keeps
// its own order. Leaving the grid commits the current row unless the focus goes to the
// ignore control; a refused row is shown and the caret stays in it. A read-only grid commits
// nothing, so the rounding of the values shown never reaches the list.
class TEntryGrid : public TqvGrid {
  Q_OBJECT
public:
  explicit TEntryGrid(QWidget *owner);
  ~TEntryGrid() override;

  void SetIgnoreControl(QWidget *control) { FIgnoreControl = control; }
  // Clears the rows and shows every entry, with the blank row below.
  void Refresh();
  // Commits the current row as the focus moves to newFocus; a refusal is shown and the
  // focus comes back to the grid.
  void CommitOnExit(QWidget *newFocus);
  bool CanLeaveRow(int newRow) override;
  bool SelectCell(int col, int row) override;
  // The Escape rules: in the blank row a cell with text is emptied, then the whole row; in an
  // entry's row a change is undone, then the row is shown again. False without a list.
  bool EscapeKey();

protected:
  // Whether the grid has a list to show.
  virtual bool HasList() const = 0;
  virtual int EntryCount() const = 0;
  virtual int MaxCount() const { return std::numeric_limits<int>::max(); }
  virtual void DeleteEntry(int index) = 0;
  // Whether the current row shows something other than its entry.
  virtual bool IsRowModified() = 0;
  virtual void AddValueFromRow() = 0;
  virtual void UpdateValueFromRow() = 0;
  virtual void RestoreRow() = 0;
  virtual void ShowRow(int row) = 0;
  void keyPressEvent(QKeyEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;
  // Puts the open cell editor's text into the current cell.
  void TakeEditorText();

private:
  void OnFocusChanged(QWidget *old, QWidget *now);
  void CommitCurrentRow();
  void AddFromCurrentRow();
  void UpdateFromCurrentRow();

  QWidget *FIgnoreControl = nullptr;
};
