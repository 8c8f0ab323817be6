#include "companions/sequor/SequorStage.h"

#include "companions/sequor/SequorResult.h"
#include "foundation/KavroQuery.h"
#include "foundation/MessageBoxes.h"
#include "platform/tables/Field.h"
#include "protection/studies/coordination/ProtectionCbResultColl.h"

namespace {

constexpr int SequorStageStudyType = 5;

// Each part that is not empty, after ". " once the text holds something.
void AppendInformation(QString &AText, const QString &APart) {
  if (APart.isEmpty())
    return;
  if (!AText.isEmpty())
    AText += QStringLiteral(". ");
  AText += APart;
}

} // namespace

TSequorStage::TSequorStage(int ANetID, int AStateID, int AStudySeq)
    : NetID(ANetID), StateID(AStateID), StudySeq(AStudySeq),
      fOpResultColl(std::make_unique<TSequorResultColl>(ANetID, AStateID)) {}

TSequorStage::~TSequorStage() = default;

void TSequorStage::Load(TQuery_ER &AQuery_ER, TQuery_SR &AQuery_SR) {
  fNumber = AQuery_SR.FieldByName(QStringLiteral("STUDYSTAGE")).AsInteger();
  fDuration = AQuery_SR.FieldByName(QStringLiteral("REALVAL17")).AsFloat();
  fElapsedTime = AQuery_SR.FieldByName(QStringLiteral("REALVAL18")).AsFloat();
  const TField &cleared = AQuery_SR.FieldByName(QStringLiteral("INTVAL1"));
  fFaultCleared = !cleared.IsNull() && cleared.AsInteger() == 0;
  TProtectionCbResultColl openedBreakers;
  openedBreakers.LoadFromStageRow(AQuery_SR);
  fOpResultColl->LoadOperatedPDs(AQuery_ER, NetID, StateID, StudySeq, fNumber);
  fOpResultColl->LoadOpenedCBs(openedBreakers);
}

QString TSequorStage::Information() const {
  QString text;
  AppendInformation(text, fOpResultColl->OperatedPDsToString());
  AppendInformation(text, fOpResultColl->OpenedCBsToString());
  AppendInformation(text, fFaultCleared ? QStringLiteral("Fault Cleared") : QString());
  return text;
}

TSequorStageColl::TSequorStageColl() = default;

TSequorStageColl::~TSequorStageColl() = default;

void TSequorStageColl::Clear() {
  fStages.clear();
  fNumbers.clear();
  Query_ER.reset();
  Query_SR.reset();
}

void TSequorStageColl::Load(int ANetID, int AStateID, int AStudySeq) {
  Clear();
  Query_SR = std::make_unique<TQuery_SR>(ANetID, AStateID);
  try {
    LoadStages(ANetID, AStateID, AStudySeq);
  } catch (const std::exception &e) {
    throw ESequor(QStringLiteral("Sequor hit an error trying to retrieve Summary Results: ") +
                  QString::fromUtf8(e.what()));
  }
}

void TSequorStageColl::LoadStages(int ANetID, int AStateID, int AStudySeq) {
  int stage = 1;
  Query_SR->LocateStudy(SequorStageStudyType, AStudySeq, stage);
  while (Query_SR->StudyFound()) {
    Query_ER = std::make_unique<TQuery_ER>(ANetID, AStateID, SequorStageStudyType, AStudySeq, stage);
    if (stage > MaxStages) {
      ShowInfoMessage(QStringLiteral("Sequor looping occurred whilst loading Summary Results"));
      return;
    }
    auto loaded = std::make_unique<TSequorStage>(ANetID, AStateID, AStudySeq);
    loaded->Load(*Query_ER, *Query_SR);
    fNumbers << QString::number(loaded->Number());
    fStages.push_back(std::move(loaded));
    ++stage;
    Query_SR->LocateStudy(SequorStageStudyType, AStudySeq, stage);
  }
}
