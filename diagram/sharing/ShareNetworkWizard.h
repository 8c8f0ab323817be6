#pragma once

// Share My Diagram: the diagram of a window, exported as network XML with its library XML,
// zipped and sent with a thumbnail, the recipients and a note to the maker's diagram-sharing
// service, which answers with the diagram's address and keeps one record per diagram.

#include "library/wizard/KavroWizardForm.h"

#include <QDateTime>
#include <QRect>
#include <QString>

#include <memory>

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QTimer;
class TBase64Enc;
class TFormStatePersist;
class TJsonRestClient;
class TMainAppWin;
class TNetDiagWin;
class TqvHyperlinkLabel;
class TqvMetafile;

// What the wizard shares: a diagram window's network and data state, as the export and the
// picture copy reach them.
class TShareSource {
public:
  virtual ~TShareSource() = default;
  virtual QString NetworkName() const = 0;
  virtual QString DataStateName() const = 0;
  virtual QString DatabaseName() const = 0;
  virtual QString DatabaseFolder() const = 0;
  virtual bool HasUnsavedChanges() const = 0;
  // Writes the network XML to the file and the library XML beside it ("_lib.xml"), telling
  // the log and the bar what it does; false or a failure when it could not.
  virtual bool ExportNetworkXml(const QString &fileName, QPlainTextEdit &log, QProgressBar &bar) = 0;
  virtual void CopyToMetafile(TqvMetafile &metafile) = 0;
};

// The source of a diagram window.
std::unique_ptr<TShareSource> DiagramShareSource(TNetDiagWin &window);

// Where a drawing of the size is drawn in the 250 × 210 thumbnail: fitted keeping its
// proportions and centred, sizes rounded half to even.
QRect ThumbnailRect(int width, int height);
// The local time of a UTC time, by the time-zone rules in force now.
QDateTime UtcToLocalDateTime(const QDateTime &utc);

class TFrm_ShareNetworkWizard : public TFrm_KavroWizardForm {
  Q_OBJECT
public:
  explicit TFrm_ShareNetworkWizard(QWidget *parent = nullptr);
  ~TFrm_ShareNetworkWizard() override;

  // True when the wizard may be shown for the source.
  bool Prepare(std::unique_ptr<TShareSource> source, qint32 installationNumber);

  QWidget *Tab_InfoToShare;
  QWidget *Tab_RecipientInfo;
  QWidget *Tab_Export;
  QWidget *Tab_Manage;
  QLineEdit *Ed_NetworkName;
  QLineEdit *Ed_DatastateName;
  QLineEdit *Ed_CompanyName;
  QLineEdit *Ed_Username;
  QLineEdit *Ed_Email;
  QLineEdit *Ed_ShareEmail;
  QPlainTextEdit *Mem_WebPageMessage;
  QPlainTextEdit *Mem_Progress;
  QProgressBar *ProgressBar1;
  QProgressBar *ProgressBar2;
  TqvHyperlinkLabel *Lab_ManageURL;
  QWidget *Lab_Notify;
  QCheckBox *Chk_NotifyMe;
  QCheckBox *Chk_NotifyRecipients;
  QPushButton *But_Email;
  QPushButton *But_Manual;
  QTimer *Tim_AutoExport;

  void UpdateButtons() override;
  void But_NextClick() override;
  TJsonRestClient &Client() { return *FClient; }
  qint32 DiagramIdentifier() const { return FDiagramIdentifier; }
  const QString &DiagramAddress() const { return FDiagramAddress; }
  bool NewUpload() const { return FNewUpload; }
  // The temporary folder of the files sent, removed when the wizard goes.
  QString WorkFolder() const;

protected:
  void closeEvent(QCloseEvent *event) override;
  void done(int result) override;

private:
  bool Logon();
  void UploadMetadata();
  void RunExport();
  void UploadFiles();
  void SendFiles();
  bool RefreshToken();
  void Tab_ManageShow();
  void FormClose();
  void But_EmailClick();
  void But_ManualClick();
  void Tim_AutoExportTimer();
  void ShowPage(QWidget *page);
  void Log(const QString &line);
  // "Failed to …", the code and the description, in an error box.
  void ShowCallFailure(const QString &what);
  void StartCall(const QString &script, int verb, const QString &root);
  // The call, with the hourglass while it blocks the window.
  bool ExecuteBusy();

  std::unique_ptr<TShareSource> FSource;
  std::unique_ptr<TJsonRestClient> FClient;
  std::unique_ptr<TBase64Enc> FEncoder;
  TFormStatePersist *FFormState = nullptr;
  qint32 FInstallationNumber = 0;
  qint32 FDiagramIdentifier = 0;
  QString FDiagramAddress;
  QDateTime FUploaded;
  bool FStepOk = false;
  bool FNewUpload = false;
  bool FClosed = false;
  bool FInStep = false;
  QString FShareServer;
  struct TWorkFolder;
  std::unique_ptr<TWorkFolder> FWork;
};

// Our server does not know the address given.
class TFrm_ShareNetworkRegister : public QDialog {
  Q_OBJECT
public:
  TFrm_ShareNetworkRegister(const QString &shareServer, QWidget *parent = nullptr);
  TqvHyperlinkLabel *Lab_ShareRegistration;
  TqvHyperlinkLabel *Lab_email;
};

// The installation's number, made when first asked for and kept in the machine's settings.
qint32 InstallationNumber();
// File > Share and the diagram's Share items.
void InstallShareWizard(TMainAppWin &main);
