#pragma once

#include "components/reports/KavroReportForm.h"

#include <QObject>
#include <QString>

#include <vector>

class TG54ResultTable;
class TQRBand;
class TQRShape;

// Which of the printed G5/4 tables a report prints.
enum TG54PrintKind {
  g54pCurrent3,     // order, limit, current
  g54pCurrent4,     // order, limit, revised limit, current
  g54pMeasured,     // order, limit, measured L1-L3, relative L1-L3
  g54pAssessment,   // order, limit, calculated L1-L3, total L1-L3
  g54pStage3        // order, limit, measured, calculated and total L1-L3
};

// A printed cell: its text, and whether it shows white on red or in bold.
struct TG54PrintCell {
  QString Text;
  bool Highlighted = false;
  bool Bold = false;
};

// One report of the G5/4 print form, A4: the page header with the report title, the PCC text,
// the total rating where the report has it and the subtitle over the column headings; a detail
// band per data row of the table, the judged cells red where they exceed their limit; and a
// page footer with the date, the page number, the default fault level where given and the
// maker's line.
class TG54TableReport : public TKavroReportForm {
  Q_OBJECT
public:
  TG54TableReport(TG54PrintKind AKind, const QString &AName, QWidget *AOwner = nullptr);

  TG54PrintKind Kind() const { return FKind; }
  int ColumnCount() const;
  // The data rows start below the table's heading rows: 1 for a current table, 2 for a
  // voltage table.
  int FirstDataRow() const { return IsVoltage() ? 2 : 1; }
  bool IsVoltage() const { return FKind >= g54pMeasured; }

  // Takes the table and the header and footer texts; the headings come from the table's first
  // heading row (the groups from columns 2, 5 and 8).
  void Load(const TG54ResultTable &ATable, const QString &ATitle, const QString &APccText, const QString &ATotalRating,
            const QString &ASubtitle, const QString &AFaultLevel, const QString &ABusbar);
  // The cell of column ACol in table row ARow as this report prints it.
  TG54PrintCell Cell(const TG54ResultTable &ATable, int ACol, int ARow) const;

  void FillRecord() override;
  void CountRecords() override;
  void ResetRecords() override;
  QString GetReportTitle() const override;

  TQRLabel *Label(const QString &AName) const;

private:
  void Build();
  const TG54ResultTable *FTable = nullptr;
  TG54PrintKind FKind;
  std::vector<TQRLabel *> FHeadings, FGroups, FValues;
  std::vector<TQRShape *> FCells;
};

// The print form of the G5/4 results windows: five reports, only the one chosen prints.
class TFrm_G5_4_Print : public QObject {
  Q_OBJECT
public:
  explicit TFrm_G5_4_Print(QObject *AOwner = nullptr);
  ~TFrm_G5_4_Print() override;

  TG54TableReport *CurrentReport1 = nullptr;
  TG54TableReport *CurrentReport2 = nullptr;
  TG54TableReport *MeasuredVoltageReport1 = nullptr;
  TG54TableReport *VoltageReport = nullptr;
  TG54TableReport *Stage3VoltageReport = nullptr;

  // The subtitle that chooses the measured table's report.
  static constexpr const char *MeasuredSubtitle = "Measured Voltage Distortion Table";

  // Each chooses its report, loads it and prints or previews it.
  void PrintCurrentTable(const TG54ResultTable &ATable, int AColumns, const QString &ATitle, bool APreview,
                         const QString &AFaultLevel, const QString &ATotalRating, const QString &APccText,
                         const QString &ASubtitle);
  void PrintVoltageTable(const TG54ResultTable &ATable, const QString &ATitle, bool APreview, const QString &AFaultLevel,
                         const QString &APccText, const QString &ASubtitle);
  void PrintStage3Table(const TG54ResultTable &ATable, const QString &ATitle, bool APreview, const QString &ABusbar,
                        const QString &APccText, const QString &ASubtitle);

  // The report the last call chose.
  TG54TableReport *Chosen() const { return FChosen; }

private:
  void Run(TG54TableReport &AReport, bool APreview);
  std::unique_ptr<QWidget> FHolder;
  TG54TableReport *FChosen = nullptr;
};
