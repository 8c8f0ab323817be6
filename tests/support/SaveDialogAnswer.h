#pragma once

#include "components/pictures/qvDialogs.h"
#include "tests/support/ModalDialogs.h"

// Answers every save dialog that opens while it lives by choosing the file given, as the
// user would; any other dialog is cancelled.
class TSaveDialogAnswer {
public:
  explicit TSaveDialogAnswer(const QString &AFileName)
      : FAnswerer([AFileName](QDialog &ADialog) {
          if (auto *save = qobject_cast<TqvSaveDialog *>(&ADialog)) {
            save->SetTypedName(AFileName);
            static_cast<QDialog *>(save)->accept();
          }
        }) {}

private:
  TModalDialogAnswerer FAnswerer;
};
