#include "bench/studies/MatpowerNetwork.h"

#include "foundation/ElementTypes.h"
#include "library/core/LibraryTables.h"
#include "netdb/core/NetworkTableSet.h"
#include "platform/tables/Database.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"
#include "studies/LoadFlowStudy.h"
#include "studies/LoadflowModule.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFile>

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <utility>
#include <variant>

namespace {

using vostrel::bench::MatpowerCase;
using vostrel::bench::SolvedBus;

constexpr const char *CaseLibraryName = "CaseLib";
constexpr int CaseLibrary = 1;        // the network's library 1
constexpr int CaseDataState = 0;
constexpr int CaseStudyType = 1;      // load flow
constexpr double CaseFrequency = 50.0;
// A case without base voltages has its busbars at 100 kV.
constexpr double CaseDefaultKv = 100.0;
// A line's length follows from its reactance at a typical overhead line's 0.4 ohm/km.
constexpr double CaseLineOhmPerKm = 0.4;
// A rating of 0 in a case means none; the library wants one above 0.
constexpr double CaseUnlimitedMva = 99999.0;
// A slack at 0° is a grid infeed of these fault levels (MVA) and X/R.
constexpr double CaseGridMva = 10000.0, CaseGridXr = 10.0;
// Machines' sequence reactances, per unit on their rating: the load flow does not use them,
// the fault levels it also gives do.
constexpr double CaseMachineX1 = 0.2, CaseMachineX0 = 0.1;

// Library and element coding (library and element forms).
constexpr int LineOhmsAndMicrosiemens = 2;  // line key INTVAL1: R, X in ohm, B in µS, per km
constexpr int SequenceDataBoth = 3;          // INTVAL2 of lines and windings
constexpr int TxPercentOnRating = 2;         // transformer key INTVAL1
constexpr int WindingStar = 2, WindingZigzag = 4;
constexpr int MachineGenerator = 2;          // machine key and row INTVAL1
constexpr int MachineAllSequences = 3;       // machine key INTVAL3
constexpr int MachineSimpleModel = 1;        // machine key INTVAL5
constexpr int ModeVoltageAndAngle = 4, ModePowerAndVoltage = 2, ModePowerAndReactive = 3; // row INTVAL4
constexpr int ShuntFixedMwMvar = 1, ShuntAdmittanceSiemens = 13;

// MATPOWER columns.
enum { BusNumber = 0, BusType = 1, BusPd = 2, BusQd = 3, BusGs = 4, BusBs = 5, BusVa = 8, BusBaseKv = 9 };
enum { GenBus = 0, GenPg = 1, GenQg = 2, GenVg = 5, GenMbase = 6, GenStatus = 7, GenPmax = 8 };
enum { BrFrom = 0, BrTo = 1, BrR = 2, BrX = 3, BrB = 4, BrRateA = 5, BrRatio = 8, BrShift = 9, BrStatus = 10 };

using TCaseValue = std::variant<int, double, std::string>;
using TCaseRow = std::vector<std::pair<const char *, TCaseValue>>;

// Rows written straight into one table file in one transaction: a case of thousands of
// elements is written in a moment. Column names are this file's own; values are bound.
class TCaseTable {
public:
  explicit TCaseTable(const QString &path) {
    if (sqlite3_open(QFile::encodeName(path).constData(), &FDb) != SQLITE_OK)
      throw std::runtime_error("cannot open " + path.toStdString());
    Exec("BEGIN");
  }
  TCaseTable(const TCaseTable &) = delete;
  TCaseTable &operator=(const TCaseTable &) = delete;
  ~TCaseTable() {
    for (auto &[columns, statement] : FStatements)
      sqlite3_finalize(statement);
    if (!FCommitted)
      sqlite3_exec(FDb, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(FDb);
  }
  void Insert(const TCaseRow &row) {
    sqlite3_stmt *statement = Statement(row);
    for (size_t i = 0; i < row.size(); ++i) {
      const int at = int(i) + 1;
      const TCaseValue &value = row[i].second;
      if (const int *n = std::get_if<int>(&value))
        sqlite3_bind_int(statement, at, *n);
      else if (const double *d = std::get_if<double>(&value))
        sqlite3_bind_double(statement, at, *d);
      else
        sqlite3_bind_text(statement, at, std::get<std::string>(value).c_str(), -1, SQLITE_TRANSIENT);
    }
    const int result = sqlite3_step(statement);
    sqlite3_reset(statement);
    if (result != SQLITE_DONE)
      throw std::runtime_error(std::string("cannot write a row: ") + sqlite3_errmsg(FDb));
  }
  void Commit() {
    Exec("COMMIT");
    FCommitted = true;
  }

private:
  void Exec(const char *sql) {
    if (sqlite3_exec(FDb, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
      throw std::runtime_error(std::string(sql) + ": " + sqlite3_errmsg(FDb));
  }
  sqlite3_stmt *Statement(const TCaseRow &row) {
    std::string columns, marks;
    for (const auto &[column, value] : row) {
      columns += (columns.empty() ? "" : ",") + std::string(column);
      marks += marks.empty() ? "?" : ",?";
    }
    sqlite3_stmt *&statement = FStatements[columns];
    if (!statement) {
      const std::string sql = "INSERT INTO t(" + columns + ") VALUES(" + marks + ")";
      if (sqlite3_prepare_v2(FDb, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK)
        throw std::runtime_error(sql + ": " + sqlite3_errmsg(FDb));
    }
    return statement;
  }

  sqlite3 *FDb = nullptr;
  std::map<std::string, sqlite3_stmt *> FStatements;
  bool FCommitted = false;
};

// The case's library: one key per distinct set of data, each at version 1.
class TCaseLibrary {
public:
  explicit TCaseLibrary(const QString &folder)
      : FKeys(TDatabase(folder).TablePath(QLatin1String(CaseLibraryName) + KeyTableSuffix)),
        FData(TDatabase(folder).TablePath(QLatin1String(CaseLibraryName) + DataTableSuffix)) {}

  // The key code (id in the high 16 bits, version 1) of a key with these data records.
  int Key(const char *prefix, int typeCode, int subclass, const std::vector<TCaseRow> &records) {
    std::string signature = std::to_string(typeCode) + "/" + std::to_string(subclass);
    for (const TCaseRow &record : records)
      for (const auto &[column, value] : record)
        signature += "|" + std::string(column) + "=" +
                     std::visit([](const auto &v) { return Text(v); }, value);
    const auto known = FCodes.find(signature);
    if (known != FCodes.end())
      return known->second;
    const int id = ++FLastId;
    if (id > 0xFFFF)
      throw std::runtime_error("the case needs more library keys than a library holds");
    FKeys.Insert({{"KEYID", id}, {"KEYSTATUS", KeyStatusLive}, {"TYPECODE", typeCode}, {"SUBCLASS", subclass},
                  {"KEYNAME", std::string(prefix) + std::to_string(id)}, {"CURRENT_VERSION", 1},
                  {"VERSION", 1.0}});
    for (size_t n = 0; n < records.size(); ++n) {
      TCaseRow row = {{"KEYID", id}, {"KEYVERSION", 1}, {"RECNUMBER", int(n)}, {"STATUS", 1},
                      {"TYPECODE", typeCode}, {"SUBCLASS", subclass}, {"VERSION", 1.0}};
      row.insert(row.end(), records[n].begin(), records[n].end());
      FData.Insert(row);
    }
    const int code = (id << 16) | 1;
    FCodes.emplace(std::move(signature), code);
    return code;
  }
  void Commit() {
    FKeys.Commit();
    FData.Commit();
  }

private:
  static std::string Text(int v) { return std::to_string(v); }
  static std::string Text(const std::string &v) { return v; }
  static std::string Text(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.17g", v);
    return text;
  }

  TCaseTable FKeys, FData;
  std::unordered_map<std::string, int> FCodes;
  int FLastId = 0;
};

std::string NumberedName(const char *prefix, int number) { return prefix + std::to_string(number); }

// Star windings take only these phase angles; any other needs a zigzag winding.
bool StarAngle(double degrees) {
  for (const double allowed : {0.0, 7.5, 30.0, 90.0, 180.0})
    if (std::abs(std::abs(degrees) - allowed) < 1e-9)
      return true;
  return false;
}

class TCaseWriter {
public:
  TCaseWriter(const MatpowerCase &c, const QString &working, const QString &library, int network)
      : FCase(c), FNetwork(network), FLibrary(library),
        FElements(TDatabase(working).TablePath(WorkingTableName(TNetworkTableKind::ED, network, CaseDataState))) {}

  TMatpowerNetwork Write() {
    TMatpowerNetwork written;
    written.NetworkId = FNetwork;
    for (const auto &bus : FCase.bus) {
      const int number = int(bus[BusNumber]);
      const int seq = int(written.BusNumbers.size()) + 1;
      written.BusNumbers.push_back(number);
      FSeqOf[number] = seq;
      FKvOf[seq] = bus[BusBaseKv] > 0.0 ? bus[BusBaseKv] : CaseDefaultKv;
      Element(tcBusbar, seq, NumberedName("Bus ", number), {{"REALVAL1", FKvOf[seq]}, {"REALVAL2", CaseFrequency}});
      if (bus[BusPd] != 0.0 || bus[BusQd] != 0.0)
        Load(seq, bus[BusPd], bus[BusQd]);
      if (bus[BusGs] != 0.0 || bus[BusBs] != 0.0)
        Admittance(seq, bus[BusGs] / FCase.baseMva, bus[BusBs] / FCase.baseMva);
    }
    for (const auto &branch : FCase.branch)
      if (branch[BrStatus] > 0.0)
        (branch[BrRatio] != 0.0 || branch[BrShift] != 0.0) ? Transformer(branch) : Line(branch);
    for (const auto &gen : FCase.gen)
      if (gen[GenStatus] > 0.0)
        Generator(gen);
    FLibrary.Commit();
    FElements.Commit();
    return written;
  }

private:
  int SeqOf(double busNumber) const {
    const auto it = FSeqOf.find(int(busNumber));
    if (it == FSeqOf.end())
      throw std::runtime_error("an element stands at unknown bus " + std::to_string(int(busNumber)));
    return it->second;
  }
  double ZBase(int seq) const { return FKvOf.at(seq) * FKvOf.at(seq) / FCase.baseMva; }

  void Element(int typeCode, int seq, const std::string &name, TCaseRow values) {
    TCaseRow row = {{"NETID", FNetwork}, {"STATEID", CaseDataState}, {"TYPECODE", typeCode}, {"SEQNO", seq},
                    {"PHASE", 0},        {"RECTYPE", 0},             {"CONTROL", 0},         {"ELEMENT_NAME", name}};
    row.insert(row.end(), values.begin(), values.end());
    FElements.Insert(row);
  }
  TCaseRow KeyColumns(int code) const { return {{"KEY1LIB", CaseLibrary}, {"KEY1CODE", code}}; }

  void Shunt(int busbar, int kind, const TCaseRow &library) {
    const int seq = ++FShunts;
    const int code = FLibrary.Key("SH", tcShunt, kind, {library});
    TCaseRow row = {{"BUSBAR1", busbar}, {"INTVAL1", 1}, {"INTVAL3", kind}, {"REALVAL1", 1.0}, {"REALVAL2", 1.0}};
    const TCaseRow key = KeyColumns(code);
    row.insert(row.end(), key.begin(), key.end());
    Element(tcShunt, seq, NumberedName("Shunt ", seq), row);
  }
  void Load(int busbar, double mw, double mvar) {
    Shunt(busbar, ShuntFixedMwMvar, {{"REALVAL2", FKvOf.at(busbar)}, {"REALVAL3", mw}, {"REALVAL4", mvar}});
  }
  // G and B per unit on the case's base, B capacitive; the key holds siemens.
  void Admittance(int busbar, double g, double b) {
    const double zBase = ZBase(busbar);
    const double rating = std::max(std::abs(g), std::abs(b)) * FCase.baseMva;
    Shunt(busbar, ShuntAdmittanceSiemens,
          {{"REALVAL1", rating}, {"REALVAL2", FKvOf.at(busbar)}, {"REALVAL3", g / zBase}, {"REALVAL4", b / zBase},
           {"REALVAL5", g / zBase}, {"REALVAL6", b / zBase}});
  }

  // Per unit on the from busbar's base to ohm and µS; the length from the reactance.
  void Line(const std::vector<double> &branch) {
    const int from = SeqOf(branch[BrFrom]), to = SeqOf(branch[BrTo]);
    const double kv = FKvOf.at(from), zBase = ZBase(from);
    const double r = branch[BrR] * zBase, x = branch[BrX] * zBase, bMicro = branch[BrB] / zBase * 1e6;
    const double length = std::max(0.001, std::round(std::abs(x) / CaseLineOhmPerKm * 1000.0) / 1000.0);
    const double mva = branch[BrRateA] > 0.0 ? branch[BrRateA] : CaseUnlimitedMva;
    const double ka = mva / (std::sqrt(3.0) * kv);
    const int code = FLibrary.Key(
        "LN", tcLine, 0,
        {{{"REALVAL1", ka}, {"REALVAL2", ka}, {"REALVAL3", ka}, {"REALVAL4", kv},
          {"REALVAL5", r / length}, {"REALVAL6", x / length}, {"REALVAL7", bMicro / length},
          {"REALVAL8", 3.0 * r / length}, {"REALVAL9", 3.0 * x / length}, {"REALVAL10", bMicro / length},
          {"INTVAL1", LineOhmsAndMicrosiemens}, {"INTVAL2", SequenceDataBoth}}});
    const int seq = ++FLines;
    TCaseRow row = {{"BUSBAR1", from}, {"BUSBAR2", to}, {"INTVAL1", 1}, {"REALVAL1", length}};
    const TCaseRow key = KeyColumns(code);
    row.insert(row.end(), key.begin(), key.end());
    Element(tcLine, seq, NumberedName("Line ", seq), row);
  }

  // The impedance, per unit on the to busbar's base, in per cent on the rating and split
  // evenly between the windings; winding 1 at the from busbar is rated at the ratio times its
  // busbar's voltage and carries the shift: the case's shift is how far the from side leads,
  // a winding's angle how far it lags.
  void Transformer(const std::vector<double> &branch) {
    const int from = SeqOf(branch[BrFrom]), to = SeqOf(branch[BrTo]);
    const double ratio = branch[BrRatio] != 0.0 ? branch[BrRatio] : 1.0;
    const double shift = branch[BrShift];
    const double mva = branch[BrRateA] > 0.0 ? branch[BrRateA] : FCase.baseMva;
    const double toPercent = 100.0 * mva / FCase.baseMva / 2.0;
    const double r = branch[BrR] * toPercent, x = branch[BrX] * toPercent;
    const auto winding = [&](double kv, double angle, int connection) {
      return TCaseRow{{"REALVAL1", mva}, {"REALVAL2", kv}, {"REALVAL3", angle}, {"REALVAL4", r}, {"REALVAL5", x},
                      {"REALVAL6", r},   {"REALVAL7", x},  {"INTVAL1", connection}, {"INTVAL2", SequenceDataBoth}};
    };
    const int connection1 = StarAngle(shift) ? WindingStar : WindingZigzag;
    const int code = FLibrary.Key("TX", tcTransformer, 2,
                                  {{{"INTVAL1", TxPercentOnRating}, {"INTVAL2", 2}, {"INTVAL3", 0}, {"INTVAL4", 0}},
                                   winding(ratio * FKvOf.at(from), -shift, connection1),
                                   winding(FKvOf.at(to), 0.0, WindingStar)});
    const int seq = ++FTransformers;
    TCaseRow row = {{"INTVAL1", 1}, {"INTVAL2", 2}};
    const TCaseRow key = KeyColumns(code);
    row.insert(row.end(), key.begin(), key.end());
    Element(tcTransformer, seq, NumberedName("Tx ", seq), row);
    const std::pair<int, int> windings[] = {{from, connection1}, {to, WindingStar}};
    for (int w = 0; w < 2; ++w)
      Element(tcWinding1 + w, seq, NumberedName("Tx ", seq),
              {{"PARENTTC", tcTransformer}, {"PARENTSEQ", seq}, {"BUSBAR1", windings[w].first},
               {"INTVAL1", windings[w].second}, {"INTVAL2", SequenceDataBoth}, {"REALVAL1", 0.0}});
    // The case's charging sits half at the to end and half behind the ideal ratio at the from
    // end, where it is seen from the from busbar divided by the ratio squared.
    if (branch[BrB] != 0.0) {
      Admittance(from, 0.0, branch[BrB] / 2.0 / (ratio * ratio));
      Admittance(to, 0.0, branch[BrB] / 2.0);
    }
  }

  // The slack holds voltage and angle; a generator at a PV busbar holds its voltage at its
  // power; one elsewhere gives its fixed P and Q. The published solutions hold every PV
  // busbar whatever its generator's reactive output, so each machine is rated far above what
  // any case asks of it: its rating's reactive limit never binds.
  void Generator(const std::vector<double> &gen) {
    const int busbar = SeqOf(gen[GenBus]);
    const std::vector<double> &bus = FCase.bus[size_t(busbar - 1)];
    const int type = int(bus[BusType]);
    if (type == 3 && bus[BusVa] == 0.0) {
      GridInfeed(busbar, gen[GenVg]);
      return;
    }
    const int mode = type == 3 ? ModeVoltageAndAngle : type == 2 ? ModePowerAndVoltage : ModePowerAndReactive;
    const double mva = CaseUnlimitedMva;
    // A row may end before its maximum power: the machine's power is then unlimited as well.
    const double pmax = gen.size() > GenPmax ? gen[GenPmax] : 0.0;
    const double mw = pmax > 0.0 ? std::min(pmax, mva) : mva;
    const int code = FLibrary.Key(
        "GN", tcSynchronousMachine, MachineGenerator,
        {{{"REALVAL1", mva}, {"REALVAL2", mw}, {"REALVAL3", FKvOf.at(busbar)}, {"REALVAL4", CaseFrequency},
          {"REALVAL5", 0.0}, {"REALVAL6", CaseMachineX1}, {"REALVAL7", 0.0}, {"REALVAL8", CaseMachineX1},
          {"REALVAL9", 0.0}, {"REALVAL10", CaseMachineX0}, {"INTVAL1", MachineGenerator},
          {"INTVAL3", MachineAllSequences}, {"INTVAL5", MachineSimpleModel}}});
    const int seq = ++FMachines;
    TCaseRow row = {{"BUSBAR1", busbar},        {"INTVAL1", MachineGenerator}, {"INTVAL2", 1},
                    {"INTVAL3", MachineAllSequences}, {"INTVAL4", mode},      {"INTVAL6", 1},
                    {"REALVAL1", gen[GenVg]},   {"REALVAL2", mode == ModeVoltageAndAngle ? bus[BusVa] : 0.0},
                    {"REALVAL3", gen[GenPg]},   {"REALVAL4", gen[GenQg]}};
    const TCaseRow key = KeyColumns(code);
    row.insert(row.end(), key.begin(), key.end());
    Element(tcSynchronousMachine, seq, NumberedName("Gen ", seq), row);
  }

  // A grid infeed holds its voltage at 0°: fault levels of a strong grid, equal in three- and
  // single-phase, at X/R 10.
  void GridInfeed(int busbar, double vm) {
    const int seq = ++FMachines;
    Element(tcSynchronousMachine, seq, NumberedName("Grid ", seq),
            {{"BUSBAR1", busbar}, {"INTVAL1", MachineGenerator}, {"INTVAL2", 1}, {"INTVAL4", GridInfeedVariant},
             {"REALVAL1", vm}, {"REALVAL2", CaseGridMva}, {"REALVAL3", CaseGridXr}, {"REALVAL4", CaseGridMva},
             {"REALVAL5", CaseGridXr}});
  }

  const MatpowerCase &FCase;
  int FNetwork;
  TCaseLibrary FLibrary;
  TCaseTable FElements;
  std::unordered_map<int, int> FSeqOf;
  std::unordered_map<int, double> FKvOf;
  int FLines = 0, FTransformers = 0, FMachines = 0, FShunts = 0;
};

void AppendRow(TTable &table, const std::map<QString, QVariant> &values) {
  table.Append();
  for (const auto &[column, value] : values)
    table.FieldByName(column).SetValue(value);
  table.Post();
}

// The network row naming the library, and the data state's load-flow settings: the finest
// tolerance the form takes, no automatic taps, the window not asked for.
void WriteNetworkRows(const QString &working, const QString &library, int network, double baseMva) {
  const TDatabase db(working);
  const QString name = WorkingTableName(TNetworkTableKind::NT, network);
  db.CreateTable(name, WorkingTableSchema(TNetworkTableKind::NT), true);
  TTable nt(db, name);
  nt.Open();
  AppendRow(nt, {{"NETID", network}, {"STATEID", 0}, {"RECTYPE", 1}, {"NAME", QStringLiteral("MATPOWER case")},
                 {"LIBRARY_1", library + QLatin1Char('/') + QLatin1String(CaseLibraryName)}, {"EXVAL4", 0}});
  AppendRow(nt, {{"NETID", network}, {"STATEID", CaseDataState}, {"RECTYPE", 2}, {"NAME", QStringLiteral("Base")},
                 {"BASE", baseMva}, {"FREQ", CaseFrequency}, {"ITERCOUNT", 50}, {"PMULT", 1.0}, {"QMULT", 1.0},
                 {"CONVTOL", 0.000001}, {"OLFLAG", 1.0}, {"BUSLV", 0.9}, {"BUSHV", 1.1}, {"AUTOTAP", 0},
                 {"RATINGSEL", 1}, {"EXVAL1", 0}, {"EXVAL2", 0}});
}

} // namespace

TMatpowerNetwork WriteMatpowerNetwork(const MatpowerCase &ACase, const QString &AWorkingFolder,
                                      const QString &ALibraryFolder, int ANetworkId) {
  QDir().mkpath(AWorkingFolder);
  QDir().mkpath(ALibraryFolder);
  const TDatabase library(ALibraryFolder);
  library.CreateTable(QLatin1String(CaseLibraryName) + KeyTableSuffix, LibraryKeyTableSchema(), true);
  library.CreateTable(QLatin1String(CaseLibraryName) + DataTableSuffix, LibraryDataTableSchema(), true);
  const TDatabase db(AWorkingFolder);
  for (const auto &[prefix, kind] : {std::pair{"ED", TNetworkTableKind::ED}, std::pair{"SS", TNetworkTableKind::SS},
                                     std::pair{"SR", TNetworkTableKind::SR}, std::pair{"ER", TNetworkTableKind::ER}})
    db.CreateTable(WorkingTableName(kind, ANetworkId, CaseDataState), WorkingTableSchema(kind),
                   true);
  WriteNetworkRows(AWorkingFolder, ALibraryFolder, ANetworkId, ACase.baseMva);
  return TCaseWriter(ACase, AWorkingFolder, ALibraryFolder, ANetworkId).Write();
}

std::vector<SolvedBus> RunMatpowerLoadFlow(const TMatpowerNetwork &ANetwork) {
  auto *form = new TLoadFlowForm(nullptr);
  form->SetNetwork(ANetwork.NetworkId);
  form->LoadStudySetup(CaseDataState, 0);
  form->But_RunClick();
  const int status = form->StatusCode;
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  if (status != LfStatusSolved)
    throw std::runtime_error("the load flow ended with status " + std::to_string(status));
  // A busbar's result row holds its voltage in per unit in REALVAL1 and its angle in degrees
  // in REALVAL3.
  TTable er(QString(WorkingDBAlias), WorkingTableName(TNetworkTableKind::ER, ANetwork.NetworkId, CaseDataState));
  er.SetReadOnly(true);
  er.Open();
  std::vector<SolvedBus> solved;
  for (size_t i = 0; i < ANetwork.BusNumbers.size(); ++i) {
    if (!er.FindKey({ANetwork.NetworkId, CaseDataState, CaseStudyType, 0, 0, tcBusbar, int(i) + 1, 0, 0}))
      throw std::runtime_error("no result row for bus " + std::to_string(ANetwork.BusNumbers[i]));
    solved.push_back({ANetwork.BusNumbers[i], er.FieldByName(QStringLiteral("REALVAL1")).AsFloat(),
                      er.FieldByName(QStringLiteral("REALVAL3")).AsFloat()});
  }
  return solved;
}
