#include "tests/support/SourcePaths.h"
#include "arcflash/ArcFlashFaultColl_Main.h"

#include "arcflash/ArcFlashGroundingThreshold.h"
#include "arcflash/common/ArcFlashCommonMessages.h"
#include "foundation/QelAppRegistry.h"
#include "office/foundation/qvRegistry.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"
#include "tests/support/CatalogueFixture.h"
#include "tests/support/FakeStudyWindow.h"
#include "tests/support/NetworkRowsFixture.h"
#include "tests/support/Throws.h"

#include <QtEndian>
#include <gtest/gtest.h>

namespace {


std::unique_ptr<TArcFlashGroundingThresholdColl> Thresholds() {
  auto list = std::make_unique<TArcFlashGroundingThresholdColl>(2);
  list->AddLevel(1, "LV", 0, 1);
  list->AddLevel(5, "MV", 1, 33);
  return list;
}

int32_t Int(const QByteArray &b, int at) { return qFromLittleEndian<qint32>(b.constData() + at); }
float Single(const QByteArray &b, int at) { return qFromLittleEndian<float>(b.constData() + at); }

} // namespace

// Network 17 at 50 Hz with busbars A (0.48 kV), B (13.8 kV) and C (11 kV), switchgear; a
// 0.2 kV busbar D; load-flow single-phase fault levels for A and B; a study row in SS and SR.
class ArcFlashFaultCollMainTest : public NetworkRowsTest {
protected:
  void SetUp() override {
    NetworkRowsTest::SetUp();
    FreeArcFlashCommonMessages();
    EnsureFolderExists(GetConfigurationFolder());
    WriteArcFlashCommonMessages(sourcepaths::ArcFlashMessagesTxt(),
                                GetConfigurationFolder() + QLatin1String(ArcFlashCommonMessagesTableName));
    WriteTestCatalogue(Root(), "12\t10\t2\tLow Voltage Switchgear\n");
    {
      TqvRegistry machine(pkLocalMachine, raAll);
      machine.SetCurSubKey(QString::fromLatin1(QelCompanyKey) + TKavroRegistry::ProductKeyName);
      machine.WriteString("Configuration Directory", GetConfigurationFolder());
    }
    const TDatabase db = Working();
    AddRow(WorkingTableName(TNetworkTableKind::NT, Net), {{"NETID", Net}, {"STATEID", 0}, {"RECTYPE", 2}, {"FREQ", 50}});
    Busbar(1, "A", 0.48, 32, 610);
    Busbar(2, "B", 13.8, 153, 910);
    Busbar(3, "C", 11, 153, 910);
    Busbar(4, "D", 0.2, 32, 610);
    db.CreateTable(WorkingTableName(TNetworkTableKind::ER, Net, 0), WorkingTableSchema(TNetworkTableKind::ER), true);
    for (auto [seq, kA] : {std::pair{1, 30.0}, {2, 1.5}})
      AddRow(WorkingTableName(TNetworkTableKind::ER, Net, 0),
             {{"NETID", Net}, {"STATEID", 0}, {"STUDYTYPE", 1}, {"STUDYSEQ", 0}, {"STUDYSTAGE", 0}, {"TYPECODE", 1},
              {"SEQNO", seq}, {"PHASE", 0}, {"RECTYPE", 0}, {"REALVAL13", kA}});
    db.CreateTable(SetupTable(), WorkingTableSchema(TNetworkTableKind::SS), true);
    db.CreateTable(ResultsTable(), WorkingTableSchema(TNetworkTableKind::SR), true);
    AddRow(SetupTable(), {{"NETID", Net}, {"STATEID", 0}, {"STUDYTYPE", 9}, {"STUDYSEQ", 1}, {"RECTYPE", 0}});
    AddRow(ResultsTable(),
           {{"NETID", Net}, {"STATEID", 0}, {"STUDYTYPE", 9}, {"STUDYSEQ", 1}, {"STUDYSTAGE", 0}, {"RECTYPE", 0}});
    Window = std::make_unique<TFakeStudyWindow>();
  }
  void TearDown() override {
    FreeArcFlashCommonMessages();
    FreeMessageTable();
    NetworkRowsTest::TearDown();
  }
  void Busbar(int seq, const char *name, double kV, double gap, double distance) {
    Element(1, seq,
            {{"ELEMENT_NAME", name}, {"INTVAL1", 2}, {"INTVAL2", 1}, {"REALVAL1", kV}, {"REALVAL5", distance},
             {"REALVAL6", gap}});
  }
  void AddRow(const QString &table, const std::vector<std::pair<const char *, QVariant>> &values) {
    TTable t(Working(), table);
    t.Open();
    t.Append();
    for (const auto &[name, value] : values)
      t.FieldByName(name).SetValue(value);
    t.Post();
  }
  QString SetupTable() const { return WorkingTableName(TNetworkTableKind::SS, Net, 0); }
  QString ResultsTable() const { return WorkingTableName(TNetworkTableKind::SR, Net, 0); }
  std::unique_ptr<TArcFlashFaultColl_Main> NewList() {
    return std::make_unique<TArcFlashFaultColl_Main>(Window.get(), Thresholds());
  }
  // Saves the list's set-up and results into the study rows.
  void Store(const TArcFlashFaultColl_Main &list) {
    TTable ss(Working(), SetupTable());
    ss.Open();
    ss.First();
    list.SaveToSetup(ss);
    ss.Post();
    TTable sr(Working(), ResultsTable());
    sr.Open();
    sr.First();
    list.SaveResults(sr);
    sr.Post();
  }
  std::unique_ptr<TArcFlashFaultColl_Main> Load(bool withResults = true) {
    auto list = NewList();
    TTable ss(Working(), SetupTable());
    ss.Open();
    ss.First();
    TTable sr(Working(), ResultsTable());
    sr.Open();
    sr.First();
    list->LoadFromSetup(ss, withResults ? &sr : nullptr, nullptr, nullptr);
    return list;
  }
  QByteArray Stored(const QString &table) {
    TTable t(Working(), table);
    t.Open();
    t.First();
    return t.FieldByName("EXTRADATA1").AsBytes();
  }
  void SetSetup(const char *column, const QVariant &value) {
    TTable t(Working(), SetupTable());
    t.Open();
    t.First();
    t.Edit();
    if (value.isNull())
      t.FieldByName(column).Clear();
    else
      t.FieldByName(column).SetValue(value);
    t.Post();
  }
  // A, B and C listed, each with three cleared results.
  std::unique_ptr<TArcFlashFaultColl_Main> ThreeWithResults() {
    auto list = NewList();
    list->SetBoundaryEnergyJoules(5.0);
    for (int seq : {1, 2, 3}) {
      list->AddBusbar(seq);
      TArcFlashFault_Main &f = *list->FindBySeqNo(seq);
      f.SetBoltedResult(true, false, 0.1, 30, false);
      f.SetArcingResult(true, seq == 1, 0.1, 20, false);
      f.SetReducedArcingResult(true, false, 0.1, 17, seq == 1);
    }
    return list;
  }
  std::unique_ptr<TFakeStudyWindow> Window;
};

TEST_F(ArcFlashFaultCollMainTest, AWindowIsNeeded) {
  EXPECT_EQ(ThrownMessage<EArcFlashFaultColl>([] { TArcFlashFaultColl_Main(nullptr, Thresholds()); }),
            "TArcFlashFaultColl_Main.Create: ANetWin must be assigned");
}

TEST_F(ArcFlashFaultCollMainTest, BusbarsAreListedOnceAndAboveTwoHundredAndEightVolts) {
  auto list = NewList();
  EXPECT_DOUBLE_EQ(list->NetworkFrequency(), 50);
  list->AddBusbar(2);
  list->AddBusbar(2);
  list->AddBusbar(4);  // 0.2 kV
  list->AddBusbar(99); // no such busbar
  ASSERT_EQ(list->Count(), 1);
  const TArcFlashFault_Main &b = *list->FindBySeqNo(2);
  EXPECT_EQ(b.BusbarID(), "B");
  EXPECT_EQ(b.EquipmentTypeText(), "Low Voltage Switchgear");
  EXPECT_EQ(b.EquipmentTypeShortText(), "Switchgear");
  EXPECT_EQ(b.EquipmentTypeLVText(), "LV Switchgear");
  // 1.5 kA at 13.8 kV against the 1-33 kV defaults of 1.5 and 2.5 kA: ungrounded
  EXPECT_EQ(b.GroundingCode(), Ungrounded);
  list->AddBusbar(1);
  EXPECT_EQ(list->FindBySeqNo(1)->GroundingCode(), SolidlyGrounded); // 30 kA above 2.0
  list->AddBusbar(3);
  EXPECT_EQ(list->FindBySeqNo(3)->GroundingCode(), NoGrounding); // no load-flow row
  EXPECT_EQ(list->FindBySeqNo(3)->GroundingText(), "Cannot be set: No fault level.");
  EXPECT_EQ(list->FindBySeqNo(4), nullptr);
}

TEST_F(ArcFlashFaultCollMainTest, FaultsSortByPlainTextComparison) {
  auto list = NewList();
  Busbar(10, "B10", 11, 153, 910);
  Busbar(11, "B2", 11, 153, 910);
  Busbar(12, "b1", 11, 153, 910);
  for (int seq : {11, 12, 10})
    list->AddBusbar(seq);
  ASSERT_EQ(list->Count(), 3);
  EXPECT_EQ(list->GetItem(0).BusbarID(), "B10");
  EXPECT_EQ(list->GetItem(1).BusbarID(), "B2");
  EXPECT_EQ(list->GetItem(2).BusbarID(), "b1");
  EXPECT_EQ(ThrownMessage<EArcFlashFaultColl>([&] { list->GetItem(3); }),
            "TArcFlashFaultColl.CheckItemIndex: invalid item index [3].");
  list->Delete(0);
  EXPECT_EQ(list->FindBySeqNo(10), nullptr);
}

// Many busbars at once list as they would one by one: sorted by plain comparison, each
// sequence number and each busbar ID once (the first given keeps a shared ID, one listed
// before keeps it against the batch), none below 0.208 kV or without a row.
TEST_F(ArcFlashFaultCollMainTest, ManyBusbarsAtOnceListAsOneByOne) {
  Busbar(20, "A", 11, 153, 910);
  Busbar(21, "B10", 11, 153, 910);
  Busbar(22, "B2", 11, 153, 910);
  struct TCase {
    std::vector<int32_t> Before, Batch;
    QStringList IDs;
    std::vector<std::pair<int32_t, const char *>> Found; // nullptr: not listed
  };
  const TCase cases[] = {
      {{}, {22, 21, 2, 2, 4, 99, 1, 20}, {"A", "B", "B10", "B2"}, {{1, "A"}, {20, nullptr}, {4, nullptr}, {22, "B2"}}},
      {{20}, {1, 3, 20}, {"A", "C"}, {{20, "A"}, {1, nullptr}, {3, "C"}}},
      {{2}, {21, 2}, {"B", "B10"}, {{2, "B"}, {21, "B10"}}},
      {{3}, {}, {"C"}, {{3, "C"}}},
  };
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.IDs.join(','));
    auto list = NewList();
    for (const int32_t seq : c.Before)
      list->AddBusbar(seq);
    list->AddBusbars(c.Batch);
    QStringList ids;
    for (int k = 0; k < list->Count(); ++k)
      ids << list->GetItem(k).BusbarID();
    EXPECT_EQ(ids, c.IDs);
    for (const auto &[seq, id] : c.Found) {
      const TArcFlashFault_Main *fault = list->FindBySeqNo(seq);
      EXPECT_EQ(fault ? fault->BusbarID() : QString(), id ? QString(id) : QString()) << seq;
    }
  }
}

// A pass over many busbars reads each table whole: every busbar gets the values a search for
// it alone gives, whatever the other rows of the tables (another record or phase of the
// busbar, another study's levels, a missing gap or level).
TEST_F(ArcFlashFaultCollMainTest, APassOverManyBusbarsReadsThemAsOneByOne) {
  std::vector<int32_t> seqNos{99, 4};
  for (int32_t seq = 100; seq < 180; ++seq) {
    seqNos.push_back(seq);
    Element(1, seq,
            {{"ELEMENT_NAME", QStringLiteral("N%1").arg(seq)}, {"DESCRIPTION", QStringLiteral("d%1").arg(seq % 7)},
             {"INTVAL1", seq % 5}, {"INTVAL2", seq % 2}, {"REALVAL1", seq % 3 ? 0.48 : 13.8},
             {"REALVAL5", 400 + seq}, {"REALVAL6", seq % 4 ? QVariant(20 + seq % 9) : QVariant()}});
    if (seq % 6 == 0)
      Element(1, seq, {{"RECTYPE", 1}, {"ELEMENT_NAME", "other record"}, {"REALVAL1", 33}}, false);
    for (auto [type, stage] : {std::pair{1, 0}, {1, 1}, {2, 0}})
      if (seq % 3 != 0 || type != 1 || stage != 0)
        AddRow(WorkingTableName(TNetworkTableKind::ER, Net, 0),
               {{"NETID", Net}, {"STATEID", 0}, {"STUDYTYPE", type}, {"STUDYSEQ", 0}, {"STUDYSTAGE", stage},
                {"TYPECODE", 1}, {"SEQNO", seq}, {"PHASE", 0}, {"RECTYPE", 0},
                {"REALVAL13", type == 1 && stage == 0 ? 0.2 * (seq % 20) : 99.0}});
  }
  auto many = NewList();
  many->AddBusbars(seqNos);
  many->RefreshGrounding();
  auto single = NewList();
  for (const int32_t seq : seqNos)
    single->AddBusbar(seq);
  ASSERT_EQ(many->Count(), single->Count());
  ASSERT_GT(many->Count(), 70);
  for (const int32_t seq : seqNos) {
    SCOPED_TRACE(seq);
    const TArcFlashFault_Main *a = many->FindBySeqNo(seq), *b = single->FindBySeqNo(seq);
    ASSERT_EQ(a == nullptr, b == nullptr);
    if (!a)
      continue;
    EXPECT_EQ(a->BusbarID(), b->BusbarID());
    EXPECT_EQ(a->Description(), b->Description());
    EXPECT_EQ(a->EquipmentType(), b->EquipmentType());
    EXPECT_EQ(a->LimitedApproachOption(), b->LimitedApproachOption());
    EXPECT_EQ(a->RatedKV(), b->RatedKV());
    EXPECT_EQ(a->Gap().Mm, b->Gap().Mm);
    EXPECT_EQ(a->WorkingDistance().Mm, b->WorkingDistance().Mm);
    EXPECT_EQ(a->GroundingCode(), b->GroundingCode());
  }
}

// The tables a pass holds open read the rows written since the pass before.
TEST_F(ArcFlashFaultCollMainTest, APassReadsRowsWrittenSinceTheOneBefore) {
  auto list = NewList();
  list->AddBusbars({1, 3});
  EXPECT_EQ(list->FindBySeqNo(3)->GroundingCode(), NoGrounding);
  Busbar(30, "E", 13.8, 153, 910);
  AddRow(WorkingTableName(TNetworkTableKind::ER, Net, 0),
         {{"NETID", Net}, {"STATEID", 0}, {"STUDYTYPE", 1}, {"STUDYSEQ", 0}, {"STUDYSTAGE", 0}, {"TYPECODE", 1},
          {"SEQNO", 3}, {"PHASE", 0}, {"RECTYPE", 0}, {"REALVAL13", 30.0}});
  list->RefreshGrounding();
  EXPECT_EQ(list->FindBySeqNo(3)->GroundingCode(), SolidlyGrounded);
  list->AddBusbars({30});
  ASSERT_NE(list->FindBySeqNo(30), nullptr);
  EXPECT_EQ(list->Count(), 3);
}

// The location blob, byte by byte: the count, the sequence numbers in list order, then the
// thresholds (count and 44-byte entries).
TEST_F(ArcFlashFaultCollMainTest, SetUpRoundTrips) {
  auto list = ThreeWithResults();
  list->SetIncludeMotors(false);
  list->SetDisconnectShunts(true);
  list->SetReactanceOption(3);
  list->SetApplyReactanceOptionToSimpleModel(true);
  list->SetEmployMaxClearanceTime(true);
  list->SetMaxClearanceTime(1.5);
  list->SetEdition(2);
  list->SetBoundaryEnergyJoules(6.0);
  list->GroundingThresholds().SetThresholds(1, 1.75, 3.5);
  Store(*list);
  const QByteArray blob = Stored(SetupTable());
  ASSERT_EQ(blob.size(), 4 + 3 * 4 + 4 + 2 * 44);
  EXPECT_EQ(Int(blob, 0), 3);
  EXPECT_EQ(Int(blob, 4), 1);
  EXPECT_EQ(Int(blob, 8), 2);
  EXPECT_EQ(Int(blob, 12), 3);
  EXPECT_EQ(Int(blob, 16), 2);
  EXPECT_FLOAT_EQ(Single(blob, 20 + 44 + 28), 1.75f);

  auto loaded = Load(false);
  EXPECT_FALSE(loaded->IncludeMotors());
  EXPECT_TRUE(loaded->DisconnectShunts());
  EXPECT_EQ(loaded->ReactanceOption(), 3);
  EXPECT_TRUE(loaded->ApplyReactanceOptionToSimpleModel());
  EXPECT_TRUE(loaded->EmployMaxClearanceTime());
  EXPECT_DOUBLE_EQ(loaded->MaxClearanceTime(), 1.5);
  EXPECT_EQ(loaded->Edition(), 2);
  EXPECT_DOUBLE_EQ(loaded->BoundaryEnergy().Joules, 6.0);
  EXPECT_FLOAT_EQ(loaded->GroundingThresholds().GetItem(1).Threshold1, 1.75f);
  ASSERT_EQ(loaded->Count(), 3);
  for (int seq : {1, 2, 3})
    EXPECT_NE(loaded->FindBySeqNo(seq), nullptr) << seq;
  // Each busbar's grounding follows from its load-flow level and the stored thresholds.
  EXPECT_EQ(loaded->FindBySeqNo(1)->GroundingCode(), SolidlyGrounded);
  EXPECT_EQ(loaded->FindBySeqNo(3)->GroundingCode(), NoGrounding);
  // Saved again, the set-up is the same bytes.
  Store(*loaded);
  EXPECT_EQ(Stored(SetupTable()), blob);
}

TEST_F(ArcFlashFaultCollMainTest, OlderSetUpValues) {
  Store(*ThreeWithResults());
  struct Case {
    QVariant maxTime, edition;
    double expectedTime;
    int expectedEdition;
  } cases[] = {{QVariant(), 0, 2.0, 1}, {0.0, 3, 2.0, 3}, {0.00005, 2, 2.0, 2}, {1.2, 1, 1.2, 1}};
  for (const Case &c : cases) {
    SetSetup("REALVAL2", c.maxTime);
    SetSetup("INTVAL6", c.edition);
    auto list = Load(false);
    EXPECT_NEAR(list->MaxClearanceTime(), c.expectedTime, 1e-6) << c.maxTime.toString().toStdString();
    EXPECT_EQ(list->Edition(), c.expectedEdition);
  }
}

// 40 bytes a location: the sequence number and three 12-byte results, each the cleared,
// current-changed and device marks, a zero pad byte, the current and the calculated time.
TEST_F(ArcFlashFaultCollMainTest, ResultsRecordsAreFortyBytes) {
  auto list = ThreeWithResults();
  list->SetEmployMaxClearanceTime(true);
  list->FindBySeqNo(1)->SetArcingResult(true, true, 3.1, 20, false);
  Store(*list);
  const QByteArray blob = Stored(ResultsTable());
  ASSERT_EQ(blob.size(), 3 * 40);
  EXPECT_EQ(Int(blob, 0), 1);
  const QByteArray arcing = blob.mid(16, 12);
  EXPECT_EQ(arcing.left(4), QByteArray("\x01\x01\x00\x00", 4));
  EXPECT_FLOAT_EQ(Single(arcing, 4), 20.0f);
  EXPECT_FLOAT_EQ(Single(arcing, 8), 3.1f); // the calculated time, not the capped one
  EXPECT_EQ(blob.mid(28, 4), QByteArray("\x01\x00\x01\x00", 4));
  EXPECT_EQ(Int(blob, 40), 2);
  EXPECT_EQ(Int(blob, 80), 3);
}

// A busbar de-energised since the run costs only its own results: every record is given to
// the listed fault of its sequence number.
TEST_F(ArcFlashFaultCollMainTest, ADeenergisedBusbarLeavesTheOthersTheirResults) {
  Store(*ThreeWithResults());
  for (int gone : {2, 3}) {
    Window->Deenergised = {{1, gone}};
    Window->Shown = false;
    Window->ShownWhenAsked.clear();
    auto list = Load();
    ASSERT_EQ(list->Count(), 2) << gone;
    EXPECT_EQ(list->FindBySeqNo(gone), nullptr);
    for (int seq : {1, 2, 3}) {
      if (seq == gone)
        continue;
      const TArcFlashFault_Main &f = *list->FindBySeqNo(seq);
      EXPECT_FALSE(f.IncidentEnergy().JText.isEmpty()) << seq;
      EXPECT_NE(f.IncidentEnergy().JText, "FNC") << seq;
      EXPECT_DOUBLE_EQ(f.ArcingResult().FaultCurrent, 20) << seq;
    }
    // A's marks come back as they were stored.
    EXPECT_EQ(list->FindBySeqNo(1)->ArcingResult().FaultCurrentText, "20.0 *");
    EXPECT_EQ(list->FindBySeqNo(1)->ReducedArcingResult().FaultCurrentText, "17.0 #");
    EXPECT_EQ(Window->ShownWhenAsked, std::vector<bool>(3, true));
    EXPECT_FALSE(Window->Shown); // the display is back as it was
  }
}

TEST_F(ArcFlashFaultCollMainTest, CappedTimesAreNoticedOnLoading) {
  auto list = ThreeWithResults();
  list->SetEmployMaxClearanceTime(true);
  Store(*list);
  EXPECT_FALSE(Load()->AnyTimeCapped());
  list->FindBySeqNo(3)->SetArcingResult(true, false, 3.1, 20, false);
  Store(*list);
  EXPECT_TRUE(Load()->AnyTimeCapped());
}

TEST_F(ArcFlashFaultCollMainTest, AnEmptySetUpLoadsNothing) {
  auto list = Load();
  EXPECT_EQ(list->Count(), 0);
  EXPECT_EQ(list->Edition(), 1);
  EXPECT_DOUBLE_EQ(list->MaxClearanceTime(), 2.0);
}
