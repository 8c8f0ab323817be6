#include "libraryforms/records/LibraryForm.h"
#include "libraryforms/records/LibraryRecordForms.h"

#include "tests/support/NumberEntrySweep.h"
#include "tests/support/RecordFormFixture.h"

#include <gtest/gtest.h>

namespace {

// Every record form of the library, by the kind and subclass that choose it. (A new wind
// turbine model of subclass 1 finds no row in the library defaults.)
struct TKindCase {
  int TypeCode;
  int SubClass;
};
const TKindCase KindCases[] = {
    {2, 0},    {3, 0},   {4, 2},   {4, 3},   {4, 4},   {5, 0},   {6, 1},    {7, 1},    {8, 1},
    {9, 1},    {9, 21},  {9, 22},  {11, 4},  {11, 11}, {11, 12}, {11, 13},  {11, 16},  {11, 17},
    {11, 18},  {11, 40}, {11, 400}, {11, 4000}, {12, 0}, {13, 0}, {14, 0},   {14, 1},   {14, 2},
    {18, 0},   {19, 0},  {19, 1},  {20, 0},  {21, 0},  {102, 0},  {102, 1},
};

class LibraryFormsNumberSweepTest : public RecordFormTest {
protected:
  void SetUp() override {
    RecordFormTest::SetUp();
    InstallLibraryRecordForms();
  }
};

} // namespace

// Every library record form, adding a key: each number edit given letters, a decimal comma, a
// negative, 0 and 1e308, then Accept.
TEST_F(LibraryFormsNumberSweepTest, EveryNumberEditRefusesWhatItCannotTakeByItsLabel) {
  int forms = 0, edits = 0;
  for (const TKindCase &c : KindCases) {
    const std::string kind = std::to_string(c.TypeCode) + "/" + std::to_string(c.SubClass);
    SCOPED_TRACE(kind);
    std::unique_ptr<TLibraryForm> form = CreateLibraryForm(c.TypeCode, c.SubClass);
    if (!form) {
      ADD_FAILURE() << "no form";
      continue;
    }
    Libraries.push_back(OpenLibrary());
    form->SetLibrary(Libraries.back().get());
    form->TypeCode = c.TypeCode;
    form->SubClass = c.SubClass;
    form->EditMode = TLibraryForm::emAdd;
    form->NewKeyId = NextKeyId;
    bool loaded = false;
    EXPECT_NO_THROW(loaded = form->LoadWindow());
    if (!loaded) {
      ADD_FAILURE() << "the form did not load: "
                    << (Boxes.Texts().empty() ? std::string() : Boxes.Texts().back().toStdString());
      continue;
    }
    ++forms;
    form->show();
    if (form->findChild<QLineEdit *>("DBEdit_KeyName"))
      Type(*form, "DBEdit_KeyName", "SWEEP");
    TLibraryForm *shown = form.get();
    TNumberEntrySweep(Boxes, QString::fromStdString(kind)).Sweep(*form, [shown] { Click(*shown, "OKBtn"); }, edits);
    form->hide();
  }
  EXPECT_EQ(forms, int(std::size(KindCases)));
  EXPECT_GE(edits, forms);
}
