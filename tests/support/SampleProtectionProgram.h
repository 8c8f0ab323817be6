#pragma once

#include "diagram/ResultForms.h"
#include "diagram/StudyQueue.h"
#include "protection/studies/coordination/PostProtection.h"
#include "protection/studies/coordination/ProtStudy.h"
#include "protection/studies/grading/PGCurvesOpeners.h"
#include "shell/StudyEntryPoints.h"
#include "tests/support/SampleLoadFlow.h"

// The program on its shipped sample with the protection studies' commands installed, as the
// Protection Coordination menu runs them: the protection study, the stability check and the
// fault survey with their windows; all taken away again afterwards.
class SampleProtectionProgramTest : public SampleLoadFlowTest {
protected:
  void SetUp() override {
    SampleLoadFlowTest::SetUp();
    InstallProtectionStudyCommands();
  }
  void TearDown() override {
    for (int code : {stProtectionCoordination, stProtectionStability, stProtectionAnalyser})
      RegisterStudyStarter(code, nullptr);
    for (const char *entry : {"ShowProtectionStudy", "ShowProtFaultSurveyForm"})
      SetStudyEntryPoint(QLatin1String(entry), nullptr);
    RegisterResultForm(stProtectionAnalyser, nullptr);
    SetWithstandReportOpener({});
    SetPDResultsForm({});
    SetStabilityFailureReport({});
    // A survey fault's study left open must not bring a survey back in the next test.
    WaitingFaultSurveySeq() = -1;
    SampleLoadFlowTest::TearDown();
  }
};
