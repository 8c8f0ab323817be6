#pragma once

#include "foundation/ConfigTable.h"
#include "foundation/MessageBoxes.h"
#include "tests/support/RecordedMessageBoxes.h"
#include "foundation/MessageTable.h"
#include "foundation/ProgramSettings.h"
#include "foundation/UserList.h"
#include "foundation/Utils.h"
#include "platform/tables/Database.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"
#include "platform/tables/TableSchema.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>

#include <memory>

// A configuration database of the test's own: the system table (Version 13, the given
// Passwords memo) and an empty user table in one folder, which ProgramSettings names as
// the configuration database and user folders. Boxes are recorded.
class ConfigTablesTest : public TempEnvTest {
protected:
  void SetUp() override {
    TempEnvTest::SetUp();
    // Users' passwords are hashed at the least cost: these tests are about the users, not the cost.
    SetLeastPasswordHashCost(true);
    SetFatalErrorFlag(false);
    FreeConfigTable();
    FBoxes = std::make_unique<TRecordedMessageBoxes>();
    ProgramSettings = TProgramSettings();
    ProgramSettings.ConfigDBFolder = Folder();
    ProgramSettings.UserFolder = Folder();
    ProgramSettings.NetDBPath = Root() + "/networks/";
    QDir().mkpath(Folder());
    InstallMessageCatalogue();
    Database().CreateTable(SystemTableName, SystemTableSchema());
    Database().CreateTable(UserTableName, UserTableSchema());
    WriteSystemRow(13, {});
  }
  void TearDown() override {
    FreeConfigTable();
    FreeMessageTable();
    SetFatalErrorFlag(false);
    FBoxes.reset();
    SetLeastPasswordHashCost(false);
    TempEnvTest::TearDown();
  }

  QString Folder() const { return GetConfigurationFolder(); }
  TDatabase Database() const { return TDatabase(Folder()); }

  // The single row of the system table.
  void WriteSystemRow(double version, const QString &passwords) {
    TTable table(Database(), SystemTableName);
    table.Open();
    table.First();
    if (table.Eof() && table.Bof())
      table.Append();
    else
      table.Edit();
    table.FieldByName("Version").SetAsFloat(version);
    table.FieldByName("SingleUserMode").SetAsInteger(1);
    table.FieldByName("CalculationMode").SetAsInteger(3);
    table.FieldByName("Passwords").SetAsString(passwords);
    table.Post();
  }
  QString Passwords() {
    TTable table(Database(), SystemTableName);
    table.Open();
    table.First();
    return table.FieldByName("Passwords").AsString();
  }
  void AddProfileRow(int number, const QString &userName) {
    TTable table(Database(), UserTableName);
    table.Open();
    table.Append();
    table.FieldByName("PROFILE_NUMBER").SetAsInteger(number);
    table.FieldByName("USER_NAME").SetAsString(userName);
    table.FieldByName("FULL_NAME").SetAsString("Profile " + QString::number(number));
    table.Post();
  }
  int ProfileRowCount() {
    TTable table(Database(), UserTableName);
    table.Open();
    return table.RecordCount();
  }
  const std::vector<TMessageRequest> &Boxes() const { return FBoxes->Requests(); }
  TRecordedMessageBoxes &MessageBoxes() { return *FBoxes; }

private:
  std::unique_ptr<TRecordedMessageBoxes> FBoxes;
};
