#include "platform/tables/DBEngineError.h"

namespace {

QString ComposeMessage(const QString &tableName, const QString &text) {
  if (tableName.isEmpty())
    return text;
  return text + QStringLiteral(" (table ") + tableName + QStringLiteral(")");
}

} // namespace

EDBEngineError::EDBEngineError(TDBErrorKind kind, const QString &tableName, const QString &text)
    : Exception(ComposeMessage(tableName, text)), FKind(kind), FTableName(tableName) {}
