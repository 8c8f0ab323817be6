#pragma once

// The check for a newer version: the maker's XML-RPC service is asked for the latest released
// version, once per configured interval at start-up and whenever the user asks from Help; a
// newer one is announced in a small window.

#include <QDialog>
#include <QString>
#include <QStringList>

#include <functional>

class QCheckBox;
class QLabel;
class TKavroInfo;
class TMainAppWin;
class TUpdateCheck;
class TqvHyperlinkLabel;

// The version the check compares: the program's own, unless the command line holds "/testvn"
// or "-testvn" (any case) followed by another parameter, which is then used.
QString GetCurrentVersionText(const QString &ownVersion, const QStringList &arguments);

// Asks the service when the user asked (manual) or the schedule says so; tells the user what
// came of it and keeps the schedule. openDownloads opens the download site.
void CheckForUpdate(TKavroInfo &info, bool manual, const QStringList &arguments,
                    const std::function<void()> &openDownloads);

class TFrm_CheckForUpdate : public QDialog {
  Q_OBJECT
public:
  TFrm_CheckForUpdate(TUpdateCheck &schedule, const QString &releaseNoteServer, std::function<void()> openDownloads,
                      QWidget *parent = nullptr);

  // Puts the latest number in place of every "x.y.z" of the two captions.
  void ShowVersion(const QString &latest);

  QLabel *Lab_V1;
  QLabel *Lab_V2;
  QLabel *Lab_OpenDownloadPage;
  QLabel *Label2;
  TqvHyperlinkLabel *Lab_ReleaseNote;
  QCheckBox *Chk_CheckForUpdates;

protected:
  void showEvent(QShowEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  void FormShow();
  void Lab_OpenDownloadPageClick();
  void Chk_CheckForUpdatesClick();

  TUpdateCheck &FSchedule;
  QString FReleaseNoteServer;
  std::function<void()> FOpenDownloads;
};

// Help's check and the start-up's (the main window's queued action 2).
void InstallVersionCheck(TMainAppWin &main);
