#include "protection/models/CbCurrentRatingGrid.h"

#include "foundation/Utils.h"
#include "protection/models/core/CbLibData.h"

#include <QHeaderView>

#include <limits>

TCbCurrentRatingGrid::TCbCurrentRatingGrid(QWidget *AOwner) : TDynamicGrid(AOwner) {
  SetColCount(3);
  SetRowCount(2);
  SetFixedCols(0);
  SetCentreHeadings(true);
  SetCellText(0, 0, QStringLiteral("U (V)"));
  SetCellText(1, 0, QStringLiteral("Icu (kA)"));
  SetCellText(2, 0, QStringLiteral("Ics (kA)"));
  for (int col = 0; col < 3; ++col) {
    SetColInputFilter(col, ifPosFloat);
    SetColAlignment(col, Qt::AlignCenter);
  }
}

void TCbCurrentRatingGrid::SetRatings(TCbCurrentRatingColl *ARatings) {
  FRatings = ARatings;
  SetCollection(ARatings);
}

// A breaker may carry any number of ratings.
int TCbCurrentRatingGrid::MaxCount() const { return FRatings ? std::numeric_limits<int>::max() : 0; }

double TCbCurrentRatingGrid::ItemValue(int AIndex, int ACol) const {
  const TCbCurrentRating &rating = FRatings->GetItem(AIndex);
  return ACol == 0 ? rating.U : ACol == 1 ? rating.Icu : rating.Ics;
}

bool TCbCurrentRatingGrid::IsRowModified() {
  const int row = Row();
  if (!FRatings || row < 1 || row > FRatings->Count() || Col() < 0)
    return false;
  return !FloatsEqual(float(GetCellFloat(Col(), row)), float(ItemValue(row - 1, Col())), 0);
}

void TCbCurrentRatingGrid::AddValueFromRow() {
  const int row = Row();
  FRatings->AddRating(GetCellFloat(0, row), GetCellFloat(1, row), GetCellFloat(2, row));
}

void TCbCurrentRatingGrid::UpdateValueFromRow() {
  const int row = Row();
  FRatings->SetRating(row - 1, GetCellFloat(0, row), GetCellFloat(1, row), GetCellFloat(2, row));
}

void TCbCurrentRatingGrid::RestoreRow() {
  const int row = Row();
  if (FRatings && row >= 1 && row <= FRatings->Count() && Col() >= 0)
    SetCellFloat(Col(), row, ItemValue(row - 1, Col()));
}

void TCbCurrentRatingGrid::ShowRow(int ARow) {
  if (!FRatings || ARow < 1 || ARow > FRatings->Count())
    return;
  for (int col = 0; col < 3; ++col)
    SetCellFloat(col, ARow, ItemValue(ARow - 1, col));
}

void TCbCurrentRatingGrid::resizeEvent(QResizeEvent *AEvent) {
  TDynamicGrid::resizeEvent(AEvent);
  const int width = viewport()->width() / 3 - (showGrid() ? 1 : 0);
  for (int col = 0; col < 3; ++col)
    setColumnWidth(col, width);
}
