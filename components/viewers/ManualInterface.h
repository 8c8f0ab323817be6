#pragma once

#include <QDialog>

#include <memory>

class QCheckBox;
class TAdobeApp;
class TQelAppRegistry;

// Remembers for the rest of the run that the user chose to open manuals in the desktop's
// PDF program.
extern bool OpenManualByDefault;

// Opens the manual at the page of a help topic: the topic's manual and page, and the
// manual's file name, come from the message catalogue of the product's configuration folder.
class TManualInterface {
public:
  // Raises Exception when the product is not installed.
  explicit TManualInterface(const QString &AProductName);
  ~TManualInterface();
  TManualInterface(const TManualInterface &) = delete;
  TManualInterface &operator=(const TManualInterface &) = delete;

  void ShowManualPage(int AHelpTopic);
  TAdobeApp *AdobeApp() const { return FAdobeApp.get(); }

private:
  bool FindCatalogueText(int AContext, int AId, QString &AText) const;
  void OpenWithDefaultReader(const QString &AFileName, const QString &APage);

  std::unique_ptr<TQelAppRegistry> FRegistry;
  std::unique_ptr<TAdobeApp> FAdobeApp;
};

// Asks whether to open a manual the suite's viewer cannot show in the desktop's PDF program.
class TFrm_ManualInterface : public QDialog {
  Q_OBJECT
public:
  TFrm_ManualInterface(const QString &APage, QWidget *AParent = nullptr);
  bool DontShowAgain() const;

private:
  QCheckBox *FChk_DontShow;
};
