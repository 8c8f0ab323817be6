#pragma once

#include "components/dataforms/DBControls.h"
#include "foundation/LibDBTables.h"
#include "foundation/MessageTable.h"
#include "foundation/Utils.h"
#include "library/core/LibraryKeys.h"
#include "libraryforms/records/LibraryForm.h"
#include "netdb/WorkingSet.h"
#include "platform/base/Folders.h"
#include "tests/support/Controls.h"
#include "tests/support/InstalledProgram.h"
#include "tests/support/LibraryFixture.h"
#include "tests/support/BoldFontReadOnce.h"
#include "tests/support/ToolIconsReadOnce.h"

#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

// A record form for line keys as the per-kind forms are made: one page binding REALVAL1, and
// a check that passes unless told otherwise.
class TTestLineForm : public TLibraryForm {
public:
  explicit TTestLineForm(QWidget *owner = nullptr) : TLibraryForm(owner) {
    DBEdit_R1 = new TDBEdit(TabSheet1);
    DBEdit_R1->setObjectName("DBEdit_R1");
    DBEdit_R1->SetDataSource(LibDataSource);
    DBEdit_R1->SetDataField("REALVAL1");
    (new QVBoxLayout(TabSheet1))->addWidget(DBEdit_R1);
  }
  ~TTestLineForm() override { delete DBEdit_R1; }
  bool ValidateRecord() override {
    ++Validations;
    return Valid;
  }
  TDBEdit *DBEdit_R1;
  bool Valid = true;
  int Validations = 0;
};

// A library "Lib" in the test's own folder, the installation's catalogue and library defaults,
// the data version 13 and the user "tester". Keys are written straight into the tables.
class LibraryFormTest : public LibraryTest {
protected:
  void SetUp() override {
    LibraryTest::SetUp();
    MarkInstalledWithoutDocumentFolders();
    FreeMessageTable();
    InstallMessageCatalogue();
    QFile::copy(Folders::ProgramFolder() + "/../data/Configuration/" + LibraryDefaultsTable,
                GetConfigurationFolder() + LibraryDefaultsTable);
    SetCurrentDataVersion(13);
    // The library as a new one is made, by the user "tester", made once for a batch.
    MakeFixtureFiles(QStringLiteral("LibraryFormLibrary"), LibFolder(),
                     [](const QString &folder) { CreateLib("Lib", folder); });
  }
  void TearDown() override {
    FreeMessageTable();
    SetCurrentDataVersion(0);
    LibraryTest::TearDown();
  }
  QString LibFolder() const { return Root() + "/lib/"; }

  // A live line key whose versions 1 to `versions` each have their main row with the values.
  void AddLineKey(int id, const QString &name, const TValues &values = {}, int versions = 1,
                  int status = KeyStatusLive, int typeCode = 2) {
    AddKey(LibFolder(), "Lib", id, name, typeCode, 0, versions, name + " line", status);
    for (int v = 1; v <= versions; ++v)
      AddData(LibFolder(), "Lib", id, v, 0, typeCode, 0, values);
  }

  // A connection of its own with cached updates, on the key's current main row (none given:
  // on no key); NextKeyId is the library's next free key id.
  std::unique_ptr<TLibDBTables> OpenLibrary(int keyId = 0) {
    auto library = std::make_unique<TLibDBTables>();
    EXPECT_TRUE(library->OpenLibraryTables("Lib", LibFolder(), true, false, false, false));
    NextKeyId = library->FindNextID();
    if (keyId) {
      EXPECT_TRUE(library->KeyTable().FindKey({keyId}));
      const int version = library->KeyTable().FieldByName("CURRENT_VERSION").AsInteger();
      EXPECT_TRUE(library->DataTable().FindKey({keyId, version, 0}));
    }
    return library;
  }

  // A value of a stored row, read by a cursor of its own; an invalid value when there is no row.
  QVariant KeyValue(int keyId, const char *field) {
    TTable t(TDatabase(LibFolder()), "Lib_KT.DB");
    t.Open();
    return t.FindKey({keyId}) ? t.FieldByName(field).Value() : QVariant();
  }
  QVariant DataValue(int keyId, int version, const char *field, int rec = 0) {
    TTable t(TDatabase(LibFolder()), "Lib_LD.DB");
    t.Open();
    return t.FindKey({keyId, version, rec}) ? t.FieldByName(field).Value() : QVariant();
  }
  int StoredRows(const char *table) {
    TTable t(TDatabase(LibFolder()), QString("Lib_") + table + ".DB");
    t.Open();
    return t.RecordCount();
  }

  static void Type(QWidget &form, const char *edit, const QString &text) { TypeIntoEdit(form, edit, text); }
  static void Click(QWidget &form, const char *button) { Control<QPushButton>(form, button)->click(); }
  int NextKeyId = 0;
};
