#pragma once

#include "libraryforms/records/LibraryForm.h"

struct TDosProtectionDevice;

// The intermediate base of the protection-device record forms: the conversion of protection
// devices of the old DOS libraries and networks. A device is read whole before its key is
// written, so a damaged one is skipped with its conversion message and leaves nothing behind.
class TLibraryProtectionForm : public TLibraryForm {
  Q_OBJECT
public:
  explicit TLibraryProtectionForm(QWidget *owner = nullptr);
  ~TLibraryProtectionForm() override;

  bool ConvertDosLibRecord(const TDosKeyDescriptor &key, const TDosBytes &record, const TDosLibFile &file,
                           const QString &dosLibName) override;
  bool ConvertDosDataRecord(const TDosBytes &record) override;

  // The DOS device class of the last device converted (4, 4000, 11, 12 or 13).
  int DosDeviceClass() const { return FDosDeviceClass; }

private:
  bool WriteDevice(const TDosKeyDescriptor &key, const QString &dosLibName, const TDosProtectionDevice &device);
  int FDosDeviceClass = 0;
};
