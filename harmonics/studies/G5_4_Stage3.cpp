#include "harmonics/studies/G5_4_Stage3.h"
#include "harmonics/studies/G5_4_Stage3TablesToWord.h"

#include "foundation/ElementTypes.h"
#include "foundation/KavroGlobal.h"
#include "foundation/MessageTable.h"
#include "foundation/NetworkTableNames.h"
#include "foundation/Utils.h"
#include "harmonics/core/HarmonicData.h"
#include "harmonics/results/HarmonicResults.h"
#include "harmonics/studies/G5_4_Print.h"
#include "harmonics/studies/G5_4_Stage1.h"
#include "harmonics/studies/InjectionControl.h"
#include "harmonics/studies/VoltageTable.h"
#include "network/StudyData.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"
#include "studies/ElementReaders.h"

#include <QLabel>
#include <QTabWidget>

#include <algorithm>
#include <cmath>

namespace {

TVoltageHeadings Stage3Headings(bool pcc) {
  const QString at = pcc ? QStringLiteral(" at PCC") : QString();
  TVoltageHeadings headings{{QStringLiteral("Harmonic Order"), {}}, {QStringLiteral("Stage 3 Limits"), {}}};
  for (const char *group : {"Measured", "Calculated", "Total"}) {
    headings.push_back({QStringLiteral("%1 Voltage Distortion (%)%2 [%skV]").arg(QLatin1String(group), at), QStringLiteral("L1")});
    headings.push_back({{}, QStringLiteral("L2")});
    headings.push_back({{}, QStringLiteral("L3")});
  }
  return headings;
}

} // namespace

TG5_4_Stage3::TG5_4_Stage3(QWidget *AOwner) : TG5_4_BaseForm(AOwner) {
  setObjectName(QStringLiteral("G5_4_Stage3"));
  setMinimumSize(800, 330);
  AddBox(QString(), true);
}

TG5_4_Stage3::~TG5_4_Stage3() = default;

TVoltageTableBox *TG5_4_Stage3::AddBox(const QString &caption, bool pcc) {
  QWidget *page = AddPage(caption);
  auto *box = new TVoltageTableBox(page, Lab_HarmonicOrder, Control(), Stage3Headings(pcc),
                                   QStringLiteral("Stage 3 Voltage Assessment"), QStringLiteral("VoltageDistortion"));
  Pages.push_back(page);
  Boxes.push_back(box);
  UnsupportedTexts.emplace_back();
  return box;
}

void TG5_4_Stage3::LoadWindow() {
  try {
    LoadPCCDetails();
    SetStageTitle(3);
    LoadBusbars();
    for (size_t i = 0; i < Boxes.size(); ++i) {
      TVoltageTableBox &box = *Boxes[i];
      if (const int table = Stage3VoltageTable(box.RatedKV, i > 0)) {
        LoadLimitTable(table, *box.Table, box.RatedKV);
        continue;
      }
      UnsupportedTexts[i] = QStringLiteral("G5/4 does not specify limits for a PCC at %1kV. Limits are provided for: "
                                           "%2kV, %3kV, %4kV, >%5kV to <%6kV, %7kV and %8kV. Additional busbars of %9kV "
                                           "+/- %10% can be selected also.")
                                .arg(FloatToGeneral5(box.RatedKV), QStringLiteral("6.6"), QStringLiteral("11"),
                                     QStringLiteral("20"), QStringLiteral("20"), QStringLiteral("145"),
                                     QStringLiteral("275"), QStringLiteral("400"), QStringLiteral("0.4"))
                                .arg(QStringLiteral("10"));
      auto *label = new QLabel(Pages[i]);
      label->setAlignment(Lab_VoltAssessVoltage->alignment());
      label->setWordWrap(true);
      ShowMessageOnPage(*label, *Pages[i], UnsupportedTexts[i]);
      box.hide();
    }
    CalculateTotalDistortion();
    ShowResultValues();
    AssessResults();
    FinishLoading();
  } catch (const std::exception &e) {
    ReportLoadError(QStringLiteral("TG5_4_Stage3.LoadWindow"), e);
  }
}

void TG5_4_Stage3::LoadBusbars() {
  LoadTotalRating();
  TTable ss(QString(WorkingDBAlias), WorkingTableName(TNetworkTableKind::SS, FNetworkId, FStateId));
  ss.SetReadOnly(true);
  ss.Open();
  if (!ss.FindKey({FNetworkId, FStateId, stG54, FStudySeq}))
    throw EG5_4_Stage3(QStringLiteral("LoadLibKeyInfo: Unable to locate SS record."));
  const TG54Settings settings = ReadG54Settings(ss);
  TG54AssessBusbarColl pcc(FNetworkId, FStateId);
  const TG54AssessBusbar *pccBusbar = pcc.AddBusbar(FPccBusbar, settings.KeyCode, settings.KeyLibrary);
  if (!pccBusbar)
    throw EG5_4_Stage3(QStringLiteral("LoadBusbars: Unable to locate the PCC busbar."));
  FPccBusbarName = pccBusbar->BusbarName;
  FPccConnectionName = TElementName(FNetworkId, FStateId).GetName(BaseTypecode(FPccTypeCode, true), FPccSeqNo);
  FPccKindText = LoadPCCConnectionKind();
  LoadMeasuredDistortion(*pccBusbar, *Boxes[0]);
  KeyName = pccBusbar->KeyName;
  KeyDescription = pccBusbar->KeyDescription;
  KeySource = GetMessageText(5, 8001, settings.KeyLibrary == 1 ? 271 : 272);
  LoadCalculatedDistortion(FPccBusbar, *Boxes[0]);
  Lab_PCCLocation->setText(QStringLiteral(" PCC: %1 (%2kV)").arg(FPccConnectionName, FloatToGeneral5(Boxes[0]->RatedKV)));

  TG54AssessBusbarColl busbars(FNetworkId, FStateId);
  busbars.LoadFromRecord(ss);
  for (int i = 0; i < busbars.Count(); ++i) {
    const TG54AssessBusbar &b = *busbars.GetItem(i);
    AdditionalData.push_back({b.BusbarName, b.KeyName, b.KeyDescription});
    TVoltageTableBox *box = AddBox(b.BusbarName, false);
    LoadMeasuredDistortion(b, *box);
    LoadCalculatedDistortion(b.BusbarSeqNo, *box);
  }
}

void TG5_4_Stage3::LoadMeasuredDistortion(const TG54AssessBusbar &busbar, TVoltageTableBox &box) {
  const auto index = size_t(std::find(Boxes.begin(), Boxes.end(), &box) - Boxes.begin());
  box.BusbarName = busbar.BusbarName;
  box.RatedKV = busbar.NominalVoltage;
  PCtrl_TableContainer->setTabText(int(index), busbar.BusbarName);
  box.TakeMeasured(*busbar.HarmonicData);
  for (const int col : {2, 5, 8})
    box.Table->SetGroupHeading(col, FillKVHeading(box.Table->CellText(col, 0), box.RatedKV));
}

void TG5_4_Stage3::LoadCalculatedDistortion(int busbar, TVoltageTableBox &box) {
  const THarmonicOrders orders(FNetworkId, FStateId, stG54, FStudySeq);
  TTable er(QString(WorkingDBAlias), WorkingTableName(TNetworkTableKind::ER, FNetworkId, FStateId));
  er.SetReadOnly(true);
  er.Open();
  if (!er.FindKey({FNetworkId, FStateId, stG54, FStudySeq, 0, tcBusbar, busbar}))
    throw EG5_4_Stage3(QStringLiteral("Unable to locate ER table record"));
  const float thd = ReadBusbarDistortionTHD(er);
  TInjectionResult_Busbar results(orders.Count());
  results.Load(er);
  for (int k = 0; k < orders.Count(); ++k)
    if (const auto m = G54OrderRecord(orders.GetOrder(k))) {
      const float v = results.GetItem(k + 1).Percent;
      box.Calculated[size_t(*m)] = {orders.GetOrder(k), {v, v, v}};
    }
  box.Calculated[G54THDRecord] = {1, {thd, thd, thd}};
  if (busbar == FPccBusbar)
    PccFaultLevel = LoadPCCFaultLevel();
}

void TG5_4_Stage3::CalculateTotalDistortion() {
  for (TVoltageTableBox *box : Boxes)
    box->Total = Stage3Total(box->Measured, box->Calculated);
}

void TG5_4_Stage3::ShowResultValues() {
  for (TVoltageTableBox *box : Boxes) {
    TVoltageTable &table = *box->Table;
    for (int j = 1; j <= G54LastOrder; ++j) {
      const int row = table.FindOrderRow(j);
      if (row < 0)
        continue;
      const TG54PhaseArray *groups[] = {&box->Measured, &box->Calculated, &box->Total};
      for (int g = 0; g < 3; ++g)
        for (int p = 0; p < 3; ++p)
          table.SetCellText(2 + 3 * g + p, row, QString::number((*groups[g])[size_t(j)].L[size_t(p)], 'f', 3));
    }
  }
}

void TG5_4_Stage3::AssessResults() {
  for (TVoltageTableBox *box : Boxes) {
    TVoltageTable &table = *box->Table;
    for (int r = 2; r < TVoltageTable::Rows; ++r) {
      const double limit = StrToFloatOrZero(table.CellText(1, r));
      for (int c = 8; c <= 10; ++c)
        if (StrToFloatOrZero(table.CellText(c, r)) > limit)
          table.SetFlag(c, r, g54Exceeded);
    }
  }
}

void TG5_4_Stage3::HarmonicChanged() {
  TG5_4_BaseForm::HarmonicChanged();
  const int m = int(std::nearbyint(Control()->GetHarmonicOrder()));
  if (m >= 2)
    for (TVoltageTableBox *box : Boxes)
      box->Table->selectRow(m + 1);
}

void TG5_4_Stage3::WriteVoltageAssessment(size_t index) {
  const TVoltageTableBox &box = *Boxes[index];
  const bool pcc = index == 0;
  const QStringList head{
      QString(),
      G54Hyphens(48),
      (pcc ? QStringLiteral("VOLTAGE ASSESSMENT FOR PCC BUSBAR, ") : QStringLiteral("VOLTAGE ASSESSMENT FOR BUSBAR, ")) +
          box.BusbarName + QStringLiteral(" (") + FloatToGeneral5(box.RatedKV) + QStringLiteral("kV)"),
      G54Hyphens(151),
      QStringLiteral("| Harmonic      Stage 3    |             Measured Voltage           |          Calculated Voltage      "
                     "      |               Total Voltage            |"),
      pcc ? QStringLiteral("| Order         Limits     |         Distortion (%) at PCC          |        Distortion (%) at PCC "
                           "          |          Distortion (%) at PCC         |")
          : QStringLiteral("| Order         Limits     |             Distortion (%)             |            Distortion (%)    "
                           "          |              Distortion (%)            |"),
      QStringLiteral("|                          |----------------------------------------|-------------------------------"
                     "---------|----------------------------------------|"),
      QStringLiteral("|                          |      A            B            C       |      A            B            C "
                     "      |      A            B            C       |"),
      QStringLiteral("|--------------------------|----------------------------------------|-------------------------------"
                     "---------|----------------------------------------|")};
  AddListingPageHeader();
  for (const QString &line : head)
    AddListingLine(line);
  if (box.isHidden()) {
    // The text is split before "Additional" to keep the lines short.
    const QString text = UnsupportedTexts[index];
    const qsizetype split = text.indexOf(QLatin1String("Additional"));
    if (split > 0) {
      AddListingLine(text.left(split).trimmed());
      AddListingLine(text.mid(split));
    } else {
      AddListingLine(text);
    }
  } else {
    const TVoltageTable &table = *box.Table;
    for (int r = 2; r < TVoltageTable::Rows; ++r) {
      double v[9];
      for (int c = 0; c < 9; ++c)
        v[c] = StrToFloatOrZero(table.CellText(2 + c, r));
      AddListingLine(QString::asprintf("| %3s           %4.1f       |  %8.3f     %8.3f     %8.3f    |  %8.3f     %8.3f     %8.3f    |  %8.3f     %8.3f     %8.3f    |",
                                       G54Latin(table.CellText(0, r)).constData(), StrToFloatOrZero(table.CellText(1, r)),
                                       v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8]),
                     head);
    }
  }
  AddListingLine(G54Hyphens(151));
  if (index + 1 < Boxes.size())
    PadListingPage();
}

void TG5_4_Stage3::WriteListing() {
  TG5_4_BaseForm::WriteListing();
  WriteStudyParameters(3, FPccConnectionName, &AdditionalData, KeyDescription, KeySource, KeyName, PccFaultLevel,
                       Boxes[0]->RatedKV);
  PadListingPage();
  for (size_t j = 0; j < Boxes.size(); ++j)
    WriteVoltageAssessment(j);
  SaveListing();
}

void TG5_4_Stage3::PrintPage(bool APreview) {
  const int index = PCtrl_TableContainer->currentIndex();
  // A busbar whose voltage has no planning levels shows its text in place of a table.
  if (index < 0 || size_t(index) >= Boxes.size() || Boxes[size_t(index)]->isHidden())
    return;
  PrintForm().PrintStage3Table(*Boxes[size_t(index)]->Table, Lab_Title->text(), APreview,
                               PCtrl_TableContainer->tabText(index), Lab_PCCLocation->text(),
                               QStringLiteral("Voltage Assessment"));
}

void TG5_4_Stage3::WriteResultFile() {
  QStringList lines = HeaderLines(std::nullopt);
  lines << QString() << Lab_Title->text() << QStringLiteral("PCC Busbar: ") + FPccBusbarName
        << QStringLiteral("PCC Voltage (kV): ") + FloatToGeneral5(Boxes[0]->RatedKV);
  for (size_t i = 0; i < Boxes.size(); ++i) {
    const TVoltageTableBox &box = *Boxes[i];
    if (box.isHidden())
      continue;
    lines << QString() << QStringLiteral("Voltage Assessment Data for  ") + PCtrl_TableContainer->tabText(int(i));
    const TVoltageTable &table = *box.Table;
    for (int r = 0; r < TVoltageTable::Rows; ++r) {
      QStringList cells;
      for (int c = 0; c < table.columnCount(); ++c) {
        if (r < 2 || c < 2) {
          cells << table.CellText(c, r);
          continue;
        }
        const int record = r == 2 ? 1 : r - 1;
        const TG54PhaseArray *groups[] = {&box.Measured, &box.Calculated, &box.Total};
        cells << G54ResultNumber((*groups[(c - 2) / 3])[size_t(record)].L[size_t((c - 2) % 3)]);
      }
      lines << cells.join(QStringLiteral(", "));
    }
  }
  SaveResultFile(lines);
}

QString TG5_4_Stage3::actPublishInWordExecute() {
  const TG5_4_Stage3TablesToWord::TNames names{WordTemplateFolder() + WordTemplateName(), FPccConnectionName, FStudyTitle,
                                               FDataStateName.trimmed(), FNetworkName.trimmed()};
  return PublishStage3Tables(PBar, Boxes, names, this);
}
