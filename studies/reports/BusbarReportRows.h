#pragma once

#include <QString>
#include <QStringList>

#include <map>

class TNetDiagWin;

// What the busbar reports of a diagram window read: the busbars' element data and a study's
// busbar results, each by sequence number, read with their keys bound.
struct TBusbarData {
  QString Name;
  QString Description;
  float RatedKv = 0;
};
std::map<int, TBusbarData> ReadBusbarData(const TNetDiagWin &AWindow);
// REALVAL2 of each busbar's result row of the study, stage given.
std::map<int, float> ReadBusbarResultValue2(const TNetDiagWin &AWindow, int AStudyType, int AStudySeq, int AStage);

// Whether the user has turned the busbar's results display off on the diagram.
bool BusbarResultsHidden(TNetDiagWin &AWindow, int ASeqNo);

// Rated voltages from the highest; two that the program counts as equal compare 0.
int CompareRatedKv(float A, float B);

// The lines under a study report's first header line: who produced it and when, from data of
// when and whom, then the network, data state and study.
QStringList StudyReportHeaderLines(const TNetDiagWin &AWindow);
