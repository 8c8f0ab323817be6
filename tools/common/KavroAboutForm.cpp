#include "tools/common/KavroAboutForm.h"

#include "components/FormStatePersist.h"
#include "components/foundation/ColourConversions.h"
#include "components/qvLabels.h"
#include "foundation/KavroInfo.h"
#include "foundation/ToolColours.h"
#include "foundation/WindowsInfo.h"
#include "office/foundation/FileVersions.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMovie>
#include <QPushButton>
#include <QVBoxLayout>

#include <sys/sysinfo.h>

namespace {

constexpr int LogoWidth = 60, LogoHeight = 24;

quint64 PhysicalMemoryBytes() {
  struct sysinfo info {};
  if (sysinfo(&info) != 0)
    return 0;
  return quint64(info.totalram) * info.mem_unit;
}

} // namespace

TFrm_KavroAbout::TFrm_KavroAbout(QWidget *AOwner) : QDialog(AOwner) {
  setObjectName(QStringLiteral("Frm_KavroAbout"));
  setWindowTitle(QStringLiteral("About KAVRO utility"));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  Image1 = new QLabel(this);
  Image1->setObjectName(QStringLiteral("Image1"));
  Image1->setMinimumSize(LogoWidth, LogoHeight);
  Image1->setAttribute(Qt::WA_TranslucentBackground);
  Label1 = new QLabel(QStringLiteral("Version:"), this);
  Label1->setObjectName(QStringLiteral("Label1"));
  Lab_Version = new QLabel(this);
  Lab_Version->setObjectName(QStringLiteral("Lab_Version"));
  Bevel1 = new QFrame(this);
  Bevel1->setObjectName(QStringLiteral("Bevel1"));
  Bevel1->setFrameShape(QFrame::HLine);
  Bevel1->setFrameShadow(QFrame::Sunken);
  Lab_OS = new TqvEllipsisLabel(this);
  Lab_OS->setObjectName(QStringLiteral("Lab_OS"));
  Lab_OS->SetEllipsisStyle(esEnd);
  Lab_OS->setFixedWidth(318);
  Label3 = new QLabel(QStringLiteral("Memory Available to Windows:"), this);
  Label3->setObjectName(QStringLiteral("Label3"));
  Lab_PhysMem = new QLabel(this);
  Lab_PhysMem->setObjectName(QStringLiteral("Lab_PhysMem"));
  OKButton = new QPushButton(QStringLiteral("OK"), this);
  OKButton->setObjectName(QStringLiteral("OKButton"));
  OKButton->setDefault(true);
  connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);

  FTitleRow = new QHBoxLayout;
  FTitleRow->addWidget(Image1, 0, Qt::AlignTop);
  auto *version = new QHBoxLayout;
  version->addWidget(Label1);
  version->addWidget(Lab_Version, 1);
  auto *memory = new QHBoxLayout;
  memory->addWidget(Label3);
  memory->addWidget(Lab_PhysMem, 1);
  auto *layout = new QVBoxLayout(this);
  layout->addLayout(FTitleRow);
  layout->addLayout(version);
  layout->addWidget(Bevel1);
  layout->addWidget(Lab_OS);
  layout->addLayout(memory);
  layout->addWidget(OKButton, 0, Qt::AlignRight);
  layout->setSizeConstraint(QLayout::SetFixedSize);

  auto *persist = new TFormStatePersist(this);
  persist->AutoCenterInOwner = true;
  persist->Resize = false;
  persist->Loaded();

  LoadLogo();
  ShowSystemInfo();
}

TFrm_KavroAbout::~TFrm_KavroAbout() {
  if (FLogo)
    FLogo->stop();
}

QString TFrm_KavroAbout::LogoFileName() {
  const QString install = TKavroInfo(false).InstallFolder();
  return install.isEmpty() ? QString() : install + QStringLiteral("Kavro.gif");
}

void TFrm_KavroAbout::LoadLogo() {
  const QString file = LogoFileName();
  if (file.isEmpty() || !QFileInfo(file).isFile()) {
    Image1->hide();
    return;
  }
  FLogo = std::make_unique<QMovie>(file);
  // The picture repeats without end, whatever loop count the file asks for.
  connect(FLogo.get(), &QMovie::finished, FLogo.get(), &QMovie::start);
  FLogo->jumpToFrame(0);
  Image1->setFixedSize(FLogo->currentImage().size().expandedTo(QSize(1, 1)));
  Image1->setMovie(FLogo.get());
  FLogo->start();
}

QString TFrm_KavroAbout::MemoryText(quint64 ABytes, const QLocale &ALocale) {
  QLocale grouped = ALocale;
  grouped.setNumberOptions(ALocale.numberOptions() & ~QLocale::OmitGroupSeparator);
  return grouped.toString(ABytes / 1024) + QStringLiteral(" KB");
}

void TFrm_KavroAbout::ShowSystemInfo() {
  const TWindowsInfo system;
  Lab_OS->SetCaption(system.PlatformID() + system.VersionNumber());
  Lab_PhysMem->setText(MemoryText(PhysicalMemoryBytes()));
  Lab_Version->setText(GetFileVersion(QCoreApplication::applicationFilePath()));
}

void TFrm_KavroAbout::MakeTitle(QLabel &ALabel) {
  QFont font(QStringLiteral("Tahoma"));
  font.setPixelSize(21);
  font.setBold(true);
  ALabel.setFont(font);
  QPalette palette = ALabel.palette();
  palette.setColor(QPalette::WindowText, ColourToQColor(GetCorporateColour()));
  ALabel.setPalette(palette);
}
