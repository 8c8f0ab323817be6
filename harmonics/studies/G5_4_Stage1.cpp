#include "harmonics/studies/G5_4_Stage1.h"
#include "office/MSWord.h"

#include "foundation/ElementTypes.h"
#include "foundation/KavroGlobal.h"
#include "foundation/MessageBoxes.h"
#include "foundation/NetworkTableNames.h"
#include "foundation/Utils.h"
#include "harmonics/results/HarmonicResults.h"
#include "harmonics/studies/CurrentTable.h"
#include "harmonics/studies/ElementRating.h"
#include "harmonics/studies/G5_4_Print.h"
#include "harmonics/studies/InjectionControl.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

TCurrentHeadings StageCurrentHeadings(int stage) {
  return {QStringLiteral("Harmonic Order"), QStringLiteral("Stage %1 Limits (A)").arg(stage),
          QStringLiteral("Calculated Current (A) at PCC"), QStringLiteral("Limits based on %.3f MVA")};
}

} // namespace

QString G54ResultNumber(double value) { return QString::number(QString::number(value, 'g', 7).toDouble(), 'f', 6); }

TG5_4_Stage1::TG5_4_Stage1(QWidget *AOwner) : TG5_4_Stage1(AOwner, 1) {}

TG5_4_Stage1::TG5_4_Stage1(QWidget *AOwner, int AStage) : TG5_4_BaseForm(AOwner), FStage(AStage) {
  setObjectName(QStringLiteral("G5_4_Stage%1").arg(AStage));
  setMinimumSize(490, 273);
  CurrentPage = AddPage(QStringLiteral("Current Assessment"));
  CurrentBox = new TCurrentTableBox(CurrentPage, Lab_HarmonicOrder, Control(), StageCurrentHeadings(AStage),
                                    QStringLiteral("Stage %1 Current Assessment").arg(AStage),
                                    QStringLiteral("CurrentAssessment"));
  Chk_ScaleLimits = new QCheckBox(QStringLiteral("Scale Limits by Actual Fault Level"), Pnl_Controls);
  Chk_ScaleLimits->setObjectName(QStringLiteral("Chk_ScaleLimits"));
  qobject_cast<QHBoxLayout *>(Pnl_Controls->layout())->insertWidget(0, Chk_ScaleLimits);
  Lab_TotalRating = new QLabel(QStringLiteral("Total Load Rating: %sA "), Pnl_StageHeader);
  Lab_TotalRating->setObjectName(QStringLiteral("Lab_TotalRating"));
  Lab_TotalRating->setAlignment(Qt::AlignRight);
  Pnl_StageHeader->layout()->addWidget(Lab_TotalRating);
  Pnl_DefaultFaultLevel = new QWidget(Pnl_Messages);
  Pnl_DefaultFaultLevel->setObjectName(QStringLiteral("Pnl_DefaultFaultLevel"));
  Lab_DefaultFaultLevel = new QLabel(QStringLiteral("Stage %d Limits are based on a default fault level of %g MVA"),
                                     Pnl_DefaultFaultLevel);
  Lab_DefaultFaultLevel->setObjectName(QStringLiteral("Lab_DefaultFaultLevel"));
  Lab_NoFaultLevel = new QLabel(Pnl_DefaultFaultLevel);
  Lab_NoFaultLevel->setObjectName(QStringLiteral("Lab_NoFaultLevel"));
  Lab_NoFaultLevel->setWordWrap(true);
  Lab_NoFaultLevel->setStyleSheet(QStringLiteral("color: red"));
  Lab_NoFaultLevel->hide();
  auto *fault = new QVBoxLayout(Pnl_DefaultFaultLevel);
  fault->setContentsMargins(0, 0, 0, 0);
  fault->addWidget(Lab_DefaultFaultLevel);
  fault->addWidget(Lab_NoFaultLevel);
  Pnl_Messages->layout()->addWidget(Pnl_DefaultFaultLevel);
  connect(Chk_ScaleLimits, &QCheckBox::clicked, this, [this](bool on) { ShowRevisedLimits(on); });
  connect(PCtrl_TableContainer, &QTabWidget::currentChanged, this, [this](int index) { TableContainerChange(index); });
}

TG5_4_Stage1::~TG5_4_Stage1() = default;

void TG5_4_Stage1::SetDefaultFaultLevel(float AMVA) {
  DefaultFaultLevelMVA = AMVA;
  Lab_DefaultFaultLevel->setText(
      QStringLiteral("Stage %1 Limits are based on a default fault level of %2 MVA").arg(FStage).arg(double(AMVA), 0, 'g'));
}

void TG5_4_Stage1::LoadWindow() {
  try {
    LoadPCCDetails();
    SetStageTitle(1);
    SetDefaultFaultLevel(10);
    LoadResults();
    const float kv = CurrentBox->RatedKV;
    if (!IsG54LowVoltage(kv)) {
      ShowMessageOnPage(*Lab_CurrAssessVoltage, *CurrentPage,
                        QStringLiteral("G5/4 does not specify stage 1 current limits for a PCC at %1kV. Limits are "
                                       "provided for: %2kV +/- %3%.")
                            .arg(FloatToGeneral5(kv), QStringLiteral("0.4"), QStringLiteral("10")));
      CurrentBox->hide();
      Chk_ScaleLimits->setEnabled(false);
      TBut_ExportResults->setEnabled(false);
      TBut_Print->setEnabled(false);
    }
    LoadLimitTable(7, *CurrentBox->Table, kv);
    ShowResultValues();
    AssessResults();
    CheckFaultLevel();
    FinishLoading();
  } catch (const std::exception &e) {
    ReportLoadError(QStringLiteral("TG5_4_Stage1.LoadWindow"), e);
  }
}

void TG5_4_Stage1::LoadResults() {
  LoadTotalRating();
  Lab_TotalRating->setText(QStringLiteral("Total Load Rating: %1A ").arg(FloatToGeneral5(FTotalRating)));
  FPccConnectionName = TElementName(FNetworkId, FStateId).GetName(BaseTypecode(FPccTypeCode, true), FPccSeqNo);
  FPccBusbarName = TElementName(FNetworkId, FStateId).GetName(tcBusbar, FPccBusbar);
  FPccKindText = LoadPCCConnectionKind();
  CurrentBox->ConnectionName = FPccConnectionName;
  CurrentBox->RatedKV = TBusbarRatedKV(FNetworkId, FStateId).GetRatedKV(FPccBusbar);
  Lab_PCCLocation->setText(QStringLiteral(" PCC: %1 (%2kV)").arg(FPccConnectionName, FloatToGeneral5(CurrentBox->RatedKV)));
  LoadHarmonicCurrents();
}

void TG5_4_Stage1::LoadHarmonicCurrents() {
  const THarmonicOrders orders(FNetworkId, FStateId, stG54, FStudySeq);
  TTable er(QString(WorkingDBAlias), WorkingTableName(TNetworkTableKind::ER, FNetworkId, FStateId));
  er.SetReadOnly(true);
  er.Open();
  if (!er.FindKey({FNetworkId, FStateId, stG54, FStudySeq, 0, BaseTypecode(FPccTypeCode, false), FPccSeqNo, 0, 0}))
    throw EG5_4_Stage1(QStringLiteral("Unable to locate ER table record"));
  std::vector<std::pair<float, float>> currents;
  const int kind = BaseTypecode(FPccTypeCode, true);
  if (kind == tcLine || kind == tcCable || kind == tcSeriesElement) {
    TInjectionResult_Branch branch(orders.Count());
    branch.Load(er);
    for (int k = 0; k < orders.Count(); ++k)
      currents.emplace_back(orders.GetOrder(k), branch.GetItem(k + 1, FPccTypeCode % 100).Magnitude);
  } else if (kind == tcTransformer || kind == tcInductionMachine || kind == tcSynchronousMachine || kind == tcShunt) {
    TInjectionResult_ShnCon connection(orders.Count());
    connection.Load(er);
    for (int k = 0; k < orders.Count(); ++k)
      currents.emplace_back(orders.GetOrder(k), connection.GetItem(k + 1).Magnitude);
  } else {
    throw EG5_4_Stage1(QStringLiteral("Unable to load PCC currents: element not recognised as a potential PCC"));
  }
  ActualFaultLevel = LoadPCCFaultLevel();
  for (const auto &[order, current] : currents)
    if (const auto m = G54OrderRecord(order))
      CurrentBox->Values[size_t(*m)] = current;
}

void TG5_4_Stage1::ShowResultValues() {
  TCurrentTable &table = *CurrentBox->Table;
  for (int m = G54FirstOrder; m <= G54LastOrder; ++m) {
    const int row = FindOrderRow(table, m);
    if (row >= 0)
      table.SetCellText(table.ColCount() - 1, row, QString::number(CurrentBox->Values[size_t(m)], 'f', 3));
  }
}

void TG5_4_Stage1::AssessResults() {
  TCurrentTable &table = *CurrentBox->Table;
  const int last = table.ColCount() - 1;
  for (int r = 1; r < TCurrentTable::Rows; ++r) {
    const QString current = table.CellText(last, r);
    const QString limit = table.CellText(1, r);
    if (current.isEmpty() || limit.isEmpty())
      continue;
    std::optional<double> revised;
    if (table.ColCount() == 4)
      revised = StrToFloatOrZero(table.CellText(2, r));
    table.SetFlag(r, AssessCurrentFlag(table.GetFlag(r), StrToFloatOrZero(current), StrToFloatOrZero(limit), revised,
                                       ForcedScaling));
  }
  table.viewport()->update();
}

QString TG5_4_Stage1::ScalingNote() const {
  return QStringLiteral("Please note: the fault level of %1 MVA at the PCC is lower than the default fault level of %2 MVA "
                        "on which the current emission limits are based. Therefore calculated currents are compared with "
                        "the revised limits based on the actual fault level (see Application Guide ETR 122, Clause 3.6).")
      .arg(QString::number(ActualFaultLevel, 'f', 3))
      .arg(double(DefaultFaultLevelMVA), 0, 'g');
}

QString TG5_4_Stage1::NoFaultLevelText() const {
  return QStringLiteral("The PCC busbar %1 has no fault level in the data state's load flow: the limits are not scaled "
                        "and the voltage distortion its currents cause is not calculated.")
      .arg(FPccBusbarName);
}

void TG5_4_Stage1::CheckFaultLevel() {
  if (!(ActualFaultLevel > 0)) {
    // Without a fault level nothing can be scaled or calculated; the window says so.
    Lab_NoFaultLevel->setText(NoFaultLevelText());
    Lab_NoFaultLevel->show();
    Chk_ScaleLimits->setEnabled(false);
    return;
  }
  if (!ScalingForced(ActualFaultLevel, DefaultFaultLevelMVA))
    return;
  ForcedScaling = true;
  ShowInfoMessage(ScalingNote());
  Chk_ScaleLimits->setChecked(true);
  ShowRevisedLimits(true);
  Chk_ScaleLimits->setEnabled(false);
}

void TG5_4_Stage1::ShowRevisedLimits(bool AOn) {
  TCurrentTable &table = *CurrentBox->Table;
  table.ShowRevisedColumn(AOn);
  if (AOn) {
    table.SetCellText(2, 0, QStringLiteral("Limits based on %1 MVA").arg(QString::number(ActualFaultLevel, 'f', 3)));
    for (int r = 1; r < TCurrentTable::Rows; ++r) {
      const QString limit = table.CellText(1, r);
      table.SetCellText(2, r, limit.isEmpty() ? QString()
                                              : QString::number(RevisedLimit(StrToFloatOrZero(limit), ActualFaultLevel,
                                                                             DefaultFaultLevelMVA),
                                                                'f', 1));
    }
  }
  AssessResults();
}

void TG5_4_Stage1::TableContainerChange(int AIndex) {
  if (!ForcedScaling && DefaultFaultLevelMVA != 0 && ActualFaultLevel > 0)
    Chk_ScaleLimits->setEnabled(PCtrl_TableContainer->tabText(AIndex) == QLatin1String("Current Assessment"));
}

void TG5_4_Stage1::HarmonicChanged() {
  TG5_4_BaseForm::HarmonicChanged();
  SelectHarmonicRows();
}

void TG5_4_Stage1::SelectHarmonicRows() {
  const int m = int(std::nearbyint(Control()->GetHarmonicOrder()));
  if (m >= 2)
    CurrentBox->Table->selectRow(m - 1);
}

void TG5_4_Stage1::WriteCurrentAssessment() {
  const QString kv = FloatToGeneral5(CurrentBox->RatedKV);
  const QStringList head{QString(),
                         G54Hyphens(45),
                         QStringLiteral("CURRENT ASSESSMENT FOR PCC CONNECTION ELEMENT"),
                         QStringLiteral("ID: ") + FPccConnectionName + QStringLiteral(" (") + kv + QStringLiteral("kV)"),
                         G54Hyphens(50),
                         QStringLiteral("Harmonic      Stage %1           Calculated Current").arg(FStage),
                         QStringLiteral("Order         Limits (A)        (A) at PCC        "),
                         G54Hyphens(50)};
  AddListingPageHeader();
  for (const QString &line : head)
    AddListingLine(line);
  const TCurrentTable &table = *CurrentBox->Table;
  if (CurrentBox->isHidden()) {
    AddListingLine(Lab_CurrAssessVoltage->text());
  } else {
    for (int r = 1; r < TCurrentTable::Rows; ++r)
      AddListingLine(QString::asprintf("%2s            %4.1f                %8.3f", G54Latin(table.CellText(0, r)).constData(),
                                       StrToFloatOrZero(table.CellText(1, r)),
                                       StrToFloatOrZero(table.CellText(table.ColCount() - 1, r))),
                     head);
  }
  AddListingLine(G54Hyphens(50));
}

void TG5_4_Stage1::WriteListing() {
  TG5_4_BaseForm::WriteListing();
  WriteStudyParameters(FStage, FPccConnectionName, nullptr, {}, {}, {}, ActualFaultLevel, CurrentBox->RatedKV);
  if (!(ActualFaultLevel > 0))
    AddListingLine(NoFaultLevelText());
  PadListingPage();
  WriteCurrentAssessment();
  SaveListing();
}

QStringList TG5_4_Stage1::CurrentTableLines() const {
  const TCurrentTable &table = *CurrentBox->Table;
  QStringList lines;
  for (int r = 0; r < TCurrentTable::Rows; ++r) {
    QStringList cells;
    for (int c = 0; c < table.ColCount(); ++c) {
      const bool value = r > 0 && c == table.ColCount() - 1;
      cells << (value ? G54ResultNumber(CurrentBox->Values[size_t(std::clamp(r + 1, 0, G54LastOrder))])
                      : table.CellText(c, r));
    }
    lines << cells.join(QStringLiteral(", "));
  }
  return lines;
}

QString TG5_4_Stage1::DefaultFaultLevelText() const {
  return Pnl_DefaultFaultLevel->isHidden() ? QString() : Lab_DefaultFaultLevel->text();
}

void TG5_4_Stage1::PrintCurrentPage(bool APreview) {
  const TCurrentTable &table = *CurrentBox->Table;
  PrintForm().PrintCurrentTable(table, table.ColCount(), Lab_Title->text(), APreview, DefaultFaultLevelText(),
                                Lab_TotalRating->text(), Lab_PCCLocation->text(), QStringLiteral("Current Assessment"));
}

void TG5_4_Stage1::PrintPage(bool APreview) { PrintCurrentPage(APreview); }

void TG5_4_Stage1::WriteResultFile() {
  QStringList lines = HeaderLines(std::nullopt);
  lines << QString() << Lab_Title->text() << Lab_TotalRating->text()
        << QStringLiteral("PCC Element: ") + FPccConnectionName + QStringLiteral(",") + QStringLiteral("PCC Voltage (kV): ") +
               FloatToGeneral5(CurrentBox->RatedKV);
  lines << CurrentTableLines() << Lab_DefaultFaultLevel->text();
  if (ForcedScaling)
    lines << DoubleQuoteStr(ScalingNote());
  if (!(ActualFaultLevel > 0))
    lines << NoFaultLevelText();
  SaveResultFile(lines);
}

QString TG5_4_Stage1::WordTemplateName() const { return QStringLiteral("G54_Stage%1.dotx").arg(FStage); }

// The PCC, the total rating and the default fault level's note; of the template's two current
// tables (three and four columns) the one the window shows stays.
void TG5_4_Stage1::FillWordDocument(TMSWordDoc &document) {
  TCurrentTable &table = *CurrentBox->Table;
  PBar->setMaximum(std::max(1, table.rowCount() - 1));
  PBar->setValue(0);
  const std::pair<const char *, QString> bookmarks[] = {{"PCC", Lab_PCCLocation->text().trimmed()},
                                                         {"TotLoad", Lab_TotalRating->text().trimmed()},
                                                         {"Stage1LimitsBase", Lab_DefaultFaultLevel->text().trimmed()}};
  for (const auto &[bookmark, text] : bookmarks)
    document.FillBookmark(QLatin1String(bookmark), text, false);
  if (table.RevisedShown()) {
    document.Tables().Delete(2);
    document.FillBookmark(QStringLiteral("Base"), QString::number(ActualFaultLevel, 'g', 5), false);
  } else {
    document.Tables().Delete(3);
  }
  table.PublishToWord(*document.Tables().Items(2), PBar);
}
