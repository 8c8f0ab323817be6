#include "harmonics/studies/G5_4_Stage2.h"
#include "office/MSWord.h"

#include "foundation/KavroGlobal.h"
#include "foundation/MessageTable.h"
#include "foundation/NetworkTableNames.h"
#include "foundation/Utils.h"
#include "harmonics/core/HarmonicData.h"
#include "harmonics/studies/CurrentTable.h"
#include "harmonics/studies/G5_4_Print.h"
#include "harmonics/studies/InjectionControl.h"
#include "harmonics/studies/VoltageTable.h"
#include "network/StudyData.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"
#include "studies/ElementReaders.h"

#include <QCheckBox>
#include <QLabel>
#include <QTabWidget>
#include <QVBoxLayout>

#include <cmath>

namespace {

constexpr int AssessmentPageIndex = 2;
constexpr double MeasuredShare = 75; // per cent of the planning level

TVoltageHeadings MeasuredHeadings() {
  return {{QStringLiteral("Harmonic Order"), {}},
          {QStringLiteral("Stage 2 Limits"), {}},
          {QStringLiteral("Measured Voltage Distortion (%) at PCC [%skV]"), QStringLiteral("L1")},
          {{}, QStringLiteral("L2")},
          {{}, QStringLiteral("L3")},
          {QStringLiteral("Measured Values relative to limits"), QStringLiteral("L1")},
          {{}, QStringLiteral("L2")},
          {{}, QStringLiteral("L3")}};
}

TVoltageHeadings AssessmentHeadings() {
  return {{QStringLiteral("Harmonic Order"), {}},
          {QStringLiteral("Stage 2 Limits"), {}},
          {QStringLiteral("Calculated Voltage Distortion (%) at PCC [%skV]"), QStringLiteral("L1")},
          {{}, QStringLiteral("L2")},
          {{}, QStringLiteral("L3")},
          {QStringLiteral("Total Voltage Distortion (%) at PCC [%skV]"), QStringLiteral("L1")},
          {{}, QStringLiteral("L2")},
          {{}, QStringLiteral("L3")}};
}

// The values of records 1 to 50 into three columns from the first, in the rows of their orders.
void ShowRecords(TVoltageTable &table, const TG54PhaseArray &records, int firstColumn) {
  for (int j = 1; j <= G54LastOrder; ++j) {
    const int row = table.FindOrderRow(j);
    if (row < 0)
      continue;
    for (int p = 0; p < 3; ++p)
      table.SetCellText(firstColumn + p, row, QString::number(records[size_t(j)].L[size_t(p)], 'f', 3));
  }
}

} // namespace

TG5_4_Stage2::TG5_4_Stage2(QWidget *AOwner) : TG5_4_Stage1(AOwner, 2) {
  setMinimumHeight(400);
  Lab_TotalRating->hide();
  MeasuredPage = AddPage(QStringLiteral("Measured Voltage Distortion Table"));
  MeasuredBox = new TVoltageTableBox(MeasuredPage, Lab_HarmonicOrder, Control(), MeasuredHeadings(),
                                     QStringLiteral("Measured Voltage Distortion Values at PCC"),
                                     QStringLiteral("VoltageDistortionExt"));
  AssessmentPage = AddPage(QStringLiteral("Voltage Assessment"));
  AssessmentBox = new TVoltageTableBox(AssessmentPage, Lab_HarmonicOrder, Control(), AssessmentHeadings(),
                                       QStringLiteral("Stage 2 Voltage Assessment"), QStringLiteral("VoltageDistortion"));
  Pnl_CalculatedDistortion = new QWidget(Pnl_Messages);
  Pnl_CalculatedDistortion->setObjectName(QStringLiteral("Pnl_CalculatedDistortion"));
  Lab_CalculatedDistortion =
      new QLabel(QStringLiteral("Calculated voltage distortion uses the three phase fault level of the PCC busbar"),
                 Pnl_CalculatedDistortion);
  Lab_CalculatedDistortion->setObjectName(QStringLiteral("Lab_CalculatedDistortion"));
  (new QVBoxLayout(Pnl_CalculatedDistortion))->addWidget(Lab_CalculatedDistortion);
  Pnl_CalculatedDistortion->hide();
  Pnl_MeasuredDistortionLevels = new QWidget(Pnl_Messages);
  Pnl_MeasuredDistortionLevels->setObjectName(QStringLiteral("Pnl_MeasuredDistortionLevels"));
  Lab_MeasuredDistortionLevels = new QLabel(
      QStringLiteral("The measured voltage distortion levels are less than 75% of the planning levels thus the Stage 2 "
                     "assessment can be conducted based only on the current emission limits. However, the voltage "
                     "assessment is required if any of the current limits are exceeded."),
      Pnl_MeasuredDistortionLevels);
  Lab_MeasuredDistortionLevels->setObjectName(QStringLiteral("Lab_MeasuredDistortionLevels"));
  Lab_MeasuredDistortionLevels->setWordWrap(true);
  (new QVBoxLayout(Pnl_MeasuredDistortionLevels))->addWidget(Lab_MeasuredDistortionLevels);
  Pnl_Messages->layout()->addWidget(Pnl_CalculatedDistortion);
  Pnl_Messages->layout()->addWidget(Pnl_MeasuredDistortionLevels);
}

TG5_4_Stage2::~TG5_4_Stage2() = default;

void TG5_4_Stage2::LoadWindow() {
  try {
    LoadPCCDetails();
    SetStageTitle(2);
    LoadResults();
    const float kv = CurrentBox->RatedKV;
    SetDefaultFaultLevel(DefaultFaultLevel(2, kv));
    if (DefaultFaultLevelMVA != 0) {
      LoadLimitTable(12, *CurrentBox->Table, kv);
    } else {
      ShowMessageOnPage(*Lab_CurrAssessVoltage, *CurrentPage,
                        QStringLiteral("G5/4 does not specify stage 2 current limits for a PCC at %1kV. Limits are "
                                       "provided for: %2kV, %3kV, %4kV, and %5kV. Please refer to the voltage assessment.")
                            .arg(FloatToGeneral5(kv), QStringLiteral("6.6"), QStringLiteral("11"), QStringLiteral("20"),
                                 QStringLiteral("22")));
      Pnl_DefaultFaultLevel->hide();
      CurrentBox->hide();
      Chk_ScaleLimits->setEnabled(false);
    }
    if (const int table = Stage2VoltageTable(kv)) {
      LoadLimitTable(table, *MeasuredBox->Table, kv);
      LoadLimitTable(table, *AssessmentBox->Table, kv);
    } else {
      const auto text = [](float v) {
        return QStringLiteral("G5/4 does not specify limits for a PCC at %1kV. Limits are provided for: %2kV +/- %3%, "
                              "%4kV, %5kV, %6kV, and >%7kV to <%8kV.")
            .arg(FloatToGeneral5(v), QStringLiteral("0.4"), QStringLiteral("10"), QStringLiteral("6.6"),
                 QStringLiteral("11"), QStringLiteral("20"), QStringLiteral("20"), QStringLiteral("33"));
      };
      ShowMessageOnPage(*Lab_MeasVoltage, *MeasuredPage, text(MeasuredBox->RatedKV));
      ShowMessageOnPage(*Lab_VoltAssessVoltage, *AssessmentPage, text(AssessmentBox->RatedKV));
      Pnl_MeasuredDistortionLevels->hide();
      MeasuredBox->hide();
      AssessmentBox->hide();
      TBut_ExportResults->setEnabled(false);
      TBut_Print->setEnabled(false);
    }
    CalculateVoltageDistortion();
    ShowResultValues();
    AssessResults();
    CheckFaultLevel();
    FinishLoading();
  } catch (const std::exception &e) {
    ReportLoadError(QStringLiteral("TG5_4_Stage2.LoadWindow"), e);
  }
}

void TG5_4_Stage2::LoadResults() {
  TG5_4_Stage1::LoadResults();
  LoadMeasuredDistortion();
}

void TG5_4_Stage2::LoadMeasuredDistortion() {
  TTable ss(QString(WorkingDBAlias), WorkingTableName(TNetworkTableKind::SS, FNetworkId, FStateId));
  ss.SetReadOnly(true);
  ss.Open();
  if (!ss.FindKey({FNetworkId, FStateId, stG54, FStudySeq}))
    throw EG5_4_Stage2(QStringLiteral("LoadLibKeyInfo: Unable to locate SS record."));
  const TG54Settings settings = ReadG54Settings(ss);
  TG54AssessBusbarColl busbars(FNetworkId, FStateId);
  const TG54AssessBusbar *pcc = busbars.AddBusbar(FPccBusbar, settings.KeyCode, settings.KeyLibrary);
  if (!pcc)
    throw EG5_4_Stage2(QStringLiteral("LoadMeasuredDistortion: Unable to locate the PCC busbar."));
  for (TVoltageTableBox *box : {MeasuredBox, AssessmentBox}) {
    box->BusbarName = pcc->BusbarName;
    box->RatedKV = pcc->NominalVoltage;
  }
  KeyName = pcc->KeyName;
  KeyDescription = pcc->KeyDescription;
  KeySource = GetMessageText(5, 8001, settings.KeyLibrary == 1 ? 271 : 272);
  MeasuredBox->TakeMeasured(*pcc->HarmonicData);
  AssessmentBox->Table->SetGroupHeading(2, FillKVHeading(AssessmentBox->Table->CellText(2, 0), AssessmentBox->RatedKV));
  AssessmentBox->Table->SetGroupHeading(5, FillKVHeading(AssessmentBox->Table->CellText(5, 0), AssessmentBox->RatedKV));
  MeasuredBox->Table->SetGroupHeading(2, FillKVHeading(MeasuredBox->Table->CellText(2, 0), MeasuredBox->RatedKV));
}

void TG5_4_Stage2::CalculateVoltageDistortion() {
  const auto distortion = Stage2Distortion(CurrentBox->Values, MeasuredBox->Measured, CurrentBox->RatedKV, ActualFaultLevel);
  FDistortionCalculated = distortion.has_value();
  if (!distortion)
    return;
  AssessmentBox->Calculated = distortion->Calculated;
  AssessmentBox->Total = distortion->Total;
}

void TG5_4_Stage2::ShowResultValues() {
  TG5_4_Stage1::ShowResultValues();
  TVoltageTable &assessment = *AssessmentBox->Table;
  if (FDistortionCalculated) {
    ShowRecords(assessment, AssessmentBox->Calculated, 2);
    ShowRecords(assessment, AssessmentBox->Total, 5);
  } else {
    for (int r = 2; r < TVoltageTable::Rows; ++r)
      for (int c = 2; c < 8; ++c)
        assessment.SetCellText(c, r, QString());
  }
  TVoltageTable &measured = *MeasuredBox->Table;
  ShowRecords(measured, MeasuredBox->Measured, 2);
  bool reached = false;
  for (int r = 2; r < TVoltageTable::Rows; ++r) {
    const double limit = StrToFloatOrZero(measured.CellText(1, r));
    for (int p = 0; p < 3; ++p) {
      const double relative = limit > 0 ? StrToFloatOrZero(measured.CellText(2 + p, r)) / limit * 100 : 0;
      measured.SetCellText(5 + p, r, QString::number(relative, 'f', 1) + QLatin1Char('%'));
      // The text shown is what is judged: 74.96 shows, and counts, as 75.0 %.
      reached = reached || QString::number(relative, 'f', 1).toDouble() >= MeasuredShare;
    }
  }
  if (reached) {
    Pnl_MeasuredDistortionLevels->hide();
    PCtrl_TableContainer->setCurrentIndex(AssessmentPageIndex);
    TableContainerChange(AssessmentPageIndex);
    Chk_ScaleLimits->setEnabled(false);
  }
}

void TG5_4_Stage2::AssessResults() {
  TG5_4_Stage1::AssessResults();
  TVoltageTable &assessment = *AssessmentBox->Table;
  TVoltageTable &measured = *MeasuredBox->Table;
  for (int r = 2; r < TVoltageTable::Rows; ++r) {
    const double limit = StrToFloatOrZero(assessment.CellText(1, r));
    for (int c = 5; c <= 7; ++c) {
      const QString total = assessment.CellText(c, r);
      if (!total.isEmpty() && StrToFloatOrZero(total) > limit)
        assessment.SetFlag(c, r, g54Exceeded);
    }
    const double measuredLimit = StrToFloatOrZero(measured.CellText(1, r));
    for (int c = 2; c <= 4; ++c)
      if (StrToFloatOrZero(measured.CellText(c, r)) > measuredLimit)
        measured.SetFlag(c + 3, r, g54Exceeded);
  }
}

void TG5_4_Stage2::TableContainerChange(int AIndex) {
  TG5_4_Stage1::TableContainerChange(AIndex);
  Pnl_CalculatedDistortion->setVisible(AIndex == AssessmentPageIndex && !AssessmentBox->isHidden());
}

void TG5_4_Stage2::SelectHarmonicRows() {
  const int m = int(std::nearbyint(Control()->GetHarmonicOrder()));
  if (m < 2)
    return;
  CurrentBox->Table->selectRow(m - 1);
  MeasuredBox->Table->selectRow(m + 1);
  AssessmentBox->Table->selectRow(m + 1);
}

void TG5_4_Stage2::WriteMeasuredDistortion() {
  const QStringList head{
      QString(),
      G54Hyphens(50),
      QStringLiteral("MEASURED VOLTAGE DISTORTION FOR PCC BUSBAR (") + FloatToGeneral5(MeasuredBox->RatedKV) +
          QStringLiteral("kV)"),
      G54Hyphens(115),
      QStringLiteral("| Harmonic      Stage 2      |             Measured Voltage             |             Measured Values  "
                     "           |"),
      QStringLiteral("| Order         Limits       |           Distortion (%) at PCC          |           Relative to Limits "
                     "           |"),
      QStringLiteral("|                            |------------------------------------------|-----------------------------"
                     "------------|"),
      QStringLiteral("|                            |      A             B             C       |      A             B      "
                     "       C      |"),
      QStringLiteral("|----------------------------|------------------------------------------|-----------------------------"
                     "------------|")};
  AddListingPageHeader();
  for (const QString &line : head)
    AddListingLine(line);
  const TVoltageTable &table = *MeasuredBox->Table;
  if (MeasuredBox->isHidden()) {
    AddListingLine(Lab_MeasVoltage->text());
  } else {
    for (int r = 2; r < TVoltageTable::Rows; ++r)
      AddListingLine(QString::asprintf("| %3s           %4.1f         |  %8.3f      %8.3f      %8.3f    |   %7s       %7s       %7s   |",
                                       G54Latin(table.CellText(0, r)).constData(), StrToFloatOrZero(table.CellText(1, r)),
                                       StrToFloatOrZero(table.CellText(2, r)), StrToFloatOrZero(table.CellText(3, r)),
                                       StrToFloatOrZero(table.CellText(4, r)), G54Latin(table.CellText(5, r)).constData(),
                                       G54Latin(table.CellText(6, r)).constData(), G54Latin(table.CellText(7, r)).constData()),
                     head);
  }
  AddListingLine(G54Hyphens(115));
  PadListingPage();
}

void TG5_4_Stage2::WriteVoltageAssessment() {
  const QStringList head{
      QString(),
      G54Hyphens(41),
      QStringLiteral("VOLTAGE ASSESSMENT FOR PCC BUSBAR (") + FloatToGeneral5(AssessmentBox->RatedKV) + QStringLiteral("kV)"),
      G54Hyphens(116),
      QStringLiteral("| Harmonic      Stage 2      |           Calculated Voltage             |               Total Voltage  "
                     "            |"),
      QStringLiteral("| Order         Limits       |          Distortion (%) at PCC           |           Distortion (%) at "
                     "PCC          |"),
      QStringLiteral("|                            |------------------------------------------|-----------------------------"
                     "-------------|"),
      QStringLiteral("|                            |      A             B             C       |      A             B      "
                     "       C       |"),
      QStringLiteral("|----------------------------|------------------------------------------|-----------------------------"
                     "-------------|")};
  AddListingPageHeader();
  for (const QString &line : head)
    AddListingLine(line);
  const TVoltageTable &table = *AssessmentBox->Table;
  if (AssessmentBox->isHidden()) {
    AddListingLine(Lab_VoltAssessVoltage->text());
  } else if (!FDistortionCalculated) {
    AddListingLine(NoFaultLevelText());
  } else {
    for (int r = 2; r < TVoltageTable::Rows; ++r) {
      double v[6];
      for (int c = 0; c < 6; ++c)
        v[c] = StrToFloatOrZero(table.CellText(2 + c, r));
      AddListingLine(QString::asprintf("| %3s           %4.1f         |  %8.3f      %8.3f      %8.3f    |  %8.3f      %8.3f      %8.3f    |",
                                       G54Latin(table.CellText(0, r)).constData(), StrToFloatOrZero(table.CellText(1, r)),
                                       v[0], v[1], v[2], v[3], v[4], v[5]),
                     head);
    }
  }
  AddListingLine(G54Hyphens(116));
}

void TG5_4_Stage2::WriteListing() {
  TG5_4_BaseForm::WriteListing();
  WriteStudyParameters(2, FPccConnectionName, nullptr, KeyDescription, KeySource, KeyName, ActualFaultLevel,
                       CurrentBox->RatedKV);
  if (!(ActualFaultLevel > 0))
    AddListingLine(NoFaultLevelText());
  PadListingPage();
  WriteCurrentAssessment();
  PadListingPage();
  WriteMeasuredDistortion();
  WriteVoltageAssessment();
  SaveListing();
}

QStringList TG5_4_Stage2::VoltageTableLines(const TVoltageTableBox &box, bool measured) const {
  const TVoltageTable &table = *box.Table;
  QStringList lines;
  for (int r = 0; r < TVoltageTable::Rows; ++r) {
    QStringList cells;
    for (int c = 0; c < table.columnCount(); ++c) {
      QString cell = table.CellText(c, r);
      if (r >= 2 && c >= 2 && (!measured || c <= 4)) {
        const int record = r == 2 ? 1 : r - 1;
        const TG54PhaseArray &values = measured ? box.Measured : (c <= 4 ? box.Calculated : box.Total);
        const int p = (c - 2) % 3;
        cell = measured || FDistortionCalculated ? FormatRealTrimmed(6, values[size_t(record)].L[size_t(p)]) : QString();
      }
      cells << cell;
    }
    lines << cells.join(QStringLiteral(", "));
  }
  return lines;
}

void TG5_4_Stage2::PrintPage(bool APreview) {
  QWidget *page = PCtrl_TableContainer->currentWidget();
  if (page == MeasuredPage)
    PrintForm().PrintVoltageTable(*MeasuredBox->Table, Lab_Title->text(), APreview, DefaultFaultLevelText(),
                                  Lab_PCCLocation->text(), QLatin1String(TFrm_G5_4_Print::MeasuredSubtitle));
  else if (page == AssessmentPage)
    PrintForm().PrintVoltageTable(*AssessmentBox->Table, Lab_Title->text(), APreview, DefaultFaultLevelText(),
                                  Lab_PCCLocation->text(), QStringLiteral("Voltage Assessment"));
  else
    PrintCurrentPage(APreview);
}

void TG5_4_Stage2::WriteResultFile() {
  QStringList lines = HeaderLines(std::nullopt);
  lines << QString() << Lab_Title->text() << QStringLiteral("PCC Element: ") + FPccConnectionName
        << QStringLiteral("PCC Voltage (kV): ") + FloatToGeneral5(CurrentBox->RatedKV) << QString()
        << QStringLiteral("Current Assessment Data") << CurrentTableLines() << Lab_DefaultFaultLevel->text();
  if (ForcedScaling)
    lines << DoubleQuoteStr(ScalingNote());
  if (!(ActualFaultLevel > 0))
    lines << NoFaultLevelText();
  if (!Pnl_MeasuredDistortionLevels->isHidden())
    lines << QString() << QString(Lab_MeasuredDistortionLevels->text()).remove(Lab_MeasuredDistortionLevels->text().indexOf(QLatin1Char(',')), 1);
  lines << QString() << QStringLiteral("Measured Voltage Distortion Table Data") << VoltageTableLines(*MeasuredBox, true);
  lines << QString() << QStringLiteral("Voltage Assessment Data") << VoltageTableLines(*AssessmentBox, false)
        << Lab_CalculatedDistortion->text();
  SaveResultFile(lines);
}

// After stage 1's part: the measured table under its message, then the assessment table under
// the calculated distortion's.
void TG5_4_Stage2::FillWordDocument(TMSWordDoc &document) {
  TG5_4_Stage1::FillWordDocument(document);
  const std::tuple<const char *, QLabel *, TVoltageTableBox *, int> tables[] = {
      {"MeasVoltDistMsg", Lab_MeasuredDistortionLevels, MeasuredBox, 3},
      {"CalcDistMsg", Lab_CalculatedDistortion, AssessmentBox, 4}};
  for (const auto &[bookmark, label, box, index] : tables) {
    document.FillBookmark(QLatin1String(bookmark), label->text().trimmed(), false);
    PBar->setMaximum(std::max(1, box->Table->rowCount() - 1));
    PBar->setValue(0);
    PublishVoltageTableToWord(*box->Table, *document.Tables().Items(index), PBar);
  }
}
