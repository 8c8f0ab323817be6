#pragma once

#include <algorithm>
#include <memory>
#include <vector>

// An owning collection kept in the order of a compare function; items that compare equal
// are not told apart by it (they keep the order they were inserted in). A kind of item says
// how it is copied and when two of its items differ.
template <typename T> class TqvBaseSortedColl {
public:
  // Negative, zero or positive as A sorts before, with or after B.
  using TCompare = int (*)(const T &A, const T &B);

  explicit TqvBaseSortedColl(TCompare ACompare) : FCompare(ACompare) {}
  virtual ~TqvBaseSortedColl() = default;
  TqvBaseSortedColl(const TqvBaseSortedColl &) = delete;
  TqvBaseSortedColl &operator=(const TqvBaseSortedColl &) = delete;

  virtual std::unique_ptr<T> CloneItem(const T &AItem) const = 0;
  virtual bool ItemsDiffer(const T &A, const T &B) const = 0;

  void Assign(const TqvBaseSortedColl &AOther) {
    FItems.clear();
    for (const auto &item : AOther.FItems)
      Insert(CloneItem(*item));
  }
  int Count() const { return static_cast<int>(FItems.size()); }
  bool IndexValid(int AIndex) const { return AIndex >= 0 && AIndex < Count(); }
  // Null for an index out of range.
  T *At(int AIndex) const { return IndexValid(AIndex) ? FItems[size_t(AIndex)].get() : nullptr; }
  // The position of an item that compares equal, -1 when none does.
  int IndexOf(const T &AItem) const {
    const auto at = std::lower_bound(FItems.begin(), FItems.end(), &AItem, Less());
    return at != FItems.end() && FCompare(**at, AItem) == 0 ? int(at - FItems.begin()) : -1;
  }
  // The position of this very item, -1 when it is not in the collection.
  int PositionOf(const T *AItem) const {
    const auto at = std::find_if(FItems.begin(), FItems.end(), [&](const auto &p) { return p.get() == AItem; });
    return at == FItems.end() ? -1 : int(at - FItems.begin());
  }
  T *Insert(std::unique_ptr<T> AItem) {
    const auto at = std::upper_bound(FItems.begin(), FItems.end(), AItem.get(), Less());
    return FItems.insert(at, std::move(AItem))->get();
  }
  // Frees this item, or else one that compares equal to it.
  void FreeItem(const T *AItem) {
    int at = PositionOf(AItem);
    if (at < 0)
      at = IndexOf(*AItem);
    if (at >= 0)
      FItems.erase(FItems.begin() + at);
  }
  void Clear() { FItems.clear(); }
  bool Differs(const TqvBaseSortedColl &AOther) const {
    if (Count() != AOther.Count())
      return true;
    for (size_t i = 0; i < FItems.size(); ++i)
      if (ItemsDiffer(*FItems[i], *AOther.FItems[i]))
        return true;
    return false;
  }

  auto begin() const { return FItems.begin(); }
  auto end() const { return FItems.end(); }

protected:
  // Rebuilds the order after items changed their keys in place.
  void Resort() {
    std::stable_sort(FItems.begin(), FItems.end(),
                     [this](const auto &a, const auto &b) { return FCompare(*a, *b) < 0; });
  }

private:
  auto Less() const {
    return [this](const auto &a, const auto &b) { return FCompare(*Deref(a), *Deref(b)) < 0; };
  }
  static const T *Deref(const T *AItem) { return AItem; }
  static const T *Deref(const std::unique_ptr<T> &AItem) { return AItem.get(); }

  TCompare FCompare;
  std::vector<std::unique_ptr<T>> FItems;
};
