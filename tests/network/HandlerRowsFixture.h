#pragma once

#include "network/Element.h"
#include "network/Elements.h"

#include "foundation/BlobRoutines.h"
#include "foundation/ElementTypes.h"
#include "foundation/MessageBoxes.h"
#include "netdb/core/NetworkTableSet.h"
#include "network/core/HotspotCollection.h"
#include "platform/tables/Database.h"
#include "platform/tables/Field.h"
#include "platform/tables/Session.h"
#include "platform/tables/Table.h"
#include "tests/support/TestEnvironment.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QVariant>

#include <optional>
#include <vector>

// Working tables of one network, a symbol table, and the program's own handlers, for the tests
// of the busbar and branch handlers. Rows are added one element at a time and loaded through
// the element's handler.
class HandlerTest : public TempEnvTest {
protected:
  static constexpr int NetId = 7;

  void SetUp() override {
    TempEnvTest::SetUp();
    const QString config = Root() + "/configdb", work = Root() + "/workdb";
    QDir().mkpath(config);
    QDir().mkpath(work);
    TSession::Default().AddAlias("ConfigDB", config);
    TDatabase(config).CreateTable("KAVROSYM.DB", SymbolSchema());
    TDatabase(work).CreateTable("ED.DB", WorkingTableSchema(TNetworkTableKind::ED));
    TDatabase(work).CreateTable("GR.DB", WorkingTableSchema(TNetworkTableKind::GR));
    ed = std::make_unique<TTable>(TDatabase(work), "ED.DB");
    gr = std::make_unique<TTable>(TDatabase(work), "GR.DB");
    ed->Open();
    gr->Open();
  }
  void TearDown() override {
    FreeElements();
    ed.reset();
    gr.reset();
    TSession::Default().DeleteAlias("ConfigDB");
    TempEnvTest::TearDown();
  }

  static TTableSchema SymbolSchema() {
    TTableSchema s;
    for (const char *key : {"SYMBOLID", "VARIANT", "SUBVARIANT"})
      s.Fields.push_back({key, TFieldType::ftInteger, 0, true});
    s.KeyFieldCount = 3;
    for (const char *blob : {"Bitmap1", "Bitmap2", "Bitmap3", "Bitmap4"})
      s.Fields.push_back({blob, TFieldType::ftBlob});
    for (const char *n : {"BMWidth", "BMHeight", "Rotation", "WipeLine", "AT1X", "AT2X", "AT3X", "AT4X", "AT1Y",
                          "AT2Y", "AT3Y", "AT4Y"})
      s.Fields.push_back({n, TFieldType::ftInteger});
    return s;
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

  // An element symbol block whose attach offsets put the symbol after the line's end point.
  void AddSymbol(int32_t id, int32_t variant, int width, int height) {
    TTable symbols("ConfigDB", "KAVROSYM.DB");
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
    symbols.Post();
  }

  void Init() {
    SetStandardElementFactories();
    InitElements();
  }

  template <class THandler> THandler &Handler(int32_t typecode) {
    auto *handler = dynamic_cast<THandler *>(ElementHandler(typecode));
    if (!handler)
      throw std::runtime_error("no handler of the expected class");
    return *handler;
  }

  void AppendEd(int32_t tc, int32_t seq, const QString &name, int32_t busbar1, int32_t busbar2,
                std::initializer_list<std::pair<const char *, double>> reals = {},
                std::initializer_list<std::pair<const char *, int>> ints = {}) {
    ed->Append();
    for (auto [f, v] : std::initializer_list<std::pair<const char *, int>>{{"NETID", NetId},
                                                                            {"STATEID", 1},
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

  void AppendGr(int32_t tc, int32_t seq, QPoint symbol, const std::vector<QPoint> &points,
                std::initializer_list<std::pair<const char *, int>> ints = {}, QPoint label1 = {40, 40},
                QPoint label2 = {60, 60}) {
    gr->Append();
    for (auto [f, v] : std::initializer_list<std::pair<const char *, int>>{
             {"NETID", NetId}, {"TYPECODE", tc}, {"SEQNO", seq}, {"PHASE", 0}, {"RECTYPE", 0},
             {"XCOORD", symbol.x()}, {"YCOORD", symbol.y()}, {"IDXCOORD", 5}, {"IDYCOORD", 5},
             {"RESXCOORD", label1.x()}, {"RESYCOORD", label1.y()}, {"RES2XCOORD", label2.x()},
             {"RES2YCOORD", label2.y()}, {"LINESECTIONS", std::max(int(points.size()) - 1, 0)}})
      gr->FieldByName(f).SetAsInteger(v);
    for (auto [f, v] : ints)
      gr->FieldByName(f).SetAsInteger(v);
    gr->FieldByName("ID_SHOWN").SetAsBoolean(true);
    QByteArray blob;
    int offset = 0;
    for (const QPoint &p : points) {
      offset += WriteIntegerToBlob(blob, p.x(), offset);
      offset += WriteIntegerToBlob(blob, p.y(), offset);
    }
    gr->FieldByName("LINEARRAY").SetAsBytes(blob);
    gr->Post();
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

  bool Position(int32_t tc, int32_t seq) {
    return ed->Locate("TYPECODE;SEQNO;RECTYPE", {tc, seq, 0}) && gr->Locate("TYPECODE;SEQNO;RECTYPE", {tc, seq, 0});
  }

  // Loads the element through its handler; its drawn record.
  TDrawElementRec &Load(int32_t tc, int32_t seq) {
    if (!Position(tc, seq) || !ElementHandler(tc)->LoadElement(*ed, *gr, extent, false, headers, drawn, hotspots))
      throw std::runtime_error("element not loaded");
    return *drawn.FindElement(tc, seq);
  }

  THotspotRec Hotspot(int32_t tc, int32_t seq, int32_t kind) const {
    const int index = hotspots.IndexOf(tc, seq, kind);
    return index < 0 ? THotspotRec{} : hotspots.GetItem(index);
  }

  // No box ever waits for a person.
  TRecordedMessageBoxes boxes;
  std::unique_ptr<TTable> ed, gr;
  THeaderCollection headers;
  TDrawRecordCollection drawn;
  THotspotCollection hotspots;
  QPoint extent;
};
