#include "protection/models/Frm_MPCurve.h"

#include "components/FormStatePersist.h"
#include "components/foundation/ColourConversions.h"
#include "foundation/MessageBoxes.h"
#include "office/foundation/DelimitedString.h"
#include "platform/base/CodePage.h"
#include "protection/models/MPCurveForm.h"
#include "protection/models/charts/MpChart.h"
#include "protection/models/charts/MpGrid.h"
#include "protection/models/core/MpCurveData.h"

#include <QEvent>
#include <QFile>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

namespace {

[[maybe_unused]] const bool EditorRegistered = (TMpChartData::SetEditor(EditMpChartData), true);

QWidget *GridPanel(QWidget *owner, const char *name, int minimumWidth) {
  auto *panel = new QWidget(owner);
  panel->setObjectName(QString::fromLatin1(name));
  panel->setMinimumWidth(minimumWidth);
  auto *layout = new QVBoxLayout(panel);
  layout->setContentsMargins(0, 0, 0, 0);
  return panel;
}

} // namespace

TFrm_MPCurve::TFrm_MPCurve(QWidget *owner) : TMPCurveDialog(owner) {
  setObjectName(QStringLiteral("Frm_MPCurve"));
  setWindowTitle(QStringLiteral("Multi-Point Curve"));
  setMinimumSize(380, 250);
  Splitter1 = new QSplitter(Qt::Horizontal, this);
  Splitter1->setObjectName(QStringLiteral("Splitter1"));
  // The splitter stops where either panel would go below its minimum width.
  Splitter1->setChildrenCollapsible(false);
  Pan_Grid = GridPanel(Splitter1, "Pan_Grid", 150);
  Pan_Graph = GridPanel(Splitter1, "Pan_Graph", 200);
  Pan_Graph->setAutoFillBackground(true);
  QPalette info = Pan_Graph->palette();
  info.setColor(QPalette::Window, ColourToQColor(clInfoBk));
  Pan_Graph->setPalette(info);
  Splitter1->addWidget(Pan_Grid);
  Splitter1->addWidget(Pan_Graph);
  Splitter1->setStretchFactor(1, 1);
  Pan_Grid->installEventFilter(this);

  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  AddCurveButtons(buttons);
  auto *layout = new QVBoxLayout(this);
  layout->addWidget(Splitter1, 1);
  layout->addLayout(buttons);

  auto *persist = new TFormStatePersist(this);
  persist->Loaded();
}

TFrm_MPCurve::~TFrm_MPCurve() = default;

bool TFrm_MPCurve::eventFilter(QObject *watched, QEvent *event) {
  if (watched == Pan_Grid && event->type() == QEvent::Resize)
    Pan_GridResize();
  return QDialog::eventFilter(watched, event);
}

void TFrm_MPCurve::SetChartData(const TMpChartData &data) {
  std::unique_ptr<TMpChartData> copy = data.CreateSameClass();
  copy->Assign(data);
  FChart = new TMpChart(Pan_Graph, std::move(copy));
  Pan_Graph->layout()->addWidget(FChart);
  FChart->Refresh();
  FGrid = new TMpGrid(Pan_Grid);
  FGrid->setObjectName(QStringLiteral("MpGrid"));
  Pan_Grid->layout()->addWidget(FGrid);
  FGrid->SetChart(FChart);
  FGrid->SetEditable(true);
}

TMpChartData &TFrm_MPCurve::GetChartData() const { return FChart->ChartData(); }

void TFrm_MPCurve::Pan_GridResize() {
  if (FGrid)
    FGrid->FitColumnsToHeadings(2);
}

void TFrm_MPCurve::Reload() {
  FChart->Refresh();
  FGrid->Fill();
}

void TFrm_MPCurve::But_ClearClick() {
  FChart->Clear();
  FGrid->Fill();
}

void TFrm_MPCurve::But_LoadClick() {
  QString fileName;
  if (!ChooseCurveFileToLoad(this, fileName))
    return;
  try {
    LoadFromFile(fileName);
  } catch (const std::exception &e) {
    Reload();
    ShowErrorMessage(MessageOf(e));
  }
}

void TFrm_MPCurve::LoadFromFile(const QString &fileName) {
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly))
    throw Exception(QStringLiteral("Unable to read %1: %2").arg(fileName, file.errorString()));
  FChart->Clear();
  TDelimitedString fields;
  fields.SetDelimiter(ListSeparator());
  fields.SetTextQualifier(u'"');
  const QStringList lines = FromWindows1252(file.readAll()).split(QLatin1Char('\n'));
  for (int index = 0; index < lines.size(); ++index) {
    const QString text = lines[index].trimmed();
    fields.SetText(text);
    if (text.startsWith(QLatin1Char('!')) || fields.Count() < 2)
      continue;
    try {
      GetChartData().AddPoint(fields.GetFloatField(0), fields.GetFloatField(1));
    } catch (const EMpChartData &e) {
      ShowInfoMessage(QStringLiteral("The following problem occurred whilst loading data from file: error at line no.") +
                      QString::number(index) + QStringLiteral(": ") + e.Message() +
                      QStringLiteral(". Please correct this before proceeding."));
      break;
    }
  }
  Reload();
}

void TFrm_MPCurve::But_OKClick() {
  if (FGrid->Validate())
    accept();
  else
    FGrid->setFocus();
}

void TFrm_MPCurve::But_ExportClick() {
  if (FGrid->Validate())
    FChart->ExportCsv();
  else
    FGrid->setFocus();
}

bool EditMpChartData(TMpChartData &data) {
  TFrm_MPCurve form;
  form.SetChartData(data);
  if (form.exec() != QDialog::Accepted)
    return false;
  data.Assign(form.GetChartData());
  if (TMpChart *chart = data.Chart())
    chart->Refresh();
  return true;
}
