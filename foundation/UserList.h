#pragma once

#include "platform/base/Exception.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class TDelimitedString;

KAVRO_EXCEPTION(EUserList, Exception)

// Access levels of the users.
inline constexpr quint8 alSupervisor = 1;
inline constexpr quint8 alOperator = 2;
inline constexpr quint8 alUser = 8;
inline constexpr quint8 alStudent = 9;

// One user who may log on. Password holds the salted slow hash of the password, never the
// password itself.
struct TUserRec {
  static constexpr int UserNameLength = 12;
  static constexpr int FullNameLength = 40;
  static constexpr int PasswordLength = 12; // of the password typed, not of its hash
  static constexpr int TelephoneLength = 20;
  static constexpr int FaxLength = 20;
  static constexpr int EMailLength = 40;

  QString UserName;
  QString FullName;
  QString Password;
  quint8 AccessLevel = 0;
  QString Telephone;
  QString Fax;
  QString EMail;
  qint32 ID = 0;
  // A built-in user's installation default password that has not been written yet: Password
  // is empty until the list is saved or the record changed, when the default's hash is made.
  // Every start of the program reads the list, and three slow hashes are not paid for users
  // whose password nobody has set.
  bool DefaultPassword = false;

  // Stores the hash of a password (cut to PasswordLength characters).
  void SetPassword(const QString &APlainPassword);
  // True when the password typed is the user's.
  bool CheckPassword(const QString &APlainPassword) const;
};

// Who makes a change to the list: changes are allowed by access level, whatever form
// asks for them.
struct TActingUser {
  quint8 AccessLevel = 0;
  qint32 ID = -1;
};

// The users of the main program, kept one a line in the memo Passwords of the system table
// in the configuration database folder, sorted by name (compared ignoring case).
class TUserList {
public:
  // The marker line that starts the current layout of the memo.
  static constexpr const char *CurrentLayoutMarker = "$^% 19/01/2004";

  // On the system table of ProgramSettings.ConfigDBFolder; holds the built-in users.
  TUserList();
  // On the system table of a given folder (with its trailing separator).
  explicit TUserList(const QString &AConfigDBFolder);
  ~TUserList();
  TUserList(const TUserList &) = delete;
  TUserList &operator=(const TUserList &) = delete;

  // Reads the memo. A user whose name is already in the list is skipped; the names
  // skipped are returned (and traced). Clear-text passwords of older memos are replaced
  // by their hashes and the memo is written back at once.
  QStringList Load();
  void Save();

  int Count() const { return static_cast<int>(FItems.size()); }
  const TUserRec &Items(int AIndex) const;
  void CheckIndex(int AIndex) const;
  // Gives the record the next ID, inserts it and returns its index.
  int AddUser(const TUserRec &ARec, const TActingUser &AActor);
  void Delete(int AIndex, const TActingUser &AActor);
  // Replaces the record at an index (keeping its ID); a user may change his own details
  // but only a supervisor his name or access level, or another user's record.
  int UpdateUser(int AIndex, const TUserRec &ARec, const TActingUser &AActor);
  const TUserRec *FindByName(const QString &AName) const;
  int IndexOf(const QString &AName) const;
  bool Exists(const QString &AName) const { return FindByName(AName) != nullptr; }
  qint32 NextID() const;
  // The point to which RevertChanges goes back; a successful Save takes it anew, so that
  // going back never undoes what was saved.
  void TakeSnapshot() { TakeSavedCopy(); }
  void RevertChanges();
  int LastIndex() const { return FLastIndex; }
  bool Changed() const { return FChanged; }
  void SetChanged(bool AValue) { FChanged = AValue; }
  const QString &ConfigDBFolder() const { return FConfigDBFolder; }

private:
  int Insert(const TUserRec &ARec);
  void AddBuiltInUsers();
  // Makes the hash of the default password the record still stands for, by the name of the
  // built-in user it was added as.
  static void HashDefaultPassword(TUserRec &ARec, const QString &ABuiltInName);
  void TakeSavedCopy();
  void SaveMigrated();
  bool ReadLine(TDelimitedString &ALine, bool ACurrentLayout, TUserRec &ARec, bool &AClearText) const;
  QString WriteLine(const TUserRec &ARec) const;
  QStringList ReadMemo() const;
  void WriteMemo(const QStringList &ALines) const;

  QString FConfigDBFolder;
  std::vector<TUserRec> FItems;
  std::vector<TUserRec> FSaved;
  int FLastIndex = -1;
  bool FChanged = false;
};

// True for exactly "Supervisor", "Guest" or "Web".
bool IsBuiltInUserName(const QString &AName);
// The password a built-in user gets when it is added: the machine product key's value
// "Default Password <name>", or the installation's default.
QString BuiltInDefaultPassword(const QString &AName);
// The name of an access level as the dialogs list it.
QString AccessLevelName(quint8 ALevel);
// Hashes passwords from now on at the least work and memory the hash allows instead of the
// library's interactive cost, which the program always uses: for tests that are not about the
// cost, since a stored hash names its own cost and is checked at it. False goes back.
void SetLeastPasswordHashCost(bool ALeast);
