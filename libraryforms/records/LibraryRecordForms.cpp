#include "libraryforms/records/LibraryRecordForms.h"

#include "libraryforms/records/LibraryCable.h"
#include "libraryforms/records/LibraryForm.h"
#include "libraryforms/records/LibraryGenerators.h"
#include "libraryforms/records/LibraryLine.h"
#include "libraryforms/records/LibraryMechanicalLoad.h"
#include "libraryforms/records/LibraryMotors.h"
#include "libraryforms/records/LibrarySeriesElement.h"
#include "libraryforms/records/LibraryShunts.h"
#include "libraryforms/records/LibraryTapChangers.h"
#include "libraryforms/records/LibraryTransformerForm.h"

namespace {

std::unique_ptr<TLibraryForm> MakeLibraryTransformerForm(int subClass, QWidget *owner) {
  return std::make_unique<TLibraryTransformerForm>(subClass, owner);
}

struct TRecordFormRow {
  int TypeCode;
  std::unique_ptr<TLibraryForm> (*Make)(int subClass, QWidget *owner);
};

// The record form of each kind, by type code.
constexpr TRecordFormRow RecordForms[] = {
    {2, &MakeLibraryLineForm},
    {3, &MakeLibraryCableForm},
    {4, &MakeLibraryTransformerForm},
    {5, &MakeLibraryTapChangerForm},
    {7, &MakeLibraryMotorForm},
    {8, &MakeLibraryGeneratorForm},
    {9, &MakeLibraryShuntForm},
    {14, &MakeLibrarySeriesElementForm},
    {18, &MakeLibraryMechanicalLoadForm},
};

} // namespace

void InstallLibraryRecordForms() {
  for (const TRecordFormRow &row : RecordForms)
    RegisterLibraryForm(row.TypeCode, row.Make);
}
