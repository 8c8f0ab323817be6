#pragma once

#include "interchange/export/LibExport.h"

#include <memory>

class QTextStream;
class TCbLibData;
class TMsDevice_Relay;
class TMsDevice_TripUnit;

// Keys kept as device models: multi-stage relays, circuit-breaker trip units and circuit
// breakers with integral trip units. Each key is loaded into its model, which writes the
// record and the lines of its lists, stages, curves and trip units.
class TLibExp_Device : public TLibExp {
public:
  TLibExp_Device(bool isXml, const char *title, const char *keyword, const char *tag, const QString &tail);
  void LoadKeyRecord(TDataSet &keyRow, TDataSet &dataRow, TExportFile &file, int level,
                     const TLibExportOptions &options) override;

protected:
  void WriteTextRecord(TDataSet &keyRow, TDataSet &dataRow, TExportFile &file) override;
  void WriteXmlRecord(TDataSet &keyRow, TDataSet &dataRow, TExportFile &file, int level) override;
  // Loads the key into the kind's model; the model lives until the key is written.
  virtual void LoadModel(int subclass, int keyId, int keyVersion) = 0;
  virtual void FreeModel() = 0;
  // The model's text form (its lines end in CR LF) and XML form.
  virtual QString ModelText() = 0;
  virtual void WriteModelXml(QTextStream &stream, int level) = 0;
};

class TLibExp_MsRelay : public TLibExp_Device {
public:
  explicit TLibExp_MsRelay(bool isXml);
  ~TLibExp_MsRelay() override;
  void WriteColumnCaptions(TExportFile &file, int level) override;

protected:
  void LoadModel(int subclass, int keyId, int keyVersion) override;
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
  void LoadModel(int subclass, int keyId, int keyVersion) override;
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
  void LoadModel(int subclass, int keyId, int keyVersion) override;
  void FreeModel() override;
  QString ModelText() override;
  void WriteModelXml(QTextStream &stream, int level) override;

private:
  std::unique_ptr<TCbLibData> FBreaker;
};

// Registers the exporters of multi-stage relay, trip unit and breaker keys.
void RegisterDeviceKeyExporters(TLibExport &exporter);
