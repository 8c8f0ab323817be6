#include "blox/model/Connection.h"

#include "blox/core/RecObj.h"
#include "blox/model/BloxOptions.h"
#include "blox/model/BloxText.h"
#include "blox/model/bMain.h"
#include "foundation/MessageBoxes.h"
#include "office/foundation/DelimitedString.h"

#include <QPainter>

namespace {

constexpr int ConnectionFirstField = 8;
constexpr int ConnectionTextPointField = 9;

int Compare3(int A, int B) { return A < B ? -1 : A > B; }

int CompareConnections(const TConnection &A, const TConnection &B) {
  if (const int c = Compare3(A.StartBlock, B.StartBlock))
    return c;
  if (const int c = Compare3(A.EndBlock, B.EndBlock))
    return c;
  return Compare3(A.SeqNo, B.SeqNo);
}

QPoint ScreenPoint(const TConnPoint &APoint, TIntPoint AOrigin, double AScale) {
  return {BloxRound((APoint.X - AOrigin.x) * AScale), BloxRound((APoint.Y - AOrigin.y) * AScale)};
}

void SetConnectionPen(QPainter &ACanvas, TColor AColour, double AScale) {
  QPen pen(ColourToQColor(AColour));
  pen.setWidth(BloxRound(AScale));
  ACanvas.setPen(pen);
}

void DrawSymbol(TqvLineEnd &ASymbol, const QPoint &AFrom, const QPoint &AAt, bool AMonochrome, QPainter &ACanvas,
                double AScale) {
  ASymbol.SetPoints(AFrom.x(), AFrom.y(), AAt.x(), AAt.y());
  ASymbol.Draw(ACanvas, AMonochrome, AScale);
}

} // namespace

TConnection::TConnection() { ApplyUserLineEnds(); }

TConnection::TConnection(TIntPoint ACursorStart, const QString &AName, int ASeqNo, int AStartBlock, int AParentSeqNo,
                         int AX, int AY, bool AIsChild)
    : Name(AName.left(MaxConnectionNameLength)), CursorPoint(std::make_unique<TConnPoint>(ACursorStart.x, ACursorStart.y)),
      IsChild(AIsChild), SeqNo(ASeqNo), StartBlock(AStartBlock), ParentSeqNo(AParentSeqNo),
      Points(std::make_unique<TConnPointColl>()) {
  ApplyUserLineEnds();
  AddPoint(AX, AY);
}

TConnection::~TConnection() = default;

void TConnection::ApplyUserLineEnds() {
  const TBloxOptions &options = BloxOptions();
  for (TqvLineEnd *symbol : {&StartSymbol, &EndSymbol, &ChildStartSymbol})
    symbol->SetSize(options.ConnectionSymbolSize);
  StartSymbol.SetStyle(options.StartSymbol);
  EndSymbol.SetStyle(options.EndSymbol);
  ChildStartSymbol.SetStyle(options.JointSymbol);
}

void TConnection::Assign(const TConnection &AOther) {
  Name = AOther.Name;
  SeqNo = AOther.SeqNo;
  StartBlock = AOther.StartBlock;
  EndBlock = AOther.EndBlock;
  InputNum = AOther.InputNum;
  ChildCount = AOther.ChildCount;
  ParentSeqNo = AOther.ParentSeqNo;
  IsChild = AOther.IsChild;
  if (!Points)
    Points = std::make_unique<TConnPointColl>();
  if (AOther.Points)
    Points->Assign(*AOther.Points);
  else
    Points->Clear();
}

TConnPoint *TConnection::AddPoint(int AX, int AY) {
  if (!Points)
    Points = std::make_unique<TConnPointColl>();
  return Points->AddPoint(AX, AY);
}

TConnPoint *TConnection::FirstPoint() const { return Points ? Points->At(0) : nullptr; }

TConnPoint *TConnection::LastPoint() const { return Points ? Points->At(Points->Count() - 1) : nullptr; }

void TConnection::MarkAllPoints() {
  if (Points)
    for (const auto &p : *Points)
      p->Marked = true;
}

bool TConnection::FindPointNear(int AX, int AY, TConnPoint *&APoint) const {
  if (!Points)
    return false;
  for (const auto &p : *Points)
    if (std::abs(AX - p->X) <= ConnectionHitTolerance && std::abs(AY - p->Y) <= ConnectionHitTolerance) {
      APoint = p.get();
      return true;
    }
  return false;
}

bool TConnection::FindSegmentNear(int AX, int AY, int &AIndex) const {
  AIndex = -1;
  if (!Points || Points->Count() < 2)
    return false;
  for (int i = 0; i + 1 < Points->Count(); ++i) {
    const TConnPoint &a = *Points->At(i), &b = *Points->At(i + 1);
    const TIntRect section{a.X, b.Y, b.X, a.Y};
    if (nearRect(AX, AY, section, ConnectionHitTolerance) && onLine(AX, AY, section, ConnectionHitTolerance)) {
      AIndex = i;
      return true;
    }
  }
  return false;
}

bool TConnection::InsertNode(int AX, int AY, int AAfterIndex) {
  if (NumSection() >= MaxDiagramSections) {
    ShowErrorMessage(QStringLiteral("Too many nodes exist in this connection."));
    return false;
  }
  if (AAfterIndex > NumSection()) {
    ShowErrorMessage(QStringLiteral("Serious logic error in InsertNode."));
    return false;
  }
  for (const auto &p : *Points)
    if (p->X == AX && p->Y == AY) {
      ShowErrorMessage(QStringLiteral("Cannot insert node on top of existing node."));
      return false;
    }
  Points->InsertPointAfter(AX, AY, AAfterIndex);
  return true;
}

void TConnection::DeleteNode(int AIndex) {
  if (Points)
    Points->DeletePoint(AIndex);
}

void TConnection::RemoveChildReference(int AChildSeqNo) {
  --ChildCount;
  if (Points)
    for (const auto &p : *Points)
      for (int &child : p->Children)
        if (child == AChildSeqNo)
          child = NoChildConnection;
  if (ChildCount < 0) {
    ShowErrorMessage(QStringLiteral("Serious logic error in RemoveChildReference: "));
    ChildCount = 0;
  }
}

void TConnection::UpdateBlockRefs(int AOld, int ANew) {
  if (StartBlock == AOld)
    StartBlock = ANew;
  if (EndBlock == AOld)
    EndBlock = ANew;
}

bool TConnection::ConnectionOK(int AIndex, TbMain &ABlock, QString &AMsg, bool &AAbandon) {
  AAbandon = true;
  AMsg = QStringLiteral("Unspecified error in ConnectionOK");
  try {
    AAbandon = false;
    if (ABlock.MaxInputs == 0) {
      AMsg = QStringLiteral("Cannot connect TO this type of block");
      return false;
    }
    if (EndBlock == StartBlock) {
      AMsg = QStringLiteral("Cannot connect back to same element.");
      return false;
    }
    if (ABlock.noInputs() < ABlock.MaxInputs) {
      AAbandon = true;
      return true;
    }
    AMsg = QStringLiteral("Inputs to this element are already defined.");
    return false;
  } catch (const std::exception &e) {
    AMsg = QStringLiteral("Exception raised in ConnectionOK : ") + MessageOf(e);
    AAbandon = true;
    return false;
  }
}

// --- Drawing ---

void TConnection::DrawConnection(TIntPoint AOrigin, QPainter &ACanvas, double AScale) {
  if (!Points || Points->Count() < 2)
    return;
  const TColor colour = BloxOptions().ConnectionColour;
  SetConnectionPen(ACanvas, colour, AScale);
  for (int i = 0; i + 1 < Points->Count(); ++i) {
    const TConnPoint &a = *Points->At(i);
    if (a.Marked)
      a.DrawMarker(AOrigin, ACanvas, AScale);
    SetConnectionPen(ACanvas, colour, AScale);
    ACanvas.drawLine(ScreenPoint(a, AOrigin, AScale), ScreenPoint(*Points->At(i + 1), AOrigin, AScale));
  }
  ChildStartSymbol.SetColour(colour);
  if (!FirstPoint()->Marked) {
    StartSymbol.SetColour(colour);
    DrawStartMarker(false, ACanvas, AOrigin, AScale);
  }
  if (LastPoint()->Marked) {
    LastPoint()->DrawMarker(AOrigin, ACanvas, AScale);
  } else {
    EndSymbol.SetColour(colour);
    DrawEndMarker(false, ACanvas, AOrigin, AScale);
  }
}

void TConnection::DrawStartMarker(bool AMonochrome, QPainter &ACanvas, TIntPoint AOrigin, double AScale) {
  if (!Points || Points->Count() < 2)
    return;
  DrawSymbol(IsChild ? ChildStartSymbol : StartSymbol, ScreenPoint(*Points->At(1), AOrigin, AScale),
             ScreenPoint(*Points->At(0), AOrigin, AScale), AMonochrome, ACanvas, AScale);
}

void TConnection::DrawEndMarker(bool AMonochrome, QPainter &ACanvas, TIntPoint AOrigin, double AScale) {
  if (EndBlock == NoEndBlock || !Points || Points->Count() < 2)
    return;
  const int n = Points->Count();
  DrawSymbol(EndSymbol, ScreenPoint(*Points->At(n - 2), AOrigin, AScale), ScreenPoint(*Points->At(n - 1), AOrigin, AScale),
             AMonochrome, ACanvas, AScale);
}

void TConnection::DrawConnectionToCanvas(bool AMonochrome, QPainter &ACanvas, TIntPoint AOrigin, double AScale) {
  if (!Points || Points->Count() < 2)
    return;
  SetConnectionPen(ACanvas, AMonochrome ? clBlack : BloxOptions().ConnectionColour, AScale);
  for (int i = 0; i + 1 < Points->Count(); ++i)
    ACanvas.drawLine(ScreenPoint(*Points->At(i), AOrigin, AScale), ScreenPoint(*Points->At(i + 1), AOrigin, AScale));
  DrawStartMarker(AMonochrome, ACanvas, AOrigin, AScale);
  DrawEndMarker(AMonochrome, ACanvas, AOrigin, AScale);
}

void TConnection::DrawRubberBand(TIntPoint AOrigin, QPainter &ACanvas, double AScale) {
  if (!CursorPoint || !LastPoint())
    return;
  SetConnectionPen(ACanvas, BloxOptions().ConnectionColour, AScale);
  ACanvas.drawLine(ScreenPoint(*LastPoint(), AOrigin, AScale), ScreenPoint(*CursorPoint, AOrigin, AScale));
}

// --- Text and record forms ---

void TConnection::ConnectionText(QString &AText) const {
  QStringList fields{QStringLiteral("Connection"), Name,
                     QString::number(SeqNo), QString::number(StartBlock), QString::number(EndBlock),
                     QString::number(InputNum), QString::number(NumSection()), QString::number(ChildCount),
                     QString::number(ParentSeqNo)};
  if (Points)
    for (const auto &p : *Points)
      fields << QString::number(p->X) << QString::number(p->Y);
  AText = JoinBloxTextFields(fields);
}

void TConnection::CreatePoints(const std::vector<TIntPoint> &APoints) {
  Points = std::make_unique<TConnPointColl>();
  for (const TIntPoint &p : APoints)
    Points->AddPoint(p.x, p.y);
}

void TConnection::ReadFromText(const TDelimitedString &ALine) {
  const int sections = ALine.GetIntField(6);
  if (sections < 0 || sections > MaxDiagramSections)
    throw EBloxBlock(QStringLiteral("Connection %1 has %2 sections; a connection has 0 to %3")
                         .arg(ALine.GetStrField(2))
                         .arg(sections)
                         .arg(MaxDiagramSections));
  std::vector<TIntPoint> points;
  for (int i = 0; i <= sections; ++i)
    points.push_back({ALine.GetIntField(ConnectionTextPointField + 2 * i),
                      ALine.GetIntField(ConnectionTextPointField + 2 * i + 1)});
  Name = ALine.GetStrField(1).left(MaxConnectionNameLength);
  SeqNo = ALine.GetIntField(2);
  StartBlock = ALine.GetIntField(3);
  EndBlock = ALine.GetIntField(4);
  InputNum = ALine.GetIntField(5);
  ChildCount = ALine.GetIntField(7);
  ParentSeqNo = ALine.GetIntField(8);
  IsChild = ParentSeqNo != NoParentConnection;
  CreatePoints(points);
}

std::unique_ptr<TConnection> TConnection::CreateConnectionFromText(const QString &AText) {
  auto connection = std::make_unique<TConnection>();
  if (!AText.isEmpty()) {
    connection->ReadFromText(SplitBloxTextLine(AText));
  }
  return connection;
}

void TConnection::PrepareOutputRec(TRecObj &ARec) const {
  ARec.Clear();
  ARec.AddType(RecObjConnectionType);
  for (int value : {SeqNo, StartBlock, EndBlock, InputNum, NumSection(), ChildCount, ParentSeqNo})
    ARec.AddI4(value);
  if (Points)
    for (const auto &p : *Points) {
      ARec.AddI4(p->X);
      ARec.AddI4(p->Y);
    }
}

bool TConnection::ReadInputRec(TRecObj &ARec) {
  if (ARec.GetType() != RecObjConnectionType) {
    ShowErrorMessage(QStringLiteral("Wrong type found in TConnection.ReadInputRec"));
    return false;
  }
  std::array<int32_t, 7> fields{};
  ARec.ResetCursor();
  for (size_t i = 0; i < fields.size(); ++i)
    fields[i] = ARec.ReadI4(ConnectionFirstField + 4 * int(i));
  const int32_t sections = fields[4];
  if (sections < 0 || sections > MaxRecordSections) {
    ShowErrorMessage(QStringLiteral("Connection record of connection %1 holds %2 sections; a record holds 0 to %3")
                         .arg(fields[0])
                         .arg(sections)
                         .arg(MaxRecordSections));
    return false;
  }
  std::vector<TIntPoint> points;
  const int firstPoint = ConnectionFirstField + 4 * int(fields.size());
  for (int i = 0; i <= sections; ++i)
    points.push_back({ARec.ReadI4(firstPoint + 8 * i), ARec.ReadI4(firstPoint + 8 * i + 4)});
  SeqNo = fields[0];
  StartBlock = fields[1];
  EndBlock = fields[2];
  InputNum = fields[3];
  ChildCount = fields[5];
  ParentSeqNo = fields[6];
  IsChild = ParentSeqNo != NoParentConnection;
  CreatePoints(points);
  return true;
}

void TConnection::ShowDebugDetails(QStringList &ALines) const {
  ALines << QStringLiteral("Debug details for connection sequence number %1").arg(SeqNo)
         << QStringLiteral("StartBlock    : %1").arg(StartBlock) << QStringLiteral("EndBlock      : %1").arg(EndBlock)
         << QStringLiteral("InputNum      : %1").arg(InputNum) << QStringLiteral("NumSection    : %1").arg(NumSection())
         << QStringLiteral("ChildCount    : %1").arg(ChildCount);
  if (IsChild)
    ALines << QStringLiteral("IsChild       : Yes") << QStringLiteral("ParentSeqNo   : %1").arg(ParentSeqNo);
  else
    ALines << QStringLiteral("IsChild       : No");
  if (Points)
    for (int i = 0; i < Points->Count(); ++i)
      ALines << QStringLiteral("Point %1  X = %2  Y = %3").arg(i).arg(Points->At(i)->X).arg(Points->At(i)->Y);
}

// --- The diagram's connections ---

TConnectionColl::TConnectionColl() : TqvBaseSortedColl(CompareConnections) {}

std::unique_ptr<TConnection> TConnectionColl::CloneItem(const TConnection &AItem) const {
  auto connection = std::make_unique<TConnection>();
  connection->Assign(AItem);
  return connection;
}

bool TConnectionColl::ItemsDiffer(const TConnection &A, const TConnection &B) const {
  if (A.Name.compare(B.Name, Qt::CaseInsensitive) != 0 || A.SeqNo != B.SeqNo || A.StartBlock != B.StartBlock ||
      A.EndBlock != B.EndBlock || A.InputNum != B.InputNum || A.ChildCount != B.ChildCount ||
      A.ParentSeqNo != B.ParentSeqNo || A.IsChild != B.IsChild)
    return true;
  if (!A.Points || !B.Points)
    return bool(A.Points) != bool(B.Points);
  return A.Points->Differs(*B.Points);
}

void TConnectionColl::ApplyUserLineEndsToAll() {
  for (const auto &c : *this)
    c->ApplyUserLineEnds();
}
