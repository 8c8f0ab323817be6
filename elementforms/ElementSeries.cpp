#include "elementforms/ElementSeries.h"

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

#include <cmath>
#include <limits>

namespace {

constexpr int SeriesContext = 8011;
constexpr int SeriesManualPage = 12;
constexpr int SeriesKeyBelowBusbar = 40;

QString SeriesText(int number) { return GetMessageText(5, SeriesContext, number); }
QString CatalogueText(const TCatalogueRef &ref) { return GetMessageText(ref.Type, ref.Context, ref.Number); }

// The units list holds the dictionary's items in the order of their messages.
constexpr int FirstUnitsItem = 10;
int UnitsItemOfCode(int code) {
  return SeriesElementUnitsValid(code) ? SeriesElementUnits(code).Item.Number - FirstUnitsItem : -1;
}

// The key selection of each variant: 0 inductors, 1 capacitors, any other resistors.
TFrm_LibKeySel *(*SeriesKeySelection(int variant))(QWidget *) {
  switch (variant) {
  case 0:
    return &LibKeySelClass<TFrm_LibKeySelOther_SeriesElementInductor>;
  case 1:
    return &LibKeySelClass<TFrm_LibKeySelOther_SeriesElementCapacitor>;
  default:
    return &LibKeySelClass<TFrm_LibKeySelOther_SeriesElementResistor>;
  }
}

} // namespace

double SeriesElementCheckImpedance(int unitsCode, int circuits, double r, double x, double kV, double ratingMVA,
                                   double baseMVA, double frequency) {
  constexpr double infinite = std::numeric_limits<double>::infinity();
  // A code outside the list is read as per cent on the rating, the list's last form.
  const int code = SeriesElementUnitsValid(unitsCode) ? unitsCode : 6;
  const TSeriesElementUnits &units = SeriesElementUnits(code);
  if (units.Reactance == TSeriesReactance::Capacitance && !(x > 0))
    return infinite;
  const TPerUnitImpedance z = SeriesElementToPerUnit(code, r, x, kV, baseMVA, ratingMVA, frequency);
  const double total = (std::abs(z.R) + std::abs(z.X)) / circuits;
  return std::isfinite(total) ? total : infinite;
}

TElementSeriesForm::TElementSeriesForm(TNetDiagWin *owner) : TElementMainForm(owner) {
  setObjectName(QStringLiteral("ElementSeriesForm"));
  PageControl1->setTabText(0, SeriesText(0));
  QWidget *page = KindLayout()->parentWidget();
  KindLayout()->addWidget(AddLibraryKeyPanel(page, QString()));
  auto *grid = new QGridLayout;
  const auto label = [&](const char *name, const QString &text, int row) {
    auto *l = new QLabel(text, page);
    l->setObjectName(QLatin1String(name));
    grid->addWidget(l, row, 0);
    return l;
  };
  const auto value = [&](const char *name, int row) {
    auto *l = new QLabel(page);
    l->setObjectName(QLatin1String(name));
    grid->addWidget(l, row, 1);
    return l;
  };
  QLabel *circuits = label("Label_NumCcts", SeriesText(1), 0);
  DBEdit_NumCcts = new TDBEdit(page);
  DBEdit_NumCcts->setObjectName(QStringLiteral("DBEdit_NumCcts"));
  DBEdit_NumCcts->SetDataSource(&DataSource1);
  DBEdit_NumCcts->SetDataField(QStringLiteral("INTVAL2"));
  circuits->setBuddy(DBEdit_NumCcts);
  grid->addWidget(DBEdit_NumCcts, 0, 1);
  label("Label_MVA", CatalogueText(SeriesElementRatingUnits[0].Label), 1);
  Label_MVA_Val = value("Label_MVA_Val", 1);
  label("Label_kV", CatalogueText(SeriesElementRatingUnits[1].Label), 2);
  Label_kv_Val = value("Label_kv_Val", 2);
  label("Label_Convind", SeriesText(4), 3);
  ComboBox_Convind = new QComboBox(page);
  ComboBox_Convind->setObjectName(QStringLiteral("ComboBox_Convind"));
  ComboBox_Convind->setEnabled(false);
  for (int item = 0; item < SeriesElementUnitsCount; ++item)
    ComboBox_Convind->addItem(SeriesText(FirstUnitsItem + item));
  grid->addWidget(ComboBox_Convind, 3, 1);
  label("Label_R", QString(), 4);
  Label_R_Val = value("Label_R_Val", 4);
  label("Label_X", QString(), 5);
  Label_X_Val = value("Label_X_Val", 5);
  KindLayout()->addLayout(grid);
  KindLayout()->addStretch(1);

  ConnectLibraryKeyPanel([this] { Button_LibSelectClick(); }, [this] { RefreshKeyValues(); });
}

TElementSeriesForm::~TElementSeriesForm() = default;

bool TElementSeriesForm::LoadWindow() {
  if (!TElementMainForm::LoadWindow())
    return false;
  PageControl1->setCurrentWidget(TabSheet1);
  Toolbar()->SetHelpTopic(QStringLiteral("Element_Data_SeriesElement"));
  Toolbar()->SetManualPage(SeriesManualPage);
  if (!OpenLibrariesForLoading())
    return false;
  return LoadKindData([this] {
    TTable &row = *TableElementData;
    UpdateSeriesLibraryFields(row.FieldByName(QStringLiteral("KEY1LIB")).AsInteger(),
                              row.FieldByName(QStringLiteral("KEY1CODE")).AsInteger());
    DBEdit_NumCcts->setReadOnly(EditMode() == ModeView);
    if (IsNewRecord()) {
      TTable &edited = EditElementRow();
      edited.FieldByName(QStringLiteral("BUSBAR1")).SetAsInteger(Placement().Busbar);
      edited.FieldByName(QStringLiteral("BUSBAR2")).SetAsInteger(Placement().Value2);
      edited.FieldByName(QStringLiteral("INTVAL1")).SetAsInteger(Subtype());
      if (EditMode() == ModeNew)
        ShowLibKeySelFormLater([this] { Button_LibSelectClick(); });
    }
    if (EditMode() != ModeView && row.FieldByName(QStringLiteral("INTVAL2")).IsNull())
      EditElementRow().FieldByName(QStringLiteral("INTVAL2")).SetAsInteger(1);
    DataSource1.DataChanged();
    FillLibraryFields(2, 0, 1);
  });
}

void TElementSeriesForm::UpdateSeriesLibraryFields(int libraryIndex, int32_t code) {
  ShowLibraryKeyValues(QStringLiteral("TElementSeriesForm.UpdateSeriesLibraryFields"), libraryIndex, code,
                       {{Label_MVA_Val, "REALVAL1"},
                        {Label_kv_Val, "REALVAL2"},
                        {Label_R_Val, "REALVAL3"},
                        {Label_X_Val, "REALVAL4"}},
                       [this](TTable &data, const QColor &) {
                         const int units = data.FieldByName(QStringLiteral("INTVAL1")).AsInteger();
                         ComboBox_Convind->setCurrentIndex(UnitsItemOfCode(units));
                         const bool known = SeriesElementUnitsValid(units);
                         SetControlText(QStringLiteral("Label_R"),
                                        known ? CatalogueText(SeriesElementUnits(units).R.Label) : QString());
                         SetControlText(QStringLiteral("Label_X"),
                                        known ? CatalogueText(SeriesElementUnits(units).X.Label) : QString());
                       });
}

void TElementSeriesForm::Button_LibSelectClick() {
  const int variant = TableElementData->FieldByName(QStringLiteral("INTVAL1")).AsInteger();
  SelectLibraryKeyClick(SeriesKeySelection(variant),
                        [this](int libraryNo, int32_t code) { UpdateSeriesLibraryFields(libraryNo, code); });
}

void TElementSeriesForm::RefreshKeyValues() {
  UpdateSeriesLibraryFields(TableElementData->FieldByName(QStringLiteral("KEY1LIB")).AsInteger(),
                            TableElementData->FieldByName(QStringLiteral("KEY1CODE")).AsInteger());
}

void TElementSeriesForm::RefreshFormValues() {
  TElementMainForm::RefreshFormValues();
  RefreshKeyValues();
}

bool TElementSeriesForm::Refuse(QWidget *control, const QString &message) {
  return RefuseOnPage(TabSheet1, control, message);
}

bool TElementSeriesForm::SpecificDataOkay() {
  TTable &row = *TableElementData;
  QWidget *select = findChild<QWidget *>(QStringLiteral("Button_LibSelect"));
  int count = 0;
  const int circuits = row.FieldByName(QStringLiteral("INTVAL2")).AsInteger();
  if (circuits <= 0 || circuits >= 1000)
    return Refuse(DBEdit_NumCcts, FormatMessageText(5, 8001, 18,
                                                    {SeriesText(1).remove(QLatin1Char('&')), QStringLiteral("0"),
                                                     QStringLiteral("1000")},
                                                    count));
  if (!HasLibraryKey(row))
    return Refuse(select, GetMessageText(5, 8001, 34));
  TLibDBTables *key = ElementKey();
  if (!key)
    return Refuse(select, GetMessageText(5, 8001, 35));
  TTable &data = key->DataTable();
  const auto real = [&data](const char *field) { return data.FieldByName(QLatin1String(field)).AsFloat(); };
  const double keyKV = real("REALVAL2");
  bool busbarFound = false;
  const bool below = KeyBelowBusbarVoltage(keyKV, row.FieldByName(QStringLiteral("BUSBAR1")).AsInteger(), busbarFound);
  if (!busbarFound)
    return Refuse(nullptr, QStringLiteral("Busbar not found"));
  if (below)
    return Refuse(select, SeriesText(SeriesKeyBelowBusbar));
  const double z = SeriesElementCheckImpedance(data.FieldByName(QStringLiteral("INTVAL1")).AsInteger(), circuits,
                                               real("REALVAL3"), real("REALVAL4"), keyKV, real("REALVAL1"), BaseMVA(),
                                               Frequency());
  // An infinite impedance is no better than a negligible one: the element could carry nothing.
  if (!std::isfinite(z) || !(z > NegligibleImpedance || FloatsEqual(z, NegligibleImpedance, 0)))
    return Refuse(select, FormatMessageText(5, 8001, 39, {QString::number(NegligibleImpedance, 'g', 5)}, count));
  return true;
}

bool TElementSeriesForm::NoteChanges() {
  if (!SnapshotUnchanged(2, 0, 1) && !ConfirmStateChange())
    return false;
  return TElementMainForm::NoteChanges();
}
