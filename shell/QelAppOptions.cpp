#include "shell/QelAppOptions.h"

#include "components/FormStatePersist.h"
#include "components/pictures/qvImagePanel.h"
#include "components/foundation/zrNavigationPane.h"
#include "foundation/MessageBoxes.h"
#include "foundation/Utils.h"

#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

QLineEdit *Edit(QWidget *owner, const char *name, int limit) {
  auto *edit = new QLineEdit(owner);
  edit->setObjectName(QLatin1String(name));
  edit->setMaxLength(limit);
  return edit;
}

// What the phone and fax edits take, and what the name and e-mail edits take.
void AcceptOnly(QLineEdit *edit, const char *pattern) {
  edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QLatin1String(pattern)), edit));
}
constexpr const char *PhoneCharacters = "[0-9 ()+]*";
constexpr const char *NameCharacters = "[A-Za-z0-9 +\\-.@_]*";

} // namespace

TFrm_QelAppOptions::TFrm_QelAppOptions(QWidget *owner) : QDialog(owner) {
  setObjectName(QStringLiteral("Frm_QelAppOptions"));
  setWindowTitle(QStringLiteral("Options"));
  NavigationPane = new TzrNavigationPane(this);
  NavigationPane->SetTitleCaption(QStringLiteral("Options"));
  NavigationPane->ButtonEndColourMouseOver = 0xF7D18C;
  NavigationPane->ButtonStartColourSelected = 0xEFA721;
  NavigationPane->ButtonEndColourSelected = 0xFBE6BD;
  NavigationPane->setFixedWidth(170);
  HeaderPanel = new TzrHeaderPanel(this);
  PageControl1 = new QTabWidget(this);
  PageControl1->setObjectName(QStringLiteral("PageControl1"));
  OKButton = new QPushButton(QStringLiteral("&OK"), this);
  OKButton->setObjectName(QStringLiteral("OKButton"));
  CancelButton = new QPushButton(QStringLiteral("&Cancel"), this);
  CancelButton->setObjectName(QStringLiteral("CancelButton"));

  Tab_UserDetails = AddPage("Tab_UserDetails", QStringLiteral("User"));
  UserNameEdit = Edit(Tab_UserDetails, "UserNameEdit", 12);
  UserNameEdit->setEnabled(false);
  FullNameEdit = Edit(Tab_UserDetails, "FullNameEdit", 40);
  PhoneEdit = Edit(Tab_UserDetails, "PhoneEdit", 20);
  FaxEdit = Edit(Tab_UserDetails, "FaxEdit", 20);
  EMailEdit = Edit(Tab_UserDetails, "EMailEdit", 40);
  for (QLineEdit *edit : {PhoneEdit, FaxEdit})
    AcceptOnly(edit, PhoneCharacters);
  for (QLineEdit *edit : {UserNameEdit, FullNameEdit, EMailEdit})
    AcceptOnly(edit, NameCharacters);
  auto *userGroup = new QGroupBox(QStringLiteral("User Details"), Tab_UserDetails);
  auto *userForm = new QFormLayout(userGroup);
  userForm->addRow(QStringLiteral("User Name:"), UserNameEdit);
  userForm->addRow(QStringLiteral("Full Name:"), FullNameEdit);
  userForm->addRow(QStringLiteral("Phone:"), PhoneEdit);
  userForm->addRow(QStringLiteral("Fax:"), FaxEdit);
  userForm->addRow(QStringLiteral("E-mail:"), EMailEdit);
  static_cast<QVBoxLayout *>(Tab_UserDetails->layout())->addWidget(userGroup);

  Tab_CompanyDetails = AddPage("Tab_CompanyDetails", QStringLiteral("Company Details"));
  CompanyGroup = new QGroupBox(QStringLiteral("Company Details"), Tab_CompanyDetails);
  CoNameEdit = Edit(CompanyGroup, "CoNameEdit", 40);
  CoAddress1Edit = Edit(CompanyGroup, "CoAddress1Edit", 40);
  CoAddress2Edit = Edit(CompanyGroup, "CoAddress2Edit", 40);
  CoAddress3Edit = Edit(CompanyGroup, "CoAddress3Edit", 40);
  PostCodeEdit = Edit(CompanyGroup, "PostCodeEdit", 20);
  connect(PostCodeEdit, &QLineEdit::textEdited, PostCodeEdit, [this](const QString &text) {
    const int at = PostCodeEdit->cursorPosition();
    PostCodeEdit->setText(text.toUpper());
    PostCodeEdit->setCursorPosition(at);
  });
  CountryEdit = Edit(CompanyGroup, "CountryEdit", 30);
  ImagePanel = new TqvImagePanel(CompanyGroup);
  ImagePanel->setMinimumHeight(60);
  But_SelectLogo = new QPushButton(QStringLiteral("Select..."), CompanyGroup);
  But_SelectLogo->setObjectName(QStringLiteral("But_SelectLogo"));
  But_ClearLogo = new QPushButton(QStringLiteral("Clear"), CompanyGroup);
  But_ClearLogo->setObjectName(QStringLiteral("But_ClearLogo"));
  auto *companyForm = new QFormLayout(CompanyGroup);
  companyForm->addRow(QStringLiteral("Name:"), CoNameEdit);
  companyForm->addRow(QStringLiteral("Address:"), CoAddress1Edit);
  companyForm->addRow(QString(), CoAddress2Edit);
  companyForm->addRow(QString(), CoAddress3Edit);
  companyForm->addRow(QStringLiteral("Post Code:"), PostCodeEdit);
  companyForm->addRow(QStringLiteral("Country:"), CountryEdit);
  auto *logoRow = new QHBoxLayout;
  logoRow->addWidget(ImagePanel, 1);
  auto *logoButtons = new QVBoxLayout;
  logoButtons->addWidget(But_SelectLogo);
  logoButtons->addWidget(But_ClearLogo);
  logoButtons->addStretch();
  logoRow->addLayout(logoButtons);
  companyForm->addRow(QStringLiteral("Logo:"), logoRow);
  static_cast<QVBoxLayout *>(Tab_CompanyDetails->layout())->addWidget(CompanyGroup);

  auto *right = new QVBoxLayout;
  right->addWidget(HeaderPanel);
  right->addWidget(PageControl1, 1);
  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(OKButton);
  buttons->addWidget(CancelButton);
  right->addLayout(buttons);
  auto *layout = new QHBoxLayout(this);
  layout->addWidget(NavigationPane);
  layout->addLayout(right, 1);

  connect(OKButton, &QPushButton::clicked, this, [this] { OKButtonClick(); });
  connect(CancelButton, &QPushButton::clicked, this, [this] { CancelButtonClick(); });
  connect(But_SelectLogo, &QPushButton::clicked, this, [this] { But_SelectLogoClick(); });
  connect(But_ClearLogo, &QPushButton::clicked, this, [this] { But_ClearLogoClick(); });

  FormStatePersist1 = new TFormStatePersist(this);
  FormStatePersist1->SectionName = QStringLiteral("QelAppOptions");
  FormStatePersist1->OnRestoreExtraData = [this](TFormStatePersist &persist) {
    FLastButtonSelected = persist.ReadValue(QStringLiteral("LastButtonSelected"), 0);
  };
  FormStatePersist1->OnSaveExtraData = [this](TFormStatePersist &persist) {
    persist.WriteValue(QStringLiteral("LastButtonSelected"), NavigationPane->SelectedIndex());
  };
  FormStatePersist1->Loaded();
  resize(760, 520);
}

QWidget *TFrm_QelAppOptions::AddPage(const char *name, const QString &caption) {
  auto *page = new QWidget;
  page->setObjectName(QLatin1String(name));
  new QVBoxLayout(page);
  PageControl1->addTab(page, caption);
  return page;
}

void TFrm_QelAppOptions::LoadOptions() {
  LoadUserDetails();
  LoadCompanyDetails();
  LoadSettings();
  UpdateControlStates();
  for (int i = 0; i < PageControl1->count(); ++i)
    static_cast<QVBoxLayout *>(PageControl1->widget(i)->layout())->addStretch();
  NavigationPane->SetHeaderPanel(HeaderPanel);
  NavigationPane->SetPageControl(PageControl1);
}

void TFrm_QelAppOptions::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  if (TzrNavigationButton *button = NavigationPane->GetButton(FLastButtonSelected))
    NavigationPane->SelectButton(button);
}

bool TFrm_QelAppOptions::ValidateSettings() {
  const QString address = EMailEdit->text().trimmed();
  if (address.isEmpty() || IsValidEmailAddress(address))
    return true;
  PageControl1->setCurrentWidget(Tab_UserDetails);
  ShowErrorMessage(QStringLiteral("Please define a valid email address."));
  EMailEdit->setFocus();
  return false;
}

void TFrm_QelAppOptions::OKButtonClick() {
  if (!ValidateSettings())
    return;
  SaveSettings();
  accept();
}

void TFrm_QelAppOptions::CancelButtonClick() { reject(); }

void TFrm_QelAppOptions::But_SelectLogoClick() {
  const QString file = QFileDialog::getOpenFileName(this, QStringLiteral("Select the company logo"), QString(),
                                                    QStringLiteral("Pictures (*.png *.jpg *.jpeg *.bmp)"));
  if (file.isEmpty())
    return;
  QImageReader reader(file);
  const QImage picture = reader.read();
  if (picture.isNull()) {
    ShowErrorMessage(QStringLiteral("The picture could not be read: ") + reader.errorString());
    return;
  }
  ImagePanel->SetPicture(picture);
}

void TFrm_QelAppOptions::But_ClearLogoClick() { ImagePanel->Clear(); }
