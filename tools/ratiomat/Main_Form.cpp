#include "tools/ratiomat/Main_Form.h"

#include "components/FormStatePersist.h"
#include "components/ValidatedEdits.h"
#include "components/viewers/FrmHelpMemo.h"
#include "foundation/MessageBoxes.h"
#include "tools/common/ToolProgram.h"
#include "tools/ratiomat/FrmDataPrint.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTextEdit>
#include <QVBoxLayout>

#include <array>

namespace {

constexpr int HelpMemoWidth = 400;
constexpr int HelpMemoHeight = 140;
const QString ReferenceLine =
    QStringLiteral("For further information, please refer to page 136 of the Electrical Transmission and Distribution "
                   "Reference Book by Westinghouse.");

// The row labels of both impedance groups, by unit entry.
struct TUnitLabels {
  const char *Unit;
  const char *Resistance;
  const char *Reactance;
};
constexpr TUnitLabels UnitLabels[] = {
    {"% on rating", "Resistance (%):", "Reactance (%):"},
    {"pu on rating", "Resistance (pu):", "Reactance (pu):"},
    {"Ohms", "Resistance (Ohms):", "Reactance (Ohms):"},
};

// Each measured impedance's help: its window, heading and explanation by unit entry.
struct TPairHelp {
  const char *Caption;
  const char *Heading;
  std::array<const char *, 3> Explanation;
};
const TPairHelp PairHelp[] = {
    {"Zps Help", "Zps (Primary to Secondary Impedance).",
     {"Zps is the leakage impedance between primary and secondary windings, with the tertiary winding open-circuited, "
      "expressed in percent on the rated MVA and kV of the primary winding.",
      "Zps is the leakage impedance between primary and secondary windings, with the tertiary winding open-circuited, "
      "expressed in per-unit on the rated MVA and kV of the primary winding.",
      "Zps is the leakage impedance between primary and secondary windings as measured in ohms on the primary winding "
      "with the secondary winding short-circuited and the tertiary winding open-circuited."}},
    {"Zpt Help", "Zpt (Primary to Tertiary Impedance).",
     {"Zpt is the leakage impedance between primary and tertiary windings, with the secondary winding open-circuited, "
      "expressed in percent on the rated MVA and kV of the primary winding.",
      "Zpt is the leakage impedance between primary and tertiary windings, with the secondary winding open-circuited, "
      "expressed in per-unit on the rated MVA and kV of the primary winding.",
      "Zpt is the leakage impedance between primary and tertiary windings as measured in ohms on the primary winding "
      "with the tertiary winding short-circuited and the secondary winding open-circuited."}},
    {"Zst Help", "Zst (Secondary to Tertiary Impedance).",
     {"Zst is the leakage impedance between secondary and tertiary windings, with the primary winding open-circuited, "
      "expressed in percent on the rated MVA and kV of the secondary winding.",
      "Zst is the leakage impedance between secondary and tertiary windings, with the primary winding open-circuited, "
      "expressed in per-unit on the rated MVA and kV of the secondary winding.",
      "Zst is the leakage impedance between secondary and tertiary windings as measured in ohms on the secondary "
      "winding with the tertiary winding short-circuited and the primary winding open-circuited."}},
};

TqvFloatEdit *ResultEdit(QWidget *AParent, const char *AName) {
  TqvFloatEdit *edit = BlankableFloatEdit(AParent, AName);
  edit->setReadOnly(true);
  edit->SetAllowNegative(true);
  return edit;
}

QLabel *Heading(QWidget *AParent, const QString &AText) {
  auto *label = new QLabel(AText, AParent);
  QFont font = label->font();
  font.setBold(true);
  font.setUnderline(true);
  label->setFont(font);
  label->setAlignment(Qt::AlignCenter);
  return label;
}

QLabel *NamedLabel(QWidget *AParent, const char *AName) {
  auto *label = new QLabel(AParent);
  label->setObjectName(QLatin1String(AName));
  return label;
}

// A grid of column headings over two rows of three edits, each row behind its label.
QGroupBox *EditGroup(QWidget *AParent, const char *AName, const QString &ATitle, const QList<QWidget *> &AHeadings,
                     QLabel *ARowLabel1, const std::array<TqvFloatEdit *, 3> &ARow1, QLabel *ARowLabel2,
                     const std::array<TqvFloatEdit *, 3> &ARow2) {
  auto *group = new QGroupBox(ATitle, AParent);
  group->setObjectName(QLatin1String(AName));
  auto *grid = new QGridLayout(group);
  for (int c = 0; c < AHeadings.size(); ++c)
    grid->addWidget(AHeadings[c], 0, c + 1);
  grid->addWidget(ARowLabel1, 1, 0);
  grid->addWidget(ARowLabel2, 2, 0);
  for (int c = 0; c < 3; ++c) {
    grid->addWidget(ARow1[size_t(c)], 1, c + 1);
    grid->addWidget(ARow2[size_t(c)], 2, c + 1);
  }
  return group;
}

} // namespace

void CalculateStar(TTransformerRecord &ARec) {
  // Each stored result is single precision; the sums are not.
  const auto star = [k = double(ARec.k)](float &p, float &s, float &t, double ps, double pt, double st) {
    p = float((ps + pt - k * st) / 2);
    s = float((ps + k * st - pt) / 2);
    t = float((pt + k * st - ps) / 2);
  };
  star(ARec.Rp, ARec.Rs, ARec.Rt, ARec.Rps, ARec.Rpt, ARec.Rst);
  star(ARec.Xp, ARec.Xs, ARec.Xt, ARec.Xps, ARec.Xpt, ARec.Xst);
}

TForm_Transformer::TForm_Transformer(QWidget *AParent) : QDialog(AParent) {
  setObjectName(QStringLiteral("Form_Transformer"));
  setWindowTitle(QStringLiteral("3 Winding Transformer Calculator"));
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  auto *unitRow = new QHBoxLayout;
  auto *unitLabel = new QLabel(QStringLiteral("Impedance Units:"), this);
  unitLabel->setObjectName(QStringLiteral("Lab_select"));
  cbo_Units = new QComboBox(this);
  cbo_Units->setObjectName(QStringLiteral("cbo_Units"));
  for (const TUnitLabels &units : UnitLabels)
    cbo_Units->addItem(QLatin1String(units.Unit));
  unitRow->addWidget(unitLabel);
  unitRow->addWidget(cbo_Units, 1);

  But_Help = NamedButton(this, "But_Help", QStringLiteral("&Help"));
  But_Help->setIcon(style()->standardIcon(QStyle::SP_DialogHelpButton));
  PrintButton = NamedButton(this, "PrintButton", QStringLiteral("&Print"));
  PrintButton->setEnabled(false);
  But_Calculate = NamedButton(this, "But_Calculate", QStringLiteral("&Calculate"));
  But_Close = NamedButton(this, "But_Close", QStringLiteral("C&lose"));
  auto *buttons = new QHBoxLayout;
  buttons->addWidget(But_Help);
  buttons->addStretch();
  buttons->addWidget(PrintButton);
  buttons->addWidget(But_Calculate);
  buttons->addWidget(But_Close);

  auto *layout = new QVBoxLayout(this);
  layout->addLayout(unitRow);
  layout->addWidget(MeasuredGroup());
  layout->addWidget(RatingsGroup());
  layout->addWidget(ResultsGroup());
  layout->addLayout(buttons);
  layout->setSizeConstraint(QLayout::SetFixedSize);

  for (TqvFloatEdit *edit : {Ed_Rps, Ed_Rpt, Ed_Rst, Ed_Xps, Ed_Xpt, Ed_Xst, Ed_Prating, Ed_Srating, Ed_Trating, Ed_n1,
                             Ed_n2, Ed_n3})
    edit->installEventFilter(this);
  for (QLabel *image : {Img_HelpZps, Img_HelpZpt, Img_HelpZst})
    image->installEventFilter(this);
  connect(cbo_Units, &QComboBox::currentIndexChanged, this, [this] { cbo_UnitsChange(); });
  connect(But_Calculate, &QPushButton::clicked, this, [this] { But_CalculateClick(); });
  connect(PrintButton, &QPushButton::clicked, this, [this] { PrintButtonClick(); });
  connect(But_Close, &QPushButton::clicked, this, &QDialog::close);
  // The help file is a Windows help file that the editions this system runs on cannot show.
  But_Help->setVisible(false);

  auto *persist = new TFormStatePersist(this);
  persist->Resize = false;
  persist->Loaded();
  cbo_Units->setCurrentIndex(iuPercent);
  cbo_UnitsChange();
}

TForm_Transformer::~TForm_Transformer() = default;

QWidget *TForm_Transformer::MeasuredGroup() {
  QList<QWidget *> headings;
  std::array<QLabel **, 3> images{&Img_HelpZps, &Img_HelpZpt, &Img_HelpZst};
  const char *names[] = {"Img_HelpZps", "Img_HelpZpt", "Img_HelpZst"};
  const QString titles[] = {QStringLiteral("Zps"), QStringLiteral("Zpt"), QStringLiteral("Zst")};
  for (int c = 0; c < 3; ++c) {
    auto *cell = new QWidget(this);
    auto *row = new QHBoxLayout(cell);
    row->setContentsMargins(0, 0, 0, 0);
    row->addStretch();
    row->addWidget(Heading(cell, titles[c]));
    QLabel *image = NamedLabel(cell, names[c]);
    image->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(16, 16));
    image->setCursor(Qt::PointingHandCursor);
    row->addWidget(image);
    row->addStretch();
    *images[size_t(c)] = image;
    headings << cell;
  }
  ImpResLabel = NamedLabel(this, "ImpResLabel");
  ImpReacLabel = NamedLabel(this, "ImpReacLabel");
  Ed_Rps = BlankableFloatEdit(this, "Ed_Rps");
  Ed_Rpt = BlankableFloatEdit(this, "Ed_Rpt");
  Ed_Rst = BlankableFloatEdit(this, "Ed_Rst");
  Ed_Xps = BlankableFloatEdit(this, "Ed_Xps");
  Ed_Xpt = BlankableFloatEdit(this, "Ed_Xpt");
  Ed_Xst = BlankableFloatEdit(this, "Ed_Xst");
  return EditGroup(this, "GroupBox2", QStringLiteral("Measured Impedances"), headings, ImpResLabel,
                   {Ed_Rps, Ed_Rpt, Ed_Rst}, ImpReacLabel, {Ed_Xps, Ed_Xpt, Ed_Xst});
}

QWidget *TForm_Transformer::RatingsGroup() {
  Ed_Prating = BlankableFloatEdit(this, "Ed_Prating");
  Ed_Srating = BlankableFloatEdit(this, "Ed_Srating");
  Ed_Trating = BlankableFloatEdit(this, "Ed_Trating");
  Ed_n1 = BlankableFloatEdit(this, "Ed_n1");
  Ed_n2 = BlankableFloatEdit(this, "Ed_n2");
  Ed_n3 = BlankableFloatEdit(this, "Ed_n3");
  return EditGroup(this, "GroupBox1", QStringLiteral("Enter the rated MVA and kV for each of the windings"),
                   {Heading(this, QStringLiteral("Primary")), Heading(this, QStringLiteral("Secondary")),
                    Heading(this, QStringLiteral("Tertiary"))},
                   new QLabel(QStringLiteral("MVA:"), this), {Ed_Prating, Ed_Srating, Ed_Trating},
                   new QLabel(QStringLiteral("Voltage (kV):"), this), {Ed_n1, Ed_n2, Ed_n3});
}

QWidget *TForm_Transformer::ResultsGroup() {
  CalcResLabel = NamedLabel(this, "CalcResLabel");
  CalcReacLabel = NamedLabel(this, "CalcReacLabel");
  Ed_Rp = ResultEdit(this, "Ed_Rp");
  Ed_Rs = ResultEdit(this, "Ed_Rs");
  Ed_Rt = ResultEdit(this, "Ed_Rt");
  Ed_Xp = ResultEdit(this, "Ed_Xp");
  Ed_Xs = ResultEdit(this, "Ed_Xs");
  Ed_Xt = ResultEdit(this, "Ed_Xt");
  return EditGroup(this, "GroupBox3", QStringLiteral("Calculated Impedances"),
                   {Heading(this, QStringLiteral("Primary")), Heading(this, QStringLiteral("Secondary")),
                    Heading(this, QStringLiteral("Tertiary"))},
                   CalcResLabel, {Ed_Rp, Ed_Rs, Ed_Rt}, CalcReacLabel, {Ed_Xp, Ed_Xs, Ed_Xt});
}

bool TForm_Transformer::eventFilter(QObject *AWatched, QEvent *AEvent) {
  if (AEvent->type() == QEvent::KeyPress && !static_cast<QKeyEvent *>(AEvent)->text().isEmpty() &&
      qobject_cast<TqvFloatEdit *>(AWatched))
    ValidateKeyPress();
  else if (AEvent->type() == QEvent::MouseButtonRelease) {
    const QLabel *images[] = {Img_HelpZps, Img_HelpZpt, Img_HelpZst};
    for (int pair = 0; pair < 3; ++pair)
      if (AWatched == images[pair]) {
        ShowPairHelp(pair);
        return true;
      }
  }
  return QDialog::eventFilter(AWatched, AEvent);
}

void TForm_Transformer::ValidateKeyPress() {
  for (TqvFloatEdit *result : {Ed_Rp, Ed_Rs, Ed_Rt, Ed_Xp, Ed_Xs, Ed_Xt})
    result->SetValue(0);
  PrintButton->setEnabled(false);
}

void TForm_Transformer::cbo_UnitsChange() {
  PrintButton->setEnabled(false);
  const TUnitLabels &labels = UnitLabels[std::clamp(cbo_Units->currentIndex(), 0, 2)];
  ImpResLabel->setText(QLatin1String(labels.Resistance));
  CalcResLabel->setText(QLatin1String(labels.Resistance));
  ImpReacLabel->setText(QLatin1String(labels.Reactance));
  CalcReacLabel->setText(QLatin1String(labels.Reactance));
}

bool TForm_Transformer::Positive(const std::initializer_list<std::pair<TqvFloatEdit *, const char *>> &AChecks) {
  for (const auto &check : AChecks)
    if (check.first->Value() <= 0) {
      ShowInfoMessage(QLatin1String(check.second));
      check.first->setFocus();
      return false;
    }
  return true;
}

bool TForm_Transformer::But_CalculateClick() {
  if (!Positive({{Ed_Prating, "Please specify the primary MVA rating."},
                 {Ed_Srating, "Please specify the secondary MVA rating."},
                 {Ed_Trating, "Please specify the tertiary MVA rating."}}))
    return false;
  // An empty impedance would enter the sums as the edits' blank value.
  const std::pair<TqvFloatEdit *, const char *> measured[] = {
      {Ed_Rps, "primary to secondary resistance"}, {Ed_Rpt, "primary to tertiary resistance"},
      {Ed_Rst, "secondary to tertiary resistance"}, {Ed_Xps, "primary to secondary reactance"},
      {Ed_Xpt, "primary to tertiary reactance"},   {Ed_Xst, "secondary to tertiary reactance"}};
  for (const auto &impedance : measured)
    if (impedance.first->text().trimmed().isEmpty()) {
      ShowInfoMessage(QStringLiteral("Please specify the %1.").arg(QLatin1String(impedance.second)));
      impedance.first->setFocus();
      return false;
    }
  const float sp = float(Ed_Prating->Value()), ss = float(Ed_Srating->Value()), st = float(Ed_Trating->Value());
  FRec.Rps = float(Ed_Rps->Value());
  FRec.Rpt = float(Ed_Rpt->Value());
  FRec.Rst = float(Ed_Rst->Value());
  FRec.Xps = float(Ed_Xps->Value());
  FRec.Xpt = float(Ed_Xpt->Value());
  FRec.Xst = float(Ed_Xst->Value());
  if (cbo_Units->currentIndex() == iuOhms) {
    if (!Positive({{Ed_n1, "Please specify the primary voltage rating."},
                   {Ed_n2, "Please specify the secondary voltage rating."},
                   {Ed_n3, "Please specify the tertiary voltage rating."}}))
      return false;
    // The voltage ratios are intermediate results, not stored: they keep their precision.
    const double vp = float(Ed_n1->Value()), vs = float(Ed_n2->Value()), vt = float(Ed_n3->Value());
    const double b = (vs / vp) * (vs / vp), tertiary = (vt / vp) * (vt / vp);
    FRec.k = float(1 / b);
    CalculateStar(FRec);
    FRec.Rs = float(FRec.Rs * b);
    FRec.Xs = float(FRec.Xs * b);
    FRec.Rt = float(FRec.Rt * tertiary);
    FRec.Xt = float(FRec.Xt * tertiary);
  } else {
    FRec.k = float(double(sp) / ss);
    CalculateStar(FRec);
    ScaleToWindingRatings(sp, ss, st);
  }
  const std::pair<TqvFloatEdit *, float> results[] = {{Ed_Rp, FRec.Rp}, {Ed_Xp, FRec.Xp}, {Ed_Rs, FRec.Rs},
                                                      {Ed_Xs, FRec.Xs}, {Ed_Rt, FRec.Rt}, {Ed_Xt, FRec.Xt}};
  for (const auto &result : results)
    result.first->SetValue(result.second);
  PrintButton->setEnabled(true);
  return true;
}

void TForm_Transformer::ScaleToWindingRatings(float ASp, float ASs, float ASt) {
  const double secondary = double(ASs) / ASp, tertiary = double(ASt) / ASp;
  FRec.Rs = float(FRec.Rs * secondary);
  FRec.Xs = float(FRec.Xs * secondary);
  FRec.Rt = float(FRec.Rt * tertiary);
  FRec.Xt = float(FRec.Xt * tertiary);
}

void TForm_Transformer::PrintButtonClick() {
  ratiomat::TFrm_DataPrint page(*this);
  page.PrepareReport();
  page.Preview();
}

void TForm_Transformer::ShowImpedanceHelp(const QString &ACaption, const QString &AHeading, const QString &AExplanation) {
  TFrm_HelpMemo memo(this);
  memo.Prepare(ACaption, AHeading, false, HelpMemoWidth, HelpMemoHeight);
  for (const QString &line : {QString(), AExplanation, QString(), ReferenceLine})
    memo.Re_Info()->append(line);
  memo.SetTextStyle(AHeading, TFrm_HelpMemo::fsBold);
  memo.SetTextStyle(ReferenceLine, TFrm_HelpMemo::fsItalic);
  memo.exec();
}

void TForm_Transformer::ShowPairHelp(int APair) {
  const TPairHelp &help = PairHelp[APair];
  ShowImpedanceHelp(QLatin1String(help.Caption), QLatin1String(help.Heading),
                    QLatin1String(help.Explanation[size_t(std::clamp(cbo_Units->currentIndex(), 0, 2))]));
}
