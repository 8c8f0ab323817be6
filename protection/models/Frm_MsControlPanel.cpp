#include "protection/models/Frm_MsControlPanel.h"

#include "components/qvUpDown.h"
#include "foundation/MessageBoxes.h"
#include "foundation/Utils.h"
#include "protection/models/core/Curve.h"
#include "protection/models/core/MsDevice.h"
#include "protection/models/core/MsNetStage.h"
#include "protection/models/core/MsSetting.h"
#include "protection/models/core/TuSettingColl.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr int LoadCollDelayMs = 25;
constexpr int SpinWidth = 16;

bool IsInstantaneous(const TMsNetStage &stage) {
  const TMsCurve *curve = stage.GetCurve();
  return curve && curve->GetCurveType() == ctInstantaneous;
}

QString LabelOf(const TMsSetting &setting, const QString &fallback) {
  return (setting.SettingLabel().isEmpty() ? fallback : setting.SettingLabel()) + QLatin1Char(':');
}

// A spin button's step doubles each time the clicks while it is held reach a multiple of it.
void Accelerate(TqvUpDown &upDown, int clicks) {
  if (clicks % upDown.Increment() == 0)
    upDown.SetIncrement(upDown.Increment() * 2);
}

} // namespace

// ---- TSettingLabelEdit ----------------------------------------------------------------

TSettingLabelEdit::TSettingLabelEdit(QWidget *AParent) : TqvFilteredEdit(AParent) {}

void TSettingLabelEdit::SetProgramText(const QString &AText) {
  FSettingText = true;
  setText(AText);
  FSettingText = false;
}

double TSettingLabelEdit::Value() const {
  QString text = this->text().trimmed();
  if (text.isEmpty() || text.compare(FUnitText, Qt::CaseInsensitive) == 0)
    return 0;
  if (!FUnitText.isEmpty() && text.right(1).compare(FUnitText, Qt::CaseInsensitive) == 0)
    text.chop(1);
  return QLocale().toDouble(text.trimmed());
}

void TSettingLabelEdit::focusInEvent(QFocusEvent *event) {
  if (!FUnitText.isEmpty() && !isReadOnly())
    SetProgramText(text().left(text().size() - 2));
  TqvFilteredEdit::focusInEvent(event);
}

bool TSettingLabelEdit::IsValidChar(QChar AChar) const {
  return FSettingText || AChar.isDigit() || AChar == DecimalSeparator();
}

bool TSettingLabelEdit::IsValidEntry(const QString &AText) const {
  if (FSettingText || AText.trimmed().isEmpty())
    return true;
  bool ok = false;
  QLocale().toDouble(AText.trimmed(), &ok);
  return ok;
}

// ---- TFrm_MsControlPanel --------------------------------------------------------------

TFrm_MsControlPanel::TFrm_MsControlPanel(QWidget *AParent) : QWidget(AParent) {
  setObjectName(QStringLiteral("Frm_MsControlPanel"));
  setWindowFlags(Qt::Widget | Qt::FramelessWindowHint);
  ScrollBox1 = new QScrollArea(this);
  ScrollBox1->setObjectName(QStringLiteral("ScrollBox1"));
  ScrollBox1->setWidgetResizable(true);
  ScrollBox1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  FContent = new QWidget;
  auto *content = new QVBoxLayout(FContent);
  content->setContentsMargins(4, 4, 4, 4);
  Chk_InterlockStages = new QCheckBox(QStringLiteral("Interlock Stages"), FContent);
  Chk_InterlockStages->setObjectName(QStringLiteral("Chk_InterlockStages"));
  content->addWidget(Chk_InterlockStages);
  for (int n = 1; n <= MaxStageGroups; ++n) {
    BuildStageGroup(n);
    content->addWidget(FStages[size_t(n - 1)].Gb);
  }
  Chk_ShowAllCurves = new QCheckBox(QStringLiteral("Show All Curves"), FContent);
  Chk_ShowAllCurves->setObjectName(QStringLiteral("Chk_ShowAllCurves"));
  Chk_ShowDirectional = new QCheckBox(QStringLiteral("Show Directional"), FContent);
  Chk_ShowDirectional->setObjectName(QStringLiteral("Chk_ShowDirectional"));
  content->addWidget(Chk_ShowAllCurves);
  content->addWidget(Chk_ShowDirectional);
  content->addStretch();
  ScrollBox1->setWidget(FContent);

  Panel1 = new QWidget(this);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  Lab_LoadColl = new QLabel(QStringLiteral("Loading Settings..."), Panel1);
  Lab_LoadColl->setObjectName(QStringLiteral("Lab_LoadColl"));
  PBar_LoadColl = new QProgressBar(Panel1);
  PBar_LoadColl->setObjectName(QStringLiteral("PBar_LoadColl"));
  But_OK = new QPushButton(QStringLiteral("&OK"), Panel1);
  But_OK->setObjectName(QStringLiteral("But_OK"));
  But_Cancel = new QPushButton(QStringLiteral("&Cancel"), Panel1);
  But_Cancel->setObjectName(QStringLiteral("But_Cancel"));
  But_OK->hide();
  But_Cancel->hide();
  auto *bottom = new QGridLayout(Panel1);
  bottom->addWidget(Lab_LoadColl, 0, 0, 1, 2);
  bottom->addWidget(PBar_LoadColl, 1, 0, 1, 2);
  bottom->addWidget(But_OK, 2, 0);
  bottom->addWidget(But_Cancel, 2, 1);
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(ScrollBox1, 1);
  layout->addWidget(Panel1);

  Tim_LoadColl = new QTimer(this);
  Tim_LoadColl->setObjectName(QStringLiteral("Tim_LoadColl"));
  Tim_LoadColl->setSingleShot(true);
  Tim_LoadColl->setInterval(LoadCollDelayMs);
  connect(Tim_LoadColl, &QTimer::timeout, this, [this] { Tim_LoadCollTimer(); });
  connect(Chk_InterlockStages, &QCheckBox::clicked, this, [this] { Chk_InterlockStagesClick(); });
  connect(Chk_ShowAllCurves, &QCheckBox::clicked, this, [this] { Chk_ShowAllCurvesClick(); });
  connect(Chk_ShowDirectional, &QCheckBox::clicked, this, [this] { Chk_ShowDirectionalClick(); });
  connect(But_OK, &QPushButton::clicked, this, [this] { But_OKClick(); });
  connect(But_Cancel, &QPushButton::clicked, this, [this] { But_CancelClick(); });
}

// A panel that goes without closing (its host or device gone) leaves no current panel
// behind; the backup copy goes with it.
TFrm_MsControlPanel::~TFrm_MsControlPanel() {
  if (CurrentMsControlPanel() == static_cast<TMsControlPanelLink *>(this))
    SetCurrentMsControlPanel(nullptr, nullptr);
  FBackup.reset();
}

void TFrm_MsControlPanel::BuildStageGroup(int n) {
  TMsStageControls &c = FStages[size_t(n - 1)];
  const int index = n - 1;
  const QString number = QString::number(n);
  const auto named = [&number](QWidget *w, const char *prefix) {
    w->setObjectName(QString::fromLatin1(prefix) + number);
    return w;
  };
  c.Gb = new QGroupBox(FContent);
  named(c.Gb, "Gb_");
  c.Lab_Curve = new QLabel(QStringLiteral("Curve:"), c.Gb);
  named(c.Lab_Curve, "Lab_Curve");
  c.Cbo = new QComboBox(c.Gb);
  named(c.Cbo, "Cbo_");
  c.Chk_Gradient = new QCheckBox(QStringLiteral("I^t"), c.Gb);
  named(c.Chk_Gradient, "Chk_Gradient");
  c.Chk_Enabled = new QCheckBox(QStringLiteral("Enabled"), c.Gb);
  named(c.Chk_Enabled, "Chk_Enabled");
  c.Chk_Dir = new QCheckBox(QStringLiteral("Directional"), c.Gb);
  named(c.Chk_Dir, "Chk_Dir");
  c.Lab_Cs = new QLabel(c.Gb);
  named(c.Lab_Cs, "Lab_Cs");
  c.Ed_Cs = new TqvFloatEdit(c.Gb);
  named(c.Ed_Cs, "Ed_Cs");
  c.Ed_Cs->SetBlankValue(DefaultBlankValue);
  c.Ud_Cs = new TqvUpDown(Qt::Horizontal, c.Gb);
  named(c.Ud_Cs, "Ud_Cs");
  c.Ud_Cs->setFixedWidth(2 * SpinWidth);
  c.Lab_Ts = new QLabel(c.Gb);
  named(c.Lab_Ts, "Lab_Ts");
  c.Ed_Ts = new TqvFloatEdit(c.Gb);
  named(c.Ed_Ts, "Ed_Ts");
  c.Ed_Ts->SetBlankValue(DefaultBlankValue);
  c.Ud_Ts = new TqvUpDown(Qt::Vertical, c.Gb);
  named(c.Ud_Ts, "Ud_Ts");
  c.Ud_Ts->setFixedWidth(SpinWidth);
  auto *grid = new QGridLayout(c.Gb);
  grid->addWidget(c.Lab_Curve, 0, 0);
  grid->addWidget(c.Cbo, 0, 1, 1, 2);
  grid->addWidget(c.Chk_Gradient, 1, 0, 1, 3);
  grid->addWidget(c.Chk_Enabled, 2, 0, 1, 3);
  grid->addWidget(c.Chk_Dir, 3, 0, 1, 3);
  grid->addWidget(c.Lab_Cs, 4, 0);
  grid->addWidget(c.Ed_Cs, 4, 1);
  grid->addWidget(c.Ud_Cs, 4, 2);
  grid->addWidget(c.Lab_Ts, 5, 0);
  grid->addWidget(c.Ed_Ts, 5, 1);
  grid->addWidget(c.Ud_Ts, 5, 2);
  // The value edits that show a setting with its unit or label share the cells of the plain
  // edits; one of the two is shown.
  c.Ed_CsLab = new TSettingLabelEdit(c.Gb);
  named(c.Ed_CsLab, "Ed_CsLab");
  c.Ed_TsLab = new TSettingLabelEdit(c.Gb);
  named(c.Ed_TsLab, "Ed_TsLab");
  grid->addWidget(c.Ed_CsLab, 4, 1);
  grid->addWidget(c.Ed_TsLab, 5, 1);
  c.Ed_CsLab->hide();
  c.Ed_TsLab->hide();

  connect(c.Cbo, &QComboBox::activated, this, [this, index] { CurveChange(index); });
  connect(c.Chk_Enabled, &QCheckBox::clicked, this, [this, index] { EnabledClick(index); });
  connect(c.Chk_Dir, &QCheckBox::clicked, this, [this, index] { DirClick(index); });
  connect(c.Chk_Gradient, &QCheckBox::clicked, this, [this, index] { GradientClick(index); });
  connect(c.Ud_Cs, &TqvUpDown::Click, this, [this, index] { CurrentSetting_Click(index); });
  connect(c.Ud_Ts, &TqvUpDown::Click, this, [this, index] { TimeSetting_Click(index); });
  for (TqvUpDown *upDown : {c.Ud_Cs, c.Ud_Ts}) {
    connect(upDown, &TqvUpDown::MouseDown, this, [this, upDown] { Setting_MouseDown(upDown); });
    connect(upDown, &TqvUpDown::MouseUp, this, [this, upDown] { Setting_MouseUp(upDown); });
  }
  connect(c.Ed_Cs, &QLineEdit::editingFinished, this, [this, index] { CurrentSetting_Exit(index); });
  connect(c.Ed_Ts, &QLineEdit::editingFinished, this, [this, index] { TimeSetting_Exit(index); });
  connect(c.Ed_CsLab, &QLineEdit::editingFinished, this, [this, index] { CurrentLabel_Exit(index); });
  connect(c.Ed_TsLab, &QLineEdit::editingFinished, this, [this, index] { TimeLabel_Exit(index); });
  c.Gb->hide();
}

TMsNetStage *TFrm_MsControlPanel::Stage(int n) const { return FDevice->GetStage(n); }

TMsSetting *TFrm_MsControlPanel::CurrentSettingOf(int n) const {
  TMsCurve *curve = Stage(n)->GetCurve();
  return curve ? &curve->CurrentSetting() : nullptr;
}

TMsSetting *TFrm_MsControlPanel::TimeSettingOf(int n) const {
  TMsCurve *curve = Stage(n)->GetCurve();
  return curve ? &curve->TimeSetting() : nullptr;
}

void TFrm_MsControlPanel::LoadWindow(TMsNetDevice *ADevice, TProc AUpdateGraphProc, QWidget *AParentPanel,
                                     TProc ACloseNotification) {
  if (!AParentPanel)
    throw Exception(QStringLiteral("TFrm_MsControlPanel.LoadWindow: AParentPanel must be assigned."));
  if (!AUpdateGraphProc)
    throw Exception(QStringLiteral("TFrm_MsControlPanel.LoadWindow: AUpdateGraphProc must be assigned."));
  FDevice = ADevice;
  FUpdateGraphProc = std::move(AUpdateGraphProc);
  FBackup = FDevice->CreateEmpty();
  FBackup->Assign(*FDevice);
  const int count = std::min(FDevice->StageCount(), int(MaxStageGroups));
  for (int n = 0; n < count; ++n)
    LoadStage(n);
  const TMsStage *only = count == 1 ? Stage(0)->LibraryStage() : nullptr;
  Chk_ShowAllCurves->setVisible(!(only && !only->HasMinOperatingTime()));
  bool anyBox = false;
  for (int n = 0; n < count; ++n) {
    const TMsStageControls &c = FStages[size_t(n)];
    anyBox = anyBox || !c.Chk_Gradient->isHidden() || !c.Chk_Enabled->isHidden() || !c.Chk_Dir->isHidden();
  }
  if (!anyBox)
    NarrowStageGroups();
  Chk_InterlockStages->setChecked(FDevice->StagesInterlocked);
  Chk_InterlockStages->setVisible(FDevice->InterlockingCanBeChanged);
  if (!FDevice->InterlockingCanBeChanged)
    StagesToTop();
  FCloseNotification = std::move(ACloseNotification);
  FHostPanel = AParentPanel;
  FHostWidth = AParentPanel->width();
  setParent(AParentPanel, Qt::Widget | Qt::FramelessWindowHint);
  move(0, 0);
  // The host's resizing reaches the panel through this filter until the panel closes.
  AParentPanel->installEventFilter(this);
  RelayoutStages();
  FLoaded = true;
  show();
  LoadSubclass();
  Tim_LoadColl->start();
}

void TFrm_MsControlPanel::LoadStage(int n) {
  const TMsStageControls &c = FStages[size_t(n)];
  TMsNetStage *stage = Stage(n);
  const TMsStage *library = stage->LibraryStage();
  c.Cbo->clear();
  for (int i = 0; library && i < library->Curves().Count(); ++i)
    c.Cbo->addItem(library->GetCurve(i)->Name);
  c.Cbo->setCurrentIndex(stage->CurveIndex());
  const bool severalCurves = library && library->Curves().Count() > 1;
  c.Cbo->setVisible(severalCurves);
  c.Lab_Curve->setVisible(severalCurves);
  c.Gb->setTitle(stage->GetStageName());
  c.Gb->show();
  ShowCsValue(n);
  ShowTsValue(n);
  c.Chk_Gradient->setText(stage->GetGradientLabel() + QStringLiteral(" On"));
  c.Chk_Gradient->setVisible(stage->IsGradientSwitchable());
  c.Chk_Gradient->setChecked(stage->GetGradientOn());
  c.Chk_Enabled->setChecked(stage->On());
  c.Chk_Enabled->setVisible(stage->CanBeDisabled);
  if (!stage->On())
    EnabledClick(n);
  c.Chk_Dir->setChecked(stage->Directional);
  c.Chk_Dir->setVisible(FDevice->Directional() && library && !library->IsPickupMultiplier());
  c.Chk_Dir->setEnabled(stage->On());
  if (const TMsSetting *current = CurrentSettingOf(n))
    c.Lab_Cs->setText(LabelOf(*current, library->CurrentSettingLabel()));
  if (const TMsSetting *time = TimeSettingOf(n))
    c.Lab_Ts->setText(LabelOf(*time, library->TimeSettingLabel));
  LayoutSettingRows(n);
}

void TFrm_MsControlPanel::ShowCsValue(int n) {
  const TMsStageControls &c = FStages[size_t(n)];
  c.Ed_Cs->SetValue(Stage(n)->Cs());
  if (const TMsSetting *current = CurrentSettingOf(n))
    c.Ed_CsLab->SetProgramText(current->FormatValue(Stage(n)->Cs()));
}

void TFrm_MsControlPanel::ShowTsValue(int n) {
  const TMsStageControls &c = FStages[size_t(n)];
  if (!IsInstantaneous(*Stage(n)))
    c.Ed_Ts->SetValue(Stage(n)->Ts());
  if (const TMsSetting *time = TimeSettingOf(n))
    c.Ed_TsLab->SetProgramText(time->FormatValue(Stage(n)->Ts()));
}

// One row of a setting: the label edit stands for the plain edit where the setting shows
// labels or absolute values; only a setting that can change and a stage that is on take input.
void TFrm_MsControlPanel::LayoutSettingRows(int n) {
  const TMsStageControls &c = FStages[size_t(n)];
  const TMsNetStage *stage = Stage(n);
  const auto layoutRow = [stage](const TMsSetting *setting, bool listed, QLabel *label, TqvFloatEdit *edit,
                                 TSettingLabelEdit *labelEdit, TqvUpDown *upDown) {
    if (!listed) {
      for (QWidget *w : std::initializer_list<QWidget *>{label, edit, labelEdit, upDown})
        w->hide();
      return;
    }
    const bool showLabel = setting->SettingType() == mstLabel || setting->DisplayAbsolute();
    labelEdit->setVisible(showLabel);
    edit->setVisible(!showLabel);
    label->show();
    upDown->show();
    const bool enabled = setting->SettingType() != mstFixed && stage->On();
    for (QWidget *w : std::initializer_list<QWidget *>{label, edit, labelEdit, upDown})
      w->setEnabled(enabled);
    labelEdit->SetUnitText(setting->DisplayAbsolute() ? setting->UnitText() : QString());
    labelEdit->setReadOnly(!setting->DisplayAbsolute());
  };
  const TMsSetting *current = CurrentSettingOf(n);
  layoutRow(current, current && current->GetIncludeInSchedule(), c.Lab_Cs, c.Ed_Cs, c.Ed_CsLab, c.Ud_Cs);
  const TMsSetting *time = TimeSettingOf(n);
  const bool timeListed = time && stage->LibraryStage() && !stage->LibraryStage()->IsPickupMultiplier() &&
                          !IsInstantaneous(*stage) && time->GetIncludeInSchedule();
  layoutRow(time, timeListed, c.Lab_Ts, c.Ed_Ts, c.Ed_TsLab, c.Ud_Ts);
}

void TFrm_MsControlPanel::RelayoutStages() {
  if (!Chk_ShowAllCurves->isHidden()) {
    ApplyEnabledRule();
    Chk_ShowAllCurves->setChecked(FDevice->ShowAllCurves());
  }
  const bool directional = !Chk_ShowAllCurves->isHidden() && FDevice->Directional();
  if (directional)
    ApplyDirectionalRule();
  Chk_ShowDirectional->setVisible(directional);
  Chk_ShowDirectional->setEnabled(directional);
  Chk_ShowDirectional->setChecked(FDevice->DirectionalInBlack);
  HostResized();
}

void TFrm_MsControlPanel::NarrowStageGroups() {
  for (const TMsStageControls &c : FStages)
    c.Gb->setMaximumWidth(c.Gb->minimumSizeHint().width());
}

// The last stage that is on cannot be switched off.
void TFrm_MsControlPanel::ApplyEnabledRule() {
  int on = 0, last = -1;
  for (int n = 0; n < FDevice->StageCount() && n < MaxStageGroups; ++n)
    if (Stage(n)->On()) {
      ++on;
      last = n;
    }
  if (on == 1 && Stage(last)->LibraryStage() && !Stage(last)->LibraryStage()->IsPickupMultiplier())
    FStages[size_t(last)].Chk_Enabled->setEnabled(false);
}

void TFrm_MsControlPanel::ApplyDirectionalRule() {
  int directional = 0, last = -1;
  for (int n = 0; n < FDevice->StageCount() && n < MaxStageGroups; ++n)
    if (Stage(n)->Directional) {
      ++directional;
      last = n;
    }
  if (directional == 1)
    FStages[size_t(last)].Chk_Dir->setEnabled(false);
}

void TFrm_MsControlPanel::RefreshAbsoluteCurrentLabels() {
  for (int n = 0; n < FDevice->StageCount() && n < MaxStageGroups; ++n)
    if (const TMsSetting *current = CurrentSettingOf(n); current && current->DisplayAbsolute())
      FStages[size_t(n)].Ed_CsLab->SetProgramText(current->FormatValue(Stage(n)->Cs()));
}

void TFrm_MsControlPanel::UpdateGraph() {
  if (FUpdateGraphProc)
    FUpdateGraphProc();
}

void TFrm_MsControlPanel::Tim_LoadCollTimer() {
  if (!FDevice)
    return;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const int count = std::min(FDevice->StageCount(), int(MaxStageGroups));
  PBar_LoadColl->setRange(0, 2 * count);
  try {
    for (int n = 0; n < count; ++n) {
      const TMsStageControls &c = FStages[size_t(n)];
      const auto load = [](TMsSetting *setting, TqvUpDown *upDown, float value) {
        if (!setting)
          return;
        setting->BuildValueList();
        upDown->SetMax(setting->GetValueCount() - 1);
        upDown->SetPosition(setting->Position(value));
      };
      load(CurrentSettingOf(n), c.Ud_Cs, Stage(n)->Cs());
      PBar_LoadColl->setValue(2 * n + 1);
      load(TimeSettingOf(n), c.Ud_Ts, Stage(n)->Ts());
      PBar_LoadColl->setValue(2 * n + 2);
    }
    But_OK->show();
  } catch (const std::exception &e) {
    ShowErrorMessage(MessageOf(e));
  }
  Lab_LoadColl->hide();
  PBar_LoadColl->hide();
  But_Cancel->show();
  QApplication::restoreOverrideCursor();
}

void TFrm_MsControlPanel::CurveChange(int AIndex) {
  const TMsStageControls &c = FStages[size_t(AIndex)];
  QApplication::setOverrideCursor(Qt::WaitCursor);
  TMsNetStage *stage = Stage(AIndex);
  stage->SetCurveIndex(c.Cbo->currentIndex());
  const TMsStage *library = stage->LibraryStage();
  const auto take = [](TMsSetting &setting, TqvFloatEdit *edit, TqvUpDown *upDown) {
    setting.BuildValueList();
    edit->SetValue(setting.DefaultValue());
    upDown->SetMax(setting.GetValueCount() - 1);
    const int position = setting.Position(setting.DefaultValue());
    upDown->SetPosition(position);
    return setting.GetValue(position);
  };
  if (TMsSetting *time = TimeSettingOf(AIndex)) {
    if (!IsInstantaneous(*stage)) {
      c.Lab_Ts->setText(LabelOf(*time, library->TimeSettingLabel));
      stage->SetTs(take(*time, c.Ed_Ts, c.Ud_Ts));
    }
    c.Ed_TsLab->SetProgramText(time->FormatValue(stage->Ts()));
  }
  if (TMsSetting *current = CurrentSettingOf(AIndex)) {
    c.Lab_Cs->setText(LabelOf(*current, library->CurrentSettingLabel()));
    stage->SetCs(take(*current, c.Ed_Cs, c.Ud_Cs));
  }
  LayoutSettingRows(AIndex);
  UpdateGraph();
  if (const TMsSetting *current = CurrentSettingOf(AIndex))
    c.Ed_CsLab->SetProgramText(current->FormatValue(stage->Cs()));
  c.Chk_Gradient->setVisible(stage->IsGradientSwitchable());
  if (stage->IsGradientSwitchable())
    c.Chk_Gradient->setText(stage->GetGradientLabel());
  RelayoutStages();
  QApplication::restoreOverrideCursor();
}

void TFrm_MsControlPanel::EnabledClick(int AIndex) {
  const TMsStageControls &c = FStages[size_t(AIndex)];
  const bool checked = c.Chk_Enabled->isChecked();
  Stage(AIndex)->SetOn(checked);
  if (checked) {
    for (int n = 0; n < FDevice->StageCount() && n < MaxStageGroups; ++n)
      FStages[size_t(n)].Chk_Enabled->setEnabled(Stage(n)->CanBeDisabled);
  } else
    ApplyEnabledRule();
  c.Chk_Dir->setEnabled(checked && FDevice->Directional());
  c.Lab_Curve->setEnabled(checked);
  c.Cbo->setEnabled(checked);
  LayoutSettingRows(AIndex);
  if (FLoaded)
    UpdateGraph();
}

void TFrm_MsControlPanel::DirClick(int AIndex) {
  const bool checked = FStages[size_t(AIndex)].Chk_Dir->isChecked();
  Stage(AIndex)->Directional = checked;
  if (checked) {
    for (int n = 0; n < FDevice->StageCount() && n < MaxStageGroups; ++n)
      if (Stage(n)->On())
        FStages[size_t(n)].Chk_Dir->setEnabled(true);
  } else
    ApplyDirectionalRule();
  UpdateGraph();
}

void TFrm_MsControlPanel::GradientClick(int AIndex) {
  Stage(AIndex)->SetGradientOn(FStages[size_t(AIndex)].Chk_Gradient->isChecked());
  UpdateGraph();
}

void TFrm_MsControlPanel::Setting_MouseDown(TqvUpDown *ASender) {
  FClickCount = 0;
  ASender->SetIncrement(1);
}

void TFrm_MsControlPanel::Setting_MouseUp(TqvUpDown *ASender) { ASender->SetIncrement(1); }

// Positions index the allowed values, so a step never makes a value the setting refuses.
void TFrm_MsControlPanel::CurrentSetting_Click(int AIndex) {
  const TMsStageControls &c = FStages[size_t(AIndex)];
  TMsSetting *current = CurrentSettingOf(AIndex);
  if (!current || current->GetValueCount() == 0)
    return;
  Stage(AIndex)->SetCs(current->GetValue(c.Ud_Cs->Position()));
  c.Ed_Cs->SetValue(Stage(AIndex)->Cs());
  UpdateGraph();
  Accelerate(*c.Ud_Cs, ++FClickCount);
  c.Ed_CsLab->SetProgramText(current->FormatValue(Stage(AIndex)->Cs()));
  RefreshAbsoluteCurrentLabels();
}

void TFrm_MsControlPanel::TimeSetting_Click(int AIndex) {
  const TMsStageControls &c = FStages[size_t(AIndex)];
  TMsSetting *time = TimeSettingOf(AIndex);
  if (!time || time->GetValueCount() == 0)
    return;
  Stage(AIndex)->SetTs(time->GetValue(c.Ud_Ts->Position()));
  c.Ed_Ts->SetValue(Stage(AIndex)->Ts());
  UpdateGraph();
  Accelerate(*c.Ud_Ts, ++FClickCount);
  c.Ed_TsLab->SetProgramText(time->FormatValue(Stage(AIndex)->Ts()));
}

// A typed value takes the allowed value at or below it.
void TFrm_MsControlPanel::CurrentSetting_Exit(int AIndex) {
  const TMsStageControls &c = FStages[size_t(AIndex)];
  TMsSetting *current = CurrentSettingOf(AIndex);
  if (!current || current->GetValueCount() == 0)
    return;
  const int position = current->Position(float(c.Ed_Cs->Value()));
  c.Ud_Cs->SetPosition(position);
  Stage(AIndex)->SetCs(current->GetValue(position));
  c.Ed_Cs->SetValue(Stage(AIndex)->Cs());
  UpdateGraph();
}

void TFrm_MsControlPanel::TimeSetting_Exit(int AIndex) {
  const TMsStageControls &c = FStages[size_t(AIndex)];
  TMsSetting *time = TimeSettingOf(AIndex);
  if (!time || time->GetValueCount() == 0)
    return;
  const int position = time->Position(float(c.Ed_Ts->Value()));
  c.Ud_Ts->SetPosition(position);
  Stage(AIndex)->SetTs(time->GetValue(position));
  c.Ed_Ts->SetValue(Stage(AIndex)->Ts());
  UpdateGraph();
}

void TFrm_MsControlPanel::CurrentLabel_Exit(int AIndex) {
  const TMsStageControls &c = FStages[size_t(AIndex)];
  TMsSetting *current = CurrentSettingOf(AIndex);
  if (!current || !current->DisplayAbsolute() || current->GetValueCount() == 0 || current->BaseValue() == 0)
    return;
  const int position = current->Position(float(c.Ed_CsLab->Value() / current->BaseValue()));
  c.Ud_Cs->SetPosition(position);
  Stage(AIndex)->SetCs(current->GetValue(position));
  c.Ed_Cs->SetValue(Stage(AIndex)->Cs());
  UpdateGraph();
  c.Ed_CsLab->SetProgramText(current->FormatValue(Stage(AIndex)->Cs()));
  RefreshAbsoluteCurrentLabels();
}

void TFrm_MsControlPanel::TimeLabel_Exit(int AIndex) {
  const TMsStageControls &c = FStages[size_t(AIndex)];
  TMsSetting *time = TimeSettingOf(AIndex);
  if (!time || !time->DisplayAbsolute() || time->GetValueCount() == 0)
    return;
  const int position = time->Position(float(c.Ed_TsLab->Value()));
  c.Ud_Ts->SetPosition(position);
  Stage(AIndex)->SetTs(time->GetValue(position));
  c.Ed_Ts->SetValue(Stage(AIndex)->Ts());
  UpdateGraph();
  c.Ed_TsLab->SetProgramText(time->FormatValue(Stage(AIndex)->Ts()));
}

void TFrm_MsControlPanel::Chk_InterlockStagesClick() {
  FDevice->StagesInterlocked = Chk_InterlockStages->isChecked();
  UpdateGraph();
}

void TFrm_MsControlPanel::Chk_ShowAllCurvesClick() {
  FDevice->SetShowAllCurves(Chk_ShowAllCurves->isChecked());
  UpdateGraph();
}

void TFrm_MsControlPanel::Chk_ShowDirectionalClick() {
  FDevice->DirectionalInBlack = Chk_ShowDirectional->isChecked();
  UpdateGraph();
}

void TFrm_MsControlPanel::But_OKClick() {
  FDevice->SetColour(FBackup->Colour());
  FormClose();
}

void TFrm_MsControlPanel::But_CancelClick() {
  FDevice->Assign(*FBackup);
  FormClose();
}

void TFrm_MsControlPanel::FormClose() {
  if (FClosing)
    return;
  FClosing = true;
  Tim_LoadColl->stop();
  if (CurrentMsControlPanel() == static_cast<TMsControlPanelLink *>(this))
    SetCurrentMsControlPanel(nullptr, nullptr);
  if (FCloseNotification)
    FCloseNotification();
  FDevice->ReleaseSettingValueLists();
  if (FBackup)
    FDevice->SetColour(FBackup->Colour());
  UpdateGraph();
  if (FHostPanel) {
    FHostPanel->removeEventFilter(this);
    FHostPanel->resize(FHostWidth, FHostPanel->height());
  }
  FDevice = nullptr;
  hide();
  deleteLater();
}

// The device goes: so does the panel, at once and without its close path.
void TFrm_MsControlPanel::DeviceDestroyed() {
  FDevice = nullptr;
  FCloseNotification = nullptr;
  FUpdateGraphProc = nullptr;
  FClosing = true;
  if (CurrentMsControlPanel() == static_cast<TMsControlPanelLink *>(this))
    SetCurrentMsControlPanel(nullptr, nullptr);
  delete this;
}

void TFrm_MsControlPanel::HostResized() {
  if (!FHostPanel)
    return;
  const int height = FHostPanel->height();
  const int available = height - Panel1->sizeHint().height();
  const QSize content = FContent->sizeHint();
  const int width = content.height() > available
                        ? content.width() + style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 2 * ScrollBox1->frameWidth()
                        : content.width() + 2 * ScrollBox1->frameWidth() + 2;
  setGeometry(0, 0, width, height);
  if (FHostPanel->width() != width)
    FHostPanel->resize(width, height);
}

bool TFrm_MsControlPanel::eventFilter(QObject *AWatched, QEvent *AEvent) {
  if (AWatched == FHostPanel && AEvent->type() == QEvent::Resize && !FClosing)
    HostResized();
  return QWidget::eventFilter(AWatched, AEvent);
}

// Return moves on like Tab, except on a button, which it presses.
void TFrm_MsControlPanel::keyPressEvent(QKeyEvent *event) {
  if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter) {
    QWidget::keyPressEvent(event);
    return;
  }
  if (auto *button = qobject_cast<QPushButton *>(focusWidget()))
    button->click();
  else
    focusNextChild();
  event->accept();
}

// ---- TFrm_MsControlPanel_Relay ---------------------------------------------------------

TFrm_MsControlPanel_Relay::TFrm_MsControlPanel_Relay(QWidget *AParent) : TFrm_MsControlPanel(AParent) {}

// ---- TFrm_MsControlPanel_TripUnit ------------------------------------------------------

TFrm_MsControlPanel_TripUnit::TFrm_MsControlPanel_TripUnit(QWidget *AParent) : TFrm_MsControlPanel(AParent) {
  Gb_BCM = new QGroupBox(FContent);
  Gb_BCM->setObjectName(QStringLiteral("Gb_BCM"));
  Label0 = new QLabel(Gb_BCM);
  Label0->setObjectName(QStringLiteral("Label0"));
  Ed_BCM = new TqvFloatEdit(Gb_BCM);
  Ed_BCM->setObjectName(QStringLiteral("Ed_BCM"));
  Ud_BCM = new TqvUpDown(Qt::Horizontal, Gb_BCM);
  Ud_BCM->setObjectName(QStringLiteral("Ud_BCM"));
  Ud_BCM->setFixedWidth(2 * SpinWidth);
  Ud_BCM->SetMax(10000);
  auto *row = new QHBoxLayout(Gb_BCM);
  row->addWidget(Label0);
  row->addWidget(Ed_BCM, 1);
  row->addWidget(Ud_BCM);
  static_cast<QVBoxLayout *>(FContent->layout())->insertWidget(1, Gb_BCM);
  connect(Ud_BCM, &TqvUpDown::Click, this, [this] { Ud_BCMClick(); });
  connect(Ed_BCM, &QLineEdit::editingFinished, this, [this] { Ed_BCMExit(); });
}

TMsNetBCM *TFrm_MsControlPanel_TripUnit::BCM() const {
  const auto *tripUnit = dynamic_cast<const TMsNetDevice_TripUnit *>(FDevice);
  return tripUnit ? tripUnit->BCM() : nullptr;
}

void TFrm_MsControlPanel_TripUnit::NarrowStageGroups() {
  TFrm_MsControlPanel::NarrowStageGroups();
  Gb_BCM->setMaximumWidth(StageControls(0).Gb->maximumWidth());
}

// Without the interlock box the multiplier group leads, the stages under it.
void TFrm_MsControlPanel_TripUnit::StagesToTop() {
  auto *layout = static_cast<QVBoxLayout *>(FContent->layout());
  layout->removeWidget(Gb_BCM);
  layout->insertWidget(0, Gb_BCM);
}

void TFrm_MsControlPanel_TripUnit::LoadSubclass() {
  TMsNetBCM *bcm = BCM();
  if (!bcm || !bcm->HasValues()) {
    Gb_BCM->hide();
    return;
  }
  Label0->setText(bcm->List()->Label + QLatin1Char(':'));
  Ed_BCM->SetValue(bcm->Value);
  Ud_BCM->SetMax(bcm->List()->Count() - 1);
  Ud_BCM->SetPosition(bcm->List()->IndexAtOrAbove(bcm->Value));
}

void TFrm_MsControlPanel_TripUnit::Ud_BCMClick() {
  TMsNetBCM *bcm = BCM();
  if (!bcm || !bcm->HasValues())
    return;
  Ed_BCM->SetValue(bcm->List()->GetValue(Ud_BCM->Position()));
  bcm->Value = float(Ed_BCM->Value());
  UpdateGraph();
}

// A multiplier between two listed ones takes the higher, one above them all the first.
void TFrm_MsControlPanel_TripUnit::Ed_BCMExit() {
  TMsNetBCM *bcm = BCM();
  if (!bcm || !bcm->HasValues())
    return;
  const int position = bcm->List()->IndexAtOrAbove(Ed_BCM->Value());
  Ud_BCM->SetPosition(position);
  Ed_BCM->SetValue(bcm->List()->GetValue(position));
  bcm->Value = float(bcm->List()->GetValue(position));
  UpdateGraph();
}

TFrm_MsControlPanel *ShowSettingsPanel(TMsNetDevice &ADevice, QWidget *AHost, bool AHookStages,
                                       TFrm_MsControlPanel::TProc AChangeNotification,
                                       TFrm_MsControlPanel::TProc AUpdateGraphProc) {
  // One panel at a time: a panel still open keeps its changes and closes, so no device is
  // left edited by a panel that is no longer the current one.
  if (auto *open = dynamic_cast<TFrm_MsControlPanel *>(CurrentMsControlPanel()))
    open->But_OKClick();
  ADevice.BeginSettingsPanel(AHookStages, std::move(AChangeNotification));
  std::unique_ptr<TFrm_MsControlPanel> panel;
  if (dynamic_cast<TMsNetDevice_TripUnit *>(&ADevice))
    panel = std::make_unique<TFrm_MsControlPanel_TripUnit>(AHost);
  else
    panel = std::make_unique<TFrm_MsControlPanel_Relay>(AHost);
  panel->LoadWindow(&ADevice, std::move(AUpdateGraphProc), AHost, [&ADevice] { ADevice.PanelClosed(); });
  SetCurrentMsControlPanel(panel.get(), panel.get());
  return panel.release();
}
