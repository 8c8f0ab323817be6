#include "protection/settings/Frm_ProtDevSettingReportPrint.h"

#include "foundation/ElementTypes.h"
#include "platform/reports/QRPrinter.h"
#include "platform/reports/QuickRep.h"
#include "protection/settings/core/ProtDevSettingColl.h"

#include <QDate>
#include <QLocale>

#include <vector>

namespace {

// Layout in points on the printable width of an A4 page.
constexpr double PageWidth = 523, RowHeight = 16, CaptionLeft = 20, ValueLeft = 150;
constexpr double SettingsHeight = 56, ColumnTwo = 270, ColumnWidth = 240;

TQRLabel *PrintLabel(TQRBand *ABand, const QRectF &AGeometry, const QString &ACaption, const char *AName = nullptr) {
  auto *label = new TQRLabel(ABand);
  label->Geometry = AGeometry;
  label->Caption = ACaption;
  if (AName)
    label->setObjectName(QLatin1String(AName));
  return label;
}

// A caption and its value on row ARow of a band; the value label's name is given.
TQRLabel *CaptionedValue(TQRBand *ABand, int ARow, const char *ACaption, const char *AValueName) {
  PrintLabel(ABand, QRectF(CaptionLeft, ARow * RowHeight, ValueLeft - CaptionLeft, RowHeight), QLatin1String(ACaption));
  return PrintLabel(ABand, QRectF(ValueLeft, ARow * RowHeight, PageWidth - ValueLeft, RowHeight), QString(), AValueName);
}

// The overcurrent and earth-fault headings over their framed several-line settings at ATop.
void SettingsColumns(TQRBand *ABand, double ATop) {
  const std::pair<const char *, double> columns[] = {{"Overcurrent", CaptionLeft}, {"Earth Fault", ColumnTwo}};
  int n = 0;
  for (const auto &[caption, left] : columns) {
    PrintLabel(ABand, QRectF(left, ATop, ColumnWidth, RowHeight), QLatin1String(caption))->Font.setBold(true);
    auto *frame = new TQRShape(ABand);
    frame->setObjectName(QStringLiteral("Frame%1").arg(n));
    frame->Geometry = QRectF(left, ATop + RowHeight, ColumnWidth, SettingsHeight);
    TQRLabel *value = PrintLabel(ABand, QRectF(left + 2, ATop + RowHeight + 2, ColumnWidth - 4, SettingsHeight - 4),
                                 QString(), n == 0 ? "QRLab_OverCurrent" : "QRLab_EarthFault");
    value->WordWrap = true;
    value->Alignment = Qt::AlignLeft | Qt::AlignTop;
    ++n;
  }
}

TQRLabel *LabelOf(TQRBand *ABand, const char *AName) {
  return ABand->findChild<TQRLabel *>(QLatin1String(AName));
}

} // namespace

TFrm_ProtDevSettingReportPrint::TFrm_ProtDevSettingReportPrint(QWidget *AOwner) : TKavroReportForm(AOwner) {
  setObjectName(QStringLiteral("Frm_ProtDevSettingReportPrint"));
  BuildBands();
  FormCreate();
}

TFrm_ProtDevSettingReportPrint::~TFrm_ProtDevSettingReportPrint() = default;

void TFrm_ProtDevSettingReportPrint::BuildBands() {
  auto *report = new TQuickRep(this);
  auto *header = new TQRBand(rbPageHeader, 30, report);
  TQRLabel *title = PrintLabel(header, QRectF(0, 0, PageWidth, 24), QString(), "QRLab_RepTitle");
  title->Font.setPointSize(14);
  title->Font.setBold(true);
  // The detail band carries nothing itself: the record's bands follow it.
  FDetail = new TQRBand(rbDetail, 0, report);
  const auto child = [report](double AHeight) {
    auto *band = new TQRBand(rbChild, AHeight, report);
    band->Enabled = false;
    return band;
  };
  FFirstPage = child(5 * RowHeight);
  CaptionedValue(FFirstPage, 0, "Database:", "QRLab_Database");
  CaptionedValue(FFirstPage, 1, "Network Name:", "QRLab_NetName");
  CaptionedValue(FFirstPage, 2, "Data State Name:", "QRLab_DSName");
  CaptionedValue(FFirstPage, 3, "Study Name:", "QRLab_StudyName");
  FHeading1 = child(26);
  FHeading2 = child(22);
  for (auto [band, size] : {std::pair{FHeading1, 12}, std::pair{FHeading2, 10}}) {
    PrintLabel(band, QRectF(0, 4, 40, 18), QString(), "QRLab_Number")->Font.setPointSize(size);
    PrintLabel(band, QRectF(40, 4, PageWidth - 40, 18), QString(), "QRLab_Caption")->Font.setPointSize(size);
    for (TQRLabel *label : band->findChildren<TQRLabel *>())
      label->Font.setBold(true);
  }
  FNonRelay = child(4 * RowHeight);
  CaptionedValue(FNonRelay, 0, "Description:", "QRLab_Description");
  CaptionedValue(FNonRelay, 1, "Device:", "QRLab_Device");
  CaptionedValue(FNonRelay, 2, "Rating:", "QRLab_Rating");
  FBreaker = child(6 * RowHeight + RowHeight + SettingsHeight + 8);
  CaptionedValue(FBreaker, 0, "Description:", "QRLab_Description");
  CaptionedValue(FBreaker, 1, "Device:", "QRLab_Device");
  CaptionedValue(FBreaker, 2, "Switch Rating:", "QRLab_Rating");
  CaptionedValue(FBreaker, 3, "CT Ratio:", "QRLab_CTRatio");
  CaptionedValue(FBreaker, 4, "Integral Protection:", "QRLab_TripUnit");
  SettingsColumns(FBreaker, 5.5 * RowHeight);
  FRelayHeight = 5 * RowHeight + RowHeight + SettingsHeight + 8;
  FRelay = child(FRelayHeight);
  CaptionedValue(FRelay, 0, "Description:", "QRLab_Description");
  CaptionedValue(FRelay, 1, "Device:", "QRLab_Device");
  CaptionedValue(FRelay, 2, "CT Ratio:", "QRLab_CTRatio");
  TQRLabel *direction = CaptionedValue(FRelay, 3, "Direction Indicator:", "QRLab_Direction");
  direction->Geometry.setWidth(ColumnTwo - ValueLeft);
  PrintLabel(FRelay, QRectF(ColumnTwo, 3 * RowHeight, 130, RowHeight), QStringLiteral("Direction Angle (°):"),
             "QRLab_AngleCaption");
  PrintLabel(FRelay, QRectF(ColumnTwo + 135, 3 * RowHeight, 100, RowHeight), QString(), "QRLab_Angle");
  SettingsColumns(FRelay, 4.5 * RowHeight);
  for (QObject *part : FRelay->children())
    if (auto *printable = qobject_cast<TQRPrintable *>(part); printable && printable->Geometry.top() >= 4 * RowHeight)
      FRelayLayout[part] = printable->Geometry;

  auto *footer = new TQRBand(rbPageFooter, 20, report);
  PrintLabel(footer, QRectF(0, 2, 150, 16), QLocale().toString(QDate::currentDate(), QLocale::ShortFormat));
  TQRLabel *page = PrintLabel(footer, QRectF(150, 2, 90, 16), QString());
  PrintLabel(footer, QRectF(240, 2, 200, 16), QStringLiteral("Produced on KAVRO Software from"))->Alignment =
      Qt::AlignRight | Qt::AlignVCenter;
  PrintLabel(footer, QRectF(443, 2, 80, 16), QString(), "QRLab_CompanyName");
  for (TQRLabel *label : footer->findChildren<TQRLabel *>())
    label->Font.setPointSize(8);
  footer->BeforePrint = [this, page](TQRBand &, bool &) {
    page->Caption = QStringLiteral("Page number ") + QString::number(QuickRep->QRPrinter()->PageCount() + 1);
  };
}

void TFrm_ProtDevSettingReportPrint::Prepare(TProtDevSettingColl &ADevices, const QString &ADatabaseName,
                                             const QString &AStudyTitle, const QString &ADataStateName,
                                             const QString &ANetworkName) {
  FDevices = &ADevices;
  RepTitle->Caption = GetReportTitle();
  CountRecords();
  const std::pair<const char *, QString> values[] = {{"QRLab_Database", ADatabaseName},
                                                     {"QRLab_NetName", ANetworkName},
                                                     {"QRLab_DSName", ADataStateName},
                                                     {"QRLab_StudyName", AStudyTitle}};
  for (const auto &[name, value] : values)
    LabelOf(FFirstPage, name)->Caption = value;
}

void TFrm_ProtDevSettingReportPrint::CountRecords() { RecordCount = FDevices ? FDevices->Count() : 0; }

void TFrm_ProtDevSettingReportPrint::ResetRecords() {
  CountRecords();
  TKavroReportForm::ResetRecords();
  FLastBusbar.clear();
  FLastCircuit.clear();
  FLevel1 = 1;
  FLevel2 = 1;
}

void TFrm_ProtDevSettingReportPrint::FillRecord() {
  const TProtDevSettingInfo &device = *FDevices->GetItem(CurrentRecord);
  std::vector<TQRBand *> chain;
  if (CurrentRecord == FirstRecord)
    chain.push_back(FFirstPage);
  // A new busbar starts a new circuit too.
  const QString busbar = device.Busbar->ElementName;
  const QString circuit = device.GetCircuitCaption();
  if (chain.size() == 1 || busbar != FLastBusbar) {
    LabelOf(FHeading1, "QRLab_Number")->Caption = QString::number(FLevel1);
    LabelOf(FHeading1, "QRLab_Caption")->Caption = device.Busbar->GetCaption();
    chain.push_back(FHeading1);
    ++FLevel1;
    FLevel2 = 1;
    FLastBusbar = busbar;
    FLastCircuit.clear();
  }
  if (circuit != FLastCircuit || (!chain.empty() && chain.back() == FHeading1)) {
    LabelOf(FHeading2, "QRLab_Number")->Caption = QStringLiteral("%1.%2").arg(FLevel1 - 1).arg(FLevel2);
    LabelOf(FHeading2, "QRLab_Caption")->Caption = circuit;
    chain.push_back(FHeading2);
    ++FLevel2;
    FLastCircuit = circuit;
  }
  FillDeviceBand(device);
  chain.push_back(device.IsRelay() ? FRelay : device.TypeCode == tcSwitch ? FBreaker : FNonRelay);
  for (TQRBand *band : {FFirstPage, FHeading1, FHeading2, FNonRelay, FBreaker, FRelay}) {
    band->Enabled = false;
    band->ParentBand = nullptr;
  }
  TQRBand *parent = FDetail;
  for (TQRBand *band : chain) {
    band->Enabled = true;
    band->ParentBand = parent;
    parent = band;
  }
}

void TFrm_ProtDevSettingReportPrint::FillDeviceBand(const TProtDevSettingInfo &ADevice) {
  TQRBand *band = ADevice.IsRelay() ? FRelay : ADevice.TypeCode == tcSwitch ? FBreaker : FNonRelay;
  LabelOf(band, "QRLab_Description")->Caption = ADevice.GetCaption();
  LabelOf(band, "QRLab_Device")->Caption = ADevice.GetLibraryText();
  if (TQRLabel *rating = LabelOf(band, "QRLab_Rating"))
    rating->Caption = ADevice.RatingText;
  const auto *settings = dynamic_cast<const TProtDevSettingInfo_OCEF *>(&ADevice);
  if (!settings)
    return;
  LabelOf(band, "QRLab_CTRatio")->Caption = settings->CTRatio;
  LabelOf(band, "QRLab_OverCurrent")->Caption = settings->OverCurrentLines;
  LabelOf(band, "QRLab_EarthFault")->Caption = settings->EarthFaultLines;
  if (const auto *breaker = dynamic_cast<const TProtDevSettingInfo_CircuitBreaker *>(&ADevice))
    LabelOf(band, "QRLab_TripUnit")->Caption = breaker->TripUnitName;
  if (const auto *relay = dynamic_cast<const TProtDevSettingInfo_Relay *>(&ADevice)) {
    LabelOf(band, "QRLab_Direction")->Caption = relay->GetDirectionText();
    LabelOf(band, "QRLab_Angle")->Caption = relay->GetAngleText();
    ShowDirectionRow(relay->IsDirectional());
  }
}

void TFrm_ProtDevSettingReportPrint::ShowDirectionRow(bool AShow) {
  for (QObject *part : FRelay->children()) {
    auto *printable = qobject_cast<TQRPrintable *>(part);
    if (!printable)
      continue;
    const double top = FRelayLayout.count(part) ? FRelayLayout[part].top() : printable->Geometry.top();
    if (top >= 3 * RowHeight && top < 4 * RowHeight)
      printable->Enabled = AShow;
    if (FRelayLayout.count(part))
      printable->Geometry = FRelayLayout[part].translated(0, AShow ? 0 : -RowHeight);
  }
  FRelay->Height = FRelayHeight - (AShow ? 0 : RowHeight);
}
