#include "libraryforms/records/LibraryHarmonicData.h"

#include "components/dataforms/DBControls.h"
#include "foundation/LibDBTables.h"
#include "foundation/MessageBoxes.h"
#include "foundation/MessageTable.h"
#include "foundation/Utils.h"
#include "harmonics/controls/HarmonicControls.h"
#include "harmonics/core/HarmonicData.h"
#include "library/core/LibraryKeys.h"
#include "platform/base/Exception.h"
#include "platform/tables/Database.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr int HarmonicContext = 8026;
constexpr int RefreshTHDInterval = 250;
constexpr float GroupDelayLimit = 360;

QString Text(int number) { return GetMessageText(5, HarmonicContext, number); }

QPushButton *HarmonicButton(QWidget *parent, const char *name, const QString &caption) {
  auto *button = new QPushButton(caption, parent);
  button->setObjectName(QString::fromLatin1(name));
  return button;
}

QWidget *HarmonicPanel(QWidget *parent, const char *name) {
  auto *panel = new QWidget(parent);
  panel->setObjectName(QString::fromLatin1(name));
  return panel;
}

} // namespace

// --- TLibraryHarmonicDataForm ---

TLibraryHarmonicDataForm::TLibraryHarmonicDataForm(QWidget *owner) : TLibraryForm(owner) {
  setObjectName(QStringLiteral("LibraryHarmonicDataForm"));
  Pan_Sg = HarmonicPanel(TabSheet1, "Pan_Sg");
  new QVBoxLayout(Pan_Sg);
  Pan_Sg->layout()->setContentsMargins(0, 0, 0, 0);
  Panel4 = HarmonicPanel(TabSheet1, "Panel4");
  But_Clear = HarmonicButton(Panel4, "But_Clear", QStringLiteral("C&lear"));
  But_Export = HarmonicButton(Panel4, "But_Export", QStringLiteral("&Export"));
  But_Export->setToolTip(QStringLiteral("Export data to csv file"));
  But_Load = HarmonicButton(Panel4, "But_Load", QStringLiteral("&Load"));
  But_Load->setToolTip(QStringLiteral("Load data from csv file"));
  auto *buttons = new QHBoxLayout(Panel4);
  buttons->setContentsMargins(0, 0, 0, 0);
  buttons->addWidget(But_Clear);
  buttons->addWidget(But_Export);
  buttons->addWidget(But_Load);
  buttons->addStretch();
  Panel5 = HarmonicPanel(TabSheet1, "Panel5");
  auto *page = new QVBoxLayout(TabSheet1);
  page->addWidget(Pan_Sg, 1);
  page->addWidget(Panel4);
  page->addWidget(Panel5);
  TabSheet2 = HarmonicPanel(PageControl1, "TabSheet2");
  new QVBoxLayout(TabSheet2);
  PageControl1->insertTab(PageControl1->indexOf(TabSheet1) + 1, TabSheet2, QString());
  connect(PageControl1, &QTabWidget::currentChanged, this, [this](int index) {
    if (PageControl1->widget(index) == TabSheet2 && FControls)
      Guarded(QStringLiteral("TLibraryHarmonicDataForm.TabSheet2Show"), [this] { TabSheet2Show(); });
  });
  connect(But_Clear, &QPushButton::clicked, this, &TLibraryHarmonicDataForm::But_ClearClick);
  connect(But_Export, &QPushButton::clicked, this, &TLibraryHarmonicDataForm::But_ExportClick);
  connect(But_Load, &QPushButton::clicked, this, &TLibraryHarmonicDataForm::But_LoadClick);
}

TLibraryHarmonicDataForm::~TLibraryHarmonicDataForm() = default;

void TLibraryHarmonicDataForm::Guarded(const QString &where, const std::function<void()> &work) {
  try {
    work();
  } catch (const std::exception &e) {
    ShowAdviseIssueError(where, QString(), MessageOf(e));
  }
}

bool TLibraryHarmonicDataForm::LoadWindow() {
  if (!TLibraryForm::LoadWindow())
    return false;
  try {
    PageControl1->setCurrentWidget(TabSheet1);
    const bool editable = EditMode != emView;
    But_Load->setEnabled(editable);
    But_Clear->setEnabled(editable);
    FControls->SetEditable(editable);
    PageControl1->setTabText(PageControl1->indexOf(TabSheet1), Text(1));
    PageControl1->setTabText(PageControl1->indexOf(TabSheet2), Text(68));
    if (EditMode != emAdd)
      FControls->LoadFromRecord(DataTable());
    return true;
  } catch (const std::exception &e) {
    ShowMessageTextArgs(5, HarmonicContext, 57, QString(), QString(), MessageOf(e));
    return false;
  }
}

bool TLibraryHarmonicDataForm::RecordHasChanged() {
  return TLibraryForm::RecordHasChanged() || FControls->HasChanged();
}

bool TLibraryHarmonicDataForm::ValidateRecord() {
  try {
    CheckValues();
    if (FControls->Count() == 0)
      throw ELibraryValidationError(QStringLiteral("Please specify at least one harmonic."), nullptr, TabSheet1);
    if (EditMode != emView)
      FControls->SaveToRecord(DataTable());
    return true;
  } catch (const ELibraryValidationError &e) {
    // A refused entry is the user's to mend, not an internal error.
    ShowInfoMessage(e.Message());
    return false;
  } catch (const std::exception &e) {
    ShowAdviseIssueError(QStringLiteral("TLibraryHarmonicDataForm.EntriesValidated"), QString(), MessageOf(e));
    return false;
  }
}

void TLibraryHarmonicDataForm::But_ClearClick() { FControls->Clear(); }

void TLibraryHarmonicDataForm::But_ExportClick() {
  Guarded(QStringLiteral("TLibraryHarmonicDataForm.But_ExportClick"), [this] { FControls->ExportToCsv(); });
}

void TLibraryHarmonicDataForm::But_LoadClick() {
  Guarded(QStringLiteral("TLibraryHarmonicDataForm.But_LoadClick"), [this] { FControls->ImportFromFile(); });
}

// --- TLibraryHdCurrentInjectionForm ---

TLibraryHdCurrentInjectionForm::TLibraryHdCurrentInjectionForm(QWidget *owner)
    : TLibraryHarmonicDataForm(owner), RadioGroup_Units(Panel5, "RadioGroup_Units", 2) {
  setObjectName(QStringLiteral("LibraryHdCurrentInjectionForm"));
  But_Reset = HarmonicButton(Panel4, "But_Reset", QString());
  static_cast<QHBoxLayout *>(Panel4->layout())->insertWidget(3, But_Reset);
  GroupBox_GroupDelay = NamedGroupBox(Panel5, "GroupBox_GroupDelay");
  Label_GroupDelay = NamedLabel(GroupBox_GroupDelay, "Label_GroupDelay");
  Label_GroupDelay->setToolTip(
      QStringLiteral("Enter a value and click the Apply button to shift the current angles by it."));
  DBEdit_GroupDelay = BoundRealEdit(GroupBox_GroupDelay, "DBEdit_GroupDelay", 1);
  Label_GroupDelay->setBuddy(DBEdit_GroupDelay);
  But_Update = HarmonicButton(GroupBox_GroupDelay, "But_Update", QString());
  auto *delay = new QHBoxLayout(GroupBox_GroupDelay);
  delay->addWidget(Label_GroupDelay);
  delay->addWidget(DBEdit_GroupDelay);
  delay->addWidget(But_Update);
  GroupBox_Fundamental = NamedGroupBox(Panel5, "GroupBox_Fundamental");
  Label1 = NamedLabel(GroupBox_Fundamental, "Label1");
  Label1->setText(QStringLiteral("Fundamental Magnitude:"));
  DBEd_FundMag = BoundRealEdit(GroupBox_Fundamental, "DBEd_FundMag", 2);
  Label1->setBuddy(DBEd_FundMag);
  Lab_FundAng = NamedLabel(GroupBox_Fundamental, "Lab_FundAng");
  Lab_FundAng->setText(
      QStringLiteral("This is used for waveform reconstitution purposes only. The angle is set to zero."));
  Lab_FundAng->setWordWrap(true);
  auto *fundamental = new QGridLayout(GroupBox_Fundamental);
  fundamental->addWidget(Label1, 0, 0);
  fundamental->addWidget(DBEd_FundMag, 0, 1);
  fundamental->addWidget(Lab_FundAng, 1, 0, 1, 2);
  auto *panel = new QGridLayout(Panel5);
  panel->setContentsMargins(0, 0, 0, 0);
  panel->addWidget(GroupBox_GroupDelay, 0, 0);
  panel->addWidget(RadioGroup_Units.Box(), 0, 1, 2, 1);
  panel->addWidget(GroupBox_Fundamental, 1, 0);
  FControls = std::make_unique<THarmonicControls_CI>(Pan_Sg, TabSheet2);
  connect(RadioGroup_Units.Buttons(), &QButtonGroup::idClicked, this,
          &TLibraryHdCurrentInjectionForm::RadioGroup_UnitsClick);
  connect(DBEdit_GroupDelay, &QLineEdit::textEdited, this, &TLibraryHdCurrentInjectionForm::DBEdit_GroupDelayChange);
  connect(But_Update, &QPushButton::clicked, this, &TLibraryHdCurrentInjectionForm::But_UpdateClick);
  connect(But_Reset, &QPushButton::clicked, this, &TLibraryHdCurrentInjectionForm::But_ResetClick);
  setFixedSize(560, std::max(560, sizeHint().height()));
}

TLibraryHdCurrentInjectionForm::~TLibraryHdCurrentInjectionForm() = default;

THarmonicControls_CI &TLibraryHdCurrentInjectionForm::ControlsCI() const {
  return static_cast<THarmonicControls_CI &>(*FControls);
}

bool TLibraryHdCurrentInjectionForm::LoadWindow() {
  FLoading = true;
  if (!TLibraryHarmonicDataForm::LoadWindow()) {
    FLoading = false;
    return false;
  }
  try {
    RadioGroup_Units.Box()->setTitle(Text(7));
    RadioGroup_Units.SetItems({Text(8), Text(9)});
    But_Reset->setText(Text(53));
    But_Reset->setToolTip(Text(54));
    But_Update->setText(Text(55));
    But_Update->setToolTip(Text(56));
    But_Update->setEnabled(false);
    But_Reset->setEnabled(But_Load->isEnabled());
    Label_GroupDelay->setText(Text(10));
    ControlsCI().SetAngleCaption(Text(6));
    RadioGroup_Units.SetItemIndex(DataTable().FieldByName(QStringLiteral("INTVAL1")).AsInteger());
    SetMagnitudeCaption();
    FLoading = false;
    return true;
  } catch (const std::exception &e) {
    FLoading = false;
    ShowMessageTextArgs(5, HarmonicContext, 57, QString(), QString(), MessageOf(e));
    return false;
  }
}

void TLibraryHdCurrentInjectionForm::SetMagnitudeCaption() {
  int count = 0;
  const QString unit = Text(RadioGroup_Units.ItemIndex() + 4);
  ControlsCI().SetMagnitudeCaption(FormatMessageText(5, HarmonicContext, 3, {unit}, count));
}

void TLibraryHdCurrentInjectionForm::RadioGroup_UnitsClick() {
  if (FLoading || EditMode == emView)
    return;
  if (LibDataSource->Edit())
    DataTable().FieldByName(QStringLiteral("INTVAL1")).SetAsInteger(RadioGroup_Units.ItemIndex());
  SetMagnitudeCaption();
}

void TLibraryHdCurrentInjectionForm::DBEdit_GroupDelayChange() { But_Update->setEnabled(true); }

void TLibraryHdCurrentInjectionForm::But_UpdateClick() {
  Guarded(QStringLiteral("TLibraryHdCurrentInjectionForm.But_UpdateClick"), [this] {
    LibDataSource->UpdateRecord();
    ControlsCI().ShiftAngles(DataTable().FieldByName(RealValColumn(1)).AsFloat());
    But_Update->setEnabled(false);
  });
}

void TLibraryHdCurrentInjectionForm::But_ResetClick() {
  Guarded(QStringLiteral("TLibraryHdCurrentInjectionForm.But_ResetClick"), [this] {
    TTable defaults(TDatabase(GetConfigurationFolder()), QString::fromLatin1(LibraryDefaultsTable));
    defaults.SetReadOnly(true);
    defaults.Open();
    if (!defaults.FindKey({TypeCode, 0, 0}))
      return;
    ControlsCI().ReloadFromRecord(defaults);
    RadioGroup_Units.SetItemIndex(1);
    RadioGroup_UnitsClick();
    if (!LibDataSource->Edit())
      return;
    DataTable().FieldByName(RealValColumn(1)).SetAsFloat(0);
    DataTable().FieldByName(RealValColumn(2)).SetAsFloat(1.0);
    LibDataSource->DataChanged();
  });
}

void TLibraryHdCurrentInjectionForm::TabSheet2Show() {
  ControlsCI().UpdateChart(DataTable().FieldByName(RealValColumn(2)).AsFloat(), 0);
}

void TLibraryHdCurrentInjectionForm::CheckValues() {
  const float delay = float(DataTable().FieldByName(RealValColumn(1)).AsFloat());
  if (delay >= -GroupDelayLimit && delay <= GroupDelayLimit)
    return;
  throw ELibraryValidationError(LibraryCheckMessage(46, {LabelCaption(Label_GroupDelay), FloatToGeneral5(-GroupDelayLimit),
                                                         FloatToGeneral5(GroupDelayLimit)}),
                                DBEdit_GroupDelay, TabSheet1);
}

// --- TLibraryHdMeasuredVoltageForm ---

TLibraryHdMeasuredVoltageForm::TLibraryHdMeasuredVoltageForm(QWidget *owner) : TLibraryHarmonicDataForm(owner) {
  setObjectName(QStringLiteral("LibraryHdMeasuredVoltageForm"));
  Gb_THD = NamedGroupBox(Panel5, "Gb_THD");
  auto *thd = new QGridLayout(Gb_THD);
  QLabel **labels[] = {&Lab_THD1, &Lab_THD2, &Lab_THD3};
  QLabel **values[] = {&Lab_THD1_val, &Lab_THD2_val, &Lab_THD3_val};
  const char *labelNames[] = {"Lab_THD1", "Lab_THD2", "Lab_THD3"};
  const char *valueNames[] = {"Lab_THD1_val", "Lab_THD2_val", "Lab_THD3_val"};
  for (int p = 0; p < 3; ++p) {
    *labels[p] = NamedLabel(Gb_THD, labelNames[p]);
    *values[p] = NamedLabel(Gb_THD, valueNames[p]);
    thd->addWidget(*labels[p], p, 0);
    thd->addWidget(*values[p], p, 1);
  }
  Panel6 = HarmonicPanel(Panel5, "Panel6");
  Lab_Info = NamedLabel(Panel6, "Lab_Info");
  Lab_Info->setText(QStringLiteral("If you only wish to enter data for a single phase, please use columns V1 (%) for "
                                   "magnitude and V1 Angle () for phase. The rest will default to zero."));
  Lab_Info->setWordWrap(true);
  (new QVBoxLayout(Panel6))->addWidget(Lab_Info);
  auto *panel = new QHBoxLayout(Panel5);
  panel->setContentsMargins(0, 0, 0, 0);
  panel->addWidget(Gb_THD);
  panel->addWidget(Panel6, 1);
  Tim_RefreshTHD = new QTimer(this);
  Tim_RefreshTHD->setObjectName(QStringLiteral("Tim_RefreshTHD"));
  Tim_RefreshTHD->setInterval(RefreshTHDInterval);
  FControls = std::make_unique<THarmonicControls_MV>(Pan_Sg, TabSheet2);
  connect(Tim_RefreshTHD, &QTimer::timeout, this, &TLibraryHdMeasuredVoltageForm::Tim_RefreshTHDTimer);
  setFixedSize(620, std::max(560, sizeHint().height()));
}

TLibraryHdMeasuredVoltageForm::~TLibraryHdMeasuredVoltageForm() = default;

THarmonicControls_MV &TLibraryHdMeasuredVoltageForm::ControlsMV() const {
  return static_cast<THarmonicControls_MV &>(*FControls);
}

bool TLibraryHdMeasuredVoltageForm::LoadWindow() {
  if (!TLibraryHarmonicDataForm::LoadWindow())
    return false;
  try {
    PageControl1->setTabText(PageControl1->indexOf(TabSheet1), Text(71));
    Gb_THD->setTitle(Text(78));
    QLabel *labels[] = {Lab_THD1, Lab_THD2, Lab_THD3};
    QLabel *values[] = {Lab_THD1_val, Lab_THD2_val, Lab_THD3_val};
    for (int p = 0; p < 3; ++p) {
      labels[p]->setText(Text(79 + p));
      values[p]->clear();
    }
    Lab_Info->setText(Text(82));
    Tim_RefreshTHD->start();
    return true;
  } catch (const std::exception &e) {
    ShowMessageTextArgs(5, HarmonicContext, 57, QString(), QString(), MessageOf(e));
    return false;
  }
}

void TLibraryHdMeasuredVoltageForm::Tim_RefreshTHDTimer() {
  const THarmonicData_MV &data = ControlsMV().GetData();
  QLabel *values[] = {Lab_THD1_val, Lab_THD2_val, Lab_THD3_val};
  for (int p = 0; p < 3; ++p)
    values[p]->setText(FloatToGeneral5(data.Total(p)));
}

void TLibraryHdMeasuredVoltageForm::TabSheet2Show() { ControlsMV().UpdateChart(); }

std::unique_ptr<TLibraryForm> MakeLibraryHarmonicDataForm(int subClass, QWidget *owner) {
  if (subClass == 0)
    return std::make_unique<TLibraryHdCurrentInjectionForm>(owner);
  return std::make_unique<TLibraryHdMeasuredVoltageForm>(owner);
}
