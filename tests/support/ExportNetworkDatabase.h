#pragma once

#include "components/foundation/FontStyles.h"
#include "foundation/BlobRoutines.h"
#include "foundation/NetworkTableNames.h"
#include "foundation/ProgramSettings.h"
#include "netdb/WorkingSet.h"
#include "platform/base/Folders.h"
#include "netdb/core/NetworkTemplates.h"
#include "network/UserDefinedFields.h"
#include "network/ViewingOptions.h"
#include "network/VoltageLevels.h"
#include "platform/tables/Field.h"
#include "platform/tables/Session.h"
#include "platform/tables/Table.h"
#include "tests/support/TableRows.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QPoint>

#include <random>
#include <vector>

// The text of a file an export wrote, read as UTF-8; empty when there is none.
inline QString ExportedText(const QString &path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// LINEARRAY of a graphics row: the points' x and y, four bytes each.
inline QByteArray ExportPointBlob(const std::vector<QPoint> &points) {
  QByteArray blob;
  int offset = 0;
  for (const QPoint &p : points) {
    offset += WriteIntegerToBlob(blob, p.x(), offset);
    offset += WriteIntegerToBlob(blob, p.y(), offset);
  }
  return blob;
}

// The settings a network keeps besides its elements, as the export's tests set them: its
// viewing options, ten voltage levels in red (255) and green (65280) by turns, the voltage
// level key at (120, 340) shown, load-flow parameters of its base state, and two busbar fields
// ("Owner", a string of 20, and "Rating", a float between 0 and 100 in kA), with a wind
// turbine field when asked.
struct TExportNetworkSettings {
  explicit TExportNetworkSettings(const QString &fontName = QStringLiteral("A&B Sans"), bool turbineField = true) {
    Options.GreyState = Options.CableStyle = Options.DirectionArrows = Options.ProtMarker = true;
    Options.ProtTextLines = false;
    Options.GridX = 10;
    Options.GridY = 12;
    Options.DefBusThickness = 4;
    Options.DefBusLength = 60;
    Options.DecimalPlaces = 2;
    Options.IncludeSymbols = true;
    Options.IncludeUnits = false;
    Options.ResultFontName = fontName;
    Options.ResultFontSize = 9;
    Options.ResultFontStyle = FontStylesToInt(fsBold);
    Options.ArcFlashUnits = 1;
    const double voltages[] = {0.415, 3.3, 6.6, 11, 22, 33, 66, 132, 275, 400};
    Levels.Clear();
    for (int i = 0; i < 10; ++i)
      Levels.AddLevel(i % 2 ? 65280 : 255, voltages[i]);
    TUserDefinedField owner;
    owner.Typecode = 1;
    owner.TabOrder = 1;
    owner.Caption = QStringLiteral("Owner");
    owner.SetFieldTypeName(QStringLiteral("String"));
    owner.MaxChars = 20;
    Fields.AddField(owner);
    TUserDefinedField rating;
    rating.Typecode = 1;
    rating.TabOrder = 2;
    rating.Caption = QStringLiteral("Rating");
    rating.SetFieldTypeName(QStringLiteral("Float"));
    rating.SetValidationName(QStringLiteral("BetweenMinMax"));
    rating.MinValue = 0;
    rating.MaxValue = 100;
    rating.AllowNegative = rating.Required = true;
    rating.Symbol = QStringLiteral("R");
    rating.Units = QStringLiteral("kA");
    Fields.AddField(rating);
    if (turbineField) {
      TUserDefinedField turbine = owner;
      turbine.SetNumber(0);
      turbine.Typecode = 15;
      turbine.Caption = QStringLiteral("Turbine");
      Fields.AddField(turbine);
    }
  }
  // Writes them into the network's rows of the database `name`.
  void Write(const TDatabase &db, const QString &name, int netId, int stateId = 0) const {
    TTable vo(db, name + "_VO.DB");
    vo.Open();
    Options.Save(vo, netId);
    TTable nt(db, name + "_NT.DB");
    nt.Open();
    if (!nt.FindKey({netId, 0, 1}))
      throw Exception(QStringLiteral("no network row"));
    nt.Edit();
    nt.FieldByName("NET_IMAGE").SetAsBytes(Levels.SaveToNetworkBlob());
    nt.FieldByName("UserDefinedFields").SetAsBytes(Fields.SaveToNetworkBlob());
    nt.FieldByName("EXVAL1").SetAsFloat(120);
    nt.FieldByName("EXVAL2").SetAsFloat(340);
    nt.FieldByName("EXVAL3").SetAsFloat(25);
    nt.Post();
    if (!nt.FindKey({netId, stateId, 2}))
      throw Exception(QStringLiteral("no state row"));
    nt.Edit();
    const std::pair<const char *, double> loadflow[] = {{"PMULT", 0.9},     {"QMULT", 0.8},    {"CONVTOL", 0.0001},
                                                        {"OLFLAG", 1.2},    {"BUSLV", 0.95},   {"BUSHV", 1.05},
                                                        {"ITERCOUNT", 40},  {"AUTOTAP", 1},    {"RATINGSEL", 3},
                                                        {"EXVAL1", 1}};
    for (const auto &[column, value] : loadflow)
      nt.FieldByName(column).SetAsFloat(value);
    nt.Post();
  }
  // UDFVALUES of a busbar holding these values by caption.
  QByteArray BusbarValues(const std::vector<std::pair<QString, QString>> &values) {
    TUserDefinedFieldColl fields;
    fields.Assign(Fields.GetFieldsOfType(1));
    for (const auto &[caption, value] : values)
      fields.SetValueByCaption(caption, value);
    return fields.SaveValuesToBlob();
  }
  TViewingOptions Options;
  TVoltageLevels Levels;
  TUserDefinedFieldMgr Fields;
};

// A network database "Nets" holding network 5 with its base state 0 and the templates the
// network export copies, in a test's own folders; states, elements and graphics rows are
// added by the test.
class ExportNetworkTest : public TempEnvTest {
protected:
  static constexpr int Net = 5;
  void SetUp() override {
    TempEnvTest::SetUp();
    QDir().mkpath(WorkFolder());
    // The working database, where an XML export reads the setting texts of protection devices.
    Folders::EnsurePrivateFolder(WorkDir());
    TSession::Default().AddAlias(QString(WorkingDBAlias), WorkDir());
    WriteNetworkTemplates(Root() + "/templates");
    FSavedTemplates = ProgramSettings.TemplateFolder;
    ProgramSettings.TemplateFolder = Root() + "/templates";
    CreateNetworkDatabase(DbFolder(), "Nets");
    AppendTableRow(Db(), "Nets_NT.DB", {{"NETID", Net}, {"STATEID", 0}, {"RECTYPE", 1}, {"NAME", "Net A"}, {"EXVAL4", 1}});
    State(0, 0, "Base");
  }
  void TearDown() override {
    ProgramSettings.TemplateFolder = FSavedTemplates;
    TSession::Default().DeleteAlias(QString(WorkingDBAlias));
    TempEnvTest::TearDown();
  }
  QString DbFolder() const { return Root() + "/nets"; }
  QString WorkFolder() const { return Root() + "/export"; }
  TDatabase Db() const { return TDatabase(DbFolder()); }

  void State(int state, int parent, const QString &name) {
    AppendTableRow(Db(), "Nets_NT.DB",
                   {{"NETID", Net}, {"STATEID", state}, {"RECTYPE", 2}, {"NAME", name}, {"PSTATE", parent},
                    {"BASE", 100.0}, {"FREQ", 50.0}, {"CONVTOL", 0.0001}, {"ITERCOUNT", 40}});
  }
  // An element row of a state; RECTYPE 0 unless given.
  void Element(int state, int tc, int seq, const QString &name, const TRowValues &more = {}) {
    TRowValues values{{"NETID", Net}, {"STATEID", state}, {"TYPECODE", tc}, {"SEQNO", seq},
                      {"PHASE", 0},   {"RECTYPE", 0},     {"ELEMENT_NAME", name}};
    values.insert(values.end(), more.begin(), more.end());
    AppendTableRow(Db(), "Nets_ED.DB", values);
  }
  void Graphics(int tc, int seq, const TRowValues &more = {}) {
    TRowValues values{{"NETID", Net}, {"TYPECODE", tc}, {"SEQNO", seq}, {"PHASE", 0}, {"RECTYPE", 0}};
    values.insert(values.end(), more.begin(), more.end());
    AppendTableRow(Db(), "Nets_GR.DB", values);
  }
  static QByteArray Points(const std::vector<QPoint> &points) { return ExportPointBlob(points); }

private:
  QString FSavedTemplates;
};

// A generated network `netId` in the network database `name` of a folder (made when missing):
// its base state, `count` busbars in a grid and `count` lines, line k running from busbar k to
// busbar k + 1 in two segments, with graphics rows; names and positions drawn from `seed`.
inline void WriteGeneratedExportNetwork(const QString &folder, const QString &name, int netId, int count, unsigned seed) {
  CreateNetworkDatabase(folder, name);
  const TDatabase db(folder);
  AppendTableRow(db, name + "_NT.DB", {{"NETID", netId}, {"STATEID", 0}, {"RECTYPE", 1}, {"NAME", "Generated"}});
  AppendTableRow(db, name + "_NT.DB",
                 {{"NETID", netId}, {"STATEID", 0}, {"RECTYPE", 2}, {"NAME", "Base"}, {"BASE", 100.0}, {"FREQ", 50.0}});
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> nameNumber(0, count);
  TTable ed(db, name + "_ED.DB");
  TTable gr(db, name + "_GR.DB");
  ed.Open();
  gr.Open();
  // Each table is its own file: both take their rows in one transaction.
  ed.StartTransaction();
  gr.StartTransaction();
  const auto element = [&](int tc, int seq, const QString &elementName, int busbar) {
    ed.Append();
    for (const auto &[field, value] : TRowValues{{"NETID", netId}, {"STATEID", 0}, {"TYPECODE", tc}, {"SEQNO", seq},
                                                 {"PHASE", 0}, {"RECTYPE", 0}, {"BUSBAR1", busbar},
                                                 {"REALVAL1", 11.0 + seq % 7}})
      ed.FieldByName(field).SetValue(value);
    ed.FieldByName("ELEMENT_NAME").SetAsString(elementName);
    ed.FieldByName("DESCRIPTION").SetAsString(QStringLiteral("Generated %1").arg(seq));
    ed.Post();
  };
  const auto graphics = [&](int tc, int seq, QPoint at, const std::vector<QPoint> &points) {
    gr.Append();
    for (const auto &[field, value] : TRowValues{{"NETID", netId}, {"TYPECODE", tc}, {"SEQNO", seq}, {"PHASE", 0},
                                                 {"RECTYPE", 0}, {"XCOORD", at.x()}, {"YCOORD", at.y()},
                                                 {"RESXCOORD", at.x() + 10}, {"RESYCOORD", at.y() + 10}})
      gr.FieldByName(field).SetValue(value);
    if (!points.empty()) {
      gr.FieldByName("LINESECTIONS").SetAsInteger(int(points.size()) - 1);
      gr.FieldByName("LINEARRAY").SetAsBytes(ExportPointBlob(points));
    }
    gr.Post();
  };
  const auto position = [](int k) { return QPoint(100 + (k % 100) * 60, 100 + (k / 100) * 80); };
  for (int k = 1; k <= count; ++k) {
    element(1, k, QStringLiteral("BUS%1").arg(nameNumber(random)), 0);
    graphics(1, k, position(k), {});
    element(2, k, QStringLiteral("LINE%1").arg(nameNumber(random)), k);
    graphics(2, k, position(k), {position(k), position(k) + QPoint(30, 40), position(k + 1)});
  }
  ed.Commit();
  gr.Commit();
}
