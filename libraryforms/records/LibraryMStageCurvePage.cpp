#include "libraryforms/records/LibraryMStageCurvePage.h"

#include "components/foundation/mtCheck.h"
#include "libraryforms/records/LibraryMStageProtDevice.h"
#include "protection/models/core/MsDevice.h"

#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QVBoxLayout>

TMsCurvePage::TMsCurvePage(TLibraryMStageProtDeviceForm &form, QWidget *parent) : QWidget(parent), FForm(form) {
  auto *layout = new QVBoxLayout(this);
  auto *name = new QLabel(QStringLiteral("Name:"), this);
  name->setObjectName(QStringLiteral("Lab_Curve1Name"));
  Ed_CurveName = new QLineEdit(this);
  Ed_CurveName->setObjectName(QStringLiteral("Ed_CurveName"));
  Ed_CurveName->setMaxLength(12);
  auto *pages = new QTabWidget(this);
  pages->setObjectName(QStringLiteral("PageControl3"));
  Tab_CurveTimeSetting = new QWidget(pages);
  Tab_CurveTimeSetting->setObjectName(QStringLiteral("Tab_CurveTimeSetting"));
  new QVBoxLayout(Tab_CurveTimeSetting);
  pages->addTab(Tab_CurveTimeSetting, QStringLiteral("Time Setting"));
  Pan_CurveCurrentSetting = new QWidget(pages);
  Pan_CurveCurrentSetting->setObjectName(QStringLiteral("Pan_CurveCurrentSetting"));
  new QVBoxLayout(Pan_CurveCurrentSetting);
  pages->addTab(Pan_CurveCurrentSetting, QStringLiteral("Current Setting"));
  layout->addWidget(name);
  layout->addWidget(Ed_CurveName);
  layout->addWidget(pages, 1);
  connect(Ed_CurveName, &QLineEdit::textEdited, this, [this] { FForm.RenameSelectedNode(Ed_CurveName->text()); });
}

TMsCurvePage::~TMsCurvePage() = default;

void TMsCurvePage::LoadCaptions() {}

void TMsCurvePage::SetViewOnly() { Ed_CurveName->setEnabled(false); }

bool TMsCurvePage::TimeSettingShown() const { return true; }

void TMsCurvePage::ShowCurve(TMsStage &, TMsCurve &curve) {
  Ed_CurveName->setText(curve.Name);
  FForm.ShowSettingEditor(Tab_CurveTimeSetting, QString(), true, curve.TimeSetting());
}

bool TMsCurvePage::SaveCurve(TMsStage &, TMsCurve &curve) {
  curve.Name = Ed_CurveName->text().trimmed();
  try {
    FForm.ReadSettingEditor(curve.TimeSetting());
  } catch (const EMsSetting &e) {
    FForm.ShowSettingError(e.Message(), curve.Number());
    return false;
  }
  return FForm.Check(
      [&] { TmtCheck::MustBeTrue(!curve.Name.isEmpty(), QStringLiteral("Curve name"), QStringLiteral("It must be specified")); },
      Ed_CurveName, FForm.PageControl2, curve.Number());
}
