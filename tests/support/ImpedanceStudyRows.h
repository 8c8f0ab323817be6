#pragma once

#include "engines/cassomer/CassomerRecords.h"
#include "foundation/ElementTypes.h"
#include "netdb/core/NetworkTableSet.h"
#include "tests/support/DiagramWindowFixture.h"

#include <QByteArray>
#include <QtEndian>

#include <initializer_list>
#include <vector>

// The stored results of harmonic impedance study 1 on the fixture network's window, written
// as the study writes them: the set-up row, the summary row with its curves blob, and one
// element-result row per busbar with its curve; then the window shows them.
class ImpedanceStudyRowsTest : public OpenDiagramWindowTest {
protected:
  // The study the rows are written for and the window shows.
  int StudySeq = 1;

  struct TCurve {
    const char *Name;
    std::vector<float> Magnitudes;
  };

  static QByteArray Singles(const std::vector<float> &AValues) {
    QByteArray bytes;
    for (const float v : AValues) {
      char b[4];
      qToLittleEndian(v, b);
      bytes.append(b, 4);
    }
    return bytes;
  }
  // A curve of the magnitudes given, each at the angle given.
  static QByteArray Pairs(const std::vector<float> &AMagnitudes, float AAngle = 45) {
    QByteArray bytes;
    for (const float m : AMagnitudes)
      bytes += Singles({m, AAngle});
    return bytes;
  }
  static QByteArray Name12(const char *AName) { return QByteArray(AName).leftJustified(12, ' ', true); }

  // The curves blob of a single point study: harmonics, the injection curve, T, the transfers.
  static QByteArray CurvesBlob(const std::vector<float> &AHarmonics, const TCurve &AInjection,
                               const std::vector<TCurve> &ATransfers) {
    QByteArray blob = Singles(AHarmonics) + Name12(AInjection.Name) + Pairs(AInjection.Magnitudes);
    char count[4];
    qToLittleEndian(qint32(ATransfers.size()), count);
    blob.append(count, 4);
    for (const TCurve &t : ATransfers)
      blob += Name12(t.Name) + Pairs(t.Magnitudes);
    return blob;
  }

  // The set-up row (study kind 0 single point, 1 survey; units 1 per unit, 2 ohms) and the
  // summary row whose blob is given; the network's base is 100 MVA.
  void AddStudy(int AKind, int AUnits, const std::vector<float> &AHarmonics, const QByteArray &ABlob,
                double AOffset = 0) {
    if (!FBaseWritten)
      AddRow(WorkingTableName(TNetworkTableKind::NT, Net),
             {{"NETID", Net}, {"STATEID", State}, {"RECTYPE", 2}, {"BASE", 100.0}});
    FBaseWritten = true;
    AddRow(WorkingTableName(TNetworkTableKind::SS, Net, State), {{"NETID", Net},
                                                                 {"STATEID", State},
                                                                 {"STUDYTYPE", stHarmonicImpedance},
                                                                 {"STUDYSEQ", StudySeq},
                                                                 {"STUDY_TITLE", "Scan"},
                                                                 {"INTVAL9", AUnits},
                                                                 {"REALVAL1", double(AHarmonics.front())},
                                                                 {"REALVAL2", double(AHarmonics.back())},
                                                                 {"REALVAL3", 1.0},
                                                                 {"REALVAL4", AOffset},
                                                                 {"REALVAL5", double(AKind)}});
    float least = 0, most = 0;
    for (const float h : AHarmonics)
      most = std::max(most, h);
    AddRow(WorkingTableName(TNetworkTableKind::SR, Net, State), {{"NETID", Net},
                                                                 {"STATEID", State},
                                                                 {"STUDYTYPE", stHarmonicImpedance},
                                                                 {"STUDYSEQ", StudySeq},
                                                                 {"INTVAL1", int(AHarmonics.size())},
                                                                 {"REALVAL1", double(AHarmonics.front())},
                                                                 {"REALVAL2", double(most)},
                                                                 {"REALVAL3", double(least)},
                                                                 {"REALVAL4", 9.5},
                                                                 {"EXTRADATA1", ABlob}});
  }
  // A busbar's element data and its stored curve.
  void AddBusbarCurve(int ASeq, const char *AName, double AKv, const std::vector<float> &AMagnitudes) {
    AddElement(tcBusbar, ASeq, QLatin1String(AName), {{"REALVAL1", AKv}});
    AddCurve(ASeq, AMagnitudes);
  }
  // The stored curve of a busbar the network has.
  void AddCurve(int ASeq, const std::vector<float> &AMagnitudes) {
    AddRow(WorkingTableName(TNetworkTableKind::ER, Net, State), {{"NETID", Net},
                                                                 {"STATEID", State},
                                                                 {"STUDYTYPE", stHarmonicImpedance},
                                                                 {"STUDYSEQ", StudySeq},
                                                                 {"TYPECODE", tcBusbar},
                                                                 {"SEQNO", ASeq},
                                                                 {"EXTRADATA", Pairs(AMagnitudes)}});
  }
  // The window shows the study, as choosing it from the results does.
  void ShowStudy() {
    Window->SetShowResultForms(true);
    Window->ShowResults(stHarmonicImpedance, StudySeq, 0);
  }

private:
  bool FBaseWritten = false;
};
