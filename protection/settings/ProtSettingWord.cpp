#include "protection/settings/ProtSettingWord.h"

#include "foundation/ElementTypes.h"
#include "netdb/KavroZipper.h"
#include "office/MSWord.h"
#include "platform/base/Folders.h"

#include <QDate>
#include <QLocale>

namespace {

constexpr int RelaySheet = 1, BreakerSheet = 2, FuseSheet = 3;
// The document is saved after the first device and every so many after it.
constexpr int DevicesPerSave = 30;

struct TSheetCell {
  int Row, Col;
  QString Text;
};

// The cells of a device's sheet table, by its class.
std::vector<TSheetCell> SheetCells(const TProtDevSettingInfo &ADevice) {
  std::vector<TSheetCell> cells{{1, 2, ADevice.GetCaption()}, {2, 2, ADevice.GetLibraryText()}};
  const auto *settings = dynamic_cast<const TProtDevSettingInfo_OCEF *>(&ADevice);
  if (!settings) {
    cells.push_back({3, 2, ADevice.RatingText});
    return cells;
  }
  if (const auto *breaker = dynamic_cast<const TProtDevSettingInfo_CircuitBreaker *>(&ADevice)) {
    cells.insert(cells.end(), {{3, 2, ADevice.RatingText},
                               {4, 2, settings->CTRatio},
                               {5, 2, breaker->TripUnitName},
                               {7, 1, settings->OverCurrentLines},
                               {7, 2, settings->EarthFaultLines}});
    return cells;
  }
  const auto &relay = dynamic_cast<const TProtDevSettingInfo_Relay &>(ADevice);
  cells.push_back({3, 2, settings->CTRatio});
  // A relay without direction has its direction row deleted: the settings move up a row.
  const int settingsRow = relay.IsDirectional() ? 6 : 5;
  if (relay.IsDirectional())
    cells.insert(cells.end(), {{4, 2, relay.GetDirectionText()}, {4, 4, relay.GetAngleText()}});
  cells.insert(cells.end(), {{settingsRow, 1, settings->OverCurrentLines}, {settingsRow, 2, settings->EarthFaultLines}});
  return cells;
}

} // namespace

int SheetTableOf(const TProtDevSettingInfo &ADevice) {
  if (ADevice.IsRelay())
    return RelaySheet;
  return ADevice.TypeCode == tcSwitch ? BreakerSheet : FuseSheet;
}

void WriteWordTable(const TProtDevSettingInfo &ADevice, TMSWordTable &ATable) {
  if (const auto *relay = dynamic_cast<const TProtDevSettingInfo_Relay *>(&ADevice); relay && !relay->IsDirectional())
    ATable.DeleteRows(4, 1);
  for (const TSheetCell &cell : SheetCells(ADevice))
    ATable.SetCellValue(cell.Row, cell.Col, cell.Text);
}

QString PublishProtSettingSheets(TMSWord &AWord, const TProtDevSettingColl &ADevices, const QString &ATemplateFolder,
                                 const TProtSettingSheetNames &ANames, const TProtDevProgress &AProgress,
                                 const std::function<void(int AIndex)> &ASaved) {
  if (AProgress)
    AProgress(0, ADevices.Count());
  if (!AWord.OpenDoc(ATemplateFolder + QStringLiteral("ProtSettingTables.dotx")))
    return {};
  const int tablesDocument = AWord.DocumentCount() - 1;
  if (!AWord.OpenDoc(ATemplateFolder + QStringLiteral("ProtSettingSheet.dotx")))
    return {};
  const int sheetDocument = AWord.DocumentCount() - 1;
  TMSWordDoc &doc = AWord.ActiveDoc();
  const QString folder = Folders::UserWorkFolder();
  Folders::EnsurePrivateFolder(folder);
  const QString path = folder + QStringLiteral("/ProtSettingSheet") + MakeTimeStampSuffix() + QStringLiteral(".docx");
  doc.SaveAs(path);
  const std::pair<const char *, QString> bookmarks[] = {
      {"Date", QLocale().toString(QDate::currentDate(), QLocale::ShortFormat)},
      {"Database", ANames.DatabaseName},
      {"NetworkName", ANames.NetworkName},
      {"DataStateName", ANames.DataStateName},
      {"StudyName", ANames.StudyName},
      {"CompanyName", QStringLiteral("Quarnel")}};
  for (const auto &[bookmark, value] : bookmarks)
    if (doc.BookmarkExists(QLatin1String(bookmark)))
      doc.FillBookmark(QLatin1String(bookmark), value, false);
  AWord.CloseHeaderFooterPane();
  QString lastBusbar, lastCircuit;
  for (int i = 0; i < ADevices.Count(); ++i) {
    const TProtDevSettingInfo &device = *ADevices.GetItem(i);
    doc.GoToEnd();
    const QString circuit = device.GetCircuitCaption();
    const auto heading = [&doc](const char *AStyle, const QString &AText) {
      doc.SetStyle(QLatin1String(AStyle));
      doc.InsertText(AText);
      doc.InsertParagraph();
      doc.SetStyle(QStringLiteral("Normal"));
    };
    if (i == 0 || device.Busbar->ElementName != lastBusbar) {
      doc.InsertPageBreak();
      heading("Heading 1", device.Busbar->GetCaption());
      lastBusbar = device.Busbar->ElementName;
      lastCircuit.clear();
    }
    if (circuit != lastCircuit || lastCircuit.isEmpty()) {
      heading("Heading 2", circuit);
      lastCircuit = circuit;
    }
    AWord.ActivateDocument(tablesDocument);
    AWord.ActiveDoc().Tables().Items(SheetTableOf(device))->Copy();
    AWord.ActivateDocument(sheetDocument);
    doc.Paste();
    doc.InsertParagraph();
    WriteWordTable(device, *doc.Tables().Items(doc.Tables().Count()));
    if (i % DevicesPerSave == 0) {
      doc.Save();
      doc.SetSpellingAndGrammarChecked();
      if (ASaved)
        ASaved(i);
    }
    if (AProgress)
      AProgress(i + 1, ADevices.Count());
  }
  if (doc.BookmarkExists(QStringLiteral("TOCHere")))
    doc.AddTOC(2);
  AWord.ActivateDocument(tablesDocument);
  AWord.CloseDocument(AWord.ActiveDoc().Document());
  AWord.ActivateDocument(AWord.DocumentCount() - 1);
  AWord.ActiveDoc().Save();
  if (AProgress)
    AProgress(-1, 0);
  return path;
}
