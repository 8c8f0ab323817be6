#include "libraryforms/records/LibraryIDMTL.h"

#include "components/qvGrid.h"
#include "components/dataforms/DBControls.h"
#include "foundation/KavroGlobal.h"
#include "foundation/MessageBoxes.h"
#include "foundation/MessageTable.h"
#include "foundation/Utils.h"
#include "harmonics/core/RelayPhaseIndicator.h"
#include "library/core/LibraryTables.h"
#include "library/shared/ManufacturerList.h"
#include "libraryforms/records/AddCurveForm.h"
#include "libraryforms/records/DosProtectionRecords.h"
#include "netdb/WorkingSet.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"
#include "protection/models/charts/qvMPGraphBox.h"
#include "protection/models/core/CurveRecords.h"
#include "protection/models/core/MpCurveData.h"
#include "protection/models/core/RelayEquation.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <array>
#include <cmath>
#include <tuple>

namespace {

constexpr int RelayContext = 8017;
constexpr int MaxSettingValues = 999;
constexpr int UserDefinedCurve = 4;
constexpr int GraphPointCount = 50;

QString RelayText(int number) { return GetMessageText(5, RelayContext, number); }

QGroupBox *Group(QWidget *parent, const char *name) {
  auto *group = new QGroupBox(parent);
  group->setObjectName(QString::fromLatin1(name));
  return group;
}

QCheckBox *Box(QWidget *parent, const char *name) {
  auto *box = new QCheckBox(parent);
  box->setObjectName(QString::fromLatin1(name));
  return box;
}

void SetInactive(QLabel *label, bool active) {
  label->setStyleSheet(active ? QString() : QStringLiteral("color: palette(mid)"));
}

double EditReal(const QLineEdit *edit, bool *ok = nullptr) {
  return QLocale::c().toDouble(edit->text().trimmed(), ok);
}

} // namespace

// --- TLibraryIDMTLForm ---

TLibraryIDMTLForm::TLibraryIDMTLForm(QWidget *owner) : TLibraryProtectionForm(owner) {
  setObjectName(QStringLiteral("LibraryIDMTLForm"));
  auto *page = new QVBoxLayout(TabSheet1);
  QGroupBox *model = Group(TabSheet1, "Gb_Model");
  auto *modelRow = new QHBoxLayout(model);
  ModelLabel = NamedLabel(model, "ModelLabel");
  Model = NamedLabel(model, "Model");
  Model->setStyleSheet(QStringLiteral("color: blue"));
  modelRow->addWidget(ModelLabel);
  modelRow->addWidget(Model, 1);
  page->addWidget(model);
  QGroupBox *maker = Group(TabSheet1, "Gb_Manufacturer");
  Cbo_Manufacturer = new QComboBox(maker);
  Cbo_Manufacturer->setObjectName(QStringLiteral("Cbo_Manufacturer"));
  (new QVBoxLayout(maker))->addWidget(Cbo_Manufacturer);
  page->addWidget(maker);
  QGroupBox *elements = Group(TabSheet1, "Gb_Elements");
  auto *grid = new QGridLayout(elements);
  PhaseCheckBox = Box(elements, "PhaseCheckBox");
  EarthCheckBox = Box(elements, "EarthCheckBox");
  DirecCheckBox = Box(elements, "DirecCheckBox");
  grid->addWidget(PhaseCheckBox, 0, 0, 1, 2);
  grid->addWidget(EarthCheckBox, 1, 0, 1, 2);
  grid->addWidget(DirecCheckBox, 2, 0, 1, 2);
  AddRealRow(grid, elements, VoltPolarLabel, "VoltPolarLabel", VoltPolarDBEdit, "VoltPolarDBEdit", 20);
  NoElemsLabel = NamedLabel(elements, "NoElemsLabel");
  NoElemsDBEdit = BoundEdit(elements, "NoElemsDBEdit", QStringLiteral("INTVAL3"));
  AddLabelledRows(grid, {{NoElemsLabel, NoElemsDBEdit}});
  page->addWidget(elements);
  page->addStretch();
  connect(PhaseCheckBox, &QCheckBox::toggled, this, &TLibraryIDMTLForm::PhaseCheckBoxClick);
  connect(EarthCheckBox, &QCheckBox::toggled, this, &TLibraryIDMTLForm::EarthCheckBoxClick);
  connect(DirecCheckBox, &QCheckBox::toggled, this, &TLibraryIDMTLForm::DirecCheckBoxClick);
}

TLibraryIDMTLForm::~TLibraryIDMTLForm() = default;

void TLibraryIDMTLForm::SetCatalogueLabel(QLabel *label, int number, std::initializer_list<QWidget *> edits) {
  SetContextLabel(label, RelayContext, number, edits);
}

void TLibraryIDMTLForm::LoadCaptions() {
  PageControl1->setTabText(PageControl1->indexOf(TabSheet1), RelayText(6));
  ModelLabel->setText(RelayText(30));
  PhaseCheckBox->setText(RelayText(33));
  EarthCheckBox->setText(RelayText(34));
  DirecCheckBox->setText(RelayText(35));
  SetCatalogueLabel(VoltPolarLabel, 37, {VoltPolarDBEdit});
  SetCatalogueLabel(NoElemsLabel, 36, {NoElemsDBEdit});
}

bool TLibraryIDMTLForm::LoadWindow() {
  Loading = true;
  try {
    LoadCaptions();
    PageControl1->setCurrentWidget(TabSheet1);
    CurveKeyId = DataTable().FieldByName(QStringLiteral("KEYID")).AsInteger();
    CurveKeyVersion = DataTable().FieldByName(QStringLiteral("KEYVERSION")).AsInteger();
    if (!TLibraryProtectionForm::LoadWindow()) {
      Loading = false;
      return false;
    }
    SetupManufacturerCombo(Cbo_Manufacturer);
    ManufacturerAtLoad = Cbo_Manufacturer->currentText();
    PhaseCheckBox->setChecked(GetRelayPhaseIndicator(DataTable(), SubClass));
    EarthCheckBox->setChecked(Int(5) == 1);
    DirecCheckBox->setChecked(Int(4) == 1);
    DirecCheckBoxClick();
    Loading = false;
    return true;
  } catch (const std::exception &e) {
    Loading = false;
    ShowMessageTextArgs(5, RelayContext, 150, QString(), QString(), MessageOf(e));
    return false;
  }
}

void TLibraryIDMTLForm::PhaseCheckBoxClick() {
  if (CanWrite())
    WriteReal("REALVAL29", PhaseCheckBox->isChecked() ? 1 : 0);
}

void TLibraryIDMTLForm::EarthCheckBoxClick() {
  if (CanWrite())
    WriteInt("INTVAL5", EarthCheckBox->isChecked() ? 1 : 0);
}

void TLibraryIDMTLForm::DirecCheckBoxClick() {
  if (CanWrite())
    WriteInt("INTVAL4", DirecCheckBox->isChecked() ? 1 : 0);
  VoltPolarDBEdit->setEnabled(DirecCheckBox->isChecked());
  VoltPolarLabel->setEnabled(DirecCheckBox->isChecked());
}

bool TLibraryIDMTLForm::UnboundDataChanged() {
  return Cbo_Manufacturer->currentText().compare(ManufacturerAtLoad, Qt::CaseInsensitive) != 0;
}

bool TLibraryIDMTLForm::RecordHasChanged() {
  return TLibraryProtectionForm::RecordHasChanged() || UnboundDataChanged();
}

bool TLibraryIDMTLForm::ValidateRecord() { return RunLibraryChecks(Checks()); }

std::vector<TLibraryCheck> TLibraryIDMTLForm::Checks() {
  return {
      {[this] { return Int(5) == 0 || PhaseCheckBox->isChecked() || Int(3) == 1; },
       [] { return RelayText(80); }, NoElemsDBEdit, TabSheet1},
      {[this] { return Int(3) >= 1 && Int(3) <= 4; }, [] { return RelayText(82); }, NoElemsDBEdit, TabSheet1},
      {[this] { return !DirecCheckBox->isChecked() || (Real(20) >= 0.0001 && Real(20) <= 100); },
       [this] {
         return LibraryCheckMessage(18, {LabelCaption(VoltPolarLabel), FloatToGeneral5(0.0001), FloatToGeneral5(100)});
       },
       VoltPolarDBEdit, TabSheet1},
  };
}

bool TLibraryIDMTLForm::TooManySettingSteps(double step, double min, double max) {
  return std::nearbyint((max - min) / step + 1) > MaxSettingValues;
}

void TLibraryIDMTLForm::AddRangeChecks(std::vector<TLibraryCheck> &checks, QWidget *page, const QString &prefix,
                                       std::array<int, 3> columns, std::array<TDBEdit *, 3> edits,
                                       std::array<QLabel *, 3> labels, const QString &tooManyOpening) {
  // Plain variables, not a structured binding: lambdas capture them on every compiler.
  const int min = columns[0], max = columns[1], step = columns[2];
  const auto text = [prefix](QLabel *label) { return prefix + LabelCaption(label); };
  checks.push_back({[this, min] { return Real(min) > 0; },
                    [text, labels] { return LibraryCheckMessage(17, {text(labels[0]), QStringLiteral("0")}); },
                    edits[0], page});
  checks.push_back({[this, min, max] { return Real(max) > Real(min); },
                    [text, labels] { return LibraryCheckMessage(17, {text(labels[1]), text(labels[0])}); }, edits[1],
                    page});
  checks.push_back({[this, step] { return Real(step) > 0; },
                    [text, labels] { return LibraryCheckMessage(17, {text(labels[2]), QStringLiteral("0")}); },
                    edits[2], page});
  if (tooManyOpening.isEmpty())
    return;
  checks.push_back({[this, min, max, step] { return !TooManySettingSteps(Real(step), Real(min), Real(max)); },
                    [tooManyOpening, labels] {
                      return tooManyOpening + LabelCaption(labels[1]) + QStringLiteral(" - ") +
                             LabelCaption(labels[0]) + QStringLiteral(") / ") + LabelCaption(labels[2]) +
                             QStringLiteral(" + 1 must be less than 1000");
                    },
                    edits[2], page});
}

void TLibraryIDMTLForm::AppendOnlyWhen(std::vector<TLibraryCheck> &checks, std::vector<TLibraryCheck> added,
                                       const std::function<bool()> &condition) {
  for (TLibraryCheck &check : added) {
    check.Passes = [condition, passes = check.Passes] { return !condition() || passes(); };
    checks.push_back(std::move(check));
  }
}

void TLibraryIDMTLForm::BeforePost() {
  Manufacturers()->SetRecordFromName(DataTable(), Cbo_Manufacturer->currentText());
}

// --- TLibraryIDMTLForm_IEC ---

TLibraryIDMTLForm_IEC::TLibraryIDMTLForm_IEC(QWidget *owner) : TLibraryIDMTLForm(owner) {
  Tab_DataIEC = AddDataPage("Tab_DataIEC");
  auto *page = new QVBoxLayout(Tab_DataIEC);
  auto *top = new QHBoxLayout;
  auto *ratings = new QGridLayout;
  AddRealRow(ratings, Tab_DataIEC, RatingLabel, "RatingLabel", RatingDBEdit, "RatingDBEdit", 1);
  AddRealRow(ratings, Tab_DataIEC, MinPSMLabel, "MinPSMLabel", MinPSMDBEdit, "MinPSMDBEdit", 7);
  AddRealRow(ratings, Tab_DataIEC, MaxPSMLabel, "MaxPSMLabel", MaxPSMDBEdit, "MaxPSMDBEdit", 6);
  AddRealRow(ratings, Tab_DataIEC, ContPSMLabel, "ContPSMLabel", ContPSMDBEdit, "ContPSMDBEdit", 21);
  top->addLayout(ratings, 1);
  CurveIndRadioGroup = Group(Tab_DataIEC, "CurveIndRadioGroup");
  auto *curves = new QVBoxLayout(CurveIndRadioGroup);
  CurveButtons = new QButtonGroup(this);
  for (int i = 0; i <= UserDefinedCurve; ++i) {
    auto *button = new QRadioButton(CurveIndRadioGroup);
    button->setObjectName(QStringLiteral("CurveInd%1").arg(i));
    CurveButtons->addButton(button, i);
    curves->addWidget(button);
  }
  top->addWidget(CurveIndRadioGroup);
  page->addLayout(top);
  auto *grid = new QGridLayout;
  PhLabel = NamedLabel(Tab_DataIEC, "PhLabel");
  EthLabel = NamedLabel(Tab_DataIEC, "EthLabel");
  grid->addWidget(PhLabel, 0, 1);
  grid->addWidget(EthLabel, 0, 2);
  struct TRow {
    QLabel *&Label;
    const char *LabelName;
    TDBEdit *&Phase;
    const char *PhaseName;
    int PhaseColumn;
    TDBEdit *&Earth;
    const char *EarthName;
    int EarthColumn;
  };
  const TRow rows[] = {
      {KLabel, "KLabel", Ph_KDBEdit, "Ph_KDBEdit", 2, Eth_KDBEdit, "Eth_KDBEdit", 4},
      {nLabel, "nLabel", Ph_nDBEdit, "Ph_nDBEdit", 3, Eth_nDBEdit, "Eth_nDBEdit", 5},
      {MinPSLabel, "MinPSLabel", Ph_MinPSDBEdit, "Ph_MinPSDBEdit", 9, Eth_MinPSDBEdit, "Eth_MinPSDBEdit", 15},
      {MaxPSLabel, "MaxPSLabel", Ph_MaxPSDBEdit, "Ph_MaxPSDBEdit", 8, Eth_MaxPSDBEdit, "Eth_MaxPSDBEdit", 14},
      {PSIntLabel, "PSIntLabel", Ph_PSIntDBEdit, "Ph_PSIntDBEdit", 10, Eth_PSIntDBEdit, "Eth_PSIntDBEdit", 16},
      {MinTMLabel, "MinTMLabel", Ph_minTMDBEdit, "Ph_minTMDBEdit", 12, Eth_minTMDBEdit, "Eth_minTMDBEdit", 18},
      {MaxTMLabel, "MaxTMLabel", Ph_MaxTMDBEdit, "Ph_MaxTMDBEdit", 11, Eth_MaxTMDBEdit, "Eth_MaxTMDBEdit", 17},
      {TMIntLabel, "TMIntLabel", Ph_TMIntDBEdit, "Ph_TMIntDBEdit", 13, Eth_TMIntDBEdit, "Eth_TMIntDBEdit", 19},
  };
  for (const TRow &row : rows) {
    const int r = grid->rowCount();
    row.Label = NamedLabel(Tab_DataIEC, row.LabelName);
    row.Phase = BoundRealEdit(Tab_DataIEC, row.PhaseName, row.PhaseColumn);
    row.Earth = BoundRealEdit(Tab_DataIEC, row.EarthName, row.EarthColumn);
    row.Label->setBuddy(row.Phase);
    grid->addWidget(row.Label, r, 0);
    grid->addWidget(row.Phase, r, 1);
    grid->addWidget(row.Earth, r, 2);
  }
  page->addLayout(grid);
  page->addStretch();
  connect(CurveButtons, &QButtonGroup::idClicked, this, &TLibraryIDMTLForm_IEC::CurveIndRadioGroupClick);
  connect(PhaseCheckBox, &QCheckBox::toggled, this, &TLibraryIDMTLForm_IEC::UpdateElementEdits);
  connect(EarthCheckBox, &QCheckBox::toggled, this, &TLibraryIDMTLForm_IEC::UpdateElementEdits);
  setFixedSize(std::max(width(), 480), std::max(height(), sizeHint().height()));
}

void TLibraryIDMTLForm_IEC::LoadCaptions() {
  TLibraryIDMTLForm::LoadCaptions();
  PageControl1->setTabText(PageControl1->indexOf(Tab_DataIEC), RelayText(7));
  SetCatalogueLabel(RatingLabel, 20, {RatingDBEdit});
  CurveIndRadioGroup->setTitle(RelayText(40));
  for (int i = 0; i <= UserDefinedCurve; ++i)
    CurveButtons->button(i)->setText(RelayText(41 + i));
  SetCatalogueLabel(MinPSMLabel, 50, {MinPSMDBEdit});
  SetCatalogueLabel(MaxPSMLabel, 51, {MaxPSMDBEdit});
  SetCatalogueLabel(ContPSMLabel, 49, {ContPSMDBEdit});
  PhLabel->setText(RelayText(52));
  EthLabel->setText(RelayText(53));
  const std::pair<QLabel *, std::pair<TDBEdit *, TDBEdit *>> rows[] = {
      {KLabel, {Ph_KDBEdit, Eth_KDBEdit}},         {nLabel, {Ph_nDBEdit, Eth_nDBEdit}},
      {MinPSLabel, {Ph_MinPSDBEdit, Eth_MinPSDBEdit}}, {MaxPSLabel, {Ph_MaxPSDBEdit, Eth_MaxPSDBEdit}},
      {PSIntLabel, {Ph_PSIntDBEdit, Eth_PSIntDBEdit}}, {MinTMLabel, {Ph_minTMDBEdit, Eth_minTMDBEdit}},
      {MaxTMLabel, {Ph_MaxTMDBEdit, Eth_MaxTMDBEdit}}, {TMIntLabel, {Ph_TMIntDBEdit, Eth_TMIntDBEdit}}};
  int number = 60;
  for (const auto &[label, edits] : rows)
    SetCatalogueLabel(label, number++, {edits.first, edits.second});
}

bool TLibraryIDMTLForm_IEC::LoadWindow() {
  if (!TLibraryIDMTLForm::LoadWindow())
    return false;
  Loading = true;
  Model->setText(RelayText(31));
  const int curve = std::clamp(Int(2), 0, UserDefinedCurve);
  CurveButtons->button(curve)->setChecked(true);
  CurveIndRadioGroupClick(curve);
  UpdateElementEdits();
  Loading = false;
  return true;
}

void TLibraryIDMTLForm_IEC::CurveIndRadioGroupClick(int index) {
  const bool user = index == UserDefinedCurve;
  UpdateElementEdits();
  SetInactive(KLabel, user);
  SetInactive(nLabel, user);
  if (!CanWrite())
    return;
  const TIecCurve constants = user ? TIecCurve{0, 0} : IecCurves[index];
  for (const char *k : {"REALVAL2", "REALVAL4"})
    WriteReal(k, constants.K);
  for (const char *n : {"REALVAL3", "REALVAL5"})
    WriteReal(n, constants.N);
  WriteInt("INTVAL2", index);
}

void TLibraryIDMTLForm_IEC::UpdateElementEdits() {
  const bool user = CurveButtons->checkedId() == UserDefinedCurve;
  for (const auto &[present, label, edits] :
       {std::tuple{PhaseCheckBox->isChecked(), PhLabel,
                   std::array<TDBEdit *, 8>{Ph_KDBEdit, Ph_nDBEdit, Ph_MinPSDBEdit, Ph_MaxPSDBEdit, Ph_PSIntDBEdit,
                                            Ph_minTMDBEdit, Ph_MaxTMDBEdit, Ph_TMIntDBEdit}},
        std::tuple{EarthCheckBox->isChecked(), EthLabel,
                   std::array<TDBEdit *, 8>{Eth_KDBEdit, Eth_nDBEdit, Eth_MinPSDBEdit, Eth_MaxPSDBEdit,
                                            Eth_PSIntDBEdit, Eth_minTMDBEdit, Eth_MaxTMDBEdit, Eth_TMIntDBEdit}}}) {
    edits[0]->setEnabled(present && user);
    edits[1]->setEnabled(present && user);
    for (size_t i = 2; i < edits.size(); ++i)
      edits[i]->setEnabled(present);
    label->setEnabled(present);
  }
}

void TLibraryIDMTLForm_IEC::AddElementChecks(std::vector<TLibraryCheck> &checks, bool phase) {
  const QString prefix = phase ? QStringLiteral("Phase ") : QStringLiteral("Earth ");
  const int k = phase ? 2 : 4;
  for (const auto &entry : {std::pair{k, KLabel}, std::pair{k + 1, nLabel}}) {
    const int column = entry.first;
    QLabel *const label = entry.second;
    checks.push_back({[this, column] { return Real(column) > 0; },
                      [prefix, label] { return LibraryCheckMessage(17, {prefix + LabelCaption(label), "0"}); },
                      nullptr, Tab_DataIEC});
  }
  const QString element = phase ? QStringLiteral("phase") : QStringLiteral("earth");
  // The first of the four messages has a blank after its full stop; the others have none.
  const QString plugOpening = QStringLiteral("There are too many plug setting values for the %1 element.%2The "
                                             "equation (")
                                  .arg(element, phase ? QStringLiteral(" ") : QString());
  const QString tmOpening =
      QStringLiteral("There are too many time multiplier values for the %1 element.The equation (").arg(element);
  if (phase) {
    AddRangeChecks(checks, Tab_DataIEC, QString(), {9, 8, 10}, {Ph_MinPSDBEdit, Ph_MaxPSDBEdit, Ph_PSIntDBEdit},
                   {MinPSLabel, MaxPSLabel, PSIntLabel}, plugOpening);
    AddRangeChecks(checks, Tab_DataIEC, QString(), {12, 11, 13}, {Ph_minTMDBEdit, Ph_MaxTMDBEdit, Ph_TMIntDBEdit},
                   {MinTMLabel, MaxTMLabel, TMIntLabel}, tmOpening);
  } else {
    AddRangeChecks(checks, Tab_DataIEC, QString(), {15, 14, 16}, {Eth_MinPSDBEdit, Eth_MaxPSDBEdit, Eth_PSIntDBEdit},
                   {MinPSLabel, MaxPSLabel, PSIntLabel}, plugOpening);
    AddRangeChecks(checks, Tab_DataIEC, QString(), {18, 17, 19}, {Eth_minTMDBEdit, Eth_MaxTMDBEdit, Eth_TMIntDBEdit},
                   {MinTMLabel, MaxTMLabel, TMIntLabel}, tmOpening);
  }
}

std::vector<TLibraryCheck> TLibraryIDMTLForm_IEC::Checks() {
  std::vector<TLibraryCheck> checks = TLibraryIDMTLForm::Checks();
  checks.push_back({[this] { return Real(1) > 0; },
                    [this] { return LibraryCheckMessage(17, {LabelCaption(RatingLabel), "0"}); }, RatingDBEdit,
                    Tab_DataIEC});
  checks.push_back({[this] { return Real(7) > 1; },
                    [this] { return LibraryCheckMessage(17, {LabelCaption(MinPSMLabel), "1"}); }, MinPSMDBEdit,
                    Tab_DataIEC});
  checks.push_back({[this] { return Real(6) > Real(7) && Real(6) < 100; },
                    [this] {
                      return LibraryCheckMessage(18, {LabelCaption(MaxPSMLabel), LabelCaption(MinPSMLabel), "100"});
                    },
                    MaxPSMDBEdit, Tab_DataIEC});
  checks.push_back({[this] { return Real(21) >= 1 && (Real(21) < Real(7) || FloatsEqual(Real(21), Real(7), 0)); },
                    [this] {
                      int count = 0;
                      return FormatMessageText(5, RelayContext, 81,
                                               {LabelCaption(ContPSMLabel), "1", LabelCaption(MinPSMLabel)}, count);
                    },
                    ContPSMDBEdit, Tab_DataIEC});
  for (const bool phase : {true, false}) {
    std::vector<TLibraryCheck> element;
    AddElementChecks(element, phase);
    const std::function<bool()> has = phase ? std::function<bool()>([this] { return PhaseCheckBox->isChecked(); })
                                            : std::function<bool()>([this] { return Int(5) == 1; });
    AppendOnlyWhen(checks, std::move(element), has);
  }
  return checks;
}

// --- TLibraryIDMTLForm_Equ ---

TLibraryIDMTLForm_Equ::TLibraryIDMTLForm_Equ(QWidget *owner)
    : TLibraryIDMTLForm(owner), FEquation(std::make_unique<TRelayEquation>()),
      FGraphPoints(std::make_unique<TMpCurveBlock>()) {
  Tab_DataEqu = AddDataPage("Tab_DataEqu");
  auto *page = new QVBoxLayout(Tab_DataEqu);
  auto *ranges = new QHBoxLayout;
  const auto rangeGroup = [this, ranges](const char *name, std::initializer_list<std::pair<TDBEdit **, std::pair<const char *, int>>> edits) {
    QGroupBox *group = Group(Tab_DataEqu, name);
    auto *grid = new QGridLayout(group);
    int row = 0;
    for (const auto &[edit, spec] : edits) {
      QLabel *label = NamedLabel(group, "");
      *edit = BoundRealEdit(group, spec.first, spec.second);
      label->setBuddy(*edit);
      grid->addWidget(label, row, 0);
      grid->addWidget(*edit, row++, 1);
    }
    ranges->addWidget(group);
  };
  rangeGroup("Grp_PS", {{&DbEd_MinPS, {"DbEd_MinPS", 2}}, {&DbEd_MaxPS, {"DbEd_MaxPS", 3}}, {&DbEd_IntPS, {"DbEd_IntPS", 4}}});
  rangeGroup("Grp_TS", {{&DbEd_MinTM, {"DbEd_MinTM", 5}}, {&DbEd_MaxTM, {"DbEd_MaxTM", 6}}, {&DbEd_IntTM, {"DbEd_IntTM", 7}}});
  rangeGroup("Grp_M", {{&DbEd_MinM, {"DbEd_MinM", 8}}, {&DbEd_MaxM, {"DbEd_MaxM", 9}}});
  page->addLayout(ranges);
  QGroupBox *equation = Group(Tab_DataEqu, "Grp_Eq");
  auto *row = new QHBoxLayout(equation);
  Ed_Eq = new QLineEdit(equation);
  Ed_Eq->setObjectName(QStringLiteral("Ed_Eq"));
  // Only the first characters are kept with the key: a longer text is not taken.
  Ed_Eq->setMaxLength(TRelayEquation::MaxLength);
  But_Calc = NamedButton(equation, "But_Calc");
  But_Calc->setText(QStringLiteral("="));
  But_Calc->setToolTip(QStringLiteral("Analyse Equation"));
  row->addWidget(Ed_Eq, 1);
  row->addWidget(But_Calc);
  page->addWidget(equation);
  Panel4 = new QWidget(Tab_DataEqu);
  Panel4->setObjectName(QStringLiteral("Panel4"));
  Panel4->setMinimumHeight(160);
  page->addWidget(Panel4, 1);
  for (QLineEdit *edit : std::initializer_list<QLineEdit *>{Ed_Eq, DbEd_MinM, DbEd_MaxM}) {
    connect(edit, &QLineEdit::textEdited, this, &TLibraryIDMTLForm_Equ::Ed_EqChange);
    edit->installEventFilter(this);
  }
  connect(But_Calc, &QPushButton::clicked, this, &TLibraryIDMTLForm_Equ::But_CalcClick);
  setFixedSize(std::max(width(), 520), std::max(480, sizeHint().height()));
}

TLibraryIDMTLForm_Equ::~TLibraryIDMTLForm_Equ() { delete Graph; }

void TLibraryIDMTLForm_Equ::LoadCaptions() {
  TLibraryIDMTLForm::LoadCaptions();
  PageControl1->setTabText(PageControl1->indexOf(Tab_DataEqu), RelayText(83));
  const std::pair<const char *, int> groups[] = {{"Grp_PS", 84}, {"Grp_TS", 85}, {"Grp_M", 89}, {"Grp_Eq", 90}};
  for (const auto &[name, number] : groups)
    findChild<QGroupBox *>(QString::fromLatin1(name))->setTitle(RelayText(number));
  for (const auto &[edit, number] :
       {std::pair{DbEd_MinPS, 86}, std::pair{DbEd_MaxPS, 87}, std::pair{DbEd_IntPS, 88}, std::pair{DbEd_MinTM, 86},
        std::pair{DbEd_MaxTM, 87}, std::pair{DbEd_IntTM, 88}, std::pair{DbEd_MinM, 86}, std::pair{DbEd_MaxM, 87}})
    for (QLabel *label : edit->parentWidget()->findChildren<QLabel *>())
      if (label->buddy() == edit)
        label->setText(RelayText(number));
}

bool TLibraryIDMTLForm_Equ::LoadWindow() {
  if (!TLibraryIDMTLForm::LoadWindow())
    return false;
  Model->setText(RelayText(83));
  Graph = TqvMPGraphBox::CreateWithAxes(Panel4, RelayText(91), RelayText(89));
  Graph->SetMPData(FGraphPoints.get());
  if (EditMode == emAdd) {
    Ed_Eq->clear();
    ClearGraph();
  } else {
    Ed_Eq->setText(TRelayEquation::ReadEquationFromBlob(DataTable()));
    DrawGraph();
  }
  EquationAtLoad = Ed_Eq->text();
  return true;
}

bool TLibraryIDMTLForm_Equ::eventFilter(QObject *watched, QEvent *event) {
  if (event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent *>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      DrawGraph();
      return true;
    }
  }
  return TLibraryIDMTLForm::eventFilter(watched, event);
}

void TLibraryIDMTLForm_Equ::Ed_EqChange() { ClearGraph(); }

void TLibraryIDMTLForm_Equ::But_CalcClick() { DrawGraph(); }

void TLibraryIDMTLForm_Equ::ClearGraph() {
  if (FGraphPoints->Count <= 0)
    return;
  *FGraphPoints = TMpCurveBlock();
  if (Graph)
    Graph->Refresh();
}

void TLibraryIDMTLForm_Equ::ShowEquationError(const QString &text, int position) {
  ShowInfoMessage(text);
  PageControl1->setCurrentWidget(Tab_DataEqu);
  Ed_Eq->setFocus();
  if (position > 0)
    Ed_Eq->setCursorPosition(std::min(position - 1, int(Ed_Eq->text().size())));
}

bool TLibraryIDMTLForm_Equ::ValidateEquation(double minMultiple, double maxMultiple) {
  FEquation->SetExpression(Ed_Eq->text());
  try {
    FEquation->Validate(minMultiple, maxMultiple);
    return true;
  } catch (const ERelayEquationError &e) {
    // A text that does not evaluate names the character at fault: evaluated once more, its
    // failure gives the caret's place.
    int position = 0;
    try {
      FEquation->SetTS(1);
      FEquation->SetM(minMultiple);
      FEquation->Evaluate();
    } catch (const EExpression &failure) {
      position = failure.Position();
    }
    ShowEquationError(e.Message(), position);
    return false;
  }
}

void TLibraryIDMTLForm_Equ::DrawGraph() {
  if (Ed_Eq->text().trimmed().isEmpty())
    return;
  struct TMultipleRule {
    QLineEdit *Edit;
    const char *NotANumber;
    const char *OutOfRange;
  };
  const TMultipleRule rules[] = {
      {DbEd_MinM, "Minimum Multiple of Setting is invalid. Please enter a valid floating point number.",
       "Minimum Multiple of Setting is invalid. Please ensure it is greater than 1.0"},
      {DbEd_MaxM, "Maximum Multiple of Setting is invalid. Please enter a valid floating point number.",
       "Maximum Multiple of Setting is invalid. Please ennsure it is greater than the minimum value."}};
  double limits[2] = {};
  for (int i = 0; i < 2; ++i) {
    bool ok = false;
    limits[i] = EditReal(rules[i].Edit, &ok);
    const char *refusal = !ok ? rules[i].NotANumber : (limits[i] <= (i == 0 ? 1.0 : limits[0]) ? rules[i].OutOfRange : nullptr);
    if (refusal) {
      ShowInfoMessage(QString::fromLatin1(refusal));
      rules[i].Edit->setFocus();
      return;
    }
  }
  const auto [mMin, mMax] = limits;
  try {
    if (!ValidateEquation(mMin, mMax))
      return;
    FEquation->SetTS(1);
    TMpCurveBlock &points = *FGraphPoints;
    points.Count = GraphPointCount;
    double tMin = 999999, tMax = 0;
    const double step = (std::log10(mMax) - std::log10(mMin)) / (GraphPointCount - 1);
    for (int i = 0; i < GraphPointCount; ++i) {
      const double m = std::pow(10.0, std::log10(mMin) + i * step);
      FEquation->SetM(m);
      const double t = FEquation->Evaluate();
      points.X[i] = float(m);
      points.Y[i] = float(t);
      tMin = std::min(tMin, t);
      tMax = std::max(tMax, t);
    }
    Graph->XAxis().Minimum = float(DecadeBelow(mMin));
    Graph->XAxis().Maximum = float(DecadeAbove(mMax));
    Graph->YAxis().Minimum = float(DecadeBelow(tMin));
    Graph->YAxis().Maximum = float(DecadeAbove(tMax));
    if (Graph->YAxis().Minimum == Graph->YAxis().Maximum)
      Graph->YAxis().Maximum = Graph->YAxis().Minimum * 10;
    Graph->Refresh();
  } catch (const EExpression &e) {
    FGraphPoints->Count = 0;
    ShowEquationError(e.Message(), e.Position());
  } catch (const std::exception &e) {
    FGraphPoints->Count = 0;
    ShowAdviseIssueError(QStringLiteral("TLibraryIDMTLForm_Equ.DrawGraph"), QString(), MessageOf(e));
  }
}

std::vector<TLibraryCheck> TLibraryIDMTLForm_Equ::Checks() {
  std::vector<TLibraryCheck> checks = TLibraryIDMTLForm::Checks();
  checks.push_back({[this] { return ValidateEquation(Real(8), Real(9)); }, nullptr, Ed_Eq, Tab_DataEqu});
  const auto message = [](int number, QStringList values) {
    return [number, values] { return LibraryCheckMessage(number, values); };
  };
  checks.push_back({[this] { return Real(8) > 1; }, message(17, {"minimum multiple of setting", "1"}), DbEd_MinM,
                    Tab_DataEqu});
  checks.push_back({[this] { return Real(8) < Real(9) && Real(9) < 100; },
                    message(18, {"maximum multiple of setting", "1", "100"}), DbEd_MaxM, Tab_DataEqu});
  const struct {
    int Column;
    int Below; // the column it must exceed, 0 for zero
    const char *Name;
    const char *BelowName;
    TDBEdit *Edit;
  } ranges[] = {{2, 0, "minimum plug setting", "0", DbEd_MinPS},
                {3, 2, "maximum plug setting", "minimum plug setting", DbEd_MaxPS},
                {4, 0, "plug setting interval", "0", DbEd_IntPS},
                {5, 0, "minimum time multiplier", "0", DbEd_MinTM},
                {6, 5, "maximum time multiplier", "minimum time multiplier", DbEd_MaxTM},
                {7, 0, "time multiplier interval", "0", DbEd_IntTM}};
  for (const auto &r : ranges)
    checks.push_back({[this, r] { return Real(r.Column) > (r.Below ? Real(r.Below) : 0.0); },
                      message(17, {r.Name, r.BelowName}), r.Edit, Tab_DataEqu});
  return checks;
}

bool TLibraryIDMTLForm_Equ::UnboundDataChanged() {
  return TLibraryIDMTLForm::UnboundDataChanged() ||
         Ed_Eq->text().compare(EquationAtLoad, Qt::CaseInsensitive) != 0;
}

void TLibraryIDMTLForm_Equ::BeforePost() {
  TLibraryIDMTLForm::BeforePost();
  // The text and its terminating zero fill the blob's first 81 bytes; what follows is kept.
  QByteArray blob = Ed_Eq->text().left(TRelayEquation::MaxLength).toLatin1();
  blob.append(QByteArray(TRelayEquation::BlobSize - blob.size(), '\0'));
  TField &field = DataTable().FieldByName(QStringLiteral("EXTRADATA2"));
  field.SetAsBytes(blob + field.AsBytes().mid(TRelayEquation::BlobSize));
}

// --- TLibraryIDMTLForm_MP ---

namespace {

constexpr double UnitTimeMultiplier = 1.0;

} // namespace

TLibraryIDMTLForm_MP::TLibraryIDMTLForm_MP(QWidget *owner) : TLibraryIDMTLForm(owner) {
  Tab_DataMP = AddDataPage("Tab_DataMP");
  auto *page = new QHBoxLayout(Tab_DataMP);
  auto *left = new QGridLayout;
  AddRealRow(left, Tab_DataMP, MinPSLabel1, "MinPSLabel1", MinPSDBEdit1, "MinPSDBEdit1", 1);
  AddRealRow(left, Tab_DataMP, MaxPSLabel1, "MaxPSLabel1", MaxPSDBEdit1, "MaxPSDBEdit1", 2);
  AddRealRow(left, Tab_DataMP, PSIntLabel1, "PSIntLabel1", PSIntDBEdit1, "PSIntDBEdit1", 3);
  Cbo_ConvInd = new QComboBox(Tab_DataMP);
  Cbo_ConvInd->setObjectName(QStringLiteral("Cbo_ConvInd"));
  left->addWidget(Cbo_ConvInd, left->rowCount(), 0, 1, 2);
  LogOffLabel = NamedLabel(Tab_DataMP, "LogOffLabel");
  Ed_LogOff = new QLineEdit(Tab_DataMP);
  Ed_LogOff->setObjectName(QStringLiteral("Ed_LogOff"));
  AddLabelledRows(left, {{LogOffLabel, Ed_LogOff}});
  MultTMCheckBox = Box(Tab_DataMP, "MultTMCheckBox");
  left->addWidget(MultTMCheckBox, left->rowCount(), 0, 1, 2);
  AddRealRow(left, Tab_DataMP, MPMinTMLabel, "MPMinTMLabel", MPMinTMDBEdit, "MPMinTMDBEdit", 6);
  AddRealRow(left, Tab_DataMP, MPMaxTMLabel, "MPMaxTMLabel", MPMaxTMDBEdit, "MPMaxTMDBEdit", 7);
  AddRealRow(left, Tab_DataMP, MPTMIntLabel, "MPTMIntLabel", MPTMIntDBEdit, "MPTMIntDBEdit", 8);
  FCurves = AddCurveList(left, Tab_DataMP, "TMList");
  TMList = FCurves.List;
  Button_Add = FCurves.Add;
  Button_Delete = FCurves.Delete;
  Button_MPCurve = FCurves.Edit;
  page->addLayout(left);
  Pan_Graph = new QWidget(Tab_DataMP);
  Pan_Graph->setObjectName(QStringLiteral("Pan_Graph"));
  Pan_Graph->setMinimumSize(200, 160);
  page->addWidget(Pan_Graph, 1);
  connect(MultTMCheckBox, &QCheckBox::clicked, this, &TLibraryIDMTLForm_MP::MultTMCheckBoxClick);
  connect(Cbo_ConvInd, &QComboBox::activated, this, &TLibraryIDMTLForm_MP::Cbo_ConvIndChange);
  connect(Ed_LogOff, &QLineEdit::editingFinished, this, &TLibraryIDMTLForm_MP::Ed_LogOffExit);
  connect(Button_Add, &QPushButton::clicked, this, &TLibraryIDMTLForm_MP::Button_AddClick);
  connect(Button_Delete, &QPushButton::clicked, this, &TLibraryIDMTLForm_MP::Button_DeleteClick);
  connect(Button_MPCurve, &QPushButton::clicked, this, &TLibraryIDMTLForm_MP::Button_MPCurveClick);
  connect(TMList, &QTableWidget::currentCellChanged, this, [this](int row) { TMListSelectCell(row + 1); });
  connect(TMList, &QAbstractItemView::doubleClicked, this, &TLibraryIDMTLForm_MP::TMListDblClick);
  connect(TMList, &TqvGrid::DeleteKeyUp, this, &TLibraryIDMTLForm_MP::Button_DeleteClick);
  setFixedSize(std::max(width(), 600), std::max(480, sizeHint().height()));
}

TLibraryIDMTLForm_MP::~TLibraryIDMTLForm_MP() { delete Graph; }

void TLibraryIDMTLForm_MP::LoadCaptions() {
  TLibraryIDMTLForm::LoadCaptions();
  PageControl1->setTabText(PageControl1->indexOf(Tab_DataMP), RelayText(8));
  SetCatalogueLabel(MinPSLabel1, 62, {MinPSDBEdit1});
  SetCatalogueLabel(MaxPSLabel1, 63, {MaxPSDBEdit1});
  SetCatalogueLabel(PSIntLabel1, 64, {PSIntDBEdit1});
  SetCatalogueLabel(MPMinTMLabel, 65, {MPMinTMDBEdit});
  SetCatalogueLabel(MPMaxTMLabel, 66, {MPMaxTMDBEdit});
  SetCatalogueLabel(MPTMIntLabel, 67, {MPTMIntDBEdit});
  SetCatalogueLabel(LogOffLabel, 11, {Ed_LogOff});
  Cbo_ConvInd->clear();
  Cbo_ConvInd->addItems({RelayText(11), RelayText(12)});
  MultTMCheckBox->setText(RelayText(73));
  SetCurveListCaptions(FCurves, 68);
}

bool TLibraryIDMTLForm_MP::LoadWindow() {
  if (EditMode == emAdd) {
    FStoredVersion = CurrentDataVersion();
    FStoredKeyVersion = 1;
  } else {
    FStoredVersion = DataTable().FieldByName(QStringLiteral("VERSION")).AsFloat();
    FStoredKeyVersion = DataTable().FieldByName(QStringLiteral("KEYVERSION")).AsInteger();
  }
  if (!TLibraryIDMTLForm::LoadWindow())
    return false;
  Loading = true;
  if (EditMode == emAdd) {
    CurveRecords().SetMode(Int(2));
    CurveRecords().SetScaleValue(int(Real(4)));
  } else
    LoadCurveRecords();
  Button_Delete->setEnabled(false);
  Button_MPCurve->setEnabled(false);
  Model->setText(RelayText(32));
  Cbo_ConvInd->setCurrentIndex(CurveRecords().Mode() - 1);
  Ed_LogOff->setText(QString::number(CurveRecords().ScaleValue(), 'g', 7));
  ShowLogOffset(LogOffLabel, Ed_LogOff);
  MultTMCheckBox->setChecked(HasMultipleTMCurves());
  MultTMCheckBoxClick();
  Graph = TqvMPGraphBox::CreateWithAxes(Pan_Graph, RelayText(91), RelayText(89));
  Graph->SetCurveCollection(&CurveRecords());
  Graph->Refresh();
  Loading = false;
  return true;
}

// Read as the grading graph reads the stored row, by the rule of the row's own layout.
bool TLibraryIDMTLForm_MP::HasMultipleTMCurves() const {
  return IsMultiTmRelayRecord(FStoredVersion, FStoredKeyVersion, Int(1), Real(5), Real(8));
}

void TLibraryIDMTLForm_MP::RefreshGraph() {
  if (Graph)
    Graph->Refresh();
}

void TLibraryIDMTLForm_MP::UpdateCurveButtons() {
  ShowCurveList(FCurves);
  Button_Add->setEnabled(EditMode != emView && (MultTMCheckBox->isChecked() || CurveRecords().GetCount() == 0));
}

void TLibraryIDMTLForm_MP::TMListSelectCell(int row) { CurveRowChosen(FCurves, row); }

void TLibraryIDMTLForm_MP::TMListDblClick() {
  CurveListDoubleClicked(FCurves, [this] { Button_MPCurveClick(); }, [this] { Button_AddClick(); });
}

void TLibraryIDMTLForm_MP::Cbo_ConvIndChange(int index) { CurveUnitsChosen(index, LogOffLabel, Ed_LogOff); }

void TLibraryIDMTLForm_MP::Ed_LogOffExit() { CurveLogOffsetSet(EditReal(Ed_LogOff)); }

void TLibraryIDMTLForm_MP::Button_AddClick() {
  double value = UnitTimeMultiplier;
  if (MultTMCheckBox->isChecked() && !AskNewCurveValue(this, RelayText(68), CurveRecords(), value))
    return;
  int count = 0;
  const QString title = FormatMessageText(5, RelayContext, 153, {FormatRealTrimmed(3, value)}, count);
  if (CanWrite())
    AddMultiPointCurve(Cbo_ConvInd->currentIndex(), ChosenCurve(FCurves), RelayText(23), title, value);
  UpdateCurveButtons();
  RefreshGraph();
}

void TLibraryIDMTLForm_MP::Button_DeleteClick() {
  if (!DeleteChosenCurve(FCurves))
    return;
  UpdateCurveButtons();
  RefreshGraph();
}

void TLibraryIDMTLForm_MP::Button_MPCurveClick() {
  const int curve = ChosenCurve(FCurves);
  if (!curve)
    return;
  int count = 0;
  const QString title = FormatMessageText(
      5, RelayContext, 153, {FormatRealTrimmed(3, CurveRecords().GetRecord(curve - 1)->Key)}, count);
  EditMultiPointCurve(Cbo_ConvInd->currentIndex(), curve, RelayText(23), title);
  RefreshGraph();
}

void TLibraryIDMTLForm_MP::SetSingleCurveDefaults() {
  WriteReal("REALVAL5", 1);
  const std::pair<const char *, double> defaults[] = {{"REALVAL6", 1}, {"REALVAL7", 10}, {"REALVAL8", 1}};
  for (const auto &[column, value] : defaults)
    if (DataTable().FieldByName(QString::fromLatin1(column)).AsFloat() == 0)
      WriteReal(column, value);
}

void TLibraryIDMTLForm_MP::MultTMCheckBoxClick() {
  if (CanWrite()) {
    if (MultTMCheckBox->isChecked())
      WriteReal("REALVAL5", 0);
    else {
      TprCurveRecordColl &curves = CurveRecords();
      bool single = true;
      if (curves.GetCount() > 0 && !curves.KeyExists(UnitTimeMultiplier)) {
        ShowInfoMessage(RelayText(151));
        single = false;
      } else if (curves.GetCount() > 1) {
        single = ConfirmYesNo(RelayText(152));
        if (single)
          for (int i = curves.GetCount() - 1; i >= 0; --i)
            if (!FloatsEqual(curves.GetRecord(i)->Key, UnitTimeMultiplier, 0))
              curves.DeleteRecord(i);
      }
      if (single)
        SetSingleCurveDefaults();
      else
        MultTMCheckBox->setChecked(true);
    }
  }
  const bool perCurve = MultTMCheckBox->isChecked();
  for (QLabel *label : {MPMinTMLabel, MPMaxTMLabel, MPTMIntLabel})
    SetInactive(label, !perCurve);
  for (TDBEdit *edit : {MPMinTMDBEdit, MPMaxTMDBEdit, MPTMIntDBEdit}) {
    edit->setEnabled(!perCurve);
    edit->setReadOnly(perCurve || EditMode == emView);
  }
  UpdateCurveButtons();
  RefreshGraph();
}

std::vector<TLibraryCheck> TLibraryIDMTLForm_MP::Checks() {
  std::vector<TLibraryCheck> checks = TLibraryIDMTLForm::Checks();
  checks.push_back({[this] { return CurveRecords().Mode() != 1 || CurveRecords().ScaleValue() > 0; },
                    [this] { return LibraryCheckMessage(17, {LabelCaption(LogOffLabel), "0"}); }, Ed_LogOff,
                    Tab_DataMP});
  AddRangeChecks(checks, Tab_DataMP, QString(), {1, 2, 3}, {MinPSDBEdit1, MaxPSDBEdit1, PSIntDBEdit1},
                 {MinPSLabel1, MaxPSLabel1, PSIntLabel1}, QString());
  std::vector<TLibraryCheck> multipliers;
  AddRangeChecks(multipliers, Tab_DataMP, QString(), {6, 7, 8}, {MPMinTMDBEdit, MPMaxTMDBEdit, MPTMIntDBEdit},
                 {MPMinTMLabel, MPMaxTMLabel, MPTMIntLabel}, QString());
  AppendOnlyWhen(checks, std::move(multipliers), [this] { return !MultTMCheckBox->isChecked(); });
  checks.push_back({[this] { return CurveRecords().GetCount() > 0; },
                    [] { return QStringLiteral("There must be at least one curve defined."); }, Button_Add,
                    Tab_DataMP});
  return checks;
}

bool TLibraryIDMTLForm_MP::ValidateRecord() {
  Ed_LogOffExit();
  return TLibraryIDMTLForm::ValidateRecord();
}

bool TLibraryIDMTLForm_MP::UnboundDataChanged() {
  // A log offset typed and not yet left counts as entered.
  Ed_LogOffExit();
  return TLibraryIDMTLForm::UnboundDataChanged() || CurveRecords().HasChanged();
}

// The curves are rows of the key version beside its main row: the new key's id is settled
// first, then the main row and a row per curve are written.
void TLibraryIDMTLForm_MP::BeforePost() {
  TLibraryIDMTLForm::BeforePost();
  // The row is written in the present layout, whatever layout its values were copied from.
  WriteReal("REALVAL5", MultTMCheckBox->isChecked() ? 0 : 1);
  PostKeyRow();
  CurveRecords().SaveToTable(KeyTable().FieldByName(QStringLiteral("KEYID")).AsInteger(), KeyVersion(), DataTable(),
                             CurrentUserId());
}
