#include "harmonics/forms/HdMeasuredVoltageEdit.h"

#include "foundation/MessageTable.h"
#include "harmonics/controls/HarmonicControls.h"
#include "libraryforms/LibKeySelOther.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TFrm_HdMeasuredVoltageEdit::TFrm_HdMeasuredVoltageEdit(QWidget *owner) : TFrm_HarmonicDataEdit(owner) {
  Lab_MVD = new QLabel(QStringLiteral("The library key describing the measured voltage distortion at the busbar."), TabSheet1);
  Lab_MVD->setObjectName(QStringLiteral("Lab_MVD"));
  Lab_MVD->setWordWrap(true);
  Pan_Graph = new QWidget(TabSheet1);
  Pan_Graph->setObjectName(QStringLiteral("Pan_Graph"));
  new QVBoxLayout(Pan_Graph);
  TabSheet1Layout->addWidget(Lab_MVD);
  TabSheet1Layout->addWidget(Pan_Graph, 1);
  FControls = std::make_unique<THarmonicControls_MV>(TabSheet2, Pan_Graph);
  FKeySelClass = &LibKeySelClass<TFrm_LibKeySelOther_MeasuredVoltageDistortion>;
  resize(491, 366);
}

THarmonicControls_MV &TFrm_HdMeasuredVoltageEdit::ControlsMV() const {
  return static_cast<THarmonicControls_MV &>(Controls());
}

void TFrm_HdMeasuredVoltageEdit::Setup(int mode, int networkId, int32_t keyCode, int libraryNo) {
  TFrm_HarmonicDataEdit::Setup(mode, networkId, keyCode, libraryNo);
  setWindowTitle(QStringLiteral("Harmonic ") + GetMessageText(5, 8026, 71));
}

void TFrm_HdMeasuredVoltageEdit::ShowKey() {
  TFrm_HarmonicDataEdit::ShowKey();
  ControlsMV().UpdateChart();
}

void TFrm_HdMeasuredVoltageEdit::FixKey() { But_LibSelect->hide(); }

bool EditMeasuredVoltageKey(int mode, int networkId, bool keyFixed, int &libraryNo, int32_t &keyCode) {
  const auto dialog = std::make_unique<TFrm_HdMeasuredVoltageEdit>();
  dialog->Setup(mode, networkId, keyCode, libraryNo);
  if (keyFixed) {
    dialog->FixKey();
    if (mode == TFrm_HarmonicDataEdit::ModeAdd)
      dialog->ShowKey();
  }
  if (dialog->exec() != QDialog::Accepted)
    return false;
  libraryNo = dialog->LibraryNo();
  keyCode = dialog->KeyCode();
  return true;
}
