#pragma once

#include <QString>
#include <QStringList>

#include <array>
#include <memory>
#include <vector>

class TFaultRes;

// The quantities of a vector diagram by the Tag of its menu item (1 to 7); value n of a fault
// result record is quantity n.
const std::array<const char *, 7> &VectorQuantityNames();

// The result code of an element end: a transformer's winding is 40 + its number, any other
// element's end its type code times 100 plus the end.
int PhasorEndCode(int typecode, int end);

// The fault study whose results a phasor or vector diagram shows, and the header lines its
// data start with.
struct TPhasorStudy {
  int NetId = 0;
  int StateId = 0;
  int StudyType = 0;
  int StudySeq = 0;
  int StudyStage = 0;
  // 2: a fault at every busbar in turn (a survey), which stores no single faulted element.
  int SetupValue2 = 0;
  QString DatabaseLine; // the network database's name followed by its folder in brackets
  QString NetworkName, StateName, StudyTitle;
};

// What a diagram's files hold: the lines of its CSV file, and the phasors its chart draws
// from the origin.
struct TDiagramData {
  struct TPhasor {
    QString Name;
    double Real = 0, Imaginary = 0;
  };
  QStringList Lines;
  std::vector<TPhasor> Phasors;
};

// The study's summary record (the fault as a whole), or nullptr when the study stored none.
std::unique_ptr<TFaultRes> LoadFaultSummary(const TPhasorStudy &study);

// The lines of a phasor diagram: the header, the record's title and unit text, and its seven
// values.
TDiagramData PhasorData(const TPhasorStudy &study, const TFaultRes &record);

// The lines of a vector diagram of quantity 1 to 7 for the faulted element (type code,
// sequence number): the header, the quantity, the count of the lines that follow, one line
// per contribution (title, value, sign), then the fault itself. faultBusbar is the busbar the
// element is drawn on (the busbar itself for a busbar); hitBusbar the busbar a survey's menu
// was opened on.
TDiagramData VectorData(const TPhasorStudy &study, int typecode, int seqNo, int faultBusbar, int quantity,
                        int hitBusbar);

// Writes the lines as the CSV file of that name in the user's private work folder and, beside
// it, a workbook of the same stem holding the lines and a chart of the phasors; the workbook
// is opened. The workbook's path, or empty after saying why when it could not be written.
QString WriteDiagramData(const QString &csvFileName, const TDiagramData &data, const QString &chartTitle);
