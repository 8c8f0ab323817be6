#pragma once

#include "components/foundation/ColourConversions.h"
#include "platform/registry/Registry.h"

#include <QString>

#include <cstdint>

// The company key Blox keeps its settings under, for the current user and the machine.
inline constexpr const char *BloxRegistryKey = "SOFTWARE\\Qel Technology Ltd\\Blox";

// A registry object on a key of Blox's under the current user, made when it is missing and
// opened. A key that can be neither made nor opened raises ERegistryException.
class TBloxUserRegistry : public TRegistry {
public:
  explicit TBloxUserRegistry(const QString &ASubKey);
};

// The one machine-wide switch Blox reads.
struct TBloxRegistryValues {
  TBloxRegistryValues();
  bool ShowMemoryUse = false;
};

// The user's and the company's details.
class TUserRecord {
public:
  TUserRecord() { Load(); }
  QString UserName, FullName, EMail, TelNo, FaxNo, Addr1, Addr2, Addr3, CompanyName, Country, PostCode;
  void Load();
  void Save();
};

// The user's preferences for Blox, kept in the registry a group per subkey and held for the
// whole run. Making it reads every group (and creates the keys that are missing); each group
// is saved on its own by the command that changed it. Reading the grid also gives the
// program-wide snap switch and grid spacings to the drawing options.
class TUserOptions {
public:
  TUserOptions();

  // Connection
  uint8_t cnSymbolSize = 0;
  uint8_t cnStartSymbol = 0;
  uint8_t cnEndSymbol = 3;
  uint8_t cnJointSymbol = 9;
  // Colours
  TColor bgColor = clWhite;
  TColor fgColor = clBlack;
  TColor cnColor = clBlue;
  TColor fnColor = clBlue;
  TColor grColor = 0x808080;
  TColor ZwColor = clRed;
  // Grid
  int tpGrid = 3;
  bool stGrid = true;
  int XSpace = 10;
  int YSpace = 10;
  bool SnapToGrid = true;
  bool zoomwins = false;
  // Toolbar
  bool tbSystem = true;
  bool tbDiagram = true;
  bool tbZoom = true;
  bool tbUser = true;
  // SavePath
  QString SavePath;

  void ReadConnection();
  void ReadColours();
  void ReadGrid();
  void ReadToolbar();
  void ReadSavePath();
  void SaveConnection();
  void SaveColours();
  void SaveGrid();
  void SaveToolbar();
  void SaveSavePath();
  // The last file name, cut to what the registry keeps, and saved.
  void SetSavePath(const QString &AFileName);
  // Gives the colours, symbols, snap switch and spacings to the drawing options.
  void ApplyToDrawing() const;
};

// The program-wide options object; none before the start-up makes it.
TUserOptions *UserOptions();
void SetUserOptions(TUserOptions *AOptions);
// The program-wide user record, the same way.
TUserRecord *UserRecord();
void SetUserRecord(TUserRecord *ARecord);
