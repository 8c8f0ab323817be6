#include "platform/tables/DataSet.h"

#include "platform/tables/DBEngineError.h"
#include "platform/tables/Field.h"
#include "platform/tables/SqlValue.h"

#include <cstring>

TDataSet::TDataSet() = default;
TDataSet::~TDataSet() = default;

bool TDataSet::Eof() {
  Synchronize();
  return FEof;
}

bool TDataSet::Bof() {
  Synchronize();
  return FBof;
}

bool TDataSet::IsEmpty() {
  Synchronize();
  return !Active() || (FEof && FBof);
}

TField &TDataSet::Fields(int index) {
  if (index < 0 || index >= FieldCount())
    Raise(TDBErrorKind::UnknownName, QStringLiteral("Field index out of range: ") + QString::number(index));
  return *FFields[index];
}

TField &TDataSet::FieldByName(const QString &name) {
  TField *field = FindField(name);
  if (!field)
    Raise(TDBErrorKind::UnknownName, QStringLiteral("Field not found: ") + name);
  return *field;
}

TField &TDataSet::FieldByName(const char *name) {
  // The address alone could be a buffer holding another name by now: the text is compared,
  // first as the code mostly spells it (in upper case, as the table does).
  const auto it = FNamedAt.constFind(name);
  if (it != FNamedAt.constEnd()) {
    const char *upper = FUpperNames[size_t(*it)].constData();
    if (std::strcmp(name, upper) == 0 || qstricmp(name, upper) == 0)
      return *FFields[size_t(*it)];
  }
  TField &field = FieldByName(QString::fromUtf8(name));
  FNamedAt.insert(name, field.Index());
  return field;
}

TField *TDataSet::FindField(const QString &name) {
  // Most callers spell a field as the table does: the copy in upper case only when not.
  auto it = FFieldIndex.constFind(name);
  if (it == FFieldIndex.constEnd())
    it = FFieldIndex.constFind(name.toUpper());
  return it == FFieldIndex.constEnd() ? nullptr : FFields[*it].get();
}

void TDataSet::SetFieldLayout(std::vector<TFieldDef> defs) {
  // Fields that a caller holds stay valid when a table reopens with the same fields.
  const bool same = defs.size() == FFieldDefs.size() &&
                    std::equal(defs.begin(), defs.end(), FFieldDefs.begin(), [](const TFieldDef &a, const TFieldDef &b) {
                      return a.Name == b.Name || a.Name.compare(b.Name, Qt::CaseInsensitive) == 0;
                    });
  FFieldDefs = std::move(defs);
  if (same)
    return;
  ++FLayoutStamp;
  FFields.clear();
  FFieldIndex.clear();
  FUpperNames.clear();
  FNamedAt.clear();
  for (size_t i = 0; i < FFieldDefs.size(); ++i) {
    FFields.push_back(std::unique_ptr<TField>(new TField(this, int(i))));
    const QString upper = FFieldDefs[i].Name.toUpper();
    FFieldIndex.insert(upper, int(i));
    FUpperNames.push_back(upper.toUtf8());
  }
}

void TDataSet::Raise(TDBErrorKind kind, const QString &text) const {
  throw EDBEngineError(kind, DisplayName(), text);
}
