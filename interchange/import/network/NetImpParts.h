#pragma once

#include "interchange/import/network/NetImpElm.h"

#include <QPoint>

#include <memory>
#include <vector>

struct TLibImportOutput;

KAVRO_EXCEPTION(ENetImpLinePoints, Exception)
KAVRO_EXCEPTION(ENetImpChildColl, Exception)

// The polyline an element is drawn by: N sections through points 0 to N, at most 51 points
// kept, and the section its symbol sits on when the element has a column for it.
class TNetImpLinePoints : public TImpObj {
public:
  static constexpr int MaxPoints = 51;

  TNetImpLinePoints(const TNetImpContext &context, int maxSections, const QString &symbolColumn = QString());

  // Reads NumSection at field a and the points after it; errors go to the owner's list.
  void Read(const TDelimitedString &line, int lineIndex, TImpObj &owner, int numSectionField);
  void Validate(TImpObj &owner);
  // LINESECTIONS, LINEARRAY and the symbol section column of a graphics row being appended.
  void WriteData(TTable &graphics) const;
  void AddPoint(QPoint point);
  // Replaces the polyline (at most MaxPoints points) and, where the element has the column,
  // the symbol's section.
  void SetPoints(const std::vector<QPoint> &points, int symbolSection = 0);

  int NumSections() const { return FNumSections; }
  int SymbolSection() const { return FSymbolSection; }
  int NeededFields() const { return FNeededFields; }
  const std::vector<QPoint> &Points() const { return FPoints; }
  bool HasSymbolColumn() const { return !FSymbolColumn.isEmpty(); }

private:
  void CopyTo(TImpObj &owner, bool &ownerFlag) const;

  const TNetImpContext &FContext;
  std::vector<QPoint> FPoints;
  QString FSymbolColumn;
  int FNeededFields = 0;
  int FMaxSections;
  int FNumSections = 0;
  int FSymbolSection = 0;
};

// The children of one role of a parent (windings, protection devices at one end), at most a
// maximum, ordered by type code and sequence number; it owns them.
class TNetImpChildColl {
public:
  TNetImpChildColl(const QString &roleName, int maximum);
  virtual ~TNetImpChildColl();

  // Takes the child, or raises ENetImpChildColl after adding the reason to the child's errors
  // (the child stays with the caller).
  void Add(std::unique_ptr<TNetImpElm> &child, TNetImpElm &parent, int parentLineIndex);
  int Count() const { return int(FItems.size()); }
  TNetImpElm *GetItem(int index) const;
  TNetImpElm *FindByID(const QString &identifier) const;
  virtual bool ValidData(TImpObj &owner);
  void ResolveBusbars(const TNetImpBusbarFinder &finder);
  void ResolveLibKeys(const TNetImpKeyFinder &finder);
  void WriteRecords(TTable &data, TTable &graphics, int netId, int stateId);
  // Links every child to the next one; the last keeps its link.
  void ChainChildren();

private:
  QString FRoleName;
  int FMaximum;
  std::vector<std::unique_ptr<TNetImpElm>> FItems;
};

class TNetImpChildProt : public TNetImpChildColl {
public:
  using TNetImpChildColl::TNetImpChildColl;
};

// One text of the diagram.
class TNetImp_Text : public TNetImp {
public:
  static constexpr int NoBackground = 4660;
  TNetImp_Text(TNetImpContext &context, int seqNo, int fieldCount, int typeCode);
  bool ValidData() override;
  virtual void WriteRecord(TTable &text, int netId, int stateId);
  int TextStyle() const;

  QString Text;
  QString FontName;
  int FontSize = 0;
  int FontColour = 0;
  bool Bold = false, Italic = false, Underline = false, Strikeout = false, Transparent = false;
  int Rotation = 0;
  int BgColour = NoBackground;
  int X = 0;
  int Y = 0;

protected:
  void ReadFields(const TDelimitedString &line) override;
};

// The records of one import in order of type code and sequence number: the master and text
// collections own theirs, a kind collection refers to the master collection's.
class TNetImpElmColl {
public:
  explicit TNetImpElmColl(const QString &name, int typeCode = 0) : FName(name), FTypecode(typeCode) {}
  int Count() const { return int(FItems.size()); }
  TNetImp *GetItem(int index) const;
  void CheckIndex(int index) const;
  const QString &Name() const { return FName; }
  int Typecode() const { return FTypecode; }
  // The first record whose identifier equals the text, case ignored.
  TNetImpElm_1 *FindByID(const QString &identifier) const;

protected:
  void Insert(TNetImp *record);
  QString FName;
  int FTypecode;
  std::vector<TNetImp *> FItems;
};

class TNetImpElmColl_1 : public TNetImpElmColl {
public:
  TNetImpElmColl_1() : TNetImpElmColl(QStringLiteral("Master")) {}
  void Add(std::unique_ptr<TNetImpElm_1> record);
  TNetImpElm_1 *Item(int index) const { return static_cast<TNetImpElm_1 *>(GetItem(index)); }

private:
  std::vector<std::unique_ptr<TNetImpElm_1>> FOwned;
};

class TNetImpElmColl_2 : public TNetImpElmColl {
public:
  using TNetImpElmColl::TNetImpElmColl;
  void Add(TNetImpElm_1 *record) { Insert(record); }
  TNetImpElm_1 *Item(int index) const { return static_cast<TNetImpElm_1 *>(GetItem(index)); }
};

class TNetImpElmColl_Text : public TNetImpElmColl {
public:
  TNetImpElmColl_Text() : TNetImpElmColl(QStringLiteral("Text"), 128) {}
  void Add(std::unique_ptr<TNetImp_Text> record);
  TNetImp_Text *Item(int index) const { return static_cast<TNetImp_Text *>(GetItem(index)); }

private:
  std::vector<std::unique_ptr<TNetImp_Text>> FOwned;
};
