#pragma once

#include "network/core/DiagramCollections.h"
#include "network/core/ElementRecords.h"
#include "platform/base/Exception.h"

#include <QPoint>
#include <QRect>

#include <array>
#include <cstdint>
#include <memory>

class QImage;
class TTable;
class THotspotCollection;

KAVRO_EXCEPTION(EElement, Exception)

// The behaviour of one element kind. A handler owns no element data: the network and the
// diagram windows pass it the records and the table rows of one element at a time.
class TElement {
public:
  static constexpr int MaxSymbolBlocks = 16;

  // A subclass passes the number of symbol blocks of its kind.
  explicit TElement(int32_t typecode, int symbolBlockCount = 0);
  TElement(const TElement &) = delete;
  TElement &operator=(const TElement &) = delete;
  virtual ~TElement();

  // The construction steps that run the subclass's versions of the virtual operations; the
  // handler table calls it once after constructing the handler.
  void Initialise();

  int32_t Typecode() const { return FTypecode; }
  // How many library key pairs (Key<n>Lib, Key<n>Code) the kind's data row carries.
  int32_t LibraryKeyCount() const { return FLibraryKeyCount; }
  const QString &KindName() const { return FKindName; }
  int SymbolBlockCount() const { return FSymbolBlockCount; }
  const TConnectionBlockRec &SymbolBlock(int index) const { return FSymbolBlocks.at(size_t(index)); }
  // The decoration images, following the background colour of the last BuildSymbolBitmaps.
  const QImage &DocMarkerImage() const;
  const QImage &MarkerSymbolImage() const;
  const QImage &WithstandImage() const;

  // Fills the symbol blocks from the symbol table; a missing row leaves its block empty.
  virtual void PrepareConnectionPoints();
  // Rebuilds the screen images of the decorations for the current background colour.
  virtual void BuildSymbolBitmaps();
  // Kind-specific columns of the data and graphics rows into the drawn record.
  virtual void ReadTypeFields(TDrawElementRec &rec, TTable &ed, TTable &gr) {}
  // Kind-specific columns into the header.
  virtual void LoadExtraData(TElementHeaderRec &header, TTable &ed, TTable &gr) {}
  virtual void LoadLineArray(TDrawElementRec &rec, TTable &ed, TTable &gr);
  virtual TElementHeaderRec *ReadElementHeader(THeaderCollection &headers, TTable &ed, TTable &gr);
  // The busbar at the selected end; false when the selection is not an end of the element.
  virtual bool GetConnectedBusbar(const TDrawRecordCollection &drawn, int32_t &busbar,
                                  const TElementKeyRec &selection) const;
  virtual QPoint GetDrawOffset(const TDrawElementRec &rec) const { return {}; }
  virtual QPoint GetSecondDrawOffset(const TDrawElementRec &rec) const { return {}; }
  virtual bool CanInsertLinePoint(const TDrawElementRec &rec) const { return false; }
  virtual void MarkModified(TDrawElementRec &rec) { rec.Changed = 1; }
  // Loads one element from its data row and its graphics row; false when nothing was loaded
  // (a deleted row, or a row this program does not accept). extent grows to take it in.
  virtual bool LoadElement(TTable &ed, TTable &gr, QPoint &extent, bool forceNew,
                           THeaderCollection &headers, TDrawRecordCollection &drawn,
                           THotspotCollection &hotspots);
  // Writes the graphics row, which must be in edit or insert state; the caller posts it.
  virtual void SaveGraphicsRecord(TTable &gr, const TDrawElementRec &rec, int32_t netId,
                                  const TElementHeaderRec &header);
  virtual void RenameDependents() {}
  virtual void DrawExtras() {}
  virtual void UpdatePopupMenu() {}
  virtual int CountLinkedDevices() const { return 0; }
  virtual void SnapToBusbar() {}
  // Writes BUSBAR<n> of the element's data row.
  virtual void SetBusbarField(const TElementKeyRec &key, TTable &ed, int n, int32_t seqNo);
  virtual bool AcceptDrop() const { return true; }
  virtual void OnRenamed() {}
  // Refreshes the records after the element's data was edited.
  virtual void AfterEdit(TTable &gr, const TElementKeyRec &key, bool &redraw, const QString &newName,
                         THeaderCollection &headers, TDrawRecordCollection &drawn);
  virtual int32_t GetSubtype(const TDrawElementRec &rec) const { return rec.Subtype; }
  virtual bool CanDelete(const TElementKeyRec &key) const { return true; }
  virtual bool DeleteElement(const TElementKeyRec &key, TTable &ed, TTable &gr, THeaderCollection &headers,
                             TDrawRecordCollection &drawn, THotspotCollection &hotspots);
  // Marks the element's rows deleted, or, where a deleted row of the same key exists already,
  // removes them; then drops its records and hotspots. False when its rows cannot be found.
  virtual bool DeleteRecords(const TElementKeyRec &key, TTable &ed, TTable &gr, THeaderCollection &headers,
                             TDrawRecordCollection &drawn, THotspotCollection &hotspots);
  virtual void ShowLinkedDevices() {}
  virtual void RecalcLayout(TDrawElementRec &rec) {}
  // Whether a data sub-record type code belongs to this kind.
  virtual bool OwnsTypeTag(int32_t typecode) const { return false; }
  virtual int32_t GetStatusValue(TTable &ed) const { return 0; }
  // (symbol x, symbol y) to that plus the size, widened to the points of the point list.
  virtual QRect GetBoundingRect(const TDrawElementRec &rec) const;
  // The symbol-body hotspot, placed for the line direction (0 centres it on its point).
  virtual void AddSymbolHotspots(const TDrawElementRec &rec, const TElementHeaderRec &header, int direction,
                                 int block, THotspotCollection &hotspots) const;

  // Writes the point list into the element's one graphics row.
  void SaveLineArray(TTable &gr, const TDrawElementRec &rec);
  void DeleteHotspots(const TElementKeyRec &key, THotspotCollection &hotspots) const;

protected:
  void SetLibraryKeyCount(int32_t count) { FLibraryKeyCount = count; }
  // The coordinate check of loading: a negative value is repaired and reported.
  void CheckCoordinate(TDrawElementRec &rec, const QString &name, int32_t &value) const;
  // The screen image of a decoration symbol over the current background colour.
  QImage ScreenSymbolImage(int32_t symbolId) const;

private:
  void ReadDrawRecord(TDrawElementRec &rec, TTable &ed, TTable &gr);
  bool AcceptsLineSections(TTable &ed, TTable &gr) const;

  int32_t FTypecode;
  int32_t FLibraryKeyCount = 0;
  QString FKindName;
  int FSymbolBlockCount;
  std::array<TConnectionBlockRec, MaxSymbolBlocks> FSymbolBlocks;
  std::unique_ptr<QImage> FDocMarkerImage, FDocMarkerPrintImage, FMarkerSymbolImage, FWithstandImage,
      FWithstandPrintImage;
};

// Point list hotspots of a record: the end points reach along their segment, inner points are
// 10 by 10 boxes.
void AddLinePointHotspots(const TDrawElementRec &rec, THotspotCollection &hotspots);
