/*
 * Ties line edits to the fields of a table. A data source passes its table to the field links of
 * its edits; typing puts the table into edit mode and marks the link modified, and UpdateRecord
 * later writes the texts back. Text that does not read as the field's type is held back by
 * ValueProblem, and ShowRefusedEdit takes the user to it.
 */
#include "components/dataforms/DBControls.h"

#include "foundation/MessageBoxes.h"
#include "foundation/MessageTable.h"
#include "foundation/Utils.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QTabWidget>

#include <algorithm>
#include <cmath>

void TDataSource::SetDataSet(TTable *table) {
  FDataSet = table;
  for (const TLink &link : FLinks)
    link.Link->SetDataSource(table);
}

// A link added late gets the current table at once, so edits and table may be set in either order.
void TDataSource::AddLink(TFieldDataLink *link, TDBEdit *edit) {
  FLinks.push_back({link, edit});
  link->SetDataSource(FDataSet);
}

void TDataSource::RemoveLink(TFieldDataLink *link) {
  std::erase_if(FLinks, [link](const TLink &l) { return l.Link == link; });
}

void TDataSource::DataChanged() {
  for (const TLink &link : FLinks)
    link.Link->DataChanged();
}

// One unreadable edit does not stop the others: it is skipped with its text kept, the rest are
// written, and the first one refused is returned. Null means that none was refused.
TDBEdit *TDataSource::UpdateRecord() {
  TDBEdit *refused = nullptr;
  // A copy: a control's write may make the form add or drop controls.
  const std::vector<TLink> links = FLinks;
  for (const TLink &link : links) {
    // A link registered without an edit has no text to check and is written straight away.
    if (link.Edit && link.Link->IsModified() && !link.Edit->ValueProblem().isEmpty()) {
      if (!refused)
        refused = link.Edit;
      continue;
    }
    link.Link->UpdateRecord();
  }
  return refused;
}

bool TDataSource::UpdateRecordOrSay() {
  TDBEdit *refused = UpdateRecord();
  if (refused)
    ShowRefusedEdit(*refused);
  return !refused;
}

bool TDataSource::Edit() {
  if (!FDataSet || !FDataSet->Active() || FDataSet->ReadOnly())
    return false;
  // Only a browsing table is switched to edit mode; one already editing or inserting goes on as it
  // is. Changed still runs on each successful call, so on every accepted keystroke.
  if (FDataSet->State() == TDataSetState::dsBrowse)
    FDataSet->Edit();
  Changed();
  return true;
}

void TDataSource::Changed() {
  if (OnDataChange)
    OnDataChange();
}

TDBEdit::TDBEdit(QWidget *parent) : QLineEdit(parent) {
  FLink.OnDataChange = [this] { ShowField(); };
  FLink.OnUpdateData = [this] { StoreField(); };
  // textEdited comes from the user's typing and not from setText, so ShowField does not mark the
  // link modified.
  connect(this, &QLineEdit::textEdited, this, [this] {
    // Edit is tested last because it changes the table's state; a missing or read-only field must
    // stop before it.
    if (!FSource || FSourceAlive.expired() || !FLink.Field() || FLink.FieldReadOnly() || !FSource->Edit())
      return;
    FLink.Modified();
  });
}

TDBEdit::~TDBEdit() {
  // FSource is a bare pointer and may outlive its object. The weak token tells whether the source
  // still exists, so form and source may be destroyed in either order.
  if (FSource && !FSourceAlive.expired())
    FSource->RemoveLink(&FLink);
}

void TDBEdit::SetDataSource(TDataSource *source) {
  if (FSource && !FSourceAlive.expired())
    FSource->RemoveLink(&FLink);
  FSource = source;
  FSourceAlive = source ? source->Alive() : std::weak_ptr<const bool>();
  if (FSource)
    FSource->AddLink(&FLink, this);
}

void TDBEdit::SetDataField(const QString &name) { FLink.SetFieldName(name); }

void TDBEdit::ShowField() {
  const TField *field = FLink.Field();
  if (!field || field->IsNull())
    setText(QString());
  else if (field->DataType() == TFieldType::ftFloat)
    setText(QString::number(field->AsFloat(), 'g', 6));
  else
    setText(field->AsString());
}

void TDBEdit::StoreField() {
  TField *field = FLink.Field();
  if (!field)
    return;
  const QString value = text().trimmed();
  // Text of nothing but spaces clears the field instead of storing an empty string.
  if (value.isEmpty())
    field->Clear();
  else
    field->SetAsString(value);
}

namespace {

// The label that names an edit without being its buddy: the one before it in its layout row,
// else the nearest label left of it on its line.
const QLabel *LabelBeside(const QWidget &edit) {
  const QWidget *parent = edit.parentWidget();
  if (!parent)
    return nullptr;
  if (const auto *form = qobject_cast<const QFormLayout *>(parent->layout()))
    if (const auto *label = qobject_cast<const QLabel *>(form->labelForField(const_cast<QWidget *>(&edit))))
      return label;
  if (const auto *grid = qobject_cast<const QGridLayout *>(parent->layout())) {
    const int index = grid->indexOf(&edit);
    int row = 0, column = 0, rows = 0, columns = 0;
    if (index >= 0) {
      grid->getItemPosition(index, &row, &column, &rows, &columns);
      // Walks left from the edit, so the closest label in the row wins, even with other controls
      // between.
      for (int c = column - 1; c >= 0; --c)
        if (const QLayoutItem *item = grid->itemAtPosition(row, c))
          if (const auto *label = qobject_cast<const QLabel *>(item->widget()))
            return label;
    }
  }
  const QLabel *nearest = nullptr;
  const QRect place = edit.geometry();
  for (const QLabel *label : parent->findChildren<QLabel *>(Qt::FindDirectChildrenOnly)) {
    const QRect at = label->geometry();
    const int middle = at.center().y();
    // A label counts if it has text, ends at most 2 pixels past the edit's left side and has its
    // middle within the edit's height. With the edit at 100, a label ending at 102 passes and one
    // at 103 does not.
    if (label->text().trimmed().isEmpty() || at.right() > place.left() + 2 || middle < place.top() ||
        middle > place.bottom())
      continue;
    if (!nearest || at.right() > nearest->geometry().right())
      nearest = label;
  }
  return nearest;
}

} // namespace

QString LabelCaption(const QLabel *label) {
  QString text = StripAmpersands(label->text()).trimmed();
  if (text.endsWith(QLatin1Char(':')))
    text.chop(1);
  // Trimmed again for a space before the colon: "Voltage :" becomes "Voltage".
  return text.trimmed();
}

QString TDBEdit::Caption() const {
  if (!FCaption.isEmpty())
    return FCaption;
  // A buddy label anywhere in the window goes before one that merely stands beside the edit.
  for (const QLabel *label : window()->findChildren<QLabel *>())
    if (label->buddy() == this)
      return LabelCaption(label);
  if (const QLabel *label = LabelBeside(*this))
    return LabelCaption(label);
  // Never the column: what the user reads, or a plain word.
  if (!toolTip().trimmed().isEmpty())
    return toolTip().trimmed();
  return QStringLiteral("value");
}

// An empty result means the text can be stored. Empty text passes, since StoreField then clears
// the field.
QString TDBEdit::ValueProblem() const {
  const TField *field = FLink.Field();
  const QString value = text().trimmed();
  if (!field || isReadOnly() || value.isEmpty())
    return {};
  bool ok = true;
  int number = 0;
  switch (field->DataType()) {
  case TFieldType::ftSmallint:
  case TFieldType::ftInteger:
  case TFieldType::ftAutoInc: {
    const int whole = value.toInt(&ok);
    // 40000 reads as an integer but is refused for a small integer field.
    ok = ok && (field->DataType() != TFieldType::ftSmallint || (whole >= -32768 && whole <= 32767));
    number = 301;
    break;
  }
  case TFieldType::ftFloat:
  case TFieldType::ftCurrency:
    ok = std::isfinite(value.toDouble(&ok)) && ok;
    number = 300;
    break;
  default:
    return {};
  }
  if (ok)
    return {};
  int count = 0;
  return FormatMessageText(5, 8001, number, {Caption(), value}, count);
}

bool TDBEdit::UpdateRecord() {
  // Only modified text is checked here, while EditsReadable checks every edit in the window.
  if (FLink.IsModified() && !ValueProblem().isEmpty())
    return false;
  FLink.UpdateRecord();
  return true;
}

void ShowRefusedEdit(TDBEdit &edit) {
  // Climbs from the edit to the window and opens each tab page on the way, nested ones included. A
  // page sits in the tab widget's inner stack, so the tab widget is its grandparent.
  for (QWidget *page = &edit; page && page->parentWidget(); page = page->parentWidget())
    if (QWidget *stack = page->parentWidget(); auto *tabs = qobject_cast<QTabWidget *>(stack->parentWidget()))
      if (tabs->indexOf(page) >= 0)
        tabs->setCurrentWidget(page);
  edit.setFocus();
  ShowInfoMessage(edit.ValueProblem());
}

// Stops at the first unreadable edit, so the user gets one message at a time.
bool EditsReadable(QWidget &window) {
  for (TDBEdit *edit : window.findChildren<TDBEdit *>())
    if (!edit->ValueProblem().isEmpty()) {
      ShowRefusedEdit(*edit);
      return false;
    }
  return true;
}
