#pragma once

#include <QByteArray>
#include <QString>

#include <array>
#include <memory>

class QImage;
class TqvRegistry;

// A text of fixed capacity: a longer text is cut when it is assigned.
class TShortText {
public:
  explicit TShortText(int capacity) : FCapacity(capacity) {}
  TShortText &operator=(const QString &text) {
    FText = text.left(FCapacity);
    return *this;
  }
  operator const QString &() const { return FText; }
  const QString &Text() const { return FText; }
  int Capacity() const { return FCapacity; }

private:
  int FCapacity;
  QString FText;
};

// The options of the diagram ruler, kept in the "Ruler" key of the current user.
class TRulerOptions {
public:
  qint32 Units = 2;         // 0 to 3
  qint32 Transparency = 40; // percent, 0 to 100
  bool Visible = false;
  qint32 Colour = 13862956;
  qint32 FontSize = 7;
  QString FontName = QStringLiteral("Tahoma");

  void Load();
};
void SaveRulerOptions(const TRulerOptions &options);

// The program's working settings: folders, the user's options and profile, title block.
// Colours are Windows colour values (red in the low byte).
struct TProgramSettings {
  TProgramSettings();
  ~TProgramSettings();
  TProgramSettings(TProgramSettings &&) noexcept;
  TProgramSettings &operator=(TProgramSettings &&) noexcept;

  qint32 ProfileNumber = 0;
  TShortText UserName{12};
  TShortText FullName{40};
  TShortText Company{40};
  TShortText Address1{40}, Address2{40}, Address3{40};
  TShortText Postcode{20};
  TShortText Country{30};
  TShortText Telephone{20};
  TShortText Fax{20};
  TShortText EMail{40};
  std::unique_ptr<QImage> CompanyLogo;
  TShortText NetworkDB{50};
  TShortText NetDBPath{200};
  TShortText NetworkDBFile{200};
  TShortText WorkFolder{200};
  TShortText SystemConfigFolder{200};
  TShortText ConfigurationFolder{200};
  TShortText TemplateFolder{200};
  TShortText ConfigDBFolder{200};
  TShortText UserFolder{200};
  TShortText LastLibName{50};
  TShortText LastLibPath{200};
  TShortText ArcFlashLabelTemplate{200};
  qint32 WindowColour = 0;
  qint32 NetworkBgColourSelect = 0;
  qint32 OverloadColour = 0;
  qint32 GreyOutColour = 0;
  bool IncludeXsdInXmlExport = false;
  qint32 NumWindows = 0;
  QByteArray WindowPositions = QByteArray(800, '\0');
  qint32 CableStyle = 0;
  qint32 DirectionArrows = 0;
  TShortText ResultsFontName{32};
  qint32 ResultsFontSize = 0, ResultsFontStyle = 0;
  TShortText TextFontName{32};
  qint32 TextFontSize = 0, TextFontStyle = 0, TextFontColour = 0;
  TShortText DrawingNumber{40};
  TShortText DrawnBy{8}, CheckedBy{8}, IssuedBy{8};
  TShortText PrintTitle{80};
  TShortText PrintText1{80}, PrintText2{80}, PrintText3{80}, PrintText4{80}, PrintText5{80};
  bool ShowGeneratorNeutrals = false, ShowShuntNeutrals = false, Show2WindingNeutrals = false,
       Show3WindingNeutrals = false, Show4WindingNeutrals = false;
  bool ShowHotSpots = false;
  bool ShowEditSettingMsg = false;
  bool AlwaysShowUDFPage = false;
  bool HighlightProtStatus = false;
  // ToolbarVisible[i] is toolbar i + 1: Calculations, Element, Help, View, Zoom, Results,
  // Edit, Tools, Text, Protection, WebAccess.
  std::array<bool, 11> ToolbarVisible{};
  qint32 ZoomBoxColour = 0;
  bool ZoomBoxCursorIsArrow = false;
  qint32 ProtLinkColour = 0;
  qint32 ProtLinkWidth = 0;
  qint32 ProtDefaultReactanceOption = 0;
  bool ProtGraphShowLabels = false;
  bool ProtGraphExtendLines = false;
  qint32 ProtGraphAxisUnits = 0;
  qint32 ProtGraphGridStyle = 0;
  bool ShowInfoBox = false, InfoBoxIDOnly = false, InfoBoxTextBlack = false;
  qint32 OtherLineWidth = 0;
  qint32 GridXSpace = 0, GridYSpace = 0;
  qint32 GridStyle = 0;
  qint32 GridColour = 0;
  bool GridVisible = false, GridEnabled = false;
  bool SnapTextToGrid = false, SnapIDToGrid = false, SnapResultsToGrid = false;
  qint32 GraphFgColour = 0, GraphBgColour = 0, GraphTitleColour = 0, GraphLabelColour = 0;
  qint32 GraphLabelFontSize = 0;
  TShortText GraphLabelFontName{80};
  // GraphLineColours[i] is line i + 1, kept as "Line<i>".
  std::array<qint32, 10> GraphLineColours{};
  qint32 GraphLineWidth = 0, GraphAxisWidth = 0;
  std::array<qint32, 2> GraphBarColours{};
  qint32 MonoLineStyle = 0;
  bool LoadLastNetwork = false;
  bool ResultsShowSymbol = false, ResultsShowUnits = false;
  bool ResultsTransparent = false;
  qint32 ResultsNumberDecimals = 0;
  bool HighlightCoreTypeTx = false;
  bool SaveStudyResults = false;
  bool UseSourceNamesForCopy = false;
  bool UseNewNetworkWizard = false, UseUnzipArchiveWizard = false;
  bool ShowArcFlashNotes = false;
  bool ShowTransientSimpleSyncMachineMsg = false;
  bool PrintTransientEventList = false;
  qint32 ZoomWinLockedThreshold = 0;
  bool ShowExplorerLines = false;
  bool AutoExpandExplorer = false;
  qint32 BusbarDefaultThickness = 0;
  qint32 BusbarDefaultLength = 0;
  std::unique_ptr<TRulerOptions> RulerOptions;
  qint32 ArcFlashUnits = 0;
  quint8 ArcFlashLabelFormat = 0;
  bool SelectElementsFromList = false;
  bool NaturalTextComparison = false;
  bool TxClassicAndNameplate = false;
};

// The program-wide settings.
extern TProgramSettings ProgramSettings;

// Fills ProgramSettings from the registry (start-up); raises ERegistryException when a key
// of the current user can be neither opened nor created.
void LoadRegistryOptions();
// Writes the user's options back and frees the ruler options (shut-down).
void SaveRegistryOptions();

// 0 above 100 percent, 255 below 0, else 255 - trunc(percent * 255 / 100).
int TransparencyToAlpha(int percent);
// An integer option of the registry's current key: default 2, outside 1 to 3 gives 2.
qint32 ReadLineWidthOption(TqvRegistry &reg, const QString &valueName);
