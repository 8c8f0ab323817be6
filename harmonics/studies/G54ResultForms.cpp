#include "harmonics/studies/G54ResultForms.h"

#include "diagram/NetDiagWin.h"
#include "diagram/ResultForms.h"
#include "foundation/ElementTypes.h"
#include "foundation/MessageBoxes.h"
#include "foundation/NetworkTableNames.h"
#include "harmonics/studies/G5_4_Stage2.h"
#include "harmonics/studies/G5_4_Stage3.h"
#include "platform/tables/Table.h"
#include "studies/ElementReaders.h"

#include <QTimer>

#include <memory>

namespace {

// The stage index of the shown G5/4 study's set-up; stage 1 without a set-up row.
int ShownStageIndex(TNetDiagWin &window) {
  TTable ss(QString(WorkingDBAlias), WorkingTableName(TNetworkTableKind::SS, window.NetworkID(), window.DataStateID()));
  ss.SetReadOnly(true);
  ss.Open();
  if (!ss.FindKey({window.NetworkID(), window.DataStateID(), stG54, window.ShownStudySeq()}))
    return 0;
  return ReadG54Settings(ss).StageIndex;
}

} // namespace

QWidget *MakeG54ResultsWindow(TNetDiagWin &window) {
  try {
    std::unique_ptr<TG5_4_BaseForm> form;
    switch (ShownStageIndex(window)) {
    case 0:
      form = std::make_unique<TG5_4_Stage1>(&window);
      break;
    case 1:
      form = std::make_unique<TG5_4_Stage2>(&window);
      break;
    default:
      form = std::make_unique<TG5_4_Stage3>(&window);
    }
    // The window loads once the diagram keeps it as its result form: loading steps the diagram's
    // harmonic, whose display then finds this window rather than making another.
    TG5_4_BaseForm *made = form.release();
    QTimer::singleShot(0, made, [made] { made->LoadWindow(); });
    return made;
  } catch (const std::exception &e) {
    ShowErrorMessage(MessageOf(e));
    return nullptr;
  }
}

void InstallG54ResultsWindow() { RegisterResultForm(stG54, &MakeG54ResultsWindow); }
