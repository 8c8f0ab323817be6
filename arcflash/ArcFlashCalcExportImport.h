#pragma once

#include "components/pictures/OperationCompleteForm.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

class TArcFlashFaultColl;
class TArcFlashFilterOptions;

// The exchange file an arc-flash study is handed to the stand-alone arc-flash calculator in:
// where the data came from, the study's settings, the highlighting thresholds and one line per
// fault location, separated by the list separator with numbers in the locale's decimal
// separator.
class TArcFlashCalcExportImport {
public:
  QString SourceFileName, SourceFolder;
  QString ProductText, VersionText;
  QString StudyName, StudyDescription;
  QDateTime SetupDate, RunDate; // invalid: none
  QString SetupBy, RunBy;
  QStringList Lines;

  // Writes the four blocks, asks for the file in the folder and saves it; true when saved.
  bool Export(const QString &AFolder, const TArcFlashFaultColl &AFaults, const TArcFlashFilterOptions &AOptions);
  // The blocks alone, in Lines.
  void WriteLines(const TArcFlashFaultColl &AFaults, const TArcFlashFilterOptions &AOptions);
  void WriteHeader();
  void WriteStudyData(const TArcFlashFaultColl &AFaults);
  void WriteHighlighting(const TArcFlashFilterOptions &AOptions);
  void WriteLocations(const TArcFlashFaultColl &AFaults);
  // The save dialog's choice; empty when cancelled.
  QString ChooseFile(const QString &AFolder) const;
  // Writes Lines with CRLF ends; shows the export-complete dialog when the file exists after.
  bool SaveFile(const QString &AFileName) const;

private:
  void WriteFormat(const QString &ARecordName, const QStringList &AFields);
};

// The export-complete notice of the calculator's file: it offers the import into the calculator
// when the calculator is installed and the file comes from this program, else opening the file.
class TFrm_ExportComplete_ArcFlashCalc : public TFrm_ExportComplete {
  Q_OBJECT
public:
  TFrm_ExportComplete_ArcFlashCalc(const QString &AProductText, const QString &AFileName, QWidget *AOwner = nullptr);
  bool ImportOffered() const { return FImport; }

public slots:
  void But_OpenClick();

private:
  QString FCalculatorFolder;
  bool FImport = false;
};

void ShowArcFlashCalcExportComplete(const QString &AProductText, const QString &AFileName);
// The program file the calculator is started by.
inline constexpr const char *ArcFlashCalculatorProgramName = "Drevant";
