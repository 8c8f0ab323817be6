#pragma once

#include "platform/tables/SqlValue.h"
#include "platform/tables/TableSchema.h"

#include <QString>
#include <string>
#include <vector>

// A condition ready for a WHERE clause: SQL text whose every value is a "?" parameter,
// and the values to bind in order.
struct TSqlCondition {
  std::string Sql;
  std::vector<TSqlValue> Values;
  bool IsEmpty() const { return Sql.empty(); }
};

// Reads a filter text of the engine's form, e.g. "(CONTROL > -1) And (RECTYPE > -1)",
// "NetID = 7 and CONTROL <> 0", "(MESSAGE_CONTEXT=13001) AND ((MESSAGE_ID / 100)=5)",
// "REALVAL30 IS NULL": comparisons (= <> != < > <= >=) of fields, numbers and quoted
// texts, arithmetic (+ - * /), AND, OR, NOT, IS [NOT] NULL and brackets, keywords without
// regard to case. Field names must be fields of the table; texts in single or double
// quotes are values (as the engine read them), bound as parameters, never identifiers.
// Division of two integers is integer division. An unreadable text raises
// EDBEngineError (BadExpression) naming the table.
TSqlCondition TranslateFilter(const QString &text, const std::vector<TFieldDef> &fields, const QString &tableName);
