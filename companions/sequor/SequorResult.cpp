#include "companions/sequor/SequorResult.h"

#include "foundation/ElementTypes.h"
#include "foundation/KavroQuery.h"
#include "foundation/NetworkTableNames.h"
#include "platform/tables/Field.h"
#include "platform/tables/TableNames.h"
#include "protection/studies/coordination/ProtectionCbResultColl.h"

#include <array>
#include <utility>

namespace {

constexpr int SequorProtectionStudy = 5;

struct TDeviceKind {
  int Typecode;
  int SubClass;
  const char *Text;
};

// Subclasses without a row take the type code's general text below.
constexpr std::array<TDeviceKind, 19> SequorDeviceKinds{{{tcSwitch, 1, "ACB"},
                                                         {tcSwitch, 2, "MCCB"},
                                                         {tcSwitch, 3, "VCB"},
                                                         {tcSwitch, 4, "OCB"},
                                                         {tcSwitch, 5, "SF6 CB"},
                                                         {tcSwitch, 6, "RMU CB"},
                                                         {tcProtectionDevice, 4, "Relay"},
                                                         {tcProtectionDevice, 40, "Relay"},
                                                         {tcProtectionDevice, 400, "Relay"},
                                                         {tcProtectionDevice, 4000, "Relay"},
                                                         {tcProtectionDevice, 11, "Fuse"},
                                                         {tcProtectionDevice, 12, "CB"},
                                                         {tcProtectionDevice, 13, "AR"},
                                                         {tcProtectionDevice, 14, "CB"},
                                                         {tcProtectionDevice, 15, "MCCB"},
                                                         {tcProtectionDevice, 16, "MCB"},
                                                         {tcProtectionDevice, 17, "ETU"},
                                                         {tcProtectionDevice, 18, "TTU"},
                                                         {tcProtectionDevice, 19, "MTU"}}};

// The statuses of a device's result row that count as operated.
bool SequorDeviceOperated(int AStatus) { return AStatus == 5 || AStatus == 6 || AStatus == 7; }

// The device kind's subclass: a protection device's library subclass, a switch's type.
int SequorSubClass(TQuery_ED &AElement) {
  return AElement.FieldByName(AElement.Typecode() == tcProtectionDevice ? QStringLiteral("INTVAL1")
                                                                        : QStringLiteral("INTVAL3"))
      .AsInteger();
}

QString SequorEventsText(const QString &APrefix, const TSequorResultColl::TResults &AResults) {
  if (AResults.empty())
    return {};
  QStringList texts;
  for (const auto &result : AResults)
    texts << result->Full();
  return APrefix + texts.join(QStringLiteral(", "));
}

} // namespace

QString SequorDeviceKind(int ATypecode, int ASubClass) {
  for (const TDeviceKind &kind : SequorDeviceKinds)
    if (kind.Typecode == ATypecode && kind.SubClass == ASubClass)
      return QString::fromLatin1(kind.Text);
  if (ATypecode == tcSwitch)
    return QStringLiteral("Switch");
  if (ATypecode == tcProtectionDevice)
    return QStringLiteral("Relay");
  return QStringLiteral("Unknown");
}

TSequorResult::TSequorResult(const QString &AName, int ATypecode, int ASeqNum, int ASubClass)
    : fTc(ATypecode), fSeqNum(ASeqNum), fName(AName), fTypecode(SequorDeviceKind(ATypecode, ASubClass)) {}

TSequorResultColl::TSequorResultColl(int ANetID, int AStateID)
    : Query_ED(std::make_unique<TQuery_ED>(ANetID, AStateID, false)) {
  Query_ED->SetPrefixAmpersandInElementName(false);
}

TSequorResultColl::~TSequorResultColl() = default;

void TSequorResultColl::LoadOperatedPDs(TQuery_ER &AQuery_ER, int ANetID, int AStateID, int AStudySeq,
                                        int AStudyStage) {
  AQuery_ER.Close();
  AQuery_ER.SetSQL(QStringList{
      "SELECT", "  *", "FROM " + SqlIdentifier(WorkingTableName(TNetworkTableKind::ER, ANetID, AStateID)),
      "WHERE NETID = :NetID", "  AND", "  STATEID = :StateID", "  AND", "  STUDYTYPE = :SType", "  AND",
      "  STUDYSEQ = :SSeq", "  AND",
      "  STUDYSTAGE = :SStage", "  AND", "  TYPECODE = :TC"});
  AQuery_ER.ParamByName(QStringLiteral("NetID")).SetAsInteger(ANetID);
  AQuery_ER.ParamByName(QStringLiteral("StateID")).SetAsInteger(AStateID);
  // Rows of other studies with the same numbers are not this study's.
  AQuery_ER.ParamByName(QStringLiteral("SType")).SetAsInteger(SequorProtectionStudy);
  AQuery_ER.ParamByName(QStringLiteral("SSeq")).SetAsInteger(AStudySeq);
  AQuery_ER.ParamByName(QStringLiteral("SStage")).SetAsInteger(AStudyStage);
  AQuery_ER.ParamByName(QStringLiteral("TC")).SetAsInteger(tcProtectionDevice);
  AQuery_ER.Open();
  for (AQuery_ER.First(); !AQuery_ER.Eof(); AQuery_ER.Next()) {
    if (!SequorDeviceOperated(AQuery_ER.FieldByName(QStringLiteral("INTVAL2")).AsInteger()))
      continue;
    const int typecode = AQuery_ER.FieldByName(QStringLiteral("TYPECODE")).AsInteger();
    const int seqNo = AQuery_ER.FieldByName(QStringLiteral("SEQNO")).AsInteger();
    Query_ED->LocateElement(typecode, seqNo);
    // A device without its element row is named as missing, never after another row.
    if (!Query_ED->ElementFound()) {
      fOperatedPDs.push_back(std::make_unique<TSequorResult>(MissingElementName(), typecode, seqNo, 0));
      continue;
    }
    fOperatedPDs.push_back(
        std::make_unique<TSequorResult>(Query_ED->ElementName(), Query_ED->Typecode(), seqNo, SequorSubClass(*Query_ED)));
  }
}

void TSequorResultColl::LoadOpenedCBs(const TProtectionCbResultColl &AOpenSwitchColl) {
  for (int i = 0; i < AOpenSwitchColl.Count(); ++i) {
    const TProtectionCbResult &item = AOpenSwitchColl.GetItem(i);
    Query_ED->LocateElement(item.SwitchTypeCode, item.SwitchSeqNo);
    if (!Query_ED->ElementFound())
      throw ESequor(QStringLiteral("Element could not be located in ED table: type %1 seq %2")
                        .arg(item.SwitchTypeCode)
                        .arg(item.SwitchSeqNo));
    fOpenedCBs.push_back(std::make_unique<TSequorResult>(Query_ED->ElementName(), item.SwitchTypeCode,
                                                         item.SwitchSeqNo, SequorSubClass(*Query_ED)));
  }
}

QString TSequorResultColl::OperatedPDsToString() const {
  return SequorEventsText(QStringLiteral("Operated: "), fOperatedPDs);
}

QString TSequorResultColl::OpenedCBsToString() const { return SequorEventsText(QStringLiteral("Opened: "), fOpenedCBs); }

void TSequorResultColl::Clear() {
  fOperatedPDs.clear();
  fOpenedCBs.clear();
}
