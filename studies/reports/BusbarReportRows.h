#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>

class QCheckBox;
class TFrm_TableGridReport;
class TNetDiagWin;

// The heading and cell flags the busbar reports' tables use.
inline constexpr int ReportLeftOneLine = 0 | 4 | 32; // left, vertically centred, one line
inline constexpr int ReportCentredOneLine = 1 | 4 | 32;
inline constexpr int ReportCentredWrapped = 1 | 4 | 16;

// What the busbar reports of a diagram window read: the busbars' element data and a study's
// busbar results, each by sequence number, read with their keys bound.
struct TBusbarData {
  QString Name;
  QString Description;
  float RatedKv = 0;
  QByteArray UdfValues;
};
std::map<int, TBusbarData> ReadBusbarData(const TNetDiagWin &AWindow);
// REALVAL2 of each busbar's result row of the study, stage given.
std::map<int, float> ReadBusbarResultValue2(const TNetDiagWin &AWindow, int AStudyType, int AStudySeq, int AStage);

// Whether the user has turned the busbar's results display off on the diagram.
bool BusbarResultsHidden(TNetDiagWin &AWindow, int ASeqNo);

// Rated voltages from the highest; two that the program counts as equal compare 0.
int CompareRatedKv(float A, float B);

// A report's header lines: its first line (a format taking the program's version and the
// engine's, as %1 and %2), then the lines below.
struct TVersionNumbers;
QStringList StudyReportHeader(const TNetDiagWin *AWindow, const QString &AFirstLine, QString TVersionNumbers::*AEngine);

// The busbar of the report's selected row (its hidden column holds the sequence number);
// leaves -1, -1 when the table has no rows.
void GetSelectedBusbar(const TFrm_TableGridReport &AReport, int &ATypeCode, int &ASeqNo);

// The lines under a study report's first header line: who produced it and when, from data of
// when and whom, then the network, data state and study.
QStringList StudyReportHeaderLines(const TNetDiagWin &AWindow);

// The report's "Include busbars whose results display has been turned off." box on its
// bottom panel, kept with its settings; ticking or clearing it refills the report.
QCheckBox *AddIncludeResultsOffBox(TFrm_TableGridReport &AReport, const std::function<void()> &ARefill);
