#include "arcflash/ArcFlashCalcExportImport.h"

#include "arcflash/ArcFlashFaultColl.h"
#include "arcflash/ArcFlashFilterOptions.h"
#include "arcflash/common/ArcFlashRoutines.h"
#include "components/pictures/qvDialogs.h"
#include "foundation/KavroGlobal.h"
#include "foundation/MessageBoxes.h"
#include "foundation/Utils.h"
#include "office/foundation/DelimitedString.h"
#include "shell/StudyEntryPoints.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QPushButton>
#include <QSaveFile>

namespace {

const QString CalcSeparatorLine = QLatin1Char('!') + QString(46, QLatin1Char('='));
constexpr int CalcNumberDecimals = 8;

QString CalcNumber(double AValue) { return FormatRealTrimmed(CalcNumberDecimals, AValue, DecimalSeparator()); }

bool IsMissingValue(double AValue) { return FloatsEqual(AValue, MissingRealValue, 0); }

QString CalcNumberOrNA(double AValue) { return IsMissingValue(AValue) ? QStringLiteral("N/A") : CalcNumber(AValue); }

// A run's clearance time as calculated, before any cap.
QString CalcClearanceTime(const TArcFlashProtResult &AResult) {
  if (IsMissingValue(AResult.ClearanceTimeCalculated))
    return QStringLiteral("N/A");
  return AResult.Cleared ? CalcNumber(AResult.ClearanceTimeCalculated) : QStringLiteral("FNC");
}

QString CalcShortDate(const QDateTime &ADate) {
  return ADate.isValid() ? QLocale().toString(ADate.date(), QLocale::ShortFormat) : QString();
}

QString CalcYesNo(bool AValue) { return AValue ? QStringLiteral("Yes") : QStringLiteral("No"); }

} // namespace

void TArcFlashCalcExportImport::WriteFormat(const QString &ARecordName, const QStringList &AFields) {
  const QString s = ListSeparator();
  Lines << CalcSeparatorLine << QStringLiteral("! ") + ARecordName + s + QStringLiteral("using the following format...")
        << QStringLiteral("! ") + AFields.join(s) << CalcSeparatorLine;
}

void TArcFlashCalcExportImport::WriteHeader() {
  Lines << CalcSeparatorLine << QStringLiteral("! Data from...")
        << QStringLiteral("!   Original Filename: %1").arg(SourceFileName)
        << QStringLiteral("!   Original Folder: %1").arg(SourceFolder)
        << QStringLiteral("!   Export Date: %1")
               .arg(QLocale().toString(QDateTime::currentDateTime(), QLocale().dateFormat(QLocale::ShortFormat) +
                                                                         QLatin1Char(' ') +
                                                                         QLocale().timeFormat(QLocale::LongFormat)))
        << QStringLiteral("!   Export Version: %1 V%2").arg(ProductText, VersionText) << CalcSeparatorLine
        << QStringLiteral("!");
}

void TArcFlashCalcExportImport::WriteStudyData(const TArcFlashFaultColl &AFaults) {
  WriteFormat(QStringLiteral("Study Data record follows"),
              {QStringLiteral("StudyName"), QStringLiteral("StudyDescription"), QStringLiteral("StudyNotes"),
               QStringLiteral("ArcFlashUnits"), QStringLiteral("EnergyAtBoundaryJoules"), QStringLiteral("Frequency"),
               QStringLiteral("MaximumClearanceTime"), QStringLiteral("UseMaximumClearanceTime"),
               QStringLiteral("SetupDate"), QStringLiteral("SetupBy"), QStringLiteral("RunDate"), QStringLiteral("RunBy"),
               QStringLiteral("NFPAEdition")});
  Lines << QStringList{DoubleQuoteStr(StudyName),
                       DoubleQuoteStr(StudyDescription),
                       DoubleQuoteStr(AFaults.StudyNotes()),
                       DoubleQuoteStr(ArcFlashUnitsToText(AFaults.Imperial())),
                       CalcNumber(AFaults.BoundaryEnergy().Joules),
                       CalcNumber(AFaults.NetworkFrequency()),
                       CalcNumber(AFaults.MaxClearanceTime()),
                       CalcYesNo(AFaults.EmployMaxClearanceTime()),
                       DoubleQuoteStr(CalcShortDate(SetupDate)),
                       DoubleQuoteStr(SetupBy),
                       DoubleQuoteStr(CalcShortDate(RunDate)),
                       DoubleQuoteStr(RunBy),
                       QString::number(AFaults.Edition())}
               .join(ListSeparator());
  Lines << QStringLiteral("!");
}

void TArcFlashCalcExportImport::WriteHighlighting(const TArcFlashFilterOptions &AOptions) {
  using O = TArcFlashFilterOptions;
  WriteFormat(QStringLiteral("Highlighting Options record follows"),
              {QStringLiteral("DefaultsInUse"), QStringLiteral("FaultCurrent"), QStringLiteral("ArcingCurrent"),
               QStringLiteral("IncidentEnergyJoules"), QStringLiteral("HazardRiskCategory"),
               QStringLiteral("ArcFlashBoundaryMm"), QStringLiteral("LimitedBoundaryMm"),
               QStringLiteral("RestrictedBoundaryMm"), QStringLiteral("ProhibitedBoundaryMm")});
  Lines << QStringList{CalcYesNo(AOptions.DefaultsInUse()),
                       CalcNumber(AOptions.FaultCurrent()),
                       CalcNumber(AOptions.ArcingCurrent()),
                       CalcNumber(AOptions.IncidentEnergyJoules()),
                       QString::number(AOptions.HazardRiskCategory()),
                       CalcNumber(AOptions.DistanceMm(O::crArcFlashBoundary)),
                       CalcNumber(AOptions.DistanceMm(O::crLimitedBoundary)),
                       CalcNumber(AOptions.DistanceMm(O::crRestrictedBoundary)),
                       CalcNumber(AOptions.DistanceMm(O::crProhibitedBoundary))}
               .join(ListSeparator());
}

void TArcFlashCalcExportImport::WriteLocations(const TArcFlashFaultColl &AFaults) {
  WriteFormat(QStringLiteral("Location Data records follow"),
              {QStringLiteral("EquipmentName"), QStringLiteral("EquipmentDesc"), QStringLiteral("Notes"),
               QStringLiteral("EquipmentType"), QStringLiteral("VoltageKV"), QStringLiteral("WorkingDistanceMm"),
               QStringLiteral("Grounding"), QStringLiteral("GapMm"), QStringLiteral("BoltedFaultCurrent"),
               QStringLiteral("BoltedFaultClearanceTime"), QStringLiteral("ArcingFaultClearanceTime"),
               QStringLiteral("ReducedArcingFaultClearanceTime"), QStringLiteral("LimitedApproachBoundaryOption")});
  for (int k = 0; k < AFaults.Count(); ++k) {
    const TArcFlashFault &f = AFaults.GetItem(k);
    Lines << QStringList{DoubleQuoteStr(f.BusbarID()),
                         DoubleQuoteStr(f.Description()),
                         DoubleQuoteStr(f.Notes()),
                         DoubleQuoteStr(f.EquipmentTypeText()),
                         CalcNumberOrNA(f.RatedKV()),
                         CalcNumberOrNA(f.WorkingDistance().Mm),
                         DoubleQuoteStr(f.GroundingText()),
                         CalcNumberOrNA(f.Gap().Mm),
                         CalcNumberOrNA(f.BoltedResult().FaultCurrent),
                         CalcClearanceTime(f.BoltedResult()),
                         CalcClearanceTime(f.ArcingResult()),
                         CalcClearanceTime(f.ReducedArcingResult()),
                         QString::number(f.LimitedApproachOption())}
                 .join(ListSeparator());
  }
}

void TArcFlashCalcExportImport::WriteLines(const TArcFlashFaultColl &AFaults, const TArcFlashFilterOptions &AOptions) {
  Lines.clear();
  WriteHeader();
  WriteStudyData(AFaults);
  WriteHighlighting(AOptions);
  WriteLocations(AFaults);
}

bool TArcFlashCalcExportImport::Export(const QString &AFolder, const TArcFlashFaultColl &AFaults,
                                       const TArcFlashFilterOptions &AOptions) {
  WriteLines(AFaults, AOptions);
  const QString fileName = ChooseFile(AFolder);
  return !fileName.isEmpty() && SaveFile(fileName);
}

QString TArcFlashCalcExportImport::ChooseFile(const QString &AFolder) const {
  TqvSaveDialog dialog;
  dialog.SetDefaultExt(QStringLiteral("csv"));
  dialog.SetFilter(QStringLiteral("CSV (comma-delimited) files (%1)|%1").arg(QStringLiteral("*.csv")));
  dialog.setDirectory(AFolder);
  dialog.SetFileName(QDir(AFolder).filePath(SourceFileName));
  return dialog.Execute() ? dialog.FileName() : QString();
}

bool TArcFlashCalcExportImport::SaveFile(const QString &AFileName) const {
  {
    QSaveFile file(AFileName);
    if (file.open(QIODevice::WriteOnly)) {
      for (const QString &line : Lines)
        file.write(line.toLocal8Bit() + "\r\n");
      file.commit();
    }
  }
  if (!QFileInfo::exists(AFileName)) {
    ShowInfoMessage(QStringLiteral("Unfortunately, the study could not be exported.\r\nPlease try again or contact the "
                                   "Software Support Provider (via the Help menu)."));
    return false;
  }
  ShowArcFlashCalcExportComplete(ProductText, AFileName);
  return true;
}

// --- The notice ---

TFrm_ExportComplete_ArcFlashCalc::TFrm_ExportComplete_ArcFlashCalc(const QString &AProductText,
                                                                   const QString &AFileName, QWidget *AOwner)
    : TFrm_ExportComplete(AFileName, AOwner), FCalculatorFolder(GetArcFlashCalculatorFolder()) {
  FImport = AProductText == QLatin1String("KAVRO") && IsArcFlashCalculatorInstalled();
  auto *open = findChild<QPushButton *>(QStringLiteral("But_Open"));
  disconnect(open, &QPushButton::clicked, this, nullptr);
  connect(open, &QPushButton::clicked, this, &TFrm_ExportComplete_ArcFlashCalc::But_OpenClick);
  open->setText(FImport ? QStringLiteral("&Import into Drevant") : QStringLiteral("&Open"));
  open->setMinimumWidth(FImport ? 208 : 75);
  setMinimumWidth(FImport ? 396 : 321);
}

void TFrm_ExportComplete_ArcFlashCalc::But_OpenClick() {
  if (!FImport) {
    OpenWithAssociatedApp(FFileName);
  } else if (!QFileInfo::exists(FFileName)) {
    ShowInfoMessage(QStringLiteral("The file does not exist: ") + DoubleQuoteStr(FFileName) + QLatin1Char('.'));
  } else {
    // The calculator's folder comes from its product key: only a program file inside it is run.
    const QString program = ResolveFileInFolder(FCalculatorFolder, QLatin1String(ArcFlashCalculatorProgramName));
    if (program.isEmpty() || !QFileInfo(program).isExecutable())
      ShowInfoMessage(QStringLiteral("The application does not exist: ") +
                      DoubleQuoteStr(QDir(FCalculatorFolder).filePath(QLatin1String(ArcFlashCalculatorProgramName))) +
                      QLatin1Char('.'));
    else if (!ShellService().StartProgram(program, {FFileName}, QFileInfo(program).absolutePath()))
      ShowInfoMessage(QStringLiteral("Sorry. Unable to start application ") + DoubleQuoteStr(program) + QLatin1Char('.'));
  }
  accept();
}

void ShowArcFlashCalcExportComplete(const QString &AProductText, const QString &AFileName) {
  TFrm_ExportComplete_ArcFlashCalc form(AProductText, AFileName);
  form.exec();
}
