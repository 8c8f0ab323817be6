#pragma once

#include "blox/model/ConnPoint.h"
#include "blox/model/qvBaseSortedColl.h"
#include "protection/models/core/GraphPrimitives.h"

#include <QString>
#include <QStringList>

#include <memory>

class QPainter;
class TDelimitedString;
class TRecObj;
class TbMain;

// A connection that is no child.
constexpr int NoParentConnection = -80808;
// A connection not yet finished at a block.
constexpr int NoEndBlock = -70707;
constexpr int MaxConnectionNameLength = 12;
// The most sections a connection drawn in the diagram may have.
constexpr int MaxDiagramSections = 10;
// The most sections a connection record holds: its points fill the record from byte 36.
constexpr int MaxRecordSections = 26;
// Points lie this close to be hit.
constexpr int ConnectionHitTolerance = 4;

// A connection carries the output of one block to an input of another, drawn as a polyline;
// a child connection starts at a node of its parent connection.
class TConnection {
public:
  // A connection being drawn from (AX, AY), its floating end at ACursorStart.
  TConnection(TIntPoint ACursorStart, const QString &AName, int ASeqNo, int AStartBlock, int AParentSeqNo, int AX,
              int AY, bool AIsChild);
  // An empty connection that a record or a text line fills.
  TConnection();
  ~TConnection();
  TConnection(const TConnection &) = delete;
  TConnection &operator=(const TConnection &) = delete;

  int InputNum = 0;
  QString Name;
  std::unique_ptr<TConnPoint> CursorPoint;
  bool IsChild = false;
  int SeqNo = 0;
  int StartBlock = NoEndBlock;
  int ParentSeqNo = NoParentConnection;
  std::unique_ptr<TConnPointColl> Points;
  TqvLineEnd StartSymbol, EndSymbol, ChildStartSymbol;
  int EndBlock = NoEndBlock;
  int ChildCount = 0;

  void ApplyUserLineEnds();
  // Copies the keys, counts and points; not the floating end nor the symbols.
  void Assign(const TConnection &AOther);
  TConnPoint *AddPoint(int AX, int AY);
  TConnPoint *FirstPoint() const;
  TConnPoint *LastPoint() const;
  int NumSection() const { return Points ? Points->Count() - 1 : -1; }
  void MarkAllPoints();
  bool FindPointNear(int AX, int AY, TConnPoint *&APoint) const;
  bool FindSegmentNear(int AX, int AY, int &AIndex) const;
  bool InsertNode(int AX, int AY, int AAfterIndex);
  void DeleteNode(int AIndex);
  void RemoveChildReference(int AChildSeqNo);
  void UpdateBlockRefs(int AOld, int ANew);
  // Whether the connection being drawn may end at ABlock; AAbandon false lets the user go on.
  bool ConnectionOK(int AIndex, TbMain &ABlock, QString &AMsg, bool &AAbandon);

  void DrawConnection(TIntPoint AOrigin, QPainter &ACanvas, double AScale);
  void DrawConnectionToCanvas(bool AMonochrome, QPainter &ACanvas, TIntPoint AOrigin, double AScale);
  void DrawRubberBand(TIntPoint AOrigin, QPainter &ACanvas, double AScale);
  void DrawStartMarker(bool AMonochrome, QPainter &ACanvas, TIntPoint AOrigin, double AScale);
  void DrawEndMarker(bool AMonochrome, QPainter &ACanvas, TIntPoint AOrigin, double AScale);

  void ConnectionText(QString &AText) const;
  // Raises EBloxBlock for a section count outside 0 to MaxDiagramSections, and the text
  // line's own failure for a field that is missing or does not read.
  void ReadFromText(const TDelimitedString &ALine);
  static std::unique_ptr<TConnection> CreateConnectionFromText(const QString &AText);
  void PrepareOutputRec(TRecObj &ARec) const;
  // False, after the error box, for a record that is not a connection or whose section count
  // does not fit in it; the connection is then left as it was.
  bool ReadInputRec(TRecObj &ARec);
  void ShowDebugDetails(QStringList &ALines) const;

private:
  void CreatePoints(const std::vector<TIntPoint> &APoints);
};

// The diagram's connections, by start block, then end block, then SeqNo.
class TConnectionColl : public TqvBaseSortedColl<TConnection> {
public:
  TConnectionColl();
  std::unique_ptr<TConnection> CloneItem(const TConnection &AItem) const override;
  bool ItemsDiffer(const TConnection &A, const TConnection &B) const override;
  TConnection *GetConnection(int I) const { return At(I); }
  void ApplyUserLineEndsToAll();
  // Restores the order after blocks were renumbered.
  void Reorder() { Resort(); }
};
