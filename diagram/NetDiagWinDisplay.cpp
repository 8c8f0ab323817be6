#include "diagram/NetDiagWin.h"

#include "diagram/ZoomWin.h"
#include "foundation/ElementTypes.h"
#include "foundation/KavroQuery.h"
#include "netdb/SaveClients.h"
#include "netdb/core/NetworkTableSet.h"
#include "network/DrawingWalks.h"
#include "network/Element.h"
#include "network/Elements.h"
#include "network/Generator.h"
#include "network/Network.h"
#include "network/NetworkKey.h"
#include "network/NeutralEarthRows.h"
#include "network/ProtectionDevice.h"
#include "network/ViewingOptions.h"
#include "network/VoltageLevels.h"
#include "network/core/HotspotCollection.h"
#include "platform/tables/Field.h"
#include "platform/tables/Query.h"
#include "platform/tables/Table.h"
#include "platform/tables/TableNames.h"
#include "shell/MainAppWin.h"

#include <QAction>
#include <QPainter>

#include <map>

namespace {

struct TDisplaySwitched {
  TElementHeaderRec *Header;
  TDrawElementRec *Rec;
  TElement *Handler;
};

// The label hit areas that follow a display byte: the identifier's, or the markers' and
// auxiliary symbols'. A protection device's place rebuilds its whole group, whose label
// carries the identifiers and document markers of every device there.
void RebuildDisplayHotspots(const TDisplaySwitched &item, bool identifier, THeaderCollection &headers,
                            const TDrawRecordCollection &drawn, THotspotCollection &hotspots) {
  if (auto *device = dynamic_cast<TProtectionDevice *>(item.Handler)) {
    device->ShowLinkedDevices(TElementKeyRec{item.Rec->Typecode, item.Rec->SeqNo, 0, 0}, headers, drawn, &hotspots);
    return;
  }
  if (identifier) {
    hotspots.RemoveHotspot(item.Rec->Typecode, item.Rec->SeqNo, hkIdentifierLabel);
    item.Handler->SetIDHotspot(*item.Rec, *item.Header, hotspots);
    return;
  }
  item.Handler->DeleteMarkerHotspots(*item.Rec, hotspots);
  item.Handler->AddMarkerHotspots(*item.Rec, *item.Header, hotspots);
}

// The busbar whose voltage colours an element: its own first busbar, a transformer's first
// winding's, a switch's or protection device's parent's; 0 for a kind that takes no colour.
int32_t ColouringBusbar(const TDrawElementRec &rec, const TDrawRecordCollection &drawn) {
  switch (rec.Typecode) {
  case tcTransformer: {
    const TDrawElementRec *winding = drawn.FindElement(tcWinding1, rec.SeqNo);
    return winding ? winding->Busbar1 : 0;
  }
  case tcSwitch:
  case tcProtectionDevice: {
    const TDrawElementRec *parent = drawn.FindElement(rec.ParentTypecode, rec.ParentSeqNo);
    return parent ? parent->Busbar1 : 0;
  }
  case tcLine:
  case tcCable:
  case tcTapChanger:
  case tcInductionMachine:
  case tcSynchronousMachine:
  case tcShunt:
  case tcBusSection:
  case tcSeriesElement:
  case tcWindTurbineGenerator:
    return rec.Busbar1;
  default:
    return IsWinding(rec.Typecode) ? rec.Busbar1 : 0;
  }
}

} // namespace

bool TNetDiagWin::SwitchDisplay(const std::vector<TElementHeaderRec *> &headers, uint8_t TElementHeaderRec::*flag,
                                uint8_t value) {
  TDrawRecordCollection *drawn = FNetwork->DrawRecords.get();
  if (!drawn)
    return false;
  std::vector<TDisplaySwitched> changing;
  for (TElementHeaderRec *header : headers) {
    if (header->*flag == value)
      continue;
    TDrawElementRec *rec = drawn->FindElement(header->Typecode, header->SeqNo);
    TElement *handler = ElementHandler(header->Typecode);
    if (rec && handler)
      changing.push_back({header, rec, handler});
  }
  if (changing.empty())
    return false;
  // Every element that changes is erased while it still shows the old state and drawn again
  // once all have switched, so elements sharing a label (stacked devices) never leave half of
  // it behind.
  const bool picture = FReady && !FImage.isNull() && FNetwork->ViewingOptions;
  QPainter canvas;
  if (picture) {
    canvas.begin(&FImage);
    PublishViewingOptions(*FNetwork->ViewingOptions);
  }
  const auto drawAll = [&] {
    if (picture)
      for (const TDisplaySwitched &item : changing)
        WalkDraw(*item.Rec, *FHeaders, FView.Origin, FView.Zoom, canvas);
  };
  drawAll();
  for (const TDisplaySwitched &item : changing) {
    item.Header->*flag = value;
    item.Handler->MarkModified(*item.Rec);
  }
  const bool identifier = flag == &TElementHeaderRec::IdentifierHidden;
  for (const TDisplaySwitched &item : changing)
    RebuildDisplayHotspots(item, identifier, *FHeaders, *drawn, *FHotspots);
  drawAll();
  if (picture)
    canvas.end();
  update();
  if (FOverview)
    FOverview->update();
  SetChangeFlag(FChangeFlags | ChangeFlagGraphics);
  return true;
}

bool TNetDiagWin::SwitchDisplayOfKind(int32_t typeCode, uint8_t TElementHeaderRec::*flag, bool value) {
  std::vector<TElementHeaderRec *> headers;
  const int first = typeCode == 0 ? 0 : FHeaders->IndexOfFirstTypeCode(typeCode);
  for (int i = std::max(0, first); first >= 0 && i < FHeaders->Count(); ++i) {
    TElementHeaderRec *header = FHeaders->GetItem(i);
    if (typeCode != 0 && header->Typecode != typeCode)
      break;
    if (header->Typecode != tcText)
      headers.push_back(header);
  }
  return SwitchDisplay(headers, flag, value ? 1 : 0);
}

void TNetDiagWin::ToggleHitDisplay(uint8_t TElementHeaderRec::*flag) {
  TElementHeaderRec *header = FHitItem ? FHeaders->FindElement(FHitItem->Typecode, FHitItem->SeqNo) : nullptr;
  if (header)
    SwitchDisplay({header}, flag, header->*flag ? 0 : 1);
}

void TNetDiagWin::ToggleElementIDClick() { ToggleHitDisplay(&TElementHeaderRec::IdentifierHidden); }
void TNetDiagWin::ToggleElementBookmarkClick() { ToggleHitDisplay(&TElementHeaderRec::DocMarkerShown); }
void TNetDiagWin::ToggleElementWithstandSymbolClick() { ToggleHitDisplay(&TElementHeaderRec::WithstandSymbolShown); }
void TNetDiagWin::ToggleAdditionalSymbolClick() { ToggleHitDisplay(&TElementHeaderRec::AdditionalSymbolsShown); }

void TNetDiagWin::SetProtDeviceIDsShown(bool show) {
  SwitchDisplayOfKind(tcProtectionDevice, &TElementHeaderRec::IdentifierHidden, !show);
}

void TNetDiagWin::SetBusbarIDsShown(bool show) {
  SwitchDisplayOfKind(tcBusbar, &TElementHeaderRec::IdentifierHidden, !show);
}

void TNetDiagWin::SetAllDocMarkersShown(bool show) {
  SwitchDisplayOfKind(0, &TElementHeaderRec::DocMarkerShown, show);
}

void TNetDiagWin::SetAllWithstandSymbolsShown(bool show) {
  SwitchDisplayOfKind(0, &TElementHeaderRec::WithstandSymbolShown, show);
}

void TNetDiagWin::SetAuxiliarySymbolsShown(bool show, int32_t typeCode) {
  if (typeCode > 0)
    SwitchDisplayOfKind(typeCode, &TElementHeaderRec::AdditionalSymbolsShown, show);
}

void TNetDiagWin::ToggleVoltageLevelKey() {
  if (!FNetwork->VoltageLevelKey)
    return;
  TNetworkKey &key = *FNetwork->VoltageLevelKey;
  key.SetVisible(!key.Visible());
  if (FOverview)
    FOverview->update();
  PaintAndShow();
  if (QAction *button = FOwner.Command(QStringLiteral("SBut_VoltageLevelKey")))
    button->setChecked(key.Visible());
  if (key.Visible())
    ScrollToVoltageLevelKey();
}

void TNetDiagWin::RefreshVoltageLevels() {
  if (!FNetwork->VoltageLevels)
    return;
  FNetwork->VoltageLevels->LoadForNetwork(NetworkID());
  if (FNetwork->VoltageLevelKey)
    FNetwork->VoltageLevelKey->Rebuild(GetEDTableName());
  RecolourByVoltage();
  SetChangeFlag(FChangeFlags | ChangeFlagGraphics);
  PaintAndShow();
}

void TNetDiagWin::RecolourByVoltage() {
  if (!FNetwork->VoltageLevels || !FNetwork->DrawRecords)
    return;
  const TVoltageLevels &levels = *FNetwork->VoltageLevels;
  const TDrawRecordCollection &drawn = *FNetwork->DrawRecords;
  // One statement reads every busbar's voltage rather than a look-up per element.
  std::map<int32_t, double> voltages;
  TQuery query(WorkingDBAlias);
  query.SetSQL(QStringList{QStringLiteral("SELECT SEQNO, REALVAL1 FROM %1").arg(SqlIdentifier(GetEDTableName())),
                           QStringLiteral("WHERE (TYPECODE=:Typecode) AND (RECTYPE=0)")});
  query.ParamByName(QStringLiteral("Typecode")).SetAsInteger(tcBusbar);
  query.Open();
  for (query.First(); !query.Eof(); query.Next())
    voltages[query.Fields(0).AsInteger()] = query.Fields(1).AsFloat();
  for (int i = 0; i < FHeaders->Count(); ++i) {
    TElementHeaderRec &header = *FHeaders->GetItem(i);
    const TDrawElementRec *rec = drawn.FindElement(header.Typecode, header.SeqNo);
    if (!rec)
      continue;
    const int32_t busbar = header.Typecode == tcBusbar ? header.SeqNo : ColouringBusbar(*rec, drawn);
    const auto voltage = voltages.find(busbar);
    if (voltage != voltages.end())
      header.Colour = levels.ColourOfVoltage(voltage->second);
  }
}

void TNetDiagWin::ToggleLinks() { SetProtectionLinksShown(!FProtLinksShown); }

void TNetDiagWin::SetProtectionLinksShown(bool shown) {
  FProtLinksShown = shown;
  FProtLinks->SetAllShown(shown);
  PaintAndShow();
  if (QAction *button = FOwner.Command(QStringLiteral("SBut_ShowProtLinks")))
    button->setChecked(shown);
}

bool TNetDiagWin::HasProtectionLinks(int32_t typeCode, int32_t seqNo) const {
  for (int i = 0; i < FProtLinks->Count(); ++i) {
    const TProtLinkRec &link = FProtLinks->GetItem(i);
    if ((typeCode == tcProtectionDevice && link.Device == seqNo) || (link.ElementType == typeCode && link.Element == seqNo))
      return true;
  }
  return false;
}

void TNetDiagWin::RefreshNeutralEarths() {
  const int first = FHeaders->IndexOfFirstTypeCode(tcSynchronousMachine);
  if (first < 0)
    return;
  TTable ed(WorkingDBAlias, GetEDTableName());
  const TNeutralEarthRows neutralEarths(ed);
  for (int i = first; i < FHeaders->Count(); ++i) {
    TElementHeaderRec &header = *FHeaders->GetItem(i);
    if (header.Typecode != tcSynchronousMachine)
      break;
    header.NeutralEarthing = TGenerator::ReadNeutralEarthing(ed, header.SeqNo);
  }
}
