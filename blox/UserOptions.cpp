#include "blox/UserOptions.h"

#include "blox/model/BloxOptions.h"

namespace {

constexpr int MaxSavePathLength = 255;
constexpr int LastLineEndStyle = 12;
constexpr int LargestSymbolSize = 2;

QString BloxKey(const QString &ASubKey) {
  return QStringLiteral("\\") + QLatin1String(BloxRegistryKey) + QStringLiteral("\\") + ASubKey;
}

// A missing value reads as its default.
int ReadInt(TRegistry &AReg, const QString &AName, int ADefault) {
  return AReg.ValueExists(AName) ? AReg.ReadInteger(AName) : ADefault;
}
bool ReadFlag(TRegistry &AReg, const QString &AName, bool ADefault) {
  return AReg.ValueExists(AName) ? AReg.ReadInteger(AName) != 0 : ADefault;
}
uint8_t ReadSymbol(TRegistry &AReg, const QString &AName, uint8_t ADefault, int ALast) {
  const int value = ReadInt(AReg, AName, ADefault);
  return value >= 0 && value <= ALast ? uint8_t(value) : ADefault;
}
void WriteFlag(TRegistry &AReg, const QString &AName, bool AValue) { AReg.WriteInteger(AName, AValue ? 1 : 0); }

TUserOptions *&Current() {
  static TUserOptions *options = nullptr;
  return options;
}

TUserRecord *&CurrentRecord() {
  static TUserRecord *record = nullptr;
  return record;
}

} // namespace

TBloxUserRegistry::TBloxUserRegistry(const QString &ASubKey) : TRegistry(TRegistryRoot::CurrentUser) {
  if (!OpenKey(BloxKey(ASubKey), true))
    throw ERegistryException(QStringLiteral("The registry key %1 cannot be opened").arg(BloxKey(ASubKey)));
}

TBloxRegistryValues::TBloxRegistryValues() {
  TRegistry reg(TRegistryRoot::LocalMachine, TRegistryAccess::Read);
  if (reg.OpenKeyReadOnly(QStringLiteral("\\") + QLatin1String(BloxRegistryKey)) &&
      reg.ValueExists(QStringLiteral("Show Memory Use")))
    ShowMemoryUse = reg.GetDataType(QStringLiteral("Show Memory Use")) == TRegDataType::Integer
                        ? reg.ReadInteger(QStringLiteral("Show Memory Use")) != 0
                        : reg.ReadBool(QStringLiteral("Show Memory Use"));
}

namespace {

// Where each of the user's and the company's details is kept.
struct TUserRecordValue {
  const char *SubKey;
  const char *Name;
  QString TUserRecord::*Field;
};
const TUserRecordValue UserRecordValues[] = {
    {"User", "UserName", &TUserRecord::UserName},
    {"User", "FullName", &TUserRecord::FullName},
    {"User", "TelNo", &TUserRecord::TelNo},
    {"User", "FaxNo", &TUserRecord::FaxNo},
    {"User", "EMail", &TUserRecord::EMail},
    {"Company Contact", "Company Name", &TUserRecord::CompanyName},
    {"Company Contact", "Addr1", &TUserRecord::Addr1},
    {"Company Contact", "Addr2", &TUserRecord::Addr2},
    {"Company Contact", "Addr3", &TUserRecord::Addr3},
    {"Company Contact", "Country", &TUserRecord::Country},
    {"Company Contact", "PostCode", &TUserRecord::PostCode},
};

} // namespace

void TUserRecord::Load() {
  for (const TUserRecordValue &v : UserRecordValues)
    this->*v.Field = TBloxUserRegistry(QLatin1String(v.SubKey)).ReadString(QLatin1String(v.Name));
}

void TUserRecord::Save() {
  for (const TUserRecordValue &v : UserRecordValues)
    TBloxUserRegistry(QLatin1String(v.SubKey)).WriteString(QLatin1String(v.Name), this->*v.Field);
}

TUserOptions::TUserOptions() {
  ReadToolbar();
  ReadColours();
  ReadGrid();
  ReadSavePath();
  ReadConnection();
}

void TUserOptions::ReadConnection() {
  TBloxUserRegistry reg(QStringLiteral("Connection"));
  const int size = ReadInt(reg, QStringLiteral("cnSymbolSize"), 0);
  cnSymbolSize = size >= 0 && size <= LargestSymbolSize ? uint8_t(size) : 0;
  cnStartSymbol = ReadSymbol(reg, QStringLiteral("cnStartSymbol"), 0, LastLineEndStyle);
  cnEndSymbol = ReadSymbol(reg, QStringLiteral("cnEndSymbol"), 3, LastLineEndStyle);
  cnJointSymbol = ReadSymbol(reg, QStringLiteral("cnJointSymbol"), 9, LastLineEndStyle);
}

void TUserOptions::ReadColours() {
  TBloxUserRegistry reg(QStringLiteral("Colours"));
  bgColor = ReadInt(reg, QStringLiteral("bgColor"), clWhite);
  fgColor = ReadInt(reg, QStringLiteral("fgColor"), clBlack);
  cnColor = ReadInt(reg, QStringLiteral("cnColor"), clBlue);
  fnColor = ReadInt(reg, QStringLiteral("fnColor"), clBlue);
  grColor = ReadInt(reg, QStringLiteral("grColor"), 0x808080);
  ZwColor = ReadInt(reg, QStringLiteral("ZwColor"), clRed);
}

void TUserOptions::ReadGrid() {
  TBloxUserRegistry reg(QStringLiteral("Grid"));
  tpGrid = ReadInt(reg, QStringLiteral("tpGrid"), 3);
  stGrid = ReadFlag(reg, QStringLiteral("stGrid"), true);
  XSpace = ReadInt(reg, QStringLiteral("XSpace"), 10);
  YSpace = ReadInt(reg, QStringLiteral("YSpace"), 10);
  SnapToGrid = ReadFlag(reg, QStringLiteral("SnapToGrid"), true);
  zoomwins = ReadFlag(reg, QStringLiteral("zoomwins"), false);
  TBloxOptions &drawing = BloxOptions();
  drawing.SnapToGridOn = SnapToGrid;
  drawing.GridSpacingX = XSpace;
  drawing.GridSpacingY = YSpace;
}

void TUserOptions::ReadToolbar() {
  TBloxUserRegistry reg(QStringLiteral("Toolbar"));
  tbSystem = ReadFlag(reg, QStringLiteral("tbSystem"), true);
  tbDiagram = ReadFlag(reg, QStringLiteral("tbDiagram"), true);
  tbZoom = ReadFlag(reg, QStringLiteral("tbZoom"), true);
  tbUser = ReadFlag(reg, QStringLiteral("tbUser"), true);
}

void TUserOptions::ReadSavePath() {
  TBloxUserRegistry reg(QStringLiteral("SavePath"));
  if (reg.ValueExists(QStringLiteral("SavePath")))
    SavePath = reg.ReadString(QStringLiteral("SavePath")).left(MaxSavePathLength);
}

void TUserOptions::SaveConnection() {
  TBloxUserRegistry reg(QStringLiteral("Connection"));
  reg.WriteInteger(QStringLiteral("cnSymbolSize"), cnSymbolSize);
  reg.WriteInteger(QStringLiteral("cnStartSymbol"), cnStartSymbol);
  reg.WriteInteger(QStringLiteral("cnEndSymbol"), cnEndSymbol);
  reg.WriteInteger(QStringLiteral("cnJointSymbol"), cnJointSymbol);
}

void TUserOptions::SaveColours() {
  TBloxUserRegistry reg(QStringLiteral("Colours"));
  reg.WriteInteger(QStringLiteral("bgColor"), bgColor);
  reg.WriteInteger(QStringLiteral("fgColor"), fgColor);
  reg.WriteInteger(QStringLiteral("cnColor"), cnColor);
  reg.WriteInteger(QStringLiteral("fnColor"), fnColor);
  reg.WriteInteger(QStringLiteral("grColor"), grColor);
  reg.WriteInteger(QStringLiteral("ZwColor"), ZwColor);
}

void TUserOptions::SaveGrid() {
  TBloxUserRegistry reg(QStringLiteral("Grid"));
  reg.WriteInteger(QStringLiteral("tpGrid"), tpGrid);
  WriteFlag(reg, QStringLiteral("stGrid"), stGrid);
  reg.WriteInteger(QStringLiteral("XSpace"), XSpace);
  reg.WriteInteger(QStringLiteral("YSpace"), YSpace);
  WriteFlag(reg, QStringLiteral("SnapToGrid"), SnapToGrid);
  WriteFlag(reg, QStringLiteral("zoomwins"), zoomwins);
}

void TUserOptions::SaveToolbar() {
  TBloxUserRegistry reg(QStringLiteral("Toolbar"));
  WriteFlag(reg, QStringLiteral("tbSystem"), tbSystem);
  WriteFlag(reg, QStringLiteral("tbDiagram"), tbDiagram);
  WriteFlag(reg, QStringLiteral("tbZoom"), tbZoom);
  WriteFlag(reg, QStringLiteral("tbUser"), tbUser);
}

void TUserOptions::SaveSavePath() {
  TBloxUserRegistry reg(QStringLiteral("SavePath"));
  reg.WriteString(QStringLiteral("SavePath"), SavePath);
}

void TUserOptions::SetSavePath(const QString &AFileName) {
  SavePath = AFileName.left(MaxSavePathLength);
  SaveSavePath();
}

void TUserOptions::ApplyToDrawing() const {
  TBloxOptions &drawing = BloxOptions();
  drawing.BlockColour = fgColor;
  drawing.LabelColour = fnColor;
  drawing.ConnectionColour = cnColor;
  drawing.BackgroundColour = bgColor;
  drawing.ConnectionSymbolSize = cnSymbolSize;
  drawing.StartSymbol = cnStartSymbol;
  drawing.EndSymbol = cnEndSymbol;
  drawing.JointSymbol = cnJointSymbol;
  drawing.SnapToGridOn = SnapToGrid;
  drawing.GridSpacingX = XSpace;
  drawing.GridSpacingY = YSpace;
}

TUserOptions *UserOptions() { return Current(); }
void SetUserOptions(TUserOptions *AOptions) { Current() = AOptions; }
TUserRecord *UserRecord() { return CurrentRecord(); }
void SetUserRecord(TUserRecord *ARecord) { CurrentRecord() = ARecord; }
