#include "studies/LfStudyContext.h"

#include "foundation/ElementTypes.h"
#include "foundation/LibDBTables.h"
#include "foundation/MessageBoxes.h"
#include "foundation/MessageTable.h"
#include "foundation/NetLibrary.h"
#include "library/core/LibraryTables.h"
#include "netdb/core/NetworkTableSet.h"
#include "platform/tables/Field.h"
#include "platform/tables/Query.h"
#include "platform/tables/Table.h"
#include "studies/ElementLFlow.h"

namespace {
const QString LfWorkingDatabase = QStringLiteral("WorkingDB");
constexpr int LfStudyType = 1;
constexpr int LfResultVersion = 13;
// The study base's message for an element result that cannot be stored.
constexpr int LfResultMessageContext = 8023;
constexpr int LfResultMessage = 8;
} // namespace

TLfStudyContext::TLfStudyContext(TLoadflowModule &module, int networkId, int dataStateId)
    : FModule(module), FNetworkId(networkId), FDataStateId(dataStateId) {}

TLfStudyContext::~TLfStudyContext() = default;

QString TLfStudyContext::ElementTableName() const {
  return MakeStateTableName(QStringLiteral("ED"), FNetworkId, FDataStateId);
}

TTable &TLfStudyContext::Cursor(std::unique_ptr<TTable> &cursor) {
  if (!cursor) {
    cursor = std::make_unique<TTable>(LfWorkingDatabase, ElementTableName());
    cursor->SetReadOnly(true);
    cursor->SetIndexName(QString::fromLatin1(ElementIndexName));
    cursor->Open();
  }
  return *cursor;
}

TTable &TLfStudyContext::ElementDataTable() { return Cursor(FElementDataTable); }
TTable &TLfStudyContext::ElementLookupTable() { return Cursor(FElementLookupTable); }
TTable &TLfStudyContext::SubElementTable() { return Cursor(FSubElementTable); }
TTable &TLfStudyContext::EmbeddedElementTable() { return Cursor(FEmbeddedElementTable); }

TNetLibrary &TLfStudyContext::Libraries() {
  if (!FLibraries) {
    FLibraries = std::make_unique<TNetLibrary>(FNetworkId);
    FLibraries->Open();
  }
  return *FLibraries;
}

bool TLfStudyContext::LatestRowLive(int typeCode, int seqNo) {
  if (!FLookupQuery) {
    FLookupQuery = std::make_unique<TQuery>(LfWorkingDatabase);
    FLookupQuery->SetSQL(QStringList{QStringLiteral("SELECT STATEID, RECTYPE FROM ") + ElementTableName(),
                                     QStringLiteral("WHERE (TYPECODE=:Tc)"), QStringLiteral("  AND (SEQNO=:Seq)"),
                                     QStringLiteral("ORDER BY STATEID DESC")});
  }
  TQuery &query = *FLookupQuery;
  query.Close();
  query.ParamByName(QStringLiteral("Tc")).SetAsInteger(typeCode);
  query.ParamByName(QStringLiteral("Seq")).SetAsInteger(seqNo);
  query.Open();
  const bool live = !query.IsEmpty() && query.FieldByName(QStringLiteral("RECTYPE")).AsInteger() == 0;
  query.Close();
  return live;
}

TTable &TLfStudyContext::LocateLibraryKey(int library, int32_t keyCode, int recNumber) {
  TLibDBTables *tables = Libraries().GetDBTable(library);
  const int keyId = TqvLibCode::GetKeyId(keyCode);
  const int version = TqvLibCode::GetKeyVersion(keyCode);
  if (!tables || !tables->LocateKeyRecord(keyId, version, recNumber))
    throw EElementLFlow(QStringLiteral("TStudyMainForm.LocateLibraryKey: Unable to locate record (%1,%2)")
                            .arg(keyId)
                            .arg(version));
  return tables->DataTable();
}

QString TLfStudyContext::KeyName(int library) {
  TLibDBTables *tables = Libraries().GetDBTable(library);
  return tables ? tables->GetCurrentKeyName() : QString();
}

TQuery &TLfStudyContext::NeutralQuery() {
  if (!FNeutralQuery) {
    FNeutralQuery = std::make_unique<TQuery>(LfWorkingDatabase);
    FNeutralQuery->SetSQL(QStringList{QStringLiteral("SELECT * FROM ") + ElementTableName(),
                                      QStringLiteral("WHERE (PARENTTC=:PTc)"), QStringLiteral("AND (PARENTSEQ=:PSeq)"),
                                      QStringLiteral("AND (TYPECODE=%1)").arg(tcNeutralEarth),
                                      QStringLiteral("ORDER BY STATEID DESC, RECTYPE DESC")});
  }
  return *FNeutralQuery;
}

bool TLfStudyContext::StoreElementResult(TTable &er, const void *record, int typeCode, int seqNo,
                                         TLfResultSlots slotTable) {
  const QVariantList key{FNetworkId, FDataStateId, LfStudyType, 0, 0, typeCode, seqNo};
  try {
    if (er.FindKey(key)) {
      er.Edit();
    } else {
      er.Append();
      const char *columns[] = {"NETID", "STATEID", "STUDYTYPE", "STUDYSEQ", "STUDYSTAGE", "TYPECODE", "SEQNO"};
      for (int i = 0; i < key.size(); ++i)
        er.FieldByName(QString::fromLatin1(columns[i])).SetAsInteger(key[i].toInt());
      er.FieldByName(QStringLiteral("PHASE")).SetAsInteger(0);
      er.FieldByName(QStringLiteral("RECDATE")).SetAsDate(QDate::currentDate());
    }
    er.FieldByName(QStringLiteral("VERSION")).SetAsFloat(LfResultVersion);
    er.FieldByName(QStringLiteral("CONTROL")).SetAsInteger(ControlValue);
    er.FieldByName(QStringLiteral("RECTYPE")).SetAsInteger(0);
    StoreResultSlots(er, record, slotTable);
    return true;
  } catch (const Exception &e) {
    ShowInfoMessage(GetMessageText(5, LfResultMessageContext, LfResultMessage) + e.Message());
    return false;
  }
}

void TLfStudyContext::ShowMessage(int number, const QStringList &args, const QString &extra) const {
  QString text = GetMessageText(5, LfMessageContext, number);
  if (!args.isEmpty()) {
    int count = 0;
    text = FillPlaceholders(text, args, count);
  }
  ShowInfoMessage(text + extra);
}
