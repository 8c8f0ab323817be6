/*
 * Implements combo boxes that pick a record by key or edit a number, some of them bound to a data
 * field. In the bound boxes the data link calls DataChange to show the field and UpdateData to
 * store the box's content, while a user's change asks the link for edit mode and marks it
 * modified. Leaving the box calls UpdateRecord, and an exception there brings the focus back with
 * a message. The float box reuses the integer box's event handling and replaces its virtual steps
 * for reading, checking and showing text.
 */
#include "components/qvComboBox.h"

#include "components/ValidatedEdits.h"
#include "foundation/MessageBoxes.h"
#include "foundation/MessagesLookupList.h"
#include "foundation/Utils.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>

namespace {

// Closes a query when the load ends, also on an error.
class TComboQueryCloser {
public:
  explicit TComboQueryCloser(TDataSet &query) : FQuery(query) {}
  ~TComboQueryCloser() { FQuery.Close(); }
  TComboQueryCloser(const TComboQueryCloser &) = delete;
  TComboQueryCloser &operator=(const TComboQueryCloser &) = delete;

private:
  TDataSet &FQuery;
};

// Takes ASCII digits only; QChar::isDigit would also accept digits of other scripts.
bool IsComboDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

// The events a read-only box swallows. Focus and paint events are not among them, so such a box
// can still be entered and drawn.
bool IsComboInputEvent(QEvent::Type type) {
  switch (type) {
  case QEvent::KeyPress:
  case QEvent::KeyRelease:
  case QEvent::ShortcutOverride:
  case QEvent::MouseButtonPress:
  case QEvent::MouseButtonRelease:
  case QEvent::MouseButtonDblClick:
  case QEvent::MouseMove:
  case QEvent::Wheel:
  case QEvent::ContextMenu:
    return true;
  default:
    return false;
  }
}

} // namespace

// --- TqvComboBox ---

TqvComboBox::TqvComboBox(QWidget *AParent) : QComboBox(AParent) { setEditable(false); }

TqvComboBox::~TqvComboBox() = default;

// Equal texts go after those already there, so they keep their load order: adding "pear" to
// "Apple", "Pear" puts it at index 2. Case does not affect the order.
void TqvComboBox::AddSortedItem(const QString &AText) {
  int at = 0;
  while (at < count() && itemText(at).compare(AText, Qt::CaseInsensitive) <= 0)
    ++at;
  insertItem(at, AText);
}

void TqvComboBox::LoadItems() {
  clear();
  FRecords.clear();
  if (!FQuery)
    return;
  FQuery->Open();
  // Made after Open, so the query is closed on each way out from here on, exceptions included.
  TComboQueryCloser closer(*FQuery);
  // The default names come from the query's own fields, so they are read only once it is open.
  const QString keyField = FKeyField.isEmpty() ? FQuery->Fields(0).FieldName() : FKeyField;
  const QString textField = FTextField.isEmpty() ? FQuery->Fields(1).FieldName() : FTextField;
  for (FQuery->First(); !FQuery->Eof(); FQuery->Next()) {
    // The text is cut before it goes into both the record and the list; GetSelectedKey and
    // SetSelectedKey match the two by text in a sorted box.
    const TRecord record{FQuery->FieldByName(keyField).AsInteger(),
                         FQuery->FieldByName(textField).AsString().left(MaxItemTextLength)};
    FRecords.push_back(record);
    if (FSorted)
      AddSortedItem(record.Text);
    else
      addItem(record.Text);
  }
}

// Records stay in query order, so only an unsorted box can use the list index directly. With
// records 7 "Pear" and 3 "Apple", index 0 means key 7 unsorted, but in a sorted box it shows
// "Apple" and the text search finds key 3.
int TqvComboBox::GetSelectedKey() const {
  if (FSorted) {
    const QString text = currentText();
    for (const TRecord &r : FRecords)
      if (currentIndex() >= 0 && r.Text == text)
        return r.Key;
    return -1;
  }
  const int index = currentIndex();
  // The upper bound also covers items added to the list without a record; they give -1.
  return index >= 0 && size_t(index) < FRecords.size() ? FRecords[size_t(index)].Key : -1;
}

void TqvComboBox::SetSelectedKey(int AKey) {
  // Since -1 means no selection, a record with the key -1 cannot be selected here.
  if (AKey == -1) {
    setCurrentIndex(-1);
    return;
  }
  for (size_t i = 0; i < FRecords.size(); ++i)
    if (FRecords[i].Key == AKey) {
      setCurrentIndex(FSorted ? findText(FRecords[i].Text, Qt::MatchExactly | Qt::MatchCaseSensitive) : int(i));
      return;
    }
}

// --- TqvMessagesLookupComboBox ---

TqvMessagesLookupComboBox::TqvMessagesLookupComboBox(QWidget *AParent) : TqvComboBox(AParent) {
  SetKeyField(QStringLiteral("MESSAGE_ID"));
  SetTextField(QStringLiteral("MESSAGE"));
  FDataLink.OnDataChange = [this] { DataChange(); };
  FDataLink.OnUpdateData = [this] { UpdateData(); };
  // The activated signal comes from the user's choice only, so setCurrentIndex in DataChange does
  // not mark the field as modified.
  connect(this, qOverload<int>(&QComboBox::activated), this, [this] { UserChoice(); });
  // The drop-down list is a widget of its own whose events bypass event(), so the read-only check
  // needs filters on the view and its viewport.
  view()->installEventFilter(this);
  view()->viewport()->installEventFilter(this);
}

TqvMessagesLookupComboBox::~TqvMessagesLookupComboBox() = default;

// Call after SetRegKeyName: the query takes the name when it is made, and a later change of name
// does not reach it. A query set by the caller is left alone, and its items are not loaded here.
void TqvMessagesLookupComboBox::Loaded() {
  if (Query())
    return;
  FOwnQuery = std::make_unique<TqvMessagesLookupQuery>(FRegKeyName);
  SetQuery(FOwnQuery.get());
  Refresh();
}

void TqvMessagesLookupComboBox::Refresh() {
  // Before Loaded there is no own query, so the type and context setters just store their values,
  // and Loaded applies both. A caller's query is not touched either.
  if (!FOwnQuery || Query() != FOwnQuery.get())
    return;
  FOwnQuery->SetMessageType(FMessageType);
  FOwnQuery->SetMessageContext(FMessageContext);
  LoadItems();
  // Reloading dropped the selection, so it is taken from the field again.
  DataChange();
}

void TqvMessagesLookupComboBox::SetMessageType(int AValue) {
  FMessageType = AValue;
  Refresh();
}

void TqvMessagesLookupComboBox::SetMessageContext(int AValue) {
  FMessageContext = AValue;
  Refresh();
}

void TqvMessagesLookupComboBox::SetRegKeyName(const QString &AName) {
  // A blank name falls back to the default; any other is kept as given, outer spaces included.
  FRegKeyName = AName.trimmed().isEmpty() ? QStringLiteral("KAVRO") : AName;
}

void TqvMessagesLookupComboBox::DataChange() {
  // An open list keeps the user's place in it. FChanging ignores data changes raised while
  // UserChoice asks for edit mode, which would put the field's old value over the new choice.
  if (view()->isVisible() || FChanging)
    return;
  const TField *field = FDataLink.Field();
  if (!field || field->IsNull())
    setCurrentIndex(-1);
  else
    SetSelectedKey(field->AsInteger());
}

void TqvMessagesLookupComboBox::UpdateData() {
  TField *field = FDataLink.Field();
  // Without a selection the field is left alone; emptying it is the job of keyReleaseEvent.
  if (field && currentIndex() >= 0)
    field->SetAsInteger(GetSelectedKey());
}

void TqvMessagesLookupComboBox::UserChoice() {
  FChanging = true;
  if (FDataLink.Edit())
    FDataLink.Modified();
  FChanging = false;
}

bool TqvMessagesLookupComboBox::event(QEvent *event) {
  // Returning true marks the event as handled, so the base class does not see it.
  if (FReadOnly && IsComboInputEvent(event->type()))
    return true;
  return TqvComboBox::event(event);
}

bool TqvMessagesLookupComboBox::eventFilter(QObject *watched, QEvent *event) {
  if (FReadOnly && IsComboInputEvent(event->type()))
    return true;
  return TqvComboBox::eventFilter(watched, event);
}

void TqvMessagesLookupComboBox::focusOutEvent(QFocusEvent *event) {
  TqvComboBox::focusOutEvent(event);
  // Opening the drop-down list also takes the focus away, but the user has not left the box yet.
  if (event->reason() == Qt::PopupFocusReason)
    return;
  try {
    FDataLink.UpdateRecord();
  } catch (const Exception &e) {
    setFocus(Qt::OtherFocusReason);
    ShowErrorMessage(e.Message());
  }
}

void TqvMessagesLookupComboBox::keyPressEvent(QKeyEvent *event) {
  if (event->key() == Qt::Key_Escape) {
    FDataLink.Reset();
    // Escape stops here, so a surrounding dialog does not take it as cancel.
    event->accept();
    return;
  }
  TqvComboBox::keyPressEvent(event);
}

void TqvMessagesLookupComboBox::keyReleaseEvent(QKeyEvent *event) {
  if (event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete) {
    if (FDataLink.Edit()) {
      FDataLink.Field()->Clear();
      // Shows the emptied field at once: a null field clears the selection.
      DataChange();
    }
    event->accept();
    return;
  }
  TqvComboBox::keyReleaseEvent(event);
}

// --- TqvNumericComboBox ---

TqvNumericComboBox::TqvNumericComboBox(QWidget *AParent) : QComboBox(AParent) {
  // Must come first: a combo box has no line edit until it is editable, and the connections below
  // need one.
  setEditable(true);
  // Enter would otherwise add the typed text to the list.
  setInsertPolicy(QComboBox::NoInsert);
  lineEdit()->installEventFilter(this);
  view()->installEventFilter(this);
  view()->viewport()->installEventFilter(this);
  FDataLink.OnDataChange = [this] { DataChange(); };
  FDataLink.OnUpdateData = [this] { UpdateData(); };
  // Unlike textChanged, textEdited is not sent for setText, so showing a field's value does not
  // count as an edit.
  connect(lineEdit(), &QLineEdit::textEdited, this, [this] { UserEdited(); });
  connect(this, qOverload<int>(&QComboBox::activated), this, [this] { UserEdited(); });
}

// A box without a data source is not read-only; it works unbound.
bool TqvNumericComboBox::ReadOnlyNow() const { return FDataLink.DataSource() && !FDataLink.CanModify(); }

void TqvNumericComboBox::RestoreValue() { lineEdit()->setText(FRememberedText); }
void TqvNumericComboBox::RememberValue() { FRememberedText = currentText(); }

void TqvNumericComboBox::DataChange() {
  if (view()->isVisible() || FChanging)
    return;
  const TField *field = FDataLink.Field();
  if (field)
    lineEdit()->setText(field->IsNull() ? QString() : QString::number(field->AsInteger()));
}

void TqvNumericComboBox::UpdateData() {
  TField *field = FDataLink.Field();
  if (!field)
    return;
  // Empty text is stored as null, not 0. Text that is no number, such as a lone minus, is stored
  // as 0.
  if (currentText().isEmpty())
    field->Clear();
  else
    field->SetAsInteger(currentText().toInt());
}

bool TqvNumericComboBox::IsValidChar(QChar AChar) const {
  return IsComboDigit(AChar) || (FAllowNegative && AChar == QLatin1Char('-'));
}

QString TqvNumericComboBox::GetResultingText(const QString &AText) const {
  return ResultingEditText(*lineEdit(), AText);
}

// Judges the whole text as it would be after the entry, not the entry alone: "2147483647" is
// accepted, but one more digit overflows int and is refused. A lone minus cannot be read as a
// number yet, so it is tested as "-0" to let a negative number be begun.
bool TqvNumericComboBox::IsValidEntry(const QString &AText) const {
  QString result = GetResultingText(AText);
  if (result == QLatin1String("-")) {
    if (!FAllowNegative)
      return false;
    result = QStringLiteral("-0");
  }
  bool ok = false;
  result.toInt(&ok);
  return ok;
}

void TqvNumericComboBox::AddItem(const QString &AItem) {
  const bool valid = std::all_of(AItem.cbegin(), AItem.cend(), [this](QChar c) { return IsValidChar(c); });
  if (valid && IsValidEntry(AItem))
    addItem(AItem);
}

void TqvNumericComboBox::SetText(const QString &AText) {
  // An empty text has no character to fail, so it clears the box.
  if (std::all_of(AText.cbegin(), AText.cend(), [this](QChar c) { return IsValidChar(c); }))
    lineEdit()->setText(AText);
}

void TqvNumericComboBox::PasteFiltered() {
  const QString clip = QApplication::clipboard()->text();
  const bool valid = std::all_of(clip.cbegin(), clip.cend(), [this](QChar c) { return IsValidChar(c); });
  // The clipboard goes in whole or not at all: "1a" inserts nothing rather than "1".
  if (!clip.isEmpty() && valid && IsValidEntry(clip)) {
    lineEdit()->insert(clip);
    UserEdited();
  }
}

void TqvNumericComboBox::UserEdited() {
  FChanging = true;
  if (FDataLink.Field() && FDataLink.Edit())
    FDataLink.Modified();
  FChanging = false;
}

bool TqvNumericComboBox::eventFilter(QObject *watched, QEvent *event) {
  if (ReadOnlyNow() && IsComboInputEvent(event->type())) {
    // Escape still restores the text in a read-only box before it is swallowed like the other
    // input.
    if (watched == lineEdit() && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
      RestoreValue();
      lineEdit()->selectAll();
      FDataLink.Reset();
    }
    return true;
  }
  if (watched == lineEdit() && event->type() == QEvent::KeyPress)
    return FilterKey(static_cast<QKeyEvent *>(event));
  if (watched == lineEdit() && event->type() == QEvent::MouseButtonDblClick) {
    lineEdit()->selectAll();
    return true;
  }
  if (watched == lineEdit() && event->type() == QEvent::FocusIn)
    RememberValue();
  // The line edit's standard menu has a paste of its own that would skip the checks in
  // PasteFiltered.
  if (watched == lineEdit() && event->type() == QEvent::ContextMenu)
    return true;
  return QComboBox::eventFilter(watched, event);
}

// Paste and Escape are dealt with here. Otherwise printable characters must pass both checks, keys
// without text such as arrows go through, and Ctrl combinations other than copy are refused with a
// beep.
bool TqvNumericComboBox::FilterKey(QKeyEvent *event) {
  if (event->matches(QKeySequence::Paste)) {
    PasteFiltered();
    return true;
  }
  const int key = event->key();
  if (key == Qt::Key_Escape) {
    RestoreValue();
    update();
    lineEdit()->selectAll();
    FDataLink.Reset();
    return true;
  }
  const QString typed = event->text();
  // Codes below 0x20 are control characters such as Tab, and Ctrl or Alt makes a key a command;
  // neither counts as typed text.
  const bool character = typed.length() == 1 && typed.at(0).unicode() >= 0x20 &&
                         !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
  const bool passes = event->matches(QKeySequence::Copy) || key == Qt::Key_Backspace || key == Qt::Key_Return ||
                      key == Qt::Key_Enter || (character && IsValidChar(typed.at(0)) && IsValidEntry(typed)) ||
                      (!character && !(event->modifiers() & Qt::ControlModifier));
  if (passes)
    return false;
  QApplication::beep();
  return true;
}

void TqvNumericComboBox::focusInEvent(QFocusEvent *event) {
  QComboBox::focusInEvent(event);
  RememberValue();
}

void TqvNumericComboBox::focusOutEvent(QFocusEvent *event) {
  if (event->reason() != Qt::PopupFocusReason)
    BeforeExit();
  QComboBox::focusOutEvent(event);
  if (event->reason() == Qt::PopupFocusReason || !FDataLink.Field())
    return;
  try {
    FDataLink.UpdateRecord();
  } catch (const Exception &e) {
    lineEdit()->selectAll();
    setFocus(Qt::OtherFocusReason);
    ShowErrorMessage(e.Message());
  }
}

// --- TqvFloatComboBox ---

TqvFloatComboBox::TqvFloatComboBox(QWidget *AParent) : TqvNumericComboBox(AParent) {}

// Empty or unreadable text counts as 0.
double TqvFloatComboBox::Value() const {
  double value = 0;
  return currentText().isEmpty() || !TryReadLocaleFloat(currentText(), value) ? 0 : value;
}

void TqvFloatComboBox::SetValue(double AValue) {
  if (AValue < 0 && !AllowNegative())
    AValue = 0;
  // Rounds by printing to the set decimals and reading back: with 5 places 1.234567 becomes
  // 1.23457. Both conversions use the C locale, so the system's decimal separator plays no part.
  const double rounded = QString::number(AValue, 'f', FDecimalPlaces).toDouble();
  lineEdit()->setText(FloatToGeneral(rounded, 6));
  // Each value set becomes the one Escape goes back to.
  RememberValue();
}

void TqvFloatComboBox::SetDecimalPlaces(int AValue) {
  // Limits the places to 0 to 6, so 9 becomes 6. The text keeps its old rounding until the next
  // SetValue.
  FDecimalPlaces = std::clamp(AValue, 0, 6);
  update();
}

void TqvFloatComboBox::RestoreValue() { SetValue(FRemembered); }
void TqvFloatComboBox::RememberValue() { FRemembered = Value(); }

void TqvFloatComboBox::DataChange() {
  if (view()->isVisible())
    return;
  const TField *field = FDataLink.Field();
  if (!field)
    SetValue(-1);
  else
    SetValue(field->IsNull() ? 0 : field->AsFloat());
}

void TqvFloatComboBox::UpdateData() {
  // An empty box stores 0 here, where the integer box stores null.
  if (TField *field = FDataLink.Field())
    field->SetAsFloat(Value());
}

bool TqvFloatComboBox::IsValidChar(QChar AChar) const {
  // The minus passes even without AllowNegative, because an exponent may need it, as in 1E-5.
  // IsValidEntry judges the sign of the whole number: 1E-5 is above zero, while -2 is refused
  // unless negatives are allowed.
  return IsComboDigit(AChar) || AChar == QLatin1Char('-') || AChar == QLatin1Char('E') ||
         AChar == QLatin1Char('e') || AChar == DecimalSeparator();
}

bool TqvFloatComboBox::IsValidEntry(const QString &AText) const {
  double value = 0;
  return TryReadLocaleFloat(GetResultingText(AText), value) && (AllowNegative() || value >= 0);
}

// Writes the value back as text on leaving, so the box shows the rounded number, or 0 for text
// that could not be read.
void TqvFloatComboBox::BeforeExit() { SetValue(Value()); }
