#pragma once

#include "companions/tabulon/ResultsLayout.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

// A study's layout as the load-flow window has it: the "Loadflow" folder, files prefixed "LF".
class TTestResultsLayout : public TResultsLayout {
public:
  TTestResultsLayout(TFormStatePersist *AFormStatePersist, const QString &APrefix)
      : TResultsLayout(AFormStatePersist, APrefix) {}
  QString GetStudyFolder() const override { return QStringLiteral("Loadflow"); }
  QString GetFilePrefix() const override { return QStringLiteral("LF"); }
};

// The heading rows and the keys of the test tables. Every table heads its type-code and
// sequence-number columns in heading row 1 and hides them.
//  1 busbars:      ID, TypeCode, SeqNum, Vpu, Angle; Vpu and Angle highlightable
//  2 lines:        ID, TypeCode, SeqNum, End1.BusID, End1.P, End1.Q, Loading, and a second row
//                  per line of its second end; P and Loading highlightable
//  5 transformers: ID, TypeCode, SeqNum, Winding1.AdjBus, Winding1.P, and one row per further
//                  winding (four key lists)
//  the others:     as the busbars, without highlighting
inline QByteArray TabulonTestTable(const QString &ATitle, const QStringList &AHeadings, const QStringList &AKeyLists,
                                   const QString &AHighlightable = {}, const QString &ADescriptions = {}) {
  QString xml = QStringLiteral("<TableConfiguration>\n<RowCount>2</RowCount><ColumnCount>%1</ColumnCount>\n")
                    .arg(AHeadings.size());
  for (const QString &keys : AKeyLists)
    xml += QStringLiteral("<KeysString>%1</KeysString>\n").arg(keys);
  if (!AHighlightable.isEmpty())
    xml += QStringLiteral("<Highlightable>%1</Highlightable>\n").arg(AHighlightable);
  if (!ADescriptions.isEmpty())
    xml += QStringLiteral("<HighlightableDescription>%1</HighlightableDescription>\n").arg(ADescriptions);
  xml += QStringLiteral("<Title><Text>%1</Text></Title>\n"
                        "<OddRowColour>clWhite</OddRowColour><EvenRowColour>clSilver</EvenRowColour>\n")
             .arg(ATitle);
  xml += QStringLiteral("<Row>");
  for (int col = 0; col < AHeadings.size(); ++col)
    xml += col == 0 ? QStringLiteral("<Column><HeadingCellInfo><Text>%1</Text></HeadingCellInfo></Column>").arg(ATitle)
                    : QStringLiteral("<Column/>");
  xml += QStringLiteral("</Row>\n<Row>");
  for (const QString &heading : AHeadings) {
    const bool hidden = heading == QLatin1String("typecode") || heading == QLatin1String("sequencenumber");
    xml += QStringLiteral("<Column><HeadingCellInfo><Text>%1</Text></HeadingCellInfo>%2</Column>")
               .arg(heading, hidden ? QStringLiteral("<ColumnInfo><Width>0</Width></ColumnInfo>") : QString());
  }
  xml += QStringLiteral("</Row>\n</TableConfiguration>\n");
  return xml.toUtf8();
}

inline QByteArray TabulonTestBusTable(const QString &ATitle, bool AHighlightable) {
  return TabulonTestTable(ATitle, {"Busbar", "typecode", "sequencenumber", "V (pu)", "Angle"},
                          {"ID, TypeCode, SeqNum, Vpu, Angle"}, AHighlightable ? "Vpu, Angle" : "",
                          AHighlightable ? "Voltage (pu), Angle (deg)" : "");
}

inline QByteArray TabulonTestLayoutFile() {
  QByteArray xml = "<?xml version=\"1.0\"?>\n<HeaderDefinitions>\n";
  xml += TabulonTestBusTable("Busbars", true);
  xml += TabulonTestTable(
      "Lines", {"Line", "typecode", "sequencenumber", "Busbar", "P", "Q", "Loading"},
      {"ID, TypeCode, SeqNum, End1.BusID, End1.P, End1.Q, Loading", "TypeCode, SeqNum, End2.BusID, End2.P, End2.Q"},
      "P, Loading", "Active power, Loading");
  xml += TabulonTestBusTable("Cables", false);
  xml += TabulonTestBusTable("Series Elements", false);
  xml += TabulonTestTable("Transformers", {"Transformer", "typecode", "sequencenumber", "Busbar", "P"},
                          {"ID, TypeCode, SeqNum, Winding1.AdjBus, Winding1.P", "SeqNum, Winding2.AdjBus, Winding2.P",
                           "SeqNum, Winding3.AdjBus, Winding3.P", "SeqNum, Winding4.AdjBus, Winding4.P"});
  for (const char *title : {"Induction Machines", "Synchronous Generators", "Grid Infeeds", "Shunts", "WTGs"})
    xml += TabulonTestBusTable(title, false);
  return xml + "</HeaderDefinitions>\n";
}

// The installation's results-table templates of the test layout in AFolder: the layout file
// and the ten Word templates (placeholders), as a study window finds them.
inline bool WriteTabulonTestTemplates(const QString &AFolder, const QByteArray &ALayoutFile = TabulonTestLayoutFile()) {
  QDir().mkpath(AFolder);
  const auto write = [&](const QString &AName, const QByteArray &AContent) {
    QFile file(AFolder + AName);
    return file.open(QIODevice::WriteOnly) && file.write(AContent) == AContent.size();
  };
  bool ok = write(QStringLiteral("LFTableHeaderDefinitions.xml"), ALayoutFile);
  for (const char *name : {"Busbars", "Lines", "Cables", "SeriesElements", "Transformers", "InductionMachines",
                           "SynchronousMachines", "GridInfeeds", "Shunts", "WindTurbineGenerators"})
    ok = write(QStringLiteral("LF%1.dotx").arg(QLatin1String(name)), "template") && ok;
  return ok;
}
