#pragma once

#include "components/qvGrid.h"
#include "protection/models/MPCurveForm.h"
#include "protection/models/core/MpCurveData.h"
#include "tests/support/Controls.h"
#include "tests/support/ModalDialogs.h"

#include <QPushButton>
#include <QStringList>

// Adds a curve through a device form's curve list as a user does: the empty row below the
// curves chosen, Add pressed, the value typed into the new-curve window when one asks for it,
// then the curve editor accepted with the points. The names of the windows seen, in order.
inline QStringList AddCurveByHand(TqvGrid &list, QPushButton &add, const QString &value, const TMpCurveBlock &points) {
  TModalDialogAnswerer answerer([value, points](QDialog &dialog) {
    if (dialog.objectName() == "AddCurveForm") {
      TypeIntoEdit(dialog, "Edit_Val1", value);
      Control<QPushButton>(dialog, "Button_OK")->click();
    } else if (auto *editor = qobject_cast<TMPCurveForm *>(&dialog)) {
      editor->EditedBlock() = points;
      editor->accept();
    }
  });
  list.MoveTo(0, list.RowCount() - 1);
  add.click();
  return answerer.Seen;
}

// Edits the chosen curve in the editor opened by the button: the editor's caption, and its
// points replaced and accepted.
inline QString EditCurveByHand(QPushButton &edit, const TMpCurveBlock &points) {
  QString caption;
  TModalDialogAnswerer answerer([&caption, points](QDialog &dialog) {
    if (auto *editor = qobject_cast<TMPCurveForm *>(&dialog)) {
      caption = editor->windowTitle();
      editor->EditedBlock() = points;
      editor->accept();
    }
  });
  edit.click();
  return caption;
}
