#include "blox/About.h"

#include "blox/FrmEULA.h"
#include "components/qvLabels.h"
#include "foundation/KavroGlobal.h"
#include "foundation/KavroInfo.h"
#include "foundation/Utils.h"

#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The program's picture: three blocks joined by signal lines, as a model is drawn.
QPixmap ProgramPicture() {
  QPixmap picture(96, 96);
  picture.fill(Qt::white);
  QPainter painter(&picture);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(Qt::black, 2));
  painter.drawLine(30, 28, 66, 28);
  painter.drawLine(48, 28, 48, 62);
  painter.setBrush(QColor(0, 157, 166));
  painter.drawRect(8, 16, 22, 24);
  painter.drawRect(66, 16, 22, 24);
  painter.setBrush(QColor(230, 160, 40));
  painter.drawRect(36, 62, 24, 24);
  return picture;
}

// A label that opens something when clicked, drawn as a link.
class TClickLabel : public QLabel {
public:
  TClickLabel(const QString &AText, std::function<void()> AOnClick, QWidget *AParent)
      : QLabel(AText, AParent), FOnClick(std::move(AOnClick)) {
    setCursor(Qt::PointingHandCursor);
    QFont f = font();
    f.setUnderline(true);
    setFont(f);
    QPalette p = palette();
    p.setColor(QPalette::WindowText, Qt::blue);
    setPalette(p);
  }

protected:
  void mouseReleaseEvent(QMouseEvent *AEvent) override {
    if (AEvent->button() == Qt::LeftButton && rect().contains(AEvent->position().toPoint()))
      FOnClick();
  }

private:
  std::function<void()> FOnClick;
};

TqvHyperlinkLabel *WebLink(const QString &AName, const QString &AAddress, QWidget *AParent) {
  auto *link = new TqvHyperlinkLabel(AParent);
  link->setObjectName(AName);
  link->SetLink(QString(AAddress).remove(QStringLiteral("https://")));
  link->SetLinkType(ltHttps);
  return link;
}

} // namespace

QString MakerUpdatesAddress() { return QString::fromLatin1(MakerWebAddress) + QStringLiteral("updates/"); }

TfrmAbout::TfrmAbout(QWidget *AOwner) : QDialog(AOwner), FInfo(std::make_unique<TKavroInfo>(true)) {
  setObjectName(QStringLiteral("frmAbout"));
  setWindowTitle(QStringLiteral("About KAVRO Blox"));
  setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

  auto *picturePanel = new QFrame(this);
  picturePanel->setObjectName(QStringLiteral("Pnl_Picture"));
  picturePanel->setFrameStyle(QFrame::Box | QFrame::Plain);
  picturePanel->setLineWidth(1);
  picturePanel->setAutoFillBackground(true);
  QPalette white = picturePanel->palette();
  white.setColor(QPalette::Window, Qt::white);
  picturePanel->setPalette(white);
  Img_Program = new QLabel(picturePanel);
  Img_Program->setObjectName(QStringLiteral("Img_Program"));
  Img_Program->setPixmap(ProgramPicture());
  Img_Program->setAlignment(Qt::AlignHCenter);
  Lab_Version = new QLabel(QStringLiteral("Version: ") + FInfo->VersionNumbers().Blox.left(10), picturePanel);
  Lab_Version->setObjectName(QStringLiteral("Lab_Version"));
  Lab_Version->setAlignment(Qt::AlignCenter);
  Lab_Version->setAutoFillBackground(true);
  QPalette accent = Lab_Version->palette();
  accent.setColor(QPalette::Window, accent.color(QPalette::Highlight));
  accent.setColor(QPalette::WindowText, accent.color(QPalette::HighlightedText));
  Lab_Version->setPalette(accent);
  auto *pictureLayout = new QVBoxLayout(picturePanel);
  pictureLayout->addWidget(Img_Program);
  pictureLayout->addStretch();
  pictureLayout->addWidget(Lab_Version);

  auto *legal = new QGroupBox(this);
  Lab_Legal = new QLabel(FInfo->Copyright(), legal);
  Lab_Legal->setObjectName(QStringLiteral("Lab_Legal"));
  Lab_Legal->setWordWrap(true);
  auto *refer = new QLabel(QStringLiteral("Refer to the End-User Licence Agreement for terms of use..."), legal);
  Lab_ViewLicence = new TClickLabel(QStringLiteral("View the Software Licence Agreement"),
                                    [this] { Lab_ViewLicenceClick(); }, legal);
  Lab_ViewLicence->setObjectName(QStringLiteral("Lab_ViewLicence"));
  auto *legalLayout = new QVBoxLayout(legal);
  for (QLabel *label : {Lab_Legal, refer, Lab_ViewLicence}) {
    label->setAlignment(Qt::AlignHCenter);
    legalLayout->addWidget(label);
  }

  auto *web = new QGroupBox(this);
  Lnk_Web = WebLink(QStringLiteral("Lnk_Web"), QString::fromLatin1(MakerWebAddress), web);
  Lnk_Updates = WebLink(QStringLiteral("Lnk_Updates"), MakerUpdatesAddress(), web);
  auto *webLayout = new QVBoxLayout(web);
  webLayout->addWidget(new QLabel(QStringLiteral("Visit KAVRO on the World Wide Web..."), web));
  webLayout->addWidget(Lnk_Web);
  webLayout->addWidget(new QLabel(QStringLiteral("Download the latest KAVRO update from..."), web));
  webLayout->addWidget(Lnk_Updates);

  But_Close = new QPushButton(QStringLiteral("&Close"), this);
  But_Close->setObjectName(QStringLiteral("But_Close"));
  connect(But_Close, &QPushButton::clicked, this, &QDialog::accept);
  auto *right = new QVBoxLayout;
  right->addWidget(legal);
  right->addWidget(web);
  right->addWidget(But_Close, 0, Qt::AlignRight);
  auto *layout = new QHBoxLayout(this);
  layout->addWidget(picturePanel);
  layout->addLayout(right);
}

TfrmAbout::~TfrmAbout() = default;

void TfrmAbout::Lab_ViewLicenceClick() {
  // Before Kavro has registered the installation, the installation data folder's own.
  const QString folder = FInfo->ConfigurationFolder();
  ShowLicenceAgreement(this, folder.isEmpty() ? GetConfigurationFolder() : folder);
}
