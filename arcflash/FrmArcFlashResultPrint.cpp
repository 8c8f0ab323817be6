#include "arcflash/FrmArcFlashResultPrint.h"

#include "arcflash/ArcFlashFaultColl.h"
#include "arcflash/ArcFlashFilterOptions.h"
#include "arcflash/FrmArcFlashResult.h"
#include "arcflash/common/ArcFlashCommonMessages.h"
#include "components/foundation/ColourConversions.h"
#include "components/reports/FrmPrinter.h"
#include "foundation/MessageTable.h"
#include "foundation/Utils.h"
#include "office/qvTableGrid.h"
#include "platform/reports/QuickRep.h"

#include <memory>

namespace {

using TOptions = TArcFlashFilterOptions;

// The printed columns in report pixels, each edition's left edge and width (a negative left:
// not printed in that edition), and the table column each prints.
struct TReportColumn {
  const char *Name;
  int Left1, Width1, Left2, Width2;
  int Col1, Col2;
  bool Left;
};
constexpr TReportColumn ReportColumns[] = {
    {"Location", 5, 88, 5, 146, 0, 0, true},
    {"EquipmentType", 98, 104, 156, 162, 1, 1, true},
    {"RatedVoltage", 204, 46, 320, 46, 2, 2, false},
    {"WorkingDistance", 255, 51, 371, 51, 3, 3, false},
    {"FaultCurrent", 310, 46, 426, 46, 4, 4, false},
    {"CurrentA", 361, 46, 477, 46, 5, 5, false},
    {"ClearanceA", 415, 57, 531, 57, 6, 6, false},
    {"CurrentB", 474, 46, 590, 46, 7, 7, false},
    {"ClearanceB", 526, 57, 642, 57, 8, 8, false},
    {"IncidentEnergy", 586, 59, 702, 59, 9, 9, false},
    {"LeeMethod", 647, 48, 763, 48, 10, 10, false},
    {"HazardRiskCategory", 700, 32, -1, 0, 11, -1, false},
    {"FlashBoundary", 739, 59, 818, 59, 12, 11, false},
    {"LimitedApproach", 803, 77, 882, 77, 13, 12, false},
    {"RestrictedApproach", 883, 77, 962, 77, 14, 13, false},
    {"ProhibitedApproach", 964, 77, -1, 0, 15, -1, false},
};
// The report's 1041 pixels across the landscape page.
constexpr double PixelWidth = 1041;

std::vector<TPrintColumn> ColumnsOf(bool ALater) {
  const double scale = TFrm_ColumnReportPrint::LandscapeWidth / PixelWidth;
  std::vector<TPrintColumn> columns;
  for (const TReportColumn &c : ReportColumns) {
    const int left = ALater ? c.Left2 : c.Left1;
    if (left < 0)
      continue;
    const Qt::Alignment align = c.Left ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignCenter;
    columns.push_back({QString(), QStringLiteral("QRLabel_%1_val").arg(QLatin1String(c.Name)), left * scale,
                       (ALater ? c.Width2 : c.Width1) * scale, align, ALater ? c.Col2 : c.Col1});
  }
  return columns;
}

// The notes' markers and texts, band by band.
struct TNoteRow {
  const char *Name;
  const char *Marker;
};
constexpr TNoteRow NoteRows[] = {{"ChildBand_HRC", "HRC"},
                                 {"ChildBand_FNC", " FNC"},
                                 {"ChildBand_ClearanceByMultiDevices", "*"},
                                 {"ChildBand_ClearanceByFuseCurrentLimiting", "#"},
                                 {"ChildBand_MaximumClearanceTime", "^"}};
constexpr const char *CriterionBandNames[] = {"ChildBand_FaultCurrent",     "ChildBand_ArcingCurrent",
                                              "ChildBand_IncidentEnergy",   "ChildBand_PPEClass",
                                              "ChildBand_FlashProtection",  "ChildBand_LimitedApproach",
                                              "ChildBand_RestrictedApproach", "ChildBand_ProhibitedApproach"};
constexpr double KeySwatchLeft = 4, KeySwatchWidth = 50, KeyTextLeftColour = 63, KeyTextLeftPlain = 4;
// The report's pixels (96 to the inch) in the points the bands are laid out in.
constexpr double Pt = 0.75;

// A threshold in the options' display units, as the keys write it.
QString ThresholdText(const TOptions &AOptions, int ACriterion) {
  switch (ACriterion) {
  case TOptions::crFaultCurrent:
    return FormatRealTrimmed(3, AOptions.FaultCurrent());
  case TOptions::crArcingCurrent:
    return FormatRealTrimmed(3, AOptions.ArcingCurrent());
  case TOptions::crIncidentEnergy:
    return FormatRealTrimmed(3, AOptions.DisplayIncidentEnergy());
  case TOptions::crHazardRiskCategory:
    return QString::number(AOptions.HazardRiskCategory());
  default:
    return FormatRealTrimmed(3, AOptions.DisplayDistance(TOptions::TCriterion(ACriterion)));
  }
}

} // namespace

QString ArcFlashCriterionKeyText(const TArcFlashFilterOptions &AOptions, int ACriterion) {
  QString text = AOptions.Name(ACriterion);
  if (text.endsWith(QLatin1Char('.')))
    text.chop(1);
  const QString value = ThresholdText(AOptions, ACriterion);
  const qsizetype open = text.indexOf(QLatin1Char('('));
  if (open >= 0)
    return text.left(open) + value + QLatin1Char(' ') + text.mid(open + 1).remove(QLatin1Char(')'));
  if (ACriterion == TOptions::crHazardRiskCategory)
    return text + QLatin1Char(' ') + value;
  const qsizetype unit = text.lastIndexOf(QLatin1Char(' '));
  return text.left(unit + 1) + value + text.mid(unit);
}

bool TArcFlashPrintPages::KeyOnNewPage(int ARows, int ANotes, int ACriteria) {
  if (ACriteria <= 0)
    return false;
  const double left = KeySpace - DetailHeight * (ARows % RowsPerPage) - NoteHeight * ANotes;
  return KeyTitleHeight + CriterionHeight * ACriteria > left;
}

bool TArcFlashPrintPages::ShortHeaderAfterRows(int ARows, bool AKeyOnNewPage) {
  return ARows % RowsPerPage == 0 || AKeyOnNewPage;
}

TFrm_ArcFlashResultPrint::TFrm_ArcFlashResultPrint() : TFrm_ArcFlashResultPrint(false) {}

TFrm_ArcFlashResultPrint::TFrm_ArcFlashResultPrint(bool ALaterEdition)
    : TFrm_ColumnReportPrint(ALaterEdition ? QStringLiteral("Frm_ArcFlashResultPrint_2015")
                                           : QStringLiteral("Frm_ArcFlashResultPrint"),
                             true, ColumnsOf(ALaterEdition)),
      FLater(ALaterEdition) {
  QuickRep->Margins = QMarginsF(28, 28, 28, 28);
  Detail()->Height = TArcFlashPrintPages::DetailHeight * Pt;
  for (int k = 0; k < ColumnCount(); ++k) {
    Heading(k)->Font.setPointSize(6);
    Value(k)->Font.setPointSize(7);
    Value(k)->WordWrap = true;
  }
  Header()->Height = TArcFlashPrintPages::HeaderHeight * Pt;
  for (int k = 0; k < ColumnCount(); ++k) {
    Value(k)->Geometry.setHeight(Detail()->Height);
    ValueShape(k)->Geometry.setHeight(Detail()->Height);
    ValueSeparator(k)->Geometry.setHeight(Detail()->Height);
  }
  Header()->BeforePrint = [this](TQRBand &ABand, bool &) {
    const bool shortHeader = FRowsDone && TArcFlashPrintPages::ShortHeaderAfterRows(RecordCount - FirstRecord, FKeyOnNewPage);
    ABand.Height = (shortHeader ? TArcFlashPrintPages::ShortHeaderHeight : TArcFlashPrintPages::HeaderHeight) * Pt;
    SetHeadingsVisible(!shortHeader);
  };
  BuildNotesAndKey();
  const auto needData = QuickRep->OnNeedData;
  QuickRep->OnNeedData = [this, needData](QObject *ASender, bool &AMoreData) {
    needData(ASender, AMoreData);
    if (!AMoreData)
      FRowsDone = true;
  };
}

TFrm_ArcFlashResultPrint::~TFrm_ArcFlashResultPrint() = default;

bool TFrm_ArcFlashResultPrint::HasCriterion(int ACriterion) const {
  return !FLater || (ACriterion != TOptions::crHazardRiskCategory && ACriterion != TOptions::crProhibitedBoundary);
}

void TFrm_ArcFlashResultPrint::BuildNotesAndKey() {
  for (int n = 0; n < NoteCount; ++n) {
    if (FLater && n == nHRC)
      continue;
    auto *band = new TQRBand(rbSummary, TArcFlashPrintPages::NoteHeight * Pt, QuickRep);
    band->setObjectName(QLatin1String(NoteRows[n].Name));
    auto *marker = new TQRLabel(band);
    marker->Geometry = QRectF(4, 1, 40, 12);
    marker->Caption = QLatin1String(NoteRows[n].Marker);
    marker->Font.setBold(true);
    marker->Font.setPointSize(7);
    FNoteTexts[size_t(n)] = new TQRLabel(band);
    FNoteTexts[size_t(n)]->Geometry = QRectF(48, 1, PageWidth() - 48, 12);
    FNoteTexts[size_t(n)]->Font.setPointSize(7);
    FNotes[size_t(n)] = band;
  }
  if (FNotes[nHRC])
    FNoteTexts[nHRC]->Caption = QStringLiteral("Hazard / Risk Category");
  FNoteTexts[nFNC]->Caption = QStringLiteral("Fault Not Cleared");
  FKeyBand = new TQRBand(rbSummary, TArcFlashPrintPages::KeyTitleHeight * Pt, QuickRep);
  FKeyBand->setObjectName(QStringLiteral("ChildBand_Key"));
  FKeyTitle = new TQRLabel(FKeyBand);
  FKeyTitle->setObjectName(QStringLiteral("QRLabel_Key"));
  FKeyTitle->Geometry = QRectF(KeyTextLeftPlain, 8, 300, 15);
  FKeyTitle->Font.setBold(true);
  for (int k = 0; k < CriterionCount; ++k) {
    if (!HasCriterion(k))
      continue;
    auto *band = new TQRBand(rbSummary, TArcFlashPrintPages::CriterionHeight * Pt, QuickRep);
    band->setObjectName(QLatin1String(CriterionBandNames[k]));
    FSwatches[size_t(k)] = new TQRShape(band);
    FSwatches[size_t(k)]->Geometry = QRectF(KeySwatchLeft, 2, KeySwatchWidth, 11);
    FCriterionLabels[size_t(k)] = new TQRLabel(band);
    FCriterionLabels[size_t(k)]->Geometry = QRectF(KeyTextLeftColour, 1, PageWidth() - KeyTextLeftColour, 13);
    FCriteria[size_t(k)] = band;
  }
}

void TFrm_ArcFlashResultPrint::SetHeadingsVisible(bool AVisible) {
  for (int k = 0; k < ColumnCount(); ++k) {
    Heading(k)->Enabled = AVisible;
    HeadingSeparator(k)->Enabled = AVisible;
  }
  for (TQRLabel *group : FGroups)
    group->Enabled = AVisible && !group->Caption.isEmpty();
}

// The headings stand in the header's lower part, under the study's texts, as the table heads
// its columns: a column with a second heading row has it in the lower half, under the group
// heading that its first row spans.
void TFrm_ArcFlashResultPrint::PlaceHeadings(TqvTableGrid *AGrid) {
  const double top = TArcFlashPrintPages::ShortHeaderHeight * Pt;
  const double height = (TArcFlashPrintPages::HeaderHeight - TArcFlashPrintPages::ShortHeaderHeight) * Pt - 2;
  const int first = AGrid && AGrid->Config().Title.Visible ? 1 : 0;
  const auto text = [AGrid](int col, int row) { return AGrid ? AGrid->GetCellAsString(col, row) : QString(); };
  for (TQRLabel *group : FGroups)
    group->Caption.clear();
  size_t groups = 0;
  TQRLabel *group = nullptr;
  for (int k = 0; k < ColumnCount(); ++k) {
    const int col = GridColumns[size_t(k)];
    const QString second = text(col, first + 1);
    const bool spanned = AGrid && !AGrid->HeaderCellInfo(col, first).IsDrawn;
    const QRectF cell = Heading(k)->Geometry;
    Heading(k)->Geometry = QRectF(cell.left(), second.isEmpty() ? top : top + height / 2, cell.width(),
                                  second.isEmpty() ? height : height / 2);
    HeadingSeparator(k)->Geometry = QRectF(HeadingSeparator(k)->Geometry.left(), top, TFrm_ColumnReportPrint::SeparatorWidth, height);
    Heading(k)->Caption = second.isEmpty() ? text(col, first) : second;
    if (second.isEmpty()) {
      group = nullptr;
      continue;
    }
    if (!spanned || !group) {
      if (groups == FGroups.size()) {
        FGroups.push_back(new TQRLabel(Header()));
        FGroups.back()->Font.setBold(true);
        FGroups.back()->Font.setPointSize(6);
        FGroups.back()->Alignment = Qt::AlignCenter;
        FGroups.back()->WordWrap = true;
      }
      group = FGroups[groups++];
      group->setObjectName(QStringLiteral("QRLabel_Group%1").arg(groups));
      group->Caption = text(col, first);
      group->Geometry = QRectF(Heading(k)->Geometry.left(), top, Heading(k)->Geometry.width(), height / 2);
    } else {
      group->Geometry.setRight(Heading(k)->Geometry.right());
    }
  }
  SetHeadingsVisible(true);
}

void TFrm_ArcFlashResultPrint::LoadWindow(TFrm_ArcFlashResult &AWindow, bool AColour) {
  FColour = AColour;
  FOptions = AWindow.HighlightingOptions();
  TqvTableGrid *grid = AWindow.Grid();
  LoadReport(grid);
  if (RepTitle)
    RepTitle->Caption = AWindow.windowTitle();
  QRLab_NetName->Caption = AWindow.GetNetworkName();
  QRLab_DSName->Caption = AWindow.GetDataStateName();
  QRLab_StudyName->Caption = AWindow.StudyName();
  PlaceHeadings(grid);
  FNoteTexts[nSeveralDevices]->Caption = GetMessageText(5, 8032, 60);
  FNoteTexts[nCurrentLimiting]->Caption = GetMessageText(5, 8032, 61);
  FNoteTexts[nTimeCapped]->Caption =
      FillArcFlashMessage(GetArcFlashCommonMessage(1, 102), {AWindow.Faults().MaxClearanceTimeText()});
  for (int n = nFNC; n < NoteCount; ++n)
    FNotes[size_t(n)]->Enabled = false;
  if (FNotes[nHRC])
    FNotes[nHRC]->Enabled = true;
  int exceeded = 0;
  for (int k = 0; k < CriterionCount; ++k) {
    if (!FCriteria[size_t(k)])
      continue;
    const bool on = FOptions && FOptions->Exceeded(k);
    FCriteria[size_t(k)]->Enabled = on;
    exceeded += on ? 1 : 0;
    if (!on)
      continue;
    FCriterionLabels[size_t(k)]->Caption = ArcFlashCriterionKeyText(*FOptions, k);
    FCriterionLabels[size_t(k)]->Geometry.moveLeft(FColour ? KeyTextLeftColour : KeyTextLeftPlain);
    FSwatches[size_t(k)]->Enabled = FColour;
    FSwatches[size_t(k)]->Brush = QBrush(ColourToQColor(FOptions->Colour(k)));
  }
  FKeyBand->Enabled = exceeded > 0;
  FKeyTitle->Caption = FColour ? QStringLiteral("KEY") : QStringLiteral("KEY FOR ITEMS IN BOLD");
}

int TFrm_ArcFlashResultPrint::EnabledCriteria() const {
  int count = 0;
  for (const TQRBand *band : FCriteria)
    count += band && band->Enabled ? 1 : 0;
  return count;
}

int TFrm_ArcFlashResultPrint::EnabledNotes() const {
  int count = 0;
  for (const TQRBand *band : FNotes)
    count += band && band->Enabled ? 1 : 0;
  return count;
}

void TFrm_ArcFlashResultPrint::ResetRecords() {
  TFrm_ColumnReportPrint::ResetRecords();
  FRowsDone = false;
  FKeyOnNewPage = false;
  FKeyBand->ForceNewPage = false;
}

// The row's cells styled by their colours; the markers met enable their notes, and with the
// last row known the key decides whether it starts a page of its own.
void TFrm_ArcFlashResultPrint::FillRecord() {
  TFrm_ColumnReportPrint::FillRecord();
  TqvTableGrid *grid = Grid();
  for (int k = 0; k < ColumnCount(); ++k) {
    const int col = GridColumns[size_t(k)];
    TQRLabel *value = Value(k);
    TQRShape *cell = ValueShape(k);
    QString text = grid ? grid->GetCellAsString(col, CurrentRecord) : QString();
    if (col == TFrm_ArcFlashResult::EquipmentTypeCol) {
      const qsizetype lv = text.indexOf(QLatin1String("LV "));
      if (lv >= 0)
        text.remove(lv, 3);
    }
    value->Caption = text;
    const TColor colour = grid && grid->CellColourDefined(col, CurrentRecord) ? grid->GetCellColour(col, CurrentRecord)
                                                                              : clInfoBk;
    const bool notCleared = text.trimmed() == QLatin1String("FNC");
    const bool highlight = colour != clInfoBk && colour != clWindow && colour != clBtnFace;
    cell->Enabled = notCleared || (FColour && highlight);
    cell->Brush = QBrush(notCleared ? QColor(FColour ? Qt::red : Qt::gray) : ColourToQColor(colour));
    value->Color = notCleared ? Qt::white : Qt::black;
    if (notCleared)
      FNotes[nFNC]->Enabled = true;
    value->Font.setBold(!FColour && !notCleared && highlight);
    const std::pair<QChar, TNote> marks[] = {
        {QLatin1Char('*'), nSeveralDevices}, {QLatin1Char('#'), nCurrentLimiting}, {QLatin1Char('^'), nTimeCapped}};
    for (const auto &mark : marks)
      if (text.contains(mark.first))
        FNotes[size_t(mark.second)]->Enabled = true;
  }
  if (CurrentRecord + 1 >= RecordCount) {
    FKeyOnNewPage = TArcFlashPrintPages::KeyOnNewPage(RecordCount - FirstRecord, EnabledNotes(), EnabledCriteria());
    FKeyBand->ForceNewPage = FKeyOnNewPage;
  }
}

void PrintArcFlashResults(TFrm_ArcFlashResult &AWindow, bool APreview) {
  std::unique_ptr<TFrm_ArcFlashResultPrint> report = AWindow.Faults().Edition() >= 2
                                                         ? std::make_unique<TFrm_ArcFlashResultPrint_2015>()
                                                         : std::make_unique<TFrm_ArcFlashResultPrint>();
  report->LoadWindow(AWindow, PrinterSupportsColour());
  if (APreview)
    report->Preview();
  else
    report->Print();
}
