#pragma once

#include "interchange/export/NetExportObjects.h"
#include "platform/base/Exception.h"

#include <QByteArray>
#include <QString>

#include <map>
#include <memory>
#include <tuple>
#include <utility>
#include <vector>

class TMsDevice;
class TMsNetDevice;
class TTable;

KAVRO_EXCEPTION(ENetExp, Exception)

// The switches a relay trips, from the block at the start of its EXTRADATA: of at most 80
// bytes read, exactly 40 are ten switch sequence numbers (type code 6), 80 are ten pairs of
// type code and sequence number; any other length names none. Never reads past the blob.
using TTrippedSwitchList = std::vector<std::pair<int, int>>;
TTrippedSwitchList ReadSwitchList(const QByteArray &extraData);

// The exporter base of protection devices: their place, key and status, their label and
// symbol; multi-stage devices also their stages, from a device loaded from the library.
class TNetExp_Prot : public TNetExp {
public:
  TNetExp_Prot(TNetExportContext &context, const char *keyword, const char *title, const char *tag,
               const char *symbol, const QString &kindColumns);
  ~TNetExp_Prot() override;
  QString GetTitle() const override;
  int GetMaxX() const override;
  QStringList GraphicsColumns() const override;

protected:
  // The columns every device record reads, and the kind's own.
  static QStringList DeviceColumnsWith(std::initializer_list<const char *> kind);
  void ReadResultPosition(TDataSet &row) override;
  void RegisterLibraryKeys(TDataSet &row) override;
  void WriteTextSectionHead(TDataSet &row) override;
  void WriteXmlFields(TDataSet &row, int level) override;
  // Loads the multi-stage device of the row from its library key and element row; raises
  // ENetExp when one of them is missing.
  void LoadDevice(TDataSet &row);
  void WriteStagesXml(int level);
  // The device's real as the XML writes it: the single widened.
  void WriteSingle(int level, const char *name, float value);

  std::unique_ptr<TMsNetDevice> Device;
  bool MeasureLabel = true;
  QString Symbol;

private:
  std::unique_ptr<TTable> FElements;
  // The library devices of the keys met, by library number, key id and version.
  std::map<std::tuple<int, int, int>, std::unique_ptr<TMsDevice>> FLibraryDevices;
  int FLabelRight = 0;
};

class TNetExp_TripUnit : public TNetExp_Prot {
public:
  explicit TNetExp_TripUnit(TNetExportContext &context);
  QStringList ElementColumns() const override;

protected:
  bool AcceptRecord(TDataSet &row) override;
  void WriteTextSectionHead(TDataSet &row) override;
  void WriteXmlFields(TDataSet &row, int level) override;
  void WriteUserDefinedFields(TDataSet &row, int level) override;
};

// Fuses, miniature circuit breakers and, with their breaking capacities, the protection
// circuit breakers and auto reclosers.
class TNetExp_Prot1 : public TNetExp_Prot {
public:
  TNetExp_Prot1(TNetExportContext &context, const char *keyword, const char *title, const char *tag,
                const char *symbol, bool breaking);
  QString GetTableTag() const override;
  bool HasLookupLists() const override { return true; }
  void WriteLookupLists(TExportFile &file, int level) override;
  void WriteColumnCaptions(TExportFile &file, int level) override;

protected:
  void WriteTextSectionHead(TDataSet &row) override;
  void WriteXmlFields(TDataSet &row, int level) override;
  void WriteLibraryDataCaptions(TExportFile &file, int level) override;

private:
  bool FBreaking;
};

// Current relays: their CT, direction and elements, and the switches they trip.
class TNetExp_Prot2 : public TNetExp_Prot {
public:
  TNetExp_Prot2(TNetExportContext &context, const char *keyword, const char *title, const char *tag,
                bool multiStage);
  QStringList ElementColumns() const override;

protected:
  bool AcceptRecord(TDataSet &row) override;
  void WriteTextSectionHead(TDataSet &row) override;
  void WriteXmlFields(TDataSet &row, int level) override;
  QString SwitchListText();
  void WriteSwitchListXml(int level);

private:
  bool FMultiStage;
  TTrippedSwitchList FSwitches;
};

class TNetExp_Fuse : public TNetExp_Prot1 {
public:
  explicit TNetExp_Fuse(TNetExportContext &context);
};

class TNetExp_MCB : public TNetExp_Prot1 {
public:
  explicit TNetExp_MCB(TNetExportContext &context);
};

// The protection circuit breakers and reclosers: a fuse-like device with breaking capacities.
class TNetExp_ProtSw : public TNetExp_Prot1 {
public:
  TNetExp_ProtSw(TNetExportContext &context, const char *keyword, const char *title, const char *tag);
};

class TNetExp_IR : public TNetExp_ProtSw {
public:
  explicit TNetExp_IR(TNetExportContext &context);
};

class TNetExp_DAR : public TNetExp_ProtSw {
public:
  explicit TNetExp_DAR(TNetExportContext &context);
};

class TNetExp_MCCB : public TNetExp_ProtSw {
public:
  explicit TNetExp_MCCB(TNetExportContext &context);
};

class TNetExp_ARC : public TNetExp_ProtSw {
public:
  explicit TNetExp_ARC(TNetExportContext &context);
};

class TNetExp_CRelayStd : public TNetExp_Prot2 {
public:
  explicit TNetExp_CRelayStd(TNetExportContext &context);
};

class TNetExp_CRelayMs : public TNetExp_Prot2 {
public:
  explicit TNetExp_CRelayMs(TNetExportContext &context);
};

class TNetExport;
// Registers the exporters of fuses, protection breakers, reclosers, relays and trip units.
void RegisterProtectionExporters(TNetExport &exporter);
