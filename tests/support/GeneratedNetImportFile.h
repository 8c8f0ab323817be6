#pragma once

#include <QFile>
#include <QString>
#include <QStringList>

// A generated network import file of every element kind, without library keys: units of three
// busbars with a line, a cable, a series element and a bus section between them, breakers, a
// switch, fuses and a relay, a two-winding transformer with its tap changer and neutral, a
// synchronous machine with its embedded transformer, neutral and cable, an induction machine
// with its cable, two shunts and a grid infeed.

// The records of one unit, n its number; 26 records, 28 elements once the air breaker's two
// trip units are made by the import.
inline QStringList GeneratedNetImportUnit(int n) {
  const QString u = QString::number(n);
  return QStringList{
      "Busbar,A" + u + ",,10,10,50,11,250,200,,,,,,100,100,10,80,90,90,True",
      "Busbar,B" + u + ",,10,10,50,11,250,200,,,,,,300,100,10,80,290,90,True",
      "Busbar,C" + u + ",,10,10,50,0.4,25,20,,,,,,500,100,10,80,490,90,True",
      "Line,L" + u + ",,10,10,20,20,,1,A" + u + ",B" + u + ",1.5,1,100,100,200,100",
      "CB_Air,K" + u + ",,10,10,Line,L" + u + ",A" + u + ",,1,,False,",
      "CB,S" + u + ",,10,10,Line,L" + u + ",B" + u + ",1,11,100,100,0,0,0,0,0.1,0",
      "Fuse,F" + u + ",,10,10,,Line,L" + u + ",A" + u + ",1,50,100",
      "CurrentRelayStd,R" + u + ",,10,10,,Line,L" + u + ",B" + u +
          ",1,0.4,100,20,0,0,Yes,Yes,Yes,No,No,No,No,1,0.1,0,0,1,CB,S" + u,
      "Cable,C" + u + ",,10,10,20,20,,1,A" + u + ",B" + u + ",0.5,1,1,100,120,200,120",
      "Series,X" + u + ",,10,10,20,20,,1,A" + u + ",B" + u + ",1,100,140,200,140,1",
      "BusSection,BS" + u + ",,10,10,A" + u + ",B" + u + ",1,11,100,100,0,0,0,0,0.1,0,1,100,160,200,160,1",
      "Fuse,G" + u + ",,10,10,,BusSection,BS" + u + ",B" + u + ",1,50,100",
      "Transformer,T" + u + ",,10,10,,1,2,0",
      "Winding1,10,10,T" + u + ",A" + u + ",0,1,100,100,100,150",
      "Winding2,10,10,T" + u + ",C" + u + ",0,1,100,150,100,200",
      "Tap,P" + u + ",,10,10,,Winding1,T" + u + ",A" + u + ",1.05,0.95,0,Qel_none,Qel_none",
      "Neutral,Winding2,T" + u + ",0,0",
      "SyncMachine,M" + u + ",,10,10,,1,A" + u + ",1,1,1,1,0,False,,1,100,100,120,100",
      "EmbTrf,,1,M" + u,
      "Neutral,EmbTrfWdg2,M" + u + ",0,0",
      "EmbCable,,1,SyncMachine,M" + u + ",0.1,1",
      "IndMachine,I" + u + ",,10,10,,1,C" + u + ",1,10,,1,100,100,120,100",
      "EmbCable,,1,IndMachine,I" + u + ",0.1,2",
      "Shunt,H" + u + ",,10,10,,1,C" + u + ",0.5,,1,100,100,120,100",
      "Grid,Q" + u + ",,10,10,B" + u + ",1,100,10,100,10,1,100,100,120,100",
      "Shunt,J" + u + ",,10,10,,1,B" + u + ",0.5,,1,100,100,120,100"};
}
inline constexpr int GeneratedNetImportUnitElements = 28;

// Writes a file of `elements` elements (whole units) named `networkName`, with an empty
// library file "lib.csv" beside it.
inline void WriteGeneratedNetImportFile(const QString &path, int elements, const QString &networkName) {
  QFile library(path.left(path.lastIndexOf('/')) + "/lib.csv");
  library.open(QIODevice::WriteOnly);
  library.write("\"KAVRO LIBRARY IMPORT FILE\",\"KAVRO V3.9.10\",x\r\n");
  QFile file(path);
  file.open(QIODevice::WriteOnly);
  file.write("\"KAVRO NETWORK IMPORT FILE\",\"" + networkName.toLatin1() +
             "\",\"Base\",100,50,\"lib.csv\",\"KAVRO V3.9.10\",1\r\n");
  for (int n = 0; n < elements / GeneratedNetImportUnitElements; ++n)
    file.write(GeneratedNetImportUnit(n).join(QStringLiteral("\r\n")).toLatin1() + "\r\n");
}
