/*
 * Holds a list of recent texts and mirrors it into menu items. Loaded creates the hidden items,
 * then reads the limit and the entries from the registry; the destructor writes both back. Changes
 * to the list go through SetEntries, which stores it and calls RefreshMenu, so list and menu stay
 * in step. Until Loaded has run with a menu and a key there are no items and no registry object,
 * and refreshing and saving return early.
 */
#include "components/foundation/qvHistoryList.h"

#include "foundation/QelAppRegistry.h"
#include "office/foundation/DelimitedString.h"

#include <QAction>
#include <QMenu>

#include <algorithm>

namespace {

TDelimitedString EntryLine() {
  TDelimitedString line;
  line.SetDelimiter(u';');
  line.SetTextQualifier(u'"');
  return line;
}

QStringList ParseEntries(const QString &AText) {
  TDelimitedString line = EntryLine();
  line.SetText(AText);
  QStringList entries;
  for (int i = 0; i < line.Count(); ++i)
    entries.append(line.GetStrField(i));
  return entries;
}

// The delimited line writes fields only into a line that has them, so it starts from one
// placeholder per entry; an entry holding ";" is then written in qualifiers.
QString JoinEntries(const QStringList &AEntries) {
  if (AEntries.isEmpty())
    return {};
  TDelimitedString line = EntryLine();
  line.SetText(QStringList(AEntries.size(), QStringLiteral("x")).join(u';'));
  for (int i = 0; i < AEntries.size(); ++i)
    line.SetStrField(i, AEntries.at(i));
  return line.Text();
}

constexpr int SeparatorItem = 0;

} // namespace

TqvHistoryList::TqvHistoryList(QObject *AOwner) : QObject(AOwner) {}

TqvHistoryList::~TqvHistoryList() { SaveToRegistry(); }

void TqvHistoryList::SetParentMenuItem(QMenu *AMenu) {
  // The old menu's signals are cut first; otherwise its later destruction would clear the items of
  // the new menu.
  if (FParentMenuItem)
    disconnect(FParentMenuItem, nullptr, this, nullptr);
  FParentMenuItem = AMenu;
  if (AMenu)
    connect(AMenu, &QObject::destroyed, this, [this] {
      FParentMenuItem = nullptr;
      // The menu owns these actions and takes them with it, so the raw pointers must not stay for
      // RefreshMenu.
      FItems.clear();
    });
}

void TqvHistoryList::Loaded() {
  if (FRegKeyName.isEmpty() || !FParentMenuItem)
    return;
  // The items must exist before SetMaxEntries and SetText, whose RefreshMenu fills them. Each run
  // appends another separator and set of items, so call Loaded once.
  CreateMenuItems();
  FRegistry = std::make_unique<TUserRegistry>(FRegKeyName);
  SetMaxEntries(FRegistry->ReadInteger(QLatin1String(MaxEntriesValue), 4));
  SetText(FRegistry->ReadString(QLatin1String(HistoryValue), QString()));
}

void TqvHistoryList::CreateMenuItems() {
  FItems.push_back(FParentMenuItem->addSeparator());
  for (int n = 1; n <= MaxEntryLimit; ++n) {
    QAction *item = FParentMenuItem->addAction(QString());
    item->setVisible(false);
    connect(item, &QAction::triggered, this, [this, item] {
      if (FOnClick)
        FOnClick(item);
    });
    FItems.push_back(item);
  }
  FItems[SeparatorItem]->setVisible(false);
}

void TqvHistoryList::SetMaxEntries(int AValue) {
  FMaxEntries = std::clamp(AValue, 0, MaxEntryLimit);
  // Lowering the limit drops entries from the end: A, B, C with a limit of 2 leaves A, B. Raising
  // it brings nothing back.
  SetEntries(FEntries.mid(0, FMaxEntries));
}

QString TqvHistoryList::Text() const { return JoinEntries(FEntries); }

void TqvHistoryList::SetText(const QString &AText) {
  QString text = AText;
  if (text.endsWith(u';'))
    text.chop(1);
  SetEntries(ParseEntries(text));
}

QString TqvHistoryList::GetEntry(int AIndex) const {
  return AIndex < 1 || AIndex > EntryCount() ? QString() : FEntries.at(AIndex - 1);
}

void TqvHistoryList::AddEntry(const QString &AText) {
  if (!FEntries.isEmpty() && FEntries.first() == AText)
    return;
  // With a limit of 4 and the list A, B, C, D, adding C gives C, A, B, D and adding E gives E, A,
  // B, C.
  QStringList entries{AText};
  for (const QString &entry : std::as_const(FEntries))
    if (entry != AText && entries.size() < FMaxEntries)
      entries.append(entry);
  SetEntries(entries);
}

void TqvHistoryList::ClearEntries() { SetEntries({}); }

void TqvHistoryList::SaveToRegistry() {
  if (!FRegistry)
    return;
  FRegistry->WriteInteger(QLatin1String(MaxEntriesValue), FMaxEntries);
  FRegistry->WriteString(QLatin1String(HistoryValue), Text());
}

void TqvHistoryList::TakeSnapshot() {
  FSnapshotText = Text();
  FSnapshotMaxEntries = FMaxEntries;
}

void TqvHistoryList::RestoreSnapshot() {
  // Text first, then limit: SetMaxEntries trims the list it finds, so the restored entries are cut
  // to the restored limit.
  SetText(FSnapshotText);
  SetMaxEntries(FSnapshotMaxEntries);
}

QString TqvHistoryList::EntryCaption(int ANumber, const QString &AEntry) {
  // Either slash may be the last one. "C:\Data\Plant" as number 3 gives "&3 C:\...\Plant",
  // "/home/a/Plant" gives "&3 /.../Plant". Without a slash the index is -1, and the whole entry
  // serves as the file name.
  const qsizetype lastDelimiter = std::max(AEntry.lastIndexOf(u'/'), AEntry.lastIndexOf(u'\\'));
  const QString fileName = AEntry.mid(lastDelimiter + 1);
  // The root is the entry's first character ("/") or its drive ("C:\").
  const bool drive = AEntry.size() > 1 && AEntry.at(1) == u':';
  const QString root = drive ? AEntry.left(1) + QStringLiteral(":\\") : AEntry.left(1);
  const QChar delimiter = drive ? u'\\' : u'/';
  return u'&' + QString::number(ANumber) + u' ' + root + QStringLiteral("...") + delimiter + fileName;
}

void TqvHistoryList::SetEntries(QStringList AEntries) {
  FEntries = std::move(AEntries);
  RefreshMenu();
}

void TqvHistoryList::RefreshMenu() {
  if (FItems.empty())
    return;
  for (QAction *item : FItems)
    item->setVisible(false);
  if (FMaxEntries <= 0 || FEntries.isEmpty())
    return;
  FItems[SeparatorItem]->setVisible(true);
  // A stored list may hold more entries than there are items.
  const int shown = std::min(EntryCount(), MaxEntryLimit);
  for (int n = 1; n <= shown; ++n) {
    QAction *item = FItems[n];
    const QString &entry = FEntries.at(n - 1);
    item->setVisible(true);
    item->setEnabled(true);
    item->setStatusTip(entry);
    item->setToolTip(entry);
    // Counted from one like GetEntry, so a click handler can pass it straight on.
    item->setData(n);
    item->setText(EntryCaption(n, entry));
  }
}
