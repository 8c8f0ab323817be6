/*
 * Runs the edit form of a tap changer, whose data sit in one row of TableElementData. The
 * constructor builds the controls and binds the four number edits to REALVAL fields, while the
 * compensation indicator and the controlled busbar reach the row through code here. The tap range
 * is not edited: it is read from the library key named by KEY1LIB and KEY1CODE and shown in plain
 * labels. FLoading tells filling the form from a user's edit, so ComboBox_CompIndChange can serve
 * both without writing to the row during a load.
 */
#include "elementforms/ElementTapChanger.h"

#include "components/dataforms/FrmToolbar.h"
#include "foundation/ElementTypes.h"
#include "foundation/LibDBTables.h"
#include "foundation/MessageBoxes.h"
#include "foundation/MessageTable.h"
#include "foundation/Utils.h"
#include "libraryforms/LibKeySelOther.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"

#include <QComboBox>
#include <QScopeGuard>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>

#include <cmath>

namespace {

constexpr int TapContext = 8013;
constexpr int TapManualPage = 5;

QString TapText(int number) { return GetMessageText(5, TapContext, number); }
QString Plain(QString text) { return text.remove(QLatin1Char('&')); }

// The captions of the compensation R and X by indicator; indicator 0 has none.
struct TCompensationCaptions {
  // Message numbers within TapContext, not electrical values.
  int R, X;
};
// Indexed by the combo's item position, which is also the number stored in INTVAL3, so reordering
// the entries would change the meaning of stored rows. Indicator 2 gives captions 43 and 44.
constexpr TCompensationCaptions CompensationCaptions[] = {{0, 0}, {30, 31}, {43, 44}, {46, 47}};
// Sets both the number of combo items and the range accepted by ComboBox_CompIndChange. A further
// entry also needs an item text at message 20 plus its index.
constexpr int CompensationIndicators = int(std::size(CompensationCaptions));

// The additional taps of a key and the message naming each.
struct TAdditionalTaps {
  int Taps, Message;
};
constexpr TAdditionalTaps AdditionalTaps[] = {{0, 10}, {2, 11}, {4, 12}};

} // namespace

// Matches by value, not by position: 2 finds message 11, while 3 finds nothing.
// UpdateTapLibraryFields takes the empty result as the sign of an invalid key value.
QString TapChangerAdditionalTapsText(int additionalTaps) {
  for (const TAdditionalTaps &t : AdditionalTaps)
    if (t.Taps == additionalTaps)
      return TapText(t.Message);
  return {};
}

TElementTapChangerForm::TElementTapChangerForm(TNetDiagWin *owner) : TElementMainForm(owner) {
  setObjectName(QStringLiteral("ElementTapChangerForm"));
  PageControl1->setTabText(0, TapText(0));
  QWidget *page = KindLayout()->parentWidget();
  KindLayout()->addWidget(AddLibraryKeyPanel(page, QString()));

  auto *control = new QGroupBox(page);
  control->setObjectName(QStringLiteral("GroupBox_CtrlBus"));
  auto *controlRow = new QHBoxLayout(control);
  for (const char *name : {"Label_CtrlBus", "Label_CtrlBus_val"}) {
    auto *label = new QLabel(control);
    label->setObjectName(QLatin1String(name));
    controlRow->addWidget(label);
  }
  controlRow->addStretch(1);
  auto *select = new QPushButton(control);
  select->setObjectName(QStringLiteral("Button_SelectCtrlBus"));
  // In a dialog, Qt makes push buttons auto-default, so Enter pressed in an edit could open the
  // busbar selection.
  select->setAutoDefault(false);
  select->setToolTip(QStringLiteral("Select the busbar controlled by the tap changer"));
  controlRow->addWidget(select);
  KindLayout()->addWidget(control);

  auto *grid = new QGridLayout;
  int row = 0;
  // Fills column 0 of the current row and leaves the row counter alone; whoever calls it must
  // place the control in column 1 and advance the counter.
  const auto label = [&](const char *name, const QString &text) {
    auto *l = new QLabel(text, page);
    l->setObjectName(QLatin1String(name));
    grid->addWidget(l, row, 0);
    return l;
  };
  // The buddy link lets the ampersand shortcut in the caption move the focus to the edit.
  const auto edit = [&](const char *labelName, int caption, const char *name, const char *field) {
    QLabel *l = label(labelName, TapText(caption));
    auto *e = new TDBEdit(page);
    e->setObjectName(QLatin1String(name));
    e->SetDataSource(&DataSource1);
    e->SetDataField(QLatin1String(field));
    l->setBuddy(e);
    grid->addWidget(e, row++, 1);
    return e;
  };
  // These labels have no data field, because their values belong to the library key and not to the
  // element's row.
  const auto value = [&](const char *labelName, int caption, const char *name) {
    label(labelName, TapText(caption));
    auto *v = new QLabel(page);
    v->setObjectName(QLatin1String(name));
    grid->addWidget(v, row++, 1);
    return v;
  };
  // The low target is REALVAL2 and the high one REALVAL1, the reverse of their order on screen.
  // SpecificDataOkay relies on the same assignment.
  DBEdit_LoTargetV = edit("Label_LoTargetV", 2, "DBEdit_LoTargetV", "REALVAL2");
  DBEdit_HiTargetV = edit("Label_HiTargetV", 3, "DBEdit_HiTargetV", "REALVAL1");
  Label_MaxTap_val = value("Label_MaxTap", 4, "Label_MaxTap_val");
  Label_MinTap_val = value("Label_MinTap", 5, "Label_MinTap_val");
  Label_TapInc_val = value("Label_TapInc", 6, "Label_TapInc_val");
  Label_AddTaps_val = value("Label_AddTaps", 7, "Label_AddTaps_val");
  label("Label_CompInd", TapText(8));
  ComboBox_CompInd = new QComboBox(page);
  ComboBox_CompInd->setObjectName(QStringLiteral("ComboBox_CompInd"));
  for (int item = 0; item < CompensationIndicators; ++item)
    ComboBox_CompInd->addItem(TapText(20 + item));
  grid->addWidget(ComboBox_CompInd, row++, 1);
  // Captions 30 and 31 are those of indicator 1; ComboBox_CompIndChange replaces them when another
  // indicator is chosen.
  DBEdit_CompR = edit("Label_CompR", 30, "DBEdit_CompR", "REALVAL3");
  DBEdit_CompX = edit("Label_CompX", 31, "DBEdit_CompX", "REALVAL4");
  KindLayout()->addLayout(grid);
  KindLayout()->addStretch(1);

  ConnectLibraryKeyPanel([this] { Button_LibSelectClick(); }, [this] { RefreshKeyValues(); });
  connect(select, &QPushButton::clicked, this, &TElementTapChangerForm::Button_SelectCtrlBusClick);
  // Connected only after the items are added. The first addItem moves the index from -1 to 0, and
  // the handler would then try to write INTVAL3 before a row is loaded.
  connect(ComboBox_CompInd, &QComboBox::currentIndexChanged, this, &TElementTapChangerForm::ComboBox_CompIndChange);
}

TElementTapChangerForm::~TElementTapChangerForm() = default;

bool TElementTapChangerForm::LoadWindow() {
  if (!TElementMainForm::LoadWindow())
    return false;
  Toolbar()->SetHelpTopic(QStringLiteral("Element_Data_TapChanger"));
  Toolbar()->SetManualPage(TapManualPage);
  InitControlBusbarPanel(QString(), TapContext, 1);
  FLoading = true;
  // The guard clears the flag on each way out, including the early return and an exception;
  // otherwise later choices in the combo would never be stored.
  const auto loaded = qScopeGuard([this] { FLoading = false; });
  if (!OpenLibrariesForLoading())
    return false;
  return LoadKindData([this] {
    TTable &row = *TableElementData;
    RefreshKeyValues();
    const bool view = EditMode() == ModeView;
    if (IsNewRecord()) {
      TTable &edited = EditElementRow();
      // A new tap changer starts by controlling the busbar it is placed on;
      // Button_SelectCtrlBusClick can later change BUSBAR2 alone.
      edited.FieldByName(QStringLiteral("BUSBAR1")).SetAsInteger(Placement().Busbar);
      edited.FieldByName(QStringLiteral("BUSBAR2")).SetAsInteger(Placement().Busbar);
      // The diagram passes the winding's type code (41 to 44) third.
      edited.FieldByName(QStringLiteral("INTVAL1")).SetAsInteger(Placement().Value3 % 40);
      if (EditMode() == ModeNew)
        ShowLibKeySelFormLater([this] { Button_LibSelectClick(); });
    }
    {
      // Setting the index emits nothing when it stays the same, so the signal is blocked and the
      // handler called by hand below, which runs it exactly once. A stored value without an item
      // leaves the index at -1.
      const QSignalBlocker quiet(ComboBox_CompInd);
      ComboBox_CompInd->setCurrentIndex(row.FieldByName(QStringLiteral("INTVAL3")).AsInteger());
    }
    ComboBox_CompIndChange();
    ShowControlBusbarName(QString(), QStringLiteral("BUSBAR2"));
    for (TDBEdit *e : {DBEdit_LoTargetV, DBEdit_HiTargetV, DBEdit_CompR, DBEdit_CompX})
      e->setReadOnly(view);
    ComboBox_CompInd->setEnabled(!view);
    DataSource1.DataChanged();
    // NoteChanges passes the same three numbers to SnapshotUnchanged, so the two calls have to be
    // changed together.
    FillLibraryFields(2, 4, 1);
  });
}

void TElementTapChangerForm::UpdateTapLibraryFields(int libraryIndex, int32_t code) {
  // Cleared first so that a key that cannot be shown, or has an invalid value, does not leave the
  // previous key's text standing.
  Label_AddTaps_val->clear();
  ShowLibraryKeyValues(QStringLiteral("TElementTapChangerForm.UpdateTapLibraryFields"), libraryIndex, code,
                       {{Label_MinTap_val, "REALVAL1"}, {Label_MaxTap_val, "REALVAL2"}, {Label_TapInc_val, "REALVAL3"}},
                       [this](TTable &data, const QColor &colour) {
                         // The count is stored as a real number. 2.0 equals its truncation and is
                         // looked up as 2, while 2.5 is reported as invalid instead of being cut
                         // down to 2.
                         const double taps = data.FieldByName(QStringLiteral("REALVAL4")).AsFloat();
                         const QString text =
                             taps == std::trunc(taps) ? TapChangerAdditionalTapsText(int(taps)) : QString();
                         if (text.isEmpty())
                           ShowInfoMessage(QStringLiteral("Invalid AddTaps value"));
                         else
                           ShowText(Label_AddTaps_val, text, colour);
                       });
}

void TElementTapChangerForm::Button_LibSelectClick() {
  SelectLibraryKeyClick(&LibKeySelClass<TFrm_LibKeySelOther_TapChanger>,
                        [this](int libraryNo, int32_t code) { UpdateTapLibraryFields(libraryNo, code); });
}

void TElementTapChangerForm::Button_SelectCtrlBusClick() {
  PickControlBusbar(QStringLiteral("BUSBAR2"), QString(), [this] { MarkChanged(); });
}

// Runs as the combo's signal handler and is also called directly while loading and refreshing.
// Then FLoading is set, and it only adjusts the compensation controls.
void TElementTapChangerForm::ComboBox_CompIndChange() {
  const int indicator = ComboBox_CompInd->currentIndex();
  // An index of -1 means that the stored indicator matched no item.
  const bool known = indicator >= 0 && indicator < CompensationIndicators;
  if (!known)
    ShowInfoMessage(QStringLiteral("Invalid CompInd value"));
  // Indicator 0 hides R and X but leaves their stored values in the row; SpecificDataOkay does not
  // check them in that case.
  const bool shown = known && indicator > 0;
  for (const char *name : {"Label_CompR", "Label_CompX", "DBEdit_CompR", "DBEdit_CompX"})
    SetControlVisible(QLatin1String(name), shown);
  if (shown) {
    SetControlText(QStringLiteral("Label_CompR"), TapText(CompensationCaptions[indicator].R));
    SetControlText(QStringLiteral("Label_CompX"), TapText(CompensationCaptions[indicator].X));
  }
  // An unknown indicator is never written back, so merely showing a bad row does not alter it.
  if (!FLoading && known) {
    EditElementRow().FieldByName(QStringLiteral("INTVAL3")).SetAsInteger(indicator);
    DataSource1.Changed();
  }
}

void TElementTapChangerForm::RefreshFormValues() {
  TElementMainForm::RefreshFormValues();
  TTable &row = *TableElementData;
  {
    const QSignalBlocker quiet(ComboBox_CompInd);
    ComboBox_CompInd->setCurrentIndex(row.FieldByName(QStringLiteral("INTVAL3")).AsInteger());
  }
  // The earlier value is put back instead of false, so a refresh made during a load does not end
  // the loading state too soon.
  const bool loading = std::exchange(FLoading, true);
  ComboBox_CompIndChange();
  FLoading = loading;
  RefreshKeyValues();
  ShowControlBusbarName(QString(), QStringLiteral("BUSBAR2"));
}

// Takes the key from the row, so it shows what is recorded there; a fresh selection passes its
// library and code directly instead.
void TElementTapChangerForm::RefreshKeyValues() {
  UpdateTapLibraryFields(TableElementData->FieldByName(QStringLiteral("KEY1LIB")).AsInteger(),
                         TableElementData->FieldByName(QStringLiteral("KEY1CODE")).AsInteger());
}

bool TElementTapChangerForm::Refuse(QWidget *control, const QString &message) {
  return RefuseOnPage(TabSheet1, control, message);
}

// Stops at the first failing check and puts the user on the control concerned. The order matters:
// the low target is compared with a high target already known to be positive.
bool TElementTapChangerForm::SpecificDataOkay() {
  TTable &row = *TableElementData;
  const auto real = [&row](const char *field) { return row.FieldByName(QLatin1String(field)).AsFloat(); };
  const QString zero = QString::number(0.0, 'g', 5);
  int count = 0;
  const double high = real("REALVAL1"), low = real("REALVAL2");
  // Written as a negated comparison so that a NaN is refused too; high <= 0 would let it pass.
  if (!(high > 0))
    return Refuse(DBEdit_HiTargetV, FormatMessageText(5, 8001, 17, {Plain(TapText(3)), zero}, count));
  // Equal targets are refused as well: the band between low and high must have some width.
  if (!(low > 0 && low < high))
    return Refuse(DBEdit_LoTargetV,
                  FormatMessageText(5, 8001, 18, {Plain(TapText(2)), zero, Plain(TapText(3))}, count));
  if (!HasLibraryKey(row))
    return Refuse(findChild<QWidget *>(QStringLiteral("Button_LibSelect")), GetMessageText(5, 8001, 34));
  if (row.FieldByName(QStringLiteral("INTVAL3")).AsInteger() <= 0)
    return true;
  // Negative values fail unless FloatsEqual counts them as zero, so a tiny rounding error need not
  // block the user.
  const auto atLeastZero = [](double v) { return v > 0 || FloatsEqual(v, 0, 0); };
  if (!atLeastZero(real("REALVAL3")))
    return Refuse(DBEdit_CompR, FormatMessageText(5, 8001, 19, {Plain(TapText(30)), zero}, count));
  if (!atLeastZero(real("REALVAL4")))
    return Refuse(DBEdit_CompX, FormatMessageText(5, 8001, 19, {Plain(TapText(31)), zero}, count));
  return true;
}

// The user is asked only when the values differ from the snapshot, and a refusal returns before
// the base class does its part.
bool TElementTapChangerForm::NoteChanges() {
  if (!SnapshotUnchanged(2, 4, 1) && !ConfirmStateChange())
    return false;
  return TElementMainForm::NoteChanges();
}
