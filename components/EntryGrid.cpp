#include "components/EntryGrid.h"

#include "foundation/MessageBoxes.h"
#include "foundation/Utils.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>

TEntryGrid::TEntryGrid(QWidget *owner) : TqvGrid(owner) {
  SetCentreHeadings(true);
  verticalHeader()->setDefaultSectionSize(ScaleToScreenDpi(17));
  // The cell editor is made on demand inside the viewport; Escape typed into it follows
  // the list's rules, so the grid watches for it.
  viewport()->installEventFilter(this);
  connect(qApp, &QApplication::focusChanged, this, &TEntryGrid::OnFocusChanged);
}

TEntryGrid::~TEntryGrid() = default;

void TEntryGrid::Refresh() {
  ClearAllRows();
  if (HasList()) {
    const int count = EntryCount();
    SetRowCount(count + 1 + (count < MaxCount() ? 1 : 0));
    for (int r = 1; r <= count; ++r)
      ShowRow(r);
  }
  viewport()->update();
}

void TEntryGrid::TakeEditorText() {
  TqvInplaceEdit *editor = InplaceEditor();
  if (editor && editor->isVisible() && Col() >= 0 && Row() >= 1)
    SetCellText(Col(), Row(), editor->text());
}

void TEntryGrid::AddFromCurrentRow() {
  if (EntryCount() >= MaxCount() || IsRowEmpty(Row()))
    return;
  AddValueFromRow();
  Refresh();
}

void TEntryGrid::UpdateFromCurrentRow() {
  UpdateValueFromRow();
  Refresh();
}

void TEntryGrid::CommitCurrentRow() {
  TakeEditorText();
  if (Row() > EntryCount())
    AddFromCurrentRow();
  else
    UpdateFromCurrentRow();
}

void TEntryGrid::CommitOnExit(QWidget *newFocus) {
  if (!HasList() || !Editable() || Row() < 1 || (FIgnoreControl && newFocus == FIgnoreControl))
    return;
  try {
    CommitCurrentRow();
  } catch (const Exception &e) {
    MessageDialog(TMessageKind::Information, e.Message(), mbOK);
    setFocus(Qt::OtherFocusReason);
  }
}

void TEntryGrid::OnFocusChanged(QWidget *old, QWidget *now) {
  const auto inGrid = [this](QWidget *w) { return w && (w == this || isAncestorOf(w)); };
  if (inGrid(old) && !inGrid(now))
    CommitOnExit(now);
}

bool TEntryGrid::CanLeaveRow(int newRow) {
  if (!HasList())
    return false;
  const int row = Row();
  if (!Editable() || newRow == row || row >= RowCount() || row < 1)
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

bool TEntryGrid::SelectCell(int col, int row) {
  if (!HasList())
    return false;
  const int current = Row();
  if (Editable() && current >= 1 && row != current) {
    TakeEditorText();
    if (current <= EntryCount() && IsRowEmpty(current)) {
      DeleteEntry(current - 1);
      Refresh();
      ClearRow(RowCount() - 1);
      return true;
    }
  }
  if (current == RowCount() - 1 && CountNonEmptyRows() == RowCount() - 1)
    SetRowCount(RowCount() + 1);
  return CanLeaveRow(row) && TqvGrid::SelectCell(col, row);
}

bool TEntryGrid::EscapeKey() {
  if (!HasList())
    return false;
  const int row = Row();
  if (row < 1)
    return true;
  if (row > EntryCount()) {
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

void TEntryGrid::keyPressEvent(QKeyEvent *event) {
  if (event->key() == Qt::Key_Escape && EscapeKey()) {
    event->accept();
    return;
  }
  const int row = Row();
  const bool wasEmpty = row >= 1 && IsRowEmpty(row);
  TqvGrid::keyPressEvent(event);
  if (HasList() && wasEmpty && !event->text().isEmpty() && row == RowCount() - 1 && EntryCount() + 1 < MaxCount())
    SetRowCount(RowCount() + 1);
}

bool TEntryGrid::eventFilter(QObject *watched, QEvent *event) {
  if (event->type() == QEvent::ChildAdded && watched == viewport()) {
    if (auto *child = static_cast<QChildEvent *>(event)->child(); child && child->isWidgetType())
      child->installEventFilter(this);
  } else if (event->type() == QEvent::KeyPress && watched != viewport() &&
             static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape && EscapeKey()) {
    return true;
  }
  return TqvGrid::eventFilter(watched, event);
}
