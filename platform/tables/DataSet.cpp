#include "platform/tables/DataSet.h"

#include "platform/tables/DBEngineError.h"
#include "platform/tables/Field.h"
#include "platform/tables/SqlValue.h"

#include <array>
#include <cstdint>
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

namespace {

// The field a dataset last found for a name at an address, in a few slots by dataset and
// address: a walk asks for the same few fields of the same datasets at every row. A slot may
// be stale (the dataset gone and another made at its address): its field is taken only when
// the field's name is the text asked for.
struct TNamedSlot {
  const TDataSet *Owner = nullptr;
  const char *Address = nullptr;
  int Index = -1;
};

TNamedSlot &NamedSlot(const TDataSet *owner, const char *name) {
  thread_local std::array<TNamedSlot, 256> held;
  const std::uintptr_t mix = reinterpret_cast<std::uintptr_t>(owner) ^ (reinterpret_cast<std::uintptr_t>(name) * 31u);
  return held[(mix ^ (mix >> 9)) % held.size()];
}

} // namespace

TField &TDataSet::FieldByName(const char *name) {
  TNamedSlot &slot = NamedSlot(this, name);
  if (slot.Owner == this && slot.Address == name && slot.Index < FieldCount()) {
    const size_t i = size_t(slot.Index);
    if (std::strcmp(name, FUpperNames[i].constData()) == 0 || QLatin1String(name) == FFieldDefs[i].Name)
      return *FFields[i];
  }
  // The address alone could be a buffer holding another name by now: the text is compared,
  // first as the code mostly spells it (in upper case, as the table does).
  TField *field = nullptr;
  const auto it = FNamedAt.constFind(name);
  if (it != FNamedAt.constEnd()) {
    const char *upper = FUpperNames[size_t(*it)].constData();
    if (std::strcmp(name, upper) == 0 || qstricmp(name, upper) == 0)
      field = FFields[size_t(*it)].get();
  }
  if (!field) {
    field = &FieldByName(QString::fromUtf8(name));
    FNamedAt.insert(name, field->Index());
  }
  slot = {this, name, field->Index()};
  return *field;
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
