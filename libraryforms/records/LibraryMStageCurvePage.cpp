#include "libraryforms/records/LibraryMStageCurvePage.h"

#include "components/PageControl.h"
#include "components/ValidatedEdits.h"
#include "components/foundation/mtCheck.h"
#include "components/pictures/qvImagePanel.h"
#include "foundation/KavroGlobal.h"
#include "foundation/MessageBoxes.h"
#include "foundation/MessageTable.h"
#include "libraryforms/records/LibraryMStageProtDevice.h"
#include "libraryforms/records/MsSettingEditor.h"
#include "libraryforms/records/MsDevicePictures.h"
#include "protection/models/MPCurveForm.h"
#include "protection/models/charts/qvMPGraphBox.h"
#include "protection/models/core/Curve.h"
#include "protection/models/core/MsDevice.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Catalogue numbers of the value names the curve checks give.
constexpr int MsgMinimumMultiple = 250;
constexpr int MsgMaximumMultiple = 251;
constexpr int MsgCurveIndex = 253;
constexpr int MsgCurveConstant = 254;
constexpr int MsgMinimumTimeSetting = 255;
constexpr int MsgMaximumTimeSetting = 256;
constexpr int MsgDefaultTimeSetting = 258;
constexpr int MsgLogOffset = 259;
constexpr int MsgMinimumCurrentSetting = 260;
constexpr int MsgMaximumCurrentSetting = 261;
constexpr int MsgDefaultCurrentSetting = 263;
// The least number of points of a multi-point curve.
constexpr int LeastCurvePoints = 3;
constexpr int MostLabelCharacters = 6;
constexpr int MostNameCharacters = 12;

// The three labels the I^n x t facility list offers: I¹t, I²t and I³t (one Windows-1252 byte
// each for the power).
QStringList GradientLabels() {
  return {QStringLiteral("I") + QChar(0x00B9) + QStringLiteral("t"), QStringLiteral("I") + QChar(0x00B2) + QStringLiteral("t"),
          QStringLiteral("I") + QChar(0x00B3) + QStringLiteral("t")};
}

QLabel *PageLabel(QWidget *parent, const char *name, const QString &text) {
  QLabel *label = NamedLabel(parent, name);
  label->setText(text);
  return label;
}

TqvFloatEdit *FloatEdit(QWidget *parent, const char *name) {
  auto *edit = new TqvFloatEdit(parent);
  edit->setObjectName(QString::fromLatin1(name));
  return edit;
}

QGroupBox *TitledBox(QWidget *parent, const char *name, const QString &title) {
  QGroupBox *box = NamedGroupBox(parent, name);
  box->setTitle(title);
  return box;
}

QWidget *Page(QWidget *parent, const char *name) {
  auto *page = new QWidget(parent);
  page->setObjectName(QString::fromLatin1(name));
  return page;
}

// The names of a setting's checks: its default, minimum, maximum and label.
struct TSettingNames {
  int Default, Minimum, Maximum;
  const char *Label;
};
constexpr TSettingNames TimeSettingNames{MsgDefaultTimeSetting, MsgMinimumTimeSetting, MsgMaximumTimeSetting,
                                         "Time Setting Label"};
constexpr TSettingNames CurrentSettingNames{MsgDefaultCurrentSetting, MsgMinimumCurrentSetting,
                                            MsgMaximumCurrentSetting, "Current Setting Label"};

} // namespace

// --- the form as the page's host ---

namespace {

class TFormCurvePageHost : public TMsCurvePageHost {
public:
  explicit TFormCurvePageHost(TLibraryMStageProtDeviceForm &form) : FForm(form) {}
  void ShowSettingEditor(QWidget *host, const QString &caption, bool enabled, TMsSetting &setting) override {
    FForm.ShowSettingEditor(host, caption, enabled, setting);
  }
  void EnableSettingEditor(bool enabled) override { FForm.EnableSettingEditor(enabled); }
  void ReadSettingEditor(TMsSetting &setting) override { FForm.ReadSettingEditor(setting); }
  QWidget *SettingDefaultEdit() const override { return FForm.SettingEditor().Ed_Default; }
  QWidget *SettingLabelBox() const override { return FForm.SettingEditor().Cbo_SetLabel; }
  void ShowSettingError(const QString &text) override { FForm.ShowSettingError(text, CurveTab()); }
  void CheckCurve(const std::function<void()> &test, QWidget *control) override {
    // The form has shown the failure; the page stops at it.
    if (!FForm.Check(test, control, FForm.PageControl2, CurveTab()))
      throw EmtCheckFailed(QString());
  }
  void ShowCurveTab() override { FForm.PageControl2->setCurrentIndex(CurveTab()); }
  void CurveNameTyped(const QString &text) override { FForm.RenameSelectedNode(text); }
  bool ViewMode() const override { return FForm.ViewMode(); }
  QString LibraryName() const override { return FForm.LibraryName(); }
  QString DeviceName() const override { return FForm.Device().DeviceName; }

private:
  // The tab of curve n is page n, after the stage's page.
  int CurveTab() const {
    const TMsCurve *curve = FForm.SelectedCurve();
    return curve ? curve->Number() : 0;
  }
  TLibraryMStageProtDeviceForm &FForm;
};

} // namespace

TMsCurvePage::TMsCurvePage(TLibraryMStageProtDeviceForm &form, QWidget *parent)
    : TMsCurvePage(std::make_unique<TFormCurvePageHost>(form), parent) {}

TMsCurvePage::TMsCurvePage(std::unique_ptr<TMsCurvePageHost> host, QWidget *parent) : TMsCurvePage(*host, parent) {
  FOwnHost = std::move(host);
}

TMsCurvePage::TMsCurvePage(TMsCurvePageHost &host, QWidget *parent) : QWidget(parent), FHost(host) {
  setObjectName(QStringLiteral("Pan_Curve"));
  auto *column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  BuildCurveBox();
  column->addWidget(Gb_Curve);
  column->addWidget(Gb_InstOperateTime);
  PageControl3 = new TPageControl(this);
  PageControl3->setObjectName(QStringLiteral("PageControl3"));
  PageControl3->SetMultiLine(true);
  column->addWidget(PageControl3, 1);

  Tab_CurveTimeSetting = Page(PageControl3, "Tab_CurveTimeSetting");
  new QVBoxLayout(Tab_CurveTimeSetting);
  PageControl3->addTab(Tab_CurveTimeSetting, QStringLiteral("Time Setting"));

  Tab_CurveCurrentSetting = Page(PageControl3, "Tab_CurveCurrentSetting");
  auto *current = new QVBoxLayout(Tab_CurveCurrentSetting);
  Chk_UseDefaultCurrentSetting = new QCheckBox(Tab_CurveCurrentSetting);
  Chk_UseDefaultCurrentSetting->setObjectName(QStringLiteral("Chk_UseDefaultCurrentSetting"));
  Chk_UseDefaultCurrentSetting->setText(QStringLiteral("Same as the Default Current Settings (see stage data page)"));
  Chk_UseDefaultCurrentSetting->setToolTip(QStringLiteral(
      "Untick this item to enable the current setting controls, allowing you to override the default current settings"));
  Pan_CurveCurrentSetting = Page(Tab_CurveCurrentSetting, "Pan_CurveCurrentSetting");
  new QVBoxLayout(Pan_CurveCurrentSetting);
  current->addWidget(Chk_UseDefaultCurrentSetting);
  current->addWidget(Pan_CurveCurrentSetting, 1);
  PageControl3->addTab(Tab_CurveCurrentSetting, QStringLiteral("Current Setting"));

  BuildMultiPointPage();
  BuildGradientPage();
  BuildIecPage();
  BuildEquationPage();
  BuildGraphPage();

  connect(Cbo_CurveType, &QComboBox::activated, this, [this] { Cbo_CurveTypeChange(); });
  connect(Ed_CurveName, &QLineEdit::textEdited, this, [this] { Ed_CurveNameChange(); });
  connect(PageControl3, &QTabWidget::currentChanged, this, [this] { PageControl3Change(); });
  new TTabChangeGuard(PageControl3, [this](int) { return PageControl3Changing(); });
  connect(Chk_UseDefaultCurrentSetting, &QCheckBox::clicked, this, [this] { Chk_UseDefaultCurrentSettingClick(); });
}

TMsCurvePage::~TMsCurvePage() = default;

void TMsCurvePage::BuildCurveBox() {
  Gb_Curve = TitledBox(this, "Gb_Curve", QStringLiteral("Curve"));
  auto *grid = new QGridLayout(Gb_Curve);
  Lab_Curve1Name = PageLabel(Gb_Curve, "Lab_Curve1Name", QStringLiteral("Name:"));
  Ed_CurveName = new QLineEdit(Gb_Curve);
  Ed_CurveName->setObjectName(QStringLiteral("Ed_CurveName"));
  Ed_CurveName->setMaxLength(MostNameCharacters);
  Lab_CurveType = PageLabel(Gb_Curve, "Lab_CurveType", QStringLiteral("Type:"));
  Cbo_CurveType = new QComboBox(Gb_Curve);
  Cbo_CurveType->setObjectName(QStringLiteral("Cbo_CurveType"));
  AddLabelledRows(grid, {{Lab_Curve1Name, Ed_CurveName}, {Lab_CurveType, Cbo_CurveType}});

  Gb_InstOperateTime = NamedGroupBox(this, "Gb_InstOperateTime");
  auto *inst = new QGridLayout(Gb_InstOperateTime);
  Label10 = PageLabel(Gb_InstOperateTime, "Label10", QStringLiteral("Operate Time:"));
  Ed_InstOperateTime = FloatEdit(Gb_InstOperateTime, "Ed_InstOperateTime");
  AddLabelledRows(inst, {{Label10, Ed_InstOperateTime}});
  Gb_InstOperateTime->hide();
}

void TMsCurvePage::BuildMultiPointPage() {
  Tab_CurveDataMP = Page(PageControl3, "Tab_CurveDataMP");
  auto *grid = new QGridLayout(Tab_CurveDataMP);
  Rg_ConvInd = std::make_unique<TLibraryRadioGroup>(Tab_CurveDataMP, "Rg_ConvInd", 2);
  Rg_ConvInd->Box()->setTitle(QStringLiteral("Conversion Indicator"));
  Rg_ConvInd->SetItems({QStringLiteral("Log Offset"), QStringLiteral("Multiple of Setting")});
  Lab_LogOffset = PageLabel(Tab_CurveDataMP, "Lab_LogOffset", QStringLiteral("Log Offset:"));
  Ed_LogOffset = FloatEdit(Tab_CurveDataMP, "Ed_LogOffset");
  But_MultiPointCurve = new QPushButton(Tab_CurveDataMP);
  But_MultiPointCurve->setObjectName(QStringLiteral("But_MultiPointCurve"));
  But_MultiPointCurve->setAutoDefault(false);
  grid->addWidget(Rg_ConvInd->Box(), 0, 0, 1, 2);
  AddLabelledRows(grid, {{Lab_LogOffset, Ed_LogOffset}});
  grid->addWidget(But_MultiPointCurve, grid->rowCount(), 0, 1, 2);
  grid->setRowStretch(grid->rowCount(), 1);
  PageControl3->addTab(Tab_CurveDataMP, QStringLiteral("Multi-point Data"));
  connect(Rg_ConvInd->Buttons(), &QButtonGroup::idClicked, this, [this] { Rg_ConvIndClick(); });
  connect(But_MultiPointCurve, &QPushButton::clicked, this, [this] { But_MultiPointCurveClick(); });
}

void TMsCurvePage::BuildGradientPage() {
  Tab_CurveDataDTGradient = Page(PageControl3, "Tab_CurveDataDTGradient");
  auto *page = new QGridLayout(Tab_CurveDataDTGradient);
  Label4 = PageLabel(Tab_CurveDataDTGradient, "Label4", QStringLiteral("Label:"));
  Cbo_DTGradientLabel = new QComboBox(Tab_CurveDataDTGradient);
  Cbo_DTGradientLabel->setObjectName(QStringLiteral("Cbo_DTGradientLabel"));
  Cbo_DTGradientLabel->setEditable(true);
  Cbo_DTGradientLabel->setInsertPolicy(QComboBox::NoInsert);
  Cbo_DTGradientLabel->addItems(GradientLabels());
  Cbo_DTGradientLabel->lineEdit()->setMaxLength(MostLabelCharacters);
  Rg_DTGradientLockedTo = std::make_unique<TLibraryRadioGroup>(Tab_CurveDataDTGradient, "Rg_DTGradientLockedTo", 3);
  Rg_DTGradientLockedTo->SetItems({QStringLiteral("None"), QStringLiteral("Current"), QStringLiteral("Time")});

  Gb_DTGradientLocked = NamedGroupBox(Tab_CurveDataDTGradient, "Gb_DTGradientLocked");
  auto *locked = new QGridLayout(Gb_DTGradientLocked);
  Label9 = PageLabel(Gb_DTGradientLocked, "Label9", QStringLiteral("Gradient:"));
  Ed_Gradient = FloatEdit(Gb_DTGradientLocked, "Ed_Gradient");
  Lab_Breakaway = NamedLabel(Gb_DTGradientLocked, "Lab_Breakaway");
  Ed_Breakaway = FloatEdit(Gb_DTGradientLocked, "Ed_Breakaway");
  AddLabelledRows(locked, {{Label9, Ed_Gradient}, {Lab_Breakaway, Ed_Breakaway}});

  Gb_DTGradientPoints = NamedGroupBox(Tab_CurveDataDTGradient, "Gb_DTGradientPoints");
  auto *points = new QGridLayout(Gb_DTGradientPoints);
  Lab_C1 = PageLabel(Gb_DTGradientPoints, "Lab_C1", QStringLiteral("C1 (pu):"));
  Ed_C1 = FloatEdit(Gb_DTGradientPoints, "Ed_C1");
  Lab_T1 = PageLabel(Gb_DTGradientPoints, "Lab_T1", QStringLiteral("T1 (s):"));
  Ed_T1 = FloatEdit(Gb_DTGradientPoints, "Ed_T1");
  Lab_C2 = PageLabel(Gb_DTGradientPoints, "Lab_C2", QStringLiteral("C2 (pu):"));
  Ed_C2 = FloatEdit(Gb_DTGradientPoints, "Ed_C2");
  Lab_T2 = PageLabel(Gb_DTGradientPoints, "Lab_T2", QStringLiteral("T2 (s):"));
  Ed_T2 = FloatEdit(Gb_DTGradientPoints, "Ed_T2");
  points->addWidget(Lab_C1, 0, 0);
  points->addWidget(Ed_C1, 0, 1);
  points->addWidget(Lab_T1, 0, 2);
  points->addWidget(Ed_T1, 0, 3);
  points->addWidget(Lab_C2, 1, 0);
  points->addWidget(Ed_C2, 1, 1);
  points->addWidget(Lab_T2, 1, 2);
  points->addWidget(Ed_T2, 1, 3);

  Gb_ApplySettingsToComposite = NamedGroupBox(Tab_CurveDataDTGradient, "Gb_ApplySettingsToComposite");
  auto *composite = new QGridLayout(Gb_ApplySettingsToComposite);
  Chk_ApplyTimeSettingToSlope = new QCheckBox(QStringLiteral("Apply Time Setting to Composite"), Gb_ApplySettingsToComposite);
  Chk_ApplyTimeSettingToSlope->setObjectName(QStringLiteral("Chk_ApplyTimeSettingToSlope"));
  Lab_FixedTimeSetting = PageLabel(Gb_ApplySettingsToComposite, "Lab_FixedTimeSetting",
                                   QStringLiteral("Fixed Time Setting, Tf (s):"));
  Ed_FixedTimeSetting = FloatEdit(Gb_ApplySettingsToComposite, "Ed_FixedTimeSetting");
  const QString noFixedTime = QStringLiteral("If you do not want a fixed time setting set the value to zero.");
  Lab_FixedTimeSetting->setToolTip(noFixedTime);
  Ed_FixedTimeSetting->setToolTip(noFixedTime);
  composite->addWidget(Chk_ApplyTimeSettingToSlope, 0, 0, 1, 2);
  AddLabelledRows(composite, {{Lab_FixedTimeSetting, Ed_FixedTimeSetting}});

  Gb_DTGradientTimeWhenOff = NamedGroupBox(Tab_CurveDataDTGradient, "Gb_DTGradientTimeWhenOff");
  auto *off = new QGridLayout(Gb_DTGradientTimeWhenOff);
  Rb_DTGradientUseTimeSetting = new QRadioButton(QStringLiteral("Time Setting"), Gb_DTGradientTimeWhenOff);
  Rb_DTGradientUseTimeSetting->setObjectName(QStringLiteral("Rb_DTGradientUseTimeSetting"));
  Rb_DTGradientUseTimeAtSetting =
      new QRadioButton(QStringLiteral("Time at this Multiple of Setting ...."), Gb_DTGradientTimeWhenOff);
  Rb_DTGradientUseTimeAtSetting->setObjectName(QStringLiteral("Rb_DTGradientUseTimeAtSetting"));
  Ed_CsmToCalcOffTime = FloatEdit(Gb_DTGradientTimeWhenOff, "Ed_CsmToCalcOffTime");
  off->addWidget(Rb_DTGradientUseTimeSetting, 0, 0, 1, 2);
  off->addWidget(Rb_DTGradientUseTimeAtSetting, 1, 0);
  off->addWidget(Ed_CsmToCalcOffTime, 1, 1);

  Gb_DTGradientDisable = NamedGroupBox(Tab_CurveDataDTGradient, "Gb_DTGradientDisable");
  auto *disable = new QVBoxLayout(Gb_DTGradientDisable);
  Chk_DTGradientCanBeDisabled = new QCheckBox(Gb_DTGradientDisable);
  Chk_DTGradientCanBeDisabled->setObjectName(QStringLiteral("Chk_DTGradientCanBeDisabled"));
  Chk_DTGradientOnByDefault = new QCheckBox(Gb_DTGradientDisable);
  Chk_DTGradientOnByDefault->setObjectName(QStringLiteral("Chk_DTGradientOnByDefault"));
  disable->addWidget(Chk_DTGradientCanBeDisabled);
  disable->addWidget(Chk_DTGradientOnByDefault);

  SlopePicture = new TqvImagePanel(Tab_CurveDataDTGradient);
  SlopePicture->setObjectName(QStringLiteral("SlopePicture"));
  SlopePicture->SetExpand(false);
  SlopePicture->SetPopupOptions(poSaveToFile | poOpenInApp);
  SlopePicture->UpdatePopupMenu();

  // Left: the label, the reference line and the values of the slope; right: the facility's
  // switches with the picture below them.
  page->addWidget(Label4, 0, 0);
  page->addWidget(Cbo_DTGradientLabel, 0, 1);
  page->addWidget(Rg_DTGradientLockedTo->Box(), 1, 0, 1, 2);
  page->addWidget(Gb_DTGradientLocked, 2, 0, 1, 2);
  page->addWidget(Gb_DTGradientPoints, 3, 0, 1, 2);
  page->addWidget(Gb_ApplySettingsToComposite, 4, 0, 1, 2);
  page->addWidget(Gb_DTGradientTimeWhenOff, 5, 0, 1, 2);
  page->addWidget(Gb_DTGradientDisable, 0, 2, 2, 1);
  page->addWidget(SlopePicture, 2, 2, 3, 1);
  page->setRowStretch(6, 1);
  // The right column takes the facility's switches at their full captions.
  page->setColumnStretch(1, 1);
  page->setColumnStretch(2, 2);
  PageControl3->addTab(Tab_CurveDataDTGradient, QString());

  connect(Rg_DTGradientLockedTo->Buttons(), &QButtonGroup::idClicked, this, [this] { Rg_DTGradientLockedToClick(); });
  connect(Chk_ApplyTimeSettingToSlope, &QCheckBox::clicked, this, [this] { Chk_ApplyTimeSettingToSlopeClick(); });
  connect(Chk_DTGradientCanBeDisabled, &QCheckBox::clicked, this, [this] { Chk_DTGradientCanBeDisabledClick(); });
  connect(Rb_DTGradientUseTimeSetting, &QRadioButton::clicked, this, [this] { Rb_DTGradientUseTimeSettingClick(); });
  connect(Rb_DTGradientUseTimeAtSetting, &QRadioButton::clicked, this,
          [this] { Rb_DTGradientUseTimeAtSettingClick(); });
  connect(Cbo_DTGradientLabel, &QComboBox::currentTextChanged, this, [this] { Cbo_DTGradientLabelChange(); });
}

void TMsCurvePage::BuildIecPage() {
  Tab_CurveDataIEC = Page(PageControl3, "Tab_CurveDataIEC");
  auto *tab = new QVBoxLayout(Tab_CurveDataIEC);
  Pan_IEC = Page(Tab_CurveDataIEC, "Pan_IEC");
  tab->addWidget(Pan_IEC);
  auto *column = new QVBoxLayout(Pan_IEC);
  Gb_CurveInfo = NamedGroupBox(Pan_IEC, "Gb_CurveInfo");
  auto *info = new QGridLayout(Gb_CurveInfo);
  Lab_CurveIndex = PageLabel(Gb_CurveInfo, "Lab_CurveIndex", QStringLiteral("Index:"));
  Ed_CurveIndex = FloatEdit(Gb_CurveInfo, "Ed_CurveIndex");
  Lab_CurveConstant = PageLabel(Gb_CurveInfo, "Lab_CurveConstant", QStringLiteral("Constant:"));
  Ed_CurveConstant = FloatEdit(Gb_CurveInfo, "Ed_CurveConstant");
  AddLabelledRows(info, {{Lab_CurveIndex, Ed_CurveIndex}, {Lab_CurveConstant, Ed_CurveConstant}});
  Gb_CSM = TitledBox(Pan_IEC, "Gb_CSM", QStringLiteral("Current Setting Multiple"));
  auto *csm = new QGridLayout(Gb_CSM);
  Lab_CsmMinimum = PageLabel(Gb_CSM, "Lab_CsmMinimum", QStringLiteral("Minimum:"));
  Ed_CsmMinimum = FloatEdit(Gb_CSM, "Ed_CsmMinimum");
  Lab_CsmMaximum = PageLabel(Gb_CSM, "Lab_CsmMaximum", QStringLiteral("Maximum:"));
  Ed_CsmMaximum = FloatEdit(Gb_CSM, "Ed_CsmMaximum");
  AddLabelledRows(csm, {{Lab_CsmMinimum, Ed_CsmMinimum}, {Lab_CsmMaximum, Ed_CsmMaximum}});
  column->addWidget(Gb_CurveInfo);
  column->addWidget(Gb_CSM);
  column->addStretch(1);
  PageControl3->addTab(Tab_CurveDataIEC, QStringLiteral("IEC Data"));
}

void TMsCurvePage::BuildEquationPage() {
  Tab_CurveDataEquation = Page(PageControl3, "Tab_CurveDataEquation");
  auto *tab = new QVBoxLayout(Tab_CurveDataEquation);
  Pan_Equation = Page(Tab_CurveDataEquation, "Pan_Equation");
  tab->addWidget(Pan_Equation);
  auto *column = new QVBoxLayout(Pan_Equation);
  Gb_EqCsm = TitledBox(Pan_Equation, "Gb_EqCsm", QStringLiteral("Current Setting Multiple"));
  auto *csm = new QGridLayout(Gb_EqCsm);
  Label5 = PageLabel(Gb_EqCsm, "Label5", QStringLiteral("Minimum:"));
  Ed_EqCsmMinimum = FloatEdit(Gb_EqCsm, "Ed_EqCsmMinimum");
  Label6 = PageLabel(Gb_EqCsm, "Label6", QStringLiteral("Maximum:"));
  Ed_EqCsmMaximum = FloatEdit(Gb_EqCsm, "Ed_EqCsmMaximum");
  AddLabelledRows(csm, {{Label5, Ed_EqCsmMinimum}, {Label6, Ed_EqCsmMaximum}});
  Gb_Equation = TitledBox(Pan_Equation, "Gb_Equation", QStringLiteral("Time is given by the following equation"));
  auto *equation = new QVBoxLayout(Gb_Equation);
  Label7 = PageLabel(Gb_Equation, "Label7", QStringLiteral("The equation must include the following symbols:"));
  Label8 = PageLabel(Gb_Equation, "Label8", QStringLiteral("TS = Time setting;  M = Current setting multiple."));
  Label8->setStyleSheet(QStringLiteral("color: blue"));
  Ed_Equation = new QLineEdit(Gb_Equation);
  Ed_Equation->setObjectName(QStringLiteral("Ed_Equation"));
  Ed_Equation->setMaxLength(TRelayEquation::MaxLength);
  equation->addWidget(Label7);
  equation->addWidget(Label8);
  equation->addWidget(Ed_Equation);
  column->addWidget(Gb_EqCsm);
  column->addWidget(Gb_Equation);
  column->addStretch(1);
  PageControl3->addTab(Tab_CurveDataEquation, QStringLiteral("Equation"));
}

void TMsCurvePage::BuildGraphPage() {
  Tab_CurveGraph = Page(PageControl3, "Tab_CurveGraph");
  auto *column = new QVBoxLayout(Tab_CurveGraph);
  Label1 = PageLabel(Tab_CurveGraph, "Label1",
                     QStringLiteral("Curve is defined for a current setting of unity and a time setting of unity."));
  Label1->setStyleSheet(QStringLiteral("color: maroon"));
  Pan_CurveGraph = Page(Tab_CurveGraph, "Pan_CurveGraph");
  Pan_CurveGraph->setMinimumHeight(200);
  column->addWidget(Label1);
  column->addWidget(Pan_CurveGraph, 1);
  PageControl3->addTab(Tab_CurveGraph, QStringLiteral("Graph"));
  CurveGraph = TqvMPGraphBox::CreateWithAxes(Pan_CurveGraph, DeviceText(91), DeviceText(89));
  CurveGraph->SetMPData(&CurvePoints);
}

void TMsCurvePage::LoadCaptions() {
  Lab_Curve1Name->setText(QStringLiteral("Name:"));
  const QSignalBlocker quiet(Cbo_CurveType);
  Cbo_CurveType->clear();
  Cbo_CurveType->addItem(DeviceText(32));
  for (int number = 155; number <= 159; ++number)
    Cbo_CurveType->addItem(DeviceText(number));
  Cbo_CurveType->addItem(DeviceText(83));
  Cbo_CurveType->addItem(DeviceText(160));
  Cbo_CurveType->addItem(QStringLiteral("Definite Time with I^n * t"));
  Cbo_CurveType->addItem(QStringLiteral("Instantaneous"));
  Rg_ConvInd->SetItems({QStringLiteral("Log Offset"), QStringLiteral("Multiple of Setting")});
}

void TMsCurvePage::SetViewOnly() {
  for (QWidget *edit : std::initializer_list<QWidget *>{Ed_CurveName, Ed_CsmMinimum, Ed_CsmMaximum, Ed_InstOperateTime,
                                                        Ed_Gradient, Ed_Breakaway, Ed_C1, Ed_C2, Ed_T1, Ed_T2})
    edit->setEnabled(false);
}

// --- Showing ---

void TMsCurvePage::ShowCurve(TMsStage &stage, TMsCurve &curve) {
  FStage = &stage;
  FCurve = &curve;
  {
    const QSignalBlocker quiet(PageControl3);
    PageControl3->setCurrentWidget(Tab_CurveTimeSetting);
  }
  FHost.ShowSettingEditor(Tab_CurveTimeSetting, QString(), true, curve.TimeSetting());
  Ed_CurveName->setText(curve.Name);
  Cbo_CurveType->setCurrentIndex(curve.GetCurveType());
  Cbo_CurveTypeChange();
  CurveGraph->Refresh();
}

void TMsCurvePage::SetDataPageVisible(QWidget *page, bool visible) {
  PageControl3->setTabVisible(PageControl3->indexOf(page), visible);
}

void TMsCurvePage::Cbo_CurveTypeChange() {
  if (!FCurve)
    return;
  const QSignalBlocker quiet(PageControl3);
  for (QWidget *page : {Tab_CurveDataMP, Tab_CurveDataDTGradient, Tab_CurveDataIEC, Tab_CurveDataEquation})
    SetDataPageVisible(page, false);
  SetDataPageVisible(Tab_CurveTimeSetting, true);
  SetDataPageVisible(Tab_CurveGraph, true);
  Gb_InstOperateTime->hide();
  Pan_Equation->hide();
  PageControl3->setCurrentWidget(Tab_CurveTimeSetting);
  FCurve->SetCurveType(Cbo_CurveType->currentIndex());
  switch (FCurve->GetCurveType()) {
  case ctMultiPoint:
    ShowMultiPointData();
    break;
  case ctIecSI:
  case ctIecEI:
  case ctIecVI:
  case ctIecLTD:
  case ctIecUserDefined:
    ShowIecData();
    break;
  case ctEquation:
    ShowEquationData();
    break;
  case ctDTGradient:
    ShowGradientData();
    break;
  case ctInstantaneous:
    PageControl3->setCurrentWidget(Tab_CurveCurrentSetting);
    SetDataPageVisible(Tab_CurveTimeSetting, false);
    SetDataPageVisible(Tab_CurveGraph, false);
    Gb_InstOperateTime->show();
    Ed_InstOperateTime->SetValue(static_cast<TCurve_Instantaneous &>(FCurve->Curve()).OperateTime());
    break;
  default:
    break;
  }
  PageControl3Change();
}

void TMsCurvePage::ShowMultiPointData() {
  SetDataPageVisible(Tab_CurveDataMP, true);
  auto &curve = static_cast<TCurve_Mp &>(FCurve->Curve());
  Rg_ConvInd->SetItemIndex(curve.ConversionIndicator() - 1);
  Rg_ConvIndClick();
  Ed_LogOffset->SetValue(curve.LogOffset());
  const QString verb = FHost.ViewMode()                      ? QStringLiteral("View ")
                       : curve.LibraryBlock().Count == 0 ? QStringLiteral("Add ")
                                                             : QStringLiteral("Edit ");
  But_MultiPointCurve->setText(verb + QStringLiteral("Multi-Point Curve..."));
}

void TMsCurvePage::ShowIecData() {
  SetDataPageVisible(Tab_CurveDataIEC, true);
  Pan_IEC->show();
  auto &curve = static_cast<TCurve_Iec &>(FCurve->Curve());
  Ed_CsmMinimum->SetValue(curve.GetMinMultiple());
  Ed_CsmMaximum->SetValue(curve.GetMaxMultiple());
  Ed_CurveIndex->SetValue(curve.Alpha());
  Ed_CurveConstant->SetValue(curve.Beta());
  const bool userDefined = FCurve->GetCurveType() == ctIecUserDefined && !FHost.ViewMode();
  for (QWidget *control : std::initializer_list<QWidget *>{Ed_CurveIndex, Ed_CurveConstant, Lab_CurveIndex,
                                                           Lab_CurveConstant})
    control->setEnabled(userDefined);
}

void TMsCurvePage::ShowEquationData() {
  SetDataPageVisible(Tab_CurveDataEquation, true);
  Pan_Equation->show();
  auto &curve = static_cast<TCurve_Equ &>(FCurve->Curve());
  Ed_Equation->setText(curve.Equation().Expression());
  Ed_EqCsmMinimum->SetValue(curve.GetMinMultiple());
  Ed_EqCsmMaximum->SetValue(curve.GetMaxMultiple());
}

void TMsCurvePage::ShowGradientData() {
  SetDataPageVisible(Tab_CurveDataDTGradient, true);
  auto &curve = static_cast<TCurve_DTGradient &>(FCurve->Curve());
  const int listed = Cbo_DTGradientLabel->findText(curve.GradientLabel());
  if (listed >= 0)
    Cbo_DTGradientLabel->setCurrentIndex(listed);
  Cbo_DTGradientLabel->setEditText(curve.GradientLabel());
  Chk_DTGradientCanBeDisabled->setChecked(curve.GradientCanBeDisabled());
  Chk_DTGradientOnByDefault->setChecked(curve.GradientOnByDefault());
  Rg_DTGradientLockedTo->SetItemIndex(curve.ReferenceLine());
  Ed_Gradient->SetValue(curve.Gradient());
  Ed_Breakaway->SetValue(curve.BreakawayValue());
  Ed_C1->SetValue(curve.C1());
  Ed_T1->SetValue(curve.T1());
  Ed_C2->SetValue(curve.C2());
  Ed_T2->SetValue(curve.T2());
  Chk_ApplyTimeSettingToSlope->setChecked(curve.ApplyTimeSettingToComposite());
  Ed_FixedTimeSetting->SetValue(curve.FixedTimeSetting());
  Ed_CsmToCalcOffTime->SetValue(curve.GradientOffSettingMultiple());
  (curve.GradientOffTimeOption() != 0 ? Rb_DTGradientUseTimeAtSetting : Rb_DTGradientUseTimeSetting)->setChecked(true);
  Chk_DTGradientCanBeDisabledClick();
  Rg_DTGradientLockedToClick();
  Cbo_DTGradientLabelChange();
}

void TMsCurvePage::PageControl3Change() {
  if (!FCurve)
    return;
  QWidget *page = PageControl3->currentWidget();
  if (page == Tab_CurveGraph) {
    RefreshCurveGraph();
  } else if (page == Tab_CurveDataDTGradient) {
    SlopePicture->update();
  } else if (page == Tab_CurveTimeSetting) {
    FHost.ShowSettingEditor(Tab_CurveTimeSetting, QString(), true, FCurve->TimeSetting());
  } else if (page == Tab_CurveCurrentSetting) {
    const bool same = !FCurve->CurrentSetting().HasDifferences(FStage->Setting());
    Chk_UseDefaultCurrentSetting->setChecked(same);
    FHost.ShowSettingEditor(Pan_CurveCurrentSetting, QString(), !same, FCurve->CurrentSetting());
  }
}

bool TMsCurvePage::PageControl3Changing() { return !FCurve || SaveCurve(*FStage, *FCurve); }

void TMsCurvePage::RefreshCurveGraph() {
  TCurve &curve = FCurve->Curve();
  curve.SetTimeMultiplier(1);
  curve.SetCs(1);
  curve.SetPs(1);
  curve.BuildPoints(CurvePoints);
  const double lowCurrent = curve.GetMinCurrent(), highCurrent = curve.GetMaxCurrent();
  const double lowTime = curve.GetMinTime(), highTime = curve.GetMaxTime();
  // A curve without points (a new multi-point curve) keeps the axes as they stand.
  if (lowCurrent > 0 && highCurrent > 0 && lowTime > 0 && highTime > 0) {
    CurveGraph->XAxis().Minimum = float(DecadeBelow(lowCurrent));
    CurveGraph->XAxis().Maximum = float(DecadeAbove(highCurrent));
    CurveGraph->YAxis().Minimum = float(DecadeBelow(lowTime));
    CurveGraph->YAxis().Maximum = float(DecadeAbove(highTime));
  }
  CurveGraph->Refresh();
}

void TMsCurvePage::Ed_CurveNameChange() { FHost.CurveNameTyped(Ed_CurveName->text()); }

bool TMsCurvePage::TimeSettingShown() const { return PageControl3->currentWidget() == Tab_CurveTimeSetting; }

// --- Current setting ---

void TMsCurvePage::Chk_UseDefaultCurrentSettingClick() {
  if (!FCurve)
    return;
  if (!Chk_UseDefaultCurrentSetting->isChecked()) {
    FHost.EnableSettingEditor(true);
    return;
  }
  if (FCurve->CurrentSetting().HasDifferences(FStage->Setting())) {
    FCurve->SetCurrentSettingType(FStage->GetSettingType());
    FCurve->CurrentSetting().Assign(FStage->Setting());
    FHost.ShowSettingEditor(Pan_CurveCurrentSetting, QString(), false, FCurve->CurrentSetting());
  } else {
    FHost.EnableSettingEditor(false);
  }
}

// --- Multi-point data ---

void TMsCurvePage::Rg_ConvIndClick() {
  const bool logOffset = Rg_ConvInd->ItemIndex() == 0;
  Lab_LogOffset->setEnabled(logOffset);
  Ed_LogOffset->setEnabled(logOffset && !FHost.ViewMode());
  if (!logOffset)
    Ed_LogOffset->SetValue(0);
}

void TMsCurvePage::But_MultiPointCurveClick() {
  if (!FCurve || FCurve->GetCurveType() != ctMultiPoint) {
    ShowErrorMessage(QStringLiteral("Unable to create MP curve. Incorrect type of curve."));
    return;
  }
  auto &curve = static_cast<TCurve_Mp &>(FCurve->Curve());
  TMpCurveBlock block = curve.LibraryBlock();
  TMPCurveFormParams params;
  params.XAxis = {Rg_ConvInd->ItemIndex() + 1 != 1, CurveGraph->XAxis().Caption.Text};
  params.YAxis = {true, CurveGraph->YAxis().Caption.Text};
  if (!ShowMPCurveForm(block, params, QStringLiteral("Multi-Point Curve Characteristic"), FHost.ViewMode(),
                       FHost.LibraryName(), FHost.DeviceName()))
    return;
  curve.SetLibraryPoints(block);
  ShowMultiPointData();
}

// --- I^n x t data ---

void TMsCurvePage::ShowSlopePicture(int picture) {
  SlopePicture->SetPicture(ReferenceLinePicture(static_cast<TReferenceLinePicture>(picture)));
}

void TMsCurvePage::Rg_DTGradientLockedToClick() {
  const int line = Rg_DTGradientLockedTo->ItemIndex();
  Gb_ApplySettingsToComposite->setVisible(line == 1);
  Gb_DTGradientLocked->setVisible(line != 0);
  Gb_DTGradientPoints->setVisible(line == 0);
  if (line == 1) {
    Lab_Breakaway->setText(QStringLiteral("Breakaway Value, T1 (s):"));
    Chk_ApplyTimeSettingToSlopeClick();
    return;
  }
  if (line == 2) {
    Lab_Breakaway->setText(QStringLiteral("Breakaway Value, C2 (pu):"));
    ShowSlopePicture(int(TReferenceLinePicture::Time));
  } else {
    ShowSlopePicture(int(TReferenceLinePicture::None));
  }
  Chk_ApplyTimeSettingToSlope->setChecked(false);
  Chk_ApplyTimeSettingToSlopeClick();
}

void TMsCurvePage::Chk_ApplyTimeSettingToSlopeClick() {
  if (Rg_DTGradientLockedTo->ItemIndex() == 1) {
    const bool applied = Chk_ApplyTimeSettingToSlope->isChecked();
    ShowSlopePicture(int(applied ? TReferenceLinePicture::CurrentComposite : TReferenceLinePicture::Current));
    Lab_FixedTimeSetting->setEnabled(applied);
  } else {
    Lab_FixedTimeSetting->setEnabled(false);
    Ed_FixedTimeSetting->SetValue(0);
  }
  Ed_FixedTimeSetting->setEnabled(Lab_FixedTimeSetting->isEnabled());
}

void TMsCurvePage::Chk_DTGradientCanBeDisabledClick() {
  const bool canBeDisabled = Chk_DTGradientCanBeDisabled->isChecked();
  const bool enabled = canBeDisabled && !FHost.ViewMode();
  for (QWidget *control : std::initializer_list<QWidget *>{Gb_DTGradientTimeWhenOff, Rb_DTGradientUseTimeSetting,
                                                           Rb_DTGradientUseTimeAtSetting, Chk_DTGradientOnByDefault})
    control->setEnabled(enabled);
  Ed_CsmToCalcOffTime->setEnabled(enabled && Rb_DTGradientUseTimeAtSetting->isChecked());
  if (canBeDisabled)
    return;
  Rb_DTGradientUseTimeSetting->setChecked(true);
  Rb_DTGradientUseTimeSettingClick();
  Chk_DTGradientOnByDefault->setChecked(true);
}

void TMsCurvePage::Rb_DTGradientUseTimeSettingClick() {
  Ed_CsmToCalcOffTime->setEnabled(false);
  Ed_CsmToCalcOffTime->SetValue(0);
}

void TMsCurvePage::Rb_DTGradientUseTimeAtSettingClick() { Ed_CsmToCalcOffTime->setEnabled(!FHost.ViewMode()); }

QString TMsCurvePage::GradientFacilityName() const {
  const QString text = Cbo_DTGradientLabel->currentText();
  return GradientLabels().contains(text) ? text : QStringLiteral("I^n * t");
}

void TMsCurvePage::Cbo_DTGradientLabelChange() {
  const QString name = GradientFacilityName();
  PageControl3->setTabText(PageControl3->indexOf(Tab_CurveDataDTGradient), name + QStringLiteral(" Data"));
  Chk_DTGradientCanBeDisabled->setText(name + QStringLiteral(" facility can be disabled"));
  Chk_DTGradientOnByDefault->setText(QStringLiteral("Turn on the ") + name + QStringLiteral(" facility by default"));
  Rg_DTGradientLockedTo->Box()->setTitle(QStringLiteral("Line to which the ") + name +
                                         QStringLiteral(" facility is locked"));
  Gb_DTGradientPoints->setTitle(QStringLiteral("Define two points to describe the ") + name +
                                QStringLiteral(" facility"));
  Gb_DTGradientTimeWhenOff->setTitle(QStringLiteral("Time to use when ") + name + QStringLiteral(" facility is Off"));
}

// --- Storing and checking ---

bool TMsCurvePage::SaveCurve(TMsStage &stage, TMsCurve &curve) {
  FStage = &stage;
  FCurve = &curve;
  FCurve->Name = Ed_CurveName->text();
  try {
    const QString name = FCurve->Name.trimmed();
    FHost.CheckCurve([&] { TmtCheck::MustBeTrue(!name.isEmpty(), QStringLiteral("Curve name"), QStringLiteral("It must be specified")); },
                     Ed_CurveName);
    bool taken = false;
    for (int i = 0; i < FStage->Curves().Count(); ++i) {
      const TMsCurve *other = FStage->GetCurve(i);
      taken = taken || (other != FCurve && other->Name.trimmed().compare(name, Qt::CaseInsensitive) == 0);
    }
    FHost.CheckCurve([&] { TmtCheck::MustBeFalse(taken, QStringLiteral("Curve name"), QStringLiteral("It must be unique")); },
                     Ed_CurveName);
    const int type = Cbo_CurveType->currentIndex();
    FHost.CheckCurve([&] { TmtCheck::MustBeBetweenInt(type, ctMultiPoint, ctInstantaneous, QStringLiteral("Curve type"), {}, {}, {}); },
                     Cbo_CurveType);
    if (TimeSettingShown()) {
      if (!ReadEditedSetting(true))
        return false;
    } else if (PageControl3->currentWidget() == Tab_CurveCurrentSetting && !Chk_UseDefaultCurrentSetting->isChecked()) {
      if (!ReadEditedSetting(false))
        return false;
    }
    FCurve->SetCurveType(type);
    QWidget *page = PageControl3->currentWidget();
    switch (type) {
    case ctIecSI:
    case ctIecEI:
    case ctIecVI:
    case ctIecLTD:
    case ctIecUserDefined:
      ReadIecData();
      break;
    case ctEquation:
      if (page == Tab_CurveDataEquation)
        ReadEquationData();
      break;
    case ctDTGradient:
      if (page == Tab_CurveDataDTGradient)
        ReadGradientData();
      break;
    case ctInstantaneous:
      static_cast<TCurve_Instantaneous &>(FCurve->Curve()).SetOperateTime(float(Ed_InstOperateTime->Value()));
      break;
    case ctMultiPoint:
      if (page == Tab_CurveDataMP)
        ReadMultiPointData();
      break;
    default:
      break;
    }
    return true;
  } catch (const EmtCheckFailed &) {
    return false;
  } catch (const ERelayEquationError &e) {
    ShowInfoMessage(e.Message());
    FHost.ShowCurveTab();
    PageControl3->setCurrentWidget(Tab_CurveDataEquation);
    Ed_Equation->setFocus();
    Ed_Equation->deselect();
    Ed_Equation->setCursorPosition(std::max(0, EquationFaultPosition() - 1));
    return false;
  }
}

bool TMsCurvePage::ReadEditedSetting(bool timeSetting) {
  TMsSetting &setting = timeSetting ? FCurve->TimeSetting() : FCurve->CurrentSetting();
  const TSettingNames &names = timeSetting ? TimeSettingNames : CurrentSettingNames;
  try {
    FHost.ReadSettingEditor(setting);
  } catch (const EMsSetting &e) {
    FHost.ShowSettingError(e.Message());
    return false;
  }
  const float value = setting.DefaultValue();
  FHost.CheckCurve(
      [&] {
        TmtCheck::MustBeBetweenFloat(value, setting.Minimum(), setting.Maximum(), DeviceText(names.Default),
                                     DeviceText(names.Minimum), DeviceText(names.Maximum), {});
      },
      FHost.SettingDefaultEdit());
  FHost.CheckCurve(
      [&] {
        TmtCheck::MustBeTrue(setting.IsValidValue(value), DeviceText(names.Default),
                             QStringLiteral("It must fall on a valid setting increment"));
      },
      FHost.SettingDefaultEdit());
  FHost.CheckCurve(
      [&] {
        TmtCheck::MustBeTrue(!setting.SettingLabel().trimmed().isEmpty(), QString::fromLatin1(names.Label),
                             QStringLiteral("It must be specified"));
      },
      FHost.SettingLabelBox());
  return true;
}

// Both the IEC and the equation curves take a range of multiples whose minimum is above 1.
int TMsCurvePage::EquationFaultPosition() const {
  TRelayEquation &equation = static_cast<TCurve_Equ &>(FCurve->Curve()).Equation();
  equation.SetTS(1);
  equation.SetM(Ed_EqCsmMinimum->Value());
  try {
    equation.Evaluate();
  } catch (const EExpression &e) {
    return e.Position();
  }
  return 0;
}

void TMsCurvePage::ReadIecData() {
  auto &curve = static_cast<TCurve_Iec &>(FCurve->Curve());
  const double index = Ed_CurveIndex->Value(), constant = Ed_CurveConstant->Value();
  const double minimum = Ed_CsmMinimum->Value(), maximum = Ed_CsmMaximum->Value();
  curve.SetAlpha(float(index));
  curve.SetBeta(float(constant));
  curve.SetMinMultiple(float(minimum));
  curve.SetMaxMultiple(float(maximum));
  FHost.CheckCurve([&] { TmtCheck::MustBeGreaterFloat(index, 0, DeviceText(MsgCurveIndex), {}, {}); }, Ed_CurveIndex);
  FHost.CheckCurve([&] { TmtCheck::MustBeGreaterFloat(constant, 0, DeviceText(MsgCurveConstant), {}, {}); },
                   Ed_CurveConstant);
  FHost.CheckCurve([&] { TmtCheck::MustBeGreaterFloat(minimum, 1, DeviceText(MsgMinimumMultiple), {}, {}); },
                   Ed_CsmMinimum);
  FHost.CheckCurve(
      [&] {
        TmtCheck::MustBeGreaterFloat(maximum, minimum, DeviceText(MsgMaximumMultiple), DeviceText(MsgMinimumMultiple),
                                     {});
      },
      Ed_CsmMaximum);
}

void TMsCurvePage::ReadEquationData() {
  auto &curve = static_cast<TCurve_Equ &>(FCurve->Curve());
  const double minimum = Ed_EqCsmMinimum->Value(), maximum = Ed_EqCsmMaximum->Value();
  curve.SetMinMultiple(float(minimum));
  curve.SetMaxMultiple(float(maximum));
  curve.SetEquation(Ed_Equation->text());
  FHost.CheckCurve([&] { TmtCheck::MustBeGreaterFloat(minimum, 1, DeviceText(MsgMinimumMultiple), {}, {}); },
                   Ed_EqCsmMinimum);
  FHost.CheckCurve(
      [&] {
        TmtCheck::MustBeGreaterFloat(maximum, minimum, DeviceText(MsgMaximumMultiple), DeviceText(MsgMinimumMultiple),
                                     {});
      },
      Ed_EqCsmMaximum);
  curve.Equation().Validate(minimum, maximum);
}

void TMsCurvePage::ReadGradientData() {
  auto &curve = static_cast<TCurve_DTGradient &>(FCurve->Curve());
  const QString label = Cbo_DTGradientLabel->currentText();
  const int line = Rg_DTGradientLockedTo->ItemIndex();
  const double gradient = Ed_Gradient->Value(), breakaway = Ed_Breakaway->Value();
  const double c1 = Ed_C1->Value(), t1 = Ed_T1->Value(), c2 = Ed_C2->Value(), t2 = Ed_T2->Value();
  const double offMultiple = Ed_CsmToCalcOffTime->Value();
  const bool atMultiple = Rb_DTGradientUseTimeAtSetting->isChecked();
  const auto caption = [](const QLabel *l) { return LabelCaption(l); };
  FHost.CheckCurve(
      [&] {
        TmtCheck::MustBeTrue(!label.trimmed().isEmpty(), GradientFacilityName() + QStringLiteral(" label"),
                             QStringLiteral("It must be specified"));
      },
      Cbo_DTGradientLabel);
  if (line != 0) {
    FHost.CheckCurve([&] { TmtCheck::MustBeGreaterFloat(gradient, 0, QStringLiteral("Gradient"), {}, {}); }, Ed_Gradient);
    FHost.CheckCurve([&] { TmtCheck::MustBeGreaterFloat(breakaway, 0, caption(Lab_Breakaway), {}, {}); }, Ed_Breakaway);
  } else {
    FHost.CheckCurve([&] { TmtCheck::MustBeGreaterFloat(c1, 0, caption(Lab_C1), {}, {}); }, Ed_C1);
    FHost.CheckCurve([&] { TmtCheck::MustBeGreaterFloat(t1, 0, caption(Lab_T1), {}, {}); }, Ed_T1);
    FHost.CheckCurve([&] { TmtCheck::MustBeGreaterFloat(c2, c1, caption(Lab_C2), caption(Lab_C1), {}); }, Ed_C2);
    FHost.CheckCurve([&] { TmtCheck::MustBeGreaterFloat(t2, 0, caption(Lab_T2), {}, {}); }, Ed_T2);
    FHost.CheckCurve([&] { TmtCheck::MustBeGreaterFloat(t1, t2, caption(Lab_T1), caption(Lab_T2), {}); }, Ed_T1);
  }
  if (atMultiple) {
    const QString name = QStringLiteral("Multiple of setting");
    FHost.CheckCurve(
        [&] {
          if (line == 1) {
            TmtCheck::MustBeAtLeastFloat(offMultiple, 1, name, {}, {});
          } else if (line == 2) {
            TmtCheck::MustBeGreaterFloat(offMultiple, 0, name, {}, {});
            TmtCheck::MustBeAtMostFloat(offMultiple, breakaway, name, caption(Lab_Breakaway), {});
          } else {
            TmtCheck::MustBeBetweenFloat(offMultiple, c1, c2, name, caption(Lab_C1), caption(Lab_C2), {});
          }
        },
        Ed_CsmToCalcOffTime);
  }
  curve.SetGradientLabel(label);
  curve.SetReferenceLine(line);
  curve.SetBreakawayValue(float(breakaway));
  curve.SetGradient(float(gradient));
  curve.SetC1(float(c1));
  curve.SetT1(float(t1));
  curve.SetC2(float(c2));
  curve.SetT2(float(t2));
  curve.SetGradientCanBeDisabled(Chk_DTGradientCanBeDisabled->isChecked());
  curve.SetGradientOnByDefault(Chk_DTGradientOnByDefault->isChecked());
  curve.SetApplyTimeSettingToComposite(Chk_ApplyTimeSettingToSlope->isChecked());
  curve.SetFixedTimeSetting(float(Ed_FixedTimeSetting->Value()));
  curve.SetGradientOffSettingMultiple(float(offMultiple));
  curve.SetGradientOffTimeOption(atMultiple ? 1 : 0);
}

void TMsCurvePage::ReadMultiPointData() {
  auto &curve = static_cast<TCurve_Mp &>(FCurve->Curve());
  const double offset = Ed_LogOffset->Value();
  const int indicator = Rg_ConvInd->ItemIndex() + 1;
  curve.SetLogOffset(float(offset));
  curve.SetConversionIndicator(indicator);
  FHost.CheckCurve(
      [&] { TmtCheck::MustBeBetweenInt(indicator, 1, 2, QStringLiteral("Conversion indicator"), {}, {}, {}); },
      Rg_ConvInd->Box());
  if (indicator == 1)
    FHost.CheckCurve([&] { TmtCheck::MustBeGreaterFloat(offset, 0, DeviceText(MsgLogOffset), {}, {}); }, Ed_LogOffset);
  const int points = curve.LibraryBlock().Count;
  FHost.CheckCurve(
      [&] {
        TmtCheck::MustBeAtLeastInt(points, LeastCurvePoints,
                                   QStringLiteral("The multi-point curve must contain at least ") +
                                       QString::number(LeastCurvePoints) + QStringLiteral(" points"),
                                   {}, {});
      },
      But_MultiPointCurve);
}
