#include "harmonics/core/Fundamental.h"

#include "foundation/ElementTypes.h"
#include "foundation/KavroQuery.h"
#include "foundation/NetworkTableNames.h"
#include "platform/tables/Field.h"
#include "platform/tables/Query.h"
#include "platform/tables/TableNames.h"

#include <QStringList>

namespace {

struct TFundamentalColumns {
  int TypeCode;
  const char *Magnitude;
  const char *Angle;
};

constexpr TFundamentalColumns ColumnsByCode[] = {
    {1, "REALVAL2", "REALVAL3"},     {7, "REALVAL5", "REALVAL8"},     {8, "REALVAL4", "REALVAL7"},
    {9, "REALVAL3", "REALVAL6"},     {10, "REALVAL3", "REALVAL8"},    {15, "REALVAL4", "REALVAL5"},
    {41, "REALVAL3", "REALVAL7"},    {42, "REALVAL3", "REALVAL7"},    {43, "REALVAL3", "REALVAL7"},
    {44, "REALVAL3", "REALVAL7"},    {201, "REALVAL3", "REALVAL13"},  {301, "REALVAL3", "REALVAL13"},
    {1401, "REALVAL3", "REALVAL13"}, {202, "REALVAL6", "REALVAL14"},  {302, "REALVAL6", "REALVAL14"},
    {1402, "REALVAL6", "REALVAL14"},
};

constexpr int LoadFlowStudy = 1;
constexpr double ThousandPerKilo = 1000;

} // namespace

TFundamental::TFundamental(int networkId, int stateId, bool inAmperes)
    : FQuery(std::make_unique<TQuery>(WorkingDBAlias)), FInAmperes(inAmperes) {
  FQuery->SetSQL(QStringList{QStringLiteral("SELECT * FROM ") + SqlIdentifier(WorkingTableName(TNetworkTableKind::ER, networkId, stateId)),
                             QStringLiteral("WHERE (TYPECODE=:TC)"), QStringLiteral("AND (SEQNO=:SN)"),
                             QStringLiteral("AND (STUDYTYPE=:ST)"),
                             // A discarded row of an earlier load flow stays until the next save and
                             // lies before the new one.
                             QStringLiteral("AND (COALESCE(RECTYPE, 0)<>-1)")});
}

TFundamental::~TFundamental() = default;

TFundamental::TColumns TFundamental::LocateElement(int typeCode, int seqNo) {
  const auto *entry = std::find_if(std::begin(ColumnsByCode), std::end(ColumnsByCode),
                                   [typeCode](const TFundamentalColumns &c) { return c.TypeCode == typeCode; });
  if (entry == std::end(ColumnsByCode))
    throw EFundamental(QStringLiteral("TFundamental.LocateElement: Invalid type code: %1").arg(typeCode));
  FQuery->Close();
  FQuery->ParamByName(QStringLiteral("TC")).SetAsInteger(BaseTypecode(typeCode, false));
  FQuery->ParamByName(QStringLiteral("SN")).SetAsInteger(seqNo);
  FQuery->ParamByName(QStringLiteral("ST")).SetAsInteger(LoadFlowStudy);
  FQuery->Open();
  if (FQuery->IsEmpty())
    throw EFundamental(
        QStringLiteral("TFundamental.LocateElement: Unable to locate element: TC %1: SN %2").arg(typeCode).arg(seqNo));
  FQuery->First();
  return {entry->Magnitude, entry->Angle};
}

double TFundamental::GetValue(int typeCode, int seqNo) {
  const double value = FQuery->FieldByName(QLatin1String(LocateElement(typeCode, seqNo).Magnitude)).AsFloat();
  return FInAmperes ? value * ThousandPerKilo : value;
}

double TFundamental::GetAngle(int typeCode, int seqNo) {
  return FQuery->FieldByName(QLatin1String(LocateElement(typeCode, seqNo).Angle)).AsFloat();
}
