#pragma once

#include "components/EntryGrid.h"

class TqvSortedColl;
class TTuSettingColl;

// A grid bound to a sorted value list: row r (from 1) shows value r - 1, and while the list
// has room one blank row below takes a new value; the list is not owned.
class TDynamicGrid : public TEntryGrid {
  Q_OBJECT
public:
  explicit TDynamicGrid(QWidget *owner);
  ~TDynamicGrid() override;

  void SetCollection(TqvSortedColl *list);
  TqvSortedColl *Collection() const { return FList; }
  void RefreshFromColl() { Refresh(); }
  void SetEnabled(bool value);

protected:
  bool HasList() const override { return FList != nullptr; }
  int EntryCount() const override;
  void DeleteEntry(int index) override;

private:
  TqvSortedColl *FList = nullptr;
};

// The one-column grid of a trip unit's base current multipliers or ratings.
class TTuSettingGrid : public TDynamicGrid {
  Q_OBJECT
public:
  explicit TTuSettingGrid(QWidget *owner);
  void SetSettingList(TTuSettingColl *list);

protected:
  int MaxCount() const override;
  bool IsRowModified() override;
  void AddValueFromRow() override;
  void UpdateValueFromRow() override;
  void RestoreRow() override { ShowRow(Row()); }
  void ShowRow(int row) override;

private:
  TTuSettingColl *FSettings = nullptr;
};
