#include "components/reports/FrmPrinter.h"

#include "components/FormStatePersist.h"
#include "platform/reports/PrintSystem.h"

#include <QApplication>
#include <QComboBox>
#include <QFormLayout>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <array>
#include <utility>

namespace {

constexpr int PrinterStateIdle = 3;

// The state reasons that have a status text of their own.
constexpr std::array<std::pair<const char *, const char *>, 5> PrinterReasonTexts{{
    {"media-empty", "Out of Paper"},
    {"media-needed", "Out of Paper"},
    {"warming-up", "Warming Up"},
    {"door-open", "Door Open"},
    {"cover-open", "Door Open"},
}};

// A reason without its severity ("-report", "-warning", "-error").
QString PrinterReasonKeyword(const QString &reason) {
  for (const char *suffix : {"-report", "-warning", "-error"})
    if (reason.endsWith(QLatin1String(suffix)))
      return reason.chopped(static_cast<int>(qstrlen(suffix)));
  return reason;
}

} // namespace

std::optional<QString> PrinterStatusText(const TPrinterAttributes &AAttributes) {
  if (AAttributes.StateReasons.isEmpty())
    return AAttributes.State == PrinterStateIdle ? std::optional<QString>(QStringLiteral("Ready")) : std::nullopt;
  if (AAttributes.StateReasons.size() != 1)
    return std::nullopt;
  const QString keyword = PrinterReasonKeyword(AAttributes.StateReasons.constFirst());
  for (const auto &[reason, text] : PrinterReasonTexts)
    if (keyword == QLatin1String(reason))
      return QString::fromLatin1(text);
  return std::nullopt;
}

TFrm_Printer::TFrm_Printer(QWidget *AOwner) : QDialog(AOwner, Qt::Tool | Qt::WindowCloseButtonHint) {
  setObjectName(QStringLiteral("Frm_Printer"));
  setWindowTitle(QStringLiteral("Select Printer"));
  resize(368, 184);
  Cbo_PrinterName = new QComboBox(this);
  Cbo_PrinterName->setObjectName(QStringLiteral("Cbo_PrinterName"));
  Cbo_PrinterName->setEditable(false);
  auto value = [this](const char *name) {
    auto *label = new QLabel(this);
    label->setObjectName(QLatin1String(name));
    return label;
  };
  Lab_Status = value("Lab_Status");
  Lab_Type = value("Lab_Type");
  Lab_Where = value("Lab_Where");
  Lab_Comment = value("Lab_Comment");
  But_OK = new QPushButton(QStringLiteral("&OK"), this);
  But_OK->setObjectName(QStringLiteral("But_OK"));
  But_OK->setDefault(true);
  But_Cancel = new QPushButton(QStringLiteral("&Cancel"), this);
  But_Cancel->setObjectName(QStringLiteral("But_Cancel"));

  auto *group = new QGroupBox(QStringLiteral("Printer"), this);
  auto *rows = new QFormLayout(group);
  rows->addRow(QStringLiteral("Name:"), Cbo_PrinterName);
  auto *rule = new QFrame(group);
  rule->setFrameShape(QFrame::HLine);
  rows->addRow(rule);
  rows->addRow(QStringLiteral("Status:"), Lab_Status);
  rows->addRow(QStringLiteral("Type:"), Lab_Type);
  rows->addRow(QStringLiteral("Where:"), Lab_Where);
  rows->addRow(QStringLiteral("Comment:"), Lab_Comment);
  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(But_OK);
  buttons->addWidget(But_Cancel);
  auto *layout = new QVBoxLayout(this);
  layout->addWidget(group);
  layout->addLayout(buttons);

  FormStatePersist1 = new TFormStatePersist(this);
  FormStatePersist1->AutoCenterInOwner = true;
  FormStatePersist1->Resize = false;
  FormStatePersist1->AutoPosition = false;
  FormStatePersist1->Loaded();

  FormCreate();
  connect(Cbo_PrinterName, &QComboBox::currentIndexChanged, this, &TFrm_Printer::Cbo_PrinterNameChange);
  connect(But_OK, &QPushButton::clicked, this, &TFrm_Printer::But_OKClick);
  connect(But_Cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TFrm_Printer::FormCreate() {
  FillPrinterList();
  ShowPrinterState();
}

void TFrm_Printer::FillPrinterList() {
  Cbo_PrinterName->clear();
  Cbo_PrinterName->addItems(Printer().Printers());
  Cbo_PrinterName->setCurrentIndex(Printer().PrinterIndex());
}

void TFrm_Printer::ShowPrinterState() {
  const std::optional<TPrinterAttributes> attributes = PrintSystem().Attributes(Cbo_PrinterName->currentText());
  if (!attributes)
    return;
  Lab_Comment->setText(attributes->Info);
  Lab_Where->setText(attributes->Location.trimmed().isEmpty() ? attributes->DeviceUri : attributes->Location);
  Lab_Type->setText(attributes->MakeAndModel);
  if (const std::optional<QString> status = PrinterStatusText(*attributes))
    Lab_Status->setText(*status);
}

void TFrm_Printer::ApplyPrinterChoice() {
  Printer().SetPrinterIndex(Cbo_PrinterName->currentIndex());
  // Chosen again by name, so that the printer's own settings are read afresh.
  Printer().SetPrinter(Printer().PrinterName());
}

void TFrm_Printer::Cbo_PrinterNameChange() { ShowPrinterState(); }

void TFrm_Printer::But_OKClick() {
  ApplyPrinterChoice();
  accept();
}

void ShowSelectPrinter() {
  TFrm_Printer form(QApplication::activeWindow());
  form.exec();
}

bool PrinterSupportsColour() {
  const std::optional<TPrinterAttributes> attributes = PrintSystem().Attributes(Printer().PrinterName());
  return attributes && attributes->ColorModesSupported.contains(QStringLiteral("color"));
}
