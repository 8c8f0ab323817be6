#include "platform/tables/DataSet.h"

#include "platform/tables/DBEngineError.h"
#include "platform/tables/Field.h"
#include "platform/tables/SqlValue.h"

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

// Where a name's address starts its search: texts of the code lie a few bytes apart.
size_t AddressSlot(const char *name, size_t mask) {
  std::uint64_t mix = reinterpret_cast<std::uintptr_t>(name);
  mix = (mix ^ (mix >> 17)) * 0x9E3779B97F4A7C15ull;
  return size_t(mix >> 40) & mask;
}

// Addresses remembered at most: names made in buffers would otherwise pile up.
constexpr size_t MostNamedAt = 1024;

} // namespace

// As FindField compares: the name as it stands or in upper case is the field's name in upper
// case. Letters of ASCII are compared in place; a name or field with others is compared as
// FindField does it.
bool TDataSet::SpellsField(const char *name, size_t index) const {
  const char *upper = FUpperNames[index].constData();
  if (std::strcmp(name, upper) == 0 || std::strcmp(name, FSpelledNames[index].constData()) == 0)
    return true;
  for (size_t i = 0;; ++i) {
    const unsigned char a = static_cast<unsigned char>(name[i]), b = static_cast<unsigned char>(upper[i]);
    if ((a | b) & 0x80)
      return QString::fromUtf8(name).toUpper().toUtf8() == FUpperNames[index];
    if ((a >= 'a' && a <= 'z' ? a - 32 : a) != b)
      return false;
    if (!a)
      return true;
  }
}

void TDataSet::RememberName(const char *name, int index) {
  if (2 * (FNamedCount + 1) > FNamedAt.size()) {
    // Twice as long with the names kept; past the most, a fresh start.
    std::vector<TNamedAt> held;
    held.swap(FNamedAt);
    const bool fresh = held.empty() || FNamedCount >= MostNamedAt;
    FNamedAt.assign(fresh ? 32 : 2 * held.size(), TNamedAt{});
    FNamedCount = 0;
    if (!fresh)
      for (const TNamedAt &kept : held)
        if (kept.Name)
          RememberName(kept.Name, kept.Index);
  }
  const size_t mask = FNamedAt.size() - 1;
  size_t slot = AddressSlot(name, mask);
  while (FNamedAt[slot].Name && FNamedAt[slot].Name != name)
    slot = (slot + 1) & mask;
  if (!FNamedAt[slot].Name)
    ++FNamedCount;
  FNamedAt[slot] = {name, index};
}

TField &TDataSet::FieldByName(const char *name) {
  if (!FNamedAt.empty()) {
    const size_t mask = FNamedAt.size() - 1;
    for (size_t slot = AddressSlot(name, mask); FNamedAt[slot].Name; slot = (slot + 1) & mask)
      if (FNamedAt[slot].Name == name) {
        // The address alone could be a buffer holding another name by now.
        if (SpellsField(name, size_t(FNamedAt[slot].Index)))
          return *FFields[size_t(FNamedAt[slot].Index)];
        break;
      }
  }
  TField &field = FieldByName(QString::fromUtf8(name));
  RememberName(name, field.Index());
  return field;
}

TField *const *TDataSet::FieldsByName(const char *const *names, size_t count) {
  for (const TNamedFields &known : FNamedFields)
    if (known.Names == names && known.Count == count)
      return known.Fields.data();
  std::vector<TField *> fields;
  fields.reserve(count);
  for (size_t i = 0; i < count; ++i)
    fields.push_back(&FieldByName(names[i]));
  FNamedFields.push_back({names, count, std::move(fields)});
  return FNamedFields.back().Fields.data();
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
  FSpelledNames.clear();
  FNamedAt.clear();
  FNamedCount = 0;
  FNamedFields.clear();
  for (size_t i = 0; i < FFieldDefs.size(); ++i) {
    FFields.push_back(std::unique_ptr<TField>(new TField(this, int(i))));
    const QString upper = FFieldDefs[i].Name.toUpper();
    FFieldIndex.insert(upper, int(i));
    FUpperNames.push_back(upper.toUtf8());
    // Mostly a name is asked for as the table spells it, in mixed case or not.
    FSpelledNames.push_back(FFieldDefs[i].Name.toUtf8());
  }
}

void TDataSet::Raise(TDBErrorKind kind, const QString &text) const {
  throw EDBEngineError(kind, DisplayName(), text);
}
