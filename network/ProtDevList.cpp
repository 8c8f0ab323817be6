#include "network/ProtDevList.h"

#include "foundation/ElementTypes.h"
#include "network/core/HitCollection.h"
#include "platform/base/Exception.h"

constexpr int ProtDevListPageSize = 5;

int CountLinkedDevices(int32_t parentTypecode, int32_t parentSeqNo, int32_t busbar, const THeaderCollection &headers,
                       const TDrawRecordCollection &drawn, THitCollection &hits) {
  int count = 0;
  for (int i = drawn.IndexOfFirstTypeCode(tcProtectionDevice);
       i >= 0 && i < drawn.Count() && drawn.GetItem(i)->Typecode == tcProtectionDevice; ++i) {
    const TDrawElementRec &rec = *drawn.GetItem(i);
    if (IsTripUnitSubclass(rec.ModelKind) || rec.Busbar1 != busbar || rec.ParentTypecode != parentTypecode ||
        rec.ParentSeqNo != parentSeqNo)
      continue;
    const TElementHeaderRec *header = headers.FindElement(rec.Typecode, rec.SeqNo);
    if (!header || header->SymbolHidden)
      continue;
    hits.AddHit(rec.Typecode, rec.SeqNo, header->SymbolVariant, 0);
    ++count;
  }
  return count;
}

TProtDevList::TProtDevList(int32_t parentTypecode, int32_t parentSeqNo, int32_t busbar,
                           const THeaderCollection &headers, const TDrawRecordCollection &drawn)
    : FItems(std::make_unique<THitCollection>(ProtDevListPageSize)) {
  CountLinkedDevices(parentTypecode, parentSeqNo, busbar, headers, drawn, *FItems);
}

TProtDevList::~TProtDevList() = default;

std::unique_ptr<TProtDevList> TProtDevList::CreateForDevice(const TDrawElementRec &device,
                                                            const THeaderCollection &headers,
                                                            const TDrawRecordCollection &drawn) {
  return std::make_unique<TProtDevList>(device.ParentTypecode, device.ParentSeqNo, device.Busbar1, headers, drawn);
}

std::unique_ptr<TProtDevList> TProtDevList::CreateForSeqNo(int32_t seqNo, const THeaderCollection &headers,
                                                           const TDrawRecordCollection &drawn) {
  if (const TDrawElementRec *device = drawn.FindElement(tcProtectionDevice, seqNo))
    return CreateForDevice(*device, headers, drawn);
  return std::make_unique<TProtDevList>(0, 0, 0, headers, drawn);
}

int TProtDevList::Count() const { return FItems->Count(); }

const TElementKeyRec &TProtDevList::GetItem(int index) const {
  const TElementKeyRec *item = FItems->GetItem(index);
  if (!item)
    throw Exception(QStringLiteral("TProtDevList.GetItem: invalid item index [%1]").arg(index));
  return *item;
}
