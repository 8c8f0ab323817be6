#pragma once

#include "interchange/export/LibExport.h"
#include "platform/base/Exception.h"

#include <map>
#include <memory>
#include <utility>

class QTextStream;
class TCbLibData;
class TManufacturerList;
class TMsDevice;
class TMsDevice_Relay;
class TMsDevice_TripUnit;

// Keys kept as device models: multi-stage relays, circuit-breaker trip units and circuit
// breakers with integral trip units. Each key is loaded into its model, which writes the
// record and the lines of its lists, stages, curves and trip units.
class TLibExp_Device : public TLibExp {
public:
  TLibExp_Device(bool isXml, const char *title, const char *keyword, const char *tag, const QString &tail);
  ~TLibExp_Device() override;
  void LoadKeyRecord(TDataSet &keyRow, TDataSet &dataRow, TExportFile &file, int level,
                     const TLibExportOptions &options) override;

protected:
  void WriteTextRecord(TDataSet &keyRow, TDataSet &dataRow, TExportFile &file) override;
  void WriteXmlRecord(TDataSet &keyRow, TDataSet &dataRow, TExportFile &file, int level) override;
  // Loads the key into the kind's model; the model lives until the key is written.
  virtual void LoadModel(TDataSet &keyRow, TDataSet &dataRow, int keyId, int keyVersion) = 0;
  // A key whose rows the export did not find raises, naming the model.
  void RequireKeyRows(const QString &model, TDataSet &keyRow, TDataSet &dataRow, int keyId, int keyVersion) const;
  // Loads a multi-stage device from the rows the export read of its key; a key the library
  // does not hold raises, naming the model.
  void LoadDevice(TMsDevice &device, TDataSet &keyRow, TDataSet &dataRow, int keyId, int keyVersion);
  Exception MissingKey(const QString &model, int keyId, int keyVersion) const;
  // The manufacturer the data row names, from the list of the type code and subclass (loaded
  // once for each).
  QString ManufacturerOf(TDataSet &dataRow, int typeCode, int subclass);
  virtual void FreeModel() = 0;
  // The model's text form (its lines end in CR LF) and XML form.
  virtual QString ModelText() = 0;
  virtual void WriteModelXml(QTextStream &stream, int level) = 0;

private:
  std::map<std::pair<int, int>, std::unique_ptr<TManufacturerList>> FManufacturers;
};

class TLibExp_MsRelay : public TLibExp_Device {
public:
  explicit TLibExp_MsRelay(bool isXml);
  ~TLibExp_MsRelay() override;
  void WriteColumnCaptions(TExportFile &file, int level) override;

protected:
  void LoadModel(TDataSet &keyRow, TDataSet &dataRow, int keyId, int keyVersion) override;
  void FreeModel() override;
  QString ModelText() override;
  void WriteModelXml(QTextStream &stream, int level) override;

private:
  std::unique_ptr<TMsDevice_Relay> FDevice;
};

class TLibExp_TripUnit : public TLibExp_Device {
public:
  explicit TLibExp_TripUnit(bool isXml);
  ~TLibExp_TripUnit() override;
  bool HasLookupLists() const override;

protected:
  void LoadModel(TDataSet &keyRow, TDataSet &dataRow, int keyId, int keyVersion) override;
  void FreeModel() override;
  QString ModelText() override;
  void WriteModelXml(QTextStream &stream, int level) override;

private:
  std::unique_ptr<TMsDevice_TripUnit> FDevice;
};

// Circuit breakers with integral trip units, one kind per switch subclass 1 to 6 sharing one
// table description.
class TLibExp_SW : public TLibExp_Device {
public:
  TLibExp_SW(bool isXml, int subclass, const char *keyword, const char *tag);
  ~TLibExp_SW() override;
  QString GetTitle() const override;
  QString GetTableTag() const override;
  void WriteLookupLists(TExportFile &file, int level) override;
  void WriteColumnCaptions(TExportFile &file, int level) override;

protected:
  void LoadModel(TDataSet &keyRow, TDataSet &dataRow, int keyId, int keyVersion) override;
  void FreeModel() override;
  QString ModelText() override;
  void WriteModelXml(QTextStream &stream, int level) override;

private:
  std::unique_ptr<TCbLibData> FBreaker;
};

// Registers the exporters of multi-stage relay, trip unit and breaker keys.
void RegisterDeviceKeyExporters(TLibExport &exporter);
