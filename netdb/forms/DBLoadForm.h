#pragma once

#include "netdb/NetworkStateLoader.h"

#include <QDialog>
#include <QString>

class QLabel;
class QProgressBar;

// The load form: a network state loader that shows the step it is at in a label and a
// progress bar of its own, as well as in the main window's progress. It stays hidden
// unless shown; the steps and their failures are the loader's.
class TDBLoadForm : public QDialog, public TNetworkStateLoader {
  Q_OBJECT

public:
  explicit TDBLoadForm(QWidget *parent = nullptr);
  ~TDBLoadForm() override;

protected:
  void ShowProgress(const QString &caption, int steps) override;
  void StepProgress() override;
  void HideProgress() override;

private:
  void BuildControls();

  QLabel *Lbl_Progress = nullptr;
  QProgressBar *ProgressBar1 = nullptr;
};
