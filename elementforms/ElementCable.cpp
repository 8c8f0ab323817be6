/*
 * Extends the line form for cables with a choice of current rating, a page on the key's
 * construction and a withstand page. UpdateLineLibraryFields drives what depends on the key: it
 * finds the key's row, fills the construction page from it and loads the withstand characteristic
 * with it, and without a key it hides both pages. The chosen rating is kept in INTVAL3 as 1 to 3
 * while the buttons count from 0, so one is taken off on loading and added on a click.
 * FSettingRating is up while the code itself sets the buttons, so that only a user's choice
 * reaches the row.
 */
#include "elementforms/ElementCable.h"

#include "foundation/ElementTypes.h"
#include "foundation/LibDBTables.h"
#include "foundation/MessageBoxes.h"
#include "foundation/MessageTable.h"
#include "foundation/MessagesLookupList.h"
#include "foundation/QelAppRegistry.h"
#include "library/shared/ManufacturerList.h"
#include "libraryforms/LibKeySelCable.h"
#include "network/Cable.h"
#include "network/core/CableCaptions.h"
#include "network/core/ElementRecords.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"
#include "protection/models/charts/MultiPointGraphBox.h"
#include "protection/models/core/WithstandCurve.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <cmath>

namespace {

constexpr int CableContext = 8010;
constexpr int CableManualPage = 32;
constexpr int CableKeyBelowBusbar = 83;

// The construction values of a cable key, each a code of a catalogue lookup list (type 12).
struct TCableCode {
  // Object names. ShowGeneralInfo finds the combo again by the name given here.
  const char *Label, *Combo;
  // Message number of the label's text in the cable context.
  int Caption;
  const char *Column;
  // The lookup list that turns the stored code into its text.
  int LookupContext;
};
constexpr TCableCode CableCodes[] = {
    {"Label_csaUnits", "Cbo_csaUnits", 87, "REALVAL12", 7},
    {"Label_PuLength", "Cbo_PuLength", 88, "REALVAL17", 5},
    {"Label_NumOfCores", "Cbo_NumOfCores", 89, "REALVAL15", 4},
    {"Label_ConductorMaterial", "Cbo_ConductorMaterial", 90, "REALVAL13", 1},
    {"Label_Armour", "Cbo_Armour", 91, "REALVAL14", 3},
    {"Label_Sheath", "Cbo_Sheath", 92, "REALVAL16", 2},
    {"Label_Insulation", "Cbo_Insulation", 93, "REALVAL18", 6},
};
// These two positions follow the order of the rows above: 1 reaches REALVAL17 and 2 reaches
// REALVAL15. Moving a row without changing them would caption the length and the parallel count
// from the wrong column.
constexpr int LengthUnitCode = 1; // index into CableCodes
constexpr int CoresCode = 2;

QString CableText(int number) { return GetMessageText(5, CableContext, number); }

QString LookupText(int context, int code) {
  return TqvMessagesLookupList(context, QString::fromLatin1(TKavroRegistry::ProductKeyName)).GetTextById(code);
}

} // namespace

// The curve class handed to the line form is what lets later code cast WithstandCurve() to the
// cable's own type. The cast gives null while there is no curve, so its result is tested before
// use.
TElementCableForm::TElementCableForm(TNetDiagWin *owner)
    : TElementLineForm(owner,
                       {CableContext, &LibKeySelClass<TFrm_LibKeySelCable>, "Element_Data_Cable", CableManualPage,
                        CableKeyBelowBusbar, 3},
                       &WithstandCurveOfClass<TWithstandCurve_Cable>) {
  setObjectName(QStringLiteral("ElementCableForm"));
  QWidget *page = KindLayout()->parentWidget();
  auto *ratings = new QGroupBox(CableText(80), page);
  ratings->setObjectName(QStringLiteral("RadioGroup_RatSel"));
  RadioGroup_RatSel = ratings;
  auto *ratingLayout = new QHBoxLayout(ratings);
  for (int item = 0; item < 3; ++item) {
    auto *button = new QRadioButton(CableText(74 + item), ratings);
    button->setObjectName(QStringLiteral("RadioButton_Rating%1").arg(item + 1));
    ratingLayout->addWidget(button);
    FRatings.push_back(button);
    // The toggled signal also fires for the button going off, so only the one going on is stored.
    // Unlike the clicked signal of the check boxes, it fires for setChecked in code too, hence the
    // need for FSettingRating.
    connect(button, &QRadioButton::toggled, this, [this, item](bool on) {
      if (on)
        RadioGroup_RatSelClick(item);
    });
  }
  KindLayout()->insertWidget(2, ratings);
  BuildGeneralInfoPage();

  // The cast is unchecked: it relies on the line form having laid this page out with a
  // QVBoxLayout.
  auto *withstand = static_cast<QVBoxLayout *>(Tab_Withstand->layout());
  auto *oneSecond = new QHBoxLayout;
  auto *label = new QLabel(CableText(97), Tab_Withstand);
  label->setObjectName(QStringLiteral("Label_OneSecondIsqrT"));
  Ed_OneSecondIsqrT = new QLineEdit(Tab_Withstand);
  Ed_OneSecondIsqrT->setObjectName(QStringLiteral("Ed_OneSecondIsqrT"));
  Ed_OneSecondIsqrT->setReadOnly(true);
  Chk_ShowOneSecondIsqrT = new QCheckBox(CableText(98), Tab_Withstand);
  Chk_ShowOneSecondIsqrT->setObjectName(QStringLiteral("Chk_ShowOneSecondIsqrT"));
  Chk_ShowOneSecondIsqrT->setChecked(true);
  oneSecond->addWidget(label);
  oneSecond->addWidget(Ed_OneSecondIsqrT);
  oneSecond->addWidget(Chk_ShowOneSecondIsqrT);
  oneSecond->addStretch(1);
  withstand->addLayout(oneSecond);
  connect(Chk_ShowOneSecondIsqrT, &QCheckBox::clicked, this, &TElementCableForm::Chk_ShowOneSecondIsqrTClick);
  // The page is worked out again each time it is opened, since the number in parallel may have
  // been edited in the meantime.
  connect(PageControl1, &QTabWidget::currentChanged, this, [this](int index) {
    if (PageControl1->widget(index) == Tab_Withstand)
      Tab_WithstandShow();
  });

  Chk_ShowWithstandSymbol = new QCheckBox(QStringLiteral("Withstand Symbol"), Gb_Appearance);
  Chk_ShowWithstandSymbol->setObjectName(QStringLiteral("Chk_ShowWithstandSymbol"));
  Gb_Appearance->layout()->addWidget(Chk_ShowWithstandSymbol);
  connect(Chk_ShowWithstandSymbol, &QCheckBox::clicked, this, &TElementCableForm::Chk_ShowWithstandSymbolClick);
}

TElementCableForm::~TElementCableForm() = default;

// Builds the page empty and for display only. ShowGeneralInfo fills it for each key and finds most
// of its widgets by object name, so the names must agree in both places.
void TElementCableForm::BuildGeneralInfoPage() {
  Tab_GeneralInfo = new QWidget;
  Tab_GeneralInfo->setObjectName(QStringLiteral("Tab_GeneralInfo"));
  PageControl1->insertTab(2, Tab_GeneralInfo, CableText(95));
  auto *grid = new QGridLayout(Tab_GeneralInfo);
  const auto label = [&](const char *name, const QString &text, int row) {
    auto *l = new QLabel(text, Tab_GeneralInfo);
    l->setObjectName(QLatin1String(name));
    grid->addWidget(l, row, 0);
  };
  label("Label_Manufacturer", QStringLiteral("Manufacturer"), 0);
  auto *manufacturer = new QComboBox(Tab_GeneralInfo);
  manufacturer->setObjectName(QStringLiteral("Cbo_Manufacturer"));
  manufacturer->setEnabled(false);
  grid->addWidget(manufacturer, 0, 1);
  label("Label_csa", CableText(86), 1);
  Ed_csa = new QLineEdit(Tab_GeneralInfo);
  Ed_csa->setObjectName(QStringLiteral("Ed_csa"));
  Ed_csa->setReadOnly(true);
  grid->addWidget(Ed_csa, 1, 1);
  int row = 2;
  for (const TCableCode &code : CableCodes) {
    label(code.Label, CableText(code.Caption), row);
    auto *combo = new QComboBox(Tab_GeneralInfo);
    combo->setObjectName(QLatin1String(code.Combo));
    // Shown only: a Tag of 100 or more marks a display combo.
    combo->setProperty("Tag", 100);
    combo->setEnabled(false);
    grid->addWidget(combo, row++, 1);
  }
  // The seven combos took rows 2 to 8, so row is now 9, an empty row that takes up the spare
  // height.
  grid->setRowStretch(row, 1);
}

bool TElementCableForm::LoadWindow() {
  if (!TElementLineForm::LoadWindow())
    return false;
  return LoadKindData([this] {
    FSettingRating = true;
    // A stored 2 checks button 1, the second. A value outside 1 to 3 matches no button and is
    // refused later by SpecificDataOkay.
    ShowRatingSelector(TableElementData->FieldByName(QStringLiteral("INTVAL3")).AsInteger() - 1);
    FSettingRating = false;
    RadioGroup_RatSel->setEnabled(EditMode() != ModeView && HasLibraryKey(*TableElementData));
  });
}

// Puts the flag back to what it was instead of simply lowering it, so a call made while LoadWindow
// already holds it up does not end that protection early.
void TElementCableForm::ShowRatingSelector(int item) {
  const bool setting = std::exchange(FSettingRating, true);
  for (size_t i = 0; i < FRatings.size(); ++i)
    FRatings[i]->setChecked(int(i) == item);
  FSettingRating = setting;
}

// The line form goes first and its answer decides the rest: whether the construction page shows,
// whether a rating can be chosen and whether the key's row is looked up at all.
bool TElementCableForm::UpdateLineLibraryFields(int libraryIndex, int32_t code) {
  const bool shown = TElementLineForm::UpdateLineLibraryFields(libraryIndex, code);
  PageControl1->setTabVisible(PageControl1->indexOf(Tab_GeneralInfo), shown);
  RadioGroup_RatSel->setEnabled(shown && EditMode() != ModeView);
  TTable *data = nullptr;
  if (shown) {
    try {
      data = &LocateLibraryKey(libraryIndex, code).DataTable();
      ShowGeneralInfo(*data);
    } catch (const std::exception &e) {
      ShowAdviseIssueError(QStringLiteral("TElementCableForm.UpdateLibraryFields"), QString(), MessageOf(e));
      // A row that could not be read or shown is not passed on, so the withstand page is hidden.
      // The result still reports the line form's answer.
      data = nullptr;
    }
  }
  RefreshWithstand(data);
  return shown;
}

// The codes are stored as reals and cut to whole numbers for the lookup, so 3.0 is looked up as 3.
// Each combo is emptied first and then holds just the key's own entry.
void TElementCableForm::ShowGeneralInfo(TTable &data) {
  const TField &csa = data.FieldByName(QStringLiteral("REALVAL11"));
  // A key without a cross-section has none to show; a cross-section of 0 is still shown.
  Ed_csa->setVisible(!csa.IsNull());
  findChild<QWidget *>(QStringLiteral("Label_csa"))->setVisible(!csa.IsNull());
  Ed_csa->setText(csa.IsNull() ? QString() : QString::number(csa.AsFloat(), 'g', 5));
  for (size_t i = 0; i < std::size(CableCodes); ++i) {
    const TCableCode &c = CableCodes[i];
    const int value = int(data.FieldByName(QLatin1String(c.Column)).AsFloat());
    auto *combo = findChild<QComboBox *>(QLatin1String(c.Combo));
    combo->clear();
    combo->addItem(LookupText(c.LookupContext, value), value);
  }
  const auto code = [&data](size_t i) { return int(data.FieldByName(QLatin1String(CableCodes[i].Column)).AsFloat()); };
  // These two labels are not made by this class; their wording depends on the key's length unit
  // and cores codes, so it is renewed with each key.
  SetControlText(QStringLiteral("Label_Length"), GetLengthCaption(code(LengthUnitCode)));
  SetControlText(QStringLiteral("Label_NumCcts"), GetParallelCountCaption(code(CoresCode)));
  auto *manufacturer = findChild<QComboBox *>(QStringLiteral("Cbo_Manufacturer"));
  manufacturer->clear();
  try {
    TManufacturerList list;
    list.Load(tcCable, 0);
    QString name;
    list.GetNameFromRecord(data, name);
    manufacturer->addItem(name);
  } catch (const EManufacturerList &) {
    // The list is only shown: a catalogue without it leaves the box empty.
  }
}

// A null row means there is no usable key. The page is then hidden, as it is when the loaded curve
// turns out not to be defined.
void TElementCableForm::RefreshWithstand(TTable *data) {
  auto *curve = dynamic_cast<TWithstandCurve_Cable *>(WithstandCurve());
  const int page = PageControl1->indexOf(Tab_Withstand);
  if (!curve || !data) {
    PageControl1->setTabVisible(page, false);
    return;
  }
  curve->LoadFromElement(*TableElementData, *data);
  // The box keeps its setting from key to key, so it is copied to the curve after each load.
  curve->ShowOneSecondLines = Chk_ShowOneSecondIsqrT->isChecked();
  PageControl1->setTabVisible(page, curve->Defined);
  // Changing the key does not switch pages, so a withstand page that is already open would get no
  // currentChanged signal and has to be refreshed here.
  if (curve->Defined)
    Tab_WithstandShow();
}

// Sets the number in parallel, with at least 1, before the points are built and the current read.
// The box shows the square of the current at one second: 10000 gives 1e+08.
void TElementCableForm::Tab_WithstandShow() {
  auto *curve = dynamic_cast<TWithstandCurve_Cable *>(WithstandCurve());
  if (!curve || !curve->Defined)
    return;
  curve->SetNumberInParallel(std::max(1, TableElementData->FieldByName(QStringLiteral("INTVAL1")).AsInteger()));
  curve->BuildPoints();
  const double current = curve->CurrentAtTime(1);
  Ed_OneSecondIsqrT->setText(QString::number(current * current, 'g', 5));
  WithstandGraph()->RefreshCurves();
}

// Stores the choice in the row first, then switches the loaded curve directly, without reading the
// key again. Button 0 is stored as 1.
void TElementCableForm::RadioGroup_RatSelClick(int item) {
  if (FSettingRating)
    return;
  EditElementRow().FieldByName(QStringLiteral("INTVAL3")).SetAsInteger(item + 1);
  DataSource1.Changed();
  if (auto *curve = dynamic_cast<TWithstandCurve_Cable *>(WithstandCurve())) {
    curve->SelectRating(item + 1);
    if (WithstandGraph())
      WithstandGraph()->RefreshCurves();
  }
}

void TElementCableForm::Chk_ShowOneSecondIsqrTClick() {
  if (auto *curve = dynamic_cast<TWithstandCurve_Cable *>(WithstandCurve())) {
    curve->ShowOneSecondLines = Chk_ShowOneSecondIsqrT->isChecked();
    WithstandGraph()->RefreshCurves();
  }
}

// The base stores the drawn record's symbol flag from the characteristic, which the box switches.
void TElementCableForm::Chk_ShowWithstandSymbolClick() {
  if (WithstandCurve())
    WithstandCurve()->SetShown(Chk_ShowWithstandSymbol->isChecked());
  MarkChanged();
}

void TElementCableForm::ShowAppearance() {
  TElementLineForm::ShowAppearance();
  const QSignalBlocker quiet(Chk_ShowWithstandSymbol);
  const bool shown = DrawnRecord() && DrawnRecord()->Withstand != 0;
  Chk_ShowWithstandSymbol->setChecked(shown);
  Chk_ShowWithstandSymbol->setEnabled(DrawnRecord() && EditMode() != ModeView);
  // The curve has to take the record's flag as well, because storing the appearance reads the flag
  // back from the curve.
  if (WithstandCurve() && DrawnRecord())
    WithstandCurve()->SetShown(shown);
}

bool TElementCableForm::SpecificDataOkay() {
  if (!TElementLineForm::SpecificDataOkay())
    return false;
  const int rating = TableElementData->FieldByName(QStringLiteral("INTVAL3")).AsInteger();
  if (rating < 1 || rating > 3)
    return Refuse(RadioGroup_RatSel, QStringLiteral("Please choose one of the cable rating selectors."));
  return true;
}
