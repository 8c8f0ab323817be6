/*
 * Edits a network for the user: links protection devices to the switches and bus sections they
 * trip, deletes elements singly or as a block, and scales the drawing. Link edits change the
 * in-memory collection first, then rewrite the device's link block in its element row, and undo
 * the memory change when that write fails. A link takes two calls, a Begin at one end and the
 * matching Complete at the other, with DevicePickList settling which of several stacked devices is
 * meant. Deletion touches rows, drawing records, headers, hotspots and links, and
 * FKeepCachedUpdates delays link writes until the deleted rows are applied.
 */
#include "network/Network.h"

#include "network/DiagramBackup.h"
#include "network/Element.h"
#include "network/Elements.h"
#include "network/NetUtils.h"
#include "network/NetworkKey.h"
#include "network/ProtDevList.h"
#include "network/Switch.h"

#include "foundation/BlobRoutines.h"
#include "foundation/ElementTypes.h"
#include "foundation/KavroQuery.h"
#include "foundation/MessageBoxes.h"
#include "foundation/MessageTable.h"
#include "foundation/Utils.h"
#include "netdb/core/NetworkTableSet.h"
#include "network/core/HitCollection.h"
#include "network/core/HotspotCollection.h"
#include "network/core/SegmentColl.h"
#include "platform/tables/DiscardChanges.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"
#include "platform/tables/TableNames.h"


#include <set>
#include <unordered_map>
#include <unordered_set>

namespace {

// Swallows a failing close, so that the remaining tables still get closed and the outcome of the
// edit, already decided by then, does not change.
void CloseAfterEdit(TTable &table) noexcept {
  try {
    table.Close();
  } catch (const std::exception &) {
  }
}


// The one picker shared by SetDevicePicker and PickDevice, built on first use. It stays empty
// until SetDevicePicker is called, which PickDevice tests for before calling it.
TDevicePicker &DevicePicker() {
  static TDevicePicker picker;
  return picker;
}

// A device keeps at most this many links, in the first LinkBlockSize bytes of EXTRADATA.
constexpr int MaxDeviceLinks = 10;
// Eight bytes a link, the element type and then the element number: 10 links * 8 = 80. This must
// grow along with MaxDeviceLinks, or StoreDeviceLinks would write past the block.
constexpr int LinkBlockSize = 80;
constexpr int DevicePickPage = 500;

// The model kinds offered when a device is chosen for a link; FillDevicePickList drops the others
// unless it is asked for all kinds.
bool IsRelayKind(int32_t kind) { return kind == 4 || kind == 40 || kind == 400 || kind == 4000; }
bool IsLinkTarget(int32_t typecode) { return typecode == tcSwitch || typecode == tcBusSection; }

void BeepWithMessage(int number) { BeepAndShowMessage(2, 6000, number); }

} // namespace

void SetDevicePicker(TDevicePicker picker) { DevicePicker() = std::move(picker); }

// Gives -1 when the element has no drawing record or no records are loaded, so callers must not
// take the result as a kind unchecked.
int32_t TNetwork::GetElementKind(int32_t typecode, int32_t seqNo) const {
  const TDrawElementRec *rec = DrawRecords ? DrawRecords->FindElement(typecode, seqNo) : nullptr;
  return rec ? rec->ModelKind : -1;
}

// --- Protection links ---

bool TNetwork::CheckLinkLimit(const TProtLinkColl &links, int32_t device) {
  // Asks whether one more link fits: a device with 9 links passes, one with 10 is refused. It must
  // run before the link is added to the collection.
  if (links.CountLinksOf(tcProtectionDevice, device) < MaxDeviceLinks)
    return true;
  BeepWithMessage(3);
  return false;
}

// Refuses, with a message, a switch that has no drawing record. Bus sections pass without their
// record being looked at.
bool TNetwork::CheckShuntTrip(const TElementKeyRec &target) {
  const TDrawElementRec *rec = DrawRecords ? DrawRecords->FindElement(target.Typecode, target.SeqNo) : nullptr;
  if (target.Typecode == tcBusSection)
    return true;
  // A plain switch trips through its own mechanism; a breaker only through a shunt trip.
  if (rec && target.Typecode == tcSwitch && (rec->Subtype == 0 || (TSwitch::IsBreakerSwitchType(rec->Subtype) && rec->AvrFlag)))
    return true;
  ShowInfoMessage(QStringLiteral("It is not possible to add a protection link to this circuit breaker as it does not "
                                 "have a shunt trip."));
  return false;
}

// Rewrites the device's whole link block from the collection, so the same call serves adding and
// removing. Gives false, with the row unchanged, when the live row is not found; an exception also
// ends in false rather than reaching the caller, who then has to restore the collection.
bool TNetwork::StoreDeviceLinks(int32_t device, const TProtLinkColl &links, TTable &elements) {
  try {
    // Starting from zeros clears the slots behind the last link. A device going from 3 links to 2
    // would otherwise keep its old third entry at bytes 16 to 23.
    QByteArray block(LinkBlockSize, '\0');
    int entry = 0;
    for (int i = 0; i < links.Count() && entry < MaxDeviceLinks; ++i) {
      const TProtLinkRec &link = links.GetItem(i);
      if (link.Device != device)
        continue;
      // The third link of a device, entry 2, has its type at byte 16 and its element number at
      // byte 20; the tenth ends at byte 79.
      WriteIntegerToBlob(block, link.ElementType, entry * 8);
      WriteIntegerToBlob(block, link.Element, entry * 8 + 4);
      ++entry;
    }
    if (!elements.Locate(QStringLiteral("TYPECODE;SEQNO;RECTYPE"), {tcProtectionDevice, device, 0}))
      return false;
    QByteArray extra = elements.FieldByName(QStringLiteral("EXTRADATA")).AsBytes();
    // EXTRADATA may be shorter than the link block and is padded then. Bytes from 80 on are not
    // part of the links and are kept, which is why just the front is replaced.
    if (extra.size() < LinkBlockSize)
      extra.resize(LinkBlockSize, '\0');
    extra.replace(0, LinkBlockSize, block);
    elements.Edit();
    elements.FieldByName(QStringLiteral("EXTRADATA")).SetAsBytes(extra);
    elements.FieldByName(QStringLiteral("CONTROL")).SetAsInteger(1);
    elements.Post();
    // With cached updates the posted row waits in the cache. It is applied here unless a deletion
    // has set FKeepCachedUpdates, in which case the row must go out with that deletion's own
    // apply.
    if (elements.CachedUpdates() && !FKeepCachedUpdates)
      elements.ApplyUpdates();
    return true;
  } catch (const std::exception &) {
    // A failure between Edit and Post leaves the row in edit state, which the next move of the
    // cursor could post.
    if (elements.Active() && elements.State() != TDataSetState::dsBrowse)
      elements.Cancel();
    return false;
  }
}

// Adds in memory first because StoreDeviceLinks builds the block from the collection; when storing
// fails, the link is taken out again so that memory and table agree. The caller must have checked
// the duplicate and the limit.
bool TNetwork::AddLinkAndStore(TProtLinkColl &links, TTable &elements, int32_t device, int32_t element,
                               int32_t elementType) {
  const TDrawElementRec *rec = DrawRecords ? DrawRecords->FindElement(tcProtectionDevice, device) : nullptr;
  // A device without a drawing record is linked with parent 0 0 instead of being refused.
  links.AddLink(device, rec ? rec->ParentTypecode : 0, rec ? rec->ParentSeqNo : 0, elementType, element, true);
  if (StoreDeviceLinks(device, links, elements))
    return true;
  links.RemoveLink(device, element, elementType);
  return false;
}

bool TNetwork::RemoveLinkAndStore(TProtLinkColl &links, TTable &elements, int32_t device, int32_t element,
                                  int32_t elementType) {
  // Keeps a copy of the whole collection, since a removed record's parent keys could not be
  // rebuilt from the arguments alone.
  const TProtLinkColl kept = links;
  links.RemoveLink(device, element, elementType);
  if (StoreDeviceLinks(device, links, elements))
    return true;
  links = kept;
  return false;
}

// Removes the links that point at this switch or bus section and rewrites the block of each device
// that held one. An element without links counts as success and writes nothing.
bool TNetwork::RemoveLinksOfElement(const TElementKeyRec &key, TProtLinkColl &links, TTable &elements) {
  // The devices must be collected before RemoveLinksOf, after which the collection no longer tells
  // who was linked. The set also stores a device just once.
  std::set<int32_t> devices;
  for (int i = 0; i < links.Count(); ++i)
    if (links.GetItem(i).ElementType == key.Typecode && links.GetItem(i).Element == key.SeqNo)
      devices.insert(links.GetItem(i).Device);
  if (devices.empty())
    return true;
  const TProtLinkColl kept = links;
  links.RemoveLinksOf(key.Typecode, key.SeqNo);
  for (int32_t device : devices)
    if (!StoreDeviceLinks(device, links, elements)) {
      links = kept;
      return false;
    }
  return true;
}

// Starts the rubber line of a link with both ends on the element's connection point, so it has no
// length until the user moves. The collection takes over the record; the pointer returned is the
// one it gives back, null when the element has no record or handler.
TElementLinkRec *TNetwork::StartLink(TAddCollection &adds, const TElementKeyRec &key, int direction) {
  const TDrawElementRec *rec = DrawRecords ? DrawRecords->FindElement(key.Typecode, key.SeqNo) : nullptr;
  const TElement *handler = ElementHandler(key.Typecode);
  if (!rec || !handler)
    return nullptr;
  auto link = std::make_unique<TElementLinkRec>();
  link->Typecode = key.Typecode;
  link->SeqNo = key.SeqNo;
  link->Subtype = ProtLinkSubtype;
  link->LinkDirection = direction;
  link->LinkStart = link->LinkCurrent = handler->GetConnectionPoint(*rec);
  return adds.Insert(std::move(link));
}

// Common first step of adding (direction 1) and removing (direction -1). For a protection device,
// key.SeqNo is replaced by the device chosen from the stack, and the change stays in the caller's
// key even when a later test gives false.
bool TNetwork::BeginLink(const THeaderCollection &headers, TProtLinkColl &links, TAddCollection &adds,
                         TElementKeyRec &key, int direction) {
  StepCount = 0;
  key.HotspotKind = ProtLinkSubtype;
  if (key.Typecode == tcProtectionDevice) {
    const TDrawElementRec *place = DrawRecords ? DrawRecords->FindElement(key.Typecode, key.SeqNo) : nullptr;
    const int32_t device = place ? (direction > 0 ? ChooseProtectionDevice(6, 12, 10, headers, *place)
                                                  : ChooseProtectionDevice(7, 13, 11, headers, *place))
                                 : 0;
    if (device == 0)
      return false;
    key.SeqNo = device;
    // The limit belongs to devices, so a link begun at a switch cannot be tested yet;
    // CompleteAddLink tests it once the device is known.
    if (direction > 0 && !CheckLinkLimit(links, device))
      return false;
  }
  // Removal needs something to remove. Adding goes on without any link, as it may be making the
  // first.
  if (direction < 0 && links.CountLinksOf(key.Typecode, key.SeqNo) == 0) {
    BeepWithMessage(8);
    return false;
  }
  links.ShowLinksOf(key.Typecode, key.SeqNo);
  return StartLink(adds, key, direction) != nullptr;
}

bool TNetwork::BeginAddLink(const THeaderCollection &headers, TProtLinkColl &links, TAddCollection &adds,
                            TElementKeyRec &key) {
  return BeginLink(headers, links, adds, key, 1);
}

bool TNetwork::BeginRemoveLink(const THeaderCollection &headers, TProtLinkColl &links, TAddCollection &adds,
                               TElementKeyRec &key) {
  return BeginLink(headers, links, adds, key, -1);
}

// Like BeginLink, puts the chosen device into key.SeqNo, so the caller sees which of the stacked
// devices is shown. Gives false when the choice is cancelled or the element has no links.
bool TNetwork::ShowLinksOfElement(const THeaderCollection &headers, TProtLinkColl &links, TElementKeyRec &key) {
  if (key.Typecode == tcProtectionDevice) {
    const TDrawElementRec *place = DrawRecords ? DrawRecords->FindElement(key.Typecode, key.SeqNo) : nullptr;
    const int32_t device = place ? ChooseProtectionDevice(7, 24, 25, headers, *place) : 0;
    if (device == 0)
      return false;
    key.SeqNo = device;
  }
  if (links.CountLinksOf(key.Typecode, key.SeqNo) == 0) {
    BeepWithMessage(8);
    return false;
  }
  links.ShowLinksOf(key.Typecode, key.SeqNo);
  return true;
}

// Sorts the two ends into device and element, whichever was clicked first. Two devices, or two
// link targets, make no link and give false.
bool TNetwork::LinkEnds(const THeaderCollection &headers, const TElementLinkRec &start, const TElementKeyRec &target,
                        int32_t &device, TElementKeyRec &element) {
  if (IsLinkTarget(start.Typecode) && target.Typecode == tcProtectionDevice) {
    const TDrawElementRec *place = DrawRecords ? DrawRecords->FindElement(target.Typecode, target.SeqNo) : nullptr;
    // The device end is clicked last here, so a stack has still to be resolved. In the other
    // direction BeginLink has done that and start.SeqNo is already the chosen device.
    device = place ? ChooseProtectionDevice(6, 13, 11, headers, *place) : 0;
    element = {start.Typecode, start.SeqNo, 0, 0};
    return device != 0;
  }
  if (start.Typecode == tcProtectionDevice && IsLinkTarget(target.Typecode)) {
    device = start.SeqNo;
    element = target;
    return true;
  }
  return false;
}

bool TNetwork::CompleteAddLink(const THeaderCollection &headers, TProtLinkColl &links, TTable &elements,
                               const TElementLinkRec &start, const TElementKeyRec &target) {
  int32_t device = 0;
  TElementKeyRec element;
  if (!LinkEnds(headers, start, target, device, element))
    return false;
  // A breaker without a shunt trip cannot be tripped, whichever end the link was drawn from.
  if (!CheckShuntTrip(element))
    return false;
  // Tested before the limit, so a device with 10 links that already trips this element is reported
  // as a duplicate and not as full.
  if (links.LinkExists(device, element.SeqNo, element.Typecode)) {
    BeepWithMessage(5);
    return false;
  }
  if (!CheckLinkLimit(links, device))
    return false;
  return AddLinkAndStore(links, elements, device, element.SeqNo, element.Typecode);
}

bool TNetwork::CompleteRemoveLink(const THeaderCollection &headers, TProtLinkColl &links, TTable &elements,
                                  const TElementLinkRec &start, const TElementKeyRec &target) {
  int32_t device = 0;
  TElementKeyRec element;
  if (!LinkEnds(headers, start, target, device, element))
    return false;
  // The element may have links without having one to this device, which the count in BeginLink
  // could not tell.
  if (!links.LinkExists(device, element.SeqNo, element.Typecode)) {
    BeepWithMessage(9);
    return false;
  }
  return RemoveLinkAndStore(links, elements, device, element.SeqNo, element.Typecode);
}

// --- Stacked protection devices ---

int TNetwork::FillDevicePickList(const THitCollection &hits, bool allKinds) {
  DevicePickList.fill(TDevicePickEntry{});
  int filled = 0;
  for (int i = 0; i < hits.Count() && filled < int(DevicePickList.size()); ++i) {
    const TElementKeyRec *hit = hits.GetItem(i);
    const TDrawElementRec *rec = DrawRecords ? DrawRecords->FindElement(hit->Typecode, hit->SeqNo) : nullptr;
    if (!rec || (!allKinds && !IsRelayKind(rec->ModelKind)))
      continue;
    TDevicePickEntry &entry = DevicePickList[size_t(filled++)];
    entry.DeviceName = rec->Name.left(DrawNameLength);
    entry.DeviceKind = GetProtDeviceTypeText(rec->ModelKind).left(60);
    // Skipped hits make list positions differ from hit positions: when hit 0 is not a relay kind
    // and hits 1 and 2 are, entries 0 and 1 carry HitIndex 1 and 2.
    entry.HitIndex = i;
  }
  return filled;
}

// Gives a hit position counted from 1, not a list position: a selected entry with HitIndex 2 gives
// 3, and PickDevice takes 1 off again. The first selected entry wins.
int TNetwork::PickListSelection(int count) const {
  for (int i = 0; i < count && i < int(DevicePickList.size()); ++i)
    if (DevicePickList[size_t(i)].Selected)
      return 1 + DevicePickList[size_t(i)].HitIndex;
  return 1;
}

// Gives the chosen device's number, or 0 when there is no picker, the user cancels or the hit is
// not found. Callers treat 0 as no device. FillDevicePickList must have run on the same hits,
// since the answer is read back from DevicePickList.
int32_t TNetwork::PickDevice(const THitCollection &hits, int count, const QString &caption, const QString &prompt) {
  DevicePickList[0].Selected = 1;
  if (!DevicePicker()) {
    ShowErrorText(QStringLiteral("No protection device can be chosen here: the selection form is not available."));
    return 0;
  }
  if (!DevicePicker()(DevicePickList, count, 3, caption, prompt))
    return 0;
  const TElementKeyRec *chosen = hits.GetItem(PickListSelection(count) - 1);
  return chosen ? chosen->SeqNo : 0;
}

// Finds the relay devices on the same parent and busbar side as place: none gives the empty
// message and 0, one is taken without asking, more go to the picker. DrawRecords must be set,
// which callers ensure by having found place in it.
int32_t TNetwork::ChooseProtectionDevice(int emptyMessage, int captionMessage, int promptMessage,
                                         const THeaderCollection &headers, const TDrawElementRec &place) {
  THitCollection hits(DevicePickPage);
  CountLinkedDevices(place.ParentTypecode, place.ParentSeqNo, place.Busbar1, headers, *DrawRecords, hits);
  const int count = FillDevicePickList(hits, false);
  if (count == 0) {
    BeepWithMessage(emptyMessage);
    return 0;
  }
  if (count == 1)
    return hits.GetItem(DevicePickList[0].HitIndex)->SeqNo;
  return PickDevice(hits, count, GetMessageText(2, 6000, captionMessage), GetMessageText(2, 6000, promptMessage));
}

// Gives true with key unchanged when fewer than two devices share the place, so no form appears
// for a single one. False means the element is unknown or the choice was cancelled. Unlike
// linking, the list holds devices of every kind.
bool TNetwork::ChooseStackedDevice(TElementKeyRec &key, const THeaderCollection &headers, const QString &caption,
                                  const QString &prompt) {
  const TDrawElementRec *rec = DrawRecords ? DrawRecords->FindElement(key.Typecode, key.SeqNo) : nullptr;
  if (!rec)
    return false;
  THitCollection hits(DevicePickPage);
  if (CountLinkedDevices(rec->ParentTypecode, rec->ParentSeqNo, rec->Busbar1, headers, *DrawRecords, hits) < 2)
    return true;
  const int count = FillDevicePickList(hits, true);
  const int32_t device = PickDevice(hits, count, caption, prompt);
  if (device == 0)
    return false;
  key.SeqNo = device;
  return true;
}

bool TNetwork::SelectProtectionDevice(TElementKeyRec &key, const QString &verb, const THeaderCollection &headers) {
  return ChooseStackedDevice(key, headers, verb + QStringLiteral(" Protection Device"),
                            QStringLiteral("Select Device to ") + verb);
}

// --- Deleting ---

bool TNetwork::ConfirmElementRemoval(TElementKeyRec &key, const THeaderCollection &headers, const QString &verb) {
  const TElement *handler = ElementHandler(key.Typecode);
  if (!handler || !handler->CanDelete(key))
    return false;
  if (key.Typecode == tcText)
    return ConfirmYesNo(verb + QStringLiteral(" text?"));
  if (key.Typecode == tcProtectionDevice && !SelectProtectionDevice(key, verb, headers))
    return false;
  // Looked up after the device selection, so that the question shows the name of the chosen
  // device.
  const TDrawElementRec *rec = DrawRecords ? DrawRecords->FindElement(key.Typecode, key.SeqNo) : nullptr;
  const QString name = rec ? rec->Name.left(DrawNameLength) : QString();
  return ConfirmYesNo(QStringLiteral("%1 %2 with ID \"%3\"?").arg(verb, handler->KindName(), name));
}

// Walks all rows of the summary table. In DeleteElement the table caches its updates, so the marks
// reach the database together with the deletion.
void TNetwork::MarkResultsOutOfDate(TTable &summary) {
  for (summary.First(); !summary.Eof(); summary.Next()) {
    summary.Edit();
    summary.FieldByName(QStringLiteral("STATUSCODE")).SetAsInteger(1);
    summary.FieldByName(QStringLiteral("CONTROL")).SetAsInteger(1);
    summary.Post();
  }
}

bool TNetwork::DeleteText(const TElementKeyRec &key, THeaderCollection &headers, THotspotCollection &hotspots) {
  TElement *handler = ElementHandler(tcText);
  if (!handler)
    return false;
  // Texts live in a table of their own, which is passed to the handler both as element table and
  // as graphics table. DeleteElement has made sure that DrawRecords is set.
  TTable texts(WorkingDBAlias, WorkingTableName(TNetworkTableKind::TX, NetId));
  texts.Open();
  const bool deleted = handler->DeleteElement(key, texts, texts, headers, *DrawRecords, hotspots);
  texts.Close();
  return deleted;
}

// Collects the elements whose links must go: the element itself when it is a link target, bus
// sections included, otherwise the switches connected to it. It reads headers and drawing records,
// so it must run before the deletion takes them out.
void TNetwork::AddSwitchesGoingWith(const TElementKeyRec &key, const TElement &handler, const THeaderCollection &headers,
                                    THitCollection &switches) const {
  if (IsLinkTarget(key.Typecode))
    switches.AddKey(key);
  else
    handler.AddConnectionHits(switches, tcSwitch, headers, *DrawRecords, key);
}

// The links of the switches that went go from their devices' blobs in the same apply.
void TNetwork::RemoveLinksOfSwitches(const THitCollection &switches, TProtLinkColl &links, TTable &elements) {
  FKeepCachedUpdates = true;
  for (int i = 0; i < switches.Count(); ++i)
    if (!RemoveLinksOfElement(*switches.GetItem(i), links, elements)) {
      FKeepCachedUpdates = false;
      throw ENetwork(QStringLiteral("The protection links of %1 %2 could not be stored")
                         .arg(switches.GetItem(i)->Typecode)
                         .arg(switches.GetItem(i)->SeqNo));
    }
  FKeepCachedUpdates = false;
}

// Leaves the changes in the tables for the caller to apply or cancel. The links go last, once the
// handler has agreed to the deletion.
bool TNetwork::DeleteElementRows(const TElementKeyRec &key, TTable &elements, TTable &graphics,
                                 THeaderCollection &headers, THotspotCollection &hotspots, TProtLinkColl &links) {
  TElement *handler = ElementHandler(key.Typecode);
  if (!handler || !DrawRecords)
    return false;
  THitCollection switches(1);
  AddSwitchesGoingWith(key, *handler, headers, switches);
  if (!handler->DeleteElement(key, elements, graphics, headers, *DrawRecords, hotspots))
    return false;
  RemoveLinksOfSwitches(switches, links, elements);
  return true;
}

namespace {

// Packs the pair into one map key: type 2 and number 5 give 0x0000000200000005. The cast to
// uint32_t keeps a negative number from spreading its sign bits over the type.
uint64_t ElementKeyOf(int32_t typecode, int32_t seqNo) { return (uint64_t(uint32_t(typecode)) << 32) | uint32_t(seqNo); }

// An element's row of one table, as a block deletion reads it.
struct TBlockRow {
  qint64 Bookmark = 0;
  int Phase = 0, RecType = 0, Control = 0, NetId = 0;
};

// The rows of every element in the table, each element's in the cursor's order, read in one pass.
std::unordered_map<uint64_t, std::vector<TBlockRow>> RowsByElement(TTable &table, const QStringList &keyFields) {
  // One scan for the whole table spares a search for each element of the block. The order within
  // an element matters, as DeleteBlockRows judges by the first row.
  std::unordered_map<uint64_t, std::vector<TBlockRow>> rows;
  table.ScanIntegers(keyFields + QStringList{"PHASE", "RECTYPE", "CONTROL", "NETID"},
                     [&](qint64 bookmark, const std::vector<int> &v) {
                       rows[ElementKeyOf(v[0], v[1])].push_back({bookmark, v[2], v[3], v[4], v[5]});
                     });
  return rows;
}

// First row of phase 0 with this record type, or null. The pointer leads into the given vector and
// holds as long as that does.
const TBlockRow *RowOf(const std::vector<TBlockRow> &rows, int32_t netId, int32_t recType, bool anyNet) {
  for (const TBlockRow &row : rows)
    if (row.Phase == 0 && row.RecType == recType && (anyNet || row.NetId == netId))
      return &row;
  return nullptr;
}

} // namespace

// Each element's rows are retired as RetireRows retires them (its live rows marked deleted,
// or, where a deleted row of its key exists already, removed and that row marked), decided for
// every element from one read of each table before anything is written.
bool TNetwork::DeleteBlockRows(const std::vector<TElementKeyRec> &keys, TTable &elements, TTable &graphics,
                               THeaderCollection &headers, THotspotCollection &hotspots, TProtLinkColl &links) {
  if (!DrawRecords)
    return false;
  if (keys.empty())
    return true;
  THitCollection switches(1);
  for (const TElementKeyRec &key : keys) {
    const TElement *handler = ElementHandler(key.Typecode);
    // Handlers that change more than their own rows need DeleteElement; here those further changes
    // would be lost, so the block is refused before any write.
    if (!handler || !handler->RetiresOwnRowsOnly())
      throw ENetwork(QStringLiteral("Element %1 %2 is not deleted with its rows alone").arg(key.Typecode).arg(key.SeqNo));
    AddSwitchesGoingWith(key, *handler, headers, switches);
  }
  const auto edRows = RowsByElement(elements, {"TYPECODE", "SEQNO"});
  const auto grRows = RowsByElement(graphics, {"TYPECODE", "SEQNO"});
  std::vector<qint64> edRetired, grRetired, edRemoved, grRemoved;
  // Stands in for an element without graphics rows, so that the reference below always has
  // something to refer to.
  static const std::vector<TBlockRow> none;
  for (const TElementKeyRec &key : keys) {
    const auto ed = edRows.find(ElementKeyOf(key.Typecode, key.SeqNo));
    const TBlockRow *live = ed == edRows.end() ? nullptr : RowOf(ed->second, 0, 0, true);
    // Giving up here leaves both tables untouched, even when earlier keys of the block were
    // already sorted into the lists.
    if (!live)
      return false;
    const TBlockRow &first = ed->second.front();
    // Relies on the cursor order putting RECTYPE -1 before 0. An element with rows -1 and 0 was
    // deleted before and used again; one with row 0 alone takes the simple path.
    const bool usedBefore = first.RecType == -1;
    const int32_t netId = first.NetId;
    const auto gr = grRows.find(ElementKeyOf(key.Typecode, key.SeqNo));
    const std::vector<TBlockRow> &drawn = gr == grRows.end() ? none : gr->second;
    const TBlockRow *drawnLive = RowOf(drawn, netId, 0, false);
    if (!usedBefore) {
      // For a sole live row, RECTYPE 0 becomes -1 and CONTROL becomes -1; the row stays in the
      // table as the record of the deletion.
      edRetired.push_back(live->Bookmark);
      if (drawnLive)
        grRetired.push_back(drawnLive->Bookmark);
      continue;
    }
    edRemoved.push_back(live->Bookmark);
    if (drawnLive)
      grRemoved.push_back(drawnLive->Bookmark);
    // The deleted row carries the deletion instead: left unmarked, the save would keep the
    // element that the live row stood for.
    const TBlockRow *deleted = RowOf(ed->second, 0, -1, true);
    // Rows -1 (CONTROL 0) and 0 end as one row -1 with CONTROL -1. A deleted row whose CONTROL is
    // already set is left as it is, and so is its graphics row.
    if (deleted && deleted->Control == 0) {
      edRetired.push_back(deleted->Bookmark);
      if (const TBlockRow *drawnDeleted = RowOf(drawn, netId, -1, false))
        grRetired.push_back(drawnDeleted->Bookmark);
    }
  }
  // Field positions are looked up in each table separately, since the two need not have their
  // columns in the same order. Writing RECTYPE -1 to a row that already has it changes nothing, so
  // one assignment serves both cases.
  const TFieldAssignment retired{{elements.FieldByName("RECTYPE").Index(), -1}, {elements.FieldByName("CONTROL").Index(), -1}};
  elements.WriteBookmarks(edRetired, retired);
  graphics.WriteBookmarks(grRetired,
                          {{graphics.FieldByName("RECTYPE").Index(), -1}, {graphics.FieldByName("CONTROL").Index(), -1}});
  for (const auto &[table, removed] : {std::pair{&elements, &edRemoved}, std::pair{&graphics, &grRemoved}})
    for (const qint64 bookmark : *removed) {
      table->GotoBookmark(bookmark);
      table->Delete();
    }
  // The window's collections are cleaned in one pass each with a set lookup, after the row changes
  // have gone through. Replacing hotspots with an empty list takes them out.
  std::unordered_set<uint64_t> gone;
  for (const TElementKeyRec &key : keys)
    gone.insert(ElementKeyOf(key.Typecode, key.SeqNo));
  const auto isGone = [&](const auto &rec) { return gone.count(ElementKeyOf(rec.Typecode, rec.SeqNo)) > 0; };
  hotspots.ReplaceHotspots(isGone, {});
  headers.RemoveIf(isGone);
  DrawRecords->RemoveIf(isGone);
  RemoveLinksOfSwitches(switches, links, elements);
  return true;
}

// Deletes one element with all that hangs on it and gives false when nothing was deleted. Errors
// raised during the table work are shown here and not passed on.
bool TNetwork::DeleteElement(int32_t stateId, const TElementKeyRec &key, THeaderCollection &headers,
                             THotspotCollection &hotspots, TProtLinkColl &links) {
  TWaitCursor hourglass;
  if (!DrawRecords)
    return false;
  if (key.Typecode == tcText)
    return DeleteText(key, headers, hotspots);
  TElement *handler = ElementHandler(key.Typecode);
  if (!handler)
    return false;
  TTable elements(WorkingDBAlias, WorkingTableName(TNetworkTableKind::ED, NetId, stateId));
  TTable graphics(WorkingDBAlias, WorkingTableName(TNetworkTableKind::GR, NetId));
  TTable summary(WorkingDBAlias, WorkingTableName(TNetworkTableKind::SR, NetId, stateId));
  // What the window holds goes back as it was when the tables do.
  TDiagramBackup backup(*this, headers, hotspots, links);
  bool deleted = false;
  try {
    elements.SetIndexName(QString::fromLatin1(ElementIndexName));
    for (TTable *table : {&elements, &graphics, &summary}) {
      // Caching has to be on before any edit, so that the changes of all three tables wait for the
      // one ApplyUpdates below and a failure can still discard them.
      table->SetCachedUpdates(true);
      table->Open();
    }
    deleted = DeleteElementRows(key, elements, graphics, headers, hotspots, links);
    if (deleted) {
      // Removing a protection device leaves the stored results valid; any other element marks
      // them.
      if (key.Typecode != tcProtectionDevice)
        MarkResultsOutOfDate(summary);
      ApplyUpdates({&elements, &graphics, &summary});
      // Rebuild gets just the table name, so it has to follow ApplyUpdates to find the busbar's
      // row already retired.
      if (key.Typecode == tcBusbar)
        VoltageLevelKey->Rebuild(elements.TableName());
      Segments->RemoveElementSegments(key.Typecode, key.SeqNo);
    } else {
      for (TTable *table : {&elements, &graphics, &summary})
        table->CancelUpdates();
    }
  } catch (const std::exception &e) {
    // The exception may have come from inside RemoveLinksOfSwitches with the flag still up.
    FKeepCachedUpdates = false;
    for (TTable *table : {&elements, &graphics, &summary})
      DiscardTableChanges(*table);
    backup.Restore();
    deleted = false;
    ShowMessageTextArgs(2, 5000, 4, QString(), QString(), MessageOf(e));
  }
  for (TTable *table : {&elements, &graphics, &summary})
    CloseAfterEdit(*table);
  return deleted;
}

// --- Scaling ---

void TNetwork::ScaleDiagram(THeaderCollection &headers, THotspotCollection &hotspots, double fx, double fy) {
  if (!DrawRecords)
    return;
  if (FProgress)
    FProgress->Start(QStringLiteral("Scaling Diagram"), DrawRecords->Count());
  DrawRecords->Walk(
      [&](TDrawElementRec &rec) {
        if (TElement *handler = ElementHandler(rec.Typecode))
          handler->ScaleElement(rec, headers, hotspots, fx, fy);
        // Counts records without a handler too, so the progress reaches the total given to Start.
        StepProgress();
      },
      true);
  if (FProgress)
    FProgress->End();
  RepositionAttachedElements(headers, hotspots);
  SetTransformerPosition(headers, hotspots);
  RefreshSegments();
}
