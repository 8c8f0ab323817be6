#pragma once

#include "interchange/import/network/NetImpElm.h"
#include "network/ViewingOptions.h"
#include "network/VoltageLevels.h"

#include <QString>

class TDelimitedString;
class TTable;

// The header record: names, base, frequency, library file and the version of the writer.
class TNetImpHeader : public TImpObj {
public:
  static constexpr int MaxNameLength = 40;
  explicit TNetImpHeader(TNetImpContext &context);
  bool Read(int lineIndex, const TDelimitedString &line);
  // With a database name, a network of the same name (case ignored) in it fails.
  bool ValidData(const QString &databaseName, const QString &databaseFolder);
  // The network record (id, state, 1) and the state record (id, state, 2) of an open NT table.
  void Write(TTable &network, int netId, const QString &libraryPath, int stateId) const;

  QString NetName;
  QString StateName;
  double SysBase = 0;
  double SysFreq = 0;
  QString LibName;
  int TxBaseVoltage = 0;
  bool HeaderRead = false;

private:
  TNetImpContext &FContext;
};

class TNetImpLoadflowParams : public TImpObj {
public:
  explicit TNetImpLoadflowParams(TNetImpContext &context);
  bool Read(int lineIndex, const TDelimitedString &line);
  bool ValidData();
  void Write(TTable &network, int netId, int stateId) const;

  float PMult = 1.0f;
  float QMult = 1.0f;
  float ConvTol = 5e-6f;
  float OFlag = 1.0f;
  float LoVolts = 0.8f;
  float HiVolts = 1.1f;
  int ItCount = 25;
  int TapSel = 0;
  int LineRat = 2;
  int UsePVvolt = 1;

private:
  TNetImpContext &FContext;
};

class TNetImpVoltageLevels : public TImpObj {
public:
  TNetImpVoltageLevels();
  bool Read(int lineIndex, const TDelimitedString &line);
  bool ValidData();
  // NET_IMAGE of the network record, the current record of the open NT table.
  void Write(TTable &network, int netId) const;
  TVoltageLevels Levels;
};

class TNetImpVoltageLevelKey : public TImpObj {
public:
  TNetImpVoltageLevelKey();
  bool Read(int lineIndex, const TDelimitedString &line);
  bool ValidData();
  void Write(TTable &network, int netId, const TVoltageLevels &levels) const;
  bool Present = false;
  bool Visible = false;
  int X = 0;
  int Y = 0;
};

class TNetImpViewingOptions : public TImpObj {
public:
  TNetImpViewingOptions();
  bool ReadAppearance(int lineIndex, const TDelimitedString &line);
  bool ReadResultSettings(int lineIndex, const TDelimitedString &line);
  bool ValidData();
  // The one row of the new network's open VO table, when both records were read.
  void Write(TTable &viewing, int netId) const;
  int GetArcFlashUnits() const { return Options.ArcFlashUnits; }
  bool BothRead() const { return FAppearanceLine >= 0 && FResultLine >= 0; }

  TViewingOptions Options;

private:
  int FAppearanceLine = -1;
  int FResultLine = -1;
};

class TNetImpUserDefinedFieldMgr : public TImpObj {
public:
  bool Read(int lineIndex, const TDelimitedString &line);
  // UserDefinedFields of the network record of the open NT table.
  void Write(TTable &network, int netId);
  TUserDefinedFieldMgr Fields;
};
