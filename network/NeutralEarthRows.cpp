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

} // namespace

TNeutralEarthRows::TNeutralEarthRows(const TTable &ed) : FTable(TableIdentity(ed)) {
  TQuery query(ed.Database());
  query.SetSQL(QStringList{QStringLiteral("SELECT PARENTTC, PARENTSEQ, STATEID, RECTYPE, REALVAL1, REALVAL2 FROM ") +
                               SqlIdentifier(ed.TableName()),
                           QStringLiteral("WHERE (TYPECODE=:Typecode)")});
  query.ParamByName(QStringLiteral("Typecode")).SetAsInteger(tcNeutralEarth);
  query.SetUnidirectional(true);
  query.Open();
  TField &parentTc = query.FieldByName(QStringLiteral("PARENTTC"));
  TField &parentSeq = query.FieldByName(QStringLiteral("PARENTSEQ"));
  TField &stateId = query.FieldByName(QStringLiteral("STATEID"));
  TField &recType = query.FieldByName(QStringLiteral("RECTYPE"));
  TField &r = query.FieldByName(QStringLiteral("REALVAL1"));
  TField &x = query.FieldByName(QStringLiteral("REALVAL2"));
  for (; !query.Eof(); query.Next())
    FRows[{parentTc.AsInteger(), parentSeq.AsInteger()}].push_back(
        {stateId.AsInteger(), recType.AsInteger(), r.AsFloat() > 0 || x.AsFloat() > 0});
  query.Close();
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
