#pragma once

#include <QStringList>

#include <array>

class TWorkbook;

// The files the harmonic graph's workbook reads from the work folder: the magnitudes, the
// angles and the transfer coefficients of every busbar, and the file that says what the
// graph shows.
inline constexpr std::array<const char *, 4> HarmonicGraphFiles{"HarmonicGraphMagnitude.csv", "HarmonicGraphAngle.csv",
                                                                "HarmonicGraphTransferCoefficient.csv",
                                                                "HarmonicGraphComsFile.csv"};

// Writes the lines to the file whole, replacing it only once all are written.
void WriteHarmonicGraphComsFile(const QString &AFileName, const QStringList &ALines);
// One scatter chart per curve of the graph (the injection busbar, then each transfer busbar
// the coms file names) over the magnitudes sheet, below its table.
void AddHarmonicGraphCharts(TWorkbook &ABook);
// Writes and opens the "HarmonicGraph" workbook over the four files.
void RunHarmonicGraphWorkbook(bool AAskAfterRun, bool &AReportRanOk);
