/*
 * Holds a cable that belongs to another element and is edited inside that element's form. Its
 * state, values and library key stay in memory from Load, Copy or the check box until Write puts
 * them in a table row. The controls are optional: without them the stored values are used, and
 * with them the circuits and length are read from the edits. The present or removed state decides
 * whether a row is written and with what record type. The owning form builds the pages, validates
 * the cable and then calls Write; the OnShowPage and OnChanged callbacks let it follow along.
 */
#include "elementforms/EmbeddedCable.h"

#include "elementforms/ElementMain.h"
#include "foundation/ElementTypes.h"
#include "foundation/LibDBTables.h"
#include "foundation/MessageBoxes.h"
#include "foundation/MessageTable.h"
#include "foundation/Utils.h"
#include "libraryforms/LibKeySel.h"
#include "libraryforms/LibKeySelCable.h"
#include "netdb/core/NetworkTableSet.h"
#include "network/NetUtils.h"
#include "network/Cable.h"
#include "network/core/CableCaptions.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

QString CableText(int number) { return GetMessageText(5, 8010, number); }

// The key's values shown, by the label's part and the key's data column; the first seven on
// the cable page, the last three on its zero-sequence page.
struct TCableValue {
  const char *Part;
  const char *Column;
  int Caption; // 5/8010/n; 0: by the conversion indicator
};
// The order counts: the group boxes are chosen by index, the value labels are kept in this order,
// and entries 4 to 9 must match the columns of ImpedanceCaptions.
constexpr TCableValue CableValues[] = {
    {"CablekV", "REALVAL4", 2}, {"CablekA1", "REALVAL1", 3}, {"CablekA2", "REALVAL2", 4},
    {"CablekA3", "REALVAL3", 5}, {"CableR", "REALVAL5", 0},  {"CableX", "REALVAL6", 0},
    {"CableB", "REALVAL7", 0},  {"CableRz", "REALVAL8", 0}, {"CableXz", "REALVAL9", 0},
    {"CableBz", "REALVAL10", 0}};
// Entries 0 to 3 are ratings, 4 to 6 are R, X and B, and 7 to 9 are their zero-sequence values.
constexpr int ZeroSequenceValues = 7;
constexpr int FirstImpedanceValue = 4;

// The impedance captions (5/8010/n) of R, X, B, Rz, Xz and Bz for each conversion indicator
// index: ohms and millihenries, ohms, per unit, per cent.
constexpr int ImpedanceCaptions[4][6] = {
    {10, 20, 30, 40, 50, 60}, {10, 21, 30, 40, 51, 60}, {11, 22, 31, 41, 52, 61}, {12, 23, 32, 42, 53, 62}};

} // namespace

// The form is held by reference and must outlive the cable.
TEmbeddedCable::TEmbeddedCable(TElementMainForm &form, const QString &tag, int typecode, int parentTypecode)
    : FForm(form), FTag(tag), FTypecode(typecode), FParentTypecode(parentTypecode) {}

// Puts the tag in each object name, so that several cables in one form can be told apart by
// findChild. With tag W1, Label and CableR give Label_W1_CableR; without a part, CheckBox_Cable
// gives CheckBox_Cable_W1.
QString TEmbeddedCable::Name(const char *kind, const char *part) const {
  return part ? QStringLiteral("%1_%2_%3").arg(QLatin1String(kind), FTag, QLatin1String(part))
              : QStringLiteral("%1_%2").arg(QLatin1String(kind), FTag);
}

QCheckBox *TEmbeddedCable::MakeCheckBox(QWidget *parent) {
  FCheckBox = new QCheckBox(GetMessageText(5, 8001, 6), parent);
  FCheckBox->setObjectName(Name("CheckBox_Cable"));
  // clicked comes from the user and not from setChecked, so ShowValues can set the box without
  // running the handler. The form as context object ends the connection when the form goes.
  QObject::connect(FCheckBox, &QCheckBox::clicked, &FForm, [this] { CheckBoxClick(); });
  return FCheckBox;
}

void TEmbeddedCable::BuildPages(QWidget *dataPage, QWidget *zeroPage) {
  auto *layout = new QVBoxLayout(dataPage);
  const auto label = [this](QWidget *parent, QGridLayout *grid, const QString &name, const QString &text, int row,
                            int column) {
    auto *l = new QLabel(text, parent);
    l->setObjectName(name);
    grid->addWidget(l, row, column);
    return l;
  };
  const auto group = [&](int caption) {
    auto *box = new QGroupBox(CableText(caption), dataPage);
    layout->addWidget(box);
    return std::pair{box, new QGridLayout(box)};
  };

  auto [key, keyGrid] = group(78);
  int row = 0;
  for (const auto &[part, caption] : {std::pair{"LibKey", 15}, {"LibDesc", 16}, {"LibSource", 275}}) {
    label(key, keyGrid, Name("Label", part), GetMessageText(5, 8001, caption), row, 0);
    // The value label carries the caption's name plus _val, which is how ShowKey finds it.
    label(key, keyGrid, Name("Label", part) + QStringLiteral("_val"), QString(), row++, 1);
  }
  auto *buttons = new QHBoxLayout;
  const auto button = [&](const char *part, int caption) {
    auto *b = new QPushButton(GetMessageText(5, 8001, caption), key);
    b->setObjectName(Name("Button", part));
    // Keeps Enter in a dialog from pressing this button.
    b->setAutoDefault(false);
    buttons->addWidget(b);
    return b;
  };
  auto *select = button("LibSelect", 25);
  auto *create = button("LibCreate", 26);
  create->setToolTip(GetMessageText(5, 8001, 276));
  buttons->addStretch(1);
  keyGrid->addLayout(buttons, row, 0, 1, 2);
  FSelect = select;
  FCreate = create;
  QObject::connect(create, &QPushButton::clicked, &FForm, [this] { FForm.LibCreateClick(); });

  auto [values, valuesGrid] = group(77);
  const auto edit = [&](const char *part, int caption, int at, QLabel *&captionLabel) {
    captionLabel = label(values, valuesGrid, Name("Label", part), CableText(caption), at, 0);
    auto *e = new QLineEdit(values);
    e->setObjectName(Name("DBEdit", part));
    captionLabel->setBuddy(e);
    valuesGrid->addWidget(e, at, 1);
    // textEdited is sent for typing and not for setText, so filling the edits does not mark the
    // form as changed.
    QObject::connect(e, &QLineEdit::textEdited, &FForm, [this] { FForm.MarkChanged(); });
    return e;
  };
  FCircuits = edit("NumCcts", 0, 0, FCircuitsCaption);
  FLength = edit("Length", 1, 1, FLengthCaption);

  auto *ratings = new QGroupBox(CableText(80), dataPage);
  ratings->setObjectName(Name("RadioGroup_RatSel"));
  auto *ratingLayout = new QHBoxLayout(ratings);
  for (int item = 0; item < 3; ++item) {
    auto *radio = new QRadioButton(CableText(74 + item), ratings);
    radio->setObjectName(Name("RadioButton", "Rating") + QString::number(item + 1));
    ratingLayout->addWidget(radio);
    FRatingButtons.push_back(radio);
    // toggled is also sent by setChecked and for the button being released. FShowing filters out
    // the first and the test of on the second, so one choice marks one change.
    QObject::connect(radio, &QRadioButton::toggled, &FForm, [this, item](bool on) {
      if (!on || FShowing)
        return;
      // The rating is stored at once as 1 to 3, unlike the circuits and length, which TakeEdits
      // collects.
      FValues.Int[2] = item + 1;
      FForm.MarkChanged();
    });
  }
  layout->addWidget(ratings);
  FRatings = ratings;

  auto [rated, ratedGrid] = group(79);
  auto [impedance, impedanceGrid] = group(81);
  label(impedance, impedanceGrid, Name("Label", "CableConvind"), CableText(6), 0, 0);
  FConvind = new QComboBox(impedance);
  FConvind->setObjectName(Name("ComboBox", "CableConvind"));
  for (int item = 70; item <= 73; ++item)
    FConvind->addItem(CableText(item));
  // Shown only: a Tag of 100 or more marks a display combo.
  FConvind->setProperty("Tag", 100);
  FConvind->setEnabled(false);
  impedanceGrid->addWidget(FConvind, 0, 1);
  layout->addStretch(1);
  auto *zeroGrid = new QGridLayout(zeroPage);
  // The impedance rows start at 1 because the conversion indicator takes row 0. Entry 5, CableX,
  // thus lands in row 2 of that box, and entry 7, CableRz, in row 0 of the zero-sequence page.
  int ratedRow = 0, impedanceRow = 1, zeroRow = 0;
  for (int i = 0; i < int(std::size(CableValues)); ++i) {
    const TCableValue &v = CableValues[i];
    QWidget *parent = i < FirstImpedanceValue ? rated : i < ZeroSequenceValues ? impedance : zeroPage;
    QGridLayout *grid = i < FirstImpedanceValue ? ratedGrid : i < ZeroSequenceValues ? impedanceGrid : zeroGrid;
    int &at = i < FirstImpedanceValue ? ratedRow : i < ZeroSequenceValues ? impedanceRow : zeroRow;
    label(parent, grid, Name("Label", v.Part), v.Caption ? CableText(v.Caption) : QString(), at, 0);
    // Appended in the order of CableValues, since ShowKey uses one index for both.
    FValueLabels.push_back(label(parent, grid, Name("Label", v.Part) + QStringLiteral("_val"), QString(), at++, 1));
  }
  // The empty row below the last takes the spare height and holds the values at the top.
  zeroGrid->setRowStretch(zeroRow, 1);
  // Finds the caption labels by name through the form, so it has to come after they are created
  // and placed under the form.
  SetImpedanceCaptions(0);
  QObject::connect(select, &QPushButton::clicked, &FForm, [this] { SelectKey(); });
}

QWidget *TEmbeddedCable::BuildSheet(QTabWidget &pageControl, int index) {
  auto *sheet = new QWidget;
  sheet->setObjectName(QStringLiteral("TabSheet2"));
  // The sheet joins the page control before BuildPages runs, because the labels made there are
  // looked up from the form downwards.
  pageControl.insertTab(index, sheet, GetMessageText(5, 8001, 6));
  auto *layout = new QVBoxLayout(sheet);
  auto *tabs = new QTabBar(sheet);
  tabs->setObjectName(QStringLiteral("TabSet2"));
  tabs->addTab(GetMessageText(5, 8001, 2));
  tabs->addTab(GetMessageText(5, 8001, 9));
  auto *pages = new QStackedWidget(sheet);
  auto *data = new QWidget, *zero = new QWidget;
  pages->addWidget(data);
  pages->addWidget(zero);
  layout->addWidget(tabs);
  layout->addWidget(pages);
  BuildPages(data, zero);
  QObject::connect(tabs, &QTabBar::currentChanged, pages, &QStackedWidget::setCurrentIndex);
  // Also turns back to the first tab, where the edits and the select button are. The page control
  // is captured by reference and must live as long as this callback.
  OnShowPage = [&pageControl, sheet, tabs] {
    pageControl.setCurrentWidget(sheet);
    tabs->setCurrentIndex(0);
  };
  return sheet;
}

// IntValue counts from 1 and the Int array from 0, so IntValue(1) is Int[0]. Text that is not a
// number gives 0.
int TEmbeddedCable::Circuits() const { return FCircuits ? FCircuits->text().toInt() : FValues.IntValue(1); }
double TEmbeddedCable::Length() const { return FLength ? FLength->text().toDouble() : FValues.RealValue(1); }

void TEmbeddedCable::Reset() {
  FState = TChildState::Absent;
  FValues = {};
  FLibraryNo = 0;
  FKeyCode = 0;
  FKeyName.clear();
  ShowValues();
}

void TEmbeddedCable::Load(TTable &search, int seqNo) {
  Reset();
  // Looks for the live row first, then for any row with this type and number, which finds a
  // removed cable. With neither, the cable stays absent as Reset left it.
  const bool live = search.FindKey({FTypecode, seqNo, 0, 0});
  if (!live && !search.FindKey({FTypecode, seqNo}))
    return;
  // A live key is not enough: the record must also be active, otherwise the cable is loaded as
  // removed.
  const bool active = live && IsElementRecordActive(QString(WorkingDBAlias), search.TableName(), FTypecode, seqNo);
  FState = SavedChildState(active ? 0 : -1);
  FValues.Read(search);
  FLibraryNo = search.FieldByName(QStringLiteral("KEY1LIB")).AsInteger();
  FKeyCode = search.FieldByName(QStringLiteral("KEY1CODE")).AsInteger();
  FKeyName = search.FieldByName(QStringLiteral("LIBKEY1")).AsString();
  ShowValues();
}

bool TEmbeddedCable::DocRow(TDocTableRow &row) const {
  return ChildDocTableRow(row, FTypecode, FState, FLibraryNo, FKeyCode);
}

// Returns whether the state changed; asking for the state it already has leaves the values alone.
bool TEmbeddedCable::SetPresent(bool present) {
  const TChildState before = FState;
  FState = ChildStateAfter(FState, present);
  if (FState == before)
    return false;
  if (present) {
    // Switching the cable on starts from the cable defaults, or from empty values when there are
    // none, and without a key. A removed cable that is ticked again therefore does not get its
    // earlier values back.
    FValues = {};
    if (TTable *defaults = FForm.LocateElementDefaults(tcCable, 0))
      FValues.Read(*defaults);
    FLibraryNo = 0;
    FKeyCode = 0;
    FKeyName.clear();
  }
  ShowValues();
  return true;
}

void TEmbeddedCable::CheckBoxClick() {
  if (!SetPresent(FCheckBox->isChecked()))
    return;
  FForm.MarkChanged();
  ShowKey();
  // Called for ticking and unticking alike, before the page is shown and the key dialog opens, so
  // the form is up to date by then.
  if (OnChanged)
    OnChanged();
  if (!Present())
    return;
  if (OnShowPage)
    OnShowPage();
  SelectKey();
}

void TEmbeddedCable::Copy(TDataSet &source, int sourceNetId) {
  // Starting from absent makes SetPresent see a change and load the defaults, over which the
  // source's values are then read.
  FState = TChildState::Absent;
  SetPresent(true);
  FValues.Read(source);
  TLibKeyRef key;
  // If the key cannot be transferred, the cable keeps no key, and Validated will ask for one.
  if (FForm.TransferLibraryKey(source, 1, sourceNetId, key)) {
    FLibraryNo = key.LibraryNo;
    FKeyCode = key.LibCode;
    FKeyName = key.KeyName;
  }
  // A cable removed in the source comes over removed: a row of its own, the box unticked.
  if (source.FieldByName(QStringLiteral("RECTYPE")).AsInteger() != 0)
    FState = TChildState::Removed;
  ShowValues();
}

void TEmbeddedCable::SelectKey() {
  try {
    TLibKeyRef key;
    // Cancelling leaves the present key and the form's changed mark untouched.
    if (!FForm.ChooseLibraryKey(&LibKeySelClass<TFrm_LibKeySelCable>, key))
      return;
    FLibraryNo = key.LibraryNo;
    FKeyCode = key.LibCode;
    FKeyName = key.KeyName;
    FForm.MarkChanged();
    // The key is shown before it is checked, so the user sees which one the message is about. A
    // refused key stays selected here, and Validated checks it again.
    ShowKey();
    if (OnChanged)
      OnChanged();
    LibraryValidated();
  } catch (const std::exception &e) {
    ShowErrorMessage(MessageOf(e));
  }
}

void TEmbeddedCable::ClearKeyValues() {
  for (QLabel *l : FValueLabels)
    l->clear();
}

void TEmbeddedCable::ShowKey() {
  // No value labels means the pages were never built, so there is nothing to fill.
  if (!FValueLabels.size())
    return;
  // The old figures go first, so that an absent or missing key does not leave the previous key's
  // values on display.
  ClearKeyValues();
  const auto text = [this](const char *part, const QString &value, const QColor &colour) {
    if (auto *l = FForm.findChild<QLabel *>(Name("Label", part) + QStringLiteral("_val")))
      TElementMainForm::ShowText(l, value, colour);
  };
  if (FLibraryNo == 0 || FKeyCode == 0) {
    text("LibKey", GetMessageText(5, 8001, 38), Qt::blue);
    text("LibDesc", QString(), Qt::blue);
    text("LibSource", QString(), Qt::blue);
    return;
  }
  try {
    TLibDBTables &tables = FForm.LocateLibraryKey(FLibraryNo, FKeyCode);
    TTable &data = tables.DataTable();
    const QColor colour = TElementMainForm::LibraryKeyColour(tables.KeyTable(), data);
    // Doubles the ampersand, Qt's way of writing a literal one where a mnemonic could be read: A&B
    // becomes A&&B.
    const auto shown = [](const QString &s) { return QString(s).replace(QLatin1String("&"), QLatin1String("&&")); };
    text("LibSource", tables.LibraryName(), colour);
    text("LibKey", shown(tables.KeyTable().FieldByName(QStringLiteral("KEYNAME")).AsString()), colour);
    text("LibDesc", shown(tables.KeyTable().FieldByName(QStringLiteral("DESCRIPTION")).AsString()), colour);
    for (size_t i = 0; i < std::size(CableValues); ++i)
      TElementMainForm::ShowValue(FValueLabels[i], colour,
                                  data.FieldByName(QLatin1String(CableValues[i].Column)).AsFloat());
    // The units of length and the wording for the parallel count depend on the key, so these
    // captions change with it.
    FLengthCaption->setText(GetLengthCaption(int(data.FieldByName(QStringLiteral("REALVAL17")).AsFloat())));
    FCircuitsCaption->setText(GetParallelCountCaption(int(data.FieldByName(QStringLiteral("REALVAL15")).AsFloat())));
    // Stored from 1, while the combo and the caption table count from 0. A stored 3 becomes 2,
    // which is per unit, and R then takes message 11.
    const int convind = data.FieldByName(QStringLiteral("INTVAL1")).AsInteger() - 1;
    FConvind->setCurrentIndex(convind);
    SetImpedanceCaptions(convind);
  } catch (const ELibraryKeyMissing &) {
    ShowInfoMessage(GetMessageText(5, 8001, 35));
  }
}

void TEmbeddedCable::SetImpedanceCaptions(int convind) {
  // An indicator outside the table leaves the captions as they are. For index 1, the label CableX
  // gets message 21.
  if (convind < 0 || convind > 3)
    return;
  for (int i = 0; i < 6; ++i)
    if (auto *l = FForm.findChild<QLabel *>(Name("Label", CableValues[FirstImpedanceValue + i].Part)))
      l->setText(CableText(ImpedanceCaptions[convind][i]));
}

bool TEmbeddedCable::Refuse(QWidget *control, const QString &message) {
  // The page comes forward first, so that the control given the focus is visible behind the
  // message.
  if (OnShowPage)
    OnShowPage();
  if (control && control->isEnabled())
    control->setFocus();
  ShowInfoMessage(message);
  return false;
}

bool TEmbeddedCable::Validated() {
  // The typed values are checked first, then that a key is chosen, and last the key itself, since
  // LibraryValidated has to look it up.
  if (!DataValidated())
    return false;
  if (FLibraryNo == 0 || FKeyCode == 0 || FKeyName.trimmed().isEmpty()) {
    int count = 0;
    return Refuse(FSelect, FormatMessageText(5, 8001, 30, {GetMessageText(5, 8020, 3)}, count));
  }
  return LibraryValidated();
}

bool TEmbeddedCable::DataValidated() {
  int count = 0;
  bool readable = false;
  // Reads the edits directly, so BuildPages must have been called.
  const int circuits = FCircuits->text().toInt(&readable);
  // Accepts 1 to 999; the message gives the limits 0 and 1000, both excluded.
  if (!readable || circuits < 1 || circuits > 999)
    return Refuse(FCircuits, FormatMessageText(5, 8001, 18, {StripAmpersands(CableText(0)), QStringLiteral("0"),
                                                             QStringLiteral("1000")},
                                               count));
  const double length = FLength->text().toDouble(&readable);
  if (!readable || !(length > 0))
    return Refuse(FLength, FormatMessageText(5, 8001, 17, {StripAmpersands(CableText(1)), QStringLiteral("0")}, count));
  if (Rating() < 1 || Rating() > 3)
    return Refuse(FRatings, CableText(82));
  return true;
}

bool TEmbeddedCable::LibraryValidated() {
  int count = 0;
  TLibDBTables *tables = nullptr;
  try {
    // A lookup that fails for whatever reason is turned into a refusal at the select button.
    tables = &FForm.LocateLibraryKey(FLibraryNo, FKeyCode);
  } catch (const std::exception &) {
    return Refuse(FSelect, FormatMessageText(5, 8001, 37, {GetMessageText(5, 8020, 3)}, count));
  }
  TTable &data = tables->DataTable();
  const int convind = data.FieldByName(QStringLiteral("INTVAL1")).AsInteger();
  const double cableKV = data.FieldByName(QStringLiteral("REALVAL4")).AsFloat();
  const double r = data.FieldByName(QStringLiteral("REALVAL5")).AsFloat();
  const double x = data.FieldByName(QStringLiteral("REALVAL6")).AsFloat();
  TTable &search = *FForm.SearchTable();
  // FBusbar must hold the busbar's number before this is called, as the cable's rating is compared
  // with that busbar's voltage.
  if (!search.FindKey({tcBusbar, FBusbar}))
    return Refuse(FSelect, FormatMessageText(5, 8001, 36, {GetMessageText(5, 8020, 1)}, count));
  const double busbarKV = search.FieldByName(QStringLiteral("REALVAL1")).AsFloat();
  // The cable may be rated above the busbar or equal to it, and FloatsEqual keeps a rounding
  // difference from counting as below. At a 33 kV busbar a 33 kV cable passes and an 11 kV one is
  // refused.
  if (cableKV < busbarKV && !FloatsEqual(cableKV, busbarKV, 0))
    return Refuse(FSelect, FormatMessageText(5, 8001, 31, {GetMessageText(5, 8020, 3)}, count));
  // The length goes into the test together with the key's R and X, so a key accepted for one
  // length has to be checked again for another.
  if (!FForm.BranchImpedanceOkay(convind, 1, r, x, cableKV, Length()))
    return Refuse(FSelect, FormatMessageText(5, 8001, 39, {FormValueText(NegligibleImpedance)}, count));
  return true;
}

void TEmbeddedCable::Write(TTable &table, int seqNo, std::vector<std::pair<int, int>> &newRows) {
  // A removed cable that has a row is still written, with its record type saying so; one without a
  // row leaves the table alone.
  if (!ChildHasRow(FState))
    return;
  TakeEdits();
  // The same two lookups as in Load, so a removed row is found and used again rather than a second
  // one added.
  if (table.FindKey({FTypecode, seqNo, 0, 0}) || table.FindKey({FTypecode, seqNo})) {
    table.Edit();
  } else {
    table.Append();
    FForm.InitNewRecord(table, FTypecode, seqNo);
    table.FieldByName(QStringLiteral("PARENTTC")).SetAsInteger(FParentTypecode);
    // The cable's row has the same sequence number as its parent and differs from it by typecode.
    table.FieldByName(QStringLiteral("PARENTSEQ")).SetAsInteger(seqNo);
    // Only appended rows are reported, so the caller can tell them from the edited ones.
    newRows.emplace_back(FTypecode, seqNo);
  }
  FValues.Write(table);
  table.FieldByName(QStringLiteral("RECTYPE")).SetAsInteger(ChildRecType(FState));
  table.FieldByName(QStringLiteral("LIBKEY1")).SetAsString(FKeyName);
  table.FieldByName(QStringLiteral("KEY1LIB")).SetAsInteger(FLibraryNo);
  table.FieldByName(QStringLiteral("KEY1CODE")).SetAsInteger(FKeyCode);
  table.FieldByName(QStringLiteral("CONTROL")).SetAsInteger(1);
  table.Post();
}

void TEmbeddedCable::SetReadOnly(bool readOnly) {
  // The tests for null allow a form that made no pages or no check box. The edits become
  // read-only, not disabled, so their text can still be selected.
  for (QLineEdit *edit : {FCircuits, FLength})
    if (edit)
      edit->setReadOnly(readOnly);
  for (QWidget *w : {static_cast<QWidget *>(FCheckBox), FSelect, FRatings})
    if (w)
      w->setEnabled(!readOnly);
  if (FCreate)
    FCreate->setEnabled(!readOnly && TElementMainForm::LibraryManagerAvailable());
}

// The leading 1 or 0 makes ticking or unticking count as a change. While the cable is absent
// nothing else is compared. A 32-bit key code fits a double exactly.
std::vector<double> TEmbeddedCable::Snapshot() const {
  if (!Present())
    return {0};
  return {1, double(Circuits()), double(Rating()), double(FKeyCode), Length()};
}

void TEmbeddedCable::ShowValues() {
  // Set while the buttons are changed, because their toggled handler would otherwise store a
  // rating and mark the form as changed.
  FShowing = true;
  if (FCheckBox)
    FCheckBox->setChecked(Present());
  if (FCircuits)
    FCircuits->setText(FValues.Int[0].isNull() ? QString() : QString::number(FValues.IntValue(1)));
  if (FLength)
    FLength->setText(FValues.Real[0].isNull() ? QString() : FormValueText(FValues.RealValue(1)));
  for (size_t i = 0; i < FRatingButtons.size(); ++i) {
    // Unticking all needs the group's exclusivity off.
    FRatingButtons[i]->setAutoExclusive(false);
    FRatingButtons[i]->setChecked(int(i) + 1 == Rating());
    FRatingButtons[i]->setAutoExclusive(true);
  }
  FShowing = false;
}

// Brings the typed circuits and length into the stored values before they are written. Blank or
// unreadable text becomes 0, and without controls the stored values stay.
void TEmbeddedCable::TakeEdits() {
  if (FCircuits)
    FValues.Int[0] = FCircuits->text().toInt();
  if (FLength)
    FValues.Real[0] = FLength->text().toDouble();
}
