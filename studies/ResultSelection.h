#pragma once

#include <QByteArray>

#include <cstdint>
#include <optional>
#include <vector>

class TDataSet;

// One result the user wants shown on the diagram: a study kind, an element kind and the
// item's number within them.
struct TResultItem {
  int32_t StudyKind = 0;
  int32_t ElementKind = 0;
  int32_t Item = 0;
  auto operator<=>(const TResultItem &) const = default;
};

// The results shown on a network's diagram for every study kind at once, kept in the blob
// RES_SELECTION of the network's viewing-options row. Items are held once each, in order of
// study kind, element kind and item number.
class TResultSelection {
public:
  // The stored layout from VERSION 8 on; rows up to VERSION 7 hold a fixed byte array.
  static constexpr double StoredVersion = 13;
  static constexpr int ItemSize = 12;
  static constexpr int OldLayoutSize = 6900;

  int Count() const { return int(FItems.size()); }
  const TResultItem &Item(int index) const { return FItems.at(size_t(index)); }
  const std::vector<TResultItem> &Items() const { return FItems; }

  // With a current row: empties the selection and reads the row's RES_SELECTION in the
  // layout of its VERSION. A table without rows leaves the selection as it was. A blob too
  // short for what it says it holds leaves the selection empty.
  void LoadFromRecord(TDataSet &table);
  // Into the current row, which must be in edit or insert state: RES_SELECTION, VERSION 13
  // and today's RECDATE. The caller posts.
  void SaveToRecord(TDataSet &table) const;
  // The stored form of the layout written from VERSION 8 on.
  QByteArray ToBlob() const;
  void ReadBlob(const QByteArray &blob, double version);

  bool Contains(int studyKind, int elementKind, int item) const { return IndexOf(studyKind, elementKind, item) >= 0; }
  int IndexOf(int studyKind, int elementKind, int item) const;
  void Toggle(int studyKind, int elementKind, int item);
  // Adds the item when absent; returns its index.
  int Include(int studyKind, int elementKind, int item);
  // Removes every item of the study and element kind; returns the number of items left.
  int RemoveKind(int studyKind, int elementKind);
  void Clear() { FItems.clear(); }

  // Adds the default items of the message catalogue (rows of type 6000): all of them, or
  // those of one study kind and element kind.
  void LoadDefaults(std::optional<std::pair<int, int>> kind = std::nullopt);
  void ResetToDefaults();
  void ResetKindToDefaults(int studyKind, int elementKind);

  void Assign(const TResultSelection &other) { FItems = other.FItems; }
  bool Differs(const TResultSelection &other) const { return FItems != other.FItems; }
  // Only the items of element data (study kind 0) are compared.
  bool ElementDataDiffers(const TResultSelection &other) const;

private:
  // Adds an item read from a stored row; rows before VERSION 10 may hold a load-flow machine
  // item that no longer exists.
  void AddStored(const TResultItem &item, double version);
  std::vector<TResultItem> FItems;
};
