#pragma once

#include "tools/common/KavroAboutForm.h"

// Notara's about box: the shared box with Notara's title beside the logo.
class TFrm_KavroAboutNotara : public TFrm_KavroAbout {
  Q_OBJECT
public:
  explicit TFrm_KavroAboutNotara(QWidget *AOwner);

  QLabel *Label2;
};
