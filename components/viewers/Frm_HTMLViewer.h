#pragma once

#include <QDialog>
#include <QTextBrowser>

#include <memory>

class QAction;
class QPrinter;
class QStatusBar;
class QToolBar;

// Shows local HTML only: a resource outside the local files (a web address) is refused
// and a link to one is not followed, so a viewed file never reaches the network. It runs
// no scripts.
class THtmlBrowser : public QTextBrowser {
  Q_OBJECT
public:
  explicit THtmlBrowser(QWidget *AParent = nullptr);
  QVariant loadResource(int AType, const QUrl &AName) override;
  static bool IsLocal(const QUrl &AUrl);

private:
  void FollowLink(const QUrl &AUrl);
};

// A window that shows an HTML file and prints it.
class TFrm_HTMLViewer : public QDialog {
  Q_OBJECT
public:
  explicit TFrm_HTMLViewer(QWidget *AOwner = nullptr);
  ~TFrm_HTMLViewer() override;

  void Navigate(const QString &AFileName);
  THtmlBrowser *Browser() const { return FBrowser; }
  bool ToolbarVisible() const;
  void SetToolbarVisible(bool AVisible);

public slots:
  void TBut_PrintClick();
  void TBut_PrintPreviewClick();
  void mnu_PageSetupClick();
  void mnu_PrintClick();

private:
  QAction *AddAction(const QString &AName, const QString &ACaption);

  THtmlBrowser *FBrowser;
  QToolBar *FToolBar;
  QStatusBar *FStatusBar;
  QAction *FToolbarItem = nullptr;
  std::unique_ptr<QPrinter> FPrinter;
};

// Shows the file in the viewer modally with the caption, owned by the owner while it shows.
void ShowHtmlViewer(const QString &AFileName, const QString &ACaption, QWidget *AOwner);
