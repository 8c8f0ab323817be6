/*
 * Builds the dialog's two controls once and then keeps them in step with the loader: each progress
 * override updates them first and calls the TNetworkStateLoader version last.
 */
#include "netdb/forms/DBLoadForm.h"

#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

#include <algorithm>

TDBLoadForm::TDBLoadForm(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("DBLoadForm"));
  BuildControls();
}

TDBLoadForm::~TDBLoadForm() = default;

void TDBLoadForm::BuildControls() {
  setWindowTitle(QStringLiteral("Loading network"));
  auto *layout = new QVBoxLayout(this);
  Lbl_Progress = new QLabel(this);
  Lbl_Progress->setObjectName(QStringLiteral("Lbl_Progress"));
  ProgressBar1 = new QProgressBar(this);
  ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
  ProgressBar1->setRange(0, 1);
  ProgressBar1->setValue(0);
  layout->addWidget(Lbl_Progress);
  layout->addWidget(ProgressBar1);
}

void TDBLoadForm::ShowProgress(const QString &caption, int steps) {
  Lbl_Progress->setText(caption);
  ProgressBar1->setRange(0, steps);
  ProgressBar1->setValue(0);
  TNetworkStateLoader::ShowProgress(caption, steps);
}

void TDBLoadForm::StepProgress() {
  // Holds the bar at its maximum when more steps arrive than were announced: with steps = 5, a
  // sixth call computes min(6, 5) and the bar stays full.
  ProgressBar1->setValue(std::min(ProgressBar1->value() + 1, ProgressBar1->maximum()));
  TNetworkStateLoader::StepProgress();
}

void TDBLoadForm::HideProgress() {
  Lbl_Progress->clear();
  TNetworkStateLoader::HideProgress();
}
