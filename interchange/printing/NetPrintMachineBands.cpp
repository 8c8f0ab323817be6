#include "interchange/printing/NetPrintBands.h"

#include "foundation/ElementTypes.h"
#include "foundation/Utils.h"
#include "harmonics/controls/IMChartPanel.h"
#include "interchange/printing/NetPrintRows.h"
#include "network/core/CableCaptions.h"
#include "platform/charts/Chart.h"
#include "platform/charts/ChartAxis.h"
#include "platform/tables/Table.h"
#include "protection/models/charts/ReportCurves.h"
#include "protection/models/core/MpCurveData.h"
#include "transient/models/SimExtPar.h"

#include <QRectF>

#include <memory>
#include <optional>

using namespace netprint;

namespace netprint_machines {

constexpr size_t InductionMachines = 8, SynchronousMachines = 9, SeriesElements = 10, WindTurbines = 12, Shunts = 13;
// The controller band prints at most this many parameters.
constexpr int MostControllerParameters = 8;

QString Busbar(TNetPrintEngine &engine, int seqNo) { return engine.GetElementName(tcBusbar, seqNo); }

// A band on a page of its own.
TNetPrintBand &NewPageBand(TNetPrintBands &bands) {
  bands.emplace_back();
  bands.back().NewPage = true;
  return bands.back();
}

// --- controllers ---

// Where a controller's control busbar and branch are kept in its element's row, and which key
// holds its model.
struct TControllerFields {
  int KeyNumber;
  const char *Busbar;
  const char *BranchSeq;
  const char *BranchType;
};

// The controller of a wind turbine generator or controlled shunt: its control busbar and
// branch, then the model's external parameters by name. A model that cannot be read prints no
// parameter rows.
void AttachControllerBand(TNetPrintEngine &engine, TDataSet &row, const TControllerFields &fields,
                          TNetPrintBands &bands) {
  TSimExtPar parameters;
  int count = 0;
  // Without a model there is nothing to read (and the model's libraries are not opened).
  if (Int(row, QStringLiteral("KEY%1CODE").arg(fields.KeyNumber).toLatin1().constData()) != 0) {
    try {
      parameters.Load(fields.KeyNumber, row, engine.Subject.NetworkId);
      count = parameters.NamedCount();
    } catch (const std::exception &) {
      count = 0;
    }
  }
  const int busbar = Int(row, fields.Busbar);
  const int branchType = Int(row, fields.BranchType);
  if (count <= 0 && busbar <= 0 && branchType <= 0)
    return;
  TNetPrintBand band;
  TRows rows{band.Sheet, 0};
  rows.Title(QStringLiteral("Controller Data"));
  rows.Add(QStringLiteral("Control Busbar:"), busbar > 0 ? Busbar(engine, busbar) : QString());
  QString branch;
  if (branchType > 0)
    branch = engine.GetElementName(BaseTypecode(branchType, false), Int(row, fields.BranchSeq)) + QStringLiteral(" (") +
             ElementTypeName(branchType, 0) + QLatin1Char(')');
  rows.Add(QStringLiteral("Control Branch:"), branch);
  for (int i = 0; i < std::min(count, MostControllerParameters); ++i)
    rows.Add(parameters.GetLabel(i), parameters.GetValueText(i));
  band.Sheet.Height = 24.0 * count + 72;
  bands.push_back(std::move(band));
}

// --- embedded cables ---

struct TEmbeddedCable {
  int ParentKind;
  QString ParentName;
  QString BusbarName;
  int Parallel;
  QString Length;
  // 1 to 3; 0 prints no rating row.
  int RatingSelector;
  bool WithSelector;
  int KeyCode, KeyLib;
};

// The cable embedded in a machine, from its own row and its own key (looked up without
// messages).
void EmbeddedCableBand(TNetPrintEngine &engine, const TEmbeddedCable &cable, TNetPrintBands &bands) {
  engine.LocateLibraryKey(cable.KeyCode, cable.KeyLib, false);
  TNetPrintBand &band = NewPageBand(bands);
  TRows rows{band.Sheet, 0};
  rows.Title(QStringLiteral("Embedded Cable Data:"));
  rows.Add(NetPrintCaption(8001, 99), Plain(8020, cable.ParentKind));
  rows.Add(NetPrintCaption(8001, 100), cable.ParentName);
  rows.Add(NetPrintCaption(8001, 27), cable.BusbarName);
  rows.Add(NetPrintCaption(8001, 15), engine.KeyName());
  rows.Add(NetPrintCaption(8001, 16), engine.KeyDescription());
  rows.Title(Plain(8001, 2));
  rows.Add(GetParallelCountCaption(int(engine.LibraryFloat("REALVAL15"))), QString::number(cable.Parallel));
  rows.Add(engine.LengthCaption(int(engine.LibraryFloat("REALVAL17"))), cable.Length);
  rows.Add(NetPrintCaption(8010, 2), engine.LibraryValue("REALVAL4"));
  for (int i = 1; i <= 3; ++i)
    rows.Add(NetPrintCaption(8010, 2 + i), engine.LibraryValue(RealColumn(i)));
  if (cable.WithSelector)
    rows.Add(NetPrintCaption(8010, 80),
             cable.RatingSelector >= 1 && cable.RatingSelector <= 3 ? Plain(8010, 73 + cable.RatingSelector) : QString());
  const std::array<QString, 6> captions = SetEmbeddedCableCaptions(engine.LibraryInt("INTVAL1"));
  for (int i = 0; i < 6; ++i) {
    if (i == 3)
      rows.Title(Plain(8001, 9));
    rows.Add(captions[size_t(i)], engine.LibraryValue(RealColumn(5 + i)));
  }
  band.Sheet.Height = rows.Y + 4;
}

// The embedded cable row (type code) of the machine, when it has one.
std::optional<TEmbeddedCable> EmbeddedCableOf(TNetPrintEngine &engine, int typeCode, int seqNo) {
  TTable *cable = engine.LocateElement(typeCode, seqNo);
  if (!cable)
    return std::nullopt;
  return TEmbeddedCable{0,
                        QString(),
                        QString(),
                        Int(*cable, "INTVAL1"),
                        Value(*cable, "REALVAL1"),
                        Int(*cable, "INTVAL3"),
                        false,
                        Int(*cable, "KEY1CODE"),
                        Int(*cable, "KEY1LIB")};
}

// --- induction machines ---

QString InductionInertiaUnits(int code) {
  switch (code) {
  case 1:
    return Plain(8007, 71);
  case 2:
    return Plain(8007, 103);
  case 3:
    return Plain(8007, 104);
  default:
    return Plain(8007, 68 + code);
  }
}

// The current, torque and power factor profiles of the machine's library record side by side;
// none where the record's data give no profiles.
void ProfileCharts(TNetPrintEngine &engine, TLibPrintSheet &sheet, double top) {
  const std::shared_ptr<const TIMPrintedProfiles> profiles = engine.MachineProfiles();
  if (!profiles)
    return;
  constexpr double Width = 232, Gap = 11, Height = 200;
  for (int c = 0; c < 3; ++c)
    sheet.Chart(QRectF(c * (Width + Gap), top, Width, Height), [profiles, c](TChart &chart) {
      profiles->Draw(c == 0 ? &chart : nullptr, c == 1 ? &chart : nullptr, c == 2 ? &chart : nullptr, nullptr, nullptr);
    });
  sheet.Height = top + Height + 8;
}

// The mechanical load (library key n of the machine) on a page of its own. A motor's names
// its machine and draws a multi-point characteristic; a synchronous machine's heads its model
// and characteristic rows.
void MechanicalLoadBand(TNetPrintEngine &engine, TDataSet &row, int key, bool inductionMachine, TNetPrintBands &bands) {
  engine.LocateLibraryKey(row, key);
  TNetPrintBand &band = NewPageBand(bands);
  TRows rows{band.Sheet, 0};
  rows.Title(QStringLiteral("Mechanical Load Data:"));
  if (inductionMachine) {
    rows.Add(NetPrintCaption(8001, 99), Plain(8020, 7));
    rows.Add(NetPrintCaption(8001, 100), Text(row, "ELEMENT_NAME"));
  }
  KeyRows(engine, rows);
  rows.Title(Plain(8001, 10));
  if (!inductionMachine)
    rows.Title(Plain(8008, 0));
  const int model = engine.LibraryInt("INTVAL1");
  rows.Add(NetPrintCaption(8008, 10), engine.LibraryValue("REALVAL6"));
  rows.Add(NetPrintCaption(8008, 11), engine.KeyLocated() ? Plain(8008, 12 + model) : QString());
  if (!inductionMachine)
    rows.Title(Plain(8008, 1));
  if (model == 0) {
    static const int Columns[] = {1, 4, 2, 5, 3};
    for (int i = 0; i < 5; ++i)
      rows.Add(NetPrintCaption(8008, 20 + i), engine.LibraryValue(RealColumn(Columns[i])));
  }
  band.Sheet.Height = rows.Y + 4;
  if (!inductionMachine)
    return;
  if (model == 0) {
    band.Sheet.Height = 382;
  } else if (model == 4 && engine.KeyLocated()) {
    TLibPrintCurves curves = MultiPointCurve(*engine.LibraryData(), std::make_unique<TMpChartData_ML>());
    curves.Bottom.Title = QStringLiteral("Speed %");
    curves.Left.Title = QStringLiteral("Load Torque");
    band.Sheet.Chart(QRectF(0, rows.Y + Row / 2, 520, 270), [curves = std::move(curves)](TChart &chart) { curves.Draw(chart); });
    band.Sheet.Height = 514;
  } else {
    band.Sheet.Height = 238;
  }
}

void InductionMachineLayout(TNetPrintEngine &engine, TDataSet &row, TNetPrintBands &bands) {
  const int machineType = Int(row, "INTVAL1");
  if (machineType != 1 && machineType != 2)
    return;
  TRows rows = KeyedElementRows(InductionMachines, engine, row, bands);
  rows.Add(NetPrintCaption(8001, 29), Busbar(engine, Int(row, "BUSBAR1")));
  rows.Add(NetPrintCaption(8007, 62), Plain(8007, 62 + machineType));
  rows.Add(NetPrintCaption(8007, 0), Text(row, "INTVAL2"));
  rows.Add(NetPrintCaption(8007, 1), Value(row, "REALVAL1"));
  for (int i = 1; i <= 4; ++i)
    rows.Add(NetPrintCaption(8007, 1 + i), engine.LibraryValue(RealColumn(i)));
  const int units = engine.LibraryInt("INTVAL2");
  rows.Add(QStringLiteral("Impedance Units:"), units == 1 ? Plain(8007, 7) : units == 2 ? Plain(8007, 8) : QString());
  static const char *const Impedances[] = {"Stator Resistance:",          "Stator Reactance:",
                                           "Magnetising Reactance:",      "Rotor Standstill Resistance",
                                           "Rotor Standstill Reactance:", "Rotor Running Resistace:",
                                           "Rotor Running Reactance:"};
  for (int i = 0; i < 7; ++i)
    rows.Add(QString::fromLatin1(Impedances[i]), engine.LibraryValue(RealColumn(5 + i)));
  rows.Title(Plain(8001, 10));
  rows.Add(NetPrintCaption(8007, 68), engine.KeyLocated() ? InductionInertiaUnits(engine.LibraryInt("INTVAL3")) : QString());
  rows.Add(NetPrintCaption(8007, 82), engine.LibraryValue("REALVAL13"));
  rows.Sheet.Height = rows.Y + 4;
  ProfileCharts(engine, rows.Sheet, rows.Y + Row / 2);

  if (machineType == 1 && Int(row, "KEY2LIB") > 0)
    MechanicalLoadBand(engine, row, 2, true, bands);
  if (std::optional<TEmbeddedCable> cable = EmbeddedCableOf(engine, 256 * tcInductionMachine + 3, Int(row, "SEQNO"))) {
    cable->ParentKind = 7;
    cable->ParentName = Text(row, "ELEMENT_NAME");
    cable->BusbarName = Busbar(engine, Int(row, "BUSBAR1"));
    cable->WithSelector = true;
    EmbeddedCableBand(engine, *cable, bands);
  }
  engine.AttachUserFieldsBand(row, bands);
}

// --- synchronous machines ---

struct TGeneratorType {
  int Text;
  // The caption's message and the row's column of each description; 0 prints none.
  int Caption1, Column1, Caption2, Column2;
};
constexpr TGeneratorType GeneratorTypes[] = {
    {4, 11, 1, 0, 0}, {5, 12, 3, 11, 1}, {6, 12, 3, 13, 4}, {7, 11, 1, 14, 2}};

void TransientDataBand(TNetPrintEngine &engine, TDataSet &row, TNetPrintBands &bands) {
  TNetPrintBand &band = NewPageBand(bands);
  TLibPrintSheet &sheet = band.Sheet;
  double y = 0;
  constexpr double Direct = ValueX, Quadrature = ValueX + 160, Width = 150;
  const auto line = [&sheet, &y, &engine](const QString &caption, const char *direct = nullptr,
                                          const char *quadrature = nullptr) {
    sheet.Text(0, y, Direct - 4, caption);
    if (direct)
      sheet.Text(Direct, y, Width, engine.LibraryValue(direct));
    if (quadrature)
      sheet.Text(Quadrature, y, Width, engine.LibraryValue(quadrature));
    y += Row;
  };
  sheet.Text(0, y, 400, Plain(8001, 10), true);
  y += Row;
  sheet.Text(0, y, 400, NetPrintCaption(8006, 95), true);
  y += Row;
  line(NetPrintCaption(8006, 30), "REALVAL11");
  line(NetPrintCaption(8006, 31), "REALVAL12");
  line(NetPrintCaption(8006, 32), "REALVAL19");
  sheet.Text(0, y, Direct - 4, NetPrintCaption(8006, 96), true);
  sheet.Text(Direct, y, Width, Plain(8006, 38), true);
  sheet.Text(Quadrature, y, Width, Plain(8006, 39), true);
  y += Row;
  line(NetPrintCaption(8006, 33), "REALVAL13", "REALVAL16");
  line(NetPrintCaption(8006, 34), "REALVAL14", "REALVAL17");
  line(NetPrintCaption(8006, 35), "REALVAL15", "REALVAL18");
  line(NetPrintCaption(8006, 36), "REALVAL24", "REALVAL26");
  line(NetPrintCaption(8006, 37), "REALVAL23", "REALVAL25");
  sheet.Text(0, y, 400, Plain(8006, 50), true);
  y += Row;
  line(NetPrintCaption(8006, 51), "REALVAL20");
  line(NetPrintCaption(8006, 52), "REALVAL21");
  sheet.Text(0, y, 400, Plain(8006, 53), true);
  y += Row;
  const int inertia = engine.LibraryInt("INTVAL2");
  sheet.Pair(0, y, QStringLiteral("Inertia Units:"), engine.KeyLocated() ? Plain(8006, 54 + inertia) : QString(), Direct,
             Width);
  y += Row;
  line(NetPrintCaption(8006, inertia == 1 ? 66 : 67), "REALVAL22");
  sheet.Text(0, y, 400, Plain(8006, 70), true);
  y += Row;
  const auto key = [&row](int n) {
    return Int(row, QStringLiteral("KEY%1CODE").arg(n).toLatin1().constData()) != 0
               ? Text(row, QStringLiteral("LIBKEY%1").arg(n).toLatin1().constData())
               : Plain(8001, 38);
  };
  sheet.Pair(0, y, NetPrintCaption(8006, 71), key(2), Direct, 2 * Width);
  y += Row;
  sheet.Pair(0, y, NetPrintCaption(8006, 72), Busbar(engine, Int(row, "INTVAL7")), Direct, 2 * Width);
  y += Row;
  sheet.Pair(0, y, NetPrintCaption(8006, 73), key(3), Direct, 2 * Width);
  sheet.Height = y + Row + 4;
}

void EmbeddedTransformerBand(TNetPrintEngine &engine, TDataSet &row, const TNetPrintPartRow &transformer,
                             TNetPrintBands &bands) {
  engine.LocateLibraryKey(transformer.KeyCode, transformer.KeyLib, false);
  TNetPrintBand &band = NewPageBand(bands);
  TRows rows{band.Sheet, 0};
  rows.Title(QStringLiteral("Embedded Transformer"));
  rows.Add(NetPrintCaption(8001, 99), Plain(8020, 8));
  rows.Add(NetPrintCaption(8001, 100), Text(row, "ELEMENT_NAME"));
  KeyRows(engine, rows);
  rows.Title(Plain(8001, 2));
  rows.Add(NetPrintCaption(8012, 1), transformer.IntVal1Text);
  const int units = engine.LibraryInt("INTVAL1");
  rows.Add(NetPrintCaption(8012, 2), engine.KeyLocated() ? Plain(8012, units >= 1 && units <= 4 ? 2 + units : 7) : QString());
  rows.Add(NetPrintCaption(8012, 8), QStringLiteral("2"));
  band.Sheet.Height = rows.Y + 4;
  ShowTransformerWindings(engine, 2088, transformer.SeqNo, bands);
}

void SynchronousMachineLayout(TNetPrintEngine &engine, TDataSet &row, TNetPrintBands &bands) {
  TRows rows = KeyedElementRows(SynchronousMachines, engine, row, bands);
  rows.Add(NetPrintCaption(8001, 29), Busbar(engine, Int(row, "BUSBAR1")));
  const int machineType = Int(row, "INTVAL1");
  rows.Add(NetPrintCaption(8006, 90), machineType == 1 ? Plain(8006, 92) : machineType == 2 ? Plain(8006, 91) : QString());
  const int generatorType = Int(row, "INTVAL4");
  const TGeneratorType *generator = nullptr;
  for (const TGeneratorType &g : GeneratorTypes)
    if (&g - GeneratorTypes + 1 == generatorType)
      generator = &g;
  if (machineType == 2)
    rows.Add(NetPrintCaption(8006, 3), generator ? Plain(8006, generator->Text) : QString());
  const int model = Int(row, "INTVAL6");
  rows.Add(NetPrintCaption(8006, machineType == 1 ? 98 : 0), model == 1 ? Plain(8006, 1) : model == 2 ? Plain(8006, 2) : QString());
  rows.Add(NetPrintCaption(8006, 10), Text(row, "INTVAL2"));
  if (generator) {
    rows.Add(NetPrintCaption(8006, generator->Caption1), FloatToGeneral5(Float(row, RealColumn(generator->Column1))));
    if (generator->Caption2)
      rows.Add(NetPrintCaption(8006, generator->Caption2), FloatToGeneral5(Float(row, RealColumn(generator->Column2))));
  }
  if (machineType == 2 && generatorType != 3) {
    const bool remote = Int(row, "INTVAL16") == 1;
    rows.Add(QStringLiteral("Control Voltage at Remote Busbar:"), YesNo(remote));
    if (remote)
      rows.Add(QStringLiteral("Remote Busbar Name:"), Busbar(engine, Int(row, "INTVAL7")));
  }
  for (int i = 0; i < 4; ++i)
    rows.Add(NetPrintCaption(8006, 15 + i), engine.LibraryValue(RealColumn(1 + i)));
  rows.Title(Plain(8001, 9));
  for (int sequence = 0; sequence < 3; ++sequence) {
    rows.Title(Plain(8006, 20 + sequence));
    rows.Add(NetPrintCaption(8006, 23 + 2 * sequence), engine.LibraryValue(RealColumn(5 + 2 * sequence)));
    rows.Add(NetPrintCaption(8006, 24 + 2 * sequence), engine.LibraryValue(RealColumn(6 + 2 * sequence)));
  }
  const int seqNo = Int(row, "SEQNO");
  const std::vector<const TNetPrintPartRow *> earthing = engine.NeutralEarthings(tcSynchronousMachine, seqNo);
  if (!earthing.empty()) {
    rows.Title(QStringLiteral("Neutral Earth Data"));
    rows.Add(QStringLiteral("Resistance:"), TNetPrintEngine::FormatPrint(earthing.front()->RealVal1));
    rows.Add(QStringLiteral("Reactance:"), TNetPrintEngine::FormatPrint(earthing.front()->RealVal2));
  }
  rows.Sheet.Height = rows.Y + 4;

  // The transient data are the machine's own record's, read while its key stands located.
  if (model == 2)
    TransientDataBand(engine, row, bands);
  if (machineType == 1 && Int(row, "KEY4LIB") > 0 && Int(row, "KEY4CODE") > 0)
    MechanicalLoadBand(engine, row, 4, false, bands);
  if (std::optional<TEmbeddedCable> cable = EmbeddedCableOf(engine, 256 * tcSynchronousMachine + 3, seqNo)) {
    cable->ParentKind = 8;
    cable->ParentName = engine.GetElementName(tcSynchronousMachine, seqNo);
    cable->BusbarName = Busbar(engine, Int(row, "BUSBAR1"));
    EmbeddedCableBand(engine, *cable, bands);
  }
  if (const TNetPrintPartRow *transformer = engine.PartRow(256 * tcSynchronousMachine + 4, seqNo))
    EmbeddedTransformerBand(engine, row, *transformer, bands);
  engine.AttachUserFieldsBand(row, bands);
}

// --- series elements ---

struct TSeriesUnits {
  int Value1, Value2, Units;
};
constexpr TSeriesUnits SeriesUnits[] = {{20, 30, 10}, {20, 31, 11}, {20, 32, 12}, {21, 33, 13},
                                        {22, 34, 14}, {21, 23, 15}, {22, 34, 16}};

void SeriesElementLayout(TNetPrintEngine &engine, TDataSet &row, TNetPrintBands &bands) {
  TRows rows = KeyedElementRows(SeriesElements, engine, row, bands);
  const int kind = Int(row, "INTVAL1");
  rows.Add(QStringLiteral("Series Element Type:"), kind >= 0 && kind <= 2 ? Plain(8011, 5 + kind) : QString());
  rows.Add(QStringLiteral("Number of Circuits:"), Text(row, "INTVAL2"));
  // The library's values print as they are stored.
  TDataSet *record = engine.LibraryData();
  const auto stored = [record](const char *column) { return record ? Text(*record, column) : QString(); };
  rows.Add(QStringLiteral("Rating (MVA):"), stored("REALVAL1"));
  rows.Add(QStringLiteral("Voltage Rating (kV):"), stored("REALVAL2"));
  const int units = engine.LibraryInt("INTVAL1");
  const TSeriesUnits *captions = units >= 1 && units <= 7 ? &SeriesUnits[units - 1] : nullptr;
  rows.Add(QStringLiteral("Impedance Units:"), captions ? Plain(8011, captions->Units) : QString());
  rows.Add(captions ? NetPrintCaption(8011, captions->Value1) : QStringLiteral("Series value 1:"), stored("REALVAL3"));
  rows.Add(captions ? NetPrintCaption(8011, captions->Value2) : QStringLiteral("Series value 2:"), stored("REALVAL4"));
  rows.Sheet.Height = rows.Y + 4;
  engine.AttachUserFieldsBand(row, bands);
}

// --- wind turbine generators ---

// A band of a key of the wind turbine: its title, then the key's name and description.
void WindTurbineKeyBand(TNetPrintEngine &engine, TDataSet &row, int key, const QString &title, TNetPrintBands &bands) {
  engine.LocateLibraryKey(row, key);
  TNetPrintBand band;
  TRows rows{band.Sheet, 0};
  rows.Title(title);
  KeyRows(engine, rows);
  band.Sheet.Height = rows.Y + 4;
  bands.push_back(std::move(band));
}

void WindTurbineLayout(TNetPrintEngine &engine, TDataSet &row, TNetPrintBands &bands) {
  double top = 0;
  ElementBand(WindTurbines, row, bands, top);
  TRows rows{bands.back().Sheet, top};
  rows.Add(QStringLiteral("Busbar:"), Busbar(engine, Int(row, "BUSBAR1")));
  rows.Add(QStringLiteral("Number of Circuits:"), Text(row, "INTVAL2"));
  rows.Add(QStringLiteral("Wind Turbine Group:"), Text(row, "INTVAL3"));
  const int machine = Int(row, "INTVAL1");
  rows.Add(QStringLiteral("Type of Machine:"), Marked(8019, machine == 1 ? 4 : machine == 2 ? 5 : 6));
  rows.Add(QStringLiteral("Rated MVA:"), Value(row, "REALVAL2"));
  rows.Title(QStringLiteral("Wind Model"));
  engine.LocateLibraryKey(row, 1);
  KeyRows(engine, rows);
  const int speedUnits = Int(row, "KEY1CODE") < 1 ? 0 : engine.LibraryInt("INTVAL1");
  rows.Add(Marked(8019, 20 + speedUnits) + QLatin1Char(':'), Value(row, "REALVAL1"));
  rows.Title(Marked(8019, machine == 1 || machine == 2 ? 12 : 13));
  engine.LocateLibraryKey(row, 2);
  KeyRows(engine, rows);
  rows.Sheet.Height = rows.Y + 4;

  AttachControllerBand(engine, row, {2, "INTVAL5", "INTVAL6", "INTVAL7"}, bands);
  if (machine == 1 || machine == 2)
    WindTurbineKeyBand(engine, row, 3, Marked(8019, machine == 1 ? 3 : 11), bands);
  if (machine == 2) {
    WindTurbineKeyBand(engine, row, 4, QStringLiteral("AVR"), bands);
    TRows avr{bands.back().Sheet, bands.back().Sheet.Height - 4};
    avr.Add(NetPrintCaption(8006, 72), Busbar(engine, Int(row, "INTVAL4")));
    bands.back().Sheet.Height = avr.Y + 4;
  }
  engine.AttachUserFieldsBand(row, bands);
}

// --- shunts ---

// The rows a shunt type prints, and the band's height.
enum class TShuntRows { PQ, P, Admittance, Controlled };
struct TShuntType {
  int Type, Text, P1, P2, P3, P4, Z1, Z2;
  TShuntRows Rows;
};
constexpr TShuntType ShuntTypes[] = {
    {1, 10, 30, 40, 96, 97, 0, 0, TShuntRows::PQ},
    {2, 11, 30, 41, 96, 0, 0, 0, TShuntRows::P},
    {3, 12, 31, 41, 98, 0, 0, 0, TShuntRows::P},
    {4, 13, 31, 42, 98, 96, 0, 0, TShuntRows::PQ},
    {5, 14, 32, 43, 99, 100, 0, 0, TShuntRows::PQ},
    {6, 15, 32, 41, 99, 0, 0, 0, TShuntRows::P},
    {7, 16, 33, 41, 101, 0, 0, 0, TShuntRows::P},
    {8, 17, 33, 44, 101, 99, 0, 0, TShuntRows::PQ},
    {9, 18, 34, 45, 104, 0, 60, 70, TShuntRows::Admittance},
    {10, 19, 35, 46, 104, 0, 61, 71, TShuntRows::Admittance},
    {11, 20, 34, 45, 104, 0, 60, 70, TShuntRows::Admittance},
    {12, 21, 35, 46, 104, 0, 61, 71, TShuntRows::Admittance},
    {13, 22, 36, 47, 104, 0, 62, 72, TShuntRows::Admittance},
    {14, 23, 37, 48, 105, 0, 63, 73, TShuntRows::Admittance},
    {15, 24, 38, 49, 105, 0, 64, 74, TShuntRows::Admittance},
    {16, 25, 37, 48, 105, 0, 63, 73, TShuntRows::Admittance},
    {17, 26, 38, 49, 105, 0, 64, 74, TShuntRows::Admittance},
    {18, 27, 39, 50, 105, 0, 65, 75, TShuntRows::Admittance},
    {19, 86, 90, 91, 103, 0, 0, 0, TShuntRows::P},
    {20, 87, 92, 93, 102, 0, 0, 0, TShuntRows::P},
    {22, 107, 0, 0, 0, 0, 0, 0, TShuntRows::Controlled},
};
constexpr double ShuntHeights[] = {346, 322, 418, 250};
constexpr int ControlledShunt = 22;

void ShuntLayout(TNetPrintEngine &engine, TDataSet &row, TNetPrintBands &bands) {
  const int type = Int(row, "INTVAL3");
  const TShuntType *shunt = nullptr;
  for (const TShuntType &s : ShuntTypes)
    if (s.Type == type)
      shunt = &s;
  if (!shunt) {
    // A type the report does not know: no captions, a band 10 high.
    bands.emplace_back();
    bands.back().Sheet.Height = 10;
    engine.AttachUserFieldsBand(row, bands);
    return;
  }
  TRows rows = KeyedElementRows(Shunts, engine, row, bands);
  rows.Add(QStringLiteral("Busbar:"), Busbar(engine, Int(row, "BUSBAR1")));
  rows.Add(NetPrintCaption(8014, 2), Plain(8014, shunt->Text));
  const TShuntRows kind = shunt->Rows;
  rows.Add(kind == TShuntRows::Controlled ? QStringLiteral("Rated (MVA):") : NetPrintCaption(8014, shunt->P3),
           Value(row, "REALVAL1"));
  if (kind == TShuntRows::PQ)
    rows.Add(NetPrintCaption(8014, shunt->P4), Value(row, "REALVAL2"));
  rows.Add(NetPrintCaption(8014, 1), Text(row, "INTVAL1"));
  if (kind != TShuntRows::Controlled) {
    rows.Add(QStringLiteral("Rated Voltage (kV):"), engine.LibraryValue("REALVAL2"));
    if (kind == TShuntRows::Admittance)
      rows.Add(QStringLiteral("Shunt Rating (MVA):"), engine.LibraryValue("REALVAL1"));
    rows.Add(NetPrintCaption(8014, shunt->P1), engine.LibraryValue("REALVAL3"));
    rows.Add(NetPrintCaption(8014, shunt->P2), engine.LibraryValue("REALVAL4"));
  }
  if (kind == TShuntRows::Admittance) {
    rows.Title(Plain(8001, 9));
    rows.Add(NetPrintCaption(8014, shunt->Z1), engine.LibraryValue("REALVAL5"));
    rows.Add(NetPrintCaption(8014, shunt->Z2), engine.LibraryValue("REALVAL6"));
  }
  rows.Sheet.Height = ShuntHeights[size_t(kind)];
  if (type == ControlledShunt)
    AttachControllerBand(engine, row, {1, "BUSBAR2", "INTVAL5", "INTVAL6"}, bands);
  engine.AttachUserFieldsBand(row, bands);
}

} // namespace netprint_machines

void InstallNetPrintMachineBands() {
  using namespace netprint_machines;
  const std::pair<size_t, TNetPrintLayout> layouts[] = {{InductionMachines, InductionMachineLayout},
                                                        {SynchronousMachines, SynchronousMachineLayout},
                                                        {SeriesElements, SeriesElementLayout},
                                                        {WindTurbines, WindTurbineLayout},
                                                        {Shunts, ShuntLayout}};
  for (const auto &[section, layout] : layouts)
    if (!NetPrintSectionLayout(section))
      SetNetPrintSectionLayout(section, layout);
}
