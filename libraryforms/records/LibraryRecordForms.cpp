#include "libraryforms/records/LibraryRecordForms.h"

#include "libraryforms/records/LibraryCable.h"
#include "libraryforms/records/LibraryForm.h"
#include "libraryforms/records/LibraryGenerators.h"
#include "libraryforms/records/LibraryHarmonicData.h"
#include "libraryforms/records/LibraryIDMTL.h"
#include "libraryforms/records/LibraryLine.h"
#include "libraryforms/records/LibraryMStageRelay.h"
#include "libraryforms/records/LibraryMStageTripUnitElectronic.h"
#include "libraryforms/records/LibraryMStageTripUnitThermalMagnetic.h"
#include "libraryforms/records/LibraryMechanicalLoad.h"
#include "libraryforms/records/LibraryMotors.h"
#include "libraryforms/records/LibraryNonIDMTL.h"
#include "libraryforms/records/LibrarySeriesElement.h"
#include "libraryforms/records/LibrarySimulation.h"
#include "libraryforms/records/LibraryShunts.h"
#include "libraryforms/records/LibraryShuntsTressal.h"
#include "libraryforms/records/LibrarySwitchACB.h"
#include "libraryforms/records/LibraryTapChangers.h"
#include "libraryforms/records/LibraryTimeVariantFunction.h"
#include "libraryforms/records/LibraryTransformerForm.h"

namespace {

std::unique_ptr<TLibraryForm> MakeLibraryTransformerForm(int subClass, QWidget *owner) {
  return std::make_unique<TLibraryTransformerForm>(subClass, owner);
}

template <class TForm> std::unique_ptr<TLibraryForm> MakeProtectionForm(QWidget *owner) {
  return std::make_unique<TForm>(owner);
}

// The record form of each kind of protection device, by subclass.
struct TProtectionFormRow {
  int SubClass;
  std::unique_ptr<TLibraryForm> (*Make)(QWidget *owner);
};
constexpr TProtectionFormRow ProtectionForms[] = {
    {4, &MakeProtectionForm<TLibraryIDMTLForm_IEC>},
    {11, &MakeProtectionForm<TLibraryNonIDMTLForm_Fuse>},
    {12, &MakeProtectionForm<TLibraryNonIDMTLForm_CB>},
    {13, &MakeProtectionForm<TLibraryNonIDMTLForm_ARC>},
    {14, &MakeProtectionForm<TLibraryNonIDMTLForm_CB>},
    {15, &MakeProtectionForm<TLibraryNonIDMTLForm_CB>},
    {16, &MakeProtectionForm<TLibraryNonIDMTLForm_MCB>},
    {17, &MakeProtectionForm<TLibraryMStageTripUnitElectronicForm>},
    {18, &MakeProtectionForm<TLibraryMStageTripUnitThermalMagneticForm>},
    {19, &MakeProtectionForm<TLibraryMStageTripUnitThermalMagneticForm>},
    {40, &MakeProtectionForm<TLibraryMStageRelayForm>},
    {400, &MakeProtectionForm<TLibraryIDMTLForm_Equ>},
    {4000, &MakeProtectionForm<TLibraryIDMTLForm_MP>},
};

const TProtectionFormRow *ProtectionFormRow(int subClass) {
  for (const TProtectionFormRow &row : ProtectionForms)
    if (row.SubClass == subClass)
      return &row;
  return nullptr;
}

std::unique_ptr<TLibraryForm> MakeLibraryProtectionDeviceForm(int subClass, QWidget *owner) {
  const TProtectionFormRow *row = ProtectionFormRow(subClass);
  return row ? row->Make(owner) : nullptr;
}

bool HasProtectionDeviceForm(int subClass) { return ProtectionFormRow(subClass) != nullptr; }

// Shunts of the special types have forms of their own.
std::unique_ptr<TLibraryForm> MakeShuntKindForm(int subClass, QWidget *owner) {
  constexpr int ArcFurnaceShunt = 21;
  constexpr int ControlledShunt = 22;
  if (subClass == ArcFurnaceShunt)
    return MakeLibraryShuntTressalForm(owner);
  if (subClass == ControlledShunt)
    return MakeLibrarySimulationForm(subClass, owner);
  return MakeLibraryShuntForm(subClass, owner);
}

struct TRecordFormRow {
  int TypeCode;
  std::unique_ptr<TLibraryForm> (*Make)(int subClass, QWidget *owner);
  bool (*HasSubclass)(int subClass) = nullptr; // none: every subclass of the kind has the form
};

// The record form of each kind, by type code.
constexpr TRecordFormRow RecordForms[] = {
    {2, &MakeLibraryLineForm},
    {3, &MakeLibraryCableForm},
    {4, &MakeLibraryTransformerForm},
    {5, &MakeLibraryTapChangerForm},
    {6, &MakeLibrarySwitchACBForm},
    {7, &MakeLibraryMotorForm},
    {8, &MakeLibraryGeneratorForm},
    {9, &MakeShuntKindForm},
    {11, &MakeLibraryProtectionDeviceForm, &HasProtectionDeviceForm},
    {12, &MakeLibrarySimulationForm},
    {13, &MakeLibraryGovernorForm},
    {14, &MakeLibrarySeriesElementForm},
    {18, &MakeLibraryMechanicalLoadForm},
    {19, &MakeLibraryTimeVariantFunctionForm},
    {20, &MakeLibrarySimulationForm},
    {21, &MakeLibrarySimulationForm},
    {102, &MakeLibraryHarmonicDataForm},
};

} // namespace

void InstallLibraryRecordForms() {
  for (const TRecordFormRow &row : RecordForms)
    RegisterLibraryForm(row.TypeCode, row.Make,
                        row.HasSubclass ? TLibraryFormSubclasses(row.HasSubclass) : TLibraryFormSubclasses());
}
