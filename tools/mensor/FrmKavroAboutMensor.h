#pragma once

#include "tools/common/KavroAboutForm.h"

// Mensor's about box: the shared box with Mensor's title beside the logo.
class TFrm_KavroAboutMensor : public TFrm_KavroAbout {
  Q_OBJECT
public:
  explicit TFrm_KavroAboutMensor(QWidget *AOwner);

  QLabel *Label2;
};
