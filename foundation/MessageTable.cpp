/*
 * Looks up program texts by type, context and number in a keyed table of the configuration folder.
 * MessageHelp loads whole (type, context) pairs into a small cache, while Find and GetMemoText
 * query the table directly. The free functions share one catalogue object, made at first use, and
 * show its texts in message boxes. A failed opening sets a flag and posts a quit but lets the code
 * run on, so look-ups also have to work with no table. The install step must come before the first
 * look-up, because the table is opened when the object is made.
 */
#include "foundation/MessageTable.h"

#include "foundation/MessageBoxes.h"
#include "foundation/Utils.h"
#include "platform/base/Folders.h"
#include "platform/tables/Database.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

std::unique_ptr<TMessageTable> TheMessageTable;
// Kept outside the catalogue object, so it stays raised after FreeMessageTable until
// SetFatalErrorFlag clears it.
bool FatalErrorFlag = false;

// A new context's collection starts with room for this many messages.
constexpr int InitialContextCapacity = 100;
// Both the column's width and the length to which WriteMessageCatalogue cuts a text, so the two
// stay equal.
constexpr int MessageWidth = 255;

TTableSchema MessagesSchema() {
  TTableSchema schema;
  schema.Fields = {{QStringLiteral("MESSAGE_TYPE"), TFieldType::ftInteger},
                   {QStringLiteral("MESSAGE_CONTEXT"), TFieldType::ftInteger},
                   {QStringLiteral("MESSAGE_ID"), TFieldType::ftInteger},
                   {QStringLiteral("MESSAGE"), TFieldType::ftString, MessageWidth},
                   {QStringLiteral("HelpContext"), TFieldType::ftInteger},
                   {QStringLiteral("Memo"), TFieldType::ftMemo}};
  // Type, context and number form the key, in this order. LoadContext ranges over the first two
  // and needs the rows sorted by the third, so the order of the fields matters.
  schema.KeyFieldCount = 3;
  return schema;
}

// The integer a menu item's name gives between two underscores; the conversion error
// of the platform when there is none.
int MenuKeyInteger(const QString &text, const QString &key) {
  bool ok = false;
  const int value = text.toInt(&ok);
  if (!ok)
    throw EConvertError(QStringLiteral("'%1' is not a valid integer value (menu item %2)").arg(text, key));
  return value;
}

// The quit is queued, not carried out here: it takes effect when the event loop gets to it, even
// if the loop has not started yet. Callers therefore go on running after this returns. Without an
// application object nothing happens.
void AskToEnd() {
  if (QCoreApplication::instance())
    QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection);
}

} // namespace

TMessageTable::TMessageTable() {
  FormCreate();
}

TMessageTable::~TMessageTable() {
  FormDestroy();
}

// Leaves messages_table null on failure, and the object stays usable: Message then returns the
// undefined text, and Find and GetMemoText return false.
void TMessageTable::FormCreate() {
  // The table's name is appended without a separator, here and in InstallMessageCatalogue, so the
  // folder has to end in one.
  const QString folder = GetConfigurationFolder();
  // Without its table the catalogue cannot answer anything: the start-up stage stops at
  // the first fatal error rather than going on to open a table that is not there.
  if (!QFileInfo::exists(folder + QLatin1String(MessagesTableName))) {
    FatalError(QStringLiteral("messages table is missing"));
    return;
  }
  try {
    auto table = std::make_unique<TTable>(TDatabase(folder), QLatin1String(MessagesTableName));
    table->SetReadOnly(true);
    table->Open();
    // Handed over only after Open has succeeded, so a non-null messages_table means that the table
    // was opened.
    messages_table = std::move(table);
  } catch (const Exception &e) {
    FatalError(QStringLiteral("messages table is corrupted, error: ") + e.Message());
  }
}

// The slots, the usage list and the slot count are reset together, because the usage entries hold
// slot numbers that point into FSlots.
void TMessageTable::FormDestroy() {
  messages_table.reset();
  for (auto &slot : FSlots)
    slot.clear();
  FUsage.clear();
  FSlotsInUse = 0;
}

bool TMessageTable::Opened() const {
  return messages_table != nullptr;
}

QString TMessageTable::UndefinedMessageText(int AType, int AContext, int ANumber) {
  return QStringLiteral("Undefined message. Type: %1,  Context: %2,  Number: %3").arg(AType).arg(AContext).arg(ANumber);
}

std::vector<std::pair<int, int>> TMessageTable::CachedContexts() const {
  std::vector<std::pair<int, int>> contexts;
  for (const TUsage &u : FUsage)
    contexts.emplace_back(u.Type, u.Context);
  return contexts;
}

QString TMessageTable::Message(int AType, int AContext, int ANumber) {
  QString text;
  int help = 0;
  MessageHelp(AType, AContext, ANumber, text, help);
  return text;
}

// Slot numbers start at 1, which leaves 0 to mean "not cached". A hit moves its pair to the front
// of FUsage, so the back is the pair unused for longest.
void TMessageTable::MessageHelp(int AType, int AContext, int ANumber, QString &AText, int &AHelp) {
  // The text of an undefined message is made only for one: every caption of a long report
  // comes through here.
  AText.clear();
  AHelp = 0;
  int slot = 0;
  for (auto it = FUsage.begin(); it != FUsage.end(); ++it)
    if (it->Type == AType && it->Context == AContext) {
      // Copied first, because erase invalidates the iterator and the entry it refers to. The break
      // is needed for the same reason.
      const TUsage hit = *it;
      FUsage.erase(it);
      FUsage.push_front(hit);
      slot = hit.Slot;
      break;
    }
  if (slot <= 0)
    slot = LoadContext(AType, AContext);
  if (slot > 0) {
    // An empty message counts as undefined here, and AHelp then stays 0. Find differs: it reports
    // an empty text as found.
    if (const TCacheRecord *r = FindInSlot(slot, ANumber); r && !r->Message.isEmpty()) {
      AText = r->Message;
      AHelp = r->HelpContext;
    } else {
      AText = UndefinedMessageText(AType, AContext, ANumber);
    }
    return;
  }
  if (QString found; Find(AType, AContext, ANumber, found))
    AText = found;
  else
    AText = UndefinedMessageText(AType, AContext, ANumber);
}

// Reads one (type, context) pair into a slot and returns its number, or 0 when no table is open. A
// pair without rows gets a slot too, so asking for it again does not read the table again.
int TMessageTable::LoadContext(int AType, int AContext) {
  if (!messages_table)
    return 0;
  int slot;
  // Slots 1 to 20 are handed out in turn. When a 21st pair is asked for, the pair at the back of
  // the list gives up its slot; clear keeps the vector's capacity, so reserve is needed just for a
  // new slot.
  if (FSlotsInUse == MaxCachedContexts) {
    slot = FUsage.back().Slot;
    FUsage.pop_back();
    FSlots[slot - 1].clear();
  } else {
    slot = ++FSlotsInUse;
    FSlots[slot - 1].reserve(InitialContextCapacity);
  }
  std::vector<TCacheRecord> &records = FSlots[slot - 1];
  try {
    // Equal bounds on the first two key fields select all numbers of this pair. The range is
    // lifted on both paths, because Find and GetMemoText use the same table object for other keys.
    messages_table->SetRange({AType, AContext}, {AType, AContext});
    for (messages_table->First(); !messages_table->Eof(); messages_table->Next())
      records.push_back({messages_table->FieldByName(QStringLiteral("MESSAGE_ID")).AsInteger(),
                         messages_table->FieldByName(QStringLiteral("HelpContext")).AsInteger(),
                         messages_table->FieldByName(QStringLiteral("MESSAGE")).AsString()});
    messages_table->CancelRange();
  } catch (...) {
    records.clear();
    messages_table->CancelRange();
    throw;
  }
  // The key order already sorts a context by number.
  FUsage.push_front({AType, AContext, slot});
  return slot;
}

// A binary search, which needs the records in ascending order of Message_ID. With numbers 1, 3 and
// 7, a search for 4 stops at 7, and the comparison turns that into null. The pointer leads into
// the slot and is good only until the slot is cleared or refilled, so callers copy what they need.
const TCacheRecord *TMessageTable::FindInSlot(int ASlot, int ANumber) const {
  const std::vector<TCacheRecord> &records = FSlots[ASlot - 1];
  const auto it = std::lower_bound(records.begin(), records.end(), ANumber,
                                   [](const TCacheRecord &r, int n) { return r.Message_ID < n; });
  return it != records.end() && it->Message_ID == ANumber ? &*it : nullptr;
}

// AText is left as it was when the result is false. This moves the table's current row.
bool TMessageTable::Find(int AType, int AContext, int ANumber, QString &AText) {
  if (!messages_table || !messages_table->FindKey({AType, AContext, ANumber}))
    return false;
  AText = messages_table->FieldByName(QStringLiteral("MESSAGE")).AsString();
  return true;
}

namespace {
// A text looked up through the cache of its (type, context), for the captions and hints that
// come a menu or a tool bar at a time, each of which would otherwise be a query of its own; what
// the cache does not hold as a text (a missing or an empty one) is looked up directly, so the
// answer is the table's.
bool FindThroughContext(TMessageTable &catalogue, int type, int context, int number, QString &text) {
  int help = 0;
  catalogue.MessageHelp(type, context, number, text, help);
  // The prefix test comes first because it spares building the comparison text for ordinary
  // messages. The full comparison then lets through a real text that merely starts with the same
  // words.
  if (!text.startsWith(QLatin1String("Undefined message. ")) ||
      text != TMessageTable::UndefinedMessageText(type, context, number))
    return true;
  // When this fails, text still holds the undefined message. GetSpeedButtonHint and GetMenuItem
  // return it after the fatal error, whereas GetZoomButtonHint, which calls Find directly, returns
  // an empty string.
  return catalogue.Find(type, context, number, text);
}
} // namespace

// Error texts are type 1, context 0. FatalError returns, so after a failed look-up the caller
// receives an empty string.
QString TMessageTable::GetErrorMessage(int ANumber) {
  QString text;
  if (!Find(1, 0, ANumber, text))
    FatalError(QStringLiteral("error message not found"));
  return text;
}

QString TMessageTable::GetSpeedButtonHint(int ANumber) {
  QString text;
  if (!FindThroughContext(*this, 4, 1, ANumber, text))
    FatalError(QStringLiteral("hint not found: ") + QString::number(ANumber));
  return text;
}

QString TMessageTable::GetZoomButtonHint(int ANumber) {
  QString text;
  if (!Find(4, 2, ANumber, text))
    FatalError(QStringLiteral("hint not found: ") + QString::number(ANumber));
  return text;
}

// Takes the last two underscores, so the part before them may hold more. "mFile_3_12" has them at
// 5 and 7, which gives context 3 and number 12, looked up as type 7. A name of another form throws
// EConvertError, while a well-formed name without a message is a fatal error.
QString TMessageTable::GetMenuItem(const QString &AKey) {
  const qsizetype last = AKey.lastIndexOf(QLatin1Char('_'));
  // The test for last > 0 matters: with last at 0 the start position would be -1, which Qt takes
  // as the last character, and the same underscore would be found again.
  const qsizetype before = last > 0 ? AKey.lastIndexOf(QLatin1Char('_'), last - 1) : -1;
  if (before < 0)
    throw EConvertError(QStringLiteral("The menu item name %1 holds no context and number").arg(AKey));
  const int context = MenuKeyInteger(AKey.mid(before + 1, last - before - 1), AKey);
  const int number = MenuKeyInteger(AKey.mid(last + 1), AKey);
  QString text;
  if (!FindThroughContext(*this, 7, context, number, text))
    FatalError(QStringLiteral("menu item not found: ") + AKey);
  return text;
}

// Memos are type 9, context 1. AList is replaced on success and untouched otherwise. Empty lines
// are kept, and an empty memo gives a list of one empty string.
bool TMessageTable::GetMemoText(int ANumber, QStringList &AList) {
  if (!messages_table || !messages_table->FindKey({9, 1, ANumber}))
    return false;
  AList = messages_table->FieldByName(QStringLiteral("Memo")).AsString().split(QLatin1Char('\n'));
  return true;
}

void TMessageTable::FatalError(const QString &AText) {
  // Raised before the box is shown, so code that runs while the box is open already sees it.
  FatalErrorFlag = true;
  ShowInfoMessage(QStringLiteral("Fatal Error: ") + AText);
  AskToEnd();
}

// After FreeMessageTable the next call makes a new catalogue, which opens the table again with an
// empty cache.
TMessageTable &EnsureMessageTable() {
  if (!TheMessageTable)
    TheMessageTable = std::make_unique<TMessageTable>();
  return *TheMessageTable;
}

void FreeMessageTable() {
  TheMessageTable.reset();
}

bool FatalErrorOccurred() {
  return FatalErrorFlag;
}

void SetFatalErrorFlag(bool AValue) {
  FatalErrorFlag = AValue;
}

QString GetMessageText(int AType, int AContext, int ANumber) {
  return EnsureMessageTable().Message(AType, AContext, ANumber);
}

QString GetMessageTextAndHelp(int AType, int AContext, int ANumber, int &AHelp) {
  QString text;
  EnsureMessageTable().MessageHelp(AType, AContext, ANumber, text, AHelp);
  return text;
}

QString FillPlaceholders(const QString &AText, const QStringList &AValues, int &ACount) {
  // The smaller of the two counts is placed. "Copy * to *" with three values gives 2 and ignores
  // the third; with one value it gives 1 and the second star stays in the text.
  ACount = std::min(static_cast<int>(AText.count(MessagePlaceholder)), static_cast<int>(AValues.size()));
  QString text = AText;
  // Each value goes to the first placeholder of the text as it stands, so a value that
  // holds a placeholder itself receives the next value.
  for (int i = 0; i < ACount; ++i) {
    const qsizetype at = text.indexOf(MessagePlaceholder);
    if (at < 0)
      break;
    text.replace(at, 1, AValues[i]);
  }
  return text;
}

QString FormatMessageText(int AType, int AContext, int ANumber, const QStringList &AValues, int &ACount) {
  return FillPlaceholders(GetMessageText(AType, AContext, ANumber), AValues, ACount);
}

void ShowMessageTextArgs(int AType, int AContext, int ANumber, const QString &AArg1, const QString &AArg2,
                         const QString &AExtra) {
  QString text = GetMessageText(AType, AContext, ANumber);
  // With both arguments empty the stars stay in the text. With only AArg2 set, the empty AArg1
  // still takes the first star, so AArg2 keeps its place at the second.
  if (!AArg1.isEmpty() || !AArg2.isEmpty()) {
    int count = 0;
    text = FillPlaceholders(text, {AArg1, AArg2}, count);
  }
  ShowInfoMessage(text + QLatin1Char(' ') + AExtra);
}

void ShowMessageTextExtra(int AType, int AContext, int ANumber, const QString &AArg1, const QString &AArg2,
                          const QString &AExtra) {
  ShowMessageTextArgs(AType, AContext, ANumber, AArg1, AArg2, AExtra);
}

void BeepAndShowMessage(int AType, int AContext, int ANumber) {
  MessageBeep();
  ShowInfoMessage(GetMessageText(AType, AContext, ANumber));
}

// Unlike TMessageTable::FatalError, this does not raise the fatal-error flag. It returns to the
// caller, as the quit is only queued.
void ShowFatalErrorAndTerminate(const QString &AText) {
  ShowInfoMessage(QStringLiteral("Fatal Error: ") + AText);
  AskToEnd();
}

void ShowErrorText(const QString &AText) {
  ShowInfoMessage(QStringLiteral("Error: ") + AText);
}

void ShowErrorNumber(int ANumber) {
  ShowErrorText(EnsureMessageTable().GetErrorMessage(ANumber));
}

QString ShippedMessageCatalogue() {
  // cleanPath resolves the ".." and drops the trailing slash, so the separator is added again: a
  // program folder "/opt/app/bin" gives "/opt/app/data/Configuration/messages.db".
  return QDir::cleanPath(Folders::ProgramFolder() + QStringLiteral("/../data/Configuration/")) + QLatin1Char('/') +
         QLatin1String(MessagesTableName);
}

// An existing catalogue is never replaced. False means either that one is there already or that no
// shipped one was found; a failed copy throws.
bool InstallMessageCatalogue() {
  const QString target = GetConfigurationFolder() + QLatin1String(MessagesTableName);
  if (QFileInfo::exists(target))
    return false;
  const QString shipped = ShippedMessageCatalogue();
  if (!QFileInfo::exists(shipped))
    return false;
  // A newcomer's home has no installation folder yet: the whole path is made.
  QDir().mkpath(GetConfigurationFolder());
  // Copied under a temporary name and renamed, so a stopped copy never leaves half a table.
  const QString part = target + QStringLiteral(".part");
  // QFile::copy does not overwrite, so a part file left by a stopped run would make every later
  // attempt fail.
  QFile::remove(part);
  if (!QFile::copy(shipped, part) || !QFile::rename(part, target)) {
    QFile::remove(part);
    throw EMessageCatalogue(QStringLiteral("Cannot install the message catalogue into %1").arg(GetConfigurationFolder()));
  }
  return true;
}

// Stops with an exception at the first bad line, so Commit is reached only when the whole source
// has been accepted.
void WriteMessageCatalogue(const QString &ASourcePath, const QString &ATablePath) {
  QFile source(ASourcePath);
  if (!source.open(QIODevice::ReadOnly | QIODevice::Text))
    throw EMessageCatalogue(QStringLiteral("Cannot read %1: %2").arg(ASourcePath, source.errorString()));
  const QFileInfo target(ATablePath);
  QDir().mkpath(target.absolutePath());
  const TDatabase database(target.absolutePath());
  database.CreateTable(target.fileName(), MessagesSchema(), true);
  TTable table(database, target.fileName());
  table.Open();
  // One transaction for the whole catalogue: a commit per message waits for the disk
  // thousands of times.
  table.StartTransaction();
  int lineNumber = 0;
  const QStringList lines = QString::fromUtf8(source.readAll()).split(QLatin1Char('\n'));
  for (const QString &line : lines) {
    // Counted before blank and comment lines are skipped, so the number in an error matches the
    // source file.
    ++lineNumber;
    if (line.trimmed().isEmpty() || line.startsWith(QLatin1Char('#')))
      continue;
    const QStringList f = line.split(QLatin1Char('\t'));
    // The last flag starts true because the help context may be absent. If a fifth field is
    // present it must be a number, so a trailing tab is an error.
    bool ok[4] = {false, false, false, true};
    // value gives an empty string for an absent field, which fails to convert. A short line thus
    // reaches the check below without an index out of range, and f[3] is read only after it.
    const int type = f.value(0).toInt(&ok[0]);
    const int context = f.value(1).toInt(&ok[1]);
    const int number = f.value(2).toInt(&ok[2]);
    const int help = f.size() > 4 ? f[4].toInt(&ok[3]) : 0;
    if (f.size() < 4 || f.size() > 5 || !ok[0] || !ok[1] || !ok[2] || !ok[3])
      throw EMessageCatalogue(
          QStringLiteral("%1, line %2: expected type, context, number, text and an optional help context")
              .arg(ASourcePath)
              .arg(lineNumber));
    const QString text = Unescaped(f[3]);
    // Looked up before Append, as the search moves the table's current row. It also finds the rows
    // appended earlier in this run.
    if (table.FindKey({type, context, number}))
      throw EMessageCatalogue(QStringLiteral("%1, line %2: message (%3, %4, %5) is given twice")
                                  .arg(ASourcePath)
                                  .arg(lineNumber)
                                  .arg(type)
                                  .arg(context)
                                  .arg(number));
    table.Append();
    table.FieldByName(QStringLiteral("MESSAGE_TYPE")).SetAsInteger(type);
    table.FieldByName(QStringLiteral("MESSAGE_CONTEXT")).SetAsInteger(context);
    table.FieldByName(QStringLiteral("MESSAGE_ID")).SetAsInteger(number);
    // The MESSAGE column takes the first line alone, cut to its width. The full text goes to Memo
    // when it has several lines, and for type 9 even when it has one, because GetMemoText reads
    // nothing but Memo.
    table.FieldByName(QStringLiteral("MESSAGE")).SetAsString(text.section(QLatin1Char('\n'), 0, 0).left(MessageWidth));
    table.FieldByName(QStringLiteral("HelpContext")).SetAsInteger(help);
    if (text.contains(QLatin1Char('\n')) || type == 9)
      table.FieldByName(QStringLiteral("Memo")).SetAsString(text);
    table.Post();
  }
  table.Commit();
}

QString Unescaped(const QString &text) {
  QString out;
  for (qsizetype i = 0; i < text.size(); ++i) {
    // The index steps over the escaped character, so a doubled backslash followed by n gives one
    // backslash and a plain n, not a line break. A single backslash at the very end has nothing to
    // take and is kept.
    if (text[i] == QLatin1Char('\\') && i + 1 < text.size()) {
      const QChar next = text[++i];
      out += next == QLatin1Char('n') ? QChar(QLatin1Char('\n')) : next;
    } else {
      out += text[i];
    }
  }
  return out;
}
