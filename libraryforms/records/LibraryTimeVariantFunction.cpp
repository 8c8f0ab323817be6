#include "libraryforms/records/LibraryTimeVariantFunction.h"

#include "components/dataforms/DBControls.h"
#include "foundation/MessageBoxes.h"
#include "foundation/MessageTable.h"
#include "platform/base/Exception.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"
#include "protection/models/charts/MpChart.h"
#include "protection/models/core/MpCurveData.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

constexpr int TimeVariantContext = 8018;
constexpr int WindSpeedItems = 3;
const QString CurveField = QStringLiteral("EXTRADATA1");
const QString VersionField = QStringLiteral("VERSION");

template <class TData> std::unique_ptr<TMpChartData> MakeChartData() { return std::make_unique<TData>(); }

} // namespace

TLibraryTimeVariantFunctionForm::TLibraryTimeVariantFunctionForm(QWidget *owner, TChartDataMaker chartData)
    : TLibraryForm(owner), FChartData(chartData) {
  setObjectName(QStringLiteral("LibraryTimeVariantFunctionForm"));
  Panel4 = new QWidget(TabSheet1);
  Panel4->setObjectName(QStringLiteral("Panel4"));
  Panel4->setAutoFillBackground(true);
  Panel4->setStyleSheet(QStringLiteral("background: white"));
  Panel4->setMinimumHeight(160);
  new QVBoxLayout(Panel4);
  Panel4->layout()->setContentsMargins(0, 0, 0, 0);
  But_EditMP = new QPushButton(TabSheet1);
  But_EditMP->setObjectName(QStringLiteral("But_EditMP"));
  auto *page = new QVBoxLayout(TabSheet1);
  page->addWidget(Panel4, 1);
  page->addWidget(But_EditMP, 0, Qt::AlignRight);
  connect(But_EditMP, &QPushButton::clicked, this, &TLibraryTimeVariantFunctionForm::But_EditMPClick);
  setFixedSize(432, std::max(440, sizeHint().height()));
}

TLibraryTimeVariantFunctionForm::~TLibraryTimeVariantFunctionForm() = default;

bool TLibraryTimeVariantFunctionForm::LoadWindow() {
  if (!TLibraryForm::LoadWindow())
    return false;
  try {
    FLoadedCurve = TMPCurveData::CreateFromDataSet(DataTable(), CurveField);
    FChart = TMpChart::CreateWithData(Panel4, FChartData(), CurveField, DataTable());
    FChart->setObjectName(QStringLiteral("MPChart"));
    Panel4->layout()->addWidget(FChart);
    PageControl1->setTabText(PageControl1->indexOf(TabSheet1), QStringLiteral("Data"));
    But_EditMP->setVisible(EditMode != emView);
    But_EditMP->setText(GetMessageText(5, TimeVariantContext, 1));
    return true;
  } catch (const std::exception &e) {
    ShowMessageTextArgs(5, 8008, 33, QString(), QString(), MessageOf(e));
    return false;
  }
}

bool TLibraryTimeVariantFunctionForm::CopyToNewDataRecord() {
  const QVariant version = DataTable().FieldByName(VersionField).Value();
  if (!TLibraryForm::CopyToNewDataRecord())
    return false;
  DataTable().FieldByName(VersionField).SetValue(version);
  return true;
}

bool TLibraryTimeVariantFunctionForm::RecordHasChanged() {
  return (FChart && FLoadedCurve && FChart->ChartData().Differs(*FLoadedCurve)) || TLibraryForm::RecordHasChanged();
}

bool TLibraryTimeVariantFunctionForm::ValidateRecord() {
  try {
    FChart->ChartData().Validate();
  } catch (const std::exception &e) {
    ShowInfoMessage(MessageOf(e));
    return false;
  }
  if (EditMode != emView)
    FChart->ChartData().SaveToField(DataTable(), CurveField);
  return true;
}

void TLibraryTimeVariantFunctionForm::But_EditMPClick() {
  if (FChart)
    FChart->ChartData().Edit();
}

TLibraryTvfTorqueForm::TLibraryTvfTorqueForm(QWidget *owner)
    : TLibraryTimeVariantFunctionForm(owner, &MakeChartData<TMpChartData_TV>) {
  setObjectName(QStringLiteral("LibraryTvfTorqueForm"));
}

TLibraryTvfWindForm::TLibraryTvfWindForm(QWidget *owner)
    : TLibraryTimeVariantFunctionForm(owner, &MakeChartData<TMpChartData_WV>),
      Rg_WindSpeed(TabSheet1, "Rg_WindSpeed", WindSpeedItems) {
  setObjectName(QStringLiteral("LibraryTvfWindForm"));
  static_cast<QVBoxLayout *>(TabSheet1->layout())->insertWidget(0, Rg_WindSpeed.Box());
  connect(Rg_WindSpeed.Buttons(), &QButtonGroup::idClicked, this, &TLibraryTvfWindForm::Rg_WindSpeedClick);
  setFixedSize(432, std::max(520, sizeHint().height()));
}

bool TLibraryTvfWindForm::LoadWindow() {
  if (!TLibraryTimeVariantFunctionForm::LoadWindow())
    return false;
  Rg_WindSpeed.Box()->setTitle(GetMessageText(5, TimeVariantContext, 9));
  QStringList items;
  for (int item = 0; item < WindSpeedItems; ++item)
    items << GetMessageText(5, TimeVariantContext, 10 + item);
  Rg_WindSpeed.SetItems(items);
  FLoadedItem = DataTable().FieldByName(QStringLiteral("INTVAL1")).AsInteger();
  Rg_WindSpeed.SetItemIndex(FLoadedItem);
  return true;
}

void TLibraryTvfWindForm::Rg_WindSpeedClick() {
  if (EditMode == emView)
    return;
  if (LibDataSource->Edit())
    DataTable().FieldByName(QStringLiteral("INTVAL1")).SetAsInteger(Rg_WindSpeed.ItemIndex());
}

bool TLibraryTvfWindForm::RecordHasChanged() {
  return TLibraryTimeVariantFunctionForm::RecordHasChanged() || Rg_WindSpeed.ItemIndex() != FLoadedItem;
}

std::unique_ptr<TLibraryForm> MakeLibraryTimeVariantFunctionForm(int subClass, QWidget *owner) {
  if (subClass == 0)
    return std::make_unique<TLibraryTvfTorqueForm>(owner);
  return std::make_unique<TLibraryTvfWindForm>(owner);
}
