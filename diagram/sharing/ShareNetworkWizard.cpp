#include "diagram/sharing/ShareNetworkWizard.h"

#include "components/FormStatePersist.h"
#include "components/pictures/qvMetafile.h"
#include "components/qvLabels.h"
#include "components/reports/FrmMail.h"
#include "components/viewers/ManualInterface.h"
#include "diagram/DiagramExport.h"
#include "diagram/MenuCommands.h"
#include "diagram/NetDiagWin.h"
#include "foundation/KavroGlobal.h"
#include "foundation/ProgramSettings.h"
#include "foundation/QelAppRegistry.h"
#include "foundation/Utils.h"
#include "foundation/WindowsInfo.h"
#include "foundation/MessageBoxes.h"
#include "interchange/export/NetExport.h"
#include "interchange/export/NetExportToFile.h"
#include "netdb/KavroZipper.h"
#include "office/foundation/qvRegistry.h"
#include "platform/base/Exception.h"
#include "shell/MainAppWin.h"
#include "shell/StudyEntryPoints.h"
#include "shell/webservices/Digests.h"
#include "shell/webservices/WebServicesClient.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QRegularExpression>
#include <QPushButton>
#include <QRandomGenerator>
#include <QStackedWidget>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace {

constexpr int ThumbnailWidth = 250, ThumbnailHeight = 210;
constexpr int ServiceCodeUnregistered = 5110, ServiceCodeTokenRefused = 5500;
constexpr int ShareManualTopic = 30;
const QString ProductKeyPath = QLatin1String(QelCompanyKey) + QLatin1String(TKavroRegistry::ProductKeyName);

QString Base64Of(const QString &text) {
  TBase64Enc encoder;
  encoder.EncodeText(text);
  return encoder.GetResult();
}

class TMemoStatus : public TExportStatus {
public:
  explicit TMemoStatus(QPlainTextEdit &memo) : FMemo(memo) {}
  void ShowExportStatus(const QString &text) override { FMemo.appendPlainText(text); }

private:
  QPlainTextEdit &FMemo;
};

class TBarProgress : public TExportProgress {
public:
  explicit TBarProgress(QProgressBar &bar) : FBar(bar) {}
  void SetMax(int max) override { FBar.setMaximum(std::max(1, max)); }
  void SetPosition(int position) override { FBar.setValue(position); }

private:
  QProgressBar &FBar;
};

class TDiagramShareSource : public TShareSource {
public:
  explicit TDiagramShareSource(TNetDiagWin &window) : FWindow(window) {}
  QString NetworkName() const override { return FWindow.NetworkName(); }
  QString DataStateName() const override { return FWindow.DataStateName(); }
  QString DatabaseName() const override { return ProgramSettings.NetworkDB; }
  QString DatabaseFolder() const override { return ProgramSettings.NetDBPath; }
  bool HasUnsavedChanges() const override { return FWindow.ChangeFlags() != 0; }
  bool ExportNetworkXml(const QString &fileName, QPlainTextEdit &log, QProgressBar &bar) override {
    TMemoStatus status(log);
    TBarProgress progress(bar);
    TNetExportOptions options;
    options.ShowComplete = false;
    return ExportNetworkToFile(FWindow.NetworkID(), FWindow.DataStateID(), DatabaseName(), DatabaseFolder(), fileName,
                               &status, &progress, options);
  }
  void CopyToMetafile(TqvMetafile &metafile) override { CopyDiagramToMetafile(FWindow, false, metafile); }

private:
  TNetDiagWin &FWindow;
};

QLineEdit *AddEdit(QFormLayout &form, QWidget *page, const char *name, const QString &caption, bool readOnly = false) {
  auto *edit = new QLineEdit(page);
  edit->setObjectName(QLatin1String(name));
  edit->setReadOnly(readOnly);
  form.addRow(caption, edit);
  return edit;
}

} // namespace

std::unique_ptr<TShareSource> DiagramShareSource(TNetDiagWin &window) {
  return std::make_unique<TDiagramShareSource>(window);
}

QRect ThumbnailRect(int width, int height) {
  if (width <= 0 || height <= 0)
    return QRect(0, 0, ThumbnailWidth, ThumbnailHeight);
  // Drawn sizes to the nearest integer, halves to even; offsets with the remainder dropped.
  if (double(ThumbnailWidth) / width >= double(ThumbnailHeight) / height) {
    const int drawn = int(std::nearbyint(double(width) * ThumbnailHeight / height));
    return QRect((ThumbnailWidth - drawn) / 2, 0, drawn, ThumbnailHeight);
  }
  const int drawn = int(std::nearbyint(double(height) * ThumbnailWidth / width));
  return QRect(0, (ThumbnailHeight - drawn) / 2, ThumbnailWidth, drawn);
}

QDateTime UtcToLocalDateTime(const QDateTime &utc) {
  QDateTime asUtc = utc;
  asUtc.setTimeSpec(Qt::UTC);
  return asUtc.toLocalTime();
}

qint32 InstallationNumber() {
  TqvRegistry reg(pkLocalMachine, raAll);
  // Never the product's key made here: the installation makes it.
  if (!reg.KeyExists(ProductKeyPath))
    return qint32(QRandomGenerator::system()->generate());
  reg.SetCurSubKey(ProductKeyPath);
  const QString name = QStringLiteral("Installation Number");
  if (reg.ValueExists(name))
    return reg.ReadInteger(name, 0);
  const qint32 number = qint32(QRandomGenerator::system()->generate());
  reg.WriteInteger(name, number);
  reg.Flush();
  return number;
}

// --- The wizard ------------------------------------------------------------------------------

struct TFrm_ShareNetworkWizard::TWorkFolder {
  QTemporaryDir Dir{QDir::tempPath() + QStringLiteral("/kavro-share-XXXXXX")};
};

TFrm_ShareNetworkWizard::TFrm_ShareNetworkWizard(QWidget *parent)
    : TFrm_KavroWizardForm(parent), FEncoder(std::make_unique<TBase64Enc>()) {
  setObjectName(QStringLiteral("Frm_ShareNetworkWizard"));
  setWindowTitle(QStringLiteral("KAVRO Share My Diagram Wizard"));
  Lab_Step1->setText(QStringLiteral("  Step 1: Welcome"));
  Lab_NavStep1->setText(QStringLiteral("Welcome"));
  Lab_WelcomeTitle->setText(QStringLiteral("Welcome to the KAVRO Share My Diagram Wizard"));
  Lab_WelcomeDescription->setText(
      QStringLiteral("This wizard uploads the single-line diagram of the active window to the diagram-sharing "
                     "service, so that your clients can review its layout and data in a web browser. The network "
                     "and data state are exported with their library keys, zipped and sent with a thumbnail "
                     "picture, your recipients' addresses and a note."));
  Lab_WelcomeDescription->setWordWrap(true);

  Tab_InfoToShare = AddStep(2, QStringLiteral("  Step 2: Information to Share"), QStringLiteral("Information to Share"));
  auto *info = new QFormLayout(Tab_InfoToShare);
  Ed_NetworkName = AddEdit(*info, Tab_InfoToShare, "Ed_NetworkName", QStringLiteral("Name:"), true);
  Ed_DatastateName = AddEdit(*info, Tab_InfoToShare, "Ed_DatastateName", QStringLiteral("Datastate:"), true);
  Ed_CompanyName = AddEdit(*info, Tab_InfoToShare, "Ed_CompanyName", QStringLiteral("Company Name:"));
  Ed_Username = AddEdit(*info, Tab_InfoToShare, "Ed_Username", QStringLiteral("Full Name:"));
  Ed_Email = AddEdit(*info, Tab_InfoToShare, "Ed_Email", QStringLiteral("Email:"));

  Tab_RecipientInfo =
      AddStep(3, QStringLiteral("  Step 3: Recipient Information"), QStringLiteral("Recipient Information"));
  auto *recipients = new QVBoxLayout(Tab_RecipientInfo);
  recipients->addWidget(
      new QLabel(QStringLiteral("Email address for each recipient (use semi-colon to separate addresses)"), Tab_RecipientInfo));
  Ed_ShareEmail = new QLineEdit(Tab_RecipientInfo);
  Ed_ShareEmail->setObjectName(QStringLiteral("Ed_ShareEmail"));
  recipients->addWidget(Ed_ShareEmail);
  recipients->addWidget(new QLabel(
      QStringLiteral("Information you would like displayed to the recipients, alongside the diagram"), Tab_RecipientInfo));
  Mem_WebPageMessage = new QPlainTextEdit(Tab_RecipientInfo);
  Mem_WebPageMessage->setObjectName(QStringLiteral("Mem_WebPageMessage"));
  recipients->addWidget(Mem_WebPageMessage, 1);

  Tab_Export = AddStep(4, QStringLiteral("  Step 4: Export & Upload"), QStringLiteral("Export & Upload"));
  auto *exporting = new QVBoxLayout(Tab_Export);
  Mem_Progress = new QPlainTextEdit(Tab_Export);
  Mem_Progress->setObjectName(QStringLiteral("Mem_Progress"));
  Mem_Progress->setReadOnly(true);
  exporting->addWidget(Mem_Progress, 1);
  ProgressBar1 = new QProgressBar(Tab_Export);
  ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
  ProgressBar1->setRange(0, 4);
  ProgressBar2 = new QProgressBar(Tab_Export);
  ProgressBar2->setObjectName(QStringLiteral("ProgressBar2"));
  ProgressBar2->setRange(0, 5);
  exporting->addWidget(ProgressBar1);
  exporting->addWidget(ProgressBar2);

  Tab_Manage = AddStep(5, QStringLiteral("  Step 5: Manage & Send"), QStringLiteral("Manage & Send"));
  auto *manage = new QVBoxLayout(Tab_Manage);
  Lab_ManageURL = new TqvHyperlinkLabel(Tab_Manage);
  Lab_ManageURL->setObjectName(QStringLiteral("Lab_ManageURL"));
  manage->addWidget(Lab_ManageURL);
  Lab_Notify = new QWidget(Tab_Manage);
  Lab_Notify->setObjectName(QStringLiteral("Lab_Notify"));
  auto *notify = new QHBoxLayout(Lab_Notify);
  notify->setContentsMargins(0, 0, 0, 0);
  notify->addWidget(new QLabel(QStringLiteral("Notify when the diagram is ready:"), Lab_Notify));
  Chk_NotifyMe = new QCheckBox(QStringLiteral("Me"), Lab_Notify);
  Chk_NotifyMe->setObjectName(QStringLiteral("Chk_NotifyMe"));
  Chk_NotifyRecipients = new QCheckBox(QStringLiteral("My recipients"), Lab_Notify);
  Chk_NotifyRecipients->setObjectName(QStringLiteral("Chk_NotifyRecipients"));
  notify->addWidget(Chk_NotifyMe);
  notify->addWidget(Chk_NotifyRecipients);
  notify->addStretch(1);
  manage->addWidget(Lab_Notify);
  But_Email = new QPushButton(QStringLiteral("E-mail Recipients..."), Tab_Manage);
  But_Email->setObjectName(QStringLiteral("But_Email"));
  connect(But_Email, &QPushButton::clicked, this, [this] { But_EmailClick(); });
  manage->addWidget(But_Email, 0, Qt::AlignLeft);
  manage->addStretch(1);

  But_Cancel->setText(QStringLiteral("C&lose"));
  But_Next->setDefault(true);
  But_Manual = new QPushButton(QStringLiteral("&Manual..."), Pan_Footer);
  But_Manual->setObjectName(QStringLiteral("But_Manual"));
  But_Manual->setToolTip(QStringLiteral("View Manual Entry"));
  if (auto *footer = qobject_cast<QBoxLayout *>(Pan_Footer->layout()))
    footer->insertWidget(0, But_Manual);
  connect(But_Manual, &QPushButton::clicked, this, [this] { But_ManualClick(); });
  Tim_AutoExport = new QTimer(this);
  Tim_AutoExport->setObjectName(QStringLiteral("Tim_AutoExport"));
  Tim_AutoExport->setInterval(200);
  Tim_AutoExport->setSingleShot(true);
  connect(Tim_AutoExport, &QTimer::timeout, this, [this] { Tim_AutoExportTimer(); });

  // The service is reached over HTTPS whatever the secure-connection setting says: every call
  // carries the user's identity or token.
  FClient = std::make_unique<TJsonRestClient>(QLatin1String(TKavroRegistry::ProductKeyName));
  const TKavroRegistry settings;
  FClient->MaxTimeoutRetryCount = settings.ShareTimeoutRetryCount();
  FShareServer = settings.ShareDiagramDomainName();
  Ed_CompanyName->setText(ProgramSettings.Company);
  Ed_Username->setText(ProgramSettings.FullName);
  Ed_Email->setText(ProgramSettings.EMail);

  FFormState = new TFormStatePersist(this);
  FFormState->Resize = false;
  FFormState->AutoCenterInOwner = true;
  FFormState->OnSaveExtraData = [this](TFormStatePersist &state) {
    state.WriteValue(QStringLiteral("NotifyMe"), Chk_NotifyMe->isChecked());
    state.WriteValue(QStringLiteral("NotifyRecipients"), Chk_NotifyRecipients->isChecked());
  };
  FFormState->OnRestoreExtraData = [this](TFormStatePersist &state) {
    Chk_NotifyMe->setChecked(state.ReadValue(QStringLiteral("NotifyMe"), true));
    Chk_NotifyRecipients->setChecked(state.ReadValue(QStringLiteral("NotifyRecipients"), true));
  };
  FFormState->Loaded();
  UpdateButtons();
}

TFrm_ShareNetworkWizard::~TFrm_ShareNetworkWizard() = default;

QString TFrm_ShareNetworkWizard::WorkFolder() const { return FWork ? FWork->Dir.path() : QString(); }

bool TFrm_ShareNetworkWizard::Prepare(std::unique_ptr<TShareSource> source, qint32 installationNumber) {
  if (!TWindowsInfo::HasInternetConnection() &&
      !ConfirmYesNo(QStringLiteral("This facility requires an active internet connection and it would appear that you "
                                   "might not have one. Would you like to continue anyway?")))
    return false;
  if (!source) {
    ShowInfoMessage(QStringLiteral("ANetWin must be assigned."));
    return false;
  }
  if (source->HasUnsavedChanges()) {
    ShowInfoMessage(QStringLiteral("Please save your changes before sharing."));
    return false;
  }
  FInstallationNumber = installationNumber;
  FSource = std::move(source);
  Ed_NetworkName->setText(FSource->NetworkName());
  Ed_DatastateName->setText(FSource->DataStateName());
  return true;
}

void TFrm_ShareNetworkWizard::UpdateButtons() {
  TFrm_KavroWizardForm::UpdateButtons();
  if (PCon_Wizard->currentWidget() == Tab_Manage) {
    But_Next->setText(QStringLiteral("Finish"));
    But_Back->setEnabled(false);
  }
}

void TFrm_ShareNetworkWizard::ShowPage(QWidget *page) {
  PCon_Wizard->setCurrentWidget(page);
  if (page == Tab_Manage)
    Tab_ManageShow();
}

void TFrm_ShareNetworkWizard::Log(const QString &line) { Mem_Progress->appendPlainText(line); }

bool TFrm_ShareNetworkWizard::ExecuteBusy() {
  TWaitCursor busy;
  return FClient->Execute();
}

void TFrm_ShareNetworkWizard::ShowCallFailure(const QString &what) {
  ShowErrorMessage(QStringLiteral("Failed to ") + what + QStringLiteral("...\r\n.. ..Error code: ") +
                   QString::number(FClient->GetErrorCode()) + QStringLiteral("\r\n.. ..Error description: ") +
                   FClient->GetErrorDescription());
}

void TFrm_ShareNetworkWizard::StartCall(const QString &script, int verb, const QString &root) {
  THttpRequest &request = FClient->Request();
  request.SetServerName(FShareServer);
  request.SetUseSSL(true);
  request.SetServerScript(script);
  request.SetHttpVerb(THttpVerb(verb));
  request.RootName = root;
}

void TFrm_ShareNetworkWizard::But_NextClick() {
  // A call waits for its answer in an event loop, where the export's timer may fire: the step
  // running is never started again inside itself.
  if (FInStep)
    return;
  FInStep = true;
  struct TStepEnd {
    bool &InStep;
    ~TStepEnd() { InStep = false; }
  } stepEnd{FInStep};
  QWidget *page = PCon_Wizard->currentWidget();
  if (page == Tab_Welcome) {
    ShowPage(Tab_InfoToShare);
    QWidget *focus = But_Next;
    for (QLineEdit *edit : {Ed_CompanyName, Ed_Username, Ed_Email})
      if (edit->text().trimmed().isEmpty()) {
        focus = edit;
        break;
      }
    focus->setFocus();
  } else if (page == Tab_InfoToShare) {
    const std::pair<QLineEdit *, const char *> required[] = {
        {Ed_CompanyName, "Please define your company name."},
        {Ed_Username, "Please define your name."},
        {Ed_Email, "Please define your email address."}};
    for (const auto &[edit, message] : required)
      if (edit->text().trimmed().isEmpty()) {
        ShowInfoMessage(QLatin1String(message));
        edit->setFocus();
        return;
      }
    if (!IsValidEmailAddress(Ed_Email->text().trimmed())) {
      ShowInfoMessage(QStringLiteral("Your email address is incorrectly formatted. Please correct it."));
      Ed_Email->setFocus();
      return;
    }
    if (!Logon())
      return;
    try {
      UploadMetadata();
      if (!FStepOk)
        return;
      bool upload = !FUploaded.isValid();
      if (!upload) {
        const QLocale locale;
        upload = ConfirmYesNo(QStringLiteral("It would appear that the single-line diagram was uploaded on ") +
                              locale.toString(FUploaded.date(), QLocale::ShortFormat) + QStringLiteral(" at ") +
                              locale.toString(FUploaded.time(), QLocale::ShortFormat) + QStringLiteral(". If that is ") +
                              QStringLiteral("not the case or the single-line diagram has since been modified, ") +
                              QStringLiteral("would you like to upload it again?"));
      }
      FNewUpload = upload;
      if (upload) {
        ShowPage(Tab_RecipientInfo);
        Ed_ShareEmail->setFocus();
      } else {
        ShowPage(Tab_Manage);
      }
    } catch (const std::exception &e) {
      ShowAdviseIssueError(QStringLiteral("But_NextClick"), QString(), MessageOf(e));
    }
  } else if (page == Tab_RecipientInfo) {
    const QString recipients = Ed_ShareEmail->text();
    if (recipients.trimmed().isEmpty()) {
      ShowInfoMessage(QStringLiteral("Please define the email address for persons you wish to share the diagram with."));
      Ed_ShareEmail->setFocus();
      return;
    }
    qsizetype from = 0;
    for (const QString &part : recipients.split(QLatin1Char(';'))) {
      const QString address = part.trimmed();
      const qsizetype at = address.isEmpty() ? from : recipients.indexOf(address, from);
      if (!address.isEmpty() && !IsValidEmailAddress(address)) {
        ShowInfoMessage(QStringLiteral("One of the recipient email addresses is incorrectly formatted. Please correct it."));
        Ed_ShareEmail->setFocus();
        Ed_ShareEmail->setSelection(int(at), int(address.size()));
        return;
      }
      from += part.size() + 1;
    }
    if (Mem_WebPageMessage->toPlainText().trimmed().isEmpty()) {
      ShowInfoMessage(QStringLiteral("Please provide the information you would like to appear alongside your diagram."));
      Mem_WebPageMessage->setFocus();
      return;
    }
    ShowPage(Tab_Export);
    Tim_AutoExport->start();
  } else if (page == Tab_Export) {
    Tim_AutoExport->stop();
    ProgressBar1->setValue(0);
    ProgressBar2->setValue(0);
    try {
      RunExport();
      if (FStepOk)
        ShowPage(Tab_Manage);
    } catch (const std::exception &e) {
      Log(QStringLiteral("..FAILED..."));
      Log(QStringLiteral(".. ..") + MessageOf(e));
    }
  } else if (page == Tab_Manage) {
    close();
    return;
  }
  TFrm_KavroWizardForm::But_NextClick();
}

void TFrm_ShareNetworkWizard::Tim_AutoExportTimer() {
  Tim_AutoExport->stop();
  if (PCon_Wizard->currentWidget() == Tab_Export)
    But_NextClick();
}

bool TFrm_ShareNetworkWizard::Logon() {
  Mem_Progress->clear();
  Log(QStringLiteral("Logging In User..."));
  FClient->FailOverAllowed = false;
  StartCall(QStringLiteral("/clientLogon"), int(THttpVerb::Post), QString());
  TqvMD5Digest digest;
  digest.SetFromInteger(FInstallationNumber);
  FClient->AddString(QStringLiteral("serial"), digest.GetBase64Text());
  FClient->AddString(QStringLiteral("user_email"), Base64Of(Ed_Email->text()));
  FClient->AddString(QStringLiteral("user_name"), Base64Of(Ed_Username->text()));
  FClient->AddString(QStringLiteral("company_name"), Base64Of(Ed_CompanyName->text()));
  const bool done = ExecuteBusy();
  if (done) {
    FClient->SetAccessToken(FClient->Response().Authorisation());
    Log(QStringLiteral("..OK..."));
    Log(QStringLiteral(".. ..redirect url: ") + FClient->Response().GetItemAsString(QStringLiteral("url")));
    return true;
  }
  if (FClient->GetErrorCode() == ServiceCodeUnregistered) {
    TFrm_ShareNetworkRegister form(FShareServer, this);
    form.exec();
  } else {
    ShowErrorMessage(QStringLiteral("Failed to login...\r\n.. ..Error code: ") + QString::number(FClient->GetErrorCode()) +
                     QStringLiteral("\r\n.. ..Error description: ") + FClient->GetErrorDescription());
  }
  return false;
}

void TFrm_ShareNetworkWizard::UploadMetadata() {
  Log(QStringLiteral("Uploading Metadata..."));
  StartCall(QStringLiteral("/diagrams"), int(THttpVerb::Post), QStringLiteral("DiagramMetaData"));
  FClient->AddString(QStringLiteral("serial_number"), QString::number(FInstallationNumber));
  FClient->AddString(QStringLiteral("datastate_name"), Ed_DatastateName->text());
  FClient->AddString(QStringLiteral("network_name"), Ed_NetworkName->text());
  FClient->AddString(QStringLiteral("database_name"), FSource->DatabaseName());
  FClient->AddString(QStringLiteral("database_path"), FSource->DatabaseFolder());
  FClient->AddString(QStringLiteral("machine_name"), QSysInfo::machineHostName());
  FClient->AddString(QStringLiteral("windows_username"), TWindowsInfo::GetUserName());
  FClient->AddString(QStringLiteral("user_name"), Ed_Username->text());
  FClient->AddString(QStringLiteral("user_email"), Ed_Email->text());
  const bool done = ExecuteBusy();
  if (!done) {
    ShowCallFailure(QStringLiteral("upload metadata"));
    FStepOk = false;
    return;
  }
  const THttpResponse &answer = FClient->Response();
  FDiagramIdentifier = qint32(answer.GetItemAsInteger(QStringLiteral("diagram_identifier")));
  FDiagramAddress = answer.GetItemAsString(QStringLiteral("url"));
  if (answer.GetItemAsString(QStringLiteral("datetime_uploaded")).trimmed().isEmpty()) {
    FUploaded = QDateTime();
  } else {
    FUploaded = UtcToLocalDateTime(answer.GetItemAsDateTime(QStringLiteral("datetime_uploaded")));
    Mem_WebPageMessage->setPlainText(answer.GetItemAsString(QStringLiteral("note")));
    Ed_ShareEmail->setText(answer.GetItemAsString(QStringLiteral("recipient_emails")).replace(QLatin1Char(';'), QStringLiteral("; ")));
  }
  FStepOk = true;
  Log(QStringLiteral("..OK..."));
  Log(QStringLiteral(".. ..diagram url = ") + FDiagramAddress);
  ProgressBar2->setValue(ProgressBar2->value() + 1);
}

void TFrm_ShareNetworkWizard::RunExport() {
  if (!FStepOk)
    return;
  FWork = std::make_unique<TWorkFolder>();
  if (!FWork->Dir.isValid())
    throw Exception(QStringLiteral("A temporary folder for the files to send could not be made."));
  const QString base = QDir(FWork->Dir.path()).filePath(QString::number(FDiagramIdentifier));
  const QString xml = base + QStringLiteral(".xml"), libXml = base + QStringLiteral("_lib.xml"),
                zip = base + QStringLiteral(".zip"), libZip = base + QStringLiteral("_lib.zip"),
                png = base + QStringLiteral(".png");

  if (!FSource->ExportNetworkXml(xml, *Mem_Progress, *ProgressBar1))
    FStepOk = false;
  if (!FStepOk)
    return;
  ProgressBar2->setValue(ProgressBar2->value() + 1);

  Log(QStringLiteral("Creating Thumbnail..."));
  TqvMetafile metafile;
  FSource->CopyToMetafile(metafile);
  QImage thumbnail(ThumbnailWidth, ThumbnailHeight, QImage::Format_RGB32);
  thumbnail.fill(Qt::white);
  {
    QPainter canvas(&thumbnail);
    canvas.setRenderHint(QPainter::SmoothPixmapTransform);
    metafile.Draw(canvas, ThumbnailRect(metafile.Width(), metafile.Height()));
  }
  if (!thumbnail.save(png, "PNG"))
    throw Exception(QStringLiteral("The thumbnail could not be written to ") + png);
  Log(QStringLiteral("..Done"));
  ProgressBar2->setValue(ProgressBar2->value() + 1);

  for (const auto &[file, archive, description] :
       {std::tuple{xml, zip, QStringLiteral("Single-line diagram")}, std::tuple{libXml, libZip, QStringLiteral("Library")}}) {
    if (!FStepOk)
      return;
    Log(QStringLiteral("Zipping ") + description + QStringLiteral("..."));
    try {
      TZipperView view;
      view.Progress = [this](int percent) { ProgressBar1->setValue(percent * ProgressBar1->maximum() / 100); };
      TKavroZipper zipper(archive, false, view, true);
      if (zipper.ZipFiles({file})) {
        Log(QStringLiteral("..Done"));
        ProgressBar2->setValue(ProgressBar2->value() + 1);
      } else {
        Log(QStringLiteral("..FAILED:") + (zipper.FailedItems + zipper.FailedFiles).join(QLatin1Char('\n')));
        // Nothing is sent without its archive.
        FStepOk = false;
      }
    } catch (const std::exception &e) {
      Log(QStringLiteral("..") + MessageOf(e));
      FStepOk = false;
    }
  }
  if (!FStepOk)
    return;
  FEncoder->EncodeFile(zip);
  const QString network = FEncoder->GetResult();
  FEncoder->EncodeFile(libZip);
  const QString library = FEncoder->GetResult();
  FEncoder->EncodeFile(png);
  const QString picture = FEncoder->GetResult();
  const auto send = [&] {
    Log(QStringLiteral("Uploading XML..."));
    StartCall(QStringLiteral("/diagrams/") + QString::number(FDiagramIdentifier), int(THttpVerb::Put),
              QStringLiteral("DiagramMetaData"));
    FClient->AddString(QStringLiteral("recipient_emails"), Ed_ShareEmail->text());
    FClient->AddString(QStringLiteral("note"), Mem_WebPageMessage->toPlainText());
    FClient->AddString(QStringLiteral("xml_network"), network);
    FClient->AddString(QStringLiteral("xml_library"), library);
    FClient->AddString(QStringLiteral("diagram_thumbnail"), picture);
    return ExecuteBusy();
  };
  const auto failed = [this] {
    Log(QStringLiteral("..FAILED..."));
    Log(QStringLiteral(".. ..Error code: ") + QString::number(FClient->GetErrorCode()));
    Log(QStringLiteral(".. ..Error description: ") + FClient->GetErrorDescription());
    FStepOk = false;
  };
  bool sent = send();
  if (!sent) {
    const bool refused = FClient->GetErrorCode() == ServiceCodeTokenRefused;
    failed();
    if (!refused)
      return;
    if (!RefreshToken()) {
      failed();
      return;
    }
    sent = send();
    if (!sent) {
      failed();
      return;
    }
  }
  FDiagramAddress = FClient->Response().GetItemAsString(QStringLiteral("url"));
  Log(QStringLiteral("..OK..."));
  Log(QStringLiteral(".. ..diagram url = ") + FDiagramAddress);
  ProgressBar2->setValue(ProgressBar2->value() + 1);
  FStepOk = true;
}

bool TFrm_ShareNetworkWizard::RefreshToken() {
  Log(QStringLiteral("Refreshing JWT..."));
  StartCall(QStringLiteral("/clientRefresh"), int(THttpVerb::Post), QString());
  const bool done = ExecuteBusy();
  if (done) {
    FClient->SetAccessToken(FClient->Response().Authorisation());
    Log(QStringLiteral("..OK..."));
  }
  return done;
}

void TFrm_ShareNetworkWizard::Tab_ManageShow() {
  Lab_ManageURL->SetLinkType(FClient->Request().UseSSL() ? ltHttps : ltHttp);
  QString address = FDiagramAddress;
  address.remove(QRegularExpression(QStringLiteral("^https?://"), QRegularExpression::CaseInsensitiveOption));
  Lab_ManageURL->SetLink(address + QStringLiteral("/edit"));
  Lab_Notify->setVisible(FNewUpload);
  Chk_NotifyMe->setVisible(FNewUpload);
  Chk_NotifyRecipients->setVisible(FNewUpload);
}

void TFrm_ShareNetworkWizard::FormClose() {
  if (FClosed)
    return;
  FClosed = true;
  QWidget *page = PCon_Wizard->currentWidget();
  if (page == Tab_Manage) {
    if (!FNewUpload || !(Chk_NotifyMe->isChecked() || Chk_NotifyRecipients->isChecked()))
      return;
    const int flag = (Chk_NotifyMe->isChecked() ? 1 : 0) + (Chk_NotifyRecipients->isChecked() ? 2 : 0);
    StartCall(QStringLiteral("/diagrams/notify"), int(THttpVerb::Post), QString());
    FClient->AddString(QStringLiteral("diagram_identifier"), QString::number(FDiagramIdentifier));
    FClient->AddString(QStringLiteral("notification_flag"), QString::number(flag));
    const bool done = ExecuteBusy();
    if (!done)
      ShowCallFailure(QStringLiteral("set notification"));
  } else if (page == Tab_RecipientInfo) {
    StartCall(QStringLiteral("/diagrams/") + QString::number(FDiagramIdentifier), int(THttpVerb::Delete), QString());
    const bool done = ExecuteBusy();
    if (!done)
      ShowCallFailure(QStringLiteral("cancel operation"));
  }
}

void TFrm_ShareNetworkWizard::closeEvent(QCloseEvent *event) {
  FormClose();
  TFrm_KavroWizardForm::closeEvent(event);
}

void TFrm_ShareNetworkWizard::done(int result) {
  FormClose();
  // The files sent go with the wizard.
  FWork.reset();
  TFrm_KavroWizardForm::done(result);
}

void TFrm_ShareNetworkWizard::But_EmailClick() {
  ShowMailForm(QStringLiteral("Send E-mail to Recipients"), Ed_ShareEmail->text(), QStringLiteral("KAVRO Model"),
               QStringLiteral("Dear Client\r\n\r\nWe have shared an KAVRO single-line diagram with you, which "
                              "illustrates the layout of our model and enables you to review the data we have "
                              "employed. You can access the diagram at this URL...") +
                   FDiagramAddress + QStringLiteral("\r\n\r\n") +
                   QStringLiteral("Please do not hesitate to contact us with your comments about our model."),
               QString(), false, this);
}

void TFrm_ShareNetworkWizard::But_ManualClick() {
  try {
    TManualInterface(QLatin1String(TKavroRegistry::ProductKeyName)).ShowManualPage(ShareManualTopic);
  } catch (const std::exception &e) {
    ShowAdviseIssueError(QStringLiteral("But_ManualClick"), QString(), MessageOf(e));
  }
}

// --- The registration form -------------------------------------------------------------------

TFrm_ShareNetworkRegister::TFrm_ShareNetworkRegister(const QString &shareServer, QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("Frm_ShareNetworkRegister"));
  setWindowTitle(QStringLiteral("Share My Diagram Registration"));
  auto *layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(QStringLiteral("Our server does not recognise your email address."), this));
  layout->addWidget(new QLabel(QStringLiteral("If you have not used this service before, please register at..."), this));
  Lab_ShareRegistration = new TqvHyperlinkLabel(this);
  Lab_ShareRegistration->setObjectName(QStringLiteral("Lab_ShareRegistration"));
  Lab_ShareRegistration->SetLinkType(ltHttps);
  Lab_ShareRegistration->SetLink(shareServer + QStringLiteral("/register"));
  connect(Lab_ShareRegistration, &TqvHyperlinkLabel::clicked, this, &QDialog::accept);
  layout->addWidget(Lab_ShareRegistration);
  auto *forgotten = new QLabel(QStringLiteral("If you have used this service before, but have forgotten your login email "
                                              "address, please contact KAVRO support..."),
                               this);
  forgotten->setWordWrap(true);
  layout->addWidget(forgotten);
  Lab_email = new TqvHyperlinkLabel(this);
  Lab_email->setObjectName(QStringLiteral("Lab_email"));
  Lab_email->SetLinkType(ltMailTo);
  Lab_email->SetLink(QLatin1String(SupportEmailAddress));
  layout->addWidget(Lab_email);
  auto *close = new QPushButton(QStringLiteral("C&lose"), this);
  connect(close, &QPushButton::clicked, this, &QDialog::reject);
  layout->addWidget(close, 0, Qt::AlignRight);
  auto *state = new TFormStatePersist(this);
  state->AutoCenterInOwner = true;
  state->Loaded();
}

// --- Installed into the program --------------------------------------------------------------

void InstallShareWizard(TMainAppWin &main) {
  const auto run = [&main](TNetDiagWin *window) {
    TFrm_ShareNetworkWizard wizard(&main);
    if (wizard.Prepare(window ? DiagramShareSource(*window) : nullptr, InstallationNumber()))
      wizard.exec();
  };
  SetStudyEntryPoint(QStringLiteral("ShareUpload"),
                     [run](TShellDiagramWindow &window, int, int) { run(dynamic_cast<TNetDiagWin *>(&window)); });
  RegisterMenuCommand(QStringLiteral("ShareUploadClick"), [run](TNetDiagWin &window, int) { run(&window); });
  RegisterMenuCommand(QStringLiteral("ShareManageClick"),
                      [&main](TNetDiagWin &, int) { main.RunCommand(QStringLiteral("m_1_172")); });
}
