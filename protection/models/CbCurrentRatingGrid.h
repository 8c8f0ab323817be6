#pragma once

#include "protection/models/DynamicGrid.h"

class TCbCurrentRatingColl;

// A breaker's short-circuit ratings, one row per voltage: U, Icu and Ics. Each column is a
// third of the grid; only unsigned decimal numbers can be typed.
class TCbCurrentRatingGrid : public TDynamicGrid {
  Q_OBJECT
public:
  explicit TCbCurrentRatingGrid(QWidget *AOwner);
  void SetRatings(TCbCurrentRatingColl *ARatings);

protected:
  int MaxCount() const override;
  bool IsRowModified() override;
  void AddValueFromRow() override;
  void UpdateValueFromRow() override;
  void RestoreRow() override;
  void ShowRow(int ARow) override;
  void resizeEvent(QResizeEvent *AEvent) override;

private:
  double ItemValue(int AIndex, int ACol) const;
  TCbCurrentRatingColl *FRatings = nullptr;
};
