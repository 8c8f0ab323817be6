#include "shell/webservices/VersionCheck.h"

#include "components/qvLabels.h"
#include "foundation/ImpObj.h"
#include "foundation/KavroInfo.h"
#include "foundation/MessageBoxes.h"
#include "foundation/MessageTable.h"
#include "foundation/QelAppRegistry.h"
#include "office/foundation/KavroMonitor.h"
#include "platform/base/Exception.h"
#include "shell/MainAppWin.h"
#include "shell/webservices/WebServicesClient.h"

#include <QApplication>
#include <QCheckBox>
#include <QDate>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

namespace {

constexpr int UpdateCheckContext = 18004;
constexpr int UpToDateMessage = 2;
constexpr int CheckFailedMessage = 3;

QDate DateOfDays(double days) { return QDate(1899, 12, 30).addDays(qint64(days)); }

// A failed check: said in a manual one; the next automatic one a day later.
void CheckFailed(TUpdateCheck &schedule, bool manual) {
  if (manual)
    ShowInfoMessage(GetMessageText(2, UpdateCheckContext, CheckFailedMessage));
  schedule.SetDateLastRun(schedule.DateLastRun() + 1);
  schedule.Save();
}

} // namespace

QString GetCurrentVersionText(const QString &ownVersion, const QStringList &arguments) {
  for (qsizetype i = 0; i + 1 < arguments.size(); ++i)
    if (arguments[i].compare(QLatin1String("/testvn"), Qt::CaseInsensitive) == 0 ||
        arguments[i].compare(QLatin1String("-testvn"), Qt::CaseInsensitive) == 0)
      return arguments[i + 1];
  return ownVersion;
}

void CheckForUpdate(TKavroInfo &info, bool manual, const QStringList &arguments,
                    const std::function<void()> &openDownloads) {
  TKavroMonitor &monitor = KavroMonitor();
  monitor.StartSection(QStringLiteral("CheckForUpdate"));
  struct TEnd {
    ~TEnd() { KavroMonitor().EndSection(); }
  } end;
  TUpdateCheck &schedule = info.GetUpdateCheck();
  schedule.UpdateNextCheckDate();
  const double today = TUpdateCheck::Today();
  monitor.SendInteger(QStringLiteral("Check Interval"), schedule.Interval(), WebTraceLevel);
  monitor.SendDate(QStringLiteral("Date Today"), DateOfDays(today), WebTraceLevel);
  monitor.SendDate(QStringLiteral("Date Last Check"), DateOfDays(schedule.DateLastRun()), WebTraceLevel);
  monitor.SendDate(QStringLiteral("Date Next Check"), DateOfDays(schedule.NextCheckDate()), WebTraceLevel);
  if (!manual && !(schedule.Enabled() && schedule.NextCheckDate() <= today))
    return;

  QString latest;
  try {
    TXmlRpcClient client(info.GetRegKeyName());
    client.SetMethodName(QStringLiteral("GetLatestVersionInfo"));
    if (!client.Execute()) {
      CheckFailed(schedule, manual);
      return;
    }
    latest = client.Response().GetItemAsString(QStringLiteral("VersionNo"));
  } catch (const std::exception &e) {
    monitor.SendString(QStringLiteral("The check failed: ") + MessageOf(e), WebTraceLevel);
    CheckFailed(schedule, manual);
    return;
  }
  QString reason;
  if (!ValidateVersionNumber(latest, reason)) {
    // Said in either mode; the schedule stays, so the next start asks again.
    ShowInfoMessage(QStringLiteral("Invalid Version No: ") + reason);
    return;
  }

  if (CompareVersionNumbers(GetCurrentVersionText(info.VersionNumber(), arguments), latest) < 0) {
    TFrm_CheckForUpdate window(schedule, info.ReleaseNoteServer(), openDownloads, QApplication::activeWindow());
    window.Chk_CheckForUpdates->setChecked(schedule.Enabled());
    window.ShowVersion(latest);
    window.exec();
  } else if (manual) {
    ShowInfoMessage(GetMessageText(2, UpdateCheckContext, UpToDateMessage));
  }
  schedule.SetDateLastRun(today);
  schedule.Save();
}

// --- The update window ------------------------------------------------------------------------

TFrm_CheckForUpdate::TFrm_CheckForUpdate(TUpdateCheck &schedule, const QString &releaseNoteServer,
                                         std::function<void()> openDownloads, QWidget *parent)
    : QDialog(parent, Qt::Tool), FSchedule(schedule), FReleaseNoteServer(releaseNoteServer),
      FOpenDownloads(std::move(openDownloads)) {
  setObjectName(QStringLiteral("Frm_CheckForUpdate"));
  setWindowTitle(QStringLiteral("KAVRO Update Available"));
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 8);

  auto *header = new QWidget(this);
  header->setObjectName(QStringLiteral("Pan_Header"));
  header->setAutoFillBackground(true);
  QPalette white = header->palette();
  white.setColor(QPalette::Window, Qt::white);
  white.setColor(QPalette::WindowText, Qt::black);
  header->setPalette(white);
  auto *headerLayout = new QHBoxLayout(header);
  auto *icon = new QLabel(header);
  icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32));
  headerLayout->addWidget(icon);
  Lab_V1 = new QLabel(QStringLiteral("KAVRO x.y.z Available"), header);
  Lab_V1->setObjectName(QStringLiteral("Lab_V1"));
  QFont bold = Lab_V1->font();
  bold.setBold(true);
  bold.setPixelSize(16);
  Lab_V1->setFont(bold);
  headerLayout->addWidget(Lab_V1, 1);
  layout->addWidget(header);

  auto *body = new QVBoxLayout;
  body->setContentsMargins(12, 8, 12, 0);
  Lab_V2 = new QLabel(QStringLiteral("We are pleased to advise you that the latest version of KAVRO (x.y.z) is now "
                                     "available for download from the"),
                      this);
  Lab_V2->setObjectName(QStringLiteral("Lab_V2"));
  Lab_V2->setWordWrap(true);
  body->addWidget(Lab_V2);
  Lab_OpenDownloadPage = new QLabel(QStringLiteral("KAVRO User Site"), this);
  Lab_OpenDownloadPage->setObjectName(QStringLiteral("Lab_OpenDownloadPage"));
  QFont underlined = Lab_OpenDownloadPage->font();
  underlined.setUnderline(true);
  Lab_OpenDownloadPage->setFont(underlined);
  QPalette blue = Lab_OpenDownloadPage->palette();
  blue.setColor(QPalette::WindowText, Qt::blue);
  Lab_OpenDownloadPage->setPalette(blue);
  Lab_OpenDownloadPage->setCursor(Qt::PointingHandCursor);
  Lab_OpenDownloadPage->installEventFilter(this);
  body->addWidget(Lab_OpenDownloadPage);
  Label2 = new QLabel(QStringLiteral("Find out what's new in this release (and all previous versions) via our"), this);
  Label2->setObjectName(QStringLiteral("Label2"));
  Label2->setWordWrap(true);
  body->addWidget(Label2);
  Lab_ReleaseNote = new TqvHyperlinkLabel(this);
  Lab_ReleaseNote->setObjectName(QStringLiteral("Lab_ReleaseNote"));
  Lab_ReleaseNote->SetLinkType(ltHttps);
  Lab_ReleaseNote->SetCaptionSameAsLink(false);
  Lab_ReleaseNote->setText(QStringLiteral("Release Notes Service"));
  body->addWidget(Lab_ReleaseNote);
  Chk_CheckForUpdates = new QCheckBox(QStringLiteral("Automatically check for updates."), this);
  Chk_CheckForUpdates->setObjectName(QStringLiteral("Chk_CheckForUpdates"));
  connect(Chk_CheckForUpdates, &QCheckBox::clicked, this, [this] { Chk_CheckForUpdatesClick(); });
  body->addSpacing(8);
  body->addWidget(Chk_CheckForUpdates);
  auto *buttons = new QHBoxLayout;
  buttons->addStretch(1);
  auto *close = new QPushButton(QStringLiteral("&Close"), this);
  close->setObjectName(QStringLiteral("But_Close"));
  close->setDefault(true);
  connect(close, &QPushButton::clicked, this, &QDialog::accept);
  buttons->addWidget(close);
  body->addLayout(buttons);
  layout->addLayout(body);
  setMinimumWidth(380);
}

void TFrm_CheckForUpdate::ShowVersion(const QString &latest) {
  for (QLabel *label : {Lab_V1, Lab_V2})
    label->setText(label->text().replace(QLatin1String("x.y.z"), latest));
}

void TFrm_CheckForUpdate::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  FormShow();
  if (const QScreen *screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());
}

bool TFrm_CheckForUpdate::eventFilter(QObject *watched, QEvent *event) {
  if (watched == Lab_OpenDownloadPage && event->type() == QEvent::MouseButtonRelease) {
    Lab_OpenDownloadPageClick();
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

void TFrm_CheckForUpdate::FormShow() { Lab_ReleaseNote->SetLink(FReleaseNoteServer); }

void TFrm_CheckForUpdate::Lab_OpenDownloadPageClick() {
  if (FOpenDownloads)
    FOpenDownloads();
}

// Kept at once; written with the schedule when the check ends.
void TFrm_CheckForUpdate::Chk_CheckForUpdatesClick() { FSchedule.SetEnabled(Chk_CheckForUpdates->isChecked()); }

// --- Installed into the main window ----------------------------------------------------------

void InstallVersionCheck(TMainAppWin &main) {
  const auto check = [&main](bool manual) {
    CheckForUpdate(main.GetKavroInfo(), manual, QCoreApplication::arguments(),
                   [&main] { main.RunCommand(QStringLiteral("m_9_67")); });
  };
  main.HandOvers.CheckForUpdate = [check](int how) { check(how == 1); };
  main.SetQueuedActionHandler(2, [check](TMainAppWin &) { check(false); });
}
