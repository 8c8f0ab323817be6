#pragma once

#include "protection/studies/textdialog/TextEditor.h"

// The text dialog of grading graph texts: at most 80 characters, never rotated.
class TTextEditorGraphDialog : public TTextEditDialog {
  Q_OBJECT
public:
  explicit TTextEditorGraphDialog(QWidget *owner = nullptr);
};
