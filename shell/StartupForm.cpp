#include "shell/StartupForm.h"

#include "foundation/MessageTable.h"
#include "foundation/ProgramSettings.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QValidator>
#include <QVBoxLayout>

#include <utility>

namespace {

constexpr int UserDetailsContext = 18000;

// Postcodes are kept in capitals whatever is typed.
class TUpperCaseValidator : public QValidator {
public:
  using QValidator::QValidator;
  State validate(QString &input, int &) const override {
    input = input.toUpper();
    return Acceptable;
  }
};

} // namespace

TStartupForm::TStartupForm(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("StartupForm"));
  const auto label = [this](const char *name) { return NamedLabel(name); };
  const auto edit = [this](const char *name, int maxLength) {
    auto *e = new QLineEdit(this);
    e->setObjectName(QLatin1String(name));
    e->setMaxLength(maxLength);
    return e;
  };
  UserNameLabel = label("UserNameLabel");
  FullNameLabel = label("FullNameLabel");
  PhoneLabel = label("PhoneLabel");
  FaxLabel = label("FaxLabel");
  EMailLabel = label("EMailLabel");
  CoNameLabel = label("CoNameLabel");
  CoAddressLabel = label("CoAddressLabel");
  CoPostcodeLabel = label("CoPostcodeLabel");
  CoCountryLabel = label("CoCountryLabel");
  PromptLabel = label("PromptLabel");
  PromptLabel->setWordWrap(true);
  UserNameEdit = edit("UserNameEdit", 12);
  UserNameEdit->setReadOnly(true);
  FullNameEdit = edit("FullNameEdit", 40);
  PhoneEdit = edit("PhoneEdit", 20);
  FaxEdit = edit("FaxEdit", 20);
  EMailEdit = edit("EMailEdit", 40);
  CoNameEdit = edit("CoNameEdit", 40);
  CoAddress1Edit = edit("CoAddress1Edit", 40);
  CoAddress2Edit = edit("CoAddress2Edit", 40);
  CoAddress3Edit = edit("CoAddress3Edit", 40);
  PostCodeEdit = edit("PostCodeEdit", 20);
  PostCodeEdit->setValidator(new TUpperCaseValidator(PostCodeEdit));
  CountryEdit = edit("CountryEdit", 30);
  OKButton = new QPushButton(QStringLiteral("OK"), this);
  OKButton->setObjectName(QStringLiteral("OKButton"));
  OKButton->setDefault(true);
  CancelButton = new QPushButton(QStringLiteral("Cancel"), this);
  CancelButton->setObjectName(QStringLiteral("CancelButton"));
  connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);

  DetailsPanel = new QWidget(this);
  DetailsGrid = new QGridLayout(DetailsPanel);
  DetailsGrid->setContentsMargins(0, 0, 0, 0);
  // Room for most of a 40-character entry without scrolling it.
  DetailsGrid->setColumnMinimumWidth(1, fontMetrics().averageCharWidth() * 30);
  const std::pair<QLabel *, QLineEdit *> rows[] = {
      {UserNameLabel, UserNameEdit}, {FullNameLabel, FullNameEdit},     {PhoneLabel, PhoneEdit},
      {FaxLabel, FaxEdit},           {EMailLabel, EMailEdit},           {CoNameLabel, CoNameEdit},
      {CoAddressLabel, CoAddress1Edit}, {nullptr, CoAddress2Edit},      {nullptr, CoAddress3Edit},
      {CoPostcodeLabel, PostCodeEdit}, {CoCountryLabel, CountryEdit}};
  int row = 0;
  for (const auto &[caption, field] : rows) {
    if (caption)
      DetailsGrid->addWidget(caption, row, 0);
    DetailsGrid->addWidget(field, row++, 1);
  }
  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(OKButton);
  buttons->addWidget(CancelButton);
  FormLayout = new QVBoxLayout(this);
  FormLayout->addWidget(PromptLabel);
  FormLayout->addWidget(DetailsPanel);
  FormLayout->addLayout(buttons);
}

QLabel *TStartupForm::NamedLabel(const char *name) {
  auto *label = new QLabel(this);
  label->setObjectName(QLatin1String(name));
  // Names and entries from outside are shown as they stand.
  label->setTextFormat(Qt::PlainText);
  return label;
}

void TStartupForm::SetUpUserDetails() {
  const auto text = [](int number) { return GetMessageText(5, UserDetailsContext, number); };
  const std::pair<QLabel *, int> captions[] = {{UserNameLabel, 10}, {FullNameLabel, 11}, {PhoneLabel, 14},
                                               {FaxLabel, 15},      {EMailLabel, 16},    {CoNameLabel, 12},
                                               {CoAddressLabel, 13}, {CoPostcodeLabel, 73}, {CoCountryLabel, 74},
                                               {PromptLabel, 76}};
  for (const auto &[caption, number] : captions)
    caption->setText(text(number));
  setWindowTitle(text(77));
  const std::pair<QLineEdit *, const TShortText *> values[] = {
      {UserNameEdit, &ProgramSettings.UserName},   {FullNameEdit, &ProgramSettings.FullName},
      {PhoneEdit, &ProgramSettings.Telephone},     {FaxEdit, &ProgramSettings.Fax},
      {EMailEdit, &ProgramSettings.EMail},         {CoNameEdit, &ProgramSettings.Company},
      {CoAddress1Edit, &ProgramSettings.Address1}, {CoAddress2Edit, &ProgramSettings.Address2},
      {CoAddress3Edit, &ProgramSettings.Address3}, {PostCodeEdit, &ProgramSettings.Postcode},
      {CountryEdit, &ProgramSettings.Country}};
  for (const auto &[field, value] : values)
    field->setText(value->Text());
}

void TStartupForm::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  if (const QScreen *screen = this->screen()) {
    QRect frame = frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    move(frame.topLeft());
  }
}
