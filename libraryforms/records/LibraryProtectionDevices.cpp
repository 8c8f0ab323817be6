#include "libraryforms/records/LibraryProtectionDevices.h"

#include "foundation/ElementTypes.h"
#include "foundation/LibDBTables.h"
#include "library/core/DosLibRecords.h"
#include "libraryforms/records/DosProtectionRecords.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"

namespace {

void FillValues(TTable &data, const TLibDataValues &values) {
  for (int n = 1; n <= int(values.Real.size()); ++n)
    if (values.RealVal(n))
      data.FieldByName(QStringLiteral("REALVAL%1").arg(n)).SetAsFloat(*values.RealVal(n));
  for (int n = 1; n <= int(values.Int.size()); ++n)
    if (values.IntVal(n))
      data.FieldByName(QStringLiteral("INTVAL%1").arg(n)).SetAsInteger(*values.IntVal(n));
  if (values.Curve)
    data.FieldByName(QStringLiteral("EXTRADATA1")).SetAsBytes(values.Curve->ToBytes());
}

} // namespace

TLibraryProtectionForm::TLibraryProtectionForm(QWidget *owner) : TLibraryForm(owner) {}

TLibraryProtectionForm::~TLibraryProtectionForm() = default;

bool TLibraryProtectionForm::WriteDevice(const TDosKeyDescriptor &key, const QString &dosLibName,
                                         const TDosProtectionDevice &device) {
  if (!AddKeyRecord(dosLibName, key, device.DeviceClass))
    return false;
  const auto post = [&](const TLibDataValues &row) {
    DataTable().Append();
    FillValues(DataTable(), row);
    return AddDataRecord(key, row.RecNumber, device.DeviceClass);
  };
  if (!post(device.Main))
    return false;
  for (const TLibDataValues &curve : device.Curves)
    if (!post(curve))
      return false;
  return true;
}

bool TLibraryProtectionForm::ConvertDosLibRecord(const TDosKeyDescriptor &key, const TDosBytes &record,
                                                 const TDosLibFile &file, const QString &dosLibName) {
  TDosProtectionDevice device;
  try {
    device = ConvertDosProtectionLibRecord(key.Name, record, file);
  } catch (const EDosConversion &e) {
    ShowConversionMessage(tcProtectionDevice, e.Number, e.First, e.Second, e.Message());
    return false;
  }
  FDosDeviceClass = device.DeviceClass;
  // Protection devices never count as equal to a key converted before: each gets a key.
  try {
    return WriteDevice(key, dosLibName, device);
  } catch (const std::exception &e) {
    ShowConversionMessage(tcProtectionDevice, 6, key.Name, QString(), MessageOf(e));
    return false;
  }
}

bool TLibraryProtectionForm::ConvertDosDataRecord(const TDosBytes &record) {
  TDosNetworkDevice converted;
  try {
    converted = ConvertDosProtectionNetRecord(record);
  } catch (const EDosConversion &e) {
    ShowConversionMessage(tcProtectionDevice, e.Number, e.First, e.Second, e.Message());
    return false;
  }
  FDosDeviceClass = converted.Device.DeviceClass;
  TDosKeyDescriptor key;
  key.Name = converted.KeyName;
  key.TypeCode = converted.TypeCode;
  try {
    return WriteDevice(key, QString(), converted.Device);
  } catch (const std::exception &e) {
    ShowConversionMessage(tcProtectionDevice, 7, QString::number(record.Int16(4)),
                          QString::number(converted.Device.DeviceClass), MessageOf(e));
    return false;
  }
}
