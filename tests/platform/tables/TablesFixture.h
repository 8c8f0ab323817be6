/*
 * Gives table tests a scratch database folder, ready-made schemas and short helpers for filling
 * and reading tables. Set-up makes the folder under the test's root and points the shared default
 * session at that root; tear-down withdraws the setting before the base class finishes. The
 * schemas only describe tables, so a test creates its tables before calling the row helpers, which
 * open them by name.
 */
#pragma once

#include "platform/tables/Database.h"
#include "platform/tables/DBEngineError.h"
#include "platform/tables/Field.h"
#include "platform/tables/Session.h"
#include "platform/tables/Table.h"
#include "platform/tables/TableSchema.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <array>
#include <functional>

// Small element-data, graphics and key tables in a folder of the test's own.
class TablesTest : public TempEnvTest {
protected:
  void SetUp() override {
    TempEnvTest::SetUp();
    QDir().mkpath(Folder());
    TSession::Default().SetLockTimeoutMs(0);
    // Scratch files: written without waiting for the disk, as the working tables are.
    TSession::Default().SetPrivateDir(Root());
  }
  void TearDown() override {
    // Undone ahead of the base tear-down, so the default session, which outlives this fixture, no
    // longer names this test's root.
    TSession::Default().SetPrivateDir(QString());
    TempEnvTest::TearDown();
  }
  QString Folder() const { return Root() + "/db"; }
  TDatabase Db() const { return TDatabase(Folder()); }

  static TFieldDef F(const char *name, TFieldType type, int width = 0, bool required = false) {
    return TFieldDef{QString::fromLatin1(name), type, width, required};
  }

  // Element data: key NETID, STATEID, TYPECODE, SEQNO, PHASE, RECTYPE; unique TCIndex.
  static TTableSchema ElementSchema() {
    TTableSchema s;
    s.Fields = {F("NETID", TFieldType::ftInteger, 0, true), F("STATEID", TFieldType::ftInteger, 0, true),
                F("TYPECODE", TFieldType::ftInteger), F("SEQNO", TFieldType::ftInteger),
                F("PHASE", TFieldType::ftSmallint), F("RECTYPE", TFieldType::ftSmallint),
                F("ELEMENT_NAME", TFieldType::ftString, 12), F("REALVAL1", TFieldType::ftFloat),
                F("INTVAL1", TFieldType::ftInteger), F("EXTRADATA", TFieldType::ftBlob),
                F("CONTROL", TFieldType::ftSmallint), F("RECDATE", TFieldType::ftDate)};
    // The key is the leading six fields, so the order of the list above matters: a field inserted
    // before RECTYPE would push RECTYPE out of the key.
    s.KeyFieldCount = 6;
    // NETID and STATEID are not in this index, so rows 1,0,5,1,0,0 and 2,0,5,1,0,0 have different
    // keys but the same TCIndex entry 5,1,0,0.
    s.Indexes = {TIndexDef{"TCIndex", {"TYPECODE", "SEQNO", "PHASE", "RECTYPE"}, true, false, false}};
    return s;
  }

  // Graphics: key NETID, TYPECODE, SEQNO, PHASE, RECTYPE.
  static TTableSchema GraphicsSchema() {
    TTableSchema s;
    s.Fields = {F("NETID", TFieldType::ftInteger), F("TYPECODE", TFieldType::ftInteger),
                F("SEQNO", TFieldType::ftInteger), F("PHASE", TFieldType::ftSmallint),
                F("RECTYPE", TFieldType::ftSmallint), F("XCOORD", TFieldType::ftInteger),
                F("LINEARRAY", TFieldType::ftBlob)};
    s.KeyFieldCount = 5;
    return s;
  }

  struct TElementRow {
    // Braces may stop after Seq: {1, 0, 5, 2} leaves RecType, Control and Real at 0 and Name
    // empty.
    int Net, State, Type, Seq, RecType = 0;
    QString Name;
    int Control = 0;
    double Real = 0;
  };

  // PHASE is always 0 here, and INTVAL1, EXTRADATA and RECDATE are not assigned. Each row is
  // posted separately, so an error stops the loop at that row.
  void AddElements(const QString &table, const std::vector<TElementRow> &rows) {
    TTable t(Db(), table);
    t.Open();
    for (const auto &r : rows) {
      t.Append();
      t.FieldByName("NETID").SetAsInteger(r.Net);
      t.FieldByName("STATEID").SetAsInteger(r.State);
      t.FieldByName("TYPECODE").SetAsInteger(r.Type);
      t.FieldByName("SEQNO").SetAsInteger(r.Seq);
      t.FieldByName("PHASE").SetAsInteger(0);
      t.FieldByName("RECTYPE").SetAsInteger(r.RecType);
      t.FieldByName("ELEMENT_NAME").SetAsString(r.Name);
      t.FieldByName("CONTROL").SetAsInteger(r.Control);
      t.FieldByName("REALVAL1").SetAsFloat(r.Real);
      t.Post();
    }
  }

  // Rows of the graphics table GR000001: NETID, TYPECODE, SEQNO, PHASE, RECTYPE and XCOORD.
  void AddGraphics(const std::vector<std::array<int, 6>> &rows) {
    TTable gr(Db(), "GR000001");
    gr.Open();
    for (const auto &r : rows) {
      gr.Append();
      // Names pair with array positions: {1, 5, 2, 0, 0, 300} puts 300 in XCOORD.
      const char *names[] = {"NETID", "TYPECODE", "SEQNO", "PHASE", "RECTYPE", "XCOORD"};
      for (size_t i = 0; i < r.size(); ++i)
        gr.FieldByName(names[i]).SetAsInteger(r[i]);
      gr.Post();
    }
  }

  // The values of one field over the rows the cursor sees, from First to Eof.
  static std::vector<int> Walk(TTable &t, const char *field) {
    // Moves the caller's cursor and leaves it at Eof; no visible rows gives an empty vector.
    std::vector<int> seen;
    for (t.First(); !t.Eof(); t.Next())
      seen.push_back(t.FieldByName(field).AsInteger());
    return seen;
  }

  // Other exception types pass through to the caller. If nothing is thrown, the test is marked
  // failed but continues, and message stays untouched.
  static TDBErrorKind KindOf(const std::function<void()> &action, QString *message = nullptr) {
    try {
      action();
    } catch (const EDBEngineError &e) {
      if (message)
        *message = e.Message();
      return e.Kind();
    }
    ADD_FAILURE() << "no table error raised";
    return TDBErrorKind::Other;
  }
};
