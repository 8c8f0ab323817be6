#pragma once

#include "interchange/import/network/NetImpElm.h"

#include <utility>
#include <vector>

// The readers of the element records, by the keywords of the kind table.
std::vector<std::pair<QString, TNetImpFactory>> NetImpElementReaders();

// The type code an element embedded in another is stored under: the owner's type code times
// 256 plus the embedded kind (3 a cable, 4 a transformer, 41 and 42 the winding rows of an
// embedded transformer).
int EmbeddedTypecode(int ownerTypecode, int embeddedKind);
constexpr int EmbeddedCableKind = 3;
constexpr int EmbeddedTransformerKind = 4;

class QVariant;
class TTable;

// A column of the row being appended.
void SetElementColumn(TTable &table, const char *column, const QVariant &value);
// Identifiers, kind names and key names compare without regard to case.
bool SameName(const QString &a, const QString &b);
// The text of a field that holds no value.
inline const QString NoneFieldText = QStringLiteral("Qel_none");
constexpr int SyncMachineTypecode = 8;
constexpr int ProtectionTypecode = 11;

// The rated voltage of the busbar a reference resolved to; 0 when unresolved.
double BusbarRatedKV(const TNetImpBusbar &busbar);

// A key's rated voltage, under the kind's name for it, at least that of the busbar when the
// busbar was found.
void CheckKeyVoltageAtBusbar(TImpObj &owner, const TNetImpBusbar &busbar, double keyKV, const QString &name);

// Builds a child chain: each element added becomes the child of the one before it.
struct TNetImpChain {
  explicit TNetImpChain(TNetImpElm &start) : Last(&start) {}
  void Add(TNetImpElm *element) {
    if (!element)
      return;
    Last->ChildLink = element;
    Last = element;
  }
  TNetImpElm *Last;
};
