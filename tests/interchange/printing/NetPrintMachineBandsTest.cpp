#include "interchange/printing/NetPrintBands.h"

#include "platform/reports/QRPrinter.h"
#include "tests/support/NetPrintFixture.h"
#include "tests/support/PdfTools.h"
#include "tests/support/SimModelRecords.h"
#include "tests/support/SourcePaths.h"
#include "transient/models/SimBlocks.h"

#include <QDir>
#include <QImage>

#include <gtest/gtest.h>

namespace {

constexpr size_t InductionMachines = 8, SynchronousMachines = 9, SeriesElements = 10, WindTurbines = 12, Shunts = 13;

} // namespace

// Library keys of machines, loads and models beside busbars 1 ("MAIN") and 2 ("REMOTE").
class NetPrintMachineTest : public NetPrintTest {
protected:
  void SetUp() override {
    NetPrintTest::SetUp();
    LoadSimulationCodeNames();
    Element(1, 1, {{"ELEMENT_NAME", "MAIN"}});
    Element(1, 2, {{"ELEMENT_NAME", "REMOTE"}});
  }
  void TearDown() override {
    FreeSimulationCodeNames();
    NetPrintTest::TearDown();
  }
  void Key(int id, const QString &name, int typeCode, const TValues &values, int subClass = 0) {
    AddKey(Lib(), "RELAYS", id, name, typeCode, subClass, 1, name + " description");
    AddData(Lib(), "RELAYS", id, 1, 0, typeCode, subClass, values);
  }
  // A dynamic model key (a wind turbine's controller: type 21, subclass 0) whose blocks are
  // external parameters of the names given.
  void ModelKey(int id, const QStringList &parameters) {
    std::vector<TRecObj> records;
    for (const QString &name : parameters) {
      const std::vector<TRecObj> block = Block(ParameterBlock, name);
      records.insert(records.end(), block.begin(), block.end());
    }
    Key(id, QStringLiteral("MODEL%1").arg(id), 21, {{"EXTRADATA1", ModelBlob(int(parameters.size()), records)}, {"VERSION", 13.0}});
  }
  static bool HasText(const TNetPrintBands &bands, const QString &text) {
    for (const TNetPrintBand &band : bands)
      if (Texts(band).contains(text))
        return true;
    return false;
  }
};

// An 11 kV, 1 MVA induction machine in per unit (units 1) or ohms (2), or in a unit the
// profiles cannot take (3).
TEST_F(NetPrintMachineTest, AnInductionMachinePrintsItsDataProfilesLoadAndCableAsItsRowAsks) {
  const auto machineKey = [this](int id, int units) {
    Key(id, QStringLiteral("IM%1").arg(id), 7,
        {{"REALVAL1", 1.0}, {"REALVAL2", 0.9}, {"REALVAL3", 11.0}, {"REALVAL4", 50.0}, {"INTVAL2", units},
         {"REALVAL5", 0.01}, {"REALVAL6", 0.1}, {"REALVAL7", 3.0}, {"REALVAL8", 0.02}, {"REALVAL9", 0.1},
         {"REALVAL10", 0.01}, {"REALVAL11", 0.1}, {"INTVAL3", 1}, {"REALVAL13", 0.5}});
  };
  machineKey(10, 1);
  machineKey(11, 3);
  Key(20, "ML-COEF", 18, {{"INTVAL1", 0}, {"REALVAL1", 0.1}, {"REALVAL4", 20.0}, {"REALVAL6", 1.5}});
  Key(21, "ML-CURVE", 18, {{"INTVAL1", 4}, {"REALVAL6", 2.0}});
  Key(30, "CAB", 3, {{"INTVAL1", 2}, {"REALVAL4", 11.0}, {"REALVAL5", 0.164}, {"REALVAL17", 1.0}});
  const auto machine = [this](int seq, int type, int key, int load) {
    Element(7, seq, {{"INTVAL1", type}, {"INTVAL2", 2}, {"REALVAL1", 0.8}, {"BUSBAR1", 1}, {"KEY1CODE", LibCode(key)},
                     {"KEY1LIB", 1}, {"KEY2CODE", load ? LibCode(load) : 0}, {"KEY2LIB", load ? 1 : 0}});
  };
  machine(1, 3, 10, 0);
  machine(2, 1, 10, 20);
  machine(3, 1, 10, 21);
  machine(4, 2, 11, 20);
  machine(5, 2, 0, 0);
  Element(1795, 2, {{"INTVAL1", 3}, {"REALVAL1", 0.25}, {"INTVAL3", 2}, {"KEY1CODE", LibCode(30)}, {"KEY1LIB", 1}}, false);
  auto engine = Engine({"7"});

  EXPECT_TRUE(LayOut(*engine, InductionMachines, 7, 1).empty()) << "machine type 3 prints no band";

  const TNetPrintBands motor = LayOut(*engine, InductionMachines, 7, 2);
  ASSERT_EQ(motor.size(), 3u);
  EXPECT_EQ(After(motor[0], "Library Key Name:"), "IM10");
  EXPECT_EQ(After(motor[0], "Machine type:"), "Motor");
  EXPECT_EQ(After(motor[0], "Impedance Units:"), "Per unit");
  EXPECT_EQ(After(motor[0], "Inertia Units:"), "H (MW s/MVA)");
  EXPECT_EQ(After(motor[0], "Inertia:"), "0.5");
  EXPECT_EQ(motor[0].Sheet.Charts.size(), 3u) << "current, torque and power factor";
  // The mechanical load of coefficients on its own page.
  EXPECT_TRUE(motor[1].NewPage);
  EXPECT_EQ(After(motor[1], "Library Key Name:"), "ML-COEF");
  EXPECT_EQ(After(motor[1], "Load model:"), "Three-point torque-speed characteristic");
  EXPECT_EQ(After(motor[1], "Speed S1 (%):"), "20");
  EXPECT_TRUE(motor[1].Sheet.Charts.empty());
  EXPECT_EQ(motor[1].Sheet.Height, 382);
  // The embedded cable from its own row and its own key.
  EXPECT_TRUE(motor[2].NewPage);
  EXPECT_EQ(After(motor[2], "Parent Identifier:"), "E7_2");
  EXPECT_EQ(After(motor[2], "Library key:"), "CAB");
  EXPECT_EQ(After(motor[2], "Rating in use:"), "Rating 2");
  EXPECT_TRUE(Texts(motor[2]).contains("3"));
  EXPECT_TRUE(Texts(motor[2]).contains("0.25"));

  const TNetPrintBands curve = LayOut(*engine, InductionMachines, 7, 3);
  ASSERT_EQ(curve.size(), 2u);
  EXPECT_FALSE(Texts(curve[1]).contains("Speed S1 (%):")) << "load model 4 draws its curve instead";
  ASSERT_EQ(curve[1].Sheet.Charts.size(), 1u);
  EXPECT_EQ(curve[1].Sheet.Height, 514);

  const TNetPrintBands generator = LayOut(*engine, InductionMachines, 7, 4);
  ASSERT_EQ(generator.size(), 1u) << "a generator has no mechanical load band";
  EXPECT_EQ(After(generator[0], "Machine type:"), "Generator");
  EXPECT_EQ(After(generator[0], "Impedance Units:"), "");
  EXPECT_TRUE(generator[0].Sheet.Charts.empty()) << "impedance units 3 give no profiles; the band still prints";

  const TNetPrintBands keyless = LayOut(*engine, InductionMachines, 7, 5);
  ASSERT_EQ(keyless.size(), 1u);
  EXPECT_EQ(After(keyless[0], "Library Key Name:"), "no library data");
  EXPECT_EQ(After(keyless[0], "Rating (MVA):"), "");
}

TEST_F(NetPrintMachineTest, ASynchronousMachinesRowsFollowItsMachineGeneratorAndModelTypes) {
  Key(10, "SM10", 8, {{"REALVAL1", 10.0}, {"REALVAL5", 0.003}, {"INTVAL2", 1}, {"REALVAL13", 0.2}, {"REALVAL22", 3.5}});
  struct TCase {
    int MachineType, GeneratorType, Remote, Model;
    const char *RemoteShown;   // "Control Voltage at Remote Busbar:", null when the row is left out
    const char *RemoteBusbar;  // "Remote Busbar Name:", null when left out
    const char *Description1;  // the caption of the first description row
  };
  const TCase cases[] = {
      {2, 3, 1, 1, nullptr, nullptr, "P (MW):"},
      {2, 2, 1, 1, "Yes", "REMOTE", "P (MW):"},
      {2, 4, 0, 1, "No", nullptr, "Voltage (p.u.):"},
      {1, 0, 1, 2, nullptr, nullptr, nullptr},
  };
  int seq = 0;
  for (const TCase &c : cases)
    Element(8, ++seq, {{"INTVAL1", c.MachineType}, {"INTVAL4", c.GeneratorType}, {"INTVAL16", c.Remote},
                       {"INTVAL7", 2}, {"INTVAL6", c.Model}, {"REALVAL1", 1.02}, {"REALVAL3", 7.5},
                       {"BUSBAR1", 1}, {"KEY1CODE", LibCode(10)}, {"KEY1LIB", 1}});
  auto engine = Engine({"8"});
  seq = 0;
  for (const TCase &c : cases) {
    SCOPED_TRACE(seq + 1);
    const TNetPrintBands bands = LayOut(*engine, SynchronousMachines, 8, ++seq);
    ASSERT_FALSE(bands.empty());
    const QStringList texts = Texts(bands[0]);
    EXPECT_EQ(texts.contains("Control Voltage at Remote Busbar:"), c.RemoteShown != nullptr);
    if (c.RemoteShown)
      EXPECT_EQ(After(bands[0], "Control Voltage at Remote Busbar:"), c.RemoteShown);
    EXPECT_EQ(texts.contains("Remote Busbar Name:"), c.RemoteBusbar != nullptr);
    if (c.RemoteBusbar)
      EXPECT_EQ(After(bands[0], "Remote Busbar Name:"), c.RemoteBusbar);
    if (c.Description1)
      EXPECT_EQ(texts.mid(texts.indexOf("Machines in parallel:") + 2).value(0), c.Description1);
    EXPECT_EQ(texts.contains("Generator mode:"), c.MachineType == 2);
    EXPECT_EQ(bands.size(), c.Model == 2 ? 2u : 1u);
  }
  // Model 2 of a motor without an AVR key: the transient data of the machine's own record.
  const TNetPrintBands transient = LayOut(*engine, SynchronousMachines, 8, 4);
  ASSERT_EQ(transient.size(), 2u);
  EXPECT_EQ(After(transient[0], "Motor model:"), "Park's equations");
  EXPECT_TRUE(transient[1].NewPage);
  EXPECT_EQ(After(transient[1], "AVR:"), "(none)");
  EXPECT_EQ(After(transient[1], "X'' (p.u.):"), "0.2");
  EXPECT_EQ(After(transient[1], "Inertia constant:"), "3.5");
}

// A generator with an embedded cable and an embedded two-winding transformer, whose key has
// transient values of its own that must not print as the machine's.
TEST_F(NetPrintMachineTest, AMachinesEmbeddedPartsPrintFromTheirOwnRowsAndKeys) {
  Key(10, "SM10", 8, {{"REALVAL13", 0.2}, {"INTVAL2", 1}});
  Key(30, "CAB", 3, {{"INTVAL1", 2}, {"REALVAL4", 11.0}, {"REALVAL5", 0.164}});
  AddKey(Lib(), "RELAYS", 40, "GSU", 4, 1, 1);
  AddData(Lib(), "RELAYS", 40, 1, 0, 4, 1, {{"INTVAL1", 2}, {"REALVAL13", 9.9}});
  for (int w = 1; w <= 2; ++w)
    AddData(Lib(), "RELAYS", 40, 1, w, 4, 1, {{"REALVAL1", 12.0}, {"REALVAL2", w == 1 ? 11.0 : 33.0}, {"INTVAL1", 3}});
  Element(8, 1, {{"INTVAL1", 2}, {"INTVAL4", 2}, {"INTVAL6", 2}, {"BUSBAR1", 1}, {"KEY1CODE", LibCode(10)},
                 {"KEY1LIB", 1}, {"ELEMENT_NAME", "G1"}});
  Element(2051, 1, {{"INTVAL1", 2}, {"REALVAL1", 0.04}, {"KEY1CODE", LibCode(30)}, {"KEY1LIB", 1}}, false);
  Element(2052, 1, {{"INTVAL1", 1}, {"KEY1CODE", LibCode(40)}, {"KEY1LIB", 1}}, false);
  Element(2089, 1, {{"INTVAL1", 3}, {"REALVAL1", 2.5}}, false);
  Element(2090, 1, {{"INTVAL1", 3}, {"REALVAL1", 0.0}}, false);
  const TNetPrintBands bands = LayOut(SynchronousMachines, 8, 1);
  ASSERT_EQ(bands.size(), 5u) << "machine, transient data, cable, transformer, windings";
  EXPECT_EQ(After(bands[1], "X'' (p.u.):"), "0.2") << "the machine's key 1 record";
  EXPECT_EQ(After(bands[2], "Parent Identifier:"), "G1");
  EXPECT_EQ(After(bands[2], "Library key:"), "CAB");
  EXPECT_EQ(After(bands[2], "First Busbar Identifier:"), "MAIN");
  EXPECT_TRUE(Texts(bands[2]).contains("0.04")) << "the cable's own length";
  EXPECT_EQ(After(bands[3], "Library Key Name:"), "GSU");
  EXPECT_EQ(After(bands[3], "Number of Windings:"), "2");
  const QStringList windings = Texts(bands[4]);
  const qsizetype rating = windings.indexOf("Rating (MVA):");
  ASSERT_GE(rating, 0);
  EXPECT_EQ(windings.mid(rating + 1, 4), QStringList({"12", "12", "", ""})) << "two value columns";
}

TEST_F(NetPrintMachineTest, ASeriesElementsCaptionsFollowItsImpedanceUnits) {
  Key(10, "SE-L", 14, {{"INTVAL1", 2}, {"REALVAL1", 25.0}, {"REALVAL2", 11.0}, {"REALVAL3", 0.05}, {"REALVAL4", 12.5}});
  Element(14, 1, {{"INTVAL1", 0}, {"INTVAL2", 2}, {"KEY1CODE", LibCode(10)}, {"KEY1LIB", 1}});
  Element(14, 2, {{"INTVAL1", 1}});
  auto engine = Engine({"14"});
  const TNetPrintBands reactor = LayOut(*engine, SeriesElements, 14, 1);
  ASSERT_EQ(reactor.size(), 1u);
  EXPECT_EQ(After(reactor[0], "Series Element Type:"), "Inductor");
  EXPECT_EQ(After(reactor[0], "Impedance Units:"), "Ohms and millihenries");
  EXPECT_EQ(After(reactor[0], "R (ohm):"), "0.05");
  EXPECT_EQ(After(reactor[0], "L (mH):"), "12.5");
  const TNetPrintBands keyless = LayOut(*engine, SeriesElements, 14, 2);
  EXPECT_EQ(After(keyless[0], "Library Key Name:"), "no library data");
  EXPECT_EQ(After(keyless[0], "Series Element Type:"), "Capacitor");
}

TEST_F(NetPrintMachineTest, AShuntsRowsAndHeightFollowItsType) {
  Key(10, "LOAD", 9, {{"REALVAL1", 5.0}, {"REALVAL2", 11.0}, {"REALVAL3", 0.02}, {"REALVAL4", 0.3}, {"REALVAL5", 0.1}});
  struct TCase {
    int Type;
    double Height;
    const char *P3;
    QStringList Shown, Hidden;
  };
  const TCase cases[] = {
      {1, 346, "P multiplier:", {"Q multiplier:", "P (MW):", "Q (MVAr):"}, {"Shunt Rating (MVA):"}},
      {9, 418, "G/B multiplier:", {"Shunt Rating (MVA):", "G (p.u.):", "B (p.u.):", "G0 (p.u.):", "B0 (p.u.):"}, {}},
      {22, 250, "Rated (MVA):", {"Number of circuits:"}, {"Rated Voltage (kV):", "Shunt Rating (MVA):"}},
  };
  for (const TCase &c : cases)
    Element(9, c.Type, {{"INTVAL3", c.Type}, {"INTVAL1", 3}, {"REALVAL1", 1.5}, {"KEY1CODE", LibCode(10)}, {"KEY1LIB", 1},
                        {"BUSBAR1", 1}, {"BUSBAR2", 2}});
  Element(9, 21, {{"INTVAL3", 21}});
  auto engine = Engine({"9"});
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.Type);
    const TNetPrintBands bands = LayOut(*engine, Shunts, 9, c.Type);
    ASSERT_FALSE(bands.empty());
    EXPECT_EQ(bands[0].Sheet.Height, c.Height);
    EXPECT_EQ(After(bands[0], c.P3), "1.5");
    EXPECT_EQ(After(bands[0], "Number of circuits:"), "3");
    for (const QString &shown : c.Shown)
      EXPECT_TRUE(Texts(bands[0]).contains(shown)) << shown.toStdString();
    for (const QString &hidden : c.Hidden)
      EXPECT_FALSE(Texts(bands[0]).contains(hidden)) << hidden.toStdString();
  }
  // The controlled shunt's controller: its control busbar, no model.
  const TNetPrintBands controlled = LayOut(*engine, Shunts, 9, 22);
  ASSERT_EQ(controlled.size(), 2u);
  EXPECT_EQ(After(controlled[1], "Control Busbar:"), "REMOTE");
  EXPECT_EQ(controlled[1].Sheet.Height, 72);
  const TNetPrintBands unknown = LayOut(*engine, Shunts, 9, 21);
  ASSERT_EQ(unknown.size(), 1u);
  EXPECT_EQ(unknown[0].Sheet.Height, 10);
  EXPECT_TRUE(unknown[0].Sheet.Texts.empty());
}

TEST_F(NetPrintMachineTest, AWindTurbinePrintsItsControllerMachineAndAvrInThatOrder) {
  Key(10, "WIND", 21, {{"INTVAL1", 1}}, 1);
  QStringList ten;
  for (int i = 1; i <= 10; ++i)
    ten << QStringLiteral("P%1").arg(i, 2, 10, QLatin1Char('0'));
  ModelKey(11, ten);
  Key(12, "DFIG-M", 7, {});
  Key(13, "AVR-1", 12, {});
  Key(14, "BROKEN", 21, {{"EXTRADATA1", QByteArray("not a model")}, {"VERSION", 13.0}});
  Element(2, 7, {{"ELEMENT_NAME", "FEEDER"}});
  const auto turbine = [this](int seq, int machine, int controller) {
    Element(15, seq, {{"INTVAL1", machine}, {"INTVAL2", 4}, {"INTVAL3", 1}, {"REALVAL1", 12.0}, {"REALVAL2", 2.5},
                      {"BUSBAR1", 1}, {"KEY1CODE", LibCode(10)}, {"KEY1LIB", 1}, {"KEY2CODE", LibCode(controller)},
                      {"KEY2LIB", 1}, {"KEY3CODE", LibCode(12)}, {"KEY3LIB", 1}, {"KEY4CODE", LibCode(13)},
                      {"KEY4LIB", 1}, {"INTVAL4", 2}, {"INTVAL5", 1}, {"INTVAL6", 7}, {"INTVAL7", 2}});
  };
  turbine(1, 2, 11);
  turbine(2, 3, 14);
  auto engine = Engine({"15"});
  const TNetPrintBands bands = LayOut(*engine, WindTurbines, 15, 1);
  ASSERT_EQ(bands.size(), 4u);
  EXPECT_EQ(After(bands[0], "Type of Machine:"), "Synchronous machine");
  EXPECT_EQ(After(bands[0], "Wind speed (km/h):"), "12") << "the wind model's units";
  EXPECT_EQ(After(bands[1], "Control Busbar:"), "MAIN");
  EXPECT_EQ(After(bands[1], "Control Branch:"), "FEEDER (Transmission Line)");
  EXPECT_TRUE(Texts(bands[1]).contains("P08:"));
  EXPECT_FALSE(Texts(bands[1]).contains("P09:")) << "at most eight parameters print";
  EXPECT_EQ(bands[1].Sheet.Height, 24 * 10 + 72);
  EXPECT_EQ(Texts(bands[2]).value(0), "Synchronous Machine");
  EXPECT_EQ(After(bands[2], "Library Key Name:"), "DFIG-M");
  EXPECT_EQ(Texts(bands[3]).value(0), "AVR");
  EXPECT_EQ(After(bands[3], "Library Key Name:"), "AVR-1");
  EXPECT_EQ(After(bands[3], "Controlled busbar:"), "REMOTE");

  // A model that cannot be read: the control busbar and branch print, no parameter.
  const TNetPrintBands unreadable = LayOut(*engine, WindTurbines, 15, 2);
  ASSERT_EQ(unreadable.size(), 2u) << "a doubly fed machine has no machine band of its own";
  EXPECT_EQ(After(unreadable[0], "Type of Machine:"), "Doubly fed induction generator");
  EXPECT_EQ(After(unreadable[1], "Control Busbar:"), "MAIN");
  EXPECT_EQ(unreadable[1].Sheet.Height, 72);
}

// A motor with its profiles, a mechanical load of three points and its cable, and a generator
// with its transient data and step-up transformer, printed as the report prints them.
TEST_F(NetPrintMachineTest, MachinesPrintTheirPartsOnPagesOfTheirOwn) {
  if (!PdfToolsAvailable())
    GTEST_SKIP() << "poppler-utils are not installed";
  Key(10, "IM-1MVA", 7,
      {{"REALVAL1", 1.0}, {"REALVAL2", 0.9}, {"REALVAL3", 11.0}, {"REALVAL4", 50.0}, {"INTVAL2", 1}, {"REALVAL5", 0.01},
       {"REALVAL6", 0.1}, {"REALVAL7", 3.0}, {"REALVAL8", 0.02}, {"REALVAL9", 0.1}, {"REALVAL10", 0.01},
       {"REALVAL11", 0.1}, {"INTVAL3", 1}, {"REALVAL13", 0.5}});
  Key(20, "FAN", 18, {{"INTVAL1", 0}, {"REALVAL1", 0.1}, {"REALVAL2", 0.5}, {"REALVAL3", 1.0}, {"REALVAL4", 20.0},
                      {"REALVAL5", 60.0}, {"REALVAL6", 1.5}});
  Key(30, "CAB", 3, {{"INTVAL1", 2}, {"REALVAL4", 11.0}, {"REALVAL5", 0.164}, {"REALVAL17", 1.0}});
  Key(40, "SM-10MVA", 8, {{"REALVAL1", 10.0}, {"REALVAL3", 11.0}, {"REALVAL13", 0.2}, {"REALVAL14", 0.3},
                          {"REALVAL15", 1.8}, {"INTVAL2", 1}, {"REALVAL22", 3.5}});
  Element(7, 1, {{"INTVAL1", 1}, {"INTVAL2", 1}, {"REALVAL1", 0.8}, {"BUSBAR1", 1}, {"KEY1CODE", LibCode(10)},
                 {"KEY1LIB", 1}, {"KEY2CODE", LibCode(20)}, {"KEY2LIB", 1}, {"ELEMENT_NAME", "PUMP-1"}});
  Element(1795, 1, {{"INTVAL1", 1}, {"REALVAL1", 0.12}, {"INTVAL3", 1}, {"KEY1CODE", LibCode(30)}, {"KEY1LIB", 1}}, false);
  Element(8, 1, {{"INTVAL1", 2}, {"INTVAL4", 2}, {"INTVAL6", 2}, {"INTVAL2", 1}, {"REALVAL1", 8.0}, {"REALVAL3", 1.0},
                 {"BUSBAR1", 1}, {"KEY1CODE", LibCode(40)}, {"KEY1LIB", 1}, {"ELEMENT_NAME", "GEN-1"}});
  auto engine = Engine({"7", "8"});
  engine->Report.Prepare();
  const QString file = Root() + "/machines.pdf";
  engine->Report.QRPrinter()->SaveAsPdf(file);
  const QStringList pages = PdfText(file).split(QLatin1Char('\f'), Qt::SkipEmptyParts);
  ASSERT_GE(pages.size(), 4);
  EXPECT_TRUE(pages[0].contains("Induction Machine Data:") && pages[0].contains("PUMP-1"));
  EXPECT_TRUE(pages[1].contains("Mechanical Load Data:") && pages[1].contains("FAN"));
  EXPECT_TRUE(pages[2].contains("Embedded Cable Data:") && pages[2].contains("CAB"));
  EXPECT_TRUE(pages[3].contains("Synchronous Machine Data:") && pages[3].contains("GEN-1"));
  const QString renders = QString::fromLocal8Bit(sourcepaths::RenderDir());
  QDir().mkpath(renders);
  const QStringList images = RenderPdfPages(file, Root() + "/machines", 80);
  for (int p = 0; p < images.size(); ++p)
    QImage(images[p]).save(renders + QStringLiteral("/netprint-machines-%1.png").arg(p + 1));
}
