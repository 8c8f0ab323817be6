#include "shell/CompanionInterfaces.h"

#include "foundation/ConfigTable.h"
#include "foundation/ElementTypes.h"
#include "foundation/ProgramSettings.h"
#include "platform/reports/PrintSystem.h"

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

TSequorEvents &SequorEvents() {
  static TSequorEvents events;
  return events;
}

void TSequorInterface::ShowAtStage(TCompanionDiagramWindow &AWindow, int AStage) {
  ShowForWindow(AWindow);
  Check(ChangeStage(AStage));
  Check(SetPrinterIndex(Printer().PrinterIndex()));
}

void TSequorInterface::ChangeStageForWindow(const TCompanionDiagramWindow &AWindow, int AStage) {
  if (CurrentWindow() == &AWindow)
    Check(ChangeStage(AStage));
}

void TSequorInterface::BindEntryPoints() {
  TExternalWindowInterface::BindEntryPoints();
  Bind(Setup, "Setup");
  Bind(Load, "Load");
  Bind(ChangeStage, "ChangeStage");
  Bind(SetPrinterIndex, "SetPrinterIndex");
  Bind(GetPrinterIndex, "GetPrinterIndex");
}

QString TSequorInterface::GetDllName() const {
  return QStringLiteral("libsequor.so");
}

void TSequorInterface::SetUpForWindow(TCompanionDiagramWindow &AWindow) {
  void *object = CallbackObject();
  const int32_t profile = ConfigTable() ? ConfigTable()->GetUserProfileNumber(1) : 1;
  Check(Setup(TCompanionSlotCallback{&PrintFormOpened, object}, TCompanionSlotCallback{&PrintFormClosed, object},
              TCompanionSlotValueCallback{&WindowClosed, object}, TCompanionSlotCallback{&ForgetWindow, object},
              TCompanionSlotValueCallback{&ActiveChange, object}, TCompanionElementCallback{&RowDoubleClicked, object},
              TCompanionElementCallback{&ShowElement, object}, TCompanionSlotCallback{&QueueStudy, object},
              TCompanionSlotCallback{&ShowStudyListing, object}, AWindow.WindowIndex(), profile));
  Check(Load(AWindow.NetworkId(), AWindow.DataStateId(), AWindow.ShownStudySeq()));
}

int TSequorInterface::GetStudyCode() const {
  return PostProtectionRestart;
}

TSequorInterface &TSequorInterface::Of(void *ABinding) {
  return static_cast<TSequorInterface &>(*static_cast<TExternalWindowInterface *>(ABinding));
}

// The library calls back from inside its own entries: a failure is not thrown through it.
void TSequorInterface::PrintFormOpened(void *ABinding, int32_t ASlot) {
  TSequorInterface &self = Of(ABinding);
  if (!self.WindowOfSlot(ASlot))
    return;
  self.SetPrinterIndex(Printer().PrinterIndex());
  if (const auto &opened = SequorEvents().PrintFormOpened)
    RunCompanionCallback(opened);
}

void TSequorInterface::PrintFormClosed(void *ABinding, int32_t ASlot) {
  TSequorInterface &self = Of(ABinding);
  int32_t index = -1;
  if (!self.WindowOfSlot(ASlot))
    return;
  if (self.GetPrinterIndex(&index) == CompanionOk)
    Printer().SetPrinterIndex(index);
  RunCompanionCallback([] {
    if (const auto &closed = SequorEvents().PrintFormClosed)
      closed();
    // The library's print form may have changed the title block of the user's profile.
    if (ConfigTable())
      LoadTitleBlockFromProfile(ConfigTable()->GetUserProfileNumber(1));
  });
}

void TSequorInterface::ActiveChange(void *ABinding, int32_t ASlot, int32_t AStage) {
  TCompanionDiagramWindow *window = Of(ABinding).WindowOfSlot(ASlot);
  const auto &change = SequorEvents().ActiveChange;
  if (window && change)
    RunCompanionCallback([&] { change(*window, AStage); });
}

void TSequorInterface::RowDoubleClicked(void *ABinding, int32_t ASlot, int32_t ATypeCode, int32_t ASeqNo) {
  TCompanionDiagramWindow *window = Of(ABinding).WindowOfSlot(ASlot);
  const auto &clicked = SequorEvents().RowDoubleClicked;
  if (window && clicked && ATypeCode == tcProtectionDevice)
    RunCompanionCallback([&] { clicked(*window, ATypeCode, ASeqNo); });
}

void TSequorInterface::WindowClosed(void *ABinding, int32_t ASlot, int32_t) {
  DismissWindow(ABinding, ASlot);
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
