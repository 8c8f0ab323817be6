#include "foundation/UserList.h"

#include "foundation/ProgramSettings.h"
#include "foundation/QelAppRegistry.h"
#include "foundation/Utils.h"
#include "office/foundation/DelimitedString.h"
#include "office/foundation/KavroMonitor.h"
#include "office/foundation/qvRegistry.h"
#include "platform/tables/Database.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"

#include <sodium.h>

#include <QHash>

#include <algorithm>

namespace {

const QString SystemTableName = QStringLiteral("kavrosys.db");
const QString PasswordsField = QStringLiteral("Passwords");
constexpr int InitialCapacity = 10;
constexpr int CurrentLayoutFields = 8;
constexpr int OlderLayoutFields = 3;
constexpr int TraceLevel = 1;

// The built-in users, added whenever they are missing, with the installation's default
// passwords; the product key's values "Default Password <name>" replace them.
struct TBuiltInUser {
  const char *Name;
  quint8 AccessLevel;
  const char *DefaultPassword;
};
constexpr TBuiltInUser BuiltInUsers[] = {
    {"Supervisor", alSupervisor, "kavro"},
    {"Guest", alOperator, "guest"},
    {"Web", alOperator, "web"},
};

void InitSodium() {
  static const int result = sodium_init();
  if (result < 0)
    throw EUserList(QStringLiteral("The password library cannot be initialised."));
}

bool &LeastHashCost() {
  static bool least = false;
  return least;
}

QString HashPassword(const QString &APlain) {
  InitSodium();
  const QByteArray plain = APlain.left(TUserRec::PasswordLength).toUtf8();
  char hash[crypto_pwhash_STRBYTES];
  const bool least = LeastHashCost();
  if (crypto_pwhash_str(hash, plain.constData(), static_cast<unsigned long long>(plain.size()),
                        least ? crypto_pwhash_OPSLIMIT_MIN : crypto_pwhash_OPSLIMIT_INTERACTIVE,
                        least ? crypto_pwhash_MEMLIMIT_MIN : crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
    throw EUserList(QStringLiteral("Not enough memory to protect the password."));
  return QString::fromLatin1(hash);
}

bool IsPasswordHash(const QString &AText) {
  return AText.startsWith(QLatin1String(crypto_pwhash_STRPREFIX)) ||
         AText.startsWith(QLatin1String(crypto_pwhash_argon2i_STRPREFIX));
}

// The hash of a built-in user's default password, made once per program run: the slow
// hash would otherwise be paid three times by every new list.
QString DefaultPasswordHash(const QString &AName) {
  static QHash<QString, std::pair<QString, QString>> made; // name -> (password, hash)
  const QString password = BuiltInDefaultPassword(AName);
  auto it = made.find(AName);
  if (it == made.end() || it->first != password)
    it = made.insert(AName, {password, HashPassword(password)});
  return it->second;
}

QString Cut(const QString &AText, int ALength) { return AText.left(ALength); }

quint8 CheckedAccessLevel(int AValue) { return AValue >= 1 && AValue <= 9 ? static_cast<quint8>(AValue) : 0; }

QString NameInUseText(const QString &AName) {
  return QStringLiteral("Invalid username: ") + AName.left(30) + QStringLiteral(": already in use.");
}

bool LessByName(const TUserRec &a, const TUserRec &b) {
  return a.UserName.compare(b.UserName, Qt::CaseInsensitive) < 0;
}

void RequireSupervisor(const TActingUser &AActor, const QString &AWhat) {
  if (AActor.AccessLevel != alSupervisor)
    throw EUserList(QStringLiteral("Only a supervisor may ") + AWhat + QLatin1Char('.'));
}

} // namespace

// ---- TUserRec -----------------------------------------------------------------------

void TUserRec::SetPassword(const QString &APlainPassword) {
  Password = HashPassword(APlainPassword);
  DefaultPassword = false;
}

bool TUserRec::CheckPassword(const QString &APlainPassword) const {
  if (DefaultPassword)
    return IsBuiltInUserName(UserName) &&
           APlainPassword.left(PasswordLength) == BuiltInDefaultPassword(UserName).left(PasswordLength);
  if (!IsPasswordHash(Password))
    return false;
  InitSodium();
  const QByteArray plain = APlainPassword.left(PasswordLength).toUtf8();
  const QByteArray hash = Password.toLatin1();
  return crypto_pwhash_str_verify(hash.constData(), plain.constData(),
                                  static_cast<unsigned long long>(plain.size())) == 0;
}

// ---- free routines ------------------------------------------------------------------

bool IsBuiltInUserName(const QString &AName) {
  return std::any_of(std::begin(BuiltInUsers), std::end(BuiltInUsers),
                     [&](const TBuiltInUser &u) { return AName == QLatin1String(u.Name); });
}

QString BuiltInDefaultPassword(const QString &AName) {
  const auto it = std::find_if(std::begin(BuiltInUsers), std::end(BuiltInUsers),
                               [&](const TBuiltInUser &u) { return AName == QLatin1String(u.Name); });
  if (it == std::end(BuiltInUsers))
    return {};
  const QString keyPath = QLatin1String(QelCompanyKey) + QLatin1String(TKavroRegistry::ProductKeyName);
  TqvRegistry reg(pkLocalMachine, raRead);
  if (!reg.KeyExists(keyPath))
    return QLatin1String(it->DefaultPassword);
  reg.SetCurSubKey(keyPath);
  return reg.ReadString(QStringLiteral("Default Password ") + AName, QLatin1String(it->DefaultPassword));
}

void SetLeastPasswordHashCost(bool ALeast) { LeastHashCost() = ALeast; }

QString AccessLevelName(quint8 ALevel) {
  switch (ALevel) {
  case alSupervisor:
    return QStringLiteral("Supervisor");
  case alOperator:
    return QStringLiteral("Operator");
  case alStudent:
    return QStringLiteral("Student");
  default:
    return QStringLiteral("User");
  }
}

// ---- TUserList ----------------------------------------------------------------------

TUserList::TUserList() : TUserList(ProgramSettings.ConfigDBFolder.Text()) {}

TUserList::TUserList(const QString &AConfigDBFolder) : FConfigDBFolder(AddTrailingBackslash(AConfigDBFolder)) {
  FItems.reserve(InitialCapacity);
  AddBuiltInUsers();
  TakeSavedCopy();
}

TUserList::~TUserList() = default;

const TUserRec &TUserList::Items(int AIndex) const {
  CheckIndex(AIndex);
  return FItems[static_cast<size_t>(AIndex)];
}

void TUserList::CheckIndex(int AIndex) const {
  if (AIndex < 0 || AIndex >= Count())
    throw EUserList(QStringLiteral("CheckIndex: Invalid index for userlist collection."));
}

int TUserList::IndexOf(const QString &AName) const {
  const QString name = AName.left(TUserRec::UserNameLength);
  for (int i = 0; i < Count(); ++i)
    if (FItems[static_cast<size_t>(i)].UserName.compare(name, Qt::CaseInsensitive) == 0)
      return i;
  return -1;
}

const TUserRec *TUserList::FindByName(const QString &AName) const {
  const int i = IndexOf(AName);
  return i < 0 ? nullptr : &FItems[static_cast<size_t>(i)];
}

qint32 TUserList::NextID() const {
  if (FItems.empty())
    return 0;
  const auto [lo, hi] = std::minmax_element(FItems.begin(), FItems.end(),
                                            [](const TUserRec &a, const TUserRec &b) { return a.ID < b.ID; });
  return lo->ID > 0 ? lo->ID - 1 : hi->ID + 1;
}

int TUserList::Insert(const TUserRec &ARec) {
  if (Exists(ARec.UserName))
    throw EUserList(NameInUseText(ARec.UserName));
  const auto at = std::upper_bound(FItems.begin(), FItems.end(), ARec, LessByName);
  return static_cast<int>(FItems.insert(at, ARec) - FItems.begin());
}

int TUserList::AddUser(const TUserRec &ARec, const TActingUser &AActor) {
  RequireSupervisor(AActor, QStringLiteral("add users"));
  TUserRec rec = ARec;
  HashDefaultPassword(rec, rec.UserName);
  rec.ID = NextID();
  FLastIndex = Insert(rec);
  FChanged = true;
  return FLastIndex;
}

void TUserList::Delete(int AIndex, const TActingUser &AActor) {
  CheckIndex(AIndex);
  RequireSupervisor(AActor, QStringLiteral("delete users"));
  if (FItems[static_cast<size_t>(AIndex)].ID == AActor.ID)
    throw EUserList(QStringLiteral("A user cannot delete himself."));
  FItems.erase(FItems.begin() + AIndex);
  FChanged = true;
}

int TUserList::UpdateUser(int AIndex, const TUserRec &ARec, const TActingUser &AActor) {
  CheckIndex(AIndex);
  const TUserRec &old = FItems[static_cast<size_t>(AIndex)];
  const bool himself = old.ID == AActor.ID;
  const bool renamedOrRelevelled = old.UserName != ARec.UserName || old.AccessLevel != ARec.AccessLevel;
  if (!himself)
    RequireSupervisor(AActor, QStringLiteral("change another user's details"));
  else if (renamedOrRelevelled)
    RequireSupervisor(AActor, QStringLiteral("change a user's name or access level"));
  if (himself && AActor.AccessLevel == alSupervisor && ARec.AccessLevel != alSupervisor)
    throw EUserList(QStringLiteral("A supervisor cannot take away his own access level."));
  const int other = IndexOf(ARec.UserName);
  if (other >= 0 && other != AIndex)
    throw EUserList(NameInUseText(ARec.UserName));
  TUserRec rec = ARec;
  rec.ID = old.ID;
  HashDefaultPassword(rec, old.UserName);
  FItems.erase(FItems.begin() + AIndex);
  FLastIndex = Insert(rec);
  FChanged = true;
  return FLastIndex;
}

void TUserList::AddBuiltInUsers() {
  for (const TBuiltInUser &u : BuiltInUsers) {
    const QString name = QLatin1String(u.Name);
    if (Exists(name))
      continue;
    TUserRec rec;
    rec.UserName = name;
    rec.FullName = name;
    rec.AccessLevel = u.AccessLevel;
    rec.DefaultPassword = true;
    rec.ID = NextID();
    Insert(rec);
  }
}

void TUserList::TakeSavedCopy() { FSaved = FItems; }

void TUserList::HashDefaultPassword(TUserRec &ARec, const QString &ABuiltInName) {
  if (!ARec.DefaultPassword)
    return;
  ARec.Password = IsBuiltInUserName(ABuiltInName) ? DefaultPasswordHash(ABuiltInName) : QString();
  ARec.DefaultPassword = false;
}

QStringList TUserList::ReadMemo() const {
  TTable table(TDatabase(FConfigDBFolder), SystemTableName);
  table.SetReadOnly(true);
  table.Open();
  table.First();
  const QString memo = table.Eof() && table.Bof() ? QString() : table.FieldByName(PasswordsField).AsString();
  table.Close();
  QStringList lines = memo.split(QLatin1Char('\n'));
  for (QString &line : lines)
    if (line.endsWith(QLatin1Char('\r')))
      line.chop(1);
  while (!lines.isEmpty() && lines.last().isEmpty())
    lines.removeLast();
  return lines;
}

void TUserList::WriteMemo(const QStringList &ALines) const {
  TTable table(TDatabase(FConfigDBFolder), SystemTableName);
  table.Open();
  table.First();
  if (table.Eof() && table.Bof())
    throw EUserList(QStringLiteral("The system table %1 holds no row.").arg(table.FilePath()));
  table.Edit();
  table.FieldByName(PasswordsField).SetAsString(ALines.join(QLatin1Char('\n')));
  table.Post();
  table.Close();
}

bool TUserList::ReadLine(TDelimitedString &ALine, bool ACurrentLayout, TUserRec &ARec, bool &AClearText) const {
  if (ALine.Count() != (ACurrentLayout ? CurrentLayoutFields : OlderLayoutFields))
    return false;
  QString password;
  bool ok = true;
  if (ACurrentLayout) {
    ARec.ID = ALine.GetStrField(0).toInt(&ok);
    ARec.UserName = Cut(ALine.GetStrField(1), TUserRec::UserNameLength);
    ARec.AccessLevel = CheckedAccessLevel(ALine.GetStrField(2).toInt());
    ARec.FullName = Cut(ALine.GetStrField(3), TUserRec::FullNameLength);
    ARec.Telephone = Cut(ALine.GetStrField(4), TUserRec::TelephoneLength);
    ARec.Fax = Cut(ALine.GetStrField(5), TUserRec::FaxLength);
    ARec.EMail = Cut(ALine.GetStrField(6), TUserRec::EMailLength);
    password = ALine.GetStrField(7);
  } else {
    ARec.AccessLevel = CheckedAccessLevel(ALine.GetStrField(0).toInt());
    ARec.UserName = Cut(ALine.GetStrField(1), TUserRec::UserNameLength);
    password = ALine.GetStrField(2);
    ARec.ID = NextID();
  }
  AClearText = !IsPasswordHash(password);
  ARec.Password = AClearText ? HashPassword(password) : password;
  return ok;
}

QStringList TUserList::Load() {
  const QStringList lines = ReadMemo();
  FItems.clear();
  FLastIndex = -1;
  QStringList skipped;
  bool migrated = false;
  if (!lines.isEmpty()) {
    const bool current = lines.first() == QLatin1String(CurrentLayoutMarker);
    TDelimitedString line;
    line.SetDelimiter(QLatin1Char(','));
    for (int i = current ? 1 : 0; i < lines.size(); ++i) {
      line.SetText(lines[i]);
      TUserRec rec;
      bool clearText = false;
      if (!ReadLine(line, current, rec, clearText))
        continue;
      // One damaged memo must not lock every user out: the first of two equal names stays.
      if (Exists(rec.UserName)) {
        KavroMonitor().SendString(QStringLiteral("TUserList.Load: ") + NameInUseText(rec.UserName) +
                                      QStringLiteral(" The line is skipped."),
                                  TraceLevel);
        skipped << rec.UserName;
        continue;
      }
      Insert(rec);
      migrated = migrated || clearText || !current;
    }
  }
  AddBuiltInUsers();
  TakeSavedCopy();
  FChanged = false;
  if (migrated)
    SaveMigrated();
  return skipped;
}

// A system table that cannot be written must not keep anyone from logging on: the
// passwords are rewritten as hashes at the next load that can write them.
void TUserList::SaveMigrated() {
  try {
    Save();
  } catch (const Exception &e) {
    FChanged = false;
    KavroMonitor().SendString(QStringLiteral("TUserList.Load: the passwords could not be rewritten as hashes: ") +
                                  e.Message(),
                              TraceLevel);
  }
}

QString TUserList::WriteLine(const TUserRec &ARec) const {
  const QStringList fields = {QString::number(ARec.ID),       DoubleQuoteStr(ARec.UserName),
                              QString::number(ARec.AccessLevel), DoubleQuoteStr(ARec.FullName),
                              DoubleQuoteStr(ARec.Telephone), DoubleQuoteStr(ARec.Fax),
                              DoubleQuoteStr(ARec.EMail),     DoubleQuoteStr(ARec.Password)};
  return fields.join(QLatin1Char(','));
}

void TUserList::Save() {
  for (TUserRec &rec : FItems)
    HashDefaultPassword(rec, rec.UserName);
  QStringList lines{QLatin1String(CurrentLayoutMarker)};
  for (const TUserRec &rec : FItems)
    lines << WriteLine(rec);
  WriteMemo(lines);
  TakeSavedCopy();
  FChanged = false;
}

void TUserList::RevertChanges() {
  for (const TUserRec &saved : FSaved) {
    const int i = IndexOf(saved.UserName);
    if (i >= 0)
      FItems[static_cast<size_t>(i)] = saved;
    else
      Insert(saved);
  }
  std::erase_if(FItems, [&](const TUserRec &rec) {
    return std::none_of(FSaved.begin(), FSaved.end(), [&](const TUserRec &saved) {
      return saved.UserName.compare(rec.UserName, Qt::CaseInsensitive) == 0;
    });
  });
  FChanged = false;
}
