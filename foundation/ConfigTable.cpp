/*
 * Loads and saves the program's configuration, held in the first row of a system table and in a
 * user table with a row for each profile. Creating the TConfigTable checks the system table's
 * version and the presence of both tables, and a failure there is fatal. LoadUserSettings then
 * brings the user table up to date, finds the profile and copies it into the globals
 * ProgramSettings and MainWindowState, from which SaveUserProfile writes it back. Lists pairing
 * column names with settings members drive both directions. The last routines define the table
 * shapes and build a table from a text file.
 */
#include "foundation/ConfigTable.h"

#include "foundation/BlobRoutines.h"
#include "foundation/KavroInfo.h"
#include "foundation/KavroQuery.h"
#include "foundation/MessageTable.h"
#include "foundation/NetworkTableNames.h"
#include "foundation/ProgramSettings.h"
#include "foundation/UserList.h"
#include "foundation/Utils.h"
#include "foundation/qvTableRestructure.h"
#include "platform/tables/Database.h"
#include "platform/tables/Field.h"
#include "platform/tables/Query.h"
#include "platform/tables/Table.h"
#include "platform/tables/TableSchema.h"
#include "platform/tables/Transaction.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>

#include <algorithm>

// These three are filled by ReadSystemTable; SaveModes writes the two modes back, but not the
// version.
float ConfigVersion = 0;
qint32 SingleUserMode = 0;
qint32 CalculationMode = 0;
TMainWindowState MainWindowState;

namespace {

// The one instance, owned here. ConfigTable() returns null before CreateConfigTable and after
// FreeConfigTable.
std::unique_ptr<TConfigTable> TheConfigTable;

// Used both for new tables and by UpgradeUserTable, so that old and new user tables get the same
// column width.
constexpr int NetworkDBWidth = 50;
constexpr int PrintTextWidth = 80;
constexpr int DrawingNumberWidth = 40;
constexpr int ImageTagVersion = 1;
// The kind stored with the logo selects its decoder. Saving a changed logo writes the bitmap kind,
// while the JPEG kind is only read.
constexpr qint32 BitmapKind = 2;
constexpr qint32 JpegKind = 1;

QString UserFolder() { return AddTrailingBackslash(ProgramSettings.UserFolder.Text()); }
QString ConfigDBFolder() { return AddTrailingBackslash(ProgramSettings.ConfigDBFolder.Text()); }

// ---- the blob of the window positions ------------------------------------------------

void WriteRects(QByteArray &blob, const std::array<TWinRect, TMainWindowState::SlotCount> &rects, int offset) {
  // Each rectangle takes 16 bytes in the order left, top, right, bottom, which ReadRects must
  // follow.
  for (const TWinRect &r : rects)
    for (const qint32 v : {r.Left, r.Top, r.Right, r.Bottom})
      offset += WriteIntegerToBlob(blob, v, offset);
}

// A rectangle is read only when all of its bytes are there.
void ReadRects(const QByteArray &blob, std::array<TWinRect, TMainWindowState::SlotCount> &rects, int offset) {
  for (TWinRect &r : rects) {
    // 16 is four 4-byte integers. With 40 bytes left, two rectangles are read, and the others keep
    // the values they had.
    if (offset + 16 > blob.size())
      return;
    for (qint32 *v : {&r.Left, &r.Top, &r.Right, &r.Bottom})
      offset += ReadIntegerFromBlob(blob, *v, offset);
  }
}

// ---- the company logo ----------------------------------------------------------------

// The logo is one "Image" entry: the tag, the picture's kind, its size and its file form.
void ReadCompanyLogo(const QByteArray &blob, QImage &image) {
  int offset = 0;
  qint32 version = 0;
  // Without the expected tag the image stays as the caller passed it, and the bytes are not
  // interpreted.
  if (!ReadBlobTag(blob, QStringLiteral("Image"), version, offset))
    return;
  qint32 kind = 0;
  qint32 size = 0;
  offset += ReadIntegerFromBlob(blob, kind, offset);
  offset += ReadIntegerFromBlob(blob, size, offset);
  // Throws for a negative size or one larger than the bytes that remain, before the picture data
  // are copied out.
  CheckBlobCount(blob, size, 1, offset, QStringLiteral("COMPANY_LOGO"));
  // Only the low byte of the kind counts: a stored 258 is 256 + 2 and reads as a bitmap.
  const quint8 k = static_cast<quint8>(kind & 0xFF);
  if (k == 0 || size <= 0)
    return;
  // For any other kind the format is null, and Qt then tries to recognise it from the data.
  image.loadFromData(blob.mid(offset, size), k == BitmapKind ? "BMP" : k == JpegKind ? "JPG" : nullptr);
}

// The logo as it was read from the profile. A picture we cannot decode (a metafile, a
// damaged file) reads as an empty image; writing that back would lose the user's logo,
// so an untouched logo is saved as the bytes it was read from.
struct TLoadedLogo {
  // Serves only to compare addresses; the image itself belongs to ProgramSettings.
  const QImage *Image = nullptr;
  // The image's cacheKey after loading. Qt gives an image a new key when its content changes, so a
  // different key reveals an edit.
  qint64 Key = 0;
  QByteArray Blob;
};
// Shared between LoadUserProfile, which fills the record, and CompanyLogoBlob, which compares
// against it.
TLoadedLogo &LoadedLogo() {
  static TLoadedLogo logo;
  return logo;
}

// Returns the loaded bytes for an untouched logo, an empty blob for a missing or empty image, and
// otherwise a newly encoded bitmap entry. The comparison with the loaded logo must come first,
// because a picture that could not be decoded is also an empty image.
QByteArray CompanyLogoBlob(const QImage *image) {
  const TLoadedLogo &loaded = LoadedLogo();
  if (image && image == loaded.Image && image->cacheKey() == loaded.Key)
    return loaded.Blob;
  QByteArray blob;
  if (!image || image->isNull())
    return blob;
  QByteArray data;
  QBuffer buffer(&data);
  buffer.open(QIODevice::WriteOnly);
  image->save(&buffer, "BMP");
  int offset = 0;
  // The entry's header takes 64 bytes: 56 for the tag and 4 each for kind and size. The order must
  // match ReadCompanyLogo.
  WriteBlobTag(blob, QStringLiteral("Image"), ImageTagVersion, offset);
  offset += WriteIntegerToBlob(blob, BitmapKind, offset);
  offset += WriteIntegerToBlob(blob, static_cast<qint32>(data.size()), offset);
  WriteBlobBytes(blob, data.constData(), static_cast<int>(data.size()), offset);
  return blob;
}

// ---- profile fields ------------------------------------------------------------------

struct TTextColumn {
  const char *Field;
  // A pointer to member, so that one loop can read or write the named setting in ProgramSettings.
  TShortText TProgramSettings::*Target;
};

// Loading and saving both walk this list, so an entry added here works in both directions. Its
// column must also be in UserTableSchema, and in AddedUserColumns if existing tables lack it.
const TTextColumn PersonalColumns[] = {
    {"FULL_NAME", &TProgramSettings::FullName}, {"COMPANY", &TProgramSettings::Company},
    {"ADDRESS1", &TProgramSettings::Address1},  {"ADDRESS2", &TProgramSettings::Address2},
    {"ADDRESS3", &TProgramSettings::Address3},  {"POSTCODE", &TProgramSettings::Postcode},
    {"COUNTRY", &TProgramSettings::Country},    {"TELEPHONE", &TProgramSettings::Telephone},
    {"FAX", &TProgramSettings::Fax},            {"E-MAIL", &TProgramSettings::EMail},
};

// LoadUserProfile joins NETDB_PATH and NETWORK_DB into NetworkDBFile once these are read.
const TTextColumn PlaceColumns[] = {
    {"NETWORK_DB", &TProgramSettings::NetworkDB},
    {"NETDB_PATH", &TProgramSettings::NetDBPath},
    {"LAST_LIBNAME", &TProgramSettings::LastLibName},
    {"LAST_LIBPATH", &TProgramSettings::LastLibPath},
    {"RESULTSFONTNAME", &TProgramSettings::ResultsFontName},
    {"TEXTFONTNAME", &TProgramSettings::TextFontName},
};

// Kept apart from the other lists so that SaveTitleBlockToProfile can store the title block
// without touching the rest of a profile. Seven of these columns come from AddedUserColumns, so an
// older table must be upgraded before they are read.
const TTextColumn TitleBlockColumns[] = {
    {"DRAWN_BY", &TProgramSettings::DrawnBy},         {"ISSUED_BY", &TProgramSettings::IssuedBy},
    {"CHECKED_BY", &TProgramSettings::CheckedBy},     {"PRINT_TITLE", &TProgramSettings::PrintTitle},
    {"PRINT_TEXT_1", &TProgramSettings::PrintText1},  {"PRINT_TEXT_2", &TProgramSettings::PrintText2},
    {"PRINT_TEXT_3", &TProgramSettings::PrintText3},  {"PRINT_TEXT_4", &TProgramSettings::PrintText4},
    {"PRINT_TEXT_5", &TProgramSettings::PrintText5},  {"DRAWING_NUMBER", &TProgramSettings::DrawingNumber},
};

struct TIntColumn {
  const char *Field;
  qint32 TProgramSettings::*Target;
};

// WINCOLOUR is not final when read: LoadUserSettings fits it to the screen's colour depth
// afterwards.
const TIntColumn IntColumns[] = {
    {"WINCOLOUR", &TProgramSettings::WindowColour},
    {"OVERLOADCOLOUR", &TProgramSettings::OverloadColour},
    {"GREYOUTCOLOUR", &TProgramSettings::GreyOutColour},
    {"CABLESTYLE", &TProgramSettings::CableStyle},
    {"DIRECTIONARROWS", &TProgramSettings::DirectionArrows},
    {"RESULTSFONTSIZE", &TProgramSettings::ResultsFontSize},
    {"RESULTSFONTSTYLE", &TProgramSettings::ResultsFontStyle},
    {"TEXTFONTSIZE", &TProgramSettings::TextFontSize},
    {"TEXTFONTSTYLE", &TProgramSettings::TextFontStyle},
    {"TEXTFONTCOLOUR", &TProgramSettings::TextFontColour},
};

// Column stands for a whole array type including its length, which is what allows the range loop
// over lists of different sizes.
template <typename Column> void ReadTexts(TDataSet &row, const Column &columns) {
  for (const TTextColumn &c : columns)
    ProgramSettings.*c.Target = row.FieldByName(QLatin1String(c.Field)).AsString();
}

// The row must already be in edit or append state, and the caller posts it.
template <typename Column> void WriteTexts(TDataSet &row, const Column &columns) {
  for (const TTextColumn &c : columns)
    row.FieldByName(QLatin1String(c.Field)).SetAsString((ProgramSettings.*c.Target).Text());
}

// The columns added to user tables of older installations.
const TFieldDef AddedUserColumns[] = {
    {QStringLiteral("PRINT_TITLE"), TFieldType::ftString, PrintTextWidth},
    {QStringLiteral("PRINT_TEXT_1"), TFieldType::ftString, PrintTextWidth},
    {QStringLiteral("PRINT_TEXT_2"), TFieldType::ftString, PrintTextWidth},
    {QStringLiteral("PRINT_TEXT_3"), TFieldType::ftString, PrintTextWidth},
    {QStringLiteral("PRINT_TEXT_4"), TFieldType::ftString, PrintTextWidth},
    {QStringLiteral("PRINT_TEXT_5"), TFieldType::ftString, PrintTextWidth},
    {QStringLiteral("COMPANY_LOGO"), TFieldType::ftBlob},
    {QStringLiteral("DRAWING_NUMBER"), TFieldType::ftString, DrawingNumberWidth},
};

// Ignores case, as the code itself spells columns both ways (USER_NAME and User_name); an exact
// match could report an existing column as missing.
bool HasField(const TTableSchema &schema, const QString &name) {
  return std::any_of(schema.Fields.begin(), schema.Fields.end(),
                     [&](const TFieldDef &f) { return f.Name.compare(name, Qt::CaseInsensitive) == 0; });
}

// The built-in users share one profile, looked up without a query.
bool UsesBuiltInProfile(const QString &userName) {
  return userName.compare(QLatin1String("Supervisor"), Qt::CaseInsensitive) == 0 ||
         userName.compare(QLatin1String("Guest"), Qt::CaseInsensitive) == 0;
}

// The number a new profile gets in an open user table: one above the largest, 0 for an
// empty table, and never the built-in users' number.
qint32 NextProfileNumberIn(TTable &table) {
  // PROFILE_NUMBER is the table's key, so the last row in key order holds the largest number.
  table.Last();
  // Being at the end and at the beginning at once means that the table has no rows.
  if (table.Eof() && table.Bof())
    return 0;
  const qint32 next = table.FieldByName(QStringLiteral("PROFILE_NUMBER")).AsInteger() + 1;
  return next == TConfigTable::BuiltInProfileNumber ? next + 1 : next;
}

} // namespace

// ---- WIN_POSITIONS -------------------------------------------------------------------

QByteArray WriteWinPositions(const TMainWindowState &AState, const QByteArray &AWindowPositions) {
  // Starts at full size and all zero, so each section lies at its fixed offset and whatever is not
  // written below reads as zero.
  QByteArray blob(TWinPositionsBlob::Size, '\0');
  int offset = TWinPositionsBlob::NetworksOffset;
  // Each network takes 16 bytes, four integers in the same order as in ReadWinPositions.
  for (const TLastOpenNetwork &n : AState.LastOpenNetworks)
    for (const qint32 v : {n.NetID, n.StateID, n.StudyType, n.StudyNumber})
      offset += WriteIntegerToBlob(blob, v, offset);
  WriteRects(blob, AState.DiagramRects, TWinPositionsBlob::DiagramRectsOffset);
  WriteRects(blob, AState.OverviewRects, TWinPositionsBlob::OverviewRectsOffset);
  // Cuts positions that are longer than their section; shorter ones leave zero bytes behind them.
  const QByteArray positions = AWindowPositions.left(TWinPositionsBlob::WindowPositionsSize);
  WriteBlobBytes(blob, positions.constData(), static_cast<int>(positions.size()),
                 TWinPositionsBlob::WindowPositionsOffset);
  return blob;
}

void ReadWinPositions(const QByteArray &ABlob, TMainWindowState &AState, QByteArray &AWindowPositions) {
  int offset = TWinPositionsBlob::NetworksOffset;
  for (TLastOpenNetwork &n : AState.LastOpenNetworks) {
    // A blob that ends early yields its complete networks only, and the remaining entries keep
    // their present values.
    if (offset + 16 > ABlob.size())
      break;
    for (qint32 *v : {&n.NetID, &n.StateID, &n.StudyType, &n.StudyNumber})
      offset += ReadIntegerFromBlob(ABlob, *v, offset);
  }
  ReadRects(ABlob, AState.DiagramRects, TWinPositionsBlob::DiagramRectsOffset);
  ReadRects(ABlob, AState.OverviewRects, TWinPositionsBlob::OverviewRectsOffset);
  const int available = static_cast<int>(ABlob.size()) - TWinPositionsBlob::WindowPositionsOffset;
  // A blob that ends before this section leaves the caller's positions unchanged.
  if (available <= 0)
    return;
  const int count = std::min(available, TWinPositionsBlob::WindowPositionsSize);
  // Replaces the first count bytes in place: a shorter array is grown first, and a longer one
  // keeps its bytes beyond count.
  if (AWindowPositions.size() < count)
    AWindowPositions.resize(count, '\0');
  AWindowPositions.replace(0, count, ABlob.mid(TWinPositionsBlob::WindowPositionsOffset, count));
}

// ---- the program's configuration tables ---------------------------------------------

TConfigTable *ConfigTable() { return TheConfigTable.get(); }

TConfigTable &CreateConfigTable() {
  // The old instance is destroyed before the new one is constructed. If that construction throws,
  // ConfigTable() returns null rather than the old instance.
  TheConfigTable.reset();
  TheConfigTable = std::make_unique<TConfigTable>();
  return *TheConfigTable;
}

void FreeConfigTable() { TheConfigTable.reset(); }

// ---- TConfigTable --------------------------------------------------------------------

TConfigTable::TConfigTable() { FormCreate(); }

TConfigTable::~TConfigTable() = default;

void TConfigTable::FatalError(const QString &AText) {
  // The flag is set before the message is shown. The throw at the end ensures that control does
  // not return to the caller, which goes on as if its check had passed.
  SetFatalErrorFlag(true);
  ShowFatalErrorAndTerminate(AText);
  throw EConfigTable(AText);
}

void TConfigTable::FormCreate() {
  const QString systemTable = ConfigDBFolder() + QLatin1String(SystemTableName);
  if (!QFileInfo::exists(systemTable))
    FatalError(QStringLiteral("Configuration database not found: ") + systemTable);
  // The version is checked before the user table is looked for, so a version mismatch is reported
  // first.
  ReadSystemTable();
  if (!QFileInfo::exists(UserFolder() + QLatin1String(UserTableName)))
    FatalError(QStringLiteral("user configuration database not found"));
  // The symbol table is only set up here, read-only; it is not opened.
  FSymbolTable = std::make_unique<TTable>(QString(ConfigDBAlias), QLatin1String(SymbolTableName));
  FSymbolTable->SetReadOnly(true);
}

void TConfigTable::ReadSystemTable() {
  // Problems are collected here and reported after the try block. Calling FatalError inside it
  // would let the handler below catch the resulting exception and wrap its message a second time.
  QString failure;
  const QString required = FloatToGeneral(RequiredVersion, 15);
  try {
    TTable table(TDatabase{ConfigDBFolder()}, QLatin1String(SystemTableName));
    table.SetReadOnly(true);
    table.Open();
    table.First();
    if (table.Eof() && table.Bof())
      throw EConfigTable(QStringLiteral("the system table holds no row"));
    const double version = table.FieldByName(QStringLiteral("Version")).AsFloat();
    const QString found = FloatToGeneral(version, 15);
    // The comparison is exact: a lower version is reported as an unfinished upgrade, a higher one
    // as a program that needs a patch, and an equal one leaves failure empty.
    if (version < RequiredVersion)
      failure = QStringLiteral("Version numbers do not match (V1: ") + required + QStringLiteral(", V2: ") + found +
                QStringLiteral(").\nThis may mean that an upgrade was not completed successfully.");
    else if (version > RequiredVersion)
      failure = QStringLiteral("Version numbers do not match (V1: ") + required + QStringLiteral(", V2:") + found +
                QStringLiteral(")\nPlease install the latest patch.");
    // The globals are set even when the versions differ, since the mismatch is raised only after
    // the table has been read.
    ConfigVersion = static_cast<float>(version);
    SingleUserMode = table.FieldByName(QStringLiteral("SingleUserMode")).AsInteger();
    CalculationMode = table.FieldByName(QStringLiteral("CalculationMode")).AsInteger();
  } catch (const Exception &e) {
    failure = QStringLiteral("Fatal error opening system configuration: ") + e.Message();
  }
  if (!failure.isEmpty())
    FatalError(failure);
}

// Reserves nothing: another program may take the number before it is used. SaveUserProfile
// therefore finds its own number inside its transaction.
qint32 TConfigTable::GetNextProfileNumber() const {
  TTable table(TDatabase{UserFolder()}, QLatin1String(UserTableName));
  table.SetReadOnly(true);
  table.Open();
  return NextProfileNumberIn(table);
}

// ADefault is the answer for a user without a row. LoadUserSettings passes the built-in number, so
// a new user starts from the shared profile; SaveUserProfile passes -1 to learn that a row must be
// added.
qint32 TConfigTable::GetUserProfileNumber(qint32 ADefault) const {
  const QString userName = ProgramSettings.UserName.Text();
  if (UsesBuiltInProfile(userName))
    return BuiltInProfileNumber;
  TQuery query{TDatabase{UserFolder()}};
  query.SetSQL(QStringList{"SELECT", "  PROFILE_NUMBER", "FROM", "kavrouser.db", "WHERE",
                           "  UPPER(USER_NAME)=:UserName"});
  // Both sides of the comparison are in upper case, so the user name matches whatever its case.
  query.ParamByName(QStringLiteral("UserName")).SetAsString(userName.toUpper());
  query.Open();
  query.First();
  return query.Eof() && query.Bof() ? ADefault : query.FieldByName(QStringLiteral("PROFILE_NUMBER")).AsInteger();
}

void TConfigTable::UpgradeUserTable() const {
  WidenTableStringField(QLatin1String(UserTableName), UserFolder(), QStringLiteral("NETWORK_DB"), NetworkDBWidth);
  const TDatabase database(UserFolder());
  const TTableSchema schema = database.TableSchema(QLatin1String(UserTableName));
  // Adds just the columns that are missing, so running the upgrade at each load does not add one
  // twice.
  for (const TFieldDef &field : AddedUserColumns)
    if (!HasField(schema, field.Name))
      database.AddField(QLatin1String(UserTableName), field);
}

QStringList TConfigTable::LoadUserSettings() {
  // Must come first, because the loads below read columns that an older user table does not have.
  UpgradeUserTable();
  const qint32 profile = GetUserProfileNumber(BuiltInProfileNumber);
  LoadUserProfile(profile);
  LoadTitleBlockFromProfile(profile);
  // Without a primary screen the stored colour is kept as it is.
  if (const QScreen *screen = QGuiApplication::primaryScreen())
    ProgramSettings.WindowColour = WindowColourForDepth(ProgramSettings.WindowColour, screen->depth());
  LoadWindowPositions(profile);
  // Comes after the profile has been loaded, because the details in the user list take precedence
  // over those in the profile.
  return TakeUserDetails();
}

void TConfigTable::LoadWindowPositions(qint32 AProfile) {
  TUserProfileQuery row(UserFolder(), AProfile);
  // Without a row for the profile, the window count, the positions and the main window state stay
  // as they are.
  if (row.Eof() && row.Bof())
    return;
  ProgramSettings.NumWindows = row.FieldByName(QStringLiteral("NUMWINDOWS")).AsInteger();
  ReadWinPositions(row.FieldByName(QStringLiteral("WIN_POSITIONS")).AsBytes(), MainWindowState,
                   ProgramSettings.WindowPositions);
}

// Replaces four of the profile's settings when the user list knows the user, and otherwise leaves
// them alone. The entries that the list skipped while loading are handed back to the caller.
QStringList TConfigTable::TakeUserDetails() {
  TUserList users(ConfigDBFolder());
  const QStringList skipped = users.Load();
  if (const TUserRec *user = users.FindByName(ProgramSettings.UserName)) {
    ProgramSettings.FullName = user->FullName;
    ProgramSettings.Telephone = user->Telephone;
    ProgramSettings.Fax = user->Fax;
    ProgramSettings.EMail = user->EMail;
  }
  return skipped;
}

void TConfigTable::SaveUserProfile() {
  const qint32 profile = GetUserProfileNumber(-1);
  TTable table(TDatabase{UserFolder()}, QLatin1String(UserTableName));
  table.Open();
  // The new number is taken inside the transaction that inserts it, so two programs
  // saving at once cannot both take it.
  TTransaction work(table);
  // A profile number may be known without a row to match, as for a built-in user whose profile was
  // never saved; that case also goes to the append branch.
  if (profile >= 0 && table.FindKey({profile})) {
    table.Edit();
  } else {
    const qint32 number = UsesBuiltInProfile(ProgramSettings.UserName) ? BuiltInProfileNumber
                                                                       : NextProfileNumberIn(table);
    table.Append();
    table.FieldByName(QStringLiteral("PROFILE_NUMBER")).SetAsInteger(number);
    table.FieldByName(QStringLiteral("User_name")).SetAsString(ProgramSettings.UserName.Text());
  }
  WriteTexts(table, PersonalColumns);
  TField &logo = table.FieldByName(QStringLiteral("COMPANY_LOGO"));
  logo.Clear();
  // An untouched logo passes through as the bytes that LoadUserProfile kept, so saving does not
  // re-encode it.
  logo.SetAsBytes(CompanyLogoBlob(ProgramSettings.CompanyLogo.get()));
  WriteTexts(table, PlaceColumns);
  for (const TIntColumn &c : IntColumns)
    table.FieldByName(QLatin1String(c.Field)).SetAsInteger(ProgramSettings.*c.Target);
  table.FieldByName(QStringLiteral("Win_Positions"))
      .WriteBlob(0, WriteWinPositions(MainWindowState, ProgramSettings.WindowPositions));
  StoreTitleBlockFields(table);
  // The row must be posted before the commit, so that the new number and all its fields are stored
  // together.
  table.Post();
  work.Commit();
}

// A failure is shown to the user and goes no further, so the caller cannot tell that the modes
// were not saved.
void TConfigTable::SaveModes() {
  try {
    TTable table(TDatabase{ConfigDBFolder()}, QLatin1String(SystemTableName));
    table.Open();
    table.First();
    table.Edit();
    table.FieldByName(QStringLiteral("SingleUserMode")).SetAsInteger(SingleUserMode);
    table.FieldByName(QStringLiteral("CalculationMode")).SetAsInteger(CalculationMode);
    table.Post();
  } catch (const Exception &e) {
    ShowMessageTextArgs(2, 18001, 1, e.Message(), QString(), QString());
  }
}

bool TConfigTable::ReadUsersLoggedOn(QStringList &AList) {
  try {
    TTable table(TDatabase{ConfigDBFolder()}, QLatin1String(SystemTableName));
    table.SetReadOnly(true);
    table.Open();
    table.First();
    const QString memo = table.FieldByName(QStringLiteral("UsersLoggedOn")).AsString();
    // Splitting an empty text would give a list with one empty entry, so no users is handled
    // apart. AList is assigned only here and keeps its content when reading fails.
    AList = memo.isEmpty() ? QStringList() : memo.split(QLatin1Char('\n'));
    return true;
  } catch (const Exception &e) {
    ShowMessageTextArgs(2, 18001, 4, QString(), QString(), e.Message());
    return false;
  }
}

bool TConfigTable::WriteUsersLoggedOn(const QStringList &AList) {
  try {
    TTable table(TDatabase{ConfigDBFolder()}, QLatin1String(SystemTableName));
    table.Open();
    table.First();
    table.Edit();
    // Replaces the whole stored list, one user per line: A and B become "A\nB". An entry must not
    // contain a line break, as ReadUsersLoggedOn splits there.
    table.FieldByName(QStringLiteral("UsersLoggedOn")).SetAsString(AList.join(QLatin1Char('\n')));
    table.Post();
    return true;
  } catch (const Exception &e) {
    ShowMessageTextArgs(2, 18001, 5, QString(), QString(), e.Message());
    return false;
  }
}

// ---- free routines -------------------------------------------------------------------

void LoadUserProfile(qint32 AProfile) {
  TUserProfileQuery row(UserFolder(), AProfile);
  ProgramSettings.ProfileNumber = row.FieldByName(QStringLiteral("PROFILE_NUMBER")).AsInteger();
  ReadTexts(row, PersonalColumns);
  // A fresh image, so that a profile without a logo does not show the one loaded before.
  ProgramSettings.CompanyLogo = std::make_unique<QImage>();
  TLoadedLogo &loaded = LoadedLogo();
  loaded.Blob = row.FieldByName(QStringLiteral("COMPANY_LOGO")).AsBytes();
  ReadCompanyLogo(loaded.Blob, *ProgramSettings.CompanyLogo);
  // Address and key are taken after decoding, because decoding changes the key; taken earlier,
  // they would make an untouched logo look edited.
  loaded.Image = ProgramSettings.CompanyLogo.get();
  loaded.Key = ProgramSettings.CompanyLogo->cacheKey();
  ReadTexts(row, PlaceColumns);
  for (const TIntColumn &c : IntColumns)
    ProgramSettings.*c.Target = row.FieldByName(QLatin1String(c.Field)).AsInteger();
  // The default folder must be filled in before the full file name is put together below.
  if (ProgramSettings.NetDBPath.Text().isEmpty())
    ProgramSettings.NetDBPath = TKavroInfo(false).NetworksFolder();
  ProgramSettings.NetworkDBFile = AddTrailingBackslash(ProgramSettings.NetDBPath.Text()) + ProgramSettings.NetworkDB.Text();
}

void LoadTitleBlockFromProfile(qint32 AProfile) {
  TUserProfileQuery row(UserFolder(), AProfile);
  ReadTexts(row, TitleBlockColumns);
}

// Shared by SaveUserProfile and SaveTitleBlockToProfile, which both put the table into edit or
// append state first and post it afterwards.
void StoreTitleBlockFields(TTable &ATable) { WriteTexts(ATable, TitleBlockColumns); }

void SaveTitleBlockToProfile(qint32 AProfile) {
  TTable table(TDatabase{UserFolder()}, QLatin1String(UserTableName));
  table.Open();
  // A profile that has no row is not created here; the title block is then not stored, and no
  // message is shown.
  if (!table.FindKey({AProfile}))
    return;
  table.Edit();
  StoreTitleBlockFields(table);
  table.Post();
}

// Reduces a colour to what the screen depth allows. Below 10 bits per pixel black and white stay
// and the rest becomes black; from 10 to 23 the eight pure colours stay and the rest becomes
// black; from 24 on nothing changes. So 255 gives 0 at 8 bits and 255 at 16, while 128 gives 0 at
// 16 bits and 128 at 32.
qint32 WindowColourForDepth(qint32 AColour, int ABitsPerPixel) {
  // The values whose three colour bytes are each 0 or 255, for example 16711935 = 255 * 65536 +
  // 255.
  static constexpr qint32 PureColours[] = {0, 255, 65280, 65535, 16711680, 16711935, 16776960, 16777215};
  constexpr qint32 White = 16777215;
  if (ABitsPerPixel < 10)
    return AColour == 0 || AColour == White ? AColour : 0;
  if (ABitsPerPixel < 24 && std::find(std::begin(PureColours), std::end(PureColours), AColour) == std::end(PureColours))
    return 0;
  return AColour;
}

// ---- the shapes of the tables and their build step ----------------------------------

TTableSchema SystemTableSchema() {
  TTableSchema schema;
  schema.Fields = {{QStringLiteral("Version"), TFieldType::ftFloat},
                   {QStringLiteral("SingleUserMode"), TFieldType::ftInteger},
                   {QStringLiteral("CalculationMode"), TFieldType::ftInteger},
                   {QStringLiteral("UsersLoggedOn"), TFieldType::ftMemo},
                   {QStringLiteral("Passwords"), TFieldType::ftMemo}};
  return schema;
}

TTableSchema UserTableSchema() {
  const auto text = [](const char *name, int width) {
    return TFieldDef{QLatin1String(name), TFieldType::ftString, width};
  };
  const auto integer = [](const char *name) { return TFieldDef{QLatin1String(name), TFieldType::ftInteger}; };
  TTableSchema schema;
  schema.Fields = {integer("PROFILE_NUMBER"),  text("USER_NAME", TUserRec::UserNameLength),
                   text("FULL_NAME", 40),      text("COMPANY", 40),
                   text("ADDRESS1", 40),       text("ADDRESS2", 40),
                   text("ADDRESS3", 40),       text("POSTCODE", 20),
                   text("COUNTRY", 30),        text("TELEPHONE", 20),
                   text("FAX", 20),            text("E-MAIL", 40),
                   text("NETWORK_DB", NetworkDBWidth), text("NETDB_PATH", 200),
                   text("LAST_LIBNAME", 50),   text("LAST_LIBPATH", 200),
                   integer("WINCOLOUR"),       integer("OVERLOADCOLOUR"),
                   integer("GREYOUTCOLOUR"),   integer("NUMWINDOWS"),
                   {QStringLiteral("WIN_POSITIONS"), TFieldType::ftBlob},
                   integer("CABLESTYLE"),      integer("DIRECTIONARROWS"),
                   text("RESULTSFONTNAME", 32), integer("RESULTSFONTSIZE"),
                   integer("RESULTSFONTSTYLE"), text("TEXTFONTNAME", 32),
                   integer("TEXTFONTSIZE"),    integer("TEXTFONTSTYLE"),
                   integer("TEXTFONTCOLOUR"),  text("DRAWN_BY", 8),
                   text("ISSUED_BY", 8),       text("CHECKED_BY", 8)};
  // Appends the same definitions that UpgradeUserTable adds, so a new table and an upgraded one
  // hold the same added columns.
  for (const TFieldDef &field : AddedUserColumns)
    schema.Fields.push_back(field);
  // Makes the first column, PROFILE_NUMBER, the key. FindKey searches by it and
  // NextProfileNumberIn relies on its order, so it must stay first.
  schema.KeyFieldCount = 1;
  return schema;
}

// Creates a table and fills a single row from a text file, in which each line holds a field name,
// a tab and the value.
void WriteConfigurationTable(const QString &ASourcePath, const QString &ATablePath, const TTableSchema &ASchema) {
  QFile source(ASourcePath);
  // Text mode turns Windows line ends into plain line feeds, so values do not end in a carriage
  // return.
  if (!source.open(QIODevice::ReadOnly | QIODevice::Text))
    throw EConfigTable(QStringLiteral("Cannot read %1: %2").arg(ASourcePath, source.errorString()));
  const QFileInfo target(ATablePath);
  QDir().mkpath(target.absolutePath());
  const TDatabase database(target.absolutePath());
  database.CreateTable(target.fileName(), ASchema, true);
  TTable table(database, target.fileName());
  table.Open();
  table.Append();
  int lineNumber = 0;
  for (const QString &line : QString::fromUtf8(source.readAll()).split(QLatin1Char('\n'))) {
    // Counted before blank and comment lines are skipped, so that the number in the error message
    // matches the file.
    ++lineNumber;
    if (line.trimmed().isEmpty() || line.startsWith(QLatin1Char('#')))
      continue;
    const qsizetype tab = line.indexOf(QLatin1Char('\t'));
    // Requires a tab after at least one character: a missing tab gives -1 and an empty name gives
    // 0, and both end in the error below.
    TField *field = tab > 0 ? table.FindField(line.left(tab)) : nullptr;
    if (!field)
      throw EConfigTable(QStringLiteral("%1, line %2: expected a field of %3, a tab and its value")
                             .arg(ASourcePath)
                             .arg(lineNumber)
                             .arg(target.fileName()));
    // Only the first tab separates name and value; later ones belong to the value.
    field->SetAsString(Unescaped(line.mid(tab + 1)));
  }
  // The row is posted once, after all lines, so a bad line throws before anything has been posted.
  table.Post();
}
