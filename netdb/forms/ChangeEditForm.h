#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;
class QShowEvent;

// Asks for a new name for a network whose name the target database of a copy holds already.
class TChangeEditForm : public QDialog {
public:
  explicit TChangeEditForm(QWidget *parent = nullptr);

  QLabel *Label1;
  QLineEdit *Ed_OldName;
  QLineEdit *Ed_NewName;
  QPushButton *OKButton;
  QPushButton *CancelButton;

  // Closes with OK only for a name that is not blank and differs, without regard to case,
  // from the old one.
  void OKButtonClick();

protected:
  void showEvent(QShowEvent *event) override;
};

// The new name (trimmed) in place of name, when the dialog closes with OK.
bool AskNewNetworkName(QString &name);
// The network copier asks through the dialog.
void InstallNetworkCopyDialogs();
