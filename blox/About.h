#pragma once

#include <QDialog>

#include <memory>

class QLabel;
class QPushButton;
class TKavroInfo;
class TqvHyperlinkLabel;

// Blox's about box: the program's picture and version, the legal notice, the way to the
// licence agreement and the maker's web pages.
class TfrmAbout : public QDialog {
public:
  explicit TfrmAbout(QWidget *AOwner = nullptr);
  ~TfrmAbout() override;

  QLabel *Img_Program;
  QLabel *Lab_Version;
  QLabel *Lab_Legal;
  QLabel *Lab_ViewLicence;
  TqvHyperlinkLabel *Lnk_Web;
  TqvHyperlinkLabel *Lnk_Updates;
  QPushButton *But_Close;

  void Lab_ViewLicenceClick();

private:
  std::unique_ptr<TKavroInfo> FInfo;
};

// The maker's page of updates, beside its web site.
QString MakerUpdatesAddress();
