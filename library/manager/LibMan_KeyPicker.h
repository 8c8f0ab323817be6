#pragma once

#include "library/manager/LibMan.h"

// "1 library key is currently selected", or the count and " library keys are currently selected".
QString SelectedKeyCountText(int count);

// The base of the report and export windows: keys of several kinds chosen into the shared key
// selection through the base's five buttons, re-captioned. "all element" (and Ctrl+A in the
// list or the tree) chooses every listed key, "all library" every key of the library, "clear"
// none, "close" closes; the action button is the subclass's. The selection is emptied when
// the window goes.
class TLibManKeyPicker : public TLibManForm {
  Q_OBJECT
public:
  TLibManKeyPicker(int mode, QWidget *owner);
  ~TLibManKeyPicker() override;

  virtual void ButtonMemoClick() = 0;
  void ButtonFinishClick();
  void ButtonEditClick();
  virtual void ButtonDuplicateClick();
  void ButtonDeleteClick();
  void ListView1KeyDown();
};
