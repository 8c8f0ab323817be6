/*
 * Builds the dialogs that view, add and edit the definition of a user-defined field. The base form
 * holds its own copy of the definition and loads it into the controls whenever it is shown, so the
 * copy must be filled before that. On OK the add and edit form reads the controls back into the
 * copy and passes it to the manager, which leaves the manager's definition alone if the user
 * cancels. The chosen type selects a page of settings, and the validation kind decides which limit
 * edits can be used.
 */
#include "network/forms/UserDefinedFieldForm.h"

#include "components/FormStatePersist.h"
#include "components/ValidatedEdits.h"
#include "components/foundation/NumericRanges.h"
#include "foundation/MessageBoxes.h"
#include "foundation/MessageTable.h"
#include "foundation/Utils.h"
#include "network/UserDefinedFields.h"
#include "platform/tables/Database.h"
#include "platform/tables/Field.h"
#include "platform/tables/Query.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

const QString FormCaption = QStringLiteral("User-defined Field");

// The texts of the validation kinds, by their stored index; which limits a kind has decides
// which value edits it enables.
const char *const ValidationTexts[NumericEditValidationCount] = {
    "None",
    "Between Min. & Max.",
    "Between or Equal to Min. & Max.",
    "Greater than Min. and Less than or Equal to Max.",
    "Greater than or Equal to Min. and Less than Max.",
    "Greater than Min.",
    "Greater than or Equal to Min.",
    "Less than Max.",
    "Less than or Equal to Max.",
};

// The combo index is stored as the field type, so this order must match both the type values and
// the order of the pages: 1 is floating point, 2 integer and 3 string.
const char *const FieldTypeItems[] = {"Please Select...", "Floating Point Number", "Integer Number", "String"};

// The units offered: the catalogue's texts of this type and context above this number.
constexpr int UnitsMessageType = 5;
constexpr int UnitsMessageContext = 8036;
// Messages 1 and 2 of the same type and context are the questions ReplaceInManager asks; the lower
// bound keeps them out of the list of units.
constexpr int FirstUnitsMessage = 50;

// Makes UdfNotSet the blank value of the edit, so that a limit or length that was not given still
// has a number to be stored as.
template <class TEdit> TEdit *BlankableEdit(QWidget *parent, const char *name) {
  auto *edit = new TEdit(parent);
  edit->setObjectName(QLatin1String(name));
  edit->SetBlankValue(UdfNotSet);
  edit->SetHasBlankValue(true);
  return edit;
}

// Each call appends its page to the stack, so the order of the calls fixes the page indexes.
QWidget *Page(QStackedWidget *stack, const char *name) {
  auto *page = new QWidget(stack);
  page->setObjectName(QLatin1String(name));
  stack->addWidget(page);
  return page;
}

// Disabling an edit also discards its number, so a limit that the validation kind does not use is
// not kept. Enabling the edit again does not bring the number back.
template <class TEdit> void SetEnabledOrBlank(TEdit *edit, bool enabled) {
  edit->setEnabled(enabled);
  if (!enabled)
    edit->SetValue(UdfNotSet);
}

} // namespace

TFrm_UserDefinedField::TFrm_UserDefinedField(QWidget *AOwner)
    : QDialog(AOwner, Qt::Tool), FField(std::make_unique<TUserDefinedField>()) {
  setObjectName(QStringLiteral("Frm_UserDefinedField"));
  setWindowTitle(FormCaption);
  FormCreate();
}

// Defined here because the header only declares TUserDefinedField, and the unique_ptr needs the
// complete type to delete it.
TFrm_UserDefinedField::~TFrm_UserDefinedField() = default;

// The order matters: the pages come before the edits placed on them, the grids before
// MoveSharedControls, and the signals are connected last so that filling the combos does not call
// handlers on a half-built form.
void TFrm_UserDefinedField::FormCreate() {
  Ed_Caption = new QLineEdit(this);
  Ed_Caption->setObjectName(QStringLiteral("Ed_Caption"));
  Ed_Caption->setMaxLength(UdfCaptionMax);
  Ed_Caption->setToolTip(QStringLiteral("Enter the caption for the field (max. %1 chars)").arg(UdfCaptionMax));
  Cbo_Type = new QComboBox(this);
  Cbo_Type->setObjectName(QStringLiteral("Cbo_Type"));
  for (const char *item : FieldTypeItems)
    Cbo_Type->addItem(QLatin1String(item));

  // Index n of the pages is field type n; "Please Select..." shows the empty page.
  PageControl1 = new QStackedWidget(this);
  PageControl1->setObjectName(QStringLiteral("PageControl1"));
  // The empty page has to be added first, so that it gets index 0 and the real types start at 1.
  Page(PageControl1, "Tab_None");
  Tab_FloatProperties = Page(PageControl1, "Tab_FloatProperties");
  Tab_IntegerProperties = Page(PageControl1, "Tab_IntegerProperties");
  Tab_StringProperties = Page(PageControl1, "Tab_StringProperties");

  Ed_MaxChar = BlankableEdit<TqvIntegerEdit>(Tab_StringProperties, "Ed_MaxChar");
  Ed_MaxChar->SetMinValue(1);
  Ed_MaxChar->SetMaxValue(UdfMaxCharsLimit);
  Ed_MaxChar->SetValidation(nvBetweenOrEquMinMax);
  auto *stringLayout = new QFormLayout(Tab_StringProperties);
  stringLayout->addRow(QStringLiteral("Maximum number of characters (1 to %1):").arg(UdfMaxCharsLimit), Ed_MaxChar);

  Chk_AllowNegative = new QCheckBox(QStringLiteral("Allow Negative Numbers"), this);
  Chk_AllowNegative->setObjectName(QStringLiteral("Chk_AllowNegative"));
  Lab_Validation = new QLabel(QStringLiteral("Validation:"), this);
  Lab_Validation->setObjectName(QStringLiteral("Lab_Validation"));
  Cbo_Validation = new QComboBox(this);
  Cbo_Validation->setObjectName(QStringLiteral("Cbo_Validation"));
  for (const char *text : ValidationTexts)
    Cbo_Validation->addItem(QLatin1String(text));
  Lab_MaxVal = new QLabel(QStringLiteral("Max. Value:"), this);
  Lab_MaxVal->setObjectName(QStringLiteral("Lab_MaxVal"));
  Lab_MinVal = new QLabel(QStringLiteral("Min. Value:"), this);
  Lab_MinVal->setObjectName(QStringLiteral("Lab_MinVal"));
  Ed_IntMaxVal = BlankableEdit<TqvIntegerEdit>(Tab_IntegerProperties, "Ed_IntMaxVal");
  Ed_IntMinVal = BlankableEdit<TqvIntegerEdit>(Tab_IntegerProperties, "Ed_IntMinVal");
  Ed_FloatMaxVal = BlankableEdit<TqvFloatEdit>(Tab_FloatProperties, "Ed_FloatMaxVal");
  Ed_FloatMinVal = BlankableEdit<TqvFloatEdit>(Tab_FloatProperties, "Ed_FloatMinVal");
  // The edits go into column 1 of rows 2 and 3. Rows 0 and 1 and the label cells of column 0 stay
  // free for the controls that MoveSharedControls brings in.
  const std::pair<QWidget *, std::pair<QWidget *, QWidget *>> numericPages[] = {
      {Tab_IntegerProperties, {Ed_IntMaxVal, Ed_IntMinVal}}, {Tab_FloatProperties, {Ed_FloatMaxVal, Ed_FloatMinVal}}};
  for (const auto &[page, edits] : numericPages) {
    auto *grid = new QGridLayout(page);
    grid->addWidget(edits.first, 2, 1);
    grid->addWidget(edits.second, 3, 1);
    grid->setRowStretch(4, 1);
  }
  // Gives the shared controls a first place in a layout; they move on when the type changes.
  MoveSharedControls(Tab_IntegerProperties);

  Chk_Required = new QCheckBox(QStringLiteral("Value will be required."), this);
  Chk_Required->setObjectName(QStringLiteral("Chk_Required"));
  Ed_Symbol = new QLineEdit(this);
  Ed_Symbol->setObjectName(QStringLiteral("Ed_Symbol"));
  Ed_Symbol->setMaxLength(UdfSymbolMax);
  Ed_Symbol->setToolTip(QStringLiteral("Enter a symbol for the field  (max. %1 chars)").arg(UdfSymbolMax));
  Cbo_Units = new QComboBox(this);
  Cbo_Units->setObjectName(QStringLiteral("Cbo_Units"));
  Cbo_Units->setEditable(true);
  // A unit typed by the user is kept as the combo's text but is not added to the list.
  Cbo_Units->setInsertPolicy(QComboBox::NoInsert);
  Cbo_Units->lineEdit()->setMaxLength(UdfUnitsMax);
  Cbo_Units->setToolTip(QStringLiteral("Enter the units for the field  (max. %1 chars)").arg(UdfUnitsMax));
  FillUnits();
  But_Cancel = new QPushButton(QStringLiteral("&Cancel"), this);
  But_Cancel->setObjectName(QStringLiteral("But_Cancel"));

  auto *top = new QFormLayout;
  top->addRow(QStringLiteral("Caption:"), Ed_Caption);
  top->addRow(QStringLiteral("Type:"), Cbo_Type);
  auto *bottom = new QFormLayout;
  bottom->addRow(Chk_Required);
  bottom->addRow(QStringLiteral("Symbol:"), Ed_Symbol);
  bottom->addRow(QStringLiteral("Units:"), Cbo_Units);
  auto *buttons = new QHBoxLayout;
  buttons->setObjectName(QStringLiteral("Lay_Buttons"));
  buttons->addStretch();
  buttons->addWidget(But_Cancel);
  // The definition's controls, which the view form disables as one.
  Pan_Definition = new QWidget(this);
  Pan_Definition->setObjectName(QStringLiteral("Pan_Definition"));
  auto *definition = new QVBoxLayout(Pan_Definition);
  definition->setContentsMargins(0, 0, 0, 0);
  definition->addLayout(top);
  definition->addWidget(PageControl1);
  definition->addLayout(bottom);
  auto *layout = new QVBoxLayout(this);
  layout->addWidget(Pan_Definition);
  layout->addLayout(buttons);
  // The dialog takes the size its contents ask for and cannot be resized by the user, so the
  // persisted state below is told to leave the size out.
  layout->setSizeConstraint(QLayout::SetFixedSize);

  connect(Cbo_Type, &QComboBox::currentIndexChanged, this, &TFrm_UserDefinedField::Cbo_TypeChange);
  connect(Chk_AllowNegative, &QCheckBox::clicked, this, &TFrm_UserDefinedField::Chk_AllowNegativeClick);
  connect(Cbo_Validation, &QComboBox::currentIndexChanged, this, &TFrm_UserDefinedField::Cbo_ValidationChange);
  connect(But_Cancel, &QPushButton::clicked, this, &QDialog::reject);
  // Index 0 was selected while the combo was being filled, before the connection existed, so the
  // matching page is set by hand.
  Cbo_TypeChange();

  auto *persist = new TFormStatePersist(this);
  persist->AutoCenterInOwner = true;
  persist->Resize = false;
  persist->Loaded();
}

// Appends to the combo without clearing it, so it is meant to run once, from FormCreate.
void TFrm_UserDefinedField::FillUnits() {
  TQuery query{TDatabase(GetConfigurationFolder())};
  query.SetSQL(QStringList{QStringLiteral("SELECT MESSAGE FROM messages.db"), QStringLiteral("WHERE (MESSAGE_TYPE=:MsgType)"),
                           QStringLiteral("AND (MESSAGE_CONTEXT=:MsgContext) AND (MESSAGE_ID>:FirstId)")});
  query.ParamByName(QStringLiteral("MsgType")).SetAsInteger(UnitsMessageType);
  query.ParamByName(QStringLiteral("MsgContext")).SetAsInteger(UnitsMessageContext);
  query.ParamByName(QStringLiteral("FirstId")).SetAsInteger(FirstUnitsMessage);
  query.Open();
  QStringList units;
  for (query.First(); !query.Eof(); query.Next())
    units << query.FieldByName(QStringLiteral("MESSAGE")).AsString();
  // The query gives no order, so the texts are sorted here. Ignoring case puts "kA" before "MW",
  // where a plain comparison would put all capitals first.
  std::sort(units.begin(), units.end(),
            [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
  Cbo_Units->addItems(units);
}

// Changes only the form's copy; the controls follow when FormShow runs.
void TFrm_UserDefinedField::SetField(const TUserDefinedField &ADefinition) { *FField = ADefinition; }

void TFrm_UserDefinedField::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  FormShow();
}

// Loads the copy into the controls. The sign setting goes in before the limits, and the validation
// kind after them, because Cbo_ValidationChange blanks each limit that the kind does not use.
void TFrm_UserDefinedField::FormShow() {
  const TUserDefinedField &field = *FField;
  Ed_MaxChar->SetValue(field.MaxChars);
  Cbo_Type->setCurrentIndex(field.FieldType);
  // Called directly because setCurrentIndex signals only when the index changes, and the stored
  // type may already be selected.
  Cbo_TypeChange();
  Chk_AllowNegative->setChecked(field.AllowNegative);
  // setChecked does not emit clicked, so the limit edits would otherwise keep their earlier sign
  // setting.
  Chk_AllowNegativeClick();
  // Both pairs of edits are loaded from the same stored limits, whatever the type. The integer
  // pair is rounded to the nearest whole number, halves away from zero: 2.5 shows as 3 and -2.5 as
  // -3.
  Ed_IntMinVal->SetValue(int(std::lround(field.MinValue)));
  Ed_IntMaxVal->SetValue(int(std::lround(field.MaxValue)));
  Ed_FloatMinVal->SetValue(field.MinValue);
  Ed_FloatMaxVal->SetValue(field.MaxValue);
  // A stored kind beyond the known ones is shown as "None".
  Cbo_Validation->setCurrentIndex(field.Validation < NumericEditValidationCount ? field.Validation : 0);
  Cbo_ValidationChange();
  Chk_Required->setChecked(field.Required);
  Ed_Symbol->setText(field.Symbol);
  Cbo_Units->setCurrentText(field.Units);
  Ed_Caption->setText(field.Caption);
  Ed_Caption->setFocus();
}

void TFrm_UserDefinedField::Cbo_TypeChange() {
  // A combo with nothing selected reports -1, which is treated as "Please Select...".
  const int type = std::max(0, Cbo_Type->currentIndex());
  PageControl1->setCurrentIndex(type);
  if (type == ftUdfInteger)
    Tab_IntegerPropertiesShow();
  else if (type == ftUdfFloat)
    Tab_FloatPropertiesShow();
}

void TFrm_UserDefinedField::Tab_IntegerPropertiesShow() { MoveSharedControls(Tab_IntegerProperties); }

void TFrm_UserDefinedField::Tab_FloatPropertiesShow() { MoveSharedControls(Tab_FloatProperties); }

// There is one check box, one validation combo and one set of labels for both numeric pages, so
// their settings carry over when the user switches between integer and floating point.
void TFrm_UserDefinedField::MoveSharedControls(QWidget *APage) {
  // The cast relies on the page having a grid layout, which holds for the integer and float pages
  // only; the string page has a form layout.
  auto *grid = static_cast<QGridLayout *>(APage->layout());
  const std::pair<QWidget *, std::pair<int, int>> shared[] = {
      {Chk_AllowNegative, {0, 0}}, {Lab_Validation, {1, 0}}, {Lab_MaxVal, {2, 0}}, {Lab_MinVal, {3, 0}}};
  for (const auto &[control, cell] : shared) {
    // Takes the control out of the grid it is leaving. On the first call its parent is still the
    // dialog, which has no layout at that point, hence the second test.
    if (QWidget *holder = control->parentWidget(); holder && holder->layout())
      holder->layout()->removeWidget(control);
    // Adding to the grid also makes the page the control's parent. The check box spans both
    // columns, while the labels keep to column 0 beside the edits.
    grid->addWidget(control, cell.first, cell.second, 1, control == Chk_AllowNegative ? 2 : 1);
  }
  if (QWidget *holder = Cbo_Validation->parentWidget(); holder && holder->layout())
    holder->layout()->removeWidget(Cbo_Validation);
  grid->addWidget(Cbo_Validation, 1, 1);
}

// Sets both pairs of edits, so the choice already holds when the other numeric page is shown.
void TFrm_UserDefinedField::Chk_AllowNegativeClick() {
  const bool negative = Chk_AllowNegative->isChecked();
  Ed_IntMaxVal->SetAllowNegative(negative);
  Ed_IntMinVal->SetAllowNegative(negative);
  Ed_FloatMaxVal->SetAllowNegative(negative);
  Ed_FloatMinVal->SetAllowNegative(negative);
}

// Applies the kind to the edits of both pages, not just the visible one. For "Greater than Min."
// the maximum edits are disabled and blanked along with their label, and the minimum edits stay
// usable.
void TFrm_UserDefinedField::Cbo_ValidationChange() {
  const int kind = Cbo_Validation->currentIndex();
  const bool lower = ValidationHasLowerLimit(kind);
  const bool upper = ValidationHasUpperLimit(kind);
  SetEnabledOrBlank(Ed_IntMinVal, lower);
  SetEnabledOrBlank(Ed_FloatMinVal, lower);
  Lab_MinVal->setEnabled(lower);
  SetEnabledOrBlank(Ed_IntMaxVal, upper);
  SetEnabledOrBlank(Ed_FloatMaxVal, upper);
  Lab_MaxVal->setEnabled(upper);
}

// --- View ---

TFrm_UserDefinedFieldView::TFrm_UserDefinedFieldView(QWidget *AOwner) : TFrm_UserDefinedField(AOwner) {
  setObjectName(QStringLiteral("Frm_UserDefinedFieldView"));
  setWindowTitle(FormCaption + QStringLiteral(" [View]"));
  // Cancel lies outside this panel, so the form can still be closed with it.
  Pan_Definition->setEnabled(false);
}

// --- Add and edit ---

TFrm_UserDefinedFieldAddEdit::TFrm_UserDefinedFieldAddEdit(QWidget *AOwner) : TFrm_UserDefinedField(AOwner) {
  setObjectName(QStringLiteral("Frm_UserDefinedFieldAddEdit"));
  But_OK = new QPushButton(QStringLiteral("&OK"), this);
  But_OK->setObjectName(QStringLiteral("But_OK"));
  But_OK->setDefault(true);
  // The base form keeps no pointer to the button row, so it is found by its object name. Item 0 is
  // the stretch, which makes index 1 the place just left of Cancel.
  if (auto *buttons = findChild<QHBoxLayout *>(QStringLiteral("Lay_Buttons")))
    buttons->insertWidget(1, But_OK);
  connect(But_OK, &QPushButton::clicked, this, &TFrm_UserDefinedFieldAddEdit::But_OKClick);
}

bool TFrm_UserDefinedFieldAddEdit::Add(TUserDefinedFieldMgr &AManager, int ATypecode) {
  setWindowTitle(FormCaption + QStringLiteral(" [Add]"));
  FManager = &AManager;
  FEditing = false;
  // Has to be set before the dialog runs: no control shows the type code, and AddToManager needs
  // it to pick the tab order.
  Field().Typecode = ATypecode;
  return exec() == QDialog::Accepted;
}

// Also returns false, without showing the dialog, when the manager has no definition at this tab
// order.
bool TFrm_UserDefinedFieldAddEdit::Edit(TUserDefinedFieldMgr &AManager, int ATypecode, int ATabOrder) {
  setWindowTitle(FormCaption + QStringLiteral(" [Edit]"));
  FManager = &AManager;
  FEditing = true;
  const TUserDefinedField *stored = AManager.FindByTabOrder(ATypecode, ATabOrder);
  if (!stored)
    return false;
  // The user works on a copy, so cancelling leaves the stored definition as it was.
  SetField(*stored);
  return exec() == QDialog::Accepted;
}

// Typecode and TabOrder have no controls and keep the values they had, which is how
// ReplaceInManager finds the stored definition again.
void TFrm_UserDefinedFieldAddEdit::ReadControls() {
  TUserDefinedField &field = Field();
  field.Caption = Ed_Caption->text();
  field.FieldType = uint8_t(std::max(0, Cbo_Type->currentIndex()));
  field.Validation = uint8_t(std::max(0, Cbo_Validation->currentIndex()));
  field.AllowNegative = Chk_AllowNegative->isChecked();
  field.MaxChars = Ed_MaxChar->Value();
  // The definition has a single pair of limits, so only one pair of edits is read. For example, a
  // floating point field takes them from the float page, and the other types, strings included,
  // from the integer page.
  if (field.FieldType == ftUdfFloat) {
    field.MinValue = float(Ed_FloatMinVal->Value());
    field.MaxValue = float(Ed_FloatMaxVal->Value());
  } else {
    field.MinValue = float(Ed_IntMinVal->Value());
    field.MaxValue = float(Ed_IntMaxVal->Value());
  }
  field.Required = Chk_Required->isChecked();
  field.Symbol = Ed_Symbol->text();
  field.Units = Cbo_Units->currentText();
}

void TFrm_UserDefinedFieldAddEdit::AddToManager() {
  TUserDefinedField &field = Field();
  // The tab order is asked for at OK rather than when the dialog opens, and must be set before the
  // field is handed over.
  field.TabOrder = FManager->NextTabOrder(field.Typecode);
  FManager->AddField(field);
  accept();
}

void TFrm_UserDefinedFieldAddEdit::ReplaceInManager() {
  TUserDefinedField &field = Field();
  // Both checks work on the copy before the stored definition is touched; an Exception from either
  // ends up in But_OKClick.
  field.ValidateDefinition();
  FManager->CheckCaptionUnique(field);
  TUserDefinedField *stored = FManager->FindByTabOrder(field.Typecode, field.TabOrder);
  if (!stored)
    return;
  // A type change loses what the elements hold: a string's text, a real's decimals.
  const bool fromString = stored->FieldType == ftUdfString && field.FieldType != ftUdfString;
  // Other changes, such as integer to floating point or a number to a string, go through without a
  // question. The two cases exclude each other, so the user is asked at most once.
  const bool floatToInteger = stored->FieldType == ftUdfFloat && field.FieldType == ftUdfInteger;
  if (fromString && !ConfirmYesNo(GetMessageText(5, 8036, 1)))
    return;
  if (floatToInteger && !ConfirmYesNo(GetMessageText(5, 8036, 2)))
    return;
  // Reached only after any question was answered with yes; a no returns with the dialog still open
  // and the stored definition unchanged.
  stored->Assign(field);
  accept();
}

void TFrm_UserDefinedFieldAddEdit::But_OKClick() {
  if (!FManager)
    return;
  // An Exception raised while reading, checking or storing is shown as a message. accept has not
  // run by then, so the dialog stays open with the user's entries.
  try {
    ReadControls();
    if (FEditing)
      ReplaceInManager();
    else
      AddToManager();
  } catch (const Exception &e) {
    ShowErrorMessage(e.Message());
  }
}
