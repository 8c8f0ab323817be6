#pragma once

#include <QDialog>

class QPushButton;
class QTextEdit;

// The software licence agreement, read from the one rich-text file of "EULA.zip" in a
// folder. The archive is read in memory; an archive that is missing, cannot be read or
// holds anything but one rich-text file shows why in place of the agreement, with Print
// disabled.
class TFrm_EULA : public QDialog {
public:
  explicit TFrm_EULA(QWidget *AOwner = nullptr);

  QTextEdit *RichEdit1;
  QPushButton *But_Print;
  QPushButton *But_OK;

  void LoadAgreement(const QString &AFolder);
  void But_PrintClick();

private:
  void ShowFailure(const QString &AText);
};

void ShowLicenceAgreement(QWidget *AOwner, const QString &AFolder);
