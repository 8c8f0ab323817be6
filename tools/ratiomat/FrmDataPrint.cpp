#include "tools/ratiomat/FrmDataPrint.h"

#include "components/ValidatedEdits.h"
#include "platform/reports/QuickRep.h"
#include "tools/ratiomat/Main_Form.h"

#include <QComboBox>

namespace ratiomat {

namespace {

constexpr double PointsPerMm = 72 / 25.4;
constexpr double PageMarginMm = 10;
constexpr double RowHeight = 16;
constexpr double CaptionX = 20, FirstValueX = 170, SecondValueX = 300, ValueWidth = 120;

// The column headings of the impedances by unit entry.
struct TUnitHeadings {
  const char *Resistance;
  const char *Reactance;
};
constexpr TUnitHeadings UnitHeadings[] = {
    {"Resistance (%)", "Reactance (%)"}, {"Resistance (pu)", "Reactance (pu)"}, {"Resistance (Ohms)", "Reactance (Ohms)"}};

TQRLabel *Label(TQRBand *ABand, double AX, double AY, double AWidth, const QString &ACaption, bool ABold = false,
                const char *AName = nullptr, int APoints = 10) {
  auto *label = new TQRLabel(ABand);
  label->Geometry = QRectF(AX, AY, AWidth, RowHeight);
  label->Caption = ACaption;
  label->Font = QFont(QStringLiteral("Arial"), APoints);
  label->Font.setBold(ABold);
  if (AName)
    label->setObjectName(QLatin1String(AName));
  return label;
}

} // namespace

TFrm_DataPrint::TFrm_DataPrint(const TForm_Transformer &AWindow, QWidget *AOwner)
    : TKavroReportForm(AOwner), FWindow(AWindow) {
  setObjectName(QStringLiteral("Frm_DataPrint"));
  auto *report = new TQuickRep(this);
  const double margin = PageMarginMm * PointsPerMm;
  report->Margins = QMarginsF(margin, margin, margin, margin);
  const double width = report->PageRect().width();

  auto *header = new TQRBand(rbPageHeader, 30, report);
  TQRLabel *title = Label(header, 0, 0, width, QStringLiteral("Three Winding Transformer Impedance Values"), true,
                          "QRLab_RepTitle", 12);
  title->Alignment = Qt::AlignCenter;
  title->Geometry.setHeight(22);

  auto *detail = new TQRBand(rbDetail, 20 * RowHeight, report);
  double y = 0;
  Label(detail, 0, y, 110, QStringLiteral("Impedance Units:"));
  ImpUnits = Label(detail, 110, y, 200, QString(), false, "ImpUnits");
  y += 2 * RowHeight;
  // A section: its title, its two column headings and three rows of captions and values.
  const auto section = [&](const QString &ATitle, TQRLabel *&AFirst, TQRLabel *&ASecond, const char *AFirstName,
                           const char *ASecondName, const QStringList &ARows, std::array<TQRLabel *, 6> &AValues,
                           const std::array<const char *, 6> &ANames) {
    Label(detail, 0, y, 200, ATitle, true);
    y += RowHeight;
    AFirst = Label(detail, FirstValueX, y, ValueWidth, QString(), true, AFirstName);
    ASecond = Label(detail, SecondValueX, y, ValueWidth, QString(), true, ASecondName);
    y += RowHeight;
    for (int row = 0; row < 3; ++row) {
      Label(detail, CaptionX, y, FirstValueX - CaptionX, ARows[row]);
      AValues[size_t(2 * row)] = Label(detail, FirstValueX, y, ValueWidth, QString(), false, ANames[size_t(2 * row)]);
      AValues[size_t(2 * row + 1)] =
          Label(detail, SecondValueX, y, ValueWidth, QString(), false, ANames[size_t(2 * row + 1)]);
      y += RowHeight;
    }
    y += RowHeight;
  };
  const QStringList pairs{QStringLiteral("Primary to Secondary:"), QStringLiteral("Primary to Tertiary:"),
                          QStringLiteral("Secondary to Tertiary:")};
  const QStringList windings{QStringLiteral("Primary:"), QStringLiteral("Secondary:"), QStringLiteral("Tertiary:")};
  section(QStringLiteral("Measured Impedances:"), ResLabel, Reaclabel, "ResLabel", "Reaclabel", pairs, Measured,
          {"Pri_Sec_Res", "Pri_Sec_Reac", "Pri_Ter_Res", "Pri_Ter_Reac", "Sec_Ter_Res", "Sec_Ter_Reac"});
  TQRLabel *mva = nullptr, *kv = nullptr;
  section(QStringLiteral("Winding Ratings:"), mva, kv, nullptr, nullptr, windings, Ratings,
          {"Pri_MVA", "Pri_kV", "Sec_MVA", "Sec_kV", "Ter_MVA", "Ter_kV"});
  mva->Caption = QStringLiteral("MVA");
  kv->Caption = QStringLiteral("Voltage (kV)");
  section(QStringLiteral("Calculated Impedances:"), ResLabel1, ReacLabel1, "ResLabel1", "ReacLabel1", windings,
          Calculated,
          {"Pri_Sec_Res1", "Pri_Sec_Reac1", "Pri_Ter_Res1", "Pri_Ter_Reac1", "Sec_Ter_Res1", "Sec_Ter_Reac1"});
  detail->Height = y;

  auto *footer = new TQRBand(rbPageFooter, 34, report);
  Label(footer, width - 200, 0, 200, QStringLiteral("Produced on KAVRO Software from"), false, nullptr, 8)->Alignment =
      Qt::AlignRight | Qt::AlignVCenter;
  Label(footer, width - 200, RowHeight, 200, QString(), false, "QRLab_CompanyName", 8)->Alignment =
      Qt::AlignRight | Qt::AlignVCenter;
  FormCreate();
}

void TFrm_DataPrint::PrepareReport() { CountRecords(); }

void TFrm_DataPrint::CountRecords() { RecordCount = 1; }

void TFrm_DataPrint::FillRecord() {
  const int unit = std::clamp(FWindow.cbo_Units->currentIndex(), 0, 2);
  ImpUnits->Caption = FWindow.cbo_Units->itemText(unit);
  ResLabel->Caption = ResLabel1->Caption = QLatin1String(UnitHeadings[unit].Resistance);
  Reaclabel->Caption = ReacLabel1->Caption = QLatin1String(UnitHeadings[unit].Reactance);
  const auto copy = [](std::array<TQRLabel *, 6> &ALabels, const std::array<const TqvFloatEdit *, 6> &AEdits) {
    for (size_t i = 0; i < ALabels.size(); ++i)
      ALabels[i]->Caption = AEdits[i]->text();
  };
  const TForm_Transformer &w = FWindow;
  copy(Measured, {w.Ed_Rps, w.Ed_Xps, w.Ed_Rpt, w.Ed_Xpt, w.Ed_Rst, w.Ed_Xst});
  copy(Ratings, {w.Ed_Prating, w.Ed_n1, w.Ed_Srating, w.Ed_n2, w.Ed_Trating, w.Ed_n3});
  copy(Calculated, {w.Ed_Rp, w.Ed_Xp, w.Ed_Rs, w.Ed_Xs, w.Ed_Rt, w.Ed_Xt});
}

} // namespace ratiomat
