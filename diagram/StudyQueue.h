#pragma once

#include <functional>

class TNetDiagWin;

// The value of a queue position that holds no study run.
constexpr int NoQueuedStudy = -12;

// Study codes of the queue beside the study types: the post-protection restart and the library
// health check.
constexpr int qcPostProtectionRestart = -16;
constexpr int qcLibraryHealthCheck = -15;

// Starts one kind of queued run on a window with the queued parameter: for a study the run to
// load or NoQueuedStudy for a new one (for the load flow, the study that needs it); each study
// registers its starter by its code as it is linked in. An empty starter removes the code's.
using TStudyStarter = std::function<void(TNetDiagWin &window, int param)>;
void RegisterStudyStarter(int studyCode, TStudyStarter starter);
// Runs the code's starter; false when the code has none.
bool RunStudyStarter(int studyCode, TNetDiagWin &window, int param);
