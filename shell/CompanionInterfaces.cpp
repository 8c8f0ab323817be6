#include "shell/CompanionInterfaces.h"

#include "foundation/ProgramSettings.h"

bool TTabulonInterface::IsStudySupported(const TCompanionDiagramWindow &AWindow) {
  uint8_t supported = 0;
  Check(CheckStudyIsSupported(AWindow.NetworkId(), AWindow.DataStateId(), AWindow.ShownStudyType(),
                              AWindow.ShownStudySeq(), &supported));
  return supported != 0;
}

void TTabulonInterface::BindEntryPoints() {
  TExternalWindowInterface::BindEntryPoints();
  Bind(Setup, "Setup");
  Bind(LoadFromDatabase, "LoadFromDatabase");
  Bind(CheckStudyIsSupported, "CheckStudyIsSupported");
}

QString TTabulonInterface::GetDllName() const {
  return QStringLiteral("libtabulon.so");
}

void TTabulonInterface::SetUpForWindow(TCompanionDiagramWindow &AWindow) {
  Check(Setup(AWindow.ShownStudyType(), TCompanionSlotCallback{&DismissWindow, CallbackObject()},
              TCompanionSlotCallback{&ForgetWindow, CallbackObject()}, TCompanionElementCallback{&ShowElement, CallbackObject()},
              AWindow.WindowIndex()));
  LoadWindow(AWindow);
}

void TTabulonInterface::ReloadForWindow(TCompanionDiagramWindow &AWindow) {
  LoadWindow(AWindow);
}

void TTabulonInterface::LoadWindow(const TCompanionDiagramWindow &AWindow) {
  Check(LoadFromDatabase(AWindow.NetworkId(), AWindow.DataStateId(), AWindow.ShownStudySeq(),
                         AWindow.ShownStudyStage()));
}

void TWexholtAnalysisInterface::BindEntryPoints() {
  TExternalWindowInterface::BindEntryPoints();
  Bind(Setup, "Setup");
  Bind(Load, "Load");
  Bind(Calculate, "Calculate");
}

QString TWexholtAnalysisInterface::GetDllName() const {
  return QStringLiteral("libwexholt.so");
}

void TWexholtAnalysisInterface::SetUpForWindow(TCompanionDiagramWindow &AWindow) {
  void *object = CallbackObject();
  Check(Setup(TCompanionSlotCallback{&DismissWindow, object}, TCompanionSlotCallback{&ForgetWindow, object},
              TCompanionElementCallback{&ShowElement, object}, TCompanionSlotCallback{&QueueStudy, object},
              TCompanionSlotCallback{&ShowStudyListing, object}, AWindow.WindowIndex()));
  if (AWindow.ShownStudyType() == MakeAndBreakStudy) {
    Check(Load(AWindow.NetworkId(), AWindow.DataStateId(), AWindow.ShownStudySeq()));
    return;
  }
  const QByteArray login = ProgramSettings.UserName.Text().toUtf8();
  const QByteArray changeId = AWindow.LatestChangeId().toUtf8();
  Check(Calculate(AWindow.NetworkId(), AWindow.DataStateId(), AWindow.ShownStudySeq(), login.constData(),
                  changeId.constData(), AWindow.LatestChangeTime()));
}

int TWexholtAnalysisInterface::GetStudyCode() const {
  return MakeAndBreakStudy;
}

void TTallyonInterface::Run(int ANetworkId) {
  const QByteArray folder = ProgramSettings.NetDBPath.Text().toUtf8();
  const QByteArray name = ProgramSettings.NetworkDB.Text().toUtf8();
  Check(Setup(0, folder.constData(), name.constData(), ANetworkId));
}

void TTallyonInterface::BindEntryPoints() {
  Bind(Setup, "Setup");
}

QString TTallyonInterface::GetDllName() const {
  return QStringLiteral("libtallyon.so");
}
