#pragma once

#include "platform/base/Exception.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <array>
#include <memory>

class TTable;
struct TTableSchema;

// Raised after a fatal error of the configuration tables has been shown: the start-up
// stage that met it goes no further.
KAVRO_EXCEPTION(EConfigTable, Exception)

// Values of the system table, program-wide.
extern float ConfigVersion;
extern qint32 SingleUserMode;
extern qint32 CalculationMode;

// One entry of the last open networks.
struct TLastOpenNetwork {
  qint32 NetID = 0;
  qint32 StateID = 0;
  qint32 StudyType = 0;
  qint32 StudyNumber = 0;
};

// A window rectangle as kept in profiles: right and bottom lie just outside it.
struct TWinRect {
  qint32 Left = 0;
  qint32 Top = 0;
  qint32 Right = 0;
  qint32 Bottom = 0;
  bool operator==(const TWinRect &) const = default;
};

// The main window's part of a profile's WIN_POSITIONS blob: the last open networks and the
// rectangles (left, top, right, bottom) of its eight diagram-window slots and of their
// overview windows. The rest of the blob is ProgramSettings.WindowPositions.
struct TMainWindowState {
  static constexpr int SlotCount = 8;
  std::array<TLastOpenNetwork, SlotCount> LastOpenNetworks{};
  std::array<TWinRect, SlotCount> DiagramRects{};
  std::array<TWinRect, SlotCount> OverviewRects{};
};

// The layout of WIN_POSITIONS: 32-bit little-endian integers.
struct TWinPositionsBlob {
  static constexpr int Size = 1184;
  static constexpr int NetworksOffset = 0;
  static constexpr int DiagramRectsOffset = 128;
  static constexpr int OverviewRectsOffset = 256;
  static constexpr int WindowPositionsOffset = 384;
  static constexpr int WindowPositionsSize = 800;
};
QByteArray WriteWinPositions(const TMainWindowState &AState, const QByteArray &AWindowPositions);
// Bytes missing from a short blob leave their targets as they are.
void ReadWinPositions(const QByteArray &ABlob, TMainWindowState &AState, QByteArray &AWindowPositions);

// The program's main-window state, filled from the profile and written back with it.
extern TMainWindowState MainWindowState;

// The configuration tables: the system table "kavrosys.db" of the configuration database
// folder, the user profiles "kavrouser.db" of the user folder, and the diagram symbol table.
class TConfigTable {
public:
  static constexpr double RequiredVersion = 13;
  // The profile of the built-in users, and the first number never given to a new user.
  static constexpr qint32 BuiltInProfileNumber = 1;

  // Checks and reads the system table (FormCreate).
  TConfigTable();
  ~TConfigTable();
  TConfigTable(const TConfigTable &) = delete;
  TConfigTable &operator=(const TConfigTable &) = delete;

  // A fatal error is shown, raises the program's fatal-error flag and then EConfigTable.
  void FormCreate();

  qint32 GetNextProfileNumber() const;
  qint32 GetUserProfileNumber(qint32 ADefault) const;
  // Brings the user table up to date and loads the current user's profile. Returns the
  // names of users skipped from the user list as duplicates.
  QStringList LoadUserSettings();
  void SaveUserProfile();
  void SaveModes();
  bool ReadUsersLoggedOn(QStringList &AList);
  bool WriteUsersLoggedOn(const QStringList &AList);

  TTable &SymbolTable() { return *FSymbolTable; }

private:
  void FatalError(const QString &AText);
  void ReadSystemTable();
  void UpgradeUserTable() const;
  void LoadWindowPositions(qint32 AProfile);
  QStringList TakeUserDetails();

  std::unique_ptr<TTable> FSymbolTable;
};

// The program's configuration tables: null before start-up stage 2 made them.
TConfigTable *ConfigTable();
TConfigTable &CreateConfigTable();
void FreeConfigTable();

void LoadUserProfile(qint32 AProfile);
void LoadTitleBlockFromProfile(qint32 AProfile);
// Puts the title block of ProgramSettings into the current row of an open user table
// (in edit or insert state).
void StoreTitleBlockFields(TTable &ATable);
void SaveTitleBlockToProfile(qint32 AProfile);

// The window colour a screen of the given colour depth can show.
qint32 WindowColourForDepth(qint32 AColour, int ABitsPerPixel);

// The shapes of the tables and the build step that writes them from their text sources
// (one "FIELD<tab>value" a line, "#" starts a comment line, "\n" in a value is a line
// break and "\\" a backslash; a source holds the table's single row).
inline constexpr const char *SystemTableName = "kavrosys.db";
inline constexpr const char *UserTableName = "kavrouser.db";
inline constexpr const char *SymbolTableName = "KAVROSYM.DB";
TTableSchema SystemTableSchema();
TTableSchema UserTableSchema();
void WriteConfigurationTable(const QString &ASourcePath, const QString &ATablePath, const TTableSchema &ASchema);
