#pragma once

#include <QDialog>
#include <QLocale>
#include <QString>

#include <functional>
#include <memory>

class QBoxLayout;
class QFrame;
class QLabel;
class QMovie;
class QPushButton;
class QWidget;
class TqvEllipsisLabel;

// The about box the suite's small programs share: the maker's logo (the installation's
// "Kavro.gif", played as a looping animation, hidden when the file is missing), the program's
// version, the system and the physical memory. Each program derives a box that puts its own
// title beside the logo.
class TFrm_KavroAbout : public QDialog {
  Q_OBJECT
public:
  explicit TFrm_KavroAbout(QWidget *AOwner);
  ~TFrm_KavroAbout() override;

  // The memory text: whole kilobytes of the bytes, in thousands as the locale groups them.
  static QString MemoryText(quint64 ABytes, const QLocale &ALocale = QLocale());
  // The installation's logo file; empty when the product is not installed.
  static QString LogoFileName();

  void ShowSystemInfo();
  QMovie *Logo() const { return FLogo.get(); }

  QLabel *Image1, *Label1, *Lab_Version, *Label3, *Lab_PhysMem;
  QFrame *Bevel1;
  TqvEllipsisLabel *Lab_OS;
  QPushButton *OKButton;

protected:
  // The row of the logo, where a derived box adds its title.
  QBoxLayout *TitleRow() const { return FTitleRow; }
  // The title's look: Tahoma, 21 pixels, bold, in the maker's colour.
  static void MakeTitle(QLabel &ALabel);

private:
  void LoadLogo();
  QBoxLayout *FTitleRow;
  std::unique_ptr<QMovie> FLogo;
};

// Creates the box of the kind owned by the owner, shows it modally and frees it.
template <class TBox> void ShowToolAboutBox(QWidget *AOwner) {
  TBox box(AOwner);
  box.exec();
}
