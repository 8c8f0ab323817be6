#include "studies/ElementStudyContext.h"

#include "foundation/ElementTypes.h"
#include "foundation/LibDBTables.h"
#include "foundation/MessageTable.h"
#include "foundation/NetLibrary.h"
#include "library/core/LibraryTables.h"
#include "netdb/core/NetworkTableSet.h"
#include "platform/tables/Field.h"
#include "platform/tables/Query.h"
#include "platform/tables/Table.h"
#include "platform/tables/TableNames.h"
#include "studies/ElementLFlow.h"
#include "studies/StudyMessageSink.h"
#include "studies/StudyResultWriter.h"
#include "studies/StudyTables.h"

#include <set>
#include <utility>

bool WalkKindRows(TTable &rows, int typeCode, const std::function<bool()> &live,
                  const std::function<void()> &walked) {
  const TField &kind = rows.FieldByName("TYPECODE");
  const TField &recType = rows.FieldByName("RECTYPE");
  const TField &control = rows.FieldByName("CONTROL");
  for (rows.FindNearest({typeCode}); !rows.Eof() && kind.AsInteger() == typeCode; rows.Next()) {
    if (recType.AsInteger() >= 0 && control.AsInteger() >= 0 && !live())
      return false;
    if (walked)
      walked();
  }
  return true;
}

TElementStudyContext::TElementStudyContext(TStudyTables &tables, TStudyMessageSink &sink, TStudyResultWriter &writer)
    : FTables(tables), FSink(sink), FWriter(writer) {}

TElementStudyContext::~TElementStudyContext() = default;


int TElementStudyContext::NetworkId() const { return FTables.NetworkId(); }
int TElementStudyContext::DataStateId() const { return FTables.DataStateId(); }

QString TElementStudyContext::ElementTableName() const {
  return WorkingTableName(TNetworkTableKind::ED, NetworkId(), DataStateId());
}

TTable &TElementStudyContext::ElementDataTable() { return FTables.ElementDataTable(); }
TTable &TElementStudyContext::ElementLookupTable() { return FTables.ElementLookupTable(); }
TTable &TElementStudyContext::SubElementTable() { return FTables.SubElementTable(); }
TTable &TElementStudyContext::EmbeddedElementTable() { return FTables.EmbeddedElementTable(); }

TNetLibrary &TElementStudyContext::Libraries() {
  if (!FLibraries) {
    FLibraries = std::make_unique<TNetLibrary>(NetworkId());
    FLibraries->Open();
  }
  return *FLibraries;
}

bool TElementStudyContext::LatestRowLive(int typeCode, int seqNo) {
  if (!FLookupQuery) {
    FLookupQuery = std::make_unique<TQuery>(QString(WorkingDBAlias));
    FLookupQuery->SetSQL(QStringList{QStringLiteral("SELECT STATEID, RECTYPE FROM ") +
                                         SqlIdentifier(ElementTableName()),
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

TTable &TElementStudyContext::LocateLibraryKey(int library, int32_t keyCode, int recNumber) {
  try {
    return FTables.LocateLibraryKey(library, keyCode, recNumber);
  } catch (const EStudyMainForm &e) {
    // The adapters tell a missing key by the element's own failure.
    throw EElementKeyMissing(e.Message());
  }
}

QString TElementStudyContext::KeyName(int library) {
  TLibDBTables *tables = FTables.LibraryTables(library);
  return tables ? tables->GetCurrentKeyName() : QString();
}

TQuery &TElementStudyContext::NeutralQuery() { return FTables.NeutralQuery(); }

std::optional<TNeutralEarthValues> TElementStudyContext::NeutralEarth(int parentTypeCode, int parentSeqNo,
                                                                      const QString &routine) {
  std::optional<TNeutralEarthValues> earth;
  TQuery &query = NeutralQuery();
  try {
    query.Close();
    query.ParamByName(QStringLiteral("PTc")).SetAsInteger(parentTypeCode);
    query.ParamByName(QStringLiteral("PSeq")).SetAsInteger(parentSeqNo);
    query.Open();
    if (!query.IsEmpty() && LfInt(query, "RECTYPE") == 0)
      earth = TNeutralEarthValues{LfInt(query, "SEQNO"), LfFloat(query, "REALVAL1"), LfFloat(query, "REALVAL2")};
    query.Close();
  } catch (const std::exception &e) {
    query.Close();
    FSink.AdviseIssue(routine, QStringLiteral("Error locating Neutral Earth record"), MessageOf(e));
  }
  return earth;
}

bool TElementStudyContext::LocateSubElement(TTable &cursor, int typeCode, int seqNo) {
  return LatestRowLive(typeCode, seqNo) && cursor.FindKey({typeCode, seqNo, 0, 0});
}

const char *RatingColumn(int selection) {
  static const char *const columns[] = {"REALVAL1", "REALVAL2", "REALVAL3"};
  return selection >= 1 && selection <= 3 ? columns[selection - 1] : columns[0];
}

bool TElementStudyContext::StoreElementResult(TTable &er, const void *record, int typeCode, int seqNo,
                                              std::span<const TLfResultSlot> slotTable) {
  return FWriter.StoreElementResult(er, record, typeCode, seqNo, slotTable);
}

bool TElementStudyContext::StoreElementResult(TTable &er, const void *record, int typeCode, int seqNo,
                                              std::span<const TResultDescriptor> descriptors) {
  return FWriter.StoreElementResult(er, record, typeCode, seqNo, descriptors);
}

int TElementStudyContext::SwitchState(TDataSet &row, int ends, bool *chainWhole) {
  if (chainWhole)
    *chainWhole = true;
  int state = 3;
  const int busbar1 = LfInt(row, "BUSBAR1");
  const int busbar2 = LfInt(row, "BUSBAR2");
  int childTc = LfInt(row, "CHILDTC");
  int childSeq = LfInt(row, "CHILDSEQ");
  if (childTc < 1)
    return state;
  TTable &lookup = ElementLookupTable();
  const auto reportChain = [&](const QString &text) {
    ShowMessage(1, {QString::number(LfInt(row, "TYPECODE")), QString::number(LfInt(row, "SEQNO"))}, text);
    if (chainWhole)
      *chainWhole = false;
    return state;
  };
  if (!lookup.FindKey({childTc, childSeq}))
    return reportChain(QStringLiteral("Child element %1, %2 not found.").arg(childTc).arg(childSeq));
  // A damaged chain may lead back to a child already passed; it is walked once.
  std::set<std::pair<int, int>> visited;
  while (true) {
    if (!visited.insert({childTc, childSeq}).second)
      return reportChain(QStringLiteral("The chain of child elements returns to element %1, %2.").arg(childTc).arg(childSeq));
    if (LfInt(lookup, "TYPECODE") == tcSwitch && LfInt(lookup, "RECTYPE") >= 0 && LfInt(lookup, "CONTROL") >= 0) {
      const int closed = LfInt(lookup, "INTVAL1");
      if (LfInt(lookup, "BUSBAR1") == busbar1) {
        state &= closed + 2;
        if (ends < 2)
          return state;
      }
      if (ends >= 2 && LfInt(lookup, "BUSBAR1") == busbar2)
        state &= 2 * closed + 1;
    }
    childTc = LfInt(lookup, "CHILDTC");
    childSeq = LfInt(lookup, "CHILDSEQ");
    if (childTc < 1)
      return state;
    if (!lookup.FindKey({childTc, childSeq}))
      return reportChain(QStringLiteral("Child element %1, %2 not found.").arg(childTc).arg(childSeq));
  }
}

void TElementStudyContext::ShowMessage(int number, const QStringList &args, const QString &extra) const {
  QString text = GetMessageText(5, LfMessageContext, number);
  if (!args.isEmpty()) {
    int count = 0;
    text = FillPlaceholders(text, args, count);
  }
  FSink.Tell(text + extra);
}
