// The fading hints that tell the user how to leave the mode the diagram window is in.
#include "diagram/NetDiagWin.h"

#include "components/foundation/Frm_Fade.h"

namespace {

struct TModeHintForm {
  TNetDiagWin::TModeHint Hint;
  const char *FormName;
  const char *Text;
  // Hints for the modes a user enters many times a session may be dismissed until the restart.
  bool AskToDismiss;
};

const TModeHintForm ModeHintForms[] = {
    {TNetDiagWin::TModeHint::NetSelection, "Frm_FadeNetSelectionInfo",
     "You are selecting an item from the single-line diagram. To finish the process, either left-click an item, "
     "press the Esc key or right-click an empty area of the single-line. ",
     false},
    {TNetDiagWin::TModeHint::AddMode, "Frm_FadeAddModeInfo",
     "You are adding an item to the single-line diagram. To cancel the process, press the Esc key.", true},
    {TNetDiagWin::TModeHint::RotateTx, "Frm_FadeRotateTxInfo",
     "You are adding a transformer to the single-line diagram. To rotate the transformer, press the letter R on your "
     "keyboard before releasing the left mouse button and positioning the transformer. To cancel the addition "
     "process, press the Esc key.",
     true},
    {TNetDiagWin::TModeHint::Pan, "Frm_FadePanInfo",
     "The pan tool is now active. Move the mouse while keeping the left mouse button depressed and the single-line "
     "will move in the same direction. To exit the pan tool, press the Esc key or right-click an empty area of the "
     "single-line. ",
     false},
};

const TModeHintForm &ModeHintForm(TNetDiagWin::TModeHint hint) {
  for (const TModeHintForm &form : ModeHintForms)
    if (form.Hint == hint)
      return form;
  return ModeHintForms[0];
}

} // namespace

TFrm_Fade *TNetDiagWin::FadeForm() const { return FFadeForm; }

void TNetDiagWin::ShowModeHint(TModeHint hint) {
  const TModeHintForm &form = ModeHintForm(hint);
  auto *fade = new TFrm_Fade(this, QLatin1String(form.FormName), QLatin1String(form.Text), form.AskToDismiss);
  // A hint closed by the user is forgotten at once, although it is deleted only later.
  QPointer<TNetDiagWin> self(this);
  ShowFadeForm(this, fade, FFadeForm, [self, fade] {
    if (self && self->FFadeForm == fade)
      self->FFadeForm = nullptr;
  });
}

void TNetDiagWin::CloseModeHint() { CloseFadeForm(FFadeForm); }

bool TNetDiagWin::ModeHintIs(TModeHint hint) const {
  return FFadeForm && FFadeForm->objectName() == QLatin1String(ModeHintForm(hint).FormName);
}
