#pragma once

#include "netdb/core/NetworkTableSet.h"
#include "network/Element.h"
#include "network/ElementDraw.h"
#include "network/Elements.h"
#include "network/SymbolCatalogue.h"

#include "foundation/BlobRoutines.h"
#include "foundation/ConfigTable.h"
#include "foundation/ElementTypes.h"
#include "foundation/MessageBoxes.h"
#include "tests/support/RecordedMessageBoxes.h"
#include "foundation/MessageTable.h"
#include "foundation/ProgramSettings.h"
#include "library/core/LibraryTables.h"
#include "network/core/HotspotCollection.h"
#include "tests/support/WorkingTablesFixture.h"

#include <QBuffer>
#include <QFile>
#include <QImage>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

// A handler with two symbol blocks that may be told to accept inserted points and that puts
// the first end of its line onto its busbar.
class THandlerTestElement : public TElement {
public:
  explicit THandlerTestElement(int32_t typecode) : TElement(typecode, 2) {}
  bool CanInsertLinePoint(const TDrawElementRec &, int32_t, int, const TDrawRecordCollection &) const override {
    return AllowInsert;
  }
  void SnapToBusbar(TDrawElementRec &rec, const TDrawRecordCollection &drawn) override {
    if (const TDrawElementRec *busbar = drawn.FindElement(tcBusbar, rec.Busbar1))
      SnapPointToBusbar(rec, 0, *busbar);
  }
  bool AllowInsert = false;
};

// The element handlers over the working tables of network 12, state 3: its data (ED) and
// graphics (GR) tables held open, its text and viewing-option tables, its library "Lib" in the
// network database folder, an empty symbol table in the configuration database, the installation's
// message catalogue, recorded message boxes, and the records a diagram keeps. Every handler
// factory and the drawing settings the handlers change are put back afterwards, so a test may
// install whichever handlers it needs.
class ElementHandlerTest : public WorkingTablesTest {
protected:
  using TMaker = std::function<std::unique_ptr<TElement>(int32_t typecode)>;

  void SetUp() override {
    WorkingTablesTest::SetUp();
    for (int32_t tc = 1; tc <= ElementHandlerCount; ++tc)
      FFactories[tc] = ElementFactory(tc);
    FSettings = {ProgramSettings.WindowColour, ProgramSettings.OverloadColour, ProgramSettings.GreyOutColour};
    FGrid = ProgramSettings.GridEnabled;
    // Another test's walk may have left its network's label font behind.
    ElementDrawState() = TElementDrawState();
    ProgramSettings.NetDBPath = LibraryFolder();
    TSession::Default().AddAlias(QString(ConfigDBAlias), ConfigFolder());
    InstallMessageCatalogue();
    ed = std::make_unique<TTable>(Folder(), WorkingTableName(TNetworkTableKind::ED, Net, State));
    gr = std::make_unique<TTable>(Folder(), WorkingTableName(TNetworkTableKind::GR, Net));
    ed->Open();
    gr->Open();
  }
  void TearDown() override {
    FreeElements();
    for (const auto &[tc, factory] : FFactories)
      SetElementFactory(tc, factory);
    ed.reset();
    gr.reset();
    FreeMessageTable();
    ProgramSettings.NetDBPath = QString();
    ProgramSettings.WindowColour = FSettings[0];
    ProgramSettings.OverloadColour = FSettings[1];
    ProgramSettings.GreyOutColour = FSettings[2];
    ProgramSettings.GridEnabled = FGrid;
    ElementDrawState() = TElementDrawState();
    TSession::Default().DeleteAlias(QString(ConfigDBAlias));
    WorkingTablesTest::TearDown();
  }

  QString ConfigFolder() const { return Root() + "/configdb"; }
  QString LibraryFolder() const { return Root() + "/libs/"; }

  // Beside the working tables: the network's graphics, text and viewing-option tables, its
  // row naming its library "Lib", the library and an empty symbol table.
  QString FixtureFilesKind() const override { return QStringLiteral("ElementHandlers"); }
  void MakeFiles(const QString &root) const override {
    WorkingTablesTest::MakeFiles(root);
    const TDatabase db(root + "/working");
    for (TNetworkTableKind kind : {TNetworkTableKind::GR, TNetworkTableKind::TX, TNetworkTableKind::VO})
      db.CreateTable(WorkingTableName(kind, Net), WorkingTableSchema(kind));
    AppendTableRow(db, WorkingTableName(TNetworkTableKind::NT, Net),
                   {{"NETID", Net}, {"STATEID", 0}, {"RECTYPE", 1}, {"LIBRARY_1", "Lib"}});
    QDir().mkpath(root + "/libs");
    // Both tables, as any library has: a window opening a network with cables reads the
    // library, and a missing table would be reported to the user.
    const TDatabase library(root + "/libs");
    library.CreateTable(QStringLiteral("Lib") + KeyTableSuffix, LibraryKeyTableSchema());
    library.CreateTable(QStringLiteral("Lib") + DataTableSuffix, LibraryDataTableSchema());
    QDir().mkpath(root + "/configdb");
    TDatabase(root + "/configdb").CreateTable(SymbolTableName, SymbolTableSchema());
  }

  // --- The handler table ---

  // Only the kinds given get handlers, the ones the test makes.
  void UseHandlers(const std::map<int32_t, TMaker> &makers) {
    for (int32_t tc = 1; tc <= ElementHandlerCount; ++tc)
      SetElementFactory(tc, {});
    for (const auto &[tc, maker] : makers)
      SetElementFactory(tc, maker);
    InitElements();
  }
  // The program's own handlers.
  void UseStandardHandlers() {
    SetStandardElementFactories();
    InitElements();
  }
  static TMaker Base() {
    return [](int32_t code) { return std::make_unique<TElement>(code); };
  }
  template <class THandler> static TMaker Make() {
    return [](int32_t code) { return std::make_unique<THandler>(code); };
  }

  template <class THandler> THandler &Handler(int32_t typecode) {
    auto *handler = dynamic_cast<THandler *>(ElementHandler(typecode));
    if (!handler)
      throw std::runtime_error("no handler of the expected class");
    return *handler;
  }

  // Test handlers for the line, switch, protection device and motor kinds over the symbols of
  // TestSymbolSource; the one asked for.
  THandlerTestElement &TestHandler(int32_t typecode) {
    WriteSymbols(TestSymbolSource);
    for (int32_t tc : {tcLine, tcSwitch, tcProtectionDevice, tcInductionMachine})
      SetElementFactory(tc, Make<THandlerTestElement>());
    InitElements();
    return Handler<THandlerTestElement>(typecode);
  }

  // --- The symbol table ---

  // Replaces the symbol table by one written from the text source.
  void WriteSymbols(const char *source) {
    const QString path = Root() + "/symbols.txt";
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(source) < 0)
      throw std::runtime_error("symbol source not written");
    file.close();
    WriteSymbolTable(path, ConfigFolder());
  }

  // A symbol image: white lines (here a frame) on black.
  static QByteArray SymbolBitmap(int width, int height) {
    QImage image(width, height, QImage::Format_RGB888);
    image.fill(Qt::black);
    for (int x = 0; x < width; ++x)
      image.setPixel(x, 0, qRgb(255, 255, 255)), image.setPixel(x, height - 1, qRgb(255, 255, 255));
    for (int y = 0; y < height; ++y)
      image.setPixel(0, y, qRgb(255, 255, 255)), image.setPixel(width - 1, y, qRgb(255, 255, 255));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    return bytes;
  }

  // A turning element symbol block whose attach offsets put the symbol after the line's end
  // point; the fields of more are set last.
  void AddSymbol(int32_t id, int32_t variant, int width, int height, const TValues &more = {}) {
    TTable symbols(QString(ConfigDBAlias), SymbolTableName);
    symbols.Open();
    symbols.Append();
    symbols.FieldByName("SYMBOLID").SetAsInteger(id);
    symbols.FieldByName("VARIANT").SetAsInteger(variant);
    symbols.FieldByName("SUBVARIANT").SetAsInteger(0);
    for (int d = 1; d <= 4; ++d)
      symbols.FieldByName(QString("Bitmap%1").arg(d)).SetAsBytes(SymbolBitmap(width, height));
    symbols.FieldByName("BMWidth").SetAsInteger(width);
    symbols.FieldByName("BMHeight").SetAsInteger(height);
    symbols.FieldByName("Rotation").SetAsInteger(1);
    // Down, left, up, right: the symbol's top-left from the point where the line arrives.
    const int ax[4] = {-width / 2, -width, -width / 2, 0};
    const int ay[4] = {0, -height / 2, -height, -height / 2};
    for (int d = 1; d <= 4; ++d) {
      symbols.FieldByName(QString("AT%1X").arg(d)).SetAsInteger(ax[d - 1]);
      symbols.FieldByName(QString("AT%1Y").arg(d)).SetAsInteger(ay[d - 1]);
    }
    for (const auto &[name, value] : more)
      symbols.FieldByName(name).SetValue(value);
    symbols.Post();
  }

  // The symbols of the one-busbar kinds, sized for working expectations out by hand: the
  // document marker 10 by 12, the withstand symbol 8 by 6, the AVR and governor 25 by 11, the
  // mechanical load 31 by 11; machines' blocks 30 by 30, shunts' 20 by 20.
  void AddOneBusbarSymbols() {
    AddSymbol(131, 0, 10, 12);
    AddSymbol(10002, 0, 8, 6);
    for (int32_t decoration : {12, 13})
      AddSymbol(decoration, 0, 25, 11);
    AddSymbol(18, 0, 31, 11);
    for (auto [tc, blocks] : {std::pair{tcInductionMachine, 2}, {tcSynchronousMachine, 3}, {tcWindTurbineGenerator, 1}})
      for (int block = 0; block < blocks; ++block)
        AddSymbol(tc, block, 30, 30);
    for (int kind = 0; kind < 6; ++kind)
      AddSymbol(tcShunt, kind, 20, 20);
  }

  // A record of key keyId, version 1, in the network's library "Lib" (its key row made with
  // the first record); the library key code of that key is returned.
  int32_t AddLibraryRecord(int32_t keyId, int32_t typecode, int recNumber, const TValues &values) {
    const TDatabase library(LibraryFolder());
    TTable keyTable(library, QStringLiteral("Lib") + KeyTableSuffix);
    keyTable.Open();
    if (!keyTable.Locate("KEYID", {keyId})) {
      keyTable.Append();
      keyTable.FieldByName("KEYID").SetAsInteger(keyId);
      keyTable.FieldByName("TYPECODE").SetAsInteger(typecode);
      keyTable.FieldByName("KEYNAME").SetAsString(QString("KEY%1").arg(keyId));
      keyTable.FieldByName("CURRENT_VERSION").SetAsInteger(1);
      keyTable.Post();
    }
    TTable data(library, QStringLiteral("Lib") + DataTableSuffix);
    data.Open();
    data.Append();
    data.FieldByName("KEYID").SetAsInteger(keyId);
    data.FieldByName("KEYVERSION").SetAsInteger(1);
    data.FieldByName("RECNUMBER").SetAsInteger(recNumber);
    for (const auto &[name, value] : values)
      data.FieldByName(name).SetValue(value);
    data.Post();
    return (keyId << 16) | 1;
  }

  // --- Rows of the data and graphics tables ---

  // A data row; the fields of ints and reals are set last.
  void AppendEd(int32_t tc, int32_t seq, const QString &name, int32_t busbar1, int32_t busbar2,
                std::initializer_list<std::pair<const char *, double>> reals = {},
                std::initializer_list<std::pair<const char *, int>> ints = {}) {
    ed->Append();
    for (auto [f, v] : std::initializer_list<std::pair<const char *, int>>{{"NETID", Net},
                                                                           {"STATEID", State},
                                                                           {"TYPECODE", tc},
                                                                           {"SEQNO", seq},
                                                                           {"PHASE", 0},
                                                                           {"RECTYPE", 0},
                                                                           {"BUSBAR1", busbar1},
                                                                           {"BUSBAR2", busbar2}})
      ed->FieldByName(f).SetAsInteger(v);
    for (auto [f, v] : ints)
      ed->FieldByName(f).SetAsInteger(v);
    for (auto [f, v] : reals)
      ed->FieldByName(f).SetAsFloat(v);
    ed->FieldByName("ELEMENT_NAME").SetAsString(name);
    ed->Post();
  }

  static QByteArray PointBlob(const std::vector<QPoint> &points) {
    QByteArray blob;
    int offset = 0;
    for (const QPoint &p : points) {
      offset += WriteIntegerToBlob(blob, p.x(), offset);
      offset += WriteIntegerToBlob(blob, p.y(), offset);
    }
    return blob;
  }

  // A graphics row with its identifier shown; the fields of ints are set last.
  void AppendGr(int32_t tc, int32_t seq, QPoint symbol, const std::vector<QPoint> &points,
                std::initializer_list<std::pair<const char *, int>> ints = {}, QPoint label1 = {40, 40},
                QPoint label2 = {60, 60}) {
    gr->Append();
    for (auto [f, v] :
         std::initializer_list<std::pair<const char *, int>>{{"NETID", Net},
                                                             {"TYPECODE", tc},
                                                             {"SEQNO", seq},
                                                             {"PHASE", 0},
                                                             {"RECTYPE", 0},
                                                             {"XCOORD", symbol.x()},
                                                             {"YCOORD", symbol.y()},
                                                             {"IDXCOORD", 5},
                                                             {"IDYCOORD", 5},
                                                             {"RESXCOORD", label1.x()},
                                                             {"RESYCOORD", label1.y()},
                                                             {"RES2XCOORD", label2.x()},
                                                             {"RES2YCOORD", label2.y()},
                                                             {"LINESECTIONS", std::max(int(points.size()) - 1, 0)}})
      gr->FieldByName(f).SetAsInteger(v);
    for (auto [f, v] : ints)
      gr->FieldByName(f).SetAsInteger(v);
    gr->FieldByName("ID_SHOWN").SetAsBoolean(true);
    gr->FieldByName("LINEARRAY").SetAsBytes(PointBlob(points));
    gr->Post();
  }

  // A graphics row written through its own table; LINEARRAY from the points.
  void AddGraphics(int tc, int seq, QPoint symbol, const std::vector<QPoint> &points = {}, const TValues &more = {}) {
    TValues values{{"NETID", Net},
                   {"TYPECODE", tc},
                   {"SEQNO", seq},
                   {"XCOORD", symbol.x()},
                   {"YCOORD", symbol.y()},
                   {"ID_SHOWN", true},
                   {"LINESECTIONS", int(points.size()) - 1},
                   {"LINEARRAY", PointBlob(points)},
                   {"CONTROL", 0}};
    values.insert(values.end(), more.begin(), more.end());
    AddRow(WorkingTableName(TNetworkTableKind::GR, Net), values);
  }

  // A busbar of the voltage (kV) and frequency (Hz) from (x, y), width by height, with its
  // identifier left of its start and result label 1 under that, as a placed busbar has them.
  void AddBusbar(int32_t seq, QPoint at, int width, int height, double kV, double hz = 50) {
    AppendEd(tcBusbar, seq, QString("BUS%1").arg(seq), 0, 0, {{"REALVAL1", kV}, {"REALVAL2", hz}, {"REALVAL6", 32}});
    const QPoint label = at - QPoint(BusbarLabelWidth, 0);
    AppendGr(tcBusbar, seq, at, {},
             {{"WIDTH", width}, {"HEIGHT", height}, {"IDXCOORD", label.x()}, {"IDYCOORD", label.y()}},
             label + QPoint(0, BusbarLabelHeight));
  }
  static constexpr int BusbarLabelWidth = 50, BusbarLabelHeight = 14;

  void AddBranch(int32_t tc, int32_t seq, int32_t busbar1, int32_t busbar2, const std::vector<QPoint> &points,
                 int kind = 0, std::optional<int> style = std::nullopt) {
    AppendEd(tc, seq, QString("BR%1").arg(seq), busbar1, busbar2, {}, {{"INTVAL1", kind}});
    if (style)
      AppendGr(tc, seq, {0, 0}, points, {{"STYLE", *style}});
    else
      AppendGr(tc, seq, {0, 0}, points);
  }

  // Both rows of the key current.
  bool Position(int32_t tc, int32_t seq, int rectype = 0) {
    return ed->Locate("TYPECODE;SEQNO;RECTYPE", {tc, seq, rectype}) &&
           gr->Locate("TYPECODE;SEQNO;RECTYPE", {tc, seq, rectype});
  }

  // Loads the element through its handler; its drawn record.
  TDrawElementRec &Load(int32_t tc, int32_t seq) {
    if (!Position(tc, seq) || !ElementHandler(tc)->LoadElement(*ed, *gr, extent, false, headers, drawn, hotspots))
      throw std::runtime_error("element not loaded");
    return *drawn.FindElement(tc, seq);
  }

  // RECTYPE and PHASE of the first data row of the key; 99 for a missing row.
  std::pair<int, int> EdState(int32_t tc, int32_t seq) {
    TTable t(Folder(), WorkingTableName(TNetworkTableKind::ED, Net, State));
    t.Open();
    if (!t.Locate("TYPECODE;SEQNO", {tc, seq}))
      return {99, 99};
    return {int(t.FieldByName("RECTYPE").AsInteger()), int(t.FieldByName("PHASE").AsInteger())};
  }

  // --- Records of the diagram ---

  // An element's data and graphics rows, its drawn record and its shown header, with a
  // symbol hotspot; parent and busbars of the record from more.
  TDrawElementRec &Element(int32_t tc, int32_t seq, const QString &name, const TValues &more = {}) {
    AddElement(tc, seq, name, more);
    AddRow(WorkingTableName(TNetworkTableKind::GR, Net), {{"NETID", Net}, {"TYPECODE", tc}, {"SEQNO", seq}});
    auto rec = std::make_unique<TDrawElementRec>();
    rec->Typecode = tc;
    rec->SeqNo = seq;
    rec->Name = name;
    for (const auto &[field, value] : more) {
      const QString f(field);
      int32_t *target = f == "PARENTTC"    ? &rec->ParentTypecode
                        : f == "PARENTSEQ" ? &rec->ParentSeqNo
                        : f == "BUSBAR1"   ? &rec->Busbar1
                        : f == "BUSBAR2"   ? &rec->Busbar2
                                           : nullptr;
      if (target)
        *target = value.toInt();
    }
    auto header = std::make_unique<TElementHeaderRec>();
    header->Typecode = tc;
    header->SeqNo = seq;
    headers.Insert(std::move(header));
    hotspots.SetHotspot(tc, seq, hkSymbol, 0, 0, 5, 5);
    return *drawn.Insert(std::move(rec));
  }

  // A drawn record with a point list and its header and graphics row.
  TDrawElementRec &AddLine(int32_t typecode, int32_t seqNo, const std::vector<QPoint> &points, int32_t busbar1 = 1,
                           int32_t busbar2 = 2) {
    auto rec = std::make_unique<TDrawElementRec>();
    rec->Typecode = typecode;
    rec->SeqNo = seqNo;
    rec->Busbar1 = busbar1;
    rec->Busbar2 = busbar2;
    rec->PointList.emplace();
    rec->LineSections = int(points.size()) - 1;
    for (size_t k = 0; k < points.size(); ++k)
      (*rec->PointList)[k] = points[k];
    rec->SymbolX = points.back().x();
    rec->SymbolY = points.back().y();
    rec->IdX = 10;
    rec->IdY = 20;
    rec->ResX[0] = 60;
    rec->ResY[0] = 70;
    AddHeader(typecode, seqNo);
    gr->Append();
    for (auto [f, v] : std::initializer_list<std::pair<const char *, int>>{{"NETID", Net},
                                                                           {"TYPECODE", typecode},
                                                                           {"SEQNO", seqNo},
                                                                           {"PHASE", 0},
                                                                           {"RECTYPE", 0},
                                                                           {"LINESECTIONS", rec->LineSections}})
      gr->FieldByName(f).SetAsInteger(v);
    gr->Post();
    return *drawn.Insert(std::move(rec));
  }

  // A switch or protection device fitted to the parent at the busbar.
  TDrawElementRec &AddDevice(int32_t typecode, int32_t seqNo, const TDrawElementRec &parent, int32_t busbar,
                             QPoint at = {40, 40}) {
    auto rec = std::make_unique<TDrawElementRec>();
    rec->Typecode = typecode;
    rec->SeqNo = seqNo;
    rec->ParentTypecode = parent.Typecode;
    rec->ParentSeqNo = parent.SeqNo;
    rec->Busbar1 = busbar;
    rec->SymbolX = at.x();
    rec->SymbolY = at.y();
    AddHeader(typecode, seqNo);
    return *drawn.Insert(std::move(rec));
  }

  // A header with its document marker and withstand symbol shown.
  TElementHeaderRec &AddHeader(int32_t typecode, int32_t seqNo) {
    auto header = std::make_unique<TElementHeaderRec>();
    header->Typecode = typecode;
    header->SeqNo = seqNo;
    header->DocMarkerShown = 1;
    header->WithstandSymbolShown = 1;
    return *headers.Replace(std::move(header));
  }

  THotspotRec Hotspot(int32_t tc, int32_t seq, int32_t kind) const {
    const int index = hotspots.IndexOf(tc, seq, kind);
    return index < 0 ? THotspotRec{} : hotspots.GetItem(index);
  }

  static std::vector<QPoint> Points(const TDrawElementRec &rec) {
    return {rec.PointList->begin(), rec.PointList->begin() + rec.LineSections + 1};
  }

  // The point list as the graphics row holds it.
  std::vector<QPoint> SavedPoints(int32_t typecode, int32_t seqNo) {
    EXPECT_TRUE(gr->Locate("TYPECODE;SEQNO", {typecode, seqNo}));
    const int sections = gr->FieldByName("LINESECTIONS").AsInteger();
    const QByteArray blob = gr->FieldByName("LINEARRAY").AsBytes();
    std::vector<QPoint> points;
    for (int k = 0; k <= sections; ++k) {
      int32_t x = 0, y = 0;
      ReadIntegerFromBlob(blob, x, k * 8);
      ReadIntegerFromBlob(blob, y, k * 8 + 4);
      points.emplace_back(x, y);
    }
    return points;
  }

  // Sizes are chosen so the expectations can be worked out by hand: the document marker is 10
  // by 12, the withstand symbol 8 by 6, block 0 of the test kinds 20 by 20 and turning, block 1
  // 30 by 10.
  static constexpr const char *TestSymbolSource = R"(
symbol 131 0 10 12 decoration
box 1 0 9 11
end
symbol 132 0 6 6 decoration
fill 1 0 5 5
end
symbol 10002 0 8 6 decoration
box 1 0 7 5
end
symbol 2 0 20 20 rotate wipe
line 2 10 17 10
end
symbol 2 1 30 10
box 0 0 30 10
end
symbol 7 0 20 20 rotate wipe
line 2 10 17 10
end
symbol 7 1 30 10
box 0 0 30 10
end
symbol 6 0 10 10
box 0 0 10 10
end
)";

  // No box ever waits for a person.
  TRecordedMessageBoxes Boxes;
  std::unique_ptr<TTable> ed, gr;
  THeaderCollection headers;
  TDrawRecordCollection drawn;
  THotspotCollection hotspots;
  TMoveCollection moves;
  QPoint extent;

private:
  std::map<int32_t, TElementFactory> FFactories;
  std::array<int32_t, 3> FSettings{};
  bool FGrid = false;
};
