#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class QAction;
class QMenu;
class TUserRegistry;

// The recently used entries (most recent first) shown as numbered items at the end of a
// menu and kept, with their number, under a key of the current user: "Max Entries"
// (default 4) and "History" (the entries as one line delimited by ";").
//
// The owner sets the menu, the key and the click handler, then calls Loaded. Without a
// menu or a key the list still works but shows nothing and keeps nothing.
class TqvHistoryList : public QObject {
public:
  static constexpr int MaxEntryLimit = 25;
  static constexpr const char *MaxEntriesValue = "Max Entries";
  static constexpr const char *HistoryValue = "History";
  // The sender is the clicked item, whose data is the entry's number.
  using TClickEvent = std::function<void(QAction *ASender)>;

  explicit TqvHistoryList(QObject *AOwner = nullptr);
  // Saves to the registry.
  ~TqvHistoryList() override;

  QMenu *ParentMenuItem() const { return FParentMenuItem; }
  // The list forgets the menu (and its items) when the menu is freed.
  void SetParentMenuItem(QMenu *AMenu);
  const QString &RegKeyName() const { return FRegKeyName; }
  void SetRegKeyName(const QString &AKeyName) { FRegKeyName = AKeyName; }
  void SetOnClick(TClickEvent AHandler) { FOnClick = std::move(AHandler); }

  void Loaded();

  int MaxEntries() const { return FMaxEntries; }
  // Clamped to 0..25; the list keeps its first MaxEntries entries.
  void SetMaxEntries(int AValue);
  // The entries as the registry keeps them.
  QString Text() const;
  void SetText(const QString &AText);
  int EntryCount() const { return int(FEntries.size()); }
  // One-based; empty outside 1..EntryCount.
  QString GetEntry(int AIndex) const;
  // Puts the text first (an exact copy further down moves up); the new text is always
  // kept, however small MaxEntries is.
  void AddEntry(const QString &AText);
  void ClearEntries();
  void SaveToRegistry();
  void TakeSnapshot();
  void RestoreSnapshot();

  // The separator and the 25 entry items, once loaded.
  const std::vector<QAction *> &MenuItems() const { return FItems; }
  // "&1 C:\...\Plant": the entry's root, an ellipsis and its file name.
  static QString EntryCaption(int ANumber, const QString &AEntry);

private:
  void SetEntries(QStringList AEntries);
  void CreateMenuItems();
  void RefreshMenu();

  QPointer<QMenu> FParentMenuItem;
  QString FRegKeyName;
  TClickEvent FOnClick;
  QStringList FEntries;
  int FMaxEntries = 4;
  std::unique_ptr<TUserRegistry> FRegistry;
  std::vector<QAction *> FItems;
  QString FSnapshotText;
  int FSnapshotMaxEntries = 4;
};
