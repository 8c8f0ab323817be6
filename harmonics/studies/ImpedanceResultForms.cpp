#include "harmonics/studies/ImpedanceResultForms.h"

#include "components/reports/GraphSaveAs.h"
#include "diagram/NetDiagWin.h"
#include "diagram/ResultForms.h"
#include "foundation/MessageBoxes.h"
#include "harmonics/studies/BusHarmImpedanceColl.h"
#include "harmonics/studies/Frm_HarmonicSurveyReport.h"
#include "harmonics/studies/HarmonicGraphs.h"
#include "harmonics/studies/zrHarmonicGraphBox.h"
#include "studies/StudyTables.h"
#include "studies/model/StudySettings.h"

#include <QPainter>

namespace {

QWidget *MakeImpedanceResultForm(TNetDiagWin &AWindow) {
  TImpedanceSettings settings;
  try {
    settings = ReadImpedanceStudySettings(AWindow.NetworkID(), AWindow.DataStateID(), AWindow.ShownStudySeq());
  } catch (const std::exception &e) {
    ShowAdviseIssueError(QStringLiteral("ShowHarmonicImpedanceGraphs"), QString(), MessageOf(e));
    return nullptr;
  }
  if (settings.StudyKind != 0)
    return ShowHarmonicSurveyReport(AWindow);
  return ShowHarmonicImpedanceGraphs(AWindow, settings.OutputUnits, settings.OffsetPercent);
}

template <class TForm> TGraphDrawProc GraphOf() {
  return [](QWidget &AForm, QPainter &ACanvas, bool ABlackAndWhite, double AScale, const QRect &ARect) {
    if (auto *form = qobject_cast<TForm *>(&AForm))
      DrawHarmonicGraphBox(*form->GraphBox(), ARect, ACanvas, AScale, ABlackAndWhite);
  };
}

template <class TForm> TGraphDrawProc LegendOf() {
  return [](QWidget &AForm, QPainter &ACanvas, bool ABlackAndWhite, double AScale, const QRect &ARect) {
    if (auto *form = qobject_cast<TForm *>(&AForm))
      form->PrintLegend(ACanvas, false, ARect, AScale, ABlackAndWhite);
  };
}

} // namespace

void InstallImpedanceResultForms() {
  RegisterResultForm(stHarmonicImpedance, &MakeImpedanceResultForm);
  RegisterGraphDrawing(gwHarmonicImpedance, QStringLiteral("THGForm"), GraphOf<THGForm>(), LegendOf<THGForm>());
  RegisterGraphDrawing(gwHarmonicSurveyReport, QStringLiteral("TFrm_HarmonicSurveyReport"),
                       GraphOf<TFrm_HarmonicSurveyReport>(), LegendOf<TFrm_HarmonicSurveyReport>());
}
