#pragma once

#include "library/core/LibraryTables.h"
#include "libraryforms/LibKeySel.h"
#include "tests/support/ElementFormFixture.h"
#include "tests/support/ImportantDocument.h"
#include "tests/support/StartedTimers.h"

#include <algorithm>
#include <map>

// The element forms' test with keys of the network's library "Lib" and a key selection that
// records each call (and the selection class it was asked with) and chooses the key the test
// names.
class ElementKeyFormTest : public ElementFormTest {
protected:
  void SetUp() override {
    ElementFormTest::SetUp();
    SetElementKeySelector([this](TFrm_LibKeySel *(*formClass)(QWidget *), int, TLibKeyRef &key) {
      ++Selections;
      SelectionClass = formClass;
      if (ChosenKey == 0)
        return false;
      key.LibCode = ChosenKey;
      key.KeyName = ChosenName;
      key.LibraryNo = 1;
      return true;
    });
  }
  void TearDown() override {
    SetElementKeySelector({});
    ElementFormTest::TearDown();
  }

  // A new form asks for its key, and a model panel enables itself, on short timers once the form
  // shows: they are run now, in their order, rather than waited for.
  static void AwaitFormReady(QWidget *form) {
    ASSERT_TRUE(RunStartedTimers(form)) << "the form's start-up timers never ran";
  }

  // The library's folder, with its key and data tables made when they are missing.
  TDatabase KeyLibrary(const QString &libraryName = QStringLiteral("Lib")) {
    const TDatabase library(LibraryFolder());
    if (!library.TableExists(libraryName + DataTableSuffix))
      library.CreateTable(libraryName + DataTableSuffix, LibraryDataTableSchema());
    if (!library.TableExists(libraryName + KeyTableSuffix))
      library.CreateTable(libraryName + KeyTableSuffix, LibraryKeyTableSchema());
    return library;
  }
  // A key of the kind at a version, with its current version and status, named by the kind
  // ("LINE7"); record 0 holds the values. The packed code.
  int32_t AddKey(int typecode, int subclass, int keyId, int version, int current, int status, const TValues &values,
                 const QString &libraryName = QStringLiteral("Lib")) {
    const TDatabase library = KeyLibrary(libraryName);
    const QString keys = libraryName + KeyTableSuffix;
    TTable keyTable(library, keys);
    keyTable.Open();
    keyTable.Append();
    keyTable.FieldByName("KEYID").SetAsInteger(keyId);
    keyTable.FieldByName("TYPECODE").SetAsInteger(typecode);
    keyTable.FieldByName("SUBCLASS").SetAsInteger(subclass);
    keyTable.FieldByName("KEYNAME").SetAsString(KindName(typecode).toUpper() + QString::number(keyId));
    keyTable.FieldByName("DESCRIPTION")
        .SetAsString(QString("R&D %1 %2").arg(KindName(typecode)).arg(values.empty() ? 0 : keyId));
    keyTable.FieldByName("CURRENT_VERSION").SetAsInteger(current);
    keyTable.FieldByName("KEYSTATUS").SetAsInteger(status);
    keyTable.Post();
    TTable data(library, libraryName + DataTableSuffix);
    data.Open();
    data.Append();
    data.FieldByName("KEYID").SetAsInteger(keyId);
    data.FieldByName("KEYVERSION").SetAsInteger(version);
    data.FieldByName("RECNUMBER").SetAsInteger(0);
    data.FieldByName("TYPECODE").SetAsInteger(typecode);
    data.FieldByName("SUBCLASS").SetAsInteger(subclass);
    for (const auto &[field, value] : values)
      data.FieldByName(field).SetValue(value);
    data.Post();
    return (keyId << 16) | version;
  }
  // Record n (above 0) of a key version, with its values.
  void AddKeyRecord(int typecode, int subclass, int keyId, int version, int recNumber, const TValues &values,
                    const QString &libraryName = QStringLiteral("Lib")) {
    TTable data(TDatabase(LibraryFolder()), libraryName + DataTableSuffix);
    data.Open();
    data.Append();
    data.FieldByName("KEYID").SetAsInteger(keyId);
    data.FieldByName("KEYVERSION").SetAsInteger(version);
    data.FieldByName("RECNUMBER").SetAsInteger(recNumber);
    data.FieldByName("TYPECODE").SetAsInteger(typecode);
    data.FieldByName("SUBCLASS").SetAsInteger(subclass);
    for (const auto &[field, value] : values)
      data.FieldByName(field).SetValue(value);
    data.Post();
  }
  // Gives key keyId of the library a document list (as a row keeps it).
  void SetKeyDocuments(int keyId, const QByteArray &docList, const QString &libraryName = QStringLiteral("Lib")) {
    SetKeyDocList(KeyLibrary(libraryName), libraryName, keyId, docList);
  }
  // A current key of the kind, chosen by the next selection.
  int32_t ChooseKey(int typecode, int subclass, int keyId, const TValues &values) {
    ChosenKey = AddKey(typecode, subclass, keyId, 1, 1, 0, values);
    ChosenName = KindName(typecode).toUpper() + QString::number(keyId);
    return ChosenKey;
  }
  static QString KindName(int typecode) {
    static const std::map<int, QString> names{{tcLine, "line"},     {tcCable, "cable"},
                                              {tcTapChanger, "tap"}, {tcShunt, "shunt"},
                                              {tcSeriesElement, "series"}};
    const auto it = names.find(typecode);
    return it == names.end() ? QStringLiteral("key") : it->second;
  }

  int Selections = 0;
  TFrm_LibKeySel *(*SelectionClass)(QWidget *) = nullptr;
  int32_t ChosenKey = 0;
  QString ChosenName;
};
