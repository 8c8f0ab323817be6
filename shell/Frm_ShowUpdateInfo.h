#pragma once

#include <QDialog>

#include <functional>

class QCheckBox;
class QLabel;
class QPushButton;
class QTimer;

// What a new version brings, shown at start-up until the user unticks "show again".
class TFrm_ShowUpdateInfo : public QDialog {
public:
  // The main window's Release Notes and E-mail commands, which two of the buttons run.
  struct TCommands {
    std::function<void()> ReleaseNotes;
    std::function<void()> Email;
  };
  explicit TFrm_ShowUpdateInfo(TCommands commands, QWidget *parent = nullptr);

  void FormShow();
  void But_CloseClick();
  void Timer1Timer();

  // "KAVRO Update " and the version, cut to 23 characters, then " build " and the build.
  static QString UpdateCaption(const QString &version, const QString &build);

  QLabel *Lab_UpdateVersion;
  QLabel *Lab_Email;
  QCheckBox *Chk_ShowAgain;
  QPushButton *But_Close;
  QPushButton *But_ReleaseNote;
  QPushButton *But_Email;
  QPushButton *But_Movie;
  QLabel *Lab_Movie1;
  QLabel *Lab_Movie2;
  QTimer *Timer1;

protected:
  void showEvent(QShowEvent *event) override;

private:
  QString FVersion;
  QString FBuild;
};

// Creates the form and shows it modally when its check box is on.
void ShowUpdateInformation(TFrm_ShowUpdateInfo::TCommands commands);
