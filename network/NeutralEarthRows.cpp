#include "network/NeutralEarthRows.h"

#include "foundation/ElementTypes.h"
#include "platform/tables/Database.h"
#include "platform/tables/Field.h"
#include "platform/tables/Query.h"
#include "platform/tables/Table.h"
#include "platform/tables/TableNames.h"

namespace {

thread_local TNeutralEarthRows *CurrentReading = nullptr;

// A table named by its database's folder and its own name, as a search of it would open it.
QString TableIdentity(const TTable &ed) { return ed.Database().Folder() + QLatin1Char('/') + ed.TableName(); }

// Each neutral earth row a query over the table gives, in its order, by its element.
template <typename TTake> void ReadNeutralEarths(const TTable &ed, const QString &where, TTake take,
                                                 int32_t parentTc = 0, int32_t parentSeq = 0) {
  TQuery query(ed.Database());
  query.SetSQL(QStringList{QStringLiteral("SELECT PARENTTC, PARENTSEQ, STATEID, RECTYPE, REALVAL1, REALVAL2 FROM ") +
                               SqlIdentifier(ed.TableName()),
                           QStringLiteral("WHERE (TYPECODE=:Typecode)") + where});
  query.ParamByName(QStringLiteral("Typecode")).SetAsInteger(tcNeutralEarth);
  if (!where.isEmpty()) {
    query.ParamByName(QStringLiteral("ParentTc")).SetAsInteger(parentTc);
    query.ParamByName(QStringLiteral("ParentSeq")).SetAsInteger(parentSeq);
  }
  query.SetUnidirectional(true);
  query.Open();
  TField &tc = query.FieldByName(QStringLiteral("PARENTTC"));
  TField &seq = query.FieldByName(QStringLiteral("PARENTSEQ"));
  TField &stateId = query.FieldByName(QStringLiteral("STATEID"));
  TField &recType = query.FieldByName(QStringLiteral("RECTYPE"));
  TField &r = query.FieldByName(QStringLiteral("REALVAL1"));
  TField &x = query.FieldByName(QStringLiteral("REALVAL2"));
  for (; !query.Eof(); query.Next())
    take(tc.AsInteger(), seq.AsInteger(),
         TNeutralEarthRow{stateId.AsInteger(), recType.AsInteger(), r.AsFloat() > 0 || x.AsFloat() > 0});
  query.Close();
}

} // namespace

TNeutralEarthRows::TNeutralEarthRows(const TTable &ed) : FTable(TableIdentity(ed)) {
  ReadNeutralEarths(ed, QString(), [this](int32_t tc, int32_t seq, const TNeutralEarthRow &row) {
    FRows[{tc, seq}].push_back(row);
  });
  FOuter = CurrentReading;
  CurrentReading = this;
}

TNeutralEarthRows::~TNeutralEarthRows() { CurrentReading = FOuter; }

const std::vector<TNeutralEarthRow> *TNeutralEarthRows::Of(const TTable &ed, int32_t parentTc, int32_t parentSeq) {
  if (!CurrentReading)
    return nullptr;
  const QString table = TableIdentity(ed);
  for (const TNeutralEarthRows *reading = CurrentReading; reading; reading = reading->FOuter)
    if (reading->FTable == table) {
      static const std::vector<TNeutralEarthRow> none;
      const auto found = reading->FRows.find({parentTc, parentSeq});
      return found == reading->FRows.end() ? &none : &found->second;
    }
  return nullptr;
}

std::vector<TNeutralEarthRow> TNeutralEarthRows::Find(const TTable &ed, int32_t parentTc, int32_t parentSeq) {
  if (const std::vector<TNeutralEarthRow> *read = Of(ed, parentTc, parentSeq))
    return *read;
  std::vector<TNeutralEarthRow> rows;
  ReadNeutralEarths(
      ed, QStringLiteral(" AND (PARENTTC=:ParentTc) AND (PARENTSEQ=:ParentSeq)"),
      [&rows](int32_t, int32_t, const TNeutralEarthRow &row) { rows.push_back(row); }, parentTc, parentSeq);
  return rows;
}
