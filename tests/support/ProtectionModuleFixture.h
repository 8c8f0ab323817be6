#pragma once

#include "foundation/ElementTypes.h"
#include "foundation/ProgramSettings.h"
#include "network/core/DiagramCollections.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"
#include "protection/models/core/MpCurveData.h"
#include "protection/studies/coordination/ProtectionDataFile.h"
#include "protection/studies/coordination/ProtectionModule.h"
#include "studies/ElementStudyContext.h"
#include "studies/StudyResultWriter.h"
#include "studies/StudyTables.h"
#include "tests/support/NetworkRowsFixture.h"
#include "tests/support/RecordedStudyMessages.h"
#include "tests/support/RecordingProtectionEngine.h"

#include <QFile>

#include <memory>
#include <set>

// A data state of protection devices over a library of their keys, with a protection module on
// the recording protection engine: the rows each test adds, the module made on demand.
class ProtectionModuleTest : public NetworkRowsTest {
protected:
  static constexpr int Lib = 1;
  static constexpr int Stage1 = 1;

  void SetUp() override {
    NetworkRowsTest::SetUp();
    CreateLib("RELAYS", NetDBFolder());
    ProgramSettings.WorkFolder = WorkingFolder();
    Working().CreateTable(WorkingTableName(TNetworkTableKind::ER, Net, 0), WorkingTableSchema(TNetworkTableKind::ER), true);
    Run = std::make_shared<TRecordedProtectionRun>();
    Binding = std::make_unique<TRecordingProtectionEngineBinding>(Run);
  }
  void TearDown() override {
    FreeModule();
    Binding.reset();
    SkipStabilityCheck() = false;
    ProgramSettings.WorkFolder = QString();
    NetworkRowsTest::TearDown();
  }

  // A key of the library at version 1 with its data record 0; its code. A key of curves takes
  // its curve rows (record 1 on) by CurveRows.
  int32_t Key(int id, int subclass, const TValues &data = {}) {
    if (!MadeKeys.insert(id).second)
      return (id << 16) | 1;
    AddKey(NetDBFolder(), "RELAYS", id, QStringLiteral("KEY%1").arg(id), tcProtectionDevice, subclass, 1);
    AddData(NetDBFolder(), "RELAYS", id, 1, 0, tcProtectionDevice, subclass, data);
    return (id << 16) | 1;
  }
  // Curve rows of a key at the settings given, each curve of two points.
  void CurveRows(int id, int subclass, std::initializer_list<double> settings) {
    int rec = 0;
    for (double setting : settings) {
      TMpCurveBlock block;
      block.Count = 2;
      block.X[0] = 1, block.X[1] = 10;
      block.Y[0] = 10, block.Y[1] = 0.1f;
      AddData(NetDBFolder(), "RELAYS", id, 1, ++rec, tcProtectionDevice, subclass,
              {{"REALVAL1", setting}, {"EXTRADATA1", block.ToBytes()}});
    }
  }
  // A protection device in service of the kind, on busbar 1 under line 1.
  void Device(int seq, int kind, int32_t key, const TValues &extra = {}) {
    TValues values = {{"INTVAL1", kind},    {"INTVAL2", 1},       {"INTVAL5", 1}, {"KEY1LIB", Lib},
                      {"KEY1CODE", key},    {"PARENTTC", tcLine}, {"PARENTSEQ", 1}, {"BUSBAR1", 1},
                      {"REALVAL1", 1.0},    {"REALVAL2", 100.0}};
    for (const auto &[column, value] : extra)
      values[column] = value;
    // A deleted row shares its number, and its graphics row, with the live one.
    Element(tcProtectionDevice, seq, values, !extra.count("RECTYPE"));
  }
  // A standard relay's key and the relay.
  int32_t StdRelay(int seq, const TValues &extra = {}) {
    const int32_t key = Key(70, 4);
    Device(seq, 4, key, extra);
    return key;
  }

  TProtectionModule &Module() {
    if (!FModule) {
      FTables = std::make_unique<TStudyTables>(Net, 0);
      FWriter = std::make_unique<TStudyResultWriter>(Messages);
      FContext = std::make_unique<TElementStudyContext>(*FTables, Messages, *FWriter);
      FER = std::make_unique<TTable>(Working(), WorkingTableName(TNetworkTableKind::ER, Net, 0));
      FER->Open();
      FModule = std::make_unique<TProtectionModule>(*FContext, *FER, *FWriter, &Links);
    }
    return *FModule;
  }
  void FreeModule() {
    FModule.reset();
    FContext.reset();
    FER.reset();
    FWriter.reset();
    FTables.reset();
  }
  // Loads and checks the devices as a study's opening does.
  void LoadAndCheck() {
    Module().LoadProtectionData();
    Module().CheckStability();
  }
  // The stored result row of an element at a study and stage, or none.
  std::unique_ptr<TTable> ResultRow(int studySeq, int stage, int tc, int seq) {
    auto er = std::make_unique<TTable>(Working(), WorkingTableName(TNetworkTableKind::ER, Net, 0));
    er->SetReadOnly(true);
    er->Open();
    if (!er->FindKey({Net, 0, TProtectionModule::ProtectionStudyType, studySeq, stage, tc, seq}))
      return nullptr;
    return er;
  }
  QString DataFileName() const { return TProtectionDataFile(Net, 0).FileName(); }
  QStringList LoadedSeqs() const {
    QStringList seqs;
    for (const TRecordedDevice &d : Run->Loaded)
      seqs << d.Entry + QLatin1Char(' ') + QString::number(d.SeqNo);
    return seqs;
  }

  std::shared_ptr<TRecordedProtectionRun> Run;
  std::unique_ptr<TRecordingProtectionEngineBinding> Binding;
  TRecordedStudyMessages Messages;
  TProtLinkColl Links;

private:
  std::set<int> MadeKeys;
  std::unique_ptr<TStudyTables> FTables;
  std::unique_ptr<TStudyResultWriter> FWriter;
  std::unique_ptr<TElementStudyContext> FContext;
  std::unique_ptr<TTable> FER;
  std::unique_ptr<TProtectionModule> FModule;
};
