/*
 * Gives each test a network database with eight empty tables, templates to create others from, and
 * an empty working folder, then points the program's global settings at them. A test stores rows
 * through the Add helpers, runs the code under test, and reads tables back as plain strings or
 * looks through the recorded message boxes. The settings outlive a test object, so TearDown clears
 * them for the next test.
 */
#pragma once

#include "foundation/MessageBoxes.h"
#include "tests/support/RecordedMessageBoxes.h"
#include "foundation/MessageTable.h"
#include "foundation/ProgramSettings.h"
#include "library/core/LibraryTables.h"
#include "netdb/WorkingSet.h"
#include "netdb/core/NetworkTableSet.h"
#include "netdb/core/NetworkTemplates.h"
#include "platform/tables/Database.h"
#include "platform/tables/Field.h"
#include "platform/tables/Session.h"
#include "platform/tables/Table.h"
#include "platform/tables/TableSchema.h"
#include "tests/support/TableRows.h"
#include "tests/support/CatalogueEnvTest.h"

#include <QDir>
#include <QFileInfo>
#include <QVariant>

#include <memory>
#include <utility>
#include <vector>

// A network database "Grid" in the test's own folder, the templates and an empty working
// folder, with the installation's message catalogue and every message box answered.
class NetworkDatabaseTest : public CatalogueEnvTest {
protected:
  using K = TNetworkTableKind;
  using TValues = TRowValues;

  // The order matters: folders come before the files written into them, and settings before the
  // tables, whose names are asked for by kind alone and so depend on the database name already
  // set. Message boxes are recorded last, so the list starts empty for the test.
  void SetUp() override {
    CatalogueEnvTest::SetUp();
    for (const QString &folder : {Working(), Templates(), Networks()})
      QDir().mkpath(folder);
    WriteNetworkTemplates(Templates());
    ProgramSettings.WorkFolder = Working();
    // As in the program, the working folder lies in the session's private folder; the
    // fixture's network database is scratch too.
    TSession::Default().SetPrivateDir(Root());
    ProgramSettings.TemplateFolder = Templates();
    ProgramSettings.NetDBPath = Networks();
    ProgramSettings.NetworkDB = QStringLiteral("Grid");
    ProgramSettings.UserName = QStringLiteral("tester");
    SetCurrentDataVersion(7.5);
    const TDatabase db(Networks());
    for (K kind : NetworkTableKinds)
      db.CreateTable(NetworkDatabaseTableName(kind), NetworkTableSchema(kind));
    Boxes = std::make_unique<TRecordedMessageBoxes>();
  }
  void TearDown() override {
    Boxes.reset();
    // The loop goes through pointers because it must clear the settings themselves; a list of
    // values would clear only copies.
    for (TShortText *text : {&ProgramSettings.WorkFolder, &ProgramSettings.TemplateFolder,
                             &ProgramSettings.NetDBPath, &ProgramSettings.NetworkDB, &ProgramSettings.UserName})
      *text = QString();
    SetCurrentDataVersion(0);
    TSession::Default().SetPrivateDir(QString());
    CatalogueEnvTest::TearDown();
  }

  QString Working() const { return Root() + "/working"; }
  QString Templates() const { return Root() + "/templates"; }
  QString Networks() const { return Root() + "/networks"; }

  void AddStored(K kind, const TValues &values) {
    AppendTableRow(TDatabase(Networks()), NetworkDatabaseTableName(kind), values);
  }
  // An empty library (its key and data tables) at the base path.
  void AddLibrary(const QString &base) {
    // The base path is split into folder and name: /t/new/Spare gives Spare_KT.DB and Spare_LD.DB
    // in /t/new, which is created if needed.
    QDir().mkpath(QFileInfo(base).absolutePath());
    const TDatabase db(QFileInfo(base).absolutePath());
    db.CreateTable(QFileInfo(base).fileName() + "_KT.DB", LibraryKeyTableSchema());
    db.CreateTable(QFileInfo(base).fileName() + "_LD.DB", LibraryDataTableSchema());
  }
  // Writes just the network's own row, without the drawing, text and viewing rows that AddNetwork
  // adds. Without a second library, LIBRARY_2 is given an empty string.
  void AddNetworkUsing(int net, const QString &name, const QString &library1, const QString &library2 = {}) {
    AddStored(K::NT, {{"NETID", net}, {"STATEID", 0}, {"RECTYPE", 1}, {"NAME", name}, {"LIBRARY_1", library1},
                      {"LIBRARY_2", library2}});
  }
  void AddNetwork(int net, const QString &name) {
    AddStored(K::NT, {{"NETID", net}, {"STATEID", 0}, {"RECTYPE", 1}, {"NAME", name}});
    AddStored(K::GR, {{"NETID", net}, {"TYPECODE", 1}, {"SEQNO", 1}, {"XCOORD", 100}});
    AddStored(K::TX, {{"NETID", net}, {"SEQNO", 1}, {"RECTYPE", 1}, {"TEXT", name}});
    AddStored(K::VO, {{"NETID", net}, {"RECTYPE", 0}, {"GridX", 20}});
  }
  // States share the NT table with networks and are told apart by record type 2. The parent is
  // stored as given, with no check that its row exists.
  void AddState(int net, int state, int parent, const QString &name) {
    AddStored(K::NT, {{"NETID", net}, {"STATEID", state}, {"RECTYPE", 2}, {"PSTATE", parent}, {"NAME", name}});
  }
  // Network, state, type code and sequence number together identify an element row, so the same
  // element in two states takes two calls.
  void AddElement(int net, int state, int typecode, int seqno, const QString &name, double value) {
    AddStored(K::ED, {{"NETID", net}, {"STATEID", state}, {"TYPECODE", typecode}, {"SEQNO", seqno},
                      {"ELEMENT_NAME", name}, {"REALVAL1", value}, {"CONTROL", 0}});
  }

  // The rows of a table in an order, each as its fields' texts joined by "|".
  static std::vector<QString> Rows(const TDatabase &db, const QString &tableName, const QStringList &fields,
                                   const QString &indexName = QString()) {
    TTable table(db, tableName);
    // The index is chosen before opening, so the walk follows it from the first row. An empty name
    // leaves the table's default order. Network 1 named Feeder, read for NETID and NAME, comes
    // back as 1|Feeder.
    table.SetIndexName(indexName);
    table.Open();
    std::vector<QString> rows;
    for (table.First(); !table.Eof(); table.Next()) {
      QStringList values;
      for (const QString &field : fields)
        values << table.FieldByName(field).AsString();
      rows.push_back(values.join('|'));
    }
    return rows;
  }
  std::vector<QString> WorkingRows(const QString &tableName, const QStringList &fields,
                                   const QString &indexName = QString()) const {
    return Rows(TDatabase(Working()), tableName, fields, indexName);
  }
  QStringList WorkingFiles() const {
    return QDir(Working()).entryList(QDir::Files, QDir::Name);
  }
  // Whether a message of the catalogue was shown (its text starts the box).
  bool Shown(int type, int context, int number) const {
    // Only the text before the first star is compared, so Cannot open*Advice matches a box
    // starting with Cannot open. The message needs some text there, since an empty start would
    // match any box.
    const QString text = GetMessageText(type, context, number).section(QLatin1Char('*'), 0, 0);
    for (const QString &box : Boxes->Texts())
      if (box.startsWith(text))
        return true;
    return false;
  }

  // Exists only between SetUp and TearDown, so boxes shown outside that span are not in its list.
  std::unique_ptr<TRecordedMessageBoxes> Boxes;
};
