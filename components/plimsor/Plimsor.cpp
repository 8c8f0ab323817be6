/*
 * Shows a splash window during start-up and a modal dialog of tips. The splash is shared through
 * one guarded pointer: ShowSplashScreen creates or reuses it, and CloseSplashScreen releases it.
 * The two functions that show something do nothing without a QApplication, since widgets cannot
 * exist without one.
 */
#include "components/plimsor/Plimsor.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSplashScreen>
#include <QTextBrowser>
#include <QVBoxLayout>
#include <QPainter>
#include <QPixmap>

namespace {

// QPointer turns null by itself if the window is destroyed elsewhere, so callers can test it
// before each use.
QPointer<QSplashScreen> &Splash() {
  static QPointer<QSplashScreen> splash;
  return splash;
}

QPixmap SplashPicture() {
  QPixmap picture(420, 220);
  picture.fill(QColor(0x1f, 0x3a, 0x5f));
  QPainter p(&picture);
  p.setPen(Qt::white);
  QFont title = p.font();
  title.setPointSize(28);
  title.setBold(true);
  p.setFont(title);
  // The two texts are centred in overlapping parts of the 220 pixel height: the title in 0 to 160,
  // around 80, the line below in 100 to 220, around 160.
  p.drawText(picture.rect().adjusted(0, 0, 0, -60), Qt::AlignCenter, QStringLiteral("KAVRO"));
  QFont line = p.font();
  line.setPointSize(10);
  line.setBold(false);
  p.setFont(line);
  p.drawText(picture.rect().adjusted(0, 100, 0, 0), Qt::AlignCenter,
             QStringLiteral("Power system analysis\nStarting..."));
  return picture;
}

// The tips, one paragraph each, as an engineer meets the program.
const char *const Tips[] = {
    "Open a network from the Database menu: the network database explorer lists its networks and data states.",
    "Drag an element from the element-addition toolbar onto the diagram; release the mouse where it goes.",
    "Each element takes its data from the equipment library: choose its key in the element's data form.",
    "Run a load flow from the Calculate menu; the results appear on the diagram and in the results table.",
    "Keep several data states of one network to compare switching arrangements side by side.",
};

} // namespace

int32_t ShowSplashScreen() {
  // The cast also fails for a plain QCoreApplication, which has no widgets. The result is 0 here
  // too, so the caller need not tell the cases apart.
  if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
    return 0;
  if (!Splash())
    Splash() = new QSplashScreen(SplashPicture());
  Splash()->show();
  // Paints at once, as the event loop may not run while the program is still starting.
  Splash()->repaint();
  return 0;
}

void CloseSplashScreen() {
  // Deletion waits for the event loop, but the pointer is emptied right away, so a later
  // ShowSplashScreen makes a new window.
  if (Splash())
    Splash()->deleteLater();
  Splash() = nullptr;
}

void ShowGettingStartedTips() {
  if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
    return;
  QDialog dialog;
  dialog.setObjectName(QStringLiteral("GettingStartedTips"));
  dialog.setWindowTitle(QStringLiteral("Getting Started"));
  auto *text = new QTextBrowser(&dialog);
  text->setObjectName(QStringLiteral("Tips"));
  QString html = QStringLiteral("<h3>Getting started</h3><ul>");
  // Each tip is escaped, so a character such as < shows as text instead of being read as markup.
  for (const char *tip : Tips)
    html += QStringLiteral("<li>%1</li>").arg(QString::fromUtf8(tip).toHtmlEscaped());
  text->setHtml(html + QStringLiteral("</ul>"));
  auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, &dialog);
  // The Close button has the reject role, so it arrives as rejected, not accepted.
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  auto *layout = new QVBoxLayout(&dialog);
  layout->addWidget(text);
  layout->addWidget(buttons);
  dialog.resize(460, 300);
  dialog.exec();
}
