#include "diagram/FrameOps.h"

#include "diagram/PasteErrorCorrectForm.h"
#include "library/core/LibraryTables.h"
#include "library/manager/LibKeyCopy.h"
#include "library/shared/LibKeyStaging.h"
#include "netdb/core/NetworkTableSet.h"
#include "network/ProtectionDevice.h"
#include "network/core/ClipboardFormats.h"
#include "platform/tables/Database.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"
#include "tests/support/DiagramWindowFixture.h"
#include "tests/support/FailingTableWrites.h"
#include "tests/support/MasterNetworkTable.h"
#include "tests/support/ModalDialogs.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>

#include <stdexcept>

namespace {

// A box whose rows carry one library key pair, failing its paste while FailOn names it.
class TKeyedBox : public TBoxElement {
public:
  explicit TKeyedBox(int32_t typecode, int32_t keySlots = 1) : TBoxElement(typecode) { SetLibraryKeyCount(keySlots); }
  bool PasteElement(TTable &sourceEd, TTable &sourceGr, TTable &destEd, TTable &destGr, TPasteContext &context,
                    THeaderCollection &headers, TDrawRecordCollection &drawn, THotspotCollection &hotspots) override {
    if (context.Current().Typecode == FailOn.first && context.Current().OldSeqNo == FailOn.second)
      throw std::runtime_error("damaged row");
    return TBoxElement::PasteElement(sourceEd, sourceGr, destEd, destGr, context, headers, drawn, hotspots);
  }
  static inline std::pair<int32_t, int32_t> FailOn{0, 0};
};

// A stager that fails after staging the keys it was given, as a copy failing part way would.
struct TFailingStager {
  TLibKeyStager Real;
  void operator()(TLibDBTables &source, TLibDBTables &target, std::vector<TStagedLibKey> &keys) const {
    Real(source, target, keys);
    throw std::runtime_error("disk full");
  }
};

constexpr int TargetNet = 30;
constexpr int TargetState = 1;

// The source is the fixture's network 12, data state 3, with libraries "Lib" and "Lib2": busbars
// 1 and 2 (BB1, BB2), cables 5, 9 and 12 (C5, C9, C12) between them, each of key 7 (XLPE95) of
// Lib, and protection device 1 (PD1) on cable 5 with key 3 (RELAY1) of Lib2. The target is
// network 30, data state 1, of library "Tgt", whose graphics table has a deleted cable 40 and
// which holds busbar 1 (T1) and cable 1 (TC1). The source's window is open.
class BlockPasteTest : public DiagramWindowTest {
protected:
  void SetUp() override {
    DiagramWindowTest::SetUp();
    TKeyedBox::FailOn = {0, 0};
    const TMaker keyed = [](int32_t code) { return std::make_unique<TKeyedBox>(code); };
    UseHandlers({{tcBusbar, keyed},
                 {tcCable, keyed},
                 {tcProtectionDevice, [](int32_t code) { return std::make_unique<TProtectionDevice>(code); }}});
    InstallLibraryKeyStaging();
    Master = std::make_unique<TMasterNetworkTable>(Root(), Net);
    Master->AddState(State, 0);
    AppendTableRow(TDatabase(Root() + "/netdb"), "MyNets_NT.DB",
                   {{"NETID", TargetNet}, {"STATEID", TargetState}, {"RECTYPE", 2}, {"PSTATE", 0}});
    for (const char *lib : {"Lib2", "Tgt", "Tgt2"})
      CreateLibrary(lib);
    AddKey("Lib", 7, tcCable, "XLPE95", 2.5);
    AddKey("Lib2", 3, tcProtectionDevice, "RELAY1", 1.0);
    SetLibraries(Net, LibraryFolder() + "Lib", LibraryFolder() + "Lib2");
    BuildSource();
    BuildTarget(LibraryFolder() + "Tgt", "");
    Source = Open();
    ASSERT_NE(Source, nullptr);
    QGuiApplication::clipboard()->clear();
  }
  void TearDown() override {
    QGuiApplication::clipboard()->clear();
    LibraryKeyStager() = {};
    DiagramWindowTest::TearDown();
    Master.reset();
  }

  void CreateLibrary(const QString &name) {
    const TDatabase library(LibraryFolder());
    library.CreateTable(name + KeyTableSuffix, LibraryKeyTableSchema());
    library.CreateTable(name + DataTableSuffix, LibraryDataTableSchema());
  }
  void AddKey(const QString &library, int id, int typecode, const QString &name, double value, int subclass = 0) {
    const TDatabase db(LibraryFolder());
    AppendTableRow(db, library + KeyTableSuffix,
                   {{"KEYID", id}, {"TYPECODE", typecode}, {"SUBCLASS", subclass}, {"KEYNAME", name},
                    {"KEYSTATUS", KeyStatusLive}, {"CURRENT_VERSION", 1}});
    AppendTableRow(db, library + DataTableSuffix,
                   {{"KEYID", id}, {"KEYVERSION", 1}, {"RECNUMBER", 0}, {"TYPECODE", typecode},
                    {"SUBCLASS", subclass}, {"REALVAL1", value}});
  }
  // The libraries the network row of a network's working table names.
  void SetLibraries(int net, const QString &lib1, const QString &lib2) {
    TTable nt(Folder(), WorkingTableName(TNetworkTableKind::NT, net));
    nt.Open();
    ASSERT_TRUE(nt.Locate("RECTYPE", {1}));
    nt.Edit();
    nt.FieldByName("LIBRARY_1").SetAsString(lib1);
    nt.FieldByName("LIBRARY_2").SetAsString(lib2);
    nt.Post();
  }

  void BuildSource() {
    AddBusbarAt(Net, State, 1, "BB1", {100, 100});
    AddBusbarAt(Net, State, 2, "BB2", {100, 200});
    for (int32_t seq : {5, 9, 12}) {
      AddElementTo(Net, State, tcCable, seq, QString("C%1").arg(seq),
                   {{"BUSBAR1", 1}, {"BUSBAR2", 2}, {"KEY1LIB", 1}, {"KEY1CODE", (7 << 16) | 1}, {"LIBKEY1", "XLPE95"},
                    {"CHILDTC", seq == 5 ? tcProtectionDevice : 0}, {"CHILDSEQ", seq == 5 ? 1 : 0}});
      AddGraphicsTo(Net, tcCable, seq, {110 + 10 * seq, 130}, {{110 + 10 * seq, 106}, {110 + 10 * seq, 200}});
    }
    AddElementTo(Net, State, tcProtectionDevice, 1, "PD1",
                 {{"BUSBAR1", 1}, {"PARENTTC", tcCable}, {"PARENTSEQ", 5}, {"KEY1LIB", 2}, {"KEY1CODE", (3 << 16) | 1},
                  {"LIBKEY1", "RELAY1"}});
    AddGraphicsTo(Net, tcProtectionDevice, 1, {150, 110});
  }

  void BuildTarget(const QString &lib1, const QString &lib2) {
    const TDatabase db(Folder());
    for (TNetworkTableKind kind : {TNetworkTableKind::NT, TNetworkTableKind::GR, TNetworkTableKind::TX, TNetworkTableKind::VO})
      db.CreateTable(WorkingTableName(kind, TargetNet), WorkingTableSchema(kind));
    for (TNetworkTableKind kind : {TNetworkTableKind::ED, TNetworkTableKind::SS, TNetworkTableKind::SR, TNetworkTableKind::ER})
      db.CreateTable(WorkingTableName(kind, TargetNet, TargetState), WorkingTableSchema(kind));
    AddRow(WorkingTableName(TNetworkTableKind::NT, TargetNet),
           {{"NETID", TargetNet}, {"RECTYPE", 1}, {"LIBRARY_1", lib1}, {"LIBRARY_2", lib2}});
    AddBusbarAt(TargetNet, TargetState, 1, "T1", {500, 500});
    AddElementTo(TargetNet, TargetState, tcCable, 1, "TC1", {{"BUSBAR1", 1}, {"BUSBAR2", 1}});
    AddGraphicsTo(TargetNet, tcCable, 1, {520, 520}, {{520, 506}, {520, 540}});
    AddRow(WorkingTableName(TNetworkTableKind::GR, TargetNet),
           {{"NETID", TargetNet}, {"TYPECODE", tcCable}, {"SEQNO", 40}, {"RECTYPE", -1}, {"CONTROL", 1}});
  }
  // The target's window closed and its tables built again, for the next case.
  void RebuildTarget(TNetDiagWin &target) {
    target.ClearChangeFlags();
    target.Close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (TNetworkTableKind kind : NetworkTableKinds)
      QFile::remove(Folder() + "/" + WorkingTableName(kind, TargetNet, IsStateKeyedKind(kind) ? TargetState : 0));
    BuildTarget(LibraryFolder() + "Tgt", "");
  }

  void AddElementTo(int net, int state, int tc, int seq, const QString &name, const TValues &more = {}) {
    TValues values{{"NETID", net}, {"STATEID", state}, {"TYPECODE", tc}, {"SEQNO", seq}, {"ELEMENT_NAME", name}};
    values.insert(values.end(), more.begin(), more.end());
    AddRow(WorkingTableName(TNetworkTableKind::ED, net, state), values);
  }
  void AddGraphicsTo(int net, int tc, int seq, QPoint symbol, const std::vector<QPoint> &points = {}) {
    AddRow(WorkingTableName(TNetworkTableKind::GR, net),
           {{"NETID", net}, {"TYPECODE", tc}, {"SEQNO", seq}, {"XCOORD", symbol.x()}, {"YCOORD", symbol.y()},
            {"ID_SHOWN", true}, {"LINESECTIONS", int(points.size()) - 1}, {"LINEARRAY", PointBlob(points)}});
  }
  void AddBusbarAt(int net, int state, int seq, const QString &name, QPoint at) {
    AddElementTo(net, state, tcBusbar, seq, name, {{"REALVAL1", 11.0}});
    AddGraphicsTo(net, tcBusbar, seq, at, {at, at + QPoint(200, 0)});
  }

  TNetDiagWin *OpenTarget() {
    auto *w = static_cast<TNetDiagWin *>(Main->Open(TargetNet, TargetState, "Other", "Base"));
    if (w)
      w->resize(400, 300);
    return w;
  }

  // The block of the entries, copied from the source's frame (50, 50)-(400, 250), on the
  // clipboard; the paste frame placed on the target at (300, 20), zoom 1.
  bool StartPaste(TNetDiagWin &target, const std::vector<std::pair<int32_t, int32_t>> &entries,
                  int net = Net, int state = State) {
    TDiagramBlockClip block;
    block.NetId = net;
    block.StateId = state;
    block.Left = 50;
    block.Top = 50;
    block.Width = 350;
    block.Height = 200;
    block.Entries = entries;
    auto *mime = new QMimeData;
    mime->setData(CF_KAVRO_BLCF, block.ToBytes());
    QGuiApplication::clipboard()->setMimeData(mime);
    return target.StartBlockPaste({300, 20});
  }
  // The paste of the frame menu; true when the elements arrived.
  bool Paste(TNetDiagWin &target) {
    const bool pasted = target.FrameOps()->PasteBlock();
    target.EndFrameOperation();
    return pasted;
  }
  static std::vector<std::pair<int32_t, int32_t>> WholeSource() {
    return {{tcBusbar, 1}, {tcBusbar, 2}, {tcCable, 5}, {tcCable, 9}, {tcCable, 12}, {tcProtectionDevice, 1}};
  }

  // A row of the target's element table by its name: (type code, number, key code, key
  // library, key name, busbar 1, busbar 2, parent).
  struct TRow {
    int Typecode = 0, SeqNo = 0, KeyCode = 0, KeyLib = 0;
    QString KeyName;
    int Busbar1 = 0, Busbar2 = 0, ParentSeq = 0;
  };
  std::map<QString, TRow> TargetRows(int net = TargetNet, int state = TargetState) {
    std::map<QString, TRow> rows;
    TTable t(Folder(), WorkingTableName(TNetworkTableKind::ED, net, state));
    t.Open();
    for (t.First(); !t.Eof(); t.Next())
      rows[t.FieldByName("ELEMENT_NAME").AsString()] = {
          t.FieldByName("TYPECODE").AsInteger(), t.FieldByName("SEQNO").AsInteger(),
          t.FieldByName("KEY1CODE").AsInteger(), t.FieldByName("KEY1LIB").AsInteger(),
          t.FieldByName("LIBKEY1").AsString(),   t.FieldByName("BUSBAR1").AsInteger(),
          t.FieldByName("BUSBAR2").AsInteger(),  t.FieldByName("PARENTSEQ").AsInteger()};
    return rows;
  }
  // The live keys of a library: name -> (id, current version, REALVAL1 of its data row).
  std::map<QString, std::tuple<int, int, double>> Keys(const QString &library) {
    std::map<QString, std::tuple<int, int, double>> keys;
    const TDatabase db(LibraryFolder());
    TTable k(db, library + KeyTableSuffix), d(db, library + DataTableSuffix);
    k.Open();
    d.Open();
    for (k.First(); !k.Eof(); k.Next()) {
      const int id = k.FieldByName("KEYID").AsInteger(), version = k.FieldByName("CURRENT_VERSION").AsInteger();
      const double value = d.FindKey({id, version, 0}) ? d.FieldByName("REALVAL1").AsFloat() : -1;
      keys[k.FieldByName("KEYNAME").AsString()] = {id, version, value};
    }
    return keys;
  }
  // Every file of the target's working tables and libraries, byte for byte.
  QByteArray TargetBytes() {
    QByteArray bytes;
    for (const QString &path :
         {Folder() + "/" + WorkingTableName(TNetworkTableKind::ED, TargetNet, TargetState),
          Folder() + "/" + WorkingTableName(TNetworkTableKind::GR, TargetNet),
          Folder() + "/" + WorkingTableName(TNetworkTableKind::SR, TargetNet, TargetState),
          LibraryFolder() + "Tgt" + KeyTableSuffix, LibraryFolder() + "Tgt" + DataTableSuffix}) {
      QFile file(path);
      EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
      bytes += file.readAll();
    }
    return bytes;
  }
  static QStringList DrawnOf(TNetDiagWin &window) {
    QStringList drawn;
    window.Network()->DrawRecords->Walk(
        [&](TDrawElementRec &r) { drawn << QString("%1/%2 %3 at %4,%5").arg(r.Typecode).arg(r.SeqNo).arg(r.Name).arg(r.SymbolX).arg(r.SymbolY); },
        true);
    for (int i = 0; i < window.Headers().Count(); ++i)
      drawn << QString("header %1/%2").arg(window.Headers().GetItem(i)->Typecode).arg(window.Headers().GetItem(i)->SeqNo);
    drawn << QString("hotspots %1").arg(window.Hotspots().Count());
    return drawn;
  }

  std::string BoxTexts() const {
    QStringList texts;
    for (const QString &text : Boxes.Texts())
      texts << text;
    return texts.join("\n").toStdString();
  }

  TFailingTableWrites Disk;
  std::unique_ptr<TMasterNetworkTable> Master;
  TNetDiagWin *Source = nullptr;
};

} // namespace

TEST_F(BlockPasteTest, ABlockArrivesUnderNewNumbersWithItsKeysCopiedIntoTheFirstLibrary) {
  TNetDiagWin *target = OpenTarget();
  ASSERT_NE(target, nullptr);
  ASSERT_TRUE(StartPaste(*target, WholeSource()));
  target->FrameOps()->PasteFrameClick();
  EXPECT_EQ(target->FrameOps(), nullptr);
  std::map<QString, TRow> rows = TargetRows();
  ASSERT_EQ(rows.size(), 8u) << BoxTexts();
  // Busbars after the target's busbar 1; cables after the deleted cable 40, in block order.
  EXPECT_EQ(rows["BB1"].SeqNo, 2);
  EXPECT_EQ(rows["BB2"].SeqNo, 3);
  const std::map<QString, std::tuple<int, int, double>> keys = Keys("Tgt");
  ASSERT_EQ(keys.count("XLPE95"), 1u);
  ASSERT_EQ(keys.count("RELAY1"), 1u);
  const int cableKey = std::get<0>(keys.at("XLPE95")), relayKey = std::get<0>(keys.at("RELAY1"));
  EXPECT_EQ(std::get<1>(keys.at("XLPE95")), 1);
  EXPECT_DOUBLE_EQ(std::get<2>(keys.at("XLPE95")), 2.5);
  struct TCase {
    const char *Name;
    int SeqNo, Busbar1, Busbar2, Key;
  };
  for (const TCase &c : {TCase{"C5", 41, 2, 3, cableKey}, TCase{"C9", 42, 2, 3, cableKey}, TCase{"C12", 43, 2, 3, cableKey}}) {
    EXPECT_EQ(rows[c.Name].SeqNo, c.SeqNo) << c.Name;
    EXPECT_EQ(rows[c.Name].Busbar1, c.Busbar1) << c.Name;
    EXPECT_EQ(rows[c.Name].Busbar2, c.Busbar2) << c.Name;
    EXPECT_EQ(rows[c.Name].KeyCode, (c.Key << 16) | 1) << c.Name;
    EXPECT_EQ(rows[c.Name].KeyLib, 1) << c.Name;
  }
  // The device, pasted after its cable, hangs on the cable's new number.
  EXPECT_EQ(rows["PD1"].ParentSeq, 41);
  EXPECT_EQ(rows["PD1"].Busbar1, 2);
  EXPECT_EQ(rows["PD1"].KeyCode, (relayKey << 16) | 1);
  EXPECT_EQ(rows["PD1"].KeyLib, 1);
  // The drawing moved from the copied frame's corner (50, 50) to the paste frame's (300, 20).
  const TDrawElementRec *bb1 = target->Network()->DrawRecords->FindElement(tcBusbar, 2);
  ASSERT_NE(bb1, nullptr);
  EXPECT_EQ(QPoint(bb1->SymbolX, bb1->SymbolY), QPoint(350, 70));
  TTable gr(Folder(), WorkingTableName(TNetworkTableKind::GR, TargetNet));
  gr.Open();
  ASSERT_TRUE(gr.FindKey({TargetNet, tcBusbar, 2}));
  EXPECT_EQ(QPoint(gr.FieldByName("XCOORD").AsInteger(), gr.FieldByName("YCOORD").AsInteger()), QPoint(350, 70));
  EXPECT_TRUE(target->ChangeFlags() & ChangeFlagNetwork);
  // The pasted elements can be clicked beside the target's own: each has its hotspots.
  const auto hotspotsOf = [target](int typecode, int seqNo) {
    int count = 0;
    for (int i = 0; i < target->Hotspots().Count(); ++i)
      count += target->Hotspots().GetItem(i).Typecode == typecode && target->Hotspots().GetItem(i).SeqNo == seqNo;
    return count;
  };
  for (const auto &[typecode, seqNo] : {std::pair{tcBusbar, 1}, {tcBusbar, 2}, {tcBusbar, 3}, {tcCable, 41},
                                        {tcCable, 43}, {tcProtectionDevice, rows["PD1"].SeqNo}})
    EXPECT_GT(hotspotsOf(typecode, seqNo), 0) << typecode << "/" << seqNo;
  EXPECT_GE(target->Hotspots().IndexOf(tcBusbar, 2, hkSymbol), 0);
}

TEST_F(BlockPasteTest, KeysTheTargetHasAlikeOrThroughItsLibrariesAreNotCopied) {
  struct TCase {
    const char *What;
    QString Lib1, Lib2;
    int CableLib, RelayLib;
    bool Copied;
  };
  // Tgt2 holds XLPE95 and RELAY1 with the same data under other ids.
  AddKey("Tgt2", 21, tcCable, "XLPE95", 2.5);
  AddKey("Tgt2", 22, tcProtectionDevice, "RELAY1", 1.0);
  const TCase cases[] = {
      {"swapped libraries", "Lib2", "Lib", 2, 1, false},
      {"equal keys in library 2", "Tgt", "Tgt2", 2, 2, false},
  };
  for (const TCase &c : cases) {
    SetLibraries(TargetNet, LibraryFolder() + c.Lib1, LibraryFolder() + c.Lib2);
    TNetDiagWin *target = OpenTarget();
    ASSERT_NE(target, nullptr);
    const auto before = Keys(c.Lib1);
    ASSERT_TRUE(StartPaste(*target, WholeSource())) << c.What;
    ASSERT_TRUE(Paste(*target)) << c.What << BoxTexts();
    EXPECT_EQ(Keys(c.Lib1), before) << c.What;
    std::map<QString, TRow> rows = TargetRows();
    EXPECT_EQ(rows["C5"].KeyLib, c.CableLib) << c.What;
    EXPECT_EQ(rows["PD1"].KeyLib, c.RelayLib) << c.What;
    if (QString(c.Lib2) == "Tgt2") {
      EXPECT_EQ(rows["C5"].KeyCode, (21 << 16) | 1) << c.What;
      EXPECT_EQ(rows["PD1"].KeyCode, (22 << 16) | 1) << c.What;
    } else {
      EXPECT_EQ(rows["C5"].KeyCode, (7 << 16) | 1) << c.What;
    }
    RebuildTarget(*target);
  }
}

// A key whose name the target's first library has taken for its kind with other data is
// copied under a name that fits 12 characters and is free without regard to case, counting
// the names the paste itself gives.
TEST_F(BlockPasteTest, ATakenKeyNameIsReplacedByTheFirstFreeFittingName) {
  struct TCase {
    const char *What;
    QString Name;
    QStringList Taken;
    QString Expected;
  };
  QStringList upToV99;
  for (int n = 0; n <= 99; ++n)
    upToV99 << QString("ABCDEFGHIv%1").arg(n);
  const TCase cases[] = {
      {"taken", "XLPE95", {"xlpe95"}, "XLPE95v0"},
      {"v0 taken too", "XLPE95", {"XLPE95", "XLPE95V0"}, "XLPE95v1"},
      {"a 12-character stem with v0 to v99 taken", "ABCDEFGHIJKL", QStringList{"ABCDEFGHIJKL"} + upToV99, "ABCDEFGHv100"},
  };
  int id = 100;
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.What);
    const TDatabase db(LibraryFolder());
    TTable k(db, QString("Lib") + KeyTableSuffix);
    k.Open();
    ASSERT_TRUE(k.FindKey({7}));
    k.Edit();
    k.FieldByName("KEYNAME").SetAsString(c.Name);
    k.Post();
    for (const QString &taken : c.Taken)
      AddKey("Tgt", ++id, tcCable, taken, 9.9);
    TNetDiagWin *target = OpenTarget();
    ASSERT_NE(target, nullptr);
    ASSERT_TRUE(StartPaste(*target, {{tcBusbar, 1}, {tcBusbar, 2}, {tcCable, 12}}));
    ASSERT_TRUE(Paste(*target)) << BoxTexts();
    const auto keys = Keys("Tgt");
    ASSERT_EQ(keys.count(c.Expected), 1u);
    EXPECT_DOUBLE_EQ(std::get<2>(keys.at(c.Expected)), 2.5);
    const TRow cable = TargetRows()["C12"];
    EXPECT_EQ(cable.KeyCode, (std::get<0>(keys.at(c.Expected)) << 16) | 1);
    EXPECT_EQ(cable.KeyName, c.Expected);
    QFile::remove(LibraryFolder() + "Tgt" + KeyTableSuffix);
    QFile::remove(LibraryFolder() + "Tgt" + DataTableSuffix);
    CreateLibrary("Tgt");
    RebuildTarget(*target);
  }
}

// Two keys of one stem from the two source libraries, both names taken: each gets its own.
TEST_F(BlockPasteTest, TwoPendingKeysOfOneStemGetTwoNames) {
  AddKey("Lib2", 8, tcCable, "XLPE95", 3.5);
  AddElementTo(Net, State, tcCable, 13, "C13",
               {{"BUSBAR1", 1}, {"BUSBAR2", 2}, {"KEY1LIB", 2}, {"KEY1CODE", (8 << 16) | 1}, {"LIBKEY1", "XLPE95"}});
  AddGraphicsTo(Net, tcCable, 13, {300, 130}, {{300, 106}, {300, 200}});
  AddKey("Tgt", 50, tcCable, "XLPE95", 9.9);
  TNetDiagWin *target = OpenTarget();
  ASSERT_NE(target, nullptr);
  ASSERT_TRUE(StartPaste(*target, {{tcBusbar, 1}, {tcBusbar, 2}, {tcCable, 12}, {tcCable, 13}}));
  ASSERT_TRUE(Paste(*target)) << BoxTexts();
  const auto keys = Keys("Tgt");
  ASSERT_EQ(keys.count("XLPE95v0"), 1u);
  ASSERT_EQ(keys.count("XLPE95v1"), 1u);
  EXPECT_DOUBLE_EQ(std::get<2>(keys.at("XLPE95v0")), 2.5);
  EXPECT_DOUBLE_EQ(std::get<2>(keys.at("XLPE95v1")), 3.5);
  std::map<QString, TRow> rows = TargetRows();
  EXPECT_EQ(rows["C12"].KeyName, "XLPE95v0");
  EXPECT_EQ(rows["C13"].KeyName, "XLPE95v1");
}

// A machine's keys are checked by their own kinds: its AVR key in the second slot, whose name
// the target's library has for an AVR (no machine key bears it), comes under a new name; its
// cable key in the third, the one a pasted cable uses too, is copied once for both.
TEST_F(BlockPasteTest, AKeyInAnotherSlotIsNamedByItsOwnKindAndCopiedOnce) {
  const TMaker keyed = [](int32_t code) { return std::make_unique<TKeyedBox>(code); };
  UseHandlers({{tcBusbar, keyed},
               {tcCable, keyed},
               {tcProtectionDevice, [](int32_t code) { return std::make_unique<TProtectionDevice>(code); }},
               {tcSynchronousMachine, [](int32_t code) { return std::make_unique<TKeyedBox>(code, 3); }}});
  AddKey("Lib", 20, tcSynchronousMachine, "GEN1", 1.0);
  AddKey("Lib", 21, tcAvr, "AVR1", 4.5);
  AddKey("Tgt", 60, tcAvr, "AVR1", 9.9);
  AddKey("Tgt", 61, tcCable, "XLPE95", 9.9);
  AddElementTo(Net, State, tcSynchronousMachine, 1, "G1",
               {{"BUSBAR1", 1}, {"KEY1LIB", 1}, {"KEY1CODE", (20 << 16) | 1}, {"LIBKEY1", "GEN1"},
                {"KEY2LIB", 1}, {"KEY2CODE", (21 << 16) | 1}, {"LIBKEY2", "AVR1"},
                {"KEY3LIB", 1}, {"KEY3CODE", (7 << 16) | 1}, {"LIBKEY3", "XLPE95"}});
  AddGraphicsTo(Net, tcSynchronousMachine, 1, {300, 150}, {{300, 106}, {300, 150}});
  TNetDiagWin *target = OpenTarget();
  ASSERT_NE(target, nullptr);
  ASSERT_TRUE(StartPaste(*target, {{tcBusbar, 1}, {tcBusbar, 2}, {tcCable, 12}, {tcSynchronousMachine, 1}}));
  ASSERT_TRUE(Paste(*target)) << BoxTexts();
  const auto keys = Keys("Tgt");
  ASSERT_EQ(keys.count("GEN1"), 1u);
  ASSERT_EQ(keys.count("AVR1v0"), 1u);
  EXPECT_DOUBLE_EQ(std::get<2>(keys.at("AVR1v0")), 4.5);
  ASSERT_EQ(keys.count("XLPE95v0"), 1u);
  EXPECT_EQ(keys.count("XLPE95v1"), 0u);
  EXPECT_EQ(TargetRows()["C12"].KeyName, "XLPE95v0");
  TTable ed(Folder(), WorkingTableName(TNetworkTableKind::ED, TargetNet, TargetState));
  ed.Open();
  ASSERT_TRUE(ed.Locate("ELEMENT_NAME", {"G1"}));
  EXPECT_EQ(ed.FieldByName("LIBKEY2").AsString(), "AVR1v0");
  EXPECT_EQ(ed.FieldByName("KEY2CODE").AsInteger(), (std::get<0>(keys.at("AVR1v0")) << 16) | 1);
  EXPECT_EQ(ed.FieldByName("LIBKEY3").AsString(), "XLPE95v0");
  EXPECT_EQ(ed.FieldByName("KEY3CODE").AsInteger(), (std::get<0>(keys.at("XLPE95v0")) << 16) | 1);
}

// A failure in the third element, in the key copy or in the one write leaves the target's
// working tables, its library and its diagram as they were.
TEST_F(BlockPasteTest, AFailureAnywhereLeavesTablesLibraryAndDiagramAsTheyWere) {
  struct TCase {
    const char *What;
    std::function<void()> Arrange;
  };
  const TCase cases[] = {
      {"third element", [] { TKeyedBox::FailOn = {tcCable, 9}; }},
      {"key copy", [] { LibraryKeyStager() = TFailingStager{LibraryKeyStager()}; }},
      {"remap", [] {
         // The keys are staged, but the copy reports no new id for them.
         LibraryKeyStager() = [real = LibraryKeyStager()](TLibDBTables &source, TLibDBTables &target,
                                                          std::vector<TStagedLibKey> &keys) {
           real(source, target, keys);
           for (TStagedLibKey &key : keys)
             key.NewKeyId = 0;
         };
       }},
      {"apply", [this] { Disk.Fail(QString("Tgt") + DataTableSuffix); }},
  };
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.What);
    TNetDiagWin *target = OpenTarget();
    ASSERT_NE(target, nullptr);
    const QByteArray bytes = TargetBytes();
    const QStringList drawn = DrawnOf(*target);
    c.Arrange();
    ASSERT_TRUE(StartPaste(*target, WholeSource()));
    Boxes.Clear();
    EXPECT_FALSE(Paste(*target));
    Disk.Fail({});
    TKeyedBox::FailOn = {0, 0};
    InstallLibraryKeyStaging();
    EXPECT_FALSE(Boxes.Texts().empty());
    EXPECT_EQ(TargetBytes(), bytes);
    EXPECT_EQ(DrawnOf(*target), drawn);
    target->ClearChangeFlags();
    target->Close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

// Pasted into its own network and data state every named element finds its original: busbars
// are errors, the others warnings, and the paste goes through once the busbars are renamed.
TEST_F(BlockPasteTest, IntoItsOwnStateTheBusbarsMustBeRenamed) {
  const auto rows = TargetRows(Net, State);
  ASSERT_TRUE(StartPaste(*Source, {{tcBusbar, 1}, {tcBusbar, 2}, {tcCable, 5}}));
  {
    TModalDialogAnswerer cancel([](QDialog &dialog) {
      auto &form = dynamic_cast<TPasteErrorCorrectForm &>(dialog);
      EXPECT_EQ(form.ErrorsGrid->RowCount(), 3);
      EXPECT_EQ(form.WarningsGrid->RowCount(), 2);
      dialog.reject();
    });
    EXPECT_FALSE(Paste(*Source));
  }
  EXPECT_EQ(TargetRows(Net, State).size(), rows.size());
  TModalDialogAnswerer rename([](QDialog &dialog) {
    auto &form = dynamic_cast<TPasteErrorCorrectForm &>(dialog);
    form.ErrorsGrid->SetCellText(TPasteErrorCorrectForm::ColNew, 1, "NEW1");
    form.ErrorsGrid->SetCellText(TPasteErrorCorrectForm::ColNew, 2, "NEW2");
    form.Button_OKClick();
  });
  ASSERT_TRUE(StartPaste(*Source, {{tcBusbar, 1}, {tcBusbar, 2}, {tcCable, 5}}));
  ASSERT_TRUE(Paste(*Source)) << BoxTexts();
  const auto after = TargetRows(Net, State);
  ASSERT_EQ(after.count("NEW1"), 1u);
  ASSERT_EQ(after.count("NEW2"), 1u);
  EXPECT_EQ(Source->Network()->DrawRecords->FindElement(tcBusbar, after.at("NEW1").SeqNo)->Name, "NEW1");
  // The pasted cable keeps its clashing name, on the new busbars; the key stays in library 1.
  EXPECT_EQ(Source->Network()->DrawRecords->FindElement(tcCable, 13)->Name, "C5");
}
