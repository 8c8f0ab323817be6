#include "components/viewers/Frm_HTMLViewer.h"

#include "components/FormStatePersist.h"

#include <QAction>
#include <QFileInfo>
#include <QMenuBar>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QStatusBar>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>

namespace {

const QString ToolbarValue = QStringLiteral("TbarVisible");

} // namespace

THtmlBrowser::THtmlBrowser(QWidget *AParent) : QTextBrowser(AParent) {
  setOpenLinks(false);
  setOpenExternalLinks(false);
  connect(this, &QTextBrowser::anchorClicked, this, &THtmlBrowser::FollowLink);
}

bool THtmlBrowser::IsLocal(const QUrl &AUrl) {
  const QString scheme = AUrl.scheme().toLower();
  return scheme.isEmpty() || scheme == QLatin1String("file") || scheme == QLatin1String("qrc") ||
         scheme == QLatin1String("data");
}

QVariant THtmlBrowser::loadResource(int AType, const QUrl &AName) {
  if (!IsLocal(AName) || !IsLocal(source().resolved(AName)))
    return {};
  return QTextBrowser::loadResource(AType, AName);
}

void THtmlBrowser::FollowLink(const QUrl &AUrl) {
  const QUrl target = source().resolved(AUrl);
  if (IsLocal(target))
    setSource(target);
}

TFrm_HTMLViewer::TFrm_HTMLViewer(QWidget *AOwner)
    : QDialog(AOwner), FBrowser(new THtmlBrowser(this)), FToolBar(new QToolBar(this)),
      FStatusBar(new QStatusBar(this)), FPrinter(std::make_unique<QPrinter>(QPrinter::HighResolution)) {
  setObjectName(QStringLiteral("Frm_HTMLViewer"));
  setWindowTitle(QStringLiteral("HTML File Viewer"));
  setMinimumSize(500, 300);
  FBrowser->setObjectName(QStringLiteral("WebBrowser"));
  FToolBar->setObjectName(QStringLiteral("ToolBar"));
  FStatusBar->setObjectName(QStringLiteral("StatusBar"));

  auto *menus = new QMenuBar(this);
  QMenu *file = menus->addMenu(QStringLiteral("&File"));
  file->addAction(AddAction(QStringLiteral("mnu_PageSetup"), QStringLiteral("Page Set&up...")));
  file->addAction(AddAction(QStringLiteral("mnu_PrintPreview"), QStringLiteral("Print Preview")));
  file->addAction(AddAction(QStringLiteral("mnu_Print"), QStringLiteral("Print...")));
  file->addSeparator();
  file->addAction(AddAction(QStringLiteral("mnu_Close"), QStringLiteral("&Close")));
  QMenu *view = menus->addMenu(QStringLiteral("&View"));
  FToolbarItem = AddAction(QStringLiteral("mnu_Toolbar"), QStringLiteral("&Toolbar"));
  FToolbarItem->setCheckable(true);
  FToolbarItem->setChecked(true);
  view->addAction(FToolbarItem);
  FToolBar->addAction(AddAction(QStringLiteral("TBut_Print"), QStringLiteral("Print")));
  FToolBar->addAction(AddAction(QStringLiteral("TBut_PrintPreview"), QStringLiteral("Print Preview")));
  FToolBar->addAction(AddAction(QStringLiteral("TBut_Close"), QStringLiteral("Close")));

  const auto action = [this](const char *name) { return findChild<QAction *>(QLatin1String(name)); };
  connect(action("TBut_Print"), &QAction::triggered, this, &TFrm_HTMLViewer::TBut_PrintClick);
  connect(action("TBut_PrintPreview"), &QAction::triggered, this, &TFrm_HTMLViewer::TBut_PrintPreviewClick);
  connect(action("mnu_PrintPreview"), &QAction::triggered, this, &TFrm_HTMLViewer::TBut_PrintPreviewClick);
  connect(action("mnu_PageSetup"), &QAction::triggered, this, &TFrm_HTMLViewer::mnu_PageSetupClick);
  connect(action("mnu_Print"), &QAction::triggered, this, &TFrm_HTMLViewer::mnu_PrintClick);
  connect(action("TBut_Close"), &QAction::triggered, this, &QDialog::close);
  connect(action("mnu_Close"), &QAction::triggered, this, &QDialog::close);
  connect(FToolbarItem, &QAction::toggled, this, &TFrm_HTMLViewer::SetToolbarVisible);
  connect(FBrowser, &QTextBrowser::highlighted, FStatusBar,
          [this](const QUrl &AUrl) { FStatusBar->showMessage(AUrl.toString()); });

  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setMenuBar(menus);
  layout->addWidget(FToolBar);
  layout->addWidget(FBrowser, 1);
  layout->addWidget(FStatusBar);

  auto *persist = new TFormStatePersist(this);
  persist->AutoCenterInOwner = true;
  persist->OnRestoreExtraData = [this](TFormStatePersist &ASender) {
    SetToolbarVisible(ASender.ReadValue(ToolbarValue, true));
  };
  persist->OnSaveExtraData = [this](TFormStatePersist &ASender) { ASender.WriteValue(ToolbarValue, ToolbarVisible()); };
  persist->Loaded();
}

TFrm_HTMLViewer::~TFrm_HTMLViewer() = default;

QAction *TFrm_HTMLViewer::AddAction(const QString &AName, const QString &ACaption) {
  auto *item = new QAction(ACaption, this);
  item->setObjectName(AName);
  return item;
}

void TFrm_HTMLViewer::Navigate(const QString &AFileName) {
  FBrowser->setSource(QUrl::fromLocalFile(QFileInfo(AFileName).absoluteFilePath()));
}

bool TFrm_HTMLViewer::ToolbarVisible() const { return !FToolBar->isHidden(); }

void TFrm_HTMLViewer::SetToolbarVisible(bool AVisible) {
  FToolBar->setVisible(AVisible);
  FToolbarItem->setChecked(AVisible);
}

void TFrm_HTMLViewer::TBut_PrintClick() { FBrowser->print(FPrinter.get()); }

void TFrm_HTMLViewer::TBut_PrintPreviewClick() {
  QPrintPreviewDialog preview(FPrinter.get(), this);
  connect(&preview, &QPrintPreviewDialog::paintRequested, FBrowser, &QTextEdit::print);
  preview.exec();
}

void TFrm_HTMLViewer::mnu_PageSetupClick() {
  QPageSetupDialog dialog(FPrinter.get(), this);
  dialog.exec();
}

void TFrm_HTMLViewer::mnu_PrintClick() {
  QPrintDialog dialog(FPrinter.get(), this);
  if (dialog.exec() == QDialog::Accepted)
    FBrowser->print(FPrinter.get());
}

void ShowHtmlViewer(const QString &AFileName, const QString &ACaption, QWidget *AOwner) {
  TFrm_HTMLViewer viewer(AOwner);
  viewer.setWindowTitle(ACaption);
  viewer.Navigate(AFileName);
  viewer.exec();
}
