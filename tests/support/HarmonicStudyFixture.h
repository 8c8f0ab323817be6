#pragma once

#include "foundation/ElementTypes.h"
#include "netdb/core/NetworkTableSet.h"
#include "platform/tables/Session.h"
#include "tests/support/TableRows.h"
#include "tests/support/TestEnvironment.h"

#include <QByteArray>
#include <QtEndian>

#include <initializer_list>

// Network 1, data state 1 in the working database of the test's folder, with a harmonic
// injection study (sequence 1) of the 5th and 7th harmonics:
// - busbar 1 "Bus A" at 11 kV, -5 degrees in the load flow; its harmonic row offsets the
//   angles of its elements by 2 degrees;
// - shunt 9/1 "Filter F1" on busbar 1: 100 A at 30 degrees, the 5th 20 A at 0 and the 7th
//   10 A at 90 degrees (distortion sqrt(20^2 + 10^2) / 100 = 22.36 %);
// - cable 3/1 "Cable C1" from busbar 1 to busbar 2 (-7 degrees): end 1 250 A, end 2 200 A at
//   10 degrees; its ends carry 5th 30 A and 40 A, 7th 15 A and 20 A; busbar 2 offsets nothing.
class HarmonicStudyTest : public TempEnvTest {
protected:
  static constexpr int Study = stHarmonicInjection;

  void SetUp() override {
    TempEnvTest::SetUp();
    TSession::Default().AddAlias(QString(WorkingDBAlias), Root());
    const TDatabase db(Root());
    for (const TNetworkTableKind kind : {TNetworkTableKind::ED, TNetworkTableKind::ER, TNetworkTableKind::SR})
      db.CreateTable(WorkingTableName(kind, 1, 1), NetworkTableSchema(kind));
    Element({{"TYPECODE", 1}, {"SEQNO", 1}, {"ELEMENT_NAME", "Bus A"}});
    Element({{"TYPECODE", 1}, {"SEQNO", 2}, {"ELEMENT_NAME", "Bus B"}});
    Element({{"TYPECODE", 9}, {"SEQNO", 1}, {"ELEMENT_NAME", "Filter F1"}, {"BUSBAR1", 1}});
    Element({{"TYPECODE", 3}, {"SEQNO", 1}, {"ELEMENT_NAME", "Cable C1"}, {"BUSBAR1", 1}, {"BUSBAR2", 2}});
    LoadFlow(1, 1, {{"REALVAL2", 11.0}, {"REALVAL3", -5.0}});
    LoadFlow(1, 2, {{"REALVAL2", 11.0}, {"REALVAL3", -7.0}});
    LoadFlow(9, 1, {{"REALVAL3", 0.1}, {"REALVAL6", 30.0}});
    LoadFlow(3, 1, {{"REALVAL3", 0.25}, {"REALVAL13", 12.0}, {"REALVAL6", 0.2}, {"REALVAL14", 10.0}});
    AppendTableRow(db, WorkingTableName(TNetworkTableKind::SR, 1, 1),
                   {{"NETID", 1}, {"STATEID", 1}, {"STUDYTYPE", Study}, {"STUDYSEQ", 1}, {"INTVAL1", 2},
                    {"EXTRADATA1", Singles({5, 7})}});
    Injection(1, 1, {{"REALVAL1", 3.0}, {"REALVAL3", 2.0}, {"EXTRADATA", Singles({0.33f, 40, 330, 3, 0.11f, 80, 110, 1})}});
    Injection(1, 2, {{"REALVAL1", 0.0}, {"REALVAL3", 0.0}, {"EXTRADATA", Singles({0, 0, 0, 0, 0, 0, 0, 0})}});
    Injection(9, 1, {{"REALVAL1", 22.36}, {"EXTRADATA", Singles({20, 0, 10, 90})}});
    Injection(3, 1, {{"REALVAL1", 15.0}, {"REALVAL3", 25.0},
                     {"EXTRADATA", Singles({30, 100, 40, 110, 15, 120, 20, 130})}});
  }
  void TearDown() override {
    TSession::Default().DeleteAlias(QString(WorkingDBAlias));
    TempEnvTest::TearDown();
  }

  static QByteArray Singles(std::initializer_list<float> values) {
    QByteArray bytes;
    for (const float v : values) {
      char b[4];
      qToLittleEndian(v, b);
      bytes.append(b, 4);
    }
    return bytes;
  }
  void Element(const TRowValues &values) {
    TRowValues all = values;
    all.push_back({"NETID", 1});
    all.push_back({"STATEID", 1});
    AppendTableRow(TDatabase(Root()), WorkingTableName(TNetworkTableKind::ED, 1, 1), all);
  }
  void Result(int studyType, int studySeq, int typeCode, int seqNo, const TRowValues &values, int recType = 0) {
    TRowValues all = values;
    for (const auto &key : TRowValues{{"NETID", 1}, {"STATEID", 1}, {"STUDYTYPE", studyType}, {"STUDYSEQ", studySeq},
                                      {"TYPECODE", typeCode}, {"SEQNO", seqNo}, {"RECTYPE", recType}})
      all.push_back(key);
    AppendTableRow(TDatabase(Root()), WorkingTableName(TNetworkTableKind::ER, 1, 1), all);
  }
  void LoadFlow(int typeCode, int seqNo, const TRowValues &values, int recType = 0) {
    Result(stLoadflow, 0, typeCode, seqNo, values, recType);
  }
  void Injection(int typeCode, int seqNo, const TRowValues &values) { Result(Study, 1, typeCode, seqNo, values); }
};
