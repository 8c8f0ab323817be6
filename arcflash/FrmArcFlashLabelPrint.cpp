#include "arcflash/FrmArcFlashLabelPrint.h"

#include "arcflash/ArcFlashFault.h"
#include "arcflash/ArcFlashFaultColl.h"
#include "arcflash/common/ArcFlashCommonMessages.h"
#include "arcflash/common/ArcFlashRoutines.h"
#include "components/pictures/PictureFiles.h"
#include "components/reports/KavroReportForm.h"
#include "components/reports/qvQRPreviewForm.h"
#include "foundation/Utils.h"
#include "office/foundation/KavroMonitor.h"
#include "platform/reports/QRPrinter.h"
#include "platform/reports/QuickRep.h"

#include <QDateTime>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

using TRow = TArcFlashLabelRow;

// The label is laid out in pixels of 1/96 inch, three quarters of a point.
constexpr double LabelPixelsToPoints = 0.75;
constexpr double MmToPoints = 72 / 25.4;
// One label: the band 128.6 by 97.9 mm, the bordered label 124.4 by 81.5 mm inside it.
constexpr double BandWidthMm = 128.6, BandHeightMm = 97.9;
constexpr double LabelWidth = 124.4 * MmToPoints / LabelPixelsToPoints;
constexpr double LabelHeight = 81.5 * MmToPoints / LabelPixelsToPoints;
constexpr double LabelLeft = 8, LabelTop = 4;
constexpr double WideCaption = 250, NarrowCaption = 165, MaxRowHeight = 30;
constexpr int TraceLevel = 1;
const QColor AnsiOrange(210, 124, 30);
const QColor EuroYellow(255, 221, 0);
const QColor EuroBlue(0, 80, 170);
const QString NotApplicableGlove = QStringLiteral("Not Applicable");

// The rows of each style; the difference table of the label forms.
const std::vector<TRow> PlainRows = {TRow::FlashProtBoundary, TRow::IncidentEnergy,  TRow::PPEClothing,
                                     TRow::ShockHazard,       TRow::LimitedApproach, TRow::RestrictedApproach,
                                     TRow::ProhibitedApproach, TRow::EquipmentID};
const std::vector<TRow> PlainLaterRows = {TRow::FlashProtBoundary, TRow::IncidentEnergy,     TRow::ShockHazard,
                                          TRow::LimitedApproach,   TRow::RestrictedApproach, TRow::DateOfAnalysis,
                                          TRow::EquipmentID};
const std::vector<TRow> SymbolRows = {TRow::FlashProtBoundary,  TRow::IncidentEnergy, TRow::HRC,        TRow::ShockHazard,
                                      TRow::BoltedFaultCurrent, TRow::DateOfAnalysis, TRow::EquipmentID};
const std::vector<TRow> SymbolLaterRows = {TRow::FlashProtBoundary,  TRow::IncidentEnergy, TRow::ShockHazard,
                                           TRow::BoltedFaultCurrent, TRow::DateOfAnalysis, TRow::EquipmentID};

// Each row's control name after "QRLabel_", and the caption the form carries.
struct TRowSpec {
  TRow Row;
  const char *Name;
  const char *Caption;
  bool Short; // its value sits further left on the symbol labels
};
constexpr std::array<TRowSpec, 11> RowSpecs = {{
    {TRow::FlashProtBoundary, "FlashProtBoundary", "", false},
    {TRow::IncidentEnergy, "IncidentEnergy", "", false},
    {TRow::PPEClothing, "PPEClothing", "", false},
    {TRow::HRC, "HRC", "", false},
    {TRow::ShockHazard, "ShockHazard", "", true},
    {TRow::LimitedApproach, "LimitedApproachBoundary", "", false},
    {TRow::RestrictedApproach, "RestrictedApproachBoundary", "", false},
    {TRow::ProhibitedApproach, "ProhibitedApproachBoundary", "", false},
    {TRow::BoltedFaultCurrent, "BoltedFaultCurrent", "Bolted Fault Current", true},
    {TRow::DateOfAnalysis, "DateOfAnalysis", "Date of Analysis", true},
    {TRow::EquipmentID, "EquipmentID", "", false},
}};

const TRowSpec &SpecOf(TRow ARow) {
  for (const TRowSpec &spec : RowSpecs)
    if (spec.Row == ARow)
      return spec;
  return RowSpecs.front();
}

QString Common(int ANumber) { return GetArcFlashCommonMessage(1, ANumber); }

QRectF Px(double x, double y, double w, double h) {
  return {x * LabelPixelsToPoints, y * LabelPixelsToPoints, w * LabelPixelsToPoints, h * LabelPixelsToPoints};
}

// A label placed in the label's own pixels.
TQRLabel *NewLabel(TQRBand *ABand, const QString &AName, const QRectF &AGeometry, double APoints, bool ABold,
                   const QString &ACaption = {}) {
  auto *label = new TQRLabel(ABand);
  label->setObjectName(AName);
  label->Geometry = Px(LabelLeft + AGeometry.x(), LabelTop + AGeometry.y(), AGeometry.width(), AGeometry.height());
  label->Font = QFont(QStringLiteral("Arial"));
  label->Font.setPointSizeF(APoints);
  label->Font.setBold(ABold);
  label->Caption = ACaption;
  // A label is a fixed size: a long text prints smaller rather than over its cell.
  label->ShrinkToFit = true;
  return label;
}

TQRShape *NewShape(TQRBand *ABand, const QString &AName, const QRectF &AGeometry, const QBrush &ABrush, const QPen &APen) {
  auto *shape = new TQRShape(ABand);
  shape->setObjectName(AName);
  shape->Geometry = Px(LabelLeft + AGeometry.x(), LabelTop + AGeometry.y(), AGeometry.width(), AGeometry.height());
  shape->Brush = ABrush;
  shape->Pen = APen;
  return shape;
}

TQRImage *NewImage(TQRBand *ABand, const QString &AName, const QRectF &AGeometry) {
  auto *image = new TQRImage(ABand);
  image->setObjectName(AName);
  image->Geometry = Px(LabelLeft + AGeometry.x(), LabelTop + AGeometry.y(), AGeometry.width(), AGeometry.height());
  return image;
}

// The arc-flash warning picture the forms carry: a yellow triangle edged in black with a
// lightning flash.
QImage WarningPicture() {
  QImage picture(128, 128, QImage::Format_ARGB32_Premultiplied);
  picture.fill(Qt::transparent);
  QPainter painter(&picture);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath triangle;
  triangle.moveTo(64, 6);
  triangle.lineTo(124, 116);
  triangle.lineTo(4, 116);
  triangle.closeSubpath();
  painter.setPen(QPen(Qt::black, 8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  painter.setBrush(EuroYellow);
  painter.drawPath(triangle);
  const QPointF flash[] = {{70, 34}, {48, 78}, {64, 78}, {56, 104}, {82, 62}, {66, 62}, {76, 34}};
  painter.setPen(Qt::NoPen);
  painter.setBrush(Qt::black);
  painter.drawPolygon(flash, 7);
  return picture;
}

// The run date in the short date format; a text that is no date stands as it is.
QString ShortDate(const QString &ARunDate) {
  QDateTime when = QDateTime::fromString(ARunDate, Qt::ISODate);
  if (!when.isValid())
    when = QDateTime(QDate::fromString(ARunDate, Qt::ISODate), QTime());
  return when.isValid() ? QLocale().toString(when.date(), QLocale::ShortFormat) : ARunDate;
}

QString ShockHazardValue(const TArcFlashFault &AFault) {
  if (AFault.GloveClassText().contains(NotApplicableGlove, Qt::CaseInsensitive))
    return AFault.VoltageClassText();
  return AFault.VoltageClassText() + QStringLiteral(" (") + AFault.GloveClassText() + QLatin1Char(')');
}

QString EquipmentIDText(const TArcFlashFault &AFault) {
  return Common(39) + QStringLiteral(" : ") + QString(AFault.BusbarID()).replace(QStringLiteral("&&"), QStringLiteral("&")) +
         QStringLiteral(" (") + QString(AFault.EquipmentTypeText()).replace(QStringLiteral("Low Voltage "), QStringLiteral("LV ")) +
         QLatin1Char(')');
}

} // namespace

TArcFlashLabelStyle TArcFlashLabelStyle::For(int ALabelFormat, int AEdition) {
  TArcFlashLabelStyle style;
  style.LabelFormat = ALabelFormat == 0 || ALabelFormat == 1 ? ALabelFormat : 2;
  style.Later = AEdition >= 2;
  const bool plain = style.LabelFormat == 2;
  style.Rows = plain ? (style.Later ? PlainLaterRows : PlainRows) : (style.Later ? SymbolLaterRows : SymbolRows);
  style.EnergyBold = style.Later;
  style.NarrowCaptions = !plain;
  return style;
}

TFrm_ArcFlashLabelPrint::TFrm_ArcFlashLabelPrint() : TFrm_ArcFlashLabelPrint(2, 1) {}

TFrm_ArcFlashLabelPrint::TFrm_ArcFlashLabelPrint(int ALabelFormat, int AEdition)
    : FStyle(TArcFlashLabelStyle::For(ALabelFormat, AEdition)), FReport(std::make_unique<TQuickRep>()) {
  setObjectName(QStringLiteral("Frm_ArcFlashLabelPrint"));
  FReport->setObjectName(QStringLiteral("ArcFlashLabelReport"));
  FReport->Landscape = true;
  FReport->Margins = QMarginsF(15 * MmToPoints, 10 * MmToPoints, 15 * MmToPoints, 4 * MmToPoints);
  FReport->Columns = 2;
  FReport->ColumnSpace = 10 * MmToPoints;
  FReport->BeforePrint = [this](TQuickRep &sender, bool &print) { ArcFlashLabelReportBeforePrint(sender, print); };
  FReport->OnNeedData = [this](QObject *sender, bool &more) { ArcFlashLabelReportNeedData(sender, more); };
  Build();
  FormCreate();
}

TFrm_ArcFlashLabelPrint::~TFrm_ArcFlashLabelPrint() { FormClose(); }

TQRLabel *TFrm_ArcFlashLabelPrint::Label(const QString &AName) const { return FReport->findChild<TQRLabel *>(AName); }
TQRShape *TFrm_ArcFlashLabelPrint::Shape(const QString &AName) const { return FReport->findChild<TQRShape *>(AName); }
TQRImage *TFrm_ArcFlashLabelPrint::Image(const QString &AName) const { return FReport->findChild<TQRImage *>(AName); }

void TFrm_ArcFlashLabelPrint::Build() {
  QRBand_Detail = new TQRBand(rbDetail, BandHeightMm * MmToPoints, FReport.get());
  QRBand_Detail->setObjectName(QStringLiteral("QRBand_Detail"));
  double top = 0;
  BuildHeader(top);
  BuildRows(top);
  NewShape(QRBand_Detail, QStringLiteral("QRShape_LabelBorder"), QRectF(0, 0, LabelWidth, LabelHeight), Qt::NoBrush,
           QPen(Qt::black, 1.5));
  const double under = LabelHeight + 2;
  NewLabel(QRBand_Detail, QStringLiteral("QRLabel_SoftwareCredit"), QRectF(0, under, LabelWidth - 44, 12), 6, false)
      ->Alignment = Qt::AlignRight | Qt::AlignVCenter;
  NewLabel(QRBand_Detail, QStringLiteral("QRLab_CompanyName"), QRectF(LabelWidth - 42, under, 42, 12), 6, false)
      ->Alignment = Qt::AlignRight | Qt::AlignVCenter;
}

void TFrm_ArcFlashLabelPrint::BuildHeader(double &ATop) {
  TQRBand *band = QRBand_Detail;
  const auto centred = [](TQRLabel *label, const QColor &colour) {
    label->Alignment = Qt::AlignCenter;
    label->Color = colour;
    label->WordWrap = true;
    return label;
  };
  switch (FStyle.LabelFormat) {
  case 1:
    NewShape(band, QStringLiteral("QRShape_LabelHeader"), QRectF(0, 0, LabelWidth, 56), QBrush(AnsiOrange), Qt::NoPen);
    NewImage(band, QStringLiteral("QRImage_Symbol"), QRectF(6, 4, 48, 48));
    centred(NewLabel(band, QStringLiteral("QRLabel_Headline1"), QRectF(60, 4, LabelWidth - 66, 48), 32, true), Qt::black);
    centred(NewLabel(band, QStringLiteral("QRLabel_Headline2"), QRectF(6, 57, LabelWidth - 12, 44), 14, true), Qt::black);
    centred(NewLabel(band, QStringLiteral("QRLabel_Headline3"), QRectF(6, 101, LabelWidth - 12, 23), 14, true), Qt::black);
    ATop = 124;
    return;
  case 0:
    NewShape(band, QStringLiteral("QRShape_LabelHeader1"), QRectF(0, 0, LabelWidth, 78), QBrush(EuroYellow), Qt::NoPen);
    NewImage(band, QStringLiteral("QRImage_Symbol1"), QRectF(6, 7, 64, 64))->Picture = WarningPicture();
    centred(NewLabel(band, QStringLiteral("QRLabel_Headline1"), QRectF(76, 2, LabelWidth - 82, 46), 32, true), Qt::black);
    centred(NewLabel(band, QStringLiteral("QRLabel_Headline2"), QRectF(76, 48, LabelWidth - 82, 28), 12, true), Qt::black);
    NewShape(band, QStringLiteral("QRShape_LabelHeader2"), QRectF(0, 78, LabelWidth, 56), QBrush(EuroBlue), Qt::NoPen);
    if (FStyle.Later)
      NewShape(band, QStringLiteral("QRShape_LabelHeader3"), QRectF(0, 78, LabelWidth, 56), QBrush(Qt::red), Qt::NoPen)
          ->Enabled = false;
    NewImage(band, QStringLiteral("QRImage_Symbol2"), QRectF(6, 82, 48, 48));
    centred(NewLabel(band, QStringLiteral("QRLabel_Headline3"), QRectF(60, 80, LabelWidth - 66, 52), 14, true), Qt::white);
    ATop = 134;
    return;
  default:
    NewShape(band, QStringLiteral("QRShape_LabelHeader"), QRectF(0, 0, LabelWidth, 70), QBrush(Qt::red), Qt::NoPen);
    NewImage(band, QStringLiteral("QRImage_ArcFlashWarning1"), QRectF(6, 8, 54, 54))->Picture = WarningPicture();
    NewImage(band, QStringLiteral("QRImage_ArcFlashWarning2"), QRectF(LabelWidth - 60, 8, 54, 54))->Picture = WarningPicture();
    centred(NewLabel(band, QStringLiteral("QRLabel_Warning"), QRectF(64, 0, LabelWidth - 128, 36), 24, true, QStringLiteral("WARNING")),
            Qt::white);
    centred(NewLabel(band, QStringLiteral("QRLabel_Hazard"), QRectF(64, 35, LabelWidth - 128, 17), 11, true,
                     QStringLiteral("ARC FLASH AND SHOCK HAZARD")),
            Qt::white);
    centred(NewLabel(band, QStringLiteral("QRLabel_PPERequired"), QRectF(64, 52, LabelWidth - 128, 17), 11, true,
                     QStringLiteral("APPROPRIATE PPE REQUIRED")),
            Qt::white);
    ATop = 70;
  }
}

// Each row a bordered caption cell and value cell; the PPE row is two rows high, the
// equipment row one centred cell.
void TFrm_ArcFlashLabelPrint::BuildRows(double ATop) {
  int units = 0;
  for (TRow row : FStyle.Rows)
    units += row == TRow::PPEClothing ? 2 : 1;
  const double height = std::min(MaxRowHeight, std::floor((LabelHeight - ATop - 4) / units));
  const QPen border(Qt::black, 0.75);
  double y = ATop + 2;
  for (TRow row : FStyle.Rows) {
    const TRowSpec &spec = SpecOf(row);
    const QString name = QStringLiteral("QRLabel_") + QLatin1String(spec.Name);
    const double h = row == TRow::PPEClothing ? 2 * height : height;
    if (row == TRow::EquipmentID) {
      NewShape(QRBand_Detail, QStringLiteral("Border_") + name, QRectF(4, y, LabelWidth - 8, h), Qt::NoBrush, border);
      NewLabel(QRBand_Detail, name, QRectF(6, y, LabelWidth - 12, h), 9, false)->Alignment = Qt::AlignCenter;
      y += h;
      continue;
    }
    const double caption = FStyle.NarrowCaptions && spec.Short ? NarrowCaption : WideCaption;
    NewShape(QRBand_Detail, QStringLiteral("Border_") + name, QRectF(4, y, caption, h), Qt::NoBrush, border);
    NewShape(QRBand_Detail, QStringLiteral("Border_") + name + QStringLiteral("_val"),
             QRectF(4 + caption, y, LabelWidth - 8 - caption, h), Qt::NoBrush, border);
    TQRLabel *label = NewLabel(QRBand_Detail, name, QRectF(8, y, caption - 8, row == TRow::PPEClothing ? height : h), 7, true,
                               QLatin1String(spec.Caption));
    label->WordWrap = true;
    TQRLabel *value = NewLabel(QRBand_Detail, name + QStringLiteral("_val"), QRectF(8 + caption, y, LabelWidth - 16 - caption, h), 8,
                               row == TRow::IncidentEnergy && FStyle.EnergyBold);
    value->WordWrap = true;
    if (row == TRow::IncidentEnergy && FStyle.EnergyBold)
      value->Font.setPointSizeF(9);
    if (row == TRow::HRC)
      value->Font = QFont(value->Font.family(), 9, QFont::Bold);
    if (row == TRow::PPEClothing) {
      label->Font.setPointSizeF(9);
      NewLabel(QRBand_Detail, QStringLiteral("QRLabel_PPEMinArcRating"), QRectF(8, y + height, caption - 8, height / 2), 7, false,
               QStringLiteral("(Minimum Arc Rating of PPE:"));
      NewLabel(QRBand_Detail, QStringLiteral("QRLabel_PPEMinArcRating_val"),
               QRectF(8, y + height * 1.5, caption - 8, height / 2), 7, false);
    }
    y += h;
  }
}

void TFrm_ArcFlashLabelPrint::FormCreate() {
  RegisterPreviewInterface([] { return std::make_unique<TqvQRPreviewInterface>(); });
  KavroMonitor().SendString(QStringLiteral("TFrm_ArcFlashLabelPrint.FormCreate"), TraceLevel);
  Label(QStringLiteral("QRLab_CompanyName"))->Caption = QStringLiteral("Quarnel");
  SetFixedCaptions();
}

void TFrm_ArcFlashLabelPrint::SetFixedCaptions() {
  const std::pair<const char *, int> captions[] = {{"QRLabel_ShockHazard", 32},
                                                   {"QRLabel_LimitedApproachBoundary", 34},
                                                   {"QRLabel_RestrictedApproachBoundary", 35},
                                                   {"QRLabel_ProhibitedApproachBoundary", 36}};
  for (const auto &[name, number] : captions)
    if (TQRLabel *label = Label(QLatin1String(name)))
      label->Caption = Common(number);
}

void TFrm_ArcFlashLabelPrint::FormClose() {
  KavroMonitor().SendString(QStringLiteral("TFrm_ArcFlashLabelPrint.FormClose"), TraceLevel);
  if (CurrentReportForm() == this)
    SetCurrentReportForm(nullptr, QString());
}

QString TFrm_ArcFlashLabelPrint::DefaultDocumentName(bool AAll) const {
  static const char *const names[] = {"European_ArcFlash_Label", "American_ArcFlash_Label", "Legacy_ArcFlash_Label"};
  return QLatin1String(names[FStyle.LabelFormat]) + (AAll ? QStringLiteral("s") : QString());
}

void TFrm_ArcFlashLabelPrint::PrepareSingleLabel(TArcFlashFault &AFault, int APosition, const QString &ATitle,
                                                 const QString &ACredit, const QString &ARunDate,
                                                 const QString &ATemplatesFolder) {
  FReport->ReportTitle = QStringLiteral("Print Preview - Arc Flash Hazard Warning Label");
  Label(QStringLiteral("QRLabel_SoftwareCredit"))->Caption = ACredit;
  FFault = &AFault;
  FPosition = std::clamp(APosition, 0, 3);
  FIndex = -1;
  FFaults = nullptr;
  FDocumentName = ATitle.isEmpty() ? DefaultDocumentName(false) : ATitle;
  FRunDate = ARunDate;
  FTemplatesFolder = ATemplatesFolder;
}

void TFrm_ArcFlashLabelPrint::PrepareAllLabels(TArcFlashFaultColl &AFaults, const QString &ACredit, const QString &ATitle,
                                               const QString &ARunDate, const QString &ATemplatesFolder) {
  FReport->ReportTitle = QStringLiteral("Print Preview - Arc Flash Hazard Warning Labels");
  Label(QStringLiteral("QRLabel_SoftwareCredit"))->Caption = ACredit;
  FFaults = &AFaults;
  FFault = nullptr;
  FIndex = 0;
  FDocumentName = ATitle.isEmpty() ? DefaultDocumentName(true) : ATitle;
  FRunDate = ARunDate;
  FTemplatesFolder = ATemplatesFolder;
}

void TFrm_ArcFlashLabelPrint::Preview() { FReport->Preview(); }

// Printed, the pages go out under the document name.
void TFrm_ArcFlashLabelPrint::Print() {
  const QString previewTitle = FReport->ReportTitle;
  FReport->ReportTitle = FDocumentName;
  try {
    FReport->Print();
  } catch (...) {
    FReport->ReportTitle = previewTitle;
    throw;
  }
  FReport->ReportTitle = previewTitle;
}

void TFrm_ArcFlashLabelPrint::ArcFlashLabelReportBeforePrint(TQuickRep &ASender, bool &) {
  KavroMonitor().SendString(QStringLiteral("TFrm_ArcFlashLabelPrint.ArcFlashLabelReportBeforePrint"), TraceLevel);
  SetCurrentReportForm(this, FDocumentName);
  FIndex = FFaults ? 0 : -1;
  SyncReportPrinterIndex(ASender);
}

// All labels: the list in its order. One label at position p: p blank places, then the
// label, so that it lands at its place of the page.
void TFrm_ArcFlashLabelPrint::ArcFlashLabelReportNeedData(QObject *, bool &AMoreData) {
  AMoreData = false;
  if (FFaults) {
    if (FIndex >= FFaults->Count())
      return;
    FillLabel(&FFaults->GetItem(FIndex++));
    AMoreData = true;
    return;
  }
  const int labelIndex = -(FPosition + 1);
  if (!FFault || FIndex < labelIndex)
    return;
  FillLabel(FIndex == labelIndex ? FFault : nullptr);
  --FIndex;
  AMoreData = true;
}

void TFrm_ArcFlashLabelPrint::SetDetailEnabled(bool AEnabled) {
  for (TQRPrintable *item : QRBand_Detail->findChildren<TQRPrintable *>(Qt::FindDirectChildrenOnly))
    item->Enabled = AEnabled;
  if (TQRShape *band3 = Shape(QStringLiteral("QRShape_LabelHeader3")))
    band3->Enabled = false;
}

void TFrm_ArcFlashLabelPrint::FillLabel(const TArcFlashFault *AFault) {
  if (!AFault) {
    for (TQRLabel *label : QRBand_Detail->findChildren<TQRLabel *>(Qt::FindDirectChildrenOnly))
      if (label->objectName().endsWith(QLatin1String("_val")) || label->objectName().startsWith(QLatin1String("QRLabel_Headline")))
        label->Caption.clear();
    SetDetailEnabled(false);
    return;
  }
  if (FStyle.LabelFormat != 2)
    FillHeadlines(*AFault);
  FillRows(*AFault);
  SetDetailEnabled(true);
}

void TFrm_ArcFlashLabelPrint::FillHeadlines(const TArcFlashFault &AFault) {
  const QChar category = AFault.Category();
  for (int line = 1; line <= 3; ++line)
    Label(QStringLiteral("QRLabel_Headline%1").arg(line))->Caption =
        GetHazardLabelText(line, category, FStyle.LabelFormat, AFault.Owner().Edition());
  const bool none = category == QLatin1Char('X');
  if (FStyle.LabelFormat == 1) {
    LoadSymbol(Image(QStringLiteral("QRImage_Symbol")), none ? "Symbol_AnsiDanger.png" : "Symbol_AnsiWarning.png");
    Shape(QStringLiteral("QRShape_LabelHeader"))->Brush = QBrush(none ? QColor(Qt::red) : AnsiOrange);
    Label(QStringLiteral("QRLabel_Headline1"))->Color = none ? Qt::white : Qt::black;
    return;
  }
  LoadSymbol(Image(QStringLiteral("QRImage_Symbol2")), none ? "Symbol_EuroProhibited.png" : "Symbol_EuroMandatory.png");
  Shape(QStringLiteral("QRShape_LabelHeader2"))->Brush = QBrush(none ? QColor(Qt::red) : EuroBlue);
}

// The symbol pictures are installed beside the label templates; a missing one ends the
// command with the reader's error.
void TFrm_ArcFlashLabelPrint::LoadSymbol(TQRImage *AImage, const char *AFileName) const {
  AImage->Picture = DecodePng(ReadPictureFile(AddTrailingBackslash(FTemplatesFolder) + QLatin1String(AFileName)));
}

void TFrm_ArcFlashLabelPrint::FillRows(const TArcFlashFault &AFault) {
  const TArcFlashFaultColl &faults = AFault.Owner();
  const auto set = [this](const char *name, const QString &text) {
    if (TQRLabel *label = Label(QLatin1String(name)))
      label->Caption = text;
  };
  set("QRLabel_FlashProtBoundary", Common(33) + QStringLiteral(" at ") + faults.BoundaryEnergy().Combined);
  set("QRLabel_FlashProtBoundary_val", AFault.DisplayArcFlashBoundary().TextUnit);
  set("QRLabel_IncidentEnergy", Common(37) + QStringLiteral(" at ") + AFault.DisplayWorkingDistance().TextUnit);
  set("QRLabel_IncidentEnergy_val", AFault.IncidentEnergy().Combined);
  set("QRLabel_PPEClothing", Common(38) + QLatin1Char(' ') + AFault.Category());
  set("QRLabel_PPEMinArcRating_val", AFault.MinimumArcRatingCombined() + QLatin1Char(')'));
  set("QRLabel_PPEClothing_val", AFault.PPEDescription());
  set("QRLabel_HRC", Common(106));
  set("QRLabel_HRC_val", AFault.CategoryText());
  set("QRLabel_ShockHazard_val", ShockHazardValue(AFault));
  set("QRLabel_LimitedApproachBoundary_val", AFault.DisplayLimitedExplained());
  set("QRLabel_RestrictedApproachBoundary_val", AFault.DisplayRestricted().TextUnit);
  set("QRLabel_ProhibitedApproachBoundary_val", AFault.DisplayProhibited().TextUnit);
  set("QRLabel_BoltedFaultCurrent_val", AFault.BoltedResult().FaultCurrentTextUnit);
  set("QRLabel_DateOfAnalysis_val", ShortDate(FRunDate));
  set("QRLabel_EquipmentID", EquipmentIDText(AFault));
}

// The fill of the European label, then its second band: a category without a safe PPE from
// the later editions on shows the red band across the label instead of the symbol.
void TFrm_ArcFlashLabelPrint_European_2015::FillLabel(const TArcFlashFault *AFault) {
  TFrm_ArcFlashLabelPrint::FillLabel(AFault);
  if (!AFault)
    return;
  TQRLabel *headline3 = Label(QStringLiteral("QRLabel_Headline3"));
  TQRShape *band2 = Shape(QStringLiteral("QRShape_LabelHeader2"));
  TQRShape *band3 = Shape(QStringLiteral("QRShape_LabelHeader3"));
  const bool banded = AFault->Category() == QLatin1Char('X') && AFault->Owner().Edition() >= 2;
  const double top = banded ? 91 : 80, height = banded ? 26 : 52;
  headline3->Geometry.setTop((LabelTop + top) * LabelPixelsToPoints);
  headline3->Geometry.setHeight(height * LabelPixelsToPoints);
  band2->Enabled = !banded;
  band3->Enabled = banded;
  if (banded)
    Image(QStringLiteral("QRImage_Symbol2"))->Picture = QImage();
}

std::unique_ptr<TFrm_ArcFlashLabelPrint> NewArcFlashLabelPrint(int ALabelFormat, int AEdition) {
  const bool later = AEdition >= 2;
  switch (ALabelFormat) {
  case 0:
    return later ? std::unique_ptr<TFrm_ArcFlashLabelPrint>(std::make_unique<TFrm_ArcFlashLabelPrint_European_2015>())
                 : std::make_unique<TFrm_ArcFlashLabelPrint_European>();
  case 1:
    return later ? std::unique_ptr<TFrm_ArcFlashLabelPrint>(std::make_unique<TFrm_ArcFlashLabelPrint_American_2015>())
                 : std::make_unique<TFrm_ArcFlashLabelPrint_American>();
  default:
    return later ? std::unique_ptr<TFrm_ArcFlashLabelPrint>(std::make_unique<TFrm_ArcFlashLabelPrint_2015>())
                 : std::make_unique<TFrm_ArcFlashLabelPrint>();
  }
}
