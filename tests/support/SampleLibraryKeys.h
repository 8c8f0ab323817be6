#pragma once

#include "foundation/ProgramSettings.h"
#include "library/core/LibraryTables.h"
#include "platform/tables/Database.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"

#include <QString>
#include <QVariant>

#include <initializer_list>
#include <utility>

// Adds a key of version 1 to the shipped sample's library as the library forms store one: its key
// row and its data row 0 with the values given. Its library code (key id and version packed).
inline int32_t AddSampleLibraryKey(int32_t keyId, int typeCode, int subclass, const QString &name,
                                   const QString &description,
                                   std::initializer_list<std::pair<const char *, QVariant>> data) {
  const TDatabase library(ProgramSettings.NetDBPath.Text());
  TTable keys(library, QStringLiteral("SampleLib") + KeyTableSuffix);
  keys.Open();
  keys.Append();
  for (const auto &[field, value] : std::initializer_list<std::pair<const char *, QVariant>>{
           {"KEYID", keyId}, {"KEYSTATUS", 0}, {"TYPECODE", typeCode}, {"SUBCLASS", subclass},
           {"KEYNAME", name}, {"DESCRIPTION", description}, {"CURRENT_VERSION", 1}, {"VERSION", 13}})
    keys.FieldByName(QLatin1String(field)).SetValue(value);
  keys.Post();
  TTable rows(library, QStringLiteral("SampleLib") + DataTableSuffix);
  rows.Open();
  rows.Append();
  for (const auto &[field, value] : std::initializer_list<std::pair<const char *, QVariant>>{
           {"KEYID", keyId}, {"KEYVERSION", 1}, {"RECNUMBER", 0}, {"STATUS", 0}, {"TYPECODE", typeCode},
           {"SUBCLASS", subclass}, {"VERSION", 13}})
    rows.FieldByName(QLatin1String(field)).SetValue(value);
  for (const auto &[field, value] : data)
    rows.FieldByName(QLatin1String(field)).SetValue(value);
  rows.Post();
  return (keyId << 16) | 1;
}
