#include "foundation/ElementNameDefaults.h"

#include "foundation/ElementTypes.h"
#include "foundation/Utils.h"
#include "platform/tables/Database.h"
#include "platform/tables/Field.h"
#include "platform/tables/Query.h"

int GetDefaultsSeqNo(int typecode, int subtype) {
  switch (typecode) {
  case tcInductionMachine:
  case tcSynchronousMachine:
    return subtype;
  case tcProtectionDevice:
    return subtype != 0 ? 11 : 4;
  default:
    return 0;
  }
}

QString GetDefaultElementName(int typecode, int subtype) {
  TQuery query{TDatabase(GetConfigurationFolder())};
  query.SetSQL(QStringList{QStringLiteral("SELECT"), QStringLiteral("  ELEMENT_NAME"), QStringLiteral("FROM"),
                           QLatin1String(ElementDefaultsTableName), QStringLiteral("WHERE"),
                           QStringLiteral("  (TYPECODE=:TypeCode) AND"), QStringLiteral("  (SEQNO=:SeqNo)")});
  query.ParamByName(QStringLiteral("TypeCode")).SetAsInteger(typecode);
  query.ParamByName(QStringLiteral("SeqNo")).SetAsInteger(GetDefaultsSeqNo(typecode, subtype));
  query.Open();
  return query.IsEmpty() ? QString() : query.FieldByName(QStringLiteral("ELEMENT_NAME")).AsString();
}
