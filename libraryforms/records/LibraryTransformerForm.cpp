#include "libraryforms/records/LibraryTransformerForm.h"

#include "components/dataforms/DBControls.h"
#include "components/dataforms/FrmToolbar.h"
#include "foundation/ElementTypes.h"
#include "foundation/LibDBTables.h"
#include "foundation/MessageBoxes.h"
#include "foundation/MessageTable.h"
#include "foundation/ProgramSettings.h"
#include "foundation/Utils.h"
#include "harmonics/core/Complex.h"
#include "library/core/DosLibRecords.h"
#include "library/core/LibraryKeys.h"
#include "library/core/LibraryTables.h"
#include "library/shared/TwoWdgTransformerLibData.h"
#include "libraryforms/records/DosTransformerRecords.h"
#include "platform/tables/Database.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <functional>
#include <span>
#include <tuple>

namespace {

constexpr int Context = 8012;
QString Text(int number) { return GetMessageText(5, Context, number); }
QString TextAndHelp(int number, QWidget *edit) {
  int help = 0;
  const QString text = GetMessageTextAndHelp(5, Context, number, help);
  if (edit && help)
    edit->setWhatsThis(QString::number(help));
  return text;
}

// The edits of a winding: the column each writes, the caption number (label set added for the
// impedances) and its notebook page.
struct TWindingEdit {
  int Column; // REALVALn
  int Caption;
  bool ByLabelSet;
  int NotebookPage;
};
constexpr TWindingEdit WindingEdits[] = {{1, 12, false, 0}, {2, 13, false, 0}, {4, 50, true, 0},
                                         {5, 60, true, 0},  {6, 70, true, 1},  {7, 80, true, 1}};
enum { eMVA = 0, eKV, eR, eX, eR0, eX0 };

// The checks of a winding's values, in order: the edit, what it must be, the message and the
// limit it names. Negative reactances belong to the equivalent circuits of three and four
// windings, so only two windings refuse them.
enum class TRule { Positive, NotNegative, NotNegativeOfTwoWindings };
struct TWindingCheck {
  int Edit;
  TRule Rule;
  int Message;
  const char *Limit;
};
constexpr TWindingCheck WindingChecks[] = {
    {eMVA, TRule::Positive, 17, "0"},          {eKV, TRule::Positive, 17, "0"},
    {eR, TRule::NotNegative, 19, "0"},         {eR0, TRule::NotNegative, 19, "0"},
    {eX, TRule::NotNegativeOfTwoWindings, 19, "0.0"}, {eX0, TRule::NotNegativeOfTwoWindings, 19, "0.0"}};

// The angles a connection allows and its angle list: delta the multiples of 30 shown, the
// others also 7.5 either side of 0; zigzags any angle from -180 to 180, typed.
constexpr double DeltaAngles[] = {-180, -90, -30, 0, 30, 90, 180};
constexpr double StarAngles[] = {-180, -90, -30, -7.5, 0, 7.5, 30, 90, 180};
bool IsZigzag(int code) { return code == WdgZ || code == WdgZN; }
std::span<const double> AnglesOf(int code) {
  if (code == WdgD)
    return DeltaAngles;
  return StarAngles;
}

// The connection list's order: D, Y, YN, Z, ZN.
int ConnectionIndex(int code) {
  for (int index = 0; index < 5; ++index)
    if (ConnectionCodeFromIndex(index) == code)
      return index;
  return -1;
}

// A number as the edits show it and read it: with the locale's decimal separator.
QString NumberText(double value, int digits = 15) {
  QString text = QString::number(value, 'g', digits);
  return text.replace(QLatin1Char('.'), DecimalSeparator());
}
double EditNumber(const QString &text, bool *ok = nullptr) {
  QString t = text.trimmed();
  if (t.startsWith(QLatin1Char('+')))
    t.remove(0, 1);
  t.replace(DecimalSeparator(), QLatin1Char('.'));
  if (t.isEmpty()) {
    if (ok)
      *ok = true;
    return 0;
  }
  return t.toDouble(ok);
}
QString AngleText(double angle) {
  QString text = NumberText(angle, 5);
  return angle > 0 ? QLatin1Char('+') + text : text;
}

// The conversion indicators by value 1 to 5.
constexpr int Indicators = 5;

double RealOf(TDataSet &row, int n) { return row.FieldByName(QStringLiteral("REALVAL%1").arg(n)).AsFloat(); }
int IntOf(TDataSet &row, int n) { return row.FieldByName(QStringLiteral("INTVAL%1").arg(n)).AsInteger(); }
void SetReal(TDataSet &row, int n, double value) {
  row.FieldByName(QStringLiteral("REALVAL%1").arg(n)).SetAsFloat(value);
}
void SetInt(TDataSet &row, int n, int value) { row.FieldByName(QStringLiteral("INTVAL%1").arg(n)).SetAsInteger(value); }

void PutInEdit(TTable &table) {
  if (table.State() == TDataSetState::dsBrowse)
    table.Edit();
}

bool AtLeastZero(double value) { return value > 0 || FloatsEqual(value, 0, 0); }

[[noreturn]] void Refuse(int message, const QStringList &values, QWidget *edit, QWidget *page) {
  int count = 0;
  const QString text = FormatMessageText(5, 8001, message, values, count);
  throw ELibraryValidationError(text, edit, page);
}

QString Caption(const QLabel *label) {
  QString text = label->text();
  return text.remove(QLatin1Char('&'));
}

} // namespace

namespace {

// The conversion indicators' factors, each a x MVA^m x kV^k: to per unit on the winding's own
// rating and to per unit on 100 MVA, with the label set of their captions.
struct TFactor {
  double A;
  int MvaPower;
  int KvPower;
  double Of(double mva, double kv) const { return A * std::pow(mva, MvaPower) * std::pow(kv, KvPower); }
};
struct TImpedanceFormRow {
  TFactor ToOwnRating;
  TFactor ToStudyBase;
  int LabelSet;
};
constexpr TImpedanceFormRow ImpedanceForms[] = {
    {{1, 0, 0}, {100, -1, 0}, 0},     // per unit on the rating
    {{0.01, 0, 0}, {1, -1, 0}, 1},    // per cent on the rating
    {{0.01, 1, 0}, {1, 0, 0}, 0},     // per unit on 100 MVA
    {{1e-4, 1, 0}, {0.01, 0, 0}, 1},  // per cent on 100 MVA
    {{1, 1, -2}, {100, 0, -2}, 2},    // ohms
};

} // namespace

std::optional<TTransformerImpedanceForm> TransformerImpedanceForm(int indicator, double mva, double kv) {
  if (indicator < 1 || indicator > int(std::size(ImpedanceForms)))
    return std::nullopt;
  const TImpedanceFormRow &row = ImpedanceForms[indicator - 1];
  return TTransformerImpedanceForm{row.ToOwnRating.Of(mva, kv), row.ToStudyBase.Of(mva, kv), row.LabelSet};
}

std::optional<double> PseudoTertiaryFaultKA(int indicator, const TWindingImpedance &w1, const TWindingImpedance &w2,
                                           const TWindingImpedance &pseudo) {
  const auto magnitude = [](const TWindingImpedance &z) { return std::hypot(z.R, z.X); };
  if (magnitude(w1) == 0 && magnitude(w2) == 0 && magnitude(pseudo) == 0)
    return std::nullopt;
  const auto f1 = TransformerImpedanceForm(indicator, w1.MVA, w1.KV);
  const auto f2 = TransformerImpedanceForm(indicator, w2.MVA, w2.KV);
  const auto fp = TransformerImpedanceForm(indicator, pseudo.MVA, pseudo.KV);
  if (!f1 || !f2 || !fp)
    return std::nullopt;
  const TComplex z1(2 * w1.R * f1->ToStudyBase, 2 * w1.X * f1->ToStudyBase);
  const TComplex z2(2 * w2.R * f2->ToStudyBase, 2 * w2.X * f2->ToStudyBase);
  const TComplex zp(pseudo.R * fp->ToStudyBase, pseudo.X * fp->ToStudyBase);
  TComplex sum;
  sum.Sum({z1, z2, zp});
  TComplex current;
  try {
    current.Divide(TComplex(3, 0), sum);
  } catch (const EComplex &) {
    return std::nullopt; // impedances that cancel out: no estimate
  }
  return double(current.Magnitude()) * 100 / (std::sqrt(3.0) * pseudo.KV);
}

TClockAngles NameplateClockAngles(int clock) {
  // Each pair is one the winding angle lists hold; the LV winding lags by 30 degrees per hour.
  static constexpr TClockAngles angles[12] = {{0, 0},    {0, 30},  {-30, 30}, {0, 90},  {-30, 90}, {30, 180},
                                              {0, 180},  {180, 30}, {90, -30}, {90, 0}, {90, 30},  {30, 0}};
  return angles[((clock % 12) + 12) % 12];
}

bool ClassicAndNameplateOffered() {
  return ProgramSettings.TxClassicAndNameplate || HasCommandLineSwitch(QStringLiteral("test2wdgdataentry"));
}

// ---------------------------------------------------------------------------------------------
// The nameplate page's controls.

struct TLibraryTransformerForm::TNameplateControls {
  QTabWidget *Pages = nullptr;
  QWidget *Tab_VectorGroupAndRatings = nullptr, *Tab_LoadflowData = nullptr, *Tab_FaultData = nullptr;
  QGroupBox *Grp_VectorGroup = nullptr;
  QComboBox *ConnHV = nullptr, *ConnLV = nullptr, *PhaseShift = nullptr, *RatingUnits = nullptr;
  QComboBox *PosMethod = nullptr, *ZeroMethod = nullptr;
  QLabel *Lab_Power = nullptr, *Lab_HV = nullptr, *Lab_LV = nullptr, *Lab_PosZ = nullptr, *Lab_PosR = nullptr,
         *Lab_PosX = nullptr;
  QLineEdit *Power = nullptr, *HV = nullptr, *LV = nullptr;
  QLineEdit *PosZ = nullptr, *PosXR = nullptr, *PosR = nullptr, *PosX = nullptr, *LoadLoss = nullptr,
            *NoLoadLoss = nullptr, *HVShare = nullptr;
  QLineEdit *ZeroZ = nullptr, *ZeroXR = nullptr, *ZeroR = nullptr, *ZeroX = nullptr;
  int PosMethodShown = 0;
};

// The positive-sequence entry methods: the edits each takes (Z+, X/R, R+, X+, load loss).
struct TPosMethod {
  bool Z, XR, R, X, LoadLoss;
};
constexpr TPosMethod PosMethods[] = {
    {true, false, false, false, true}, {true, false, false, false, false}, {true, true, false, false, false},
    {false, false, true, true, false}};
// The zero-sequence entry methods: the edits each takes (Z0, X0/R0, R0, X0).
struct TZeroMethod {
  bool Z, XR, R, X;
};
constexpr TZeroMethod ZeroMethods[] = {{false, false, false, false}, {true, true, false, false}, {false, false, true, true}};

// ---------------------------------------------------------------------------------------------

TLibraryTransformerForm::TLibraryTransformerForm(int windings, QWidget *owner)
    : TLibraryForm(owner), FWindings(std::clamp(windings, 2, MaxWindings)), FPlate(std::make_unique<TNameplateControls>()) {
  setObjectName(QStringLiteral("LibraryTransformerForm"));
  BuildTopPanel();
  for (int w = 1; w <= MaxWindings; ++w)
    BuildWindingPage(w);
  BuildCorePage();
  BuildFactorKPage();
  BuildNameplatePage();
  // The layouts size the window; it is fixed once shown.
  setMinimumSize(0, 0);
  setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
}

TLibraryTransformerForm::~TLibraryTransformerForm() {
  for (TDBEdit *edit : {DBEd_PseudoR, DBEd_PseudoX, DBEd_q, DBEd_e})
    delete edit;
  for (auto &table : FTableW)
    if (table) {
      try {
        if (table->State() != TDataSetState::dsBrowse && table->State() != TDataSetState::dsInactive)
          table->Cancel();
        table->CancelUpdates();
      } catch (const std::exception &) {
        // The work tables are never written: closing them loses nothing.
      }
    }
}

void TLibraryTransformerForm::BuildTopPanel() {
  Pan_Convind = new QWidget(this);
  Pan_Convind->setObjectName(QStringLiteral("Pan_Convind"));
  auto *row = new QHBoxLayout(Pan_Convind);
  row->setContentsMargins(0, 0, 0, 0);
  Label_Convind = new QLabel(Pan_Convind);
  Label_Convind->setObjectName(QStringLiteral("Label_Convind"));
  ComboBox_Convind = new QComboBox(Pan_Convind);
  ComboBox_Convind->setObjectName(QStringLiteral("ComboBox_Convind"));
  Label_Convind->setBuddy(ComboBox_Convind);
  row->addWidget(Label_Convind);
  row->addWidget(ComboBox_Convind, 1);
  Lab_DataEntryType = new QLabel(Pan_Convind);
  Lab_DataEntryType->setObjectName(QStringLiteral("Lab_DataEntryType"));
  Rad_Nameplate = new QRadioButton(Pan_Convind);
  Rad_Nameplate->setObjectName(QStringLiteral("Rad_Nameplate"));
  Rad_Classic = new QRadioButton(Pan_Convind);
  Rad_Classic->setObjectName(QStringLiteral("Rad_Classic"));
  row->addSpacing(12);
  row->addWidget(Lab_DataEntryType);
  row->addWidget(Rad_Nameplate);
  row->addWidget(Rad_Classic);
  static_cast<QVBoxLayout *>(layout())->insertWidget(2, Pan_Convind);
  connect(ComboBox_Convind, &QComboBox::activated, this, [this] { ComboBox_ConvindChange(); });
  connect(Rad_Nameplate, &QRadioButton::clicked, this, [this] { Rad_DataEntryTypeClick(true); });
  connect(Rad_Classic, &QRadioButton::clicked, this, [this] { Rad_DataEntryTypeClick(false); });
}

void TLibraryTransformerForm::BuildWindingPage(int w) {
  TWindingControls &c = FControls[size_t(w - 1)];
  if (w == 1) {
    c.Sheet = TabSheet1;
  } else {
    c.Sheet = new QWidget(PageControl1);
    c.Sheet->setObjectName(QStringLiteral("TabSheet%1").arg(w));
    PageControl1->insertTab(PageControl1->indexOf(TabSheet1) + w - 1, c.Sheet, QString());
  }
  auto *layout = new QVBoxLayout(c.Sheet);
  c.TabSet = new QTabBar(c.Sheet);
  c.TabSet->setObjectName(QStringLiteral("TabSet%1").arg(w));
  c.TabSet->addTab(QString());
  c.TabSet->addTab(QString());
  layout->addWidget(c.TabSet);
  c.Notebook = new QStackedWidget(c.Sheet);
  c.Notebook->setObjectName(QStringLiteral("Notebook_W%1").arg(w));
  layout->addWidget(c.Notebook, 1);
  QGridLayout *grids[2];
  for (QGridLayout *&grid : grids) {
    auto *page = new QWidget(c.Notebook);
    c.Notebook->addWidget(page);
    grid = new QGridLayout(page);
  }
  int rows[2] = {0, 0};
  const auto addRow = [&](int page, QLabel *label, QWidget *control) {
    grids[page]->addWidget(label, rows[page], 0);
    grids[page]->addWidget(control, rows[page]++, 1);
    label->setBuddy(control);
  };
  const auto makeLabel = [&](const QString &name) {
    auto *label = new QLabel(c.Sheet);
    label->setObjectName(name);
    return label;
  };
  for (int e = 0; e < 6; ++e) {
    c.Edit[size_t(e)] = new QLineEdit(c.Sheet);
    c.Edit[size_t(e)]->setObjectName(QStringLiteral("E%1_%2").arg(w).arg(e + 1));
    c.Label[size_t(e)] = makeLabel(QStringLiteral("Lab_W%1_%2").arg(w).arg(e + 1));
  }
  addRow(0, c.Label[eMVA], c.Edit[eMVA]);
  addRow(0, c.Label[eKV], c.Edit[eKV]);
  c.Type = new QComboBox(c.Sheet);
  c.Type->setObjectName(QStringLiteral("ComboBox_W%1_wType").arg(w));
  for (int item = 20; item <= 24; ++item)
    c.Type->addItem(Text(item));
  addRow(0, makeLabel(QStringLiteral("Lab_W%1_Conn").arg(w)), c.Type);
  c.Angle = new QComboBox(c.Sheet);
  c.Angle->setObjectName(QStringLiteral("ComboBox_W%1_Angle").arg(w));
  addRow(0, makeLabel(QStringLiteral("Lab_W%1_Angle").arg(w)), c.Angle);
  addRow(0, c.Label[eR], c.Edit[eR]);
  addRow(0, c.Label[eX], c.Edit[eX]);
  addRow(1, c.Label[eR0], c.Edit[eR0]);
  addRow(1, c.Label[eX0], c.Edit[eX0]);
  for (QGridLayout *grid : grids)
    grid->setRowStretch(grid->rowCount(), 1);
  connect(c.TabSet, &QTabBar::currentChanged, c.Notebook, &QStackedWidget::setCurrentIndex);
  connect(c.Type, &QComboBox::activated, this, [this, w] { WindingTypeChange(w); });
  connect(c.Angle, &QComboBox::activated, this, [this, w] { WindingAngleChange(w); });
  connect(c.Angle, &QComboBox::editTextChanged, this, [this, w] {
    if (!FShowing)
      WindingAngleChange(w);
  });
}

TDBEdit *TLibraryTransformerForm::AddBoundEdit(QGridLayout &grid, const char *labelName, const char *editName,
                                              const char *column, int row, QLabel **label) {
  QWidget *page = grid.parentWidget();
  auto *caption = new QLabel(page);
  caption->setObjectName(QLatin1String(labelName));
  auto *edit = new TDBEdit(page);
  edit->setObjectName(QLatin1String(editName));
  edit->SetDataSource(LibDataSource);
  edit->SetDataField(QLatin1String(column));
  caption->setBuddy(edit);
  grid.addWidget(caption, row, 0);
  grid.addWidget(edit, row, 1);
  if (label)
    *label = caption;
  return edit;
}

void TLibraryTransformerForm::BuildCorePage() {
  Tab_Core = new QWidget(PageControl1);
  Tab_Core->setObjectName(QStringLiteral("Tab_Core"));
  PageControl1->insertTab(PageControl1->indexOf(Tab_Memo), Tab_Core, QString());
  auto *grid = new QGridLayout(Tab_Core);
  Chk_CoreConst = new QCheckBox(Tab_Core);
  Chk_CoreConst->setObjectName(QStringLiteral("Chk_CoreConst"));
  grid->addWidget(Chk_CoreConst, 0, 0, 1, 2);
  auto *info = new QLabel(Tab_Core);
  info->setObjectName(QStringLiteral("Lab_CoreInfo"));
  info->setWordWrap(true);
  grid->addWidget(info, 1, 0, 1, 2);
  Lab_PseudoZ = new QLabel(Tab_Core);
  Lab_PseudoZ->setObjectName(QStringLiteral("Lab_PseudoZ"));
  grid->addWidget(Lab_PseudoZ, 2, 0, 1, 2);
  DBEd_PseudoR = AddBoundEdit(*grid, "Lab_PseudoR", "DBEd_PseudoR", "REALVAL3", 3, &Lab_PseudoR);
  DBEd_PseudoX = AddBoundEdit(*grid, "Lab_PseudoX", "DBEd_PseudoX", "REALVAL4", 4, &Lab_PseudoX);
  Lab_Fault_kA = new QLabel(Tab_Core);
  Lab_Fault_kA->setObjectName(QStringLiteral("Lab_Fault_kA"));
  Lab_Fault_kA_val = new QLabel(Tab_Core);
  Lab_Fault_kA_val->setObjectName(QStringLiteral("Lab_Fault_kA_val"));
  grid->addWidget(Lab_Fault_kA, 5, 0);
  grid->addWidget(Lab_Fault_kA_val, 5, 1);
  grid->setRowStretch(6, 1);
  connect(Chk_CoreConst, &QCheckBox::clicked, this, [this] { Chk_CoreConstClick(); });
  for (TDBEdit *e : {DBEd_PseudoR, DBEd_PseudoX})
    connect(e, &QLineEdit::editingFinished, this, [this] {
      LibDataSource->UpdateRecord();
      if (FNameplate)
        FNameplate->LoadCoreData(DataTable());
      ShowFaultEstimate();
    });
  connect(PageControl1, &QTabWidget::currentChanged, this, [this] {
    if (PageControl1->currentWidget() == Tab_Core)
      Tab_CoreShow();
  });
}

void TLibraryTransformerForm::BuildFactorKPage() {
  Tab_FactorK = new QWidget(PageControl1);
  Tab_FactorK->setObjectName(QStringLiteral("Tab_FactorK"));
  PageControl1->insertTab(PageControl1->indexOf(Tab_Memo), Tab_FactorK, QStringLiteral("Factor K"));
  auto *grid = new QGridLayout(Tab_FactorK);
  auto *note = new QLabel(
      QStringLiteral("The following values are only required if you wish the Harmonic Injection module to calculate Factor K."),
      Tab_FactorK);
  note->setWordWrap(true);
  grid->addWidget(note, 0, 0, 1, 2);
  DBEd_q = AddBoundEdit(*grid, "Lab_q", "DBEd_q", "REALVAL1", 1);
  DBEd_e = AddBoundEdit(*grid, "Lab_e", "DBEd_e", "REALVAL2", 2);
  for (TDBEdit *edit : {DBEd_q, DBEd_e})
    connect(edit, &QLineEdit::editingFinished, this, [this] {
      LibDataSource->UpdateRecord();
      if (FNameplate)
        FNameplate->LoadFactorKData(DataTable());
    });
  grid->setRowStretch(3, 1);
}

void TLibraryTransformerForm::BuildNameplatePage() {
  TNameplateControls &p = *FPlate;
  Tab_Nameplate = new QWidget(PageControl1);
  Tab_Nameplate->setObjectName(QStringLiteral("Tab_Nameplate"));
  PageControl1->insertTab(0, Tab_Nameplate, QString());
  p.Pages = new QTabWidget(Tab_Nameplate);
  p.Pages->setObjectName(QStringLiteral("PageControl_NameplateData"));
  (new QVBoxLayout(Tab_Nameplate))->addWidget(p.Pages);
  const auto page = [&](const char *name) {
    auto *w = new QWidget(p.Pages);
    w->setObjectName(QLatin1String(name));
    p.Pages->addTab(w, QString());
    return w;
  };
  p.Tab_VectorGroupAndRatings = page("Tab_VectorGroupAndRatings");
  p.Tab_LoadflowData = page("Tab_LoadflowData");
  p.Tab_FaultData = page("Tab_FaultData");
  const auto group = [](QWidget *parent, const char *name, QVBoxLayout *into) {
    auto *g = new QGroupBox(parent);
    g->setObjectName(QLatin1String(name));
    into->addWidget(g);
    return std::pair{g, new QGridLayout(g)};
  };
  const auto combo = [](QWidget *parent, const char *name, std::initializer_list<int> items) {
    auto *c = new QComboBox(parent);
    c->setObjectName(QLatin1String(name));
    for (int item : items)
      c->addItem(Text(item));
    return c;
  };
  const auto lineEdit = [this](QWidget *parent, const char *name) {
    auto *e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    connect(e, &QLineEdit::editingFinished, this, [this, e] { NameplateEditExit(e, true); });
    return e;
  };
  const auto addRow = [](QGridLayout *grid, QLabel *label, QWidget *control) {
    const int row = grid->rowCount();
    grid->addWidget(label, row, 0);
    grid->addWidget(control, row, 1);
    label->setBuddy(control);
    return label;
  };
  const auto label = [](QWidget *parent, const char *name, int number) {
    auto *l = new QLabel(number > 0 ? Text(number) : QString(), parent);
    l->setObjectName(QLatin1String(name));
    return l;
  };

  auto *first = new QVBoxLayout(p.Tab_VectorGroupAndRatings);
  auto [vg, vgGrid] = group(p.Tab_VectorGroupAndRatings, "Grp_VectorGroup", first);
  p.Grp_VectorGroup = vg;
  p.ConnHV = combo(vg, "ComboBox_WdgConnHV", {207, 208, 209, 210, 211});
  p.ConnLV = combo(vg, "ComboBox_WdgConnLV", {213, 214, 215, 216, 217});
  p.PhaseShift = combo(vg, "ComboBox_PhaseShift", {219, 220, 221, 222, 223, 224, 225, 226, 227, 228, 229, 230});
  addRow(vgGrid, label(vg, "Lab_WdgConnHV", 206), p.ConnHV);
  addRow(vgGrid, label(vg, "Lab_WdgConnLV", 212), p.ConnLV);
  addRow(vgGrid, label(vg, "Lab_PhaseShift", 218), p.PhaseShift);
  auto [ratings, ratingsGrid] = group(p.Tab_VectorGroupAndRatings, "Grp_Ratings", first);
  ratings->setTitle(Text(231));
  p.RatingUnits = combo(ratings, "ComboBox_RatingUnits", {263, 264});
  addRow(ratingsGrid, label(ratings, "Lab_RatingUnits", 262), p.RatingUnits);
  p.Power = lineEdit(ratings, "Ed_PowerRating");
  p.HV = lineEdit(ratings, "Ed_HVVoltageRating");
  p.LV = lineEdit(ratings, "Ed_LVVoltageRating");
  p.Lab_Power = addRow(ratingsGrid, label(ratings, "Lab_PowerRating", 0), p.Power);
  p.Lab_HV = addRow(ratingsGrid, label(ratings, "Lab_HVVoltageRating", 0), p.HV);
  p.Lab_LV = addRow(ratingsGrid, label(ratings, "Lab_LVVoltageRating", 0), p.LV);
  first->addStretch(1);

  auto *second = new QVBoxLayout(p.Tab_LoadflowData);
  auto [pos, posGrid] = group(p.Tab_LoadflowData, "Grp_PosSeq", second);
  pos->setTitle(Text(236));
  p.PosMethod = combo(pos, "ComboBox_PosSeqImpedanceEntryMethod", {257, 253, 275, 276});
  addRow(posGrid, label(pos, "Lab_PosSeqEntryMethod", 277), p.PosMethod);
  p.PosZ = lineEdit(pos, "Ed_PosSeqImpedance");
  p.PosXR = lineEdit(pos, "Ed_PosSeqXtoRRatio");
  p.PosR = lineEdit(pos, "Ed_PosSeqResistance");
  p.PosX = lineEdit(pos, "Ed_PosSeqReactance");
  p.LoadLoss = lineEdit(pos, "Ed_LoadLoss");
  p.NoLoadLoss = lineEdit(pos, "Ed_NoLoadLoss");
  p.HVShare = lineEdit(pos, "Ed_ZRatioHVtoLV");
  p.Lab_PosZ = addRow(posGrid, label(pos, "Lab_PosSeqImpedance", 0), p.PosZ);
  addRow(posGrid, label(pos, "Lab_PosSeqXtoRRatio", 240), p.PosXR);
  p.Lab_PosR = addRow(posGrid, label(pos, "Lab_PosSeqResistance", 0), p.PosR);
  p.Lab_PosX = addRow(posGrid, label(pos, "Lab_PosSeqReactance", 0), p.PosX);
  addRow(posGrid, label(pos, "Lab_LoadLoss", 244), p.LoadLoss);
  addRow(posGrid, label(pos, "Lab_NoLoadLoss", 245), p.NoLoadLoss);
  addRow(posGrid, label(pos, "Lab_ZRatioHVtoLV", 242), p.HVShare)->setVisible(false);
  p.HVShare->setVisible(false);
  second->addStretch(1);

  auto *third = new QVBoxLayout(p.Tab_FaultData);
  auto [zero, zeroGrid] = group(p.Tab_FaultData, "Grp_ZeroSeq", third);
  zero->setTitle(Text(237));
  p.ZeroMethod = combo(zero, "ComboBox_ZeroSeqImpedanceEntryMethod", {284, 275, 276});
  addRow(zeroGrid, label(zero, "Lab_ZeroSeqEntryMethod", 277), p.ZeroMethod);
  p.ZeroZ = lineEdit(zero, "Ed_ZeroSeqImpedance");
  p.ZeroXR = lineEdit(zero, "Ed_ZeroSeqXtoRRatio");
  p.ZeroR = lineEdit(zero, "Ed_ZeroSeqResistance");
  p.ZeroX = lineEdit(zero, "Ed_ZeroSeqReactance");
  addRow(zeroGrid, label(zero, "Lab_ZeroSeqImpedance", 239), p.ZeroZ);
  addRow(zeroGrid, label(zero, "Lab_ZeroSeqXtoRRatio", 240), p.ZeroXR);
  addRow(zeroGrid, label(zero, "Lab_ZeroSeqResistance", 86), p.ZeroR);
  addRow(zeroGrid, label(zero, "Lab_ZeroSeqReactance", 76), p.ZeroX);
  third->addStretch(1);

  connect(p.RatingUnits, &QComboBox::activated, this, [this] { ComboBox_RatingUnitsChange(); });
  connect(p.ConnHV, &QComboBox::activated, this, [this] { ComboBox_WdgConnChange(true); });
  connect(p.ConnLV, &QComboBox::activated, this, [this] { ComboBox_WdgConnChange(false); });
  connect(p.PhaseShift, &QComboBox::activated, this, [this] { ComboBox_PhaseShiftChange(); });
  connect(p.PosMethod, &QComboBox::activated, this, [this] { ComboBox_PosSeqImpedanceEntryMethodChange(); });
  connect(p.ZeroMethod, &QComboBox::activated, this, [this] { ComboBox_ZeroSeqImpedanceEntryMethodChange(); });
}

// ---------------------------------------------------------------------------------------------
// Set-up.

void TLibraryTransformerForm::OpenWindingTables(bool positioned) {
  const int keyId = positioned ? DataTable().FieldByName(QStringLiteral("KEYID")).AsInteger() : 0;
  const int version = positioned ? DataTable().FieldByName(QStringLiteral("KEYVERSION")).AsInteger() : 0;
  for (int w = 1; w <= FWindings; ++w) {
    auto table = std::make_unique<TTable>(DataTable().Database(), DataTable().TableName());
    table->SetCachedUpdates(true);
    table->Open();
    // The DOS conversion wrote its winding records with SUBCLASS 0: the key and record alone
    // find them.
    if (positioned && !table->Locate(QStringLiteral("KEYID;KEYVERSION;RECNUMBER"), {keyId, version, w}))
      throw Exception(QStringLiteral("The key %1 version %2 has no record of winding %3.").arg(keyId).arg(version).arg(w));
    FTableW[size_t(w - 1)] = std::move(table);
  }
}

bool TLibraryTransformerForm::LoadWindow() {
  try {
    FAngleChanged = false;
    if (!Toolbar)
      Toolbar = new TFrm_Toolbar(
          Pan_Top, [this] { PrintKey(2); }, [this] { PrintKey(1); }, [this] { PrintKey(0); });
    Toolbar->SetHelpTopic(QStringLiteral("Library_Data_Transformer"));
    Toolbar->SetManualPage(4);
    if (EditMode != emAdd)
      OpenWindingTables(true);
    for (int w = 1; w <= MaxWindings; ++w)
      PageControl1->setTabVisible(PageControl1->indexOf(FControls[size_t(w - 1)].Sheet), w <= FWindings);
    if (FWindings == 3)
      Toolbar->AddWindingCalculator();
    if (!TLibraryForm::LoadWindow())
      return false;
    if (FEntryMethod == emNotSet)
      FEntryMethod = IntOf(DataTable(), 4) == 1 || (EditMode == emAdd && FWindings == 2) ? emNameplate : emClassic;
    if (FWindings > 2)
      FEntryMethod = emClassic;
    FShowing = true;
    ShowLabels();
    for (int w = 1; w <= FWindings; ++w)
      ShowWinding(w);
    if (FWindings == 2) {
      if (EditMode == emAdd)
        SetInt(DataTable(), 4, FEntryMethod == emNameplate ? 1 : 0);
      TDataSet *windings[2] = {&TableW(1), &TableW(2)};
      FNameplate = TTwoWdgTransformerLibData::CreateFromRecords(KeyTable(), windings, DataTable());
      FNameplate->CalculateImpedances();
    }
    const int indicator = Indicator();
    ComboBox_Convind->setCurrentIndex(indicator >= 1 && indicator <= Indicators ? indicator - 1 : -1);
    Chk_CoreConst->setChecked(IntOf(DataTable(), 3) == 1);
    FShowing = false;
    const bool offered = FWindings == 2 && ClassicAndNameplateOffered();
    for (QWidget *w : std::initializer_list<QWidget *>{Lab_DataEntryType, Rad_Nameplate, Rad_Classic})
      w->setVisible(offered);
    (FEntryMethod == emNameplate ? Rad_Nameplate : Rad_Classic)->setChecked(true);
    if (FNameplate && FEntryMethod == emNameplate)
      ShowNameplate();
    ShowEntryPages();
    ShowCorePage();
    if (EditMode == emView)
      MakeViewOnly();
    return true;
  } catch (const std::exception &e) {
    FShowing = false;
    int count = 0;
    ShowInfoMessage(FormatMessageText(5, Context, 106, {}, count) + QLatin1Char(' ') + MessageOf(e));
    return false;
  }
}

void TLibraryTransformerForm::showEvent(QShowEvent *event) {
  TLibraryForm::showEvent(event);
  if (FEntryMethod == emNameplate && FWindings == 2) {
    PageControl1->setCurrentWidget(Tab_Nameplate);
    FPlate->Pages->setCurrentWidget(FPlate->Tab_VectorGroupAndRatings);
  } else
    PageControl1->setCurrentWidget(TabSheet1);
  setFixedSize(sizeHint().expandedTo(QSize(432, 369)));
  // The bar was made before the window was laid out: it takes the panel's width now.
  layout()->activate();
  if (Toolbar)
    Toolbar->resize(Pan_Top->width(), Toolbar->height());
}

bool TLibraryTransformerForm::StartNewRec() {
  try {
    TTable defaults(TDatabase(GetConfigurationFolder()), QString::fromLatin1(LibraryDefaultsTable));
    defaults.Open();
    AppendLibraryDataFromDefaults(DataTable(), defaults, tcTransformer, 0, 0);
    OpenWindingTables(false);
    for (int w = 1; w <= FWindings; ++w)
      AppendLibraryDataFromDefaults(TableW(w), defaults, tcTransformer, 0, 1);
    return true;
  } catch (const std::exception &e) {
    if (DataTable().State() != TDataSetState::dsInsert)
      DataTable().Append();
    ShowAdviseIssueError(QStringLiteral("TLibraryTransformerForm.StartNewRec"), QString(), MessageOf(e));
    return false;
  }
}

bool TLibraryTransformerForm::CopyToNewDataRecord() {
  if (!TLibraryForm::CopyToNewDataRecord())
    return false;
  for (int w = 1; w <= FWindings; ++w) {
    QStringList values;
    for (int n = 1; n <= 7; ++n)
      values << LibraryValueText(TableW(w).FieldByName(QStringLiteral("REALVAL%1").arg(n)));
    for (int n = 1; n <= 5; ++n)
      values << LibraryValueText(TableW(w).FieldByName(QStringLiteral("INTVAL%1").arg(n)));
    FWindingSnapshot[size_t(w - 1)] = values;
  }
  return true;
}

bool TLibraryTransformerForm::RecordHasChanged() {
  if (EditMode == emView)
    return false;
  if (TLibraryForm::RecordHasChanged() || FAngleChanged)
    return true;
  for (int w = 1; w <= FWindings; ++w) {
    const QStringList &before = FWindingSnapshot[size_t(w - 1)];
    if (before.isEmpty())
      continue;
    const TWindingControls &c = FControls[size_t(w - 1)];
    for (int e = 0; e < 6; ++e) {
      const QString &text = before[WindingEdits[e].Column - 1];
      if (!FloatsEqual(EditNumber(c.Edit[size_t(e)]->text()), text.isEmpty() ? 0 : text.toDouble(), 0))
        return true;
    }
    const QString &angle = before[2];
    if (!FloatsEqual(RealOf(TableW(w), 3), angle.isEmpty() ? 0 : angle.toDouble(), 0))
      return true;
    for (int n = 1; n <= 5; ++n)
      if (LibraryValueText(TableW(w).FieldByName(QStringLiteral("INTVAL%1").arg(n))) != before[6 + n])
        return true;
  }
  return false;
}

// ---------------------------------------------------------------------------------------------
// Showing.

int TLibraryTransformerForm::Indicator() const {
  const TField &field = DataTable().FieldByName(QStringLiteral("INTVAL1"));
  return field.IsNull() ? 0 : field.AsInteger();
}

void TLibraryTransformerForm::ShowLabels() {
  const auto form = TransformerImpedanceForm(Indicator(), 1, 1);
  const int set = form ? form->LabelSet : 0;
  Label_Convind->setText(Text(2));
  if (ComboBox_Convind->count() == 0)
    for (int item = 3; item <= 7; ++item)
      ComboBox_Convind->addItem(Text(item));
  Lab_DataEntryType->setText(Text(200));
  Rad_Nameplate->setText(Text(201));
  Rad_Classic->setText(Text(202));
  for (int w = 1; w <= MaxWindings; ++w) {
    TWindingControls &c = FControls[size_t(w - 1)];
    PageControl1->setTabText(PageControl1->indexOf(c.Sheet), Text(39 + w));
    c.TabSet->setTabText(0, GetMessageText(5, 8001, 2));
    c.TabSet->setTabText(1, GetMessageText(5, 8001, 9));
    for (int e = 0; e < 6; ++e) {
      const TWindingEdit &edit = WindingEdits[e];
      c.Label[size_t(e)]->setText(TextAndHelp(edit.Caption + (edit.ByLabelSet ? set : 0), c.Edit[size_t(e)]));
    }
    c.Sheet->findChild<QLabel *>(QStringLiteral("Lab_W%1_Conn").arg(w))->setText(TextAndHelp(14, c.Type));
    c.Sheet->findChild<QLabel *>(QStringLiteral("Lab_W%1_Angle").arg(w))->setText(TextAndHelp(15, c.Angle));
  }
  PageControl1->setTabText(PageControl1->indexOf(Tab_Core), Text(110));
  PageControl1->setTabText(PageControl1->indexOf(Tab_Nameplate), Text(203));
  Chk_CoreConst->setText(Text(111));
  Tab_Core->findChild<QLabel *>(QStringLiteral("Lab_CoreInfo"))->setText(Text(112));
  Lab_PseudoZ->setText(Text(113));
  Lab_PseudoR->setText(TextAndHelp(85 + set, DBEd_PseudoR));
  Lab_PseudoX->setText(TextAndHelp(75 + set, DBEd_PseudoX));
  const int indicator = Indicator();
  if (indicator == 3 || indicator == 4) {
    int count = 0;
    Lab_Fault_kA->setText(FormatMessageText(5, Context, 115, {QStringLiteral("100")}, count));
  } else
    Lab_Fault_kA->setText(Text(114));
  Tab_FactorK->findChild<QLabel *>(QStringLiteral("Lab_q"))->setText(TextAndHelp(18, DBEd_q));
  Tab_FactorK->findChild<QLabel *>(QStringLiteral("Lab_e"))->setText(TextAndHelp(19, DBEd_e));
  TNameplateControls &p = *FPlate;
  p.Pages->setTabText(0, Text(204));
  p.Pages->setTabText(1, GetMessageText(5, 8001, 2));
  p.Pages->setTabText(2, GetMessageText(5, 8001, 9));
  p.Lab_PosZ->setText(Text(238 + set));
  p.Lab_PosR->setText(Text(85 + set));
  p.Lab_PosX->setText(Text(75 + set));
}

void TLibraryTransformerForm::ShowWinding(int w) {
  TWindingControls &c = FControls[size_t(w - 1)];
  TTable &row = TableW(w);
  for (int e = 0; e < 6; ++e) {
    const TField &field = row.FieldByName(QStringLiteral("REALVAL%1").arg(WindingEdits[e].Column));
    c.Edit[size_t(e)]->setText(field.IsNull() ? QString() : NumberText(field.AsFloat()));
  }
  c.Type->setCurrentIndex(ConnectionIndex(IntOf(row, 1)));
  FillAngleList(w, RealOf(row, 3), QString());
}

void TLibraryTransformerForm::FillAngleList(int w, double angle, const QString &keep) {
  TWindingControls &c = FControls[size_t(w - 1)];
  const bool showing = FShowing;
  FShowing = true;
  const int code = ConnectionCodeFromIndex(c.Type->currentIndex());
  c.Angle->clear();
  for (double a : AnglesOf(code))
    c.Angle->addItem(AngleText(a));
  // Every list holds its text in an edit, so that an angle entered under another connection
  // stays shown (and is refused on Accept when the new connection does not allow it); only
  // the zigzags take typing, and then only a sign and digits.
  c.Angle->setEditable(true);
  const bool zigzag = IsZigzag(code);
  c.Angle->lineEdit()->setReadOnly(!zigzag);
  c.Angle->setValidator(zigzag ? new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[+-]?[0-9]*")), c.Angle)
                               : nullptr);
  if (!keep.isNull()) {
    c.Angle->setCurrentIndex(c.Angle->findText(keep));
    c.Angle->setEditText(keep);
  } else if (zigzag) {
    c.Angle->setCurrentIndex(-1);
    c.Angle->setEditText(NumberText(angle, 5));
  } else {
    int index = -1;
    const std::span<const double> angles = AnglesOf(code);
    for (size_t i = 0; i < angles.size() && index < 0; ++i)
      if (angles[i] >= angle || FloatsEqual(angles[i], angle, 0))
        index = int(i);
    c.Angle->setCurrentIndex(index);
    if (index < 0)
      c.Angle->setEditText(QString());
  }
  FShowing = showing;
}

void TLibraryTransformerForm::WindingTypeChange(int w) {
  if (EditMode == emView)
    return;
  TWindingControls &c = FControls[size_t(w - 1)];
  const QString entered = c.Angle->currentText();
  PutInEdit(TableW(w));
  SetInt(TableW(w), 1, ConnectionCodeFromIndex(c.Type->currentIndex()));
  FillAngleList(w, RealOf(TableW(w), 3), entered);
  if (w <= 2)
    ShowCorePage();
}

void TLibraryTransformerForm::WindingAngleChange(int) { FAngleChanged = true; }

void TLibraryTransformerForm::ComboBox_ConvindChange() {
  if (EditMode == emView)
    return;
  if (DataTable().State() == TDataSetState::dsBrowse)
    DataTable().Edit();
  SetInt(DataTable(), 1, ComboBox_Convind->currentIndex() + 1);
  ShowLabels();
  ShowFaultEstimate();
}

// ---------------------------------------------------------------------------------------------
// The core page.

bool TLibraryTransformerForm::CoreApplies() const {
  if (FWindings != 2)
    return false;
  const int a = ConnectionCodeFromIndex(FControls[0].Type->currentIndex());
  const int b = ConnectionCodeFromIndex(FControls[1].Type->currentIndex());
  return (a == WdgY && b == WdgYN) || (a == WdgYN && b == WdgY);
}

int TLibraryTransformerForm::GroundedStarWinding() const {
  return ConnectionCodeFromIndex(FControls[0].Type->currentIndex()) == WdgYN ? 1 : 2;
}

void TLibraryTransformerForm::ShowCorePage() {
  const bool applies = CoreApplies();
  PageControl1->setTabVisible(PageControl1->indexOf(Tab_Core), applies);
  if (applies)
    Chk_CoreConst->setChecked(IntOf(DataTable(), 3) == 1);
  else
    Chk_CoreConst->setChecked(false);
  const bool editable = Chk_CoreConst->isChecked() && EditMode != emView;
  for (QWidget *w : std::initializer_list<QWidget *>{Lab_PseudoR, Lab_PseudoX, DBEd_PseudoR, DBEd_PseudoX})
    w->setEnabled(editable);
  ShowFaultEstimate();
}

void TLibraryTransformerForm::Chk_CoreConstClick() {
  if (EditMode == emView)
    return;
  if (DataTable().State() == TDataSetState::dsBrowse)
    DataTable().Edit();
  if (Chk_CoreConst->isChecked())
    SetInt(DataTable(), 3, 1);
  else {
    SetInt(DataTable(), 3, 0);
    DataTable().FieldByName(QStringLiteral("REALVAL3")).Clear();
    DataTable().FieldByName(QStringLiteral("REALVAL4")).Clear();
    LibDataSource->DataChanged();
  }
  if (FNameplate)
    FNameplate->LoadCoreData(DataTable());
  ShowCorePage();
}

void TLibraryTransformerForm::Tab_CoreShow() { ShowFaultEstimate(); }

TWindingImpedance TLibraryTransformerForm::WindingValues(int w) const {
  const TWindingControls &c = FControls[size_t(w - 1)];
  return {EditNumber(c.Edit[eR]->text()), EditNumber(c.Edit[eX]->text()), EditNumber(c.Edit[eMVA]->text()),
          EditNumber(c.Edit[eKV]->text())};
}

void TLibraryTransformerForm::ShowFaultEstimate() {
  if (!Chk_CoreConst->isChecked()) {
    Lab_Fault_kA_val->setText(QStringLiteral("0 kA"));
    return;
  }
  if (FWindings != 2)
    return;
  TWindingImpedance pseudo = WindingValues(GroundedStarWinding());
  pseudo.R = EditNumber(DBEd_PseudoR->text());
  pseudo.X = EditNumber(DBEd_PseudoX->text());
  const std::optional<double> kA = PseudoTertiaryFaultKA(Indicator(), WindingValues(1), WindingValues(2), pseudo);
  Lab_Fault_kA_val->setText(kA && std::isfinite(*kA) ? FormatRealTrimmed(3, *kA) + QStringLiteral(" kA") : QString());
}

// ---------------------------------------------------------------------------------------------
// Checks.

void TLibraryTransformerForm::CheckWinding(int w, bool twoWindings) {
  TWindingControls &c = FControls[size_t(w - 1)];
  const auto show = [&](int notebookPage) {
    c.TabSet->setCurrentIndex(notebookPage);
    return c.Sheet;
  };
  bool ok = false;
  const double angle = EditNumber(c.Angle->currentText(), &ok);
  if (!ok || c.Angle->currentText().trimmed().isEmpty())
    throw ELibraryValidationError(QStringLiteral("Invalid input for an angle"), c.Angle, show(0));
  std::array<double, 6> v{};
  for (int e = 0; e < 6; ++e)
    v[size_t(e)] = EditNumber(c.Edit[size_t(e)]->text());
  for (const TWindingCheck &check : WindingChecks) {
    const double value = v[size_t(check.Edit)];
    const bool passes = check.Rule == TRule::Positive ? value > 0
                        : check.Rule == TRule::NotNegative || twoWindings ? AtLeastZero(value)
                                                                         : true;
    if (!passes)
      Refuse(check.Message, {Caption(c.Label[size_t(check.Edit)]), QLatin1String(check.Limit)},
             c.Edit[size_t(check.Edit)], show(WindingEdits[check.Edit].NotebookPage));
  }
  const double sum = std::fabs(v[eX]) + v[eR];
  const int indicator = Indicator();
  if (indicator == 3 && !(sum > 1e-5 || FloatsEqual(sum, 1e-5, 0)))
    Refuse(19, {Caption(c.Label[eR]) + QStringLiteral(" + ") + Caption(c.Label[eX]), QStringLiteral("0.00001")},
           c.Edit[eR], show(0));
  if (indicator == 4 && !(sum / 100 > 1e-5 || FloatsEqual(sum / 100, 1e-5, 0)))
    Refuse(19, {Caption(c.Label[eR]) + QLatin1Char(' ') + Caption(c.Label[eX]), QStringLiteral("0.001")}, c.Edit[eR],
           show(0));
  const int code = ConnectionCodeFromIndex(c.Type->currentIndex());
  if (IsZigzag(code)) {
    if (angle < -180 || angle > 180)
      Refuse(18, {Caption(c.Sheet->findChild<QLabel *>(QStringLiteral("Lab_W%1_Angle").arg(w))), QStringLiteral("-180"),
                  QStringLiteral("180")},
             c.Angle, show(0));
  } else {
    const std::span<const double> allowed = AnglesOf(code);
    if (std::none_of(allowed.begin(), allowed.end(), [angle](double a) { return FloatsEqual(a, angle, 0); }))
      throw ELibraryValidationError(Text(95), c.Angle, show(0));
  }
  if (EditMode == emView)
    return;
  TTable &row = TableW(w);
  PutInEdit(row);
  const bool none = TLibraryForm::ValuesEqual(v[eR], 0) && TLibraryForm::ValuesEqual(v[eX], 0) &&
                    TLibraryForm::ValuesEqual(v[eR0], 0) && TLibraryForm::ValuesEqual(v[eX0], 0);
  const bool positive = v[eR] > 0 || std::fabs(v[eX]) > 0;
  if (none)
    SetInt(row, 2, 0);
  else if (positive)
    SetInt(row, 2, v[eR0] > 0 || std::fabs(v[eX0]) > 0 ? 3 : 2);
  SetReal(row, 3, angle);
  for (int e = 0; e < 6; ++e)
    SetReal(row, WindingEdits[e].Column, v[size_t(e)]);
}

bool TLibraryTransformerForm::AskQuestions() {
  if (FWindings != 2)
    return true;
  const double mva1 = EditNumber(FControls[0].Edit[eMVA]->text());
  const double mva2 = EditNumber(FControls[1].Edit[eMVA]->text());
  if (!FloatsEqual(mva1, mva2, 0) && !ConfirmYesNo(Text(25)))
    return false;
  if (!Chk_CoreConst->isChecked())
    return true;
  const TWindingImpedance star = WindingValues(GroundedStarWinding());
  const auto form = TransformerImpedanceForm(Indicator(), star.MVA, star.KV);
  const double magnitude = std::hypot(EditNumber(DBEd_PseudoR->text()), EditNumber(DBEd_PseudoX->text())) *
                           (form ? form->ToOwnRating : 0);
  if (!(magnitude > 0)) {
    PageControl1->setCurrentWidget(Tab_Core);
    Refuse(17, {Caption(Lab_PseudoZ), QStringLiteral("0.0")}, DBEd_PseudoR, Tab_Core);
  }
  return magnitude >= 0.5 || ConfirmYesNo(Text(26));
}

bool TLibraryTransformerForm::EntriesValidated() {
  try {
    LibDataSource->UpdateRecord();
    if (EditMode != emView) {
      if (ComboBox_Convind->currentIndex() < 0 || ComboBox_Convind->currentIndex() >= Indicators) {
        ComboBox_Convind->setCurrentIndex(-1);
        throw ELibraryValidationError(Text(247), ComboBox_Convind);
      }
      if (FEntryMethod == emNameplate && FNameplate) {
        CheckNameplate();
        WriteNameplateToMainRecord();
      }
    }
    for (int w = 1; w <= FWindings; ++w)
      CheckWinding(w, FWindings == 2);
    for (const auto &[edit, label, column] :
         {std::tuple{DBEd_q, "Lab_q", 1}, std::tuple{DBEd_e, "Lab_e", 2}})
      if (!AtLeastZero(RealOf(DataTable(), column)))
        Refuse(19, {Caption(Tab_FactorK->findChild<QLabel *>(QLatin1String(label))), QStringLiteral("0.0")}, edit,
               Tab_FactorK);
    return AskQuestions();
  } catch (const ELibraryValidationError &e) {
    ShowInfoMessage(e.Message());
    return false;
  }
}

// ---------------------------------------------------------------------------------------------
// Accept and Cancel.

void TLibraryTransformerForm::OKBtnClick() {
  if (EditMode == emView)
    return;
  if (FEntryMethod == emNameplate && FNameplate) {
    TakeNameplateEdits();
    CopyNameplateToWindings();
  }
  TLibraryForm::OKBtnClick();
}

void TLibraryTransformerForm::PostDetailRecords(int keyId, int keyVersion) {
  TTable &data = DataTable();
  for (int w = 1; w <= FWindings; ++w) {
    TTable &row = TableW(w);
    data.Append();
    for (int f = 0; f < row.FieldCount(); ++f)
      if (TField *target = data.FindField(row.Fields(f).FieldName()))
        target->SetValue(row.Fields(f).Value());
    InitDataRecord(keyId, tcTransformer, FWindings, w, keyVersion);
    data.Post();
  }
}

void TLibraryTransformerForm::CancelBtnClick() {
  for (int w = 1; w <= FWindings; ++w)
    if (FTableW[size_t(w - 1)]) {
      TTable &row = TableW(w);
      if (row.State() == TDataSetState::dsEdit || row.State() == TDataSetState::dsInsert)
        row.Cancel();
    }
  TLibraryForm::CancelBtnClick();
}

// ---------------------------------------------------------------------------------------------
// Nameplate entry.

int TLibraryTransformerForm::HVWinding() const { return FNameplate ? FNameplate->HVRecNo() : 1; }
int TLibraryTransformerForm::LVWinding() const { return FNameplate ? FNameplate->LVRecNo() : 2; }

QString TLibraryTransformerForm::ScaledText(double value) const {
  return value == TransformerBlank || !std::isfinite(value) ? QString() : NumberText(value, 6);
}

void TLibraryTransformerForm::EnableSequenceEdits() {
  TNameplateControls &p = *FPlate;
  const bool editing = EditMode != emView;
  const TPosMethod &pos = PosMethods[std::clamp(FNameplate->PosSeqEntryMethod(), 0, 3)];
  p.PosZ->setEnabled(editing && pos.Z);
  p.PosXR->setEnabled(editing && pos.XR);
  p.PosR->setEnabled(editing && pos.R);
  p.PosX->setEnabled(editing && pos.X);
  p.LoadLoss->setEnabled(editing && pos.LoadLoss);
  const TZeroMethod &zero = ZeroMethods[std::clamp(FNameplate->ZeroSeqEntryMethod(), 0, 2)];
  p.ZeroZ->setEnabled(editing && zero.Z);
  p.ZeroXR->setEnabled(editing && zero.XR);
  p.ZeroR->setEnabled(editing && zero.R);
  p.ZeroX->setEnabled(editing && zero.X);
}

void TLibraryTransformerForm::ShowNameplate() {
  if (!FNameplate)
    return;
  TNameplateControls &p = *FPlate;
  TTwoWdgTransformerLibData &d = *FNameplate;
  const bool kva = d.RatingUnits() == 2;
  p.RatingUnits->setCurrentIndex(kva ? 1 : 0);
  p.Lab_Power->setText(Text(kva ? 232 : 267));
  p.Lab_HV->setText(Text(kva ? 233 : 265));
  p.Lab_LV->setText(Text(kva ? 234 : 266));
  // A value typed that is not valid stays as typed, for the user to see and the checks to name;
  // only an empty one shows empty.
  const auto rating = [](double value, const QString &text) {
    return value != 0 && value != TransformerBlank ? text : QString();
  };
  p.Power->setText(rating(d.PowerRatingMVA(), d.RatingText()));
  p.HV->setText(rating(d.HVVoltageKV(), d.HVVoltageText()));
  p.LV->setText(rating(d.LVVoltageKV(), d.LVVoltageText()));
  p.ConnHV->setCurrentIndex(ConnectionIndex(d.HVConnection()));
  p.ConnLV->setCurrentIndex(ConnectionIndex(d.LVConnection()));
  p.PhaseShift->setCurrentIndex(d.PhaseShift() >= 0 && d.PhaseShift() <= 11 ? d.PhaseShift() : -1);
  p.Grp_VectorGroup->setTitle(Text(205) + QStringLiteral(" (") + d.GetVectorGroup() + QLatin1Char(')'));
  p.PosMethod->setCurrentIndex(std::clamp(d.PosSeqEntryMethod(), 0, 3));
  p.PosMethodShown = p.PosMethod->currentIndex();
  p.PosZ->setText(ScaledText(d.PosSeqZ()));
  p.PosXR->setText(ScaledText(d.PosSeqXToR()));
  p.PosR->setText(ScaledText(d.PosSeqR()));
  p.PosX->setText(ScaledText(d.PosSeqX()));
  p.LoadLoss->setText(ScaledText(d.LoadLoss()));
  p.NoLoadLoss->setText(ScaledText(d.NoLoadLoss()));
  p.HVShare->setText(ScaledText(d.GetZRatioHVtoLV()));
  p.ZeroMethod->setCurrentIndex(std::clamp(d.ZeroSeqEntryMethod(), 0, 2));
  const bool same = d.ZeroSeqEntryMethod() == 0;
  p.ZeroZ->setText(ScaledText(same ? d.PosSeqZ() : d.ZeroSeqZ()));
  p.ZeroXR->setText(ScaledText(same ? d.PosSeqXToR() : d.ZeroSeqXToR()));
  p.ZeroR->setText(ScaledText(same ? d.PosSeqR() : d.ZeroSeqR()));
  p.ZeroX->setText(ScaledText(same ? d.PosSeqX() : d.ZeroSeqX()));
  EnableSequenceEdits();
}

void TLibraryTransformerForm::ShowEntryPages() {
  const bool nameplate = FEntryMethod == emNameplate && FWindings == 2;
  PageControl1->setTabVisible(PageControl1->indexOf(Tab_Nameplate), nameplate);
  for (int w = 1; w <= std::min(FWindings, 2); ++w)
    PageControl1->setTabVisible(PageControl1->indexOf(FControls[size_t(w - 1)].Sheet), !nameplate);
  ComboBox_Convind->setEnabled(!nameplate && EditMode != emView);
  if (nameplate) {
    PageControl1->setCurrentWidget(Tab_Nameplate);
    FPlate->Pages->setCurrentWidget(FPlate->Tab_VectorGroupAndRatings);
  } else
    PageControl1->setCurrentWidget(TabSheet1);
}

bool TLibraryTransformerForm::WindingsQualifyForNameplate() {
  if (Indicator() != 2) {
    ShowInfoMessage(Text(290));
    ComboBox_Convind->setFocus();
    return false;
  }
  if (!FloatsEqual(EditNumber(FControls[0].Edit[eMVA]->text()), EditNumber(FControls[1].Edit[eMVA]->text()), 0)) {
    PageControl1->setCurrentWidget(TabSheet1);
    ShowInfoMessage(Text(291));
    FControls[0].Edit[eMVA]->setFocus();
    return false;
  }
  for (int w = 1; w <= 2; ++w) {
    const double angle = EditNumber(FControls[size_t(w - 1)].Angle->currentText());
    const double hours = angle / 30;
    if (!FloatsEqual(hours, std::round(hours), 0) && !FloatsEqual(angle, 0, 0)) {
      PageControl1->setCurrentWidget(FControls[size_t(w - 1)].Sheet);
      ShowInfoMessage(Text(292));
      FControls[size_t(w - 1)].Angle->setFocus();
      return false;
    }
  }
  return true;
}

void TLibraryTransformerForm::LoadNameplateFromWindings() {
  // The winding records take what the edits show, so that the data object reads them.
  for (int w = 1; w <= 2; ++w) {
    TTable &row = TableW(w);
    const TWindingControls &c = FControls[size_t(w - 1)];
    PutInEdit(row);
    for (int e = 0; e < 6; ++e)
      SetReal(row, WindingEdits[e].Column, EditNumber(c.Edit[size_t(e)]->text()));
    SetReal(row, 3, EditNumber(c.Angle->currentText()));
    SetInt(row, 1, ConnectionCodeFromIndex(c.Type->currentIndex()));
  }
  TDataSet *windings[2] = {&TableW(1), &TableW(2)};
  const int entry = IntOf(DataTable(), 4);
  SetInt(DataTable(), 4, 0);
  FNameplate = TTwoWdgTransformerLibData::CreateFromRecords(KeyTable(), windings, DataTable());
  SetInt(DataTable(), 4, entry);
  TTwoWdgTransformerLibData &d = *FNameplate;
  d.SetNameplateEntry(true);
  d.SetRatingUnits(1);
  d.SetPowerRatingMVA(RealOf(TableW(1), 1));
  d.SetPhaseShiftFromAngles(RealOf(TableW(HVWinding()), 3), RealOf(TableW(LVWinding()), 3));
  const auto value = [this](int w, int n) { return RealOf(TableW(w), n); };
  d.SetPosSeqFromWindings(value(HVWinding(), 4), value(HVWinding(), 5), value(LVWinding(), 4), value(LVWinding(), 5));
  d.SetZeroSeqFromWindings(value(HVWinding(), 6), value(HVWinding(), 7), value(LVWinding(), 6), value(LVWinding(), 7));
}

void TLibraryTransformerForm::CopyNameplateToWindings() {
  const TTwoWdgTransformerLibData &d = *FNameplate;
  const auto put = [this](int w, int e, double value) {
    FControls[size_t(w - 1)].Edit[size_t(e)]->setText(value == TransformerBlank ? QString() : NumberText(value));
  };
  for (int w = 1; w <= 2; ++w)
    put(w, eMVA, d.PowerRatingMVA());
  const int hv = HVWinding(), lv = LVWinding();
  put(hv, eKV, d.HVVoltageKV());
  put(lv, eKV, d.LVVoltageKV());
  put(hv, eR, d.GetHVPosSeqResistance());
  put(hv, eX, d.GetHVPosSeqReactance());
  put(hv, eR0, d.GetHVZeroSeqResistance());
  put(hv, eX0, d.GetHVZeroSeqReactance());
  put(lv, eR, d.GetLVPosSeqResistance());
  put(lv, eX, d.GetLVPosSeqReactance());
  put(lv, eR0, d.GetLVZeroSeqResistance());
  put(lv, eX0, d.GetLVZeroSeqReactance());
}

void TLibraryTransformerForm::Rad_DataEntryTypeClick(bool nameplate) {
  if (FShowing || FWindings != 2)
    return;
  const bool wasNameplate = FEntryMethod == emNameplate;
  if (nameplate && !wasNameplate) {
    if (!WindingsQualifyForNameplate()) {
      const QSignalBlocker block(Rad_Classic);
      Rad_Classic->setChecked(true);
      return;
    }
    LoadNameplateFromWindings();
    ShowNameplate();
  } else if (!nameplate && wasNameplate && FNameplate)
    CopyNameplateToWindings();
  FEntryMethod = nameplate ? emNameplate : emClassic;
  if (EditMode != emView && (nameplate || !DataTable().FieldByName(QStringLiteral("INTVAL4")).IsNull())) {
    if (DataTable().State() == TDataSetState::dsBrowse)
      DataTable().Edit();
    SetInt(DataTable(), 4, nameplate ? 1 : 0);
  }
  ShowEntryPages();
}

void TLibraryTransformerForm::ComboBox_RatingUnitsChange() {
  if (EditMode == emView || !FNameplate)
    return;
  TNameplateControls &p = *FPlate;
  FNameplate->SetRatingUnits(p.RatingUnits->currentIndex() + 1);
  // The numbers shown are read again in the new units, not converted.
  for (QLineEdit *edit : {p.Power, p.HV, p.LV})
    NameplateEditExit(edit);
  RecalculatePositive();
  ShowNameplate();
}

void TLibraryTransformerForm::ComboBox_WdgConnChange(bool hv) {
  if (EditMode == emView || !FNameplate)
    return;
  TNameplateControls &p = *FPlate;
  const int index = (hv ? p.ConnHV : p.ConnLV)->currentIndex();
  const int w = hv ? HVWinding() : LVWinding();
  FControls[size_t(w - 1)].Type->setCurrentIndex(index);
  WindingTypeChange(w);
  if (hv)
    FNameplate->SetHVWindingConnection(ConnectionCodeFromIndex(index));
  else
    FNameplate->SetLVWindingConnection(ConnectionCodeFromIndex(index));
  p.Grp_VectorGroup->setTitle(Text(205) + QStringLiteral(" (") + FNameplate->GetVectorGroup() + QLatin1Char(')'));
  ShowCorePage();
}

void TLibraryTransformerForm::ComboBox_PhaseShiftChange() {
  if (EditMode == emView || !FNameplate)
    return;
  TNameplateControls &p = *FPlate;
  const int clock = p.PhaseShift->currentIndex();
  if (clock != FNameplate->PhaseShift()) {
    FNameplate->SetPhaseShift(clock);
    FAngleChanged = true;
  }
  const TClockAngles angles = NameplateClockAngles(clock);
  for (const auto &[w, angle] : {std::pair{HVWinding(), angles.HV}, std::pair{LVWinding(), angles.LV}}) {
    QComboBox *list = FControls[size_t(w - 1)].Angle;
    const int index = list->findText(AngleText(angle));
    if (list->isEditable() && index < 0)
      list->setEditText(AngleText(angle));
    else
      list->setCurrentIndex(index);
  }
  p.Grp_VectorGroup->setTitle(Text(205) + QStringLiteral(" (") + FNameplate->GetVectorGroup() + QLatin1Char(')'));
}

void TLibraryTransformerForm::RecalculatePositive(bool ask) {
  TTwoWdgTransformerLibData &d = *FNameplate;
  const double power = d.RatingUnits() == 2 ? d.PowerRatingKVA() : d.PowerRatingMVA();
  if (!d.IsPowerRatingValid(power)) {
    if (ask && ConfirmYesNo(Text(256))) {
      PageControl1->setCurrentWidget(Tab_Nameplate);
      FPlate->Pages->setCurrentWidget(FPlate->Tab_VectorGroupAndRatings);
      FPlate->Power->setFocus();
    }
    return;
  }
  const int method = d.PosSeqEntryMethod();
  const double z = d.PosSeqZ(), mva = d.PowerRatingMVA();
  if (method != 3 && !(z > 0))
    return;
  if (method == 0 && (d.LoadLoss() == TransformerBlank || !d.IsLoadLossValid(d.LoadLoss())))
    return;
  try {
    // Each method derives the values it does not take; Z+ and the losses are percent on the
    // rating (R+ = load loss / (10^4 MVA)).
    switch (method) {
    case 0: {
      const double r = d.LoadLoss() / (1e4 * mva);
      const double x = ReactanceFromImpedance(r, z);
      d.SetPosSeqResistance(r);
      d.SetPosSeqReactance(x);
      d.SetPosSeqXToRRatio(XToRRatio(x, r));
      break;
    }
    case 1:
    case 2: {
      const double xToR = method == 1 ? GetDefaultXToRRatio(mva) : d.PosSeqXToR();
      const double r = ResistanceFromXToR(xToR, z);
      const double x = ReactanceFromImpedance(r, z);
      d.SetPosSeqXToRRatio(xToR);
      d.SetPosSeqResistance(r);
      d.SetPosSeqReactance(x);
      d.SetLoadLoss(LoadLossFromResistance(mva, r));
      break;
    }
    default:
      d.SetPosSeqImpedance(GetImpedanceFromRX(d.PosSeqR(), d.PosSeqX()));
      d.SetPosSeqXToRRatio(XToRRatio(d.PosSeqX(), d.PosSeqR()));
      d.SetLoadLoss(LoadLossFromResistance(mva, d.PosSeqR()));
      break;
    }
  } catch (const ETwoWdgTransformerLibData &) {
    // A negative radicand leaves the derived values as they were.
    return;
  }
  RecalculateZero();
}

void TLibraryTransformerForm::RecalculateZero() {
  TTwoWdgTransformerLibData &d = *FNameplate;
  try {
    switch (d.ZeroSeqEntryMethod()) {
    case 0:
      d.SetZeroSeqResistance(d.PosSeqR());
      d.SetZeroSeqReactance(d.PosSeqX());
      d.SetZeroSeqXToRRatio(d.PosSeqXToR());
      d.SetZeroSeqImpedance(d.PosSeqZ());
      break;
    case 1:
      if (!(d.ZeroSeqZ() > 0))
        return;
      d.SetZeroSeqResistance(ResistanceFromXToR(d.ZeroSeqXToR(), d.ZeroSeqZ()));
      d.SetZeroSeqReactance(ReactanceFromImpedance(d.ZeroSeqR(), d.ZeroSeqZ()));
      break;
    default:
      d.SetZeroSeqImpedance(GetImpedanceFromRX(d.ZeroSeqR(), d.ZeroSeqX()));
      d.SetZeroSeqXToRRatio(XToRRatio(d.ZeroSeqX(), d.ZeroSeqR()));
      break;
    }
  } catch (const ETwoWdgTransformerLibData &) {
    // A negative radicand leaves the derived values as they were.
  }
}

void TLibraryTransformerForm::ComboBox_PosSeqImpedanceEntryMethodChange() {
  if (EditMode == emView || !FNameplate)
    return;
  TNameplateControls &p = *FPlate;
  TTwoWdgTransformerLibData &d = *FNameplate;
  const int method = p.PosMethod->currentIndex();
  if (method == 1) {
    try {
      d.CheckMinimumPowerRating(d.RatingUnits() == 2 ? d.PowerRatingKVA() : d.PowerRatingMVA());
    } catch (const ETwoWdgTransformerLibData &e) {
      p.PosMethod->setCurrentIndex(p.PosMethodShown);
      ShowInfoMessage(e.Message());
      return;
    }
  }
  if (DataTable().State() == TDataSetState::dsBrowse)
    DataTable().Edit();
  SetReal(DataTable(), 13, method);
  d.SetPosSeqImpedanceEntryMethod(method);
  RecalculatePositive();
  ShowNameplate();
}

void TLibraryTransformerForm::ComboBox_ZeroSeqImpedanceEntryMethodChange() {
  if (EditMode == emView || !FNameplate)
    return;
  const int method = FPlate->ZeroMethod->currentIndex();
  if (DataTable().State() == TDataSetState::dsBrowse)
    DataTable().Edit();
  SetReal(DataTable(), 14, method);
  FNameplate->SetZeroSeqImpedanceEntryMethod(method);
  RecalculateZero();
  ShowNameplate();
}

void TLibraryTransformerForm::NameplateEditExit(QLineEdit *edit, bool left) {
  if (EditMode == emView || !FNameplate || FShowing)
    return;
  TNameplateControls &p = *FPlate;
  TTwoWdgTransformerLibData &d = *FNameplate;
  const QString text = edit->text().trimmed();
  if (text.isEmpty())
    return;
  bool ok = false;
  const double value = EditNumber(text, &ok);
  if (!ok)
    return;
  const bool kva = d.RatingUnits() == 2;
  const int pos = d.PosSeqEntryMethod(), zero = d.ZeroSeqEntryMethod();
  // Each edit: what it stores, and whether the sequences are derived again after it.
  const struct {
    QLineEdit *Edit;
    std::function<void()> Store;
    bool Positive;
    bool Zero;
  } actions[] = {
      {p.Power, [&] { kva ? d.SetPowerRatingKVA(value) : d.SetPowerRatingMVA(value); }, true, false},
      {p.HV, [&] { kva ? d.SetHVVoltageRatingV(value) : d.SetHVVoltageRatingKV(value); }, false, false},
      {p.LV, [&] { kva ? d.SetLVVoltageRatingV(value) : d.SetLVVoltageRatingKV(value); }, false, false},
      {p.PosZ, [&] { d.SetPosSeqImpedance(value); }, pos <= 2, false},
      {p.LoadLoss, [&] { d.SetLoadLoss(value); }, pos == 0, false},
      {p.PosXR, [&] { d.SetPosSeqXToRRatio(value); }, pos == 2, false},
      {p.PosR, [&] { d.SetPosSeqResistance(value); }, pos == 3, false},
      {p.PosX, [&] { d.SetPosSeqReactance(value); }, pos == 3, false},
      {p.NoLoadLoss, [&] { d.SetNoLoadLoss(value); }, false, false},
      {p.ZeroZ, [&] { d.SetZeroSeqImpedance(value); }, false, zero == 1},
      {p.ZeroXR, [&] { d.SetZeroSeqXToRRatio(value); }, false, zero == 1},
      {p.ZeroR, [&] { d.SetZeroSeqResistance(value); }, false, zero == 2},
      {p.ZeroX, [&] { d.SetZeroSeqReactance(value); }, false, zero == 2},
      {p.HVShare, [&] { d.SetZRatioHVtoLV(value); }, true, false},
  };
  for (const auto &action : actions) {
    if (action.Edit != edit)
      continue;
    action.Store();
    // Only the rating's own edit asks about a rating that derives nothing, and not on the way
    // to Cancel: the other edits, and Accept, leave the word to the rating's check, so that
    // the form can always be left.
    const bool leavingForCancel = QApplication::focusWidget() == CancelBtn;
    if (action.Positive)
      RecalculatePositive(left && edit == p.Power && !leavingForCancel);
    else if (action.Zero)
      RecalculateZero();
    break;
  }
  const bool showing = FShowing;
  FShowing = true;
  ShowNameplate();
  FShowing = showing;
}

void TLibraryTransformerForm::TakeNameplateEdits() {
  TNameplateControls &p = *FPlate;
  // The edits hold the last word, whether or not they were left.
  for (QLineEdit *edit : {p.Power, p.HV, p.LV, p.PosZ, p.PosXR, p.PosR, p.PosX, p.LoadLoss, p.NoLoadLoss, p.HVShare,
                          p.ZeroZ, p.ZeroXR, p.ZeroR, p.ZeroX})
    if (edit->isEnabled() || edit == p.HVShare)
      NameplateEditExit(edit);
}

void TLibraryTransformerForm::CheckNameplate() {
  TNameplateControls &p = *FPlate;
  TTwoWdgTransformerLibData &d = *FNameplate;
  TakeNameplateEdits();
  const auto check = [&](QWidget *control, QWidget *page, const std::function<void()> &rule) {
    try {
      rule();
    } catch (const ETwoWdgTransformerLibData &e) {
      PageControl1->setCurrentWidget(Tab_Nameplate);
      p.Pages->setCurrentWidget(page);
      throw ELibraryValidationError(e.Message(), control);
    }
  };
  const double power = d.RatingUnits() == 2 ? d.PowerRatingKVA() : d.PowerRatingMVA();
  const double hv = d.RatingUnits() == 2 ? d.HVVoltageV() : d.HVVoltageKV();
  const double lv = d.RatingUnits() == 2 ? d.LVVoltageV() : d.LVVoltageKV();
  QWidget *first = p.Tab_VectorGroupAndRatings, *second = p.Tab_LoadflowData, *third = p.Tab_FaultData;
  check(p.ConnHV, first, [&] { d.CheckHVConnection(d.HVConnection()); });
  check(p.ConnLV, first, [&] { d.CheckLVConnection(d.LVConnection()); });
  check(p.ConnLV, first, [&] { d.CheckConnectionPair(d.HVConnection(), d.LVConnection()); });
  check(p.PhaseShift, first, [&] { d.CheckPhaseShift(d.PhaseShift()); });
  check(p.Power, first, [&] { d.CheckPowerRating(power); });
  check(p.HV, first, [&] { d.CheckHVVoltage(hv); });
  check(p.LV, first, [&] { d.CheckLVVoltage(lv); });
  switch (d.PosSeqEntryMethod()) {
  case 0:
    check(p.PosZ, second, [&] { d.CheckPosSeqImpedance(d.PosSeqZ()); });
    check(p.LoadLoss, second, [&] { d.CheckLoadLoss(d.LoadLoss()); });
    break;
  case 1:
    check(p.PosZ, second, [&] { d.CheckPosSeqImpedance(d.PosSeqZ()); });
    break;
  case 2:
    check(p.PosZ, second, [&] { d.CheckPosSeqImpedance(d.PosSeqZ()); });
    check(p.PosXR, second, [&] { d.CheckPosSeqXToRRatio(d.PosSeqXToR()); });
    break;
  default:
    check(p.PosR, second, [&] { d.CheckPosSeqResistance(d.PosSeqR()); });
    check(p.PosX, second, [&] { d.CheckPosSeqReactance(d.PosSeqX()); });
    break;
  }
  if (d.ZeroSeqEntryMethod() == 1) {
    check(p.ZeroZ, third, [&] { d.CheckZeroSeqImpedance(d.ZeroSeqZ()); });
    check(p.ZeroXR, third, [&] { d.CheckZeroSeqXToRRatio(d.ZeroSeqXToR()); });
  } else if (d.ZeroSeqEntryMethod() == 2) {
    check(p.ZeroR, third, [&] { d.CheckZeroSeqResistance(d.ZeroSeqR()); });
    check(p.ZeroX, third, [&] { d.CheckZeroSeqReactance(d.ZeroSeqX()); });
  }
  check(p.HVShare, second, [&] { d.CheckZRatioHVtoLV(d.GetZRatioHVtoLV()); });
  check(p.NoLoadLoss, second, [&] { d.CheckNoLoadLoss(d.NoLoadLoss()); });
}

void TLibraryTransformerForm::WriteNameplateToMainRecord() {
  const TTwoWdgTransformerLibData &d = *FNameplate;
  TTable &main = DataTable();
  if (main.State() == TDataSetState::dsBrowse)
    main.Edit();
  const auto real = [&main](int n, double value) {
    TField &field = main.FieldByName(QStringLiteral("REALVAL%1").arg(n));
    if (value == TransformerBlank || !std::isfinite(value))
      field.Clear();
    else
      field.SetAsFloat(value);
  };
  SetInt(main, 5, d.RatingUnits());
  real(5, d.PosSeqZ());
  real(6, d.PosSeqXToR());
  real(7, d.ZeroSeqEntryMethod() == 0 ? d.PosSeqZ() : d.ZeroSeqZ());
  real(8, d.ZeroSeqEntryMethod() == 0 ? d.PosSeqXToR() : d.ZeroSeqXToR());
  real(9, d.GetZRatioHVtoLV());
  real(10, d.LoadLoss());
  real(11, d.NoLoadLoss());
  real(13, d.PosSeqEntryMethod());
  real(14, d.ZeroSeqEntryMethod());
}

// ---------------------------------------------------------------------------------------------
// DOS conversion.

bool TLibraryTransformerForm::FindConvertedKey(const QString &dosLibName, const TDosKeyDescriptor &key,
                                               const TDosTransformer &t) {
  TTable keys(KeyTable().Database(), KeyTable().TableName());
  keys.SetReadOnly(true);
  keys.Open();
  TTable data(DataTable().Database(), DataTable().TableName());
  data.SetReadOnly(true);
  data.Open();
  // The origin is compared as the key table keeps it, cut to its columns' widths.
  const auto origin = [&keys](const char *column, const QString &value) {
    const TField &field = keys.FieldByName(QLatin1String(column));
    return field.AsString() == value.left(field.Size());
  };
  for (keys.First(); !keys.Eof(); keys.Next()) {
    if (keys.FieldByName(QStringLiteral("TYPECODE")).AsInteger() != tcTransformer ||
        keys.FieldByName(QStringLiteral("KEYSTATUS")).AsInteger() != KeyStatusLive ||
        !origin("DOSLIBNAME", dosLibName) || !origin("DOSLIBKEY", key.Name))
      continue;
    const int keyId = keys.FieldByName(QStringLiteral("KEYID")).AsInteger();
    const int version = keys.FieldByName(QStringLiteral("CURRENT_VERSION")).AsInteger();
    const auto row = [&](int recNumber) {
      return data.Locate(QStringLiteral("KEYID;KEYVERSION;RECNUMBER"), {keyId, version, recNumber}) &&
             data.FieldByName(QStringLiteral("STATUS")).AsInteger() >= DataStatusWritten;
    };
    if (!row(0) || IntOf(data, 1) != *t.Main.IntVal(1) || IntOf(data, 2) != *t.Main.IntVal(2))
      continue;
    bool same = true;
    for (const TLibDataValues &winding : t.WindingRows) {
      if (!row(winding.RecNumber)) {
        same = false;
        break;
      }
      for (int n = 1; n <= 7 && same; ++n)
        same = FloatsEqual(RealOf(data, n), *winding.RealVal(n), 0);
      same = same && IntOf(data, 1) == *winding.IntVal(1);
      if (!same)
        break;
    }
    if (!same)
      continue;
    LibCode = TqvLibCode::Make(keyId, version);
    KeyName = keys.FieldByName(QStringLiteral("KEYNAME")).AsString().left(12);
    return true;
  }
  return false;
}

bool TLibraryTransformerForm::WriteDosTransformer(const TDosKeyDescriptor &key, const QString &dosLibName,
                                                  const TDosTransformer &t, int mainSubClass) {
  if (DataTable().State() == TDataSetState::dsInsert || DataTable().State() == TDataSetState::dsEdit)
    DataTable().Cancel();
  if (!AddKeyRecord(dosLibName, key, t.Windings))
    return false;
  if (!AddDataRecord(key, t.Main, mainSubClass))
    return false;
  for (const TLibDataValues &winding : t.WindingRows)
    if (!AddDataRecord(key, winding, 0))
      return false;
  return true;
}

bool TLibraryTransformerForm::ConvertDosLibRecord(const TDosKeyDescriptor &key, const TDosBytes &record,
                                                  const TDosLibFile &file, const QString &dosLibName) {
  TDosTransformer t;
  try {
    t = ConvertDosTransformerLibRecord(record, file);
    if (DosDescription.isEmpty())
      DosDescription = DosRecordDescription(record);
  } catch (const EDosLibRecord &e) {
    ShowConversionMessage(tcTransformer, 1, key.Name, QString(), e.Message());
    return false;
  }
  try {
    if (FindConvertedKey(dosLibName, key, t))
      return true;
    TDosKeyDescriptor entry = key;
    entry.TypeCode = tcTransformer;
    return WriteDosTransformer(entry, dosLibName, t, t.Windings);
  } catch (const std::exception &e) {
    ShowConversionMessage(tcTransformer, 1, key.Name, QString(), MessageOf(e));
    return false;
  }
}

bool TLibraryTransformerForm::ConvertDosDataRecord(const TDosBytes &record) {
  ShowConversionMessage(tcTransformer, 2, QString::number(record.Size() >= 6 ? record.Int16(4) : 0), QString(),
                        QStringLiteral("A network transformer is converted with the network's data file."));
  return false;
}

bool TLibraryTransformerForm::ConvertDosDataRecord(const TDosBytes &record, int recordIndex, const TDosNetFile &file) {
  TDosTransformer t;
  try {
    t = ConvertDosTransformerNetRecord(record, file);
  } catch (const EDosLibRecord &e) {
    ShowConversionMessage(tcTransformer, 2, QString::number(recordIndex), QString(), e.Message());
    return false;
  }
  TDosKeyDescriptor entry;
  entry.Name = QStringLiteral("Transform001");
  entry.TypeCode = record.Int16(6);
  try {
    return WriteDosTransformer(entry, QString(), t, t.Windings);
  } catch (const std::exception &e) {
    ShowConversionMessage(tcTransformer, 2, QString::number(recordIndex), QString(), MessageOf(e));
    return false;
  }
}

bool TLibraryTransformerForm::ConvertDosGeneratorTransformer(const TDosBytes &main, const TDosBytes &winding1,
                                                             const TDosBytes &winding2) {
  try {
    const TDosTransformer t = ::ConvertDosGeneratorTransformer(main, winding1, winding2);
    TDosKeyDescriptor entry;
    entry.Name = QStringLiteral("Transform001");
    entry.TypeCode = tcTransformer;
    return WriteDosTransformer(entry, QString(), t, 0);
  } catch (const std::exception &e) {
    ShowConversionMessage(tcTransformer, 2, QString(), QString(), MessageOf(e));
    return false;
  }
}

// ---------------------------------------------------------------------------------------------
// The entry-method question.

TFrm_TwoWdgTransformerDataEntryMethod::TFrm_TwoWdgTransformerDataEntryMethod(QWidget *owner)
    : QDialog(owner, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
  setObjectName(QStringLiteral("Frm_TwoWdgTransformerDataEntryMethod"));
  setWindowTitle(QStringLiteral("2 Winding Transformer"));
  auto *layout = new QVBoxLayout(this);
  auto *group = new QGroupBox(QStringLiteral("Data Entry Method"), this);
  group->setObjectName(QStringLiteral("Rg_DataEntryMethod"));
  auto *items = new QHBoxLayout(group);
  Classic = new QRadioButton(QStringLiteral("Classic"), group);
  Classic->setObjectName(QStringLiteral("Rg_DataEntryMethod_Classic"));
  NameplateItem = new QRadioButton(QStringLiteral("Nameplate"), group);
  NameplateItem->setObjectName(QStringLiteral("Rg_DataEntryMethod_Nameplate"));
  NameplateItem->setChecked(true);
  items->addWidget(Classic);
  items->addWidget(NameplateItem);
  layout->addWidget(group);
  auto *buttons = new QHBoxLayout;
  buttons->addStretch(1);
  But_OK = new QPushButton(QStringLiteral("OK"), this);
  But_OK->setObjectName(QStringLiteral("But_OK"));
  But_OK->setDefault(true);
  buttons->addWidget(But_OK);
  buttons->addStretch(1);
  layout->addLayout(buttons);
  connect(But_OK, &QPushButton::clicked, this, &QDialog::accept);
}

int AskTwoWdgDataEntryMethod(QWidget *owner) {
  if (!ProgramSettings.TxClassicAndNameplate)
    return TLibraryTransformerForm::emNameplate;
  TFrm_TwoWdgTransformerDataEntryMethod dialog(owner);
  dialog.exec();
  return dialog.NameplateItem->isChecked() ? TLibraryTransformerForm::emNameplate : TLibraryTransformerForm::emClassic;
}
