#include "libraryforms/records/LibraryForm.h"
#include "libraryforms/records/LibraryRecordForms.h"

#include "foundation/Utils.h"
#include "tests/support/NumberEntrySweep.h"
#include "tests/support/RecordFormFixture.h"

#include <gtest/gtest.h>

namespace {

// Every record form of the library, by the kind and subclass that choose it.
struct TKindCase {
  int TypeCode;
  int SubClass;
};
const TKindCase KindCases[] = {
    {2, 0},    {3, 0},   {4, 2},   {4, 3},   {4, 4},   {5, 0},   {6, 1},    {7, 1},    {8, 1},
    {9, 1},    {9, 21},  {9, 22},  {11, 4},  {11, 11}, {11, 12}, {11, 13},  {11, 16},  {11, 17},
    {11, 18},  {11, 40}, {11, 400}, {11, 4000}, {12, 0}, {13, 0}, {14, 0},   {14, 1},   {14, 2},
    {18, 0},   {19, 0},  {19, 1},  {20, 0},  {21, 0},  {21, 1},  {102, 0},  {102, 1},
};

class LibraryFormsNumberSweepTest : public RecordFormTest {
protected:
  void SetUp() override {
    RecordFormTest::SetUp();
    InstallLibraryRecordForms();
  }

  // A key of the kind as a new key's form starts it: its rows are the library defaults of the
  // kind (a transformer's those of every transformer, its windings the winding defaults); its id.
  int ExistingKey(const TKindCase &c) {
    const int keyId = OpenLibrary()->FindNextID();
    AddKey(LibFolder(), "Lib", keyId, QStringLiteral("OLD%1").arg(keyId), c.TypeCode, c.SubClass, 1);
    TTable defaults(TDatabase(GetConfigurationFolder()), LibraryDefaultsTable);
    defaults.SetReadOnly(true);
    defaults.Open();
    const int records = c.TypeCode == 4 ? c.SubClass : 0;
    for (int rec = 0; rec <= records; ++rec) {
      const bool shared = c.TypeCode == 4 || c.TypeCode == 7 || c.TypeCode == 8 || c.TypeCode == 14;
      const int subClass = shared ? 0 : c.SubClass;
      EXPECT_TRUE(defaults.FindKey({c.TypeCode, subClass, rec > 0 ? 1 : 0})) << "no defaults row";
      TValues values;
      for (int f = 4; f < defaults.FieldCount(); ++f)
        if (!defaults.Fields(f).IsNull())
          values[defaults.Fields(f).FieldName()] = defaults.Fields(f).Value();
      AddData(LibFolder(), "Lib", keyId, 1, rec, c.TypeCode, c.SubClass, values);
    }
    return keyId;
  }

  // Loads the kind's form in the mode (edit: on the key) and sweeps its number edits; false
  // when the form did not load.
  bool SweepForm(const TKindCase &c, int mode, int keyId, int &edits) {
    const std::string kind = std::to_string(c.TypeCode) + "/" + std::to_string(c.SubClass) +
                             (mode == TLibraryForm::emAdd ? " new" : " edited");
    SCOPED_TRACE(kind);
    std::unique_ptr<TLibraryForm> form = CreateLibraryForm(c.TypeCode, c.SubClass);
    if (!form) {
      ADD_FAILURE() << "no form";
      return false;
    }
    Libraries.push_back(OpenLibrary(keyId));
    TLibDBTables &library = *Libraries.back();
    form->SetLibrary(&library);
    form->TypeCode = c.TypeCode;
    form->SubClass = c.SubClass;
    form->EditMode = mode;
    form->NewKeyId = NextKeyId;
    if (keyId)
      form->LibCode = TqvLibCode::Make(keyId, library.KeyTable().FieldByName("CURRENT_VERSION").AsInteger() + 1);
    Boxes.Clear();
    bool loaded = false;
    EXPECT_NO_THROW(loaded = form->LoadWindow());
    if (!loaded) {
      ADD_FAILURE() << "the form did not load: "
                    << (Boxes.Texts().empty() ? std::string() : Boxes.Texts().back().toStdString());
      return false;
    }
    form->show();
    if (mode == TLibraryForm::emAdd && form->findChild<QLineEdit *>("DBEdit_KeyName"))
      Type(*form, "DBEdit_KeyName", "SWEEP");
    TLibraryForm *shown = form.get();
    TNumberEntrySweep(Boxes, QString::fromStdString(kind)).Sweep(*form, [shown] { Click(*shown, "OKBtn"); }, edits);
    form->hide();
    return true;
  }
};

} // namespace

// Every library record form, adding a key and editing one: each number edit given letters, a
// decimal comma, a negative, 0 and 1e308, then Accept.
TEST_F(LibraryFormsNumberSweepTest, EveryNumberEditRefusesWhatItCannotTakeByItsLabel) {
  for (const int mode : {int(TLibraryForm::emAdd), int(TLibraryForm::emEdit)}) {
    int forms = 0, edits = 0;
    for (const TKindCase &c : KindCases)
      forms += SweepForm(c, mode, mode == TLibraryForm::emEdit ? ExistingKey(c) : 0, edits);
    EXPECT_EQ(forms, int(std::size(KindCases))) << "mode " << mode;
    EXPECT_GE(edits, forms) << "mode " << mode;
  }
}
