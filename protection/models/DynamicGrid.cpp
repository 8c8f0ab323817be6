#include "protection/models/DynamicGrid.h"

#include "components/Collections.h"
#include "foundation/MessageBoxes.h"
#include "foundation/Utils.h"
#include "protection/models/core/TuSettingColl.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>

// --- TDynamicGrid ---

TDynamicGrid::TDynamicGrid(QWidget *owner) : TqvGrid(owner) {
  SetCentreHeadings(true);
  verticalHeader()->setDefaultSectionSize(ScaleToScreenDpi(17));
  // The cell editor is made on demand inside the viewport; Escape typed into it follows
  // the list's rules, so the grid watches for it.
  viewport()->installEventFilter(this);
  connect(qApp, &QApplication::focusChanged, this, &TDynamicGrid::OnFocusChanged);
}

TDynamicGrid::~TDynamicGrid() = default;

int TDynamicGrid::ListCount() const { return FList ? FList->Count() : 0; }

void TDynamicGrid::SetCollection(TqvSortedColl *list) {
  FList = list;
  RefreshFromColl();
}

void TDynamicGrid::RefreshFromColl() {
  ClearAllRows();
  if (FList) {
    const int count = FList->Count();
    SetRowCount(count + 1 + (count < MaxCount() ? 1 : 0));
    for (int r = 1; r <= count; ++r)
      ShowRow(r);
  }
  viewport()->update();
}

void TDynamicGrid::SetEnabled(bool value) {
  setEnabled(value);
  RefreshFromColl();
}

void TDynamicGrid::TakeEditorText() {
  TqvInplaceEdit *editor = InplaceEditor();
  if (editor && editor->isVisible() && Col() >= 0 && Row() >= 1)
    SetCellText(Col(), Row(), editor->text());
}

void TDynamicGrid::AddFromCurrentRow() {
  if (ListCount() >= MaxCount() || IsRowEmpty(Row()))
    return;
  AddValueFromRow();
  RefreshFromColl();
}

void TDynamicGrid::UpdateFromCurrentRow() {
  UpdateValueFromRow();
  RefreshFromColl();
}

void TDynamicGrid::CommitCurrentRow() {
  TakeEditorText();
  if (Row() > ListCount())
    AddFromCurrentRow();
  else
    UpdateFromCurrentRow();
}

void TDynamicGrid::CommitOnExit(QWidget *newFocus) {
  if (!FList || Row() < 1 || (FIgnoreControl && newFocus == FIgnoreControl))
    return;
  try {
    CommitCurrentRow();
  } catch (const Exception &e) {
    MessageDialog(TMessageKind::Information, e.Message(), mbOK);
    setFocus(Qt::OtherFocusReason);
  }
}

void TDynamicGrid::OnFocusChanged(QWidget *old, QWidget *now) {
  const auto inGrid = [this](QWidget *w) { return w && (w == this || isAncestorOf(w)); };
  if (inGrid(old) && !inGrid(now))
    CommitOnExit(now);
}

bool TDynamicGrid::CanLeaveRow(int newRow) {
  if (!FList)
    return false;
  const int row = Row();
  if (newRow == row || row >= RowCount() || row < 1)
    return true;
  TakeEditorText();
  if (IsRowEmpty(row))
    return true;
  try {
    CommitCurrentRow();
  } catch (const Exception &e) {
    ShowErrorMessage(e.Message());
    return false;
  }
  return true;
}

bool TDynamicGrid::SelectCell(int col, int row) {
  if (!FList)
    return false;
  const int current = Row();
  if (current >= 1 && row != current) {
    TakeEditorText();
    if (current <= ListCount() && IsRowEmpty(current)) {
      FList->DeleteItem(current - 1);
      RefreshFromColl();
      ClearRow(RowCount() - 1);
      return true;
    }
  }
  if (current == RowCount() - 1 && CountNonEmptyRows() == RowCount() - 1)
    SetRowCount(RowCount() + 1);
  return CanLeaveRow(row) && TqvGrid::SelectCell(col, row);
}

bool TDynamicGrid::EscapeKey() {
  if (!FList)
    return false;
  const int row = Row();
  if (row < 1)
    return true;
  if (row > ListCount()) {
    TqvInplaceEdit *editor = InplaceEditor();
    const bool editing = editor && editor->isVisible();
    const QString cell = editing ? editor->text() : GetCellText(Col(), row);
    if (!cell.isEmpty()) {
      SetCellText(Col(), row, QString());
      if (editing)
        editor->clear();
      return true;
    }
    ClearRow(row);
    MoveTo(0, row);
    if (RowCount() == row + 2)
      SetRowCount(RowCount() - 1);
    return true;
  }
  TakeEditorText();
  if (IsRowModified())
    RestoreRow();
  else
    ShowRow(row);
  if (TqvInplaceEdit *editor = InplaceEditor(); editor && editor->isVisible())
    editor->setText(GetCellText(Col(), row));
  return true;
}

void TDynamicGrid::keyPressEvent(QKeyEvent *event) {
  if (event->key() == Qt::Key_Escape && EscapeKey()) {
    event->accept();
    return;
  }
  const int row = Row();
  const bool wasEmpty = row >= 1 && IsRowEmpty(row);
  TqvGrid::keyPressEvent(event);
  if (FList && wasEmpty && !event->text().isEmpty() && row == RowCount() - 1 && ListCount() + 1 < MaxCount())
    SetRowCount(RowCount() + 1);
}

bool TDynamicGrid::eventFilter(QObject *watched, QEvent *event) {
  if (event->type() == QEvent::ChildAdded && watched == viewport()) {
    if (auto *child = static_cast<QChildEvent *>(event)->child(); child && child->isWidgetType())
      child->installEventFilter(this);
  } else if (event->type() == QEvent::KeyPress && watched != viewport() &&
             static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape && EscapeKey()) {
    return true;
  }
  return TqvGrid::eventFilter(watched, event);
}

// --- TTuSettingGrid ---

TTuSettingGrid::TTuSettingGrid(QWidget *owner) : TDynamicGrid(owner) {
  SetColCount(1);
  SetRowCount(2);
  SetFixedCols(0);
  SetColInputFilter(0, ifPosFloat);
  horizontalHeader()->setStretchLastSection(true);
}

void TTuSettingGrid::SetSettingList(TTuSettingColl *list) {
  FSettings = list;
  SetCollection(list);
}

int TTuSettingGrid::MaxCount() const { return FSettings ? FSettings->MaxCount() : 0; }

bool TTuSettingGrid::IsRowModified() {
  const int row = Row();
  if (!FSettings || row < 1 || row > FSettings->Count())
    return false;
  return !FloatsEqual(float(GetCellFloat(0, row)), float(FSettings->GetValue(row - 1)), 0);
}

void TTuSettingGrid::AddValueFromRow() { FSettings->AddValue(GetCellFloat(0, Row())); }

void TTuSettingGrid::UpdateValueFromRow() { FSettings->SetValue(Row() - 1, GetCellFloat(0, Row())); }

void TTuSettingGrid::ShowRow(int row) {
  if (FSettings && row >= 1 && row <= FSettings->Count())
    SetCellFloat(0, row, FSettings->GetValue(row - 1));
}
