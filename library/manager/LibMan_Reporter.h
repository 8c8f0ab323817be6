#pragma once

#include "library/manager/LibMan_KeyPicker.h"

// The library key report window: keys of several kinds chosen, then previewed, printed or
// saved as PDF through the library print report.
class TFrm_LibManReporter : public TLibManKeyPicker {
  Q_OBJECT
public:
  explicit TFrm_LibManReporter(QWidget *owner = nullptr);
  ~TFrm_LibManReporter() override;

  // "print": previews the chosen keys' data, the window its caller.
  void ButtonMemoClick() override;
  void ButtonDuplicateClick() override;
  // "print" is enabled while a key is chosen.
  void ListView1Change();
  void FormClose();

  void done(int result) override;

protected:
  void closeEvent(QCloseEvent *event) override;
};

// Shows the report window on the library modally, when the library opens.
void ShowLibManReporter(const QString &name, const QString &folder);
