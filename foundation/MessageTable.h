#pragma once

#include "platform/base/Exception.h"

#include <QString>
#include <QStringList>

#include <array>
#include <deque>
#include <memory>
#include <vector>

class TTable;

// A text that does not convert to the value asked for (a menu item name without its
// context and number).
KAVRO_EXCEPTION(EConvertError, Exception)

// The character a message text holds for each value filled in by FormatMessageText.
inline constexpr QChar MessagePlaceholder = QLatin1Char('*');

// One message of a cached context.
struct TCacheRecord {
  qint32 Message_ID = 0;
  qint32 HelpContext = 0;
  QString Message;
};

// The program's message catalogue: captions, hints, menu texts and messages by type,
// context and number, read from the table "messages.db" of the configuration folder.
// The messages of the 20 most recently used (type, context) pairs are kept in memory; a
// cached context is never read again, so changes to the table are not seen for it.
class TMessageTable {
public:
  static constexpr int MaxCachedContexts = 20;

  // Opens the table (FormCreate); a missing or unreadable table is a fatal error.
  TMessageTable();
  ~TMessageTable();
  TMessageTable(const TMessageTable &) = delete;
  TMessageTable &operator=(const TMessageTable &) = delete;

  void FormCreate();
  void FormDestroy();
  bool Opened() const;

  QString Message(int AType, int AContext, int ANumber);
  void MessageHelp(int AType, int AContext, int ANumber, QString &AText, int &AHelp);
  // A direct look-up in the table, without the cache.
  bool Find(int AType, int AContext, int ANumber, QString &AText);
  QString GetErrorMessage(int ANumber);
  QString GetSpeedButtonHint(int ANumber);
  QString GetZoomButtonHint(int ANumber);
  // The caption of the menu item named "m<anything>_<context>_<number>".
  QString GetMenuItem(const QString &AKey);
  bool GetMemoText(int ANumber, QStringList &AList);
  // Raises the program's fatal-error flag, shows the text and asks the program to end.
  void FatalError(const QString &AText);

  static QString UndefinedMessageText(int AType, int AContext, int ANumber);
  // The contexts held in memory, most recently used first, as (type, context) pairs.
  std::vector<std::pair<int, int>> CachedContexts() const;

private:
  struct TUsage {
    int Type;
    int Context;
    int Slot;
  };
  int LoadContext(int AType, int AContext);
  const TCacheRecord *FindInSlot(int ASlot, int ANumber) const;

  std::unique_ptr<TTable> messages_table;
  std::array<std::vector<TCacheRecord>, MaxCachedContexts> FSlots;
  std::deque<TUsage> FUsage; // the most recently used at the front
  int FSlotsInUse = 0;
};

// The catalogue of the program, made at first use.
TMessageTable &EnsureMessageTable();
// Closes the catalogue (at the end of the program; a test's catalogue of its own folder).
void FreeMessageTable();

// The program-wide fatal-error flag, raised by the catalogue and the configuration tables
// and tested by the start-up and shut-down stages.
bool FatalErrorOccurred();
void SetFatalErrorFlag(bool AValue);

QString GetMessageText(int AType, int AContext, int ANumber);
QString GetMessageTextAndHelp(int AType, int AContext, int ANumber, int &AHelp);
// Puts the values, in order, each in place of the first placeholder left; ACount is the
// number of values placed.
QString FormatMessageText(int AType, int AContext, int ANumber, const QStringList &AValues, int &ACount);
// The text of a line of the catalogue's and configuration tables' text files: "\n" is a
// line break, a backslash takes the next character as it stands.
QString Unescaped(const QString &text);
QString FillPlaceholders(const QString &AText, const QStringList &AValues, int &ACount);
void ShowMessageTextArgs(int AType, int AContext, int ANumber, const QString &AArg1, const QString &AArg2,
                         const QString &AExtra);
void ShowMessageTextExtra(int AType, int AContext, int ANumber, const QString &AArg1, const QString &AArg2,
                          const QString &AExtra);
void BeepAndShowMessage(int AType, int AContext, int ANumber);
void ShowFatalErrorAndTerminate(const QString &AText);
void ShowErrorText(const QString &AText);
void ShowErrorNumber(int ANumber);

// The catalogue table: its file name and shape, and the build step that writes it from
// the text source (one message a line: type, context, number and text separated by tabs,
// and optionally the help context; "#" starts a comment line; in a text "\n" is a line
// break, kept in the Memo column, and "\\" a backslash).
inline constexpr const char *MessagesTableName = "messages.db";
KAVRO_EXCEPTION(EMessageCatalogue, Exception)
void WriteMessageCatalogue(const QString &ASourcePath, const QString &ATablePath);
// The catalogue the build made, in the data folder beside the program folder.
QString ShippedMessageCatalogue();
// Copies the shipped catalogue into the configuration folder when none is there yet (the
// first run of an installation). True when it was copied.
bool InstallMessageCatalogue();
