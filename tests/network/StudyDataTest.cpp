#include "netdb/core/NetworkTableSet.h"
#include "network/StudyData.h"

#include "foundation/BlobRoutines.h"
#include "foundation/MessageTable.h"
#include "foundation/Utils.h"
#include "harmonics/core/HarmonicData.h"
#include "tests/support/FakeStudyWindow.h"
#include "tests/support/NetworkRowsFixture.h"
#include "tests/support/Throws.h"

#include <QFile>

#include <cstring>

#include <set>

namespace {

QByteArray Ints(std::initializer_list<int32_t> values) {
  QByteArray blob;
  for (int32_t v : values)
    WriteIntegerToBlob(blob, v, int(blob.size()));
  return blob;
}

QByteArray Single(float v) {
  QByteArray b;
  WriteSingleToBlob(b, v, 0);
  return b;
}

struct TSource {
  int32_t TypeCode, SeqNo;
  float Setting;
  int32_t Harmonics, Library, KeyCode;
  bool Scale;
  float Value;
};

QByteArray CurrentEntry(const TSource &s) {
  return Ints({s.TypeCode, s.SeqNo}) + Single(s.Setting) + Ints({s.Harmonics, s.Library, s.KeyCode}) +
         QByteArray(1, char(s.Scale)) + QByteArray(3, '\0') + Single(s.Value);
}

QByteArray Fixed(const QByteArray &text, int width) { return text + QByteArray(width - text.size(), '\0'); }

QByteArray OlderEntry(const TSource &s, const QByteArray &keyName, const QByteArray &description) {
  QByteArray e = Ints({s.TypeCode, s.SeqNo}) + Fixed(keyName, 12) + Fixed(description, 40) + Ints({1}) + Single(2.5f) +
                 Single(s.Setting) + Ints({s.Harmonics});
  for (int k = 0; k < s.Harmonics; ++k)
    e += Single(float(k + 2)) + Single(0.1f) + Single(0);
  return e + Ints({s.Library, s.KeyCode}) + QByteArray(1, char(s.Scale)) + Single(s.Value);
}

QByteArray SpectrumCI(std::initializer_list<float> harmonics) {
  QByteArray blob = Ints({int32_t(harmonics.size())});
  for (float h : harmonics)
    blob += Single(h) + Single(1 / h) + Single(0);
  return blob;
}

TTransientChangeRec Event(float time, int typeCode, int kind, int seqNo, const char *caption = "") {
  TTransientChangeRec e;
  e.SetTime(time);
  e.SetTypeCode(typeCode);
  e.SetKind(kind);
  e.SetSeqNo(seqNo);
  e.SetCaption(caption);
  return e;
}


} // namespace

// Network 17, data state 0, with its library "RELAYS", a study set-up row and the catalogue
// texts the lists show.
class StudyDataTest : public NetworkRowsTest {
protected:
  void SetUp() override {
    NetworkRowsTest::SetUp();
    CreateLib("RELAYS", NetDBFolder());
    const TDatabase db = Working();
    db.CreateTable(SetupTable(), WorkingTableSchema(TNetworkTableKind::SS), true);
    db.CreateTable(WorkingTableName(TNetworkTableKind::ER, Net, 0), WorkingTableSchema(TNetworkTableKind::ER), true);
    AddRow(SetupTable(), {{"NETID", Net}, {"STATEID", 0}, {"STUDYTYPE", 3}, {"STUDYSEQ", 1}, {"RECTYPE", 0}});
    QFile source(Root() + "/messages.txt");
    ASSERT_TRUE(source.open(QIODevice::WriteOnly));
    source.write("5\t8026\t83\tRead the sources again with the latest keys?\n"
                 "5\t8030\t20\tRead the busbars again with the latest keys?\n");
    source.close();
    FreeMessageTable();
    EnsureFolderExists(GetConfigurationFolder());
    WriteMessageCatalogue(Root() + "/messages.txt", GetConfigurationFolder() + "messages.db");
  }
  void TearDown() override {
    Setup.reset();
    FreeMessageTable();
    NetworkRowsTest::TearDown();
  }
  QString SetupTable() const { return WorkingTableName(TNetworkTableKind::SS, Net, 0); }
  void AddRow(const QString &table, const std::vector<std::pair<const char *, QVariant>> &values) {
    TTable t(Working(), table);
    t.Open();
    t.Append();
    for (const auto &[name, value] : values)
      t.FieldByName(name).SetValue(value);
    t.Post();
  }
  // The study row, open and current.
  TTable &Row() {
    if (!Setup) {
      Setup = std::make_unique<TTable>(Working(), SetupTable());
      Setup->Open();
    }
    Setup->First();
    return *Setup;
  }
  void SetRow(const char *countColumn, int count, const char *blobColumn, const QByteArray &blob) {
    TTable &t = Row();
    t.Edit();
    if (countColumn)
      t.FieldByName(countColumn).SetAsInteger(count);
    t.FieldByName(blobColumn).SetAsBytes(blob);
    t.Post();
  }
  QByteArray Blob(const char *column) { return Row().FieldByName(column).AsBytes(); }
  template <class TList> void Save(const TList &list) {
    TTable &t = Row();
    t.Edit();
    list.SaveToRecord(t);
    t.Post();
  }
  // A harmonic key of the library with its data row of one version.
  void HarmonicKey(int id, int currentVersion, int dataVersion, int subclass, const QByteArray &spectrum,
                   const TValues &values = {}) {
    AddKey(NetDBFolder(), "RELAYS", id, QStringLiteral("HK%1").arg(id), tcHarmonicData, subclass, currentVersion,
           QStringLiteral("Key %1").arg(id));
    TValues v = values;
    v["EXTRADATA1"] = spectrum;
    AddData(NetDBFolder(), "RELAYS", id, dataVersion, 0, tcHarmonicData, subclass, v);
  }
  std::unique_ptr<TTable> Setup;
};

// ---- Injection sources --------------------------------------------------------------------

TEST_F(StudyDataTest, InjectionBlobLayoutFollowsItsSizeAndTheCount) {
  const TSource sources[] = {{8, 2, 1.5f, 3, 1, TqvLibCode::Make(5, 1), true, 20},
                             {7, 1, 0.5f, 0, 2, TqvLibCode::Make(6, 2), false, 0},
                             {9, 4, 1, 7, 1, TqvLibCode::Make(9, 1), false, -3.25f}};
  QByteArray blob;
  for (const TSource &s : sources)
    blob += CurrentEntry(s);
  ASSERT_EQ(blob.size(), 96);

  SetRow("INTVAL2", 3, "EXTRADATA1", blob);
  TInjSrcColl list;
  list.LoadFromRecord(Row(), true);
  ASSERT_EQ(list.Count(), 3);
  const TInjSourceRec &first = list.GetItem(0); // type code 7 sorts first
  EXPECT_EQ(first.TypeCode, 7);
  EXPECT_EQ(first.SeqNo, 1);
  EXPECT_FLOAT_EQ(first.Setting, 0.5f);
  EXPECT_EQ(first.LibraryNumber, 2);
  EXPECT_EQ(first.KeyCode, TqvLibCode::Make(6, 2));
  EXPECT_TRUE(list.GetItem(1).ScaleByFundamental);
  EXPECT_FLOAT_EQ(list.GetItem(1).Value, 20);
  EXPECT_EQ(list.GetItem(2).HarmonicCount, 7);

  // Saved in list order, entry for entry the bytes that were read.
  Save(list);
  EXPECT_EQ(Blob("EXTRADATA1"), CurrentEntry(sources[1]) + CurrentEntry(sources[0]) + CurrentEntry(sources[2]));

  // The same blob with a count of 2 is taken for the older layout, which 96 bytes cannot hold.
  SetRow("INTVAL2", 2, "EXTRADATA1", blob);
  EXPECT_THROW(list.LoadFromRecord(Row(), true), EStudyData);
  EXPECT_EQ(list.Count(), 0);
}

TEST_F(StudyDataTest, OlderInjectionLayoutIsReadAndSavedInTheCurrentOne) {
  const TSource a{8, 2, 1.5f, 2, 1, TqvLibCode::Make(5, 1), true, 20};
  const TSource b{7, 1, 0.5f, 0, 2, TqvLibCode::Make(6, 2), false, 4};
  SetRow("INTVAL2", 2, "EXTRADATA1", OlderEntry(a, "TRAFO", "Six pulse") + OlderEntry(b, "VSD", ""));
  TInjSrcColl list;
  list.LoadFromRecord(Row(), false);
  ASSERT_EQ(list.Count(), 2);
  const TInjSourceRec &s = list.GetItem(1);
  EXPECT_EQ(s.KeyName, "TRAFO");
  EXPECT_EQ(s.Description, "Six pulse");
  EXPECT_EQ(s.FormFlag, 1);
  EXPECT_FLOAT_EQ(s.BaseValue, 2.5f);
  EXPECT_EQ(s.HarmonicCount, 2);
  EXPECT_TRUE(s.Spectrum.isEmpty()); // the stored harmonics are never used
  Save(list);
  EXPECT_EQ(Blob("EXTRADATA1"), CurrentEntry(b) + CurrentEntry(a));
}

TEST_F(StudyDataTest, DamagedInjectionBlobIsRefused) {
  const TSource s{8, 2, 1, 2, 1, 1, false, 0};
  const QByteArray older = OlderEntry(s, "K", "D");
  const struct {
    const char *Name;
    int Count;
    QByteArray Blob;
  } cases[] = {
      {"negative count", -1, QByteArray()},
      {"count beyond the entries", 3, older + older},
      {"cut entry", 1, older.chopped(1)},
      {"harmonics beyond the blob", 1, OlderEntry({8, 2, 1, 100000, 1, 1, false, 0}, "K", "D").left(200)},
      {"count of a current blob too large", 4, CurrentEntry(s) + QByteArray(60, '\0')},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Name);
    SetRow("INTVAL2", c.Count, "EXTRADATA1", c.Blob);
    TInjSrcColl list;
    list.AddSource(1, 1, false, 0, 0, 0, 1);
    EXPECT_THROW(list.LoadFromRecord(Row(), false), EStudyData);
    EXPECT_EQ(list.Count(), 0);
  }
}

TEST_F(StudyDataTest, SourcesAreKeptOncePerElementInOrder) {
  TInjSrcColl list;
  EXPECT_NE(list.AddSource(8, 2, false, 0, 0, 0, 1), nullptr);
  EXPECT_NE(list.AddSource(7, 5, false, 0, 0, 0, 1), nullptr);
  EXPECT_NE(list.AddSource(8, 1, false, 0, 0, 0, 1), nullptr);
  EXPECT_EQ(list.AddSource(7, 5, true, 1, 1, 1, 2), nullptr);
  ASSERT_EQ(list.Count(), 3);
  EXPECT_EQ(std::make_pair(list.GetItem(0).TypeCode, list.GetItem(0).SeqNo), std::make_pair(7, 5));
  EXPECT_EQ(std::make_pair(list.GetItem(2).TypeCode, list.GetItem(2).SeqNo), std::make_pair(8, 2));
  EXPECT_TRUE(list.Contains(8, 1));
  list.RemoveSource(8, 1);
  EXPECT_FALSE(list.Contains(8, 1));
  list.RemoveSource(8, 9); // not listed
  EXPECT_EQ(list.Count(), 2);
  EXPECT_EQ(ThrownMessage<EInjSrcColl>([&] { list.GetItem(2); }), "CheckIndex: Invalid index  (2).");
  EXPECT_THROW(list.DeleteItem(-1), EInjSrcColl);
}

TEST_F(StudyDataTest, WindowKeepsEnergisedSourcesWithTheirKeyData) {
  Element(tcInductionMachine, 1, {{"ELEMENT_NAME", "Compressor Motor 1"}, {"INTVAL1", 1}});
  Element(tcInductionMachine, 2);
  HarmonicKey(5, 1, 1, 0, SpectrumCI({7, 5}), {{"INTVAL1", 0}, {"REALVAL1", 2.5}});
  AddRow(WorkingTableName(TNetworkTableKind::ER, Net, 0), {{"NETID", Net}, {"STATEID", 0}, {"STUDYTYPE", 1}, {"STUDYSEQ", 1},
                                            {"STUDYSTAGE", 0}, {"TYPECODE", 7}, {"SEQNO", 1}, {"PHASE", 0},
                                            {"RECTYPE", 0}, {"REALVAL5", 0.125}});
  const int32_t key = TqvLibCode::Make(5, 1);
  SetRow("INTVAL2", 3, "EXTRADATA1",
         CurrentEntry({7, 1, 1, 0, 1, key, true, 0}) + CurrentEntry({7, 2, 1, 0, 1, key, false, 0}) +
             CurrentEntry({9, 3, 1, 0, 1, key, false, 0}));
  TFakeStudyWindow window;
  window.Deenergised = {{7, 2}};
  TInjSrcColl list(window);
  list.LoadFromRecord(Row(), true);

  ASSERT_EQ(list.Count(), 1); // 7/2 is de-energised, 9/3 has no row
  const TInjSourceRec &s = list.GetItem(0);
  EXPECT_EQ(s.Name, "Compressor M");
  EXPECT_EQ(s.ElementKind, ElementTypeName(tcInductionMachine, 1));
  EXPECT_TRUE(s.KeyFound);
  EXPECT_EQ(s.KeyName, "HK5");
  EXPECT_EQ(s.Description, "Key 5");
  EXPECT_EQ(s.FormFlag, 1);
  EXPECT_FLOAT_EQ(s.BaseValue, 2.5f);
  EXPECT_EQ(s.HarmonicCount, 2);
  EXPECT_EQ(s.Spectrum, SpectrumCI({5, 7}).mid(4)); // in harmonic order
  EXPECT_FLOAT_EQ(s.Value, 125);                    // 0.125 kA
  EXPECT_TRUE(Boxes.Texts().empty());
  // Isolated areas were shown while the sources were checked, and put back afterwards.
  EXPECT_EQ(window.ShownWhenAsked, (std::vector<bool>{true, true}));
  EXPECT_FALSE(window.Shown);
}

TEST_F(StudyDataTest, MissingKeyIsReadWithTheLatestVersionWhenTheUserAgrees) {
  Element(tcInductionMachine, 1);
  HarmonicKey(5, 3, 3, 0, SpectrumCI({5}));
  const int32_t stored = TqvLibCode::Make(5, 1); // version 1 is gone
  SetRow("INTVAL2", 1, "EXTRADATA1", CurrentEntry({7, 1, 1, 4, 1, stored, false, 0}));
  const struct {
    TMessageButton Answer;
    bool Found;
    int32_t KeyCode;
  } cases[] = {{mbNo, false, stored}, {mbYes, true, TqvLibCode::Make(5, 3)}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Found);
    TFakeStudyWindow window;
    TInjSrcColl list(window);
    Boxes.Clear();
    Boxes.QueueAnswer(c.Answer);
    list.LoadFromRecord(Row(), true);
    ASSERT_EQ(Boxes.Texts().size(), 1u);
    EXPECT_EQ(Boxes.Texts()[0], "Read the sources again with the latest keys?");
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.GetItem(0).KeyFound, c.Found);
    EXPECT_EQ(list.GetItem(0).KeyCode, c.KeyCode);
  }
}

// ---- Waveform selections -------------------------------------------------------------------

TEST(WaveformSelection, ReadsTheStoredPairsAndRefusesACountTheBlobCannotHold) {
  const std::vector<TWaveformElement> picked{{1, 4}, {301, 2}, {42, 7}};
  const QByteArray stored = WriteWaveformSelection(picked);
  EXPECT_EQ(stored, Ints({3, 1, 4, 301, 2, 42, 7}));
  EXPECT_EQ(ReadWaveformSelection(stored), picked);
  const struct {
    const char *Name;
    QByteArray Blob;
    bool Refused;
  } cases[] = {
      {"no blob", QByteArray(), false},
      {"a count alone", Ints({2}), false},
      {"a count of none", Ints({0, 1, 1}), false},
      {"a count beyond the pairs", Ints({3, 1, 4, 2, 5}), true},
      {"a negative count", Ints({-1, 1, 4}), true},
      {"a cut pair", Ints({1, 1}) + QByteArray(2, '\0'), true},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Name);
    if (c.Refused)
      EXPECT_THROW(ReadWaveformSelection(c.Blob), EStudyData);
    else
      EXPECT_TRUE(ReadWaveformSelection(c.Blob).empty());
  }
}

// ---- Transient change events ----------------------------------------------------------------

TEST_F(StudyDataTest, ChangeEventsAreOrderedByTimeThenTypeCodeKindAndNumber) {
  TTransientChangeColl events;
  const TTransientChangeRec added[] = {
      Event(1.0f, 8, 2, 1), Event(0.5f, 6, 0, 3), Event(1.0f, 7, 1, 9), Event(1.0f, 7, 0, 9),
      Event(1.0f, 7, 1, 2), Event(0.0f, 1, 0, 1), Event(2.0f, 1, 1, 1),
  };
  for (const auto &e : added)
    events.Add(e);
  const std::tuple<float, int, int, int> expected[] = {
      {0.0f, 1, 0, 1}, {0.5f, 6, 0, 3}, {1.0f, 7, 0, 9}, {1.0f, 7, 1, 2}, {1.0f, 7, 1, 9}, {1.0f, 8, 2, 1}, {2.0f, 1, 1, 1},
  };
  ASSERT_EQ(events.Count(), int(std::size(expected)));
  for (int i = 0; i < events.Count(); ++i) {
    const TTransientChangeRec e = *events.GetItem(i);
    EXPECT_EQ(std::make_tuple(e.Time(), e.TypeCode(), e.Kind(), e.SeqNo()), expected[i]) << i;
  }
  EXPECT_FALSE(events.GetItem(7).has_value());
  EXPECT_FALSE(events.GetItem(-1).has_value());
  events.DeleteItem(99);
  events.DeleteItem(0);
  EXPECT_EQ(events.Count(), 6);
}

TEST_F(StudyDataTest, ChangeEventsRoundTripByteForByte) {
  TTransientChangeColl events;
  events.Add(Event(0.2f, 6, 1, 4, "Open"));
  events.Add(Event(0.1f, 1, 0, 2, "Fault"));
  events.Add(Event(0.2f, 6, 1, 4, "Open again")); // equal keys keep the order they came in
  Save(events);
  EXPECT_EQ(Row().FieldByName("INTVAL7").AsInteger(), 3);
  const QByteArray blob = Blob("EXTRADATA1");
  ASSERT_EQ(blob.size(), 3 * 198);
  EXPECT_EQ(blob.mid(198 + 158, 4), "Open");

  TTransientChangeColl loaded;
  loaded.LoadFromRecord(Row());
  ASSERT_EQ(loaded.Count(), 3);
  EXPECT_EQ(loaded.GetItem(2)->Caption(), "Open again");
  Save(loaded);
  EXPECT_EQ(Blob("EXTRADATA1"), blob);

  loaded.Clear();
  Save(loaded);
  EXPECT_EQ(Row().FieldByName("INTVAL7").AsInteger(), 0);
  EXPECT_TRUE(Blob("EXTRADATA1").isEmpty());
}

TEST_F(StudyDataTest, ChangeEventCountBeyondTheBlobIsRefused) {
  SetRow("INTVAL7", 3, "EXTRADATA1", Event(0, 1, 0, 1).ToBytes() + Event(1, 1, 1, 1).ToBytes());
  TTransientChangeColl events;
  events.Add(Event(5, 1, 0, 1));
  EXPECT_THROW(events.LoadFromRecord(Row()), EStudyData);
  EXPECT_EQ(events.Count(), 0);
}

// ---- Transient plots -----------------------------------------------------------------------------

TEST_F(StudyDataTest, PlotsAreOrderedByTypeCodeThenNameWithoutCaseThenQuantity) {
  TTransientPlotColl plots;
  plots.AddPlot(8, 2, 3, "gen", "Speed", 0, 1);
  plots.AddPlot(8, 1, 1, "GEN", "Angle", 0, 1);
  plots.AddPlot(1, 5, 2, "Zed", "Voltage", 0, 1);
  plots.AddPlot(8, 3, 2, "Alpha", "Power", 0, 1);
  plots.AddPlot(8, 2, 2, "Gen", "Torque", 0, 1);
  const std::tuple<int, const char *, int> expected[] = {
      {1, "Zed", 2}, {8, "Alpha", 2}, {8, "GEN", 1}, {8, "Gen", 2}, {8, "gen", 3}};
  ASSERT_EQ(plots.Count(), int(std::size(expected)));
  for (int i = 0; i < plots.Count(); ++i) {
    const TTransientPlotRec p = *plots.GetItem(i);
    EXPECT_EQ(std::make_tuple(p.TypeCode, p.ElementName.toStdString(), p.QuantityCode),
              std::make_tuple(std::get<0>(expected[i]), std::string(std::get<1>(expected[i])), std::get<2>(expected[i])))
        << i;
  }
  EXPECT_FALSE(plots.GetItem(5).has_value());
}

TEST_F(StudyDataTest, PlotsKeepTheirBytesAndReadBackWithoutTheEnginesMapping) {
  TTransientPlotColl plots;
  const QString longName(45, QLatin1Char('q'));
  plots.AddPlot(7, 4, 1002, "Motor with a long name", longName, -1.5f, 2.5f);
  plots.SetOffsetAndMultiplier(0, 0.25f, 4.0f);
  Save(plots);
  EXPECT_EQ(Row().FieldByName("INTVAL6").AsInteger(), 1);
  const QByteArray blob = Blob("EXTRADATA1");
  ASSERT_EQ(blob.size(), 82);
  // S12 at 8 (length byte, then the name cut at 12), S40 at 25.
  EXPECT_EQ(uint8_t(blob[8]), 12);
  EXPECT_EQ(blob.mid(9, 12), "Motor with a");
  EXPECT_EQ(uint8_t(blob[25]), 40);
  EXPECT_EQ(blob.mid(26, 40), QByteArray(40, 'q'));
  const auto at = [&](int offset) {
    float v;
    std::memcpy(&v, blob.constData() + offset, 4);
    return v;
  };
  EXPECT_EQ(at(66), 2.5f);
  EXPECT_EQ(at(70), -1.5f);
  EXPECT_EQ(at(74), 0.25f);
  EXPECT_EQ(at(78), 4.0f);

  TTransientPlotColl loaded;
  loaded.LoadFromRecord(Row());
  ASSERT_EQ(loaded.Count(), 1);
  const TTransientPlotRec p = *loaded.GetItem(0);
  EXPECT_EQ(std::make_tuple(p.SeqNo, p.TypeCode, p.QuantityCode), std::make_tuple(4, 7, 1002));
  EXPECT_EQ(p.QuantityName, QString(40, QLatin1Char('q')));
  EXPECT_EQ(std::make_tuple(p.RangeMin, p.RangeMax, p.Offset, p.Multiplier), std::make_tuple(-1.5f, 2.5f, 0.0f, 0.0f));
}

// ---- G5/4 assessment busbars ------------------------------------------------------------------

TEST_F(StudyDataTest, G54BusbarsRoundTripAndSaveSetsVersion13) {
  const QByteArray blob = Ints({3, 4, 1, TqvLibCode::Make(7, 1), 2, 2, TqvLibCode::Make(8, 3), 9, 1, 0});
  SetRow(nullptr, 0, "EXTRADATA2", blob);
  TG54AssessBusbarColl list;
  list.LoadFromRecord(Row());
  ASSERT_EQ(list.Count(), 3);
  EXPECT_EQ(list.IndexOfBusbar(2), 1);
  EXPECT_EQ(list.IndexOfBusbar(5), -1);
  EXPECT_EQ(list.GetItem(1)->KeyCode, TqvLibCode::Make(8, 3));
  EXPECT_EQ(list.Description(), "G5/4 Assessment Busbars");
  Save(list);
  EXPECT_EQ(Blob("EXTRADATA2"), blob);
  EXPECT_EQ(Row().FieldByName("VERSION").AsFloat(), 13);

  TG54AssessBusbarColl empty;
  SetRow(nullptr, 0, "EXTRADATA2", QByteArray());
  TTable &row = Row();
  row.Edit();
  row.FieldByName("VERSION").SetAsFloat(1);
  row.Post();
  empty.LoadFromRecord(Row());
  EXPECT_EQ(empty.Count(), 0);
  Save(empty);
  EXPECT_EQ(Blob("EXTRADATA2"), Ints({0}));
  EXPECT_EQ(Row().FieldByName("VERSION").AsFloat(), 13);
}

TEST_F(StudyDataTest, G54CountBeyondTheBlobIsRefused) {
  const struct {
    const char *Name;
    QByteArray Blob;
  } cases[] = {{"count beyond the entries", Ints({2, 4, 1, 1})},
               {"negative count", Ints({-1})},
               {"cut entry", Ints({1, 4, 1, 1}).chopped(1)}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Name);
    SetRow(nullptr, 0, "EXTRADATA2", c.Blob);
    TG54AssessBusbarColl list;
    EXPECT_THROW(list.LoadFromRecord(Row()), EStudyData);
    EXPECT_EQ(list.Count(), 0);
  }
}

TEST_F(StudyDataTest, G54BusbarsOfTheStateTakeTheirKeyData) {
  Element(tcBusbar, 4, {{"ELEMENT_NAME", "Main 11kV"}, {"REALVAL1", 11.0}});
  QByteArray limits = Ints({2});
  for (int h : {5, 3})
    limits += Ints({h}) + Single(1.5f) + QByteArray(20, '\0');
  HarmonicKey(7, 1, 1, 1, limits);
  SetRow(nullptr, 0, "EXTRADATA2", Ints({2, 4, 1, TqvLibCode::Make(7, 1), 9, 1, TqvLibCode::Make(7, 1)}));
  TG54AssessBusbarColl list(Net, 0);
  list.LoadFromRecord(Row());
  ASSERT_EQ(list.Count(), 1); // busbar 9 no longer exists
  const TG54AssessBusbar &b = *list.GetItem(0);
  EXPECT_EQ(b.BusbarName, "Main 11kV");
  EXPECT_FLOAT_EQ(b.NominalVoltage, 11);
  EXPECT_TRUE(b.KeyFound);
  EXPECT_EQ(b.KeyName, "HK7");
  EXPECT_EQ(b.KeyDescription, "Key 7");
  EXPECT_EQ(b.HarmonicData->Count(), 2);
  EXPECT_TRUE(Boxes.Texts().empty());

  // A key the library lacks is asked about; No keeps it unfound.
  SetRow(nullptr, 0, "EXTRADATA2", Ints({1, 4, 1, TqvLibCode::Make(8, 1)}));
  Boxes.QueueAnswer(mbNo);
  list.LoadFromRecord(Row());
  ASSERT_EQ(list.Count(), 1);
  EXPECT_FALSE(list.GetItem(0)->KeyFound);
  EXPECT_EQ(Boxes.Texts(), std::vector<QString>{"Read the busbars again with the latest keys?"});
}
