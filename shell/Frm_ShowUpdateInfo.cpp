/*
 * Shows a notice about the installed update, with buttons for the release notes and e-mail, and
 * remembers whether to show it again. The constructor builds the window, reads the version and
 * loads the stored choice into the check box; ShowUpdateInformation then uses that box to decide
 * whether to run the dialog at all. Each showing refreshes the caption and centres the window, and
 * a one-time timer brings it to the front. The choice is written back only through the Close
 * button.
 */
#include "shell/Frm_ShowUpdateInfo.h"

#include "foundation/KavroGlobal.h"
#include "foundation/KavroInfo.h"
#include "foundation/QelAppRegistry.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The constructor reads and But_CloseClick writes the choice under this one name, so the two
// cannot drift apart.
const QString ShowUpdateInfoValue = QStringLiteral("ShowUpdateInfo");

} // namespace

TFrm_ShowUpdateInfo::TFrm_ShowUpdateInfo(TCommands commands, QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("Frm_ShowUpdateInfo"));
  setWindowTitle(QStringLiteral("KAVRO Update Information"));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
  Lab_UpdateVersion = new QLabel(this);
  Lab_UpdateVersion->setObjectName(QStringLiteral("Lab_UpdateVersion"));
  QFont big = Lab_UpdateVersion->font();
  big.setPointSize(big.pointSize() + 4);
  big.setBold(true);
  Lab_UpdateVersion->setFont(big);
  auto *text = new QLabel(QStringLiteral("This version of KAVRO brings new features and corrections. The release note "
                                         "lists them; please read it before working on networks saved by an earlier "
                                         "version. Questions and reports are welcome by e-mail."),
                          this);
  text->setWordWrap(true);
  Lab_Email = new QLabel(this);
  Lab_Email->setObjectName(QStringLiteral("Lab_Email"));
  // Both %1 markers are filled by the single arg call, giving the link target and the visible text
  // the same address.
  Lab_Email->setText(QStringLiteral("<a href=\"mailto:%1\">%1</a>").arg(QLatin1String(SupportEmailAddress)));
  Lab_Email->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
  Lab_Movie1 = new QLabel(QStringLiteral("A short film shows what is new."), this);
  Lab_Movie2 = new QLabel(QStringLiteral("(not available for this version)"), this);
  Chk_ShowAgain = new QCheckBox(QStringLiteral("Show this message the next time KAVRO is started."), this);
  Chk_ShowAgain->setObjectName(QStringLiteral("Chk_ShowAgain"));
  But_Close = new QPushButton(QStringLiteral("Close"), this);
  But_Close->setObjectName(QStringLiteral("But_Close"));
  But_Close->setDefault(true);
  But_ReleaseNote = new QPushButton(QStringLiteral("View Release Note..."), this);
  But_ReleaseNote->setObjectName(QStringLiteral("But_ReleaseNote"));
  But_Email = new QPushButton(QStringLiteral("E-Mail KAVRO Team..."), this);
  But_Email->setObjectName(QStringLiteral("But_Email"));
  But_Movie = new QPushButton(QStringLiteral("View Movie..."), this);
  But_Movie->setObjectName(QStringLiteral("But_Movie"));
  But_Movie->setEnabled(false);
  Timer1 = new QTimer(this);
  Timer1->setObjectName(QStringLiteral("Timer1"));
  Timer1->setInterval(500);

  auto *buttons = new QHBoxLayout;
  buttons->addWidget(But_ReleaseNote);
  buttons->addWidget(But_Email);
  buttons->addWidget(But_Movie);
  buttons->addStretch();
  buttons->addWidget(But_Close);
  auto *layout = new QVBoxLayout(this);
  layout->addWidget(Lab_UpdateVersion);
  layout->addWidget(text);
  layout->addWidget(Lab_Email);
  layout->addWidget(Lab_Movie1);
  layout->addWidget(Lab_Movie2);
  layout->addWidget(Chk_ShowAgain);
  layout->addLayout(buttons);

  connect(But_Close, &QPushButton::clicked, this, [this] { But_CloseClick(); });
  // The lambda holds its own copy of the command, so it does not depend on the constructor's
  // parameter. An empty command makes the button do nothing.
  connect(But_ReleaseNote, &QPushButton::clicked, this, [c = commands.ReleaseNotes] {
    if (c)
      c();
  });
  connect(But_Email, &QPushButton::clicked, this, [c = commands.Email] {
    if (c)
      c();
  });
  // QLabel emits linkActivated rather than opening the link itself, as external opening is not
  // switched on, so the link runs the same command as the e-mail button.
  connect(Lab_Email, &QLabel::linkActivated, this, [c = commands.Email] {
    if (c)
      c();
  });
  connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });

  const TKavroInfo info(true);
  FVersion = info.VersionNumber();
  FBuild = info.BuildNumber();
  // Must happen in the constructor, because ShowUpdateInformation looks at the box before the
  // dialog is ever shown.
  Chk_ShowAgain->setChecked(TKavroRegistry().ReadBoolean(ShowUpdateInfoValue, false));
  Timer1->start();
}

QString TFrm_ShowUpdateInfo::UpdateCaption(const QString &version, const QString &build) {
  QString caption = (QStringLiteral("KAVRO Update ") + version).left(23);
  if (!build.isEmpty())
    caption += QStringLiteral(" build ") + build;
  return caption;
}

void TFrm_ShowUpdateInfo::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  FormShow();
}

void TFrm_ShowUpdateInfo::FormShow() {
  But_Movie->setEnabled(false);
  Lab_Movie1->setEnabled(false);
  Lab_Movie2->setEnabled(false);
  Lab_UpdateVersion->setText(UpdateCaption(FVersion, FBuild));
  // Subtracting half the window's size puts its middle on the middle of the free screen area. On a
  // free area of 1920 by 1040 at the origin, a 400 by 200 window moves to (959 - 199, 519 - 99),
  // which is (760, 420).
  if (const QScreen *screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());
}

// Leaving the dialog another way, such as with Escape, does not pass here and keeps the stored
// choice.
void TFrm_ShowUpdateInfo::But_CloseClick() {
  TKavroRegistry().WriteBool(ShowUpdateInfoValue, Chk_ShowAgain->isChecked());
  accept();
}

// Windows that keep themselves in front (the splash screen) would hide the form.
void TFrm_ShowUpdateInfo::Timer1Timer() {
  // A QTimer repeats by default; stopping it makes this happen once, so the form does not keep
  // taking the focus from other windows.
  Timer1->stop();
  raise();
  activateWindow();
}

// The form is built even when it will not be shown, since its constructor is what reads the stored
// choice. With the box unchecked the function returns without showing anything.
void ShowUpdateInformation(TFrm_ShowUpdateInfo::TCommands commands) {
  TFrm_ShowUpdateInfo form(std::move(commands));
  if (form.Chk_ShowAgain->isChecked())
    form.exec();
}
