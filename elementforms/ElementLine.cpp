/*
 * Builds and runs the data form for a line between two busbars, and for other branch kinds that
 * pass their own TBranchKind to the second constructor. The constructor lays out two bound edits
 * and a set of read-only labels driven by one table, LineKeyValues. Loading, refreshing and
 * choosing a key go through UpdateLineLibraryFields, which fills those labels from the library row
 * and recaptions the impedances to suit the key's form. SpecificDataOkay checks the row against
 * its key and busbar, and NoteChanges asks for confirmation when the loaded snapshot no longer
 * matches.
 */
#include "elementforms/ElementLine.h"

#include "components/dataforms/FrmToolbar.h"
#include "engines/common/UnitDictionary.h"
#include "foundation/ElementTypes.h"
#include "foundation/LibDBTables.h"
#include "foundation/MessageBoxes.h"
#include "foundation/MessageTable.h"
#include "foundation/Utils.h"
#include "libraryforms/LibKeySelOther.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

constexpr int LineContext = 8009;

// A value of the line key shown on the form: the value label, its caption label, and what the
// unit dictionary says of it: a rating (with its caption) or an impedance (captioned by the
// key's impedance form).
struct TLineKeyValue {
  const char *Label;
  const char *Caption;
  const TQuantityUnit *Rating; // nullptr: an impedance
  TLineValue Impedance;
  // An impedance takes its column from form 1 whatever form the key uses, so the form alters only
  // the captions, not where the number is read.
  const char *Column() const { return Rating ? Rating->Column : LineImpedanceUnit(1, Impedance).Column; }
};

// Built once, on the first call, and shared by all forms of this type. The order matters twice:
// the constructor assigns grid rows by it, and FValueLabels is matched to it by index. A new entry
// among the first four would move the gap left for the impedance form's row.
const std::vector<TLineKeyValue> &LineKeyValues() {
  static const std::vector<TLineKeyValue> values{
      {"Label_kV_val", "Label_kV", &LineRatingUnits[3], {}},
      {"Label_kA1_val", "Label_kA1", &LineRatingUnits[0], {}},
      {"Label_kA2_val", "Label_kA2", &LineRatingUnits[1], {}},
      {"Label_kA3_val", "Label_kA3", &LineRatingUnits[2], {}},
      {"Label_R_val", "Label_R", nullptr, TLineValue::R},
      {"Label_X_val", "Label_X", nullptr, TLineValue::X},
      {"Label_B_val", "Label_B", nullptr, TLineValue::B},
      {"Label_Rz_val", "Label_Rz", nullptr, TLineValue::R0},
      {"Label_Xz_val", "Label_Xz", nullptr, TLineValue::X0},
      {"Label_Bz_val", "Label_Bz", nullptr, TLineValue::B0}};
  return values;
}

// A line's captions are the dictionary's; another kind's stand at the same numbers of its own
// context.
QString CatalogueText(const TCatalogueRef &ref, int context) { return GetMessageText(ref.Type, context, ref.Number); }


} // namespace

// Delegates to the general constructor with the plain line's kind, then names the form, so the
// name is set only once the whole layout exists.
TElementLineForm::TElementLineForm(TNetDiagWin *owner)
    : TElementLineForm(owner,
                       {LineContext, &LibKeySelClass<TFrm_LibKeySelOther_Line>, "Element_Data_Line", tcLine, 74, 2},
                       nullptr) {
  setObjectName(QStringLiteral("ElementLineForm"));
}

// Caption numbers are the same for each kind; the kind's message context decides which wording
// they give.
QString TElementLineForm::KindText(int number) const { return GetMessageText(5, FKind.MessageContext, number); }

TElementLineForm::TElementLineForm(TNetDiagWin *owner, const TBranchKind &kind, TWithstandCurveClass withstandCurveClass)
    : TElementMainForm(owner, withstandCurveClass), FKind(kind) {
  const auto LineText = [this](int number) { return KindText(number); };
  PageControl1->setTabText(0, GetMessageText(5, 8001, 2));
  TabSheet2 = new QWidget;
  TabSheet2->setObjectName(QStringLiteral("TabSheet2"));
  PageControl1->insertTab(1, TabSheet2, GetMessageText(5, 8001, 9));
  QWidget *page = KindLayout()->parentWidget();
  KindLayout()->addWidget(AddLibraryKeyPanel(page, QString()));

  auto *element = new QGridLayout;
  // Makes one caption and bound edit in the same grid row and returns the edit. The buddy link
  // lets a mnemonic in the caption move the focus to the edit.
  const auto edit = [&](const char *label, int caption, const char *name, const char *field, int row) {
    auto *l = new QLabel(LineText(caption), page);
    l->setObjectName(QLatin1String(label));
    auto *e = new TDBEdit(page);
    e->setObjectName(QLatin1String(name));
    e->SetDataSource(&DataSource1);
    e->SetDataField(QLatin1String(field));
    l->setBuddy(e);
    element->addWidget(l, row, 0);
    element->addWidget(e, row, 1);
    return e;
  };
  DBEdit_NumCcts = edit("Label_NumCcts", 0, "DBEdit_NumCcts", "INTVAL1", 0);
  DBEdit_Length = edit("Label_Length", 1, "DBEdit_Length", "REALVAL1", 1);
  KindLayout()->addLayout(element);

  auto *values = new QGridLayout;
  auto *zeroSequence = new QGroupBox(LineText(7), TabSheet2);
  zeroSequence->setObjectName(QStringLiteral("GroupBox_EF"));
  auto *zeroGrid = new QGridLayout(zeroSequence);
  (new QVBoxLayout(TabSheet2))->addWidget(zeroSequence);
  auto *convind = new QLabel(LineText(6), page);
  convind->setObjectName(QStringLiteral("Label_Convind"));
  ComboBox_Convind = new QComboBox(page);
  ComboBox_Convind->setObjectName(QStringLiteral("ComboBox_Convind"));
  for (int item = 0; item < 4; ++item)
    ComboBox_Convind->addItem(LineText(70 + item));
  // The impedance form sits in row 4, between the ratings in rows 0 to 3 and the impedances from
  // row 5 on.
  values->addWidget(convind, 4, 0);
  values->addWidget(ComboBox_Convind, 4, 1);
  int row = 0, zeroRow = 0;
  for (const TLineKeyValue &v : LineKeyValues()) {
    // The zero sequence values are told apart by their label name alone: Label_Rz_val contains
    // "z_val" and goes to the group on TabSheet2, Label_R_val does not and stays on the main page.
    const bool zero = QByteArray(v.Label).contains("z_val");
    QWidget *parent = zero ? static_cast<QWidget *>(zeroSequence) : page;
    // An impedance caption starts empty, because its text depends on the form;
    // SetImpedanceCaptions fills it later, finding the label by its object name.
    auto *caption = new QLabel(v.Rating ? CatalogueText(v.Rating->Label, FKind.MessageContext) : QString(), parent);
    caption->setObjectName(QLatin1String(v.Caption));
    auto *value = new QLabel(parent);
    value->setObjectName(QLatin1String(v.Label));
    // Pushed in table order, since UpdateLineLibraryFields pairs label i with entry i.
    FValueLabels.push_back(value);
    QGridLayout *grid = zero ? zeroGrid : values;
    // Skips row 4, taken by the impedance form. Three ratings after the voltage bring row to 4; R
    // then steps it to 5 and uses 5, X gets 6 and B gets 7. Zero sequence values count separately
    // from 0.
    const int r = zero ? zeroRow++ : (row == 4 ? ++row, row++ : row++);
    grid->addWidget(caption, r, 0);
    grid->addWidget(value, r, 1);
  }
  KindLayout()->addLayout(values);
  ComboBox_Convind->setCurrentIndex(0);
  // Must follow the loop above, which creates the caption labels it looks up by name.
  SetImpedanceCaptions(0);
  PageControl1->setCurrentWidget(TabSheet1);

  ConnectLibraryKeyPanel([this] { Button_LibSelectClick(); }, [this] {
    UpdateLineLibraryFields(TableElementData->FieldByName(QStringLiteral("KEY1LIB")).AsInteger(),
                            TableElementData->FieldByName(QStringLiteral("KEY1CODE")).AsInteger());
  });
}

TElementLineForm::~TElementLineForm() = default;

// Takes the zero-based combo item and turns it into the dictionary's one-based form. Items out of
// range are clamped, so -1, which a key with a stored form of 0 gives, is captioned as form 1.
// Ratings keep the captions they were built with.
void TElementLineForm::SetImpedanceCaptions(int item) {
  const int form = std::clamp(item, 0, LineImpedanceFormCount - 1) + 1;
  for (const TLineKeyValue &v : LineKeyValues())
    if (!v.Rating)
      SetControlText(QLatin1String(v.Caption), CatalogueText(LineImpedanceUnit(form, v.Impedance).Label, FKind.MessageContext));
}

// Stops at the first step that fails. The libraries have to be open before the kind's data is
// loaded, because the loading step reads the key's values from them.
bool TElementLineForm::LoadWindow() {
  if (!TElementMainForm::LoadWindow())
    return false;
  Toolbar()->SetHelpTopic(QLatin1String(FKind.HelpTopic));
  Toolbar()->SetManualPage(FKind.ManualPage);
  if (!OpenLibrariesForLoading())
    return false;
  return LoadKindData([this] {
    TTable &row = *TableElementData;
    UpdateLineLibraryFields(row.FieldByName(QStringLiteral("KEY1LIB")).AsInteger(),
                            row.FieldByName(QStringLiteral("KEY1CODE")).AsInteger());
    DBEdit_NumCcts->setReadOnly(EditMode() == ModeView);
    DBEdit_Length->setReadOnly(EditMode() == ModeView);
    // A new record takes both its busbars from the placement. Only ModeNew goes on to offer the
    // key selection; a new record made in another mode keeps the key its row already has.
    if (IsNewRecord()) {
      row.FieldByName(QStringLiteral("BUSBAR1")).SetAsInteger(Placement().Busbar);
      row.FieldByName(QStringLiteral("BUSBAR2")).SetAsInteger(Placement().Value2);
      if (EditMode() == ModeNew)
        ShowLibKeySelFormLater([this] { Button_LibSelectClick(); });
    }
    // The form belongs to the library key, so the combo only displays it and is never open to
    // editing here.
    ComboBox_Convind->setEnabled(false);
    DataSource1.DataChanged();
    // Comes last, after the busbars are written, with the same arguments NoteChanges passes to
    // SnapshotUnchanged; the two calls must stay in step.
    FillLibraryFields(FKind.SnapshotInts, 1, 1);
  });
}

// Shows the key's values in the labels, each from its own column. The callback then works on the
// key's data row: a stored INTVAL1 of 3 gives item 2, which selects the third combo entry and
// captions by form 3.
bool TElementLineForm::UpdateLineLibraryFields(int libraryIndex, int32_t code) {
  std::vector<TKeyValueLabel> values;
  for (size_t i = 0; i < LineKeyValues().size(); ++i)
    values.push_back({FValueLabels[i], LineKeyValues()[i].Column()});
  return ShowLibraryKeyValues(QStringLiteral("TElementLineForm.UpdateLineLibraryFields"), libraryIndex, code, values,
                              [this](TTable &data, const QColor &) {
                                const int item = data.FieldByName(QStringLiteral("INTVAL1")).AsInteger() - 1;
                                ComboBox_Convind->setCurrentIndex(std::clamp(item, 0, 3));
                                SetImpedanceCaptions(item);
                              });
}

// Once a key is chosen, its values are shown and its INTVAL2 is copied into the element's own row.
// The key is located again first, so that the field is read from the chosen key's row.
void TElementLineForm::Button_LibSelectClick() {
  SelectLibraryKeyClick(FKind.KeySelection, [this](int libraryNo, int32_t code) {
    UpdateLineLibraryFields(libraryNo, code);
    TLibDBTables &key = LocateLibraryKey(libraryNo, code);
    EditElementRow().FieldByName(QStringLiteral("INTVAL2")).SetAsInteger(key.DataTable().FieldByName(QStringLiteral("INTVAL2")).AsInteger());
  });
}

// The key's values stand in plain labels not bound to the row, so they are filled again from the
// row's key after the base class has refreshed.
void TElementLineForm::RefreshFormValues() {
  TElementMainForm::RefreshFormValues();
  UpdateLineLibraryFields(TableElementData->FieldByName(QStringLiteral("KEY1LIB")).AsInteger(),
                          TableElementData->FieldByName(QStringLiteral("KEY1CODE")).AsInteger());
}

bool TElementLineForm::Refuse(QWidget *control, const QString &message) {
  return RefuseOnPage(TabSheet1, control, message);
}

// Checks run from the row's own numbers to those needing the key and the busbar, and the first
// failure ends them. Each later check relies on the earlier ones: the key's data is read only once
// the key is found.
bool TElementLineForm::SpecificDataOkay() {
  TTable &row = *TableElementData;
  QWidget *select = findChild<QWidget *>(QStringLiteral("Button_LibSelect"));
  int count = 0;
  const int circuits = row.FieldByName(QStringLiteral("INTVAL1")).AsInteger();
  // Accepts 1 to 999; the message quotes 0 and 1000 as the excluded limits. The ampersand is
  // removed from the caption because it is a mnemonic mark, not text.
  if (circuits <= 0 || circuits >= 1000)
    return Refuse(DBEdit_NumCcts,
                  FormatMessageText(5, 8001, 18, {KindText(0).remove(QLatin1Char('&')), QStringLiteral("0"),
                                                 QStringLiteral("1000")},
                                    count));
  const double length = row.FieldByName(QStringLiteral("REALVAL1")).AsFloat();
  // Written as a negation so that a NaN length is refused along with zero and negative ones.
  if (!(length > 0))
    return Refuse(DBEdit_Length,
                  FormatMessageText(5, 8001, 17, {KindText(1).remove(QLatin1Char('&')), QStringLiteral("0")}, count));
  if (!HasLibraryKey(row))
    return Refuse(select, GetMessageText(5, 8001, 34));
  TLibDBTables *key = ElementKey();
  bool busbarFound = false;
  if (!key)
    return Refuse(select, GetMessageText(5, 8001, 35));
  TTable &data = key->DataTable();
  const double keyKV = data.FieldByName(QStringLiteral("REALVAL4")).AsFloat();
  // Compares the key's voltage with the first busbar only. The result means something only if
  // busbarFound is set, so that is tested first.
  const bool below = KeyBelowBusbarVoltage(keyKV, row.FieldByName(QStringLiteral("BUSBAR1")).AsInteger(), busbarFound);
  if (!busbarFound)
    return Refuse(nullptr, QStringLiteral("Busbar not found"));
  if (below)
    return Refuse(select, KindText(FKind.KeyBelowBusbarMessage));
  // The whole branch is judged, so the number of circuits and the length count as well as the
  // key's values. The limit appears in the message as 1e-05.
  if (!BranchImpedanceOkay(data.FieldByName(QStringLiteral("INTVAL1")).AsInteger(), circuits,
                           data.FieldByName(QStringLiteral("REALVAL5")).AsFloat(),
                           data.FieldByName(QStringLiteral("REALVAL6")).AsFloat(), keyKV, length))
    return Refuse(select, FormatMessageText(5, 8001, 39, {QString::number(0.00001, 'g', 15)}, count));
  return true;
}

bool TElementLineForm::NoteChanges() {
  // The question is asked only if the snapshot differs; declining it returns false before the base
  // class notes anything.
  if (!SnapshotUnchanged(FKind.SnapshotInts, 1, 1) && !ConfirmStateChange())
    return false;
  return TElementMainForm::NoteChanges();
}
