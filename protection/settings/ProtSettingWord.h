#pragma once

#include "protection/settings/core/ProtDevSettingColl.h"

#include <QString>

#include <functional>

class TMSWord;
class TMSWordTable;

// The setting sheets as a Word document: one sheet table per device in report order under a
// Heading 1 per busbar and a Heading 2 per circuit, the network and study in the sheet
// document's bookmarks and a table of contents at its "TOCHere".
struct TProtSettingSheetNames {
  QString DatabaseName, NetworkName, DataStateName, StudyName;
};

// Fills a device's sheet, copied from the table of its class (cells by row and column from 1).
void WriteWordTable(const TProtDevSettingInfo &ADevice, TMSWordTable &ATable);
// The sheet table of the device's class in the tables document: 1 relays, 2 circuit
// breakers, 3 fuses, MCCBs and MCBs.
int SheetTableOf(const TProtDevSettingInfo &ADevice);

// Writes the sheets of the loaded devices with Word from the templates in ATemplateFolder,
// saved as "ProtSettingSheet" and a time stamp in the work folder; the document is saved
// after the first device and every 30th (ASaved is told the device's index). The path of the
// saved document, empty when a template is missing (the user has been told).
QString PublishProtSettingSheets(TMSWord &AWord, const TProtDevSettingColl &ADevices, const QString &ATemplateFolder,
                                 const TProtSettingSheetNames &ANames, const TProtDevProgress &AProgress = {},
                                 const std::function<void(int AIndex)> &ASaved = {});
