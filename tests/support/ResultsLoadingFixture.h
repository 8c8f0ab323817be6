#pragma once

#include "foundation/ElementTypes.h"
#include "netdb/core/NetworkTableSet.h"
#include "network/UserDefinedFields.h"
#include "network/ViewingOptions.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"
#include "studies/ResultsLoading.h"
#include "tests/support/CatalogueFixture.h"
#include "tests/support/NetworkRowsFixture.h"

#include <array>
#include <vector>

struct TSentLabel {
  int TypeCode;
  int SeqNo;
  QStringList Lines;
  int32_t Packed;
  int Flags() const { return Packed & 0xFF; }
  int Index() const { return (Packed >> 8) & 0xFF; }
  int Direction() const { return int8_t((Packed >> 16) & 0xFF); }
};

class RecordingResultsDiagram : public TResultsDiagram {
public:
  int NetworkID() const override { return Net; }
  int DataStateID() const override { return 0; }
  const TViewingOptions &ViewingOptions() const override { return Options; }
  int ShownFaultType() const override { return FaultType; }
  int ShownFaultOption() const override { return FaultOption; }
  void SetElementResults(int typeCode, int seqNo, const QStringList &lines, int32_t packed) override {
    Sent.push_back({typeCode, seqNo, lines, packed});
  }
  TUserDefinedFieldMgr *UserDefinedFields() override { return &Fields; }
  void SetEndSwitchState(int typeCode, int seqNo, int end, int state) override {
    SwitchStates.push_back({typeCode, seqNo, end, state});
  }
  void SetBusSectionState(int seqNo, int state) override { SwitchStates.push_back({tcBusSection, seqNo, 0, state}); }
  int HarmonicSummaryValue() const override { return Harmonics; }
  int ShownHarmonic() const override { return Shown; }
  QWidget *ResultForm(int studyType) const override { return studyType == FormStudyType ? Form : nullptr; }
  int Harmonics = 0;
  int Shown = 1;
  int FormStudyType = 0;
  QWidget *Form = nullptr;
  int Net = 0;
  int FaultType = 0;
  int FaultOption = 1;
  TViewingOptions Options;
  TUserDefinedFieldMgr Fields;
  std::vector<TSentLabel> Sent;
  // The drawn states set: type code, sequence number, end (0 for a bus section), state.
  std::vector<std::array<int, 4>> SwitchStates;
};

// Network 17 with its viewing options, element rows and the load-flow results of its base
// state; the catalogue gives the symbols and units of a few load-flow items.
class ResultsLoadingTest : public NetworkRowsTest {
protected:
  void SetUp() override {
    NetworkRowsTest::SetUp();
    const TDatabase db = Working();
    db.CreateTable(WorkingTableName(TNetworkTableKind::VO, Net), WorkingTableSchema(TNetworkTableKind::VO), true);
    db.CreateTable(ResultTable(), WorkingTableSchema(TNetworkTableKind::ER), true);
    WriteTestCatalogue(Root(), "60\t13001\t101\tV\n"
                               "600\t13001\t101\tkV\n"
                               "60\t13001\t102\tLongSymbol1\n" // 11 characters: dropped whole
                               "600\t13001\t102\tdeg\n"
                               "60\t13001\t301\tP#\n"
                               "600\t13001\t301\tMW\n"
                               "60\t13001\t306\tA#\n"
                               "60\t13001\t18\tMis\n");
    Window.Net = Net;
    Window.Options.DecimalPlaces = 2;
  }
  void TearDown() override {
    FreeMessageTable();
    NetworkRowsTest::TearDown();
  }
  QString ResultTable() const { return WorkingTableName(TNetworkTableKind::ER, Net, 0); }
  void Select(const std::vector<TResultItem> &items) {
    TResultSelection s;
    for (const TResultItem &i : items)
      s.Include(i.StudyKind, i.ElementKind, i.Item);
    TTable vo(Working(), WorkingTableName(TNetworkTableKind::VO, Net));
    vo.Open();
    if (vo.IsEmpty()) {
      vo.Append();
      vo.FieldByName(QStringLiteral("NETID")).SetAsInteger(Net);
      vo.FieldByName(QStringLiteral("RECTYPE")).SetAsInteger(0);
    } else {
      vo.Edit();
    }
    s.SaveToRecord(vo);
    vo.Post();
  }
  // A result row; REALVALn holds n + 0.25 unless given, so a line names the column it read.
  void Result(int tc, int seq, const TValues &values = {}) {
    TTable t(Working(), ResultTable());
    t.Open();
    t.Append();
    for (const char *key : {"NETID", "STATEID", "STUDYSEQ", "STUDYSTAGE", "PHASE", "RECTYPE"})
      t.FieldByName(QString::fromLatin1(key)).SetAsInteger(0);
    t.FieldByName(QStringLiteral("NETID")).SetAsInteger(Net);
    t.FieldByName(QStringLiteral("STUDYTYPE")).SetAsInteger(1);
    t.FieldByName(QStringLiteral("TYPECODE")).SetAsInteger(tc);
    t.FieldByName(QStringLiteral("SEQNO")).SetAsInteger(seq);
    for (int n = 1; n <= 28; ++n)
      t.FieldByName(QStringLiteral("REALVAL%1").arg(n)).SetAsFloat(n + 0.25);
    for (int n = 1; n <= 3; ++n)
      t.FieldByName(QStringLiteral("INTVAL%1").arg(n)).SetAsInteger(0);
    for (const auto &[name, value] : values)
      t.FieldByName(name).SetValue(value);
    t.Post();
  }
  void ClearResults() { Working().CreateTable(ResultTable(), WorkingTableSchema(TNetworkTableKind::ER), true); }
  // Loads every result row of the table as the diagram window does.
  void Load(int studyType = 1) {
    Window.Sent.clear();
    const auto loader = MakeResultsLoad(studyType, Window);
    if (!loader)
      return;
    TTable t(Working(), ResultTable());
    t.Open();
    t.First();
    loader->LoadResults(t);
  }
  RecordingResultsDiagram Window;
};
