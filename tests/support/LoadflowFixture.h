#pragma once

#include "foundation/MessageTable.h"
#include "netdb/core/NetworkTableSet.h"
#include "platform/tables/Table.h"
#include "studies/ElementLFlow.h"
#include "studies/LfStudyContext.h"
#include "studies/LoadflowModule.h"
#include "studies/StudyMain.h"
#include "tests/support/CurveBlobs.h"
#include "tests/support/NetworkRowsFixture.h"
#include "tests/support/RecordingLoadflowEngine.h"

#include <QByteArray>

#include <cstring>
#include <memory>
#include <utility>
#include <vector>

// The load-flow module bound to the recording engine the tests build.
class TRecordingLoadflowModule : public TLoadflowModule {
public:
  TRecordingLoadflowModule() : TLoadflowModule(QStringLiteral("libkavrolfrecording.so")) {}

  const std::vector<TLfRecordedCall> &Calls() const {
    const std::vector<TLfRecordedCall> *calls = nullptr;
    int32_t errorCode = 0;
    FRecordedCalls(&calls, &errorCode);
    return *calls;
  }
  std::vector<std::string> Entries() const {
    std::vector<std::string> entries;
    for (const TLfRecordedCall &call : Calls())
      entries.push_back(call.Entry);
    return entries;
  }
  // Starts a new run whose results come from canned, which must outlive it.
  void Use(TLfCannedResults &canned) const {
    TLfCannedResults *p = &canned;
    int32_t errorCode = 0;
    FUseCannedResults(&p, &errorCode);
  }

protected:
  void BindEntryPoints() override {
    TLoadflowModule::BindEntryPoints();
    FRecordedCalls = BindEntry<TLfRecordedCallsEntry>("RecordedLoadflowCalls");
    FUseCannedResults = BindEntry<TLfUseCannedResultsEntry>("UseCannedResults");
  }

private:
  TLfRecordedCallsEntry FRecordedCalls = nullptr;
  TLfUseCannedResultsEntry FUseCannedResults = nullptr;
};

// The study form the adapters of a load flow work through: its key, cursors, libraries and
// result rows, with no window of its own.
class TLfFixtureStudyForm : public TStudyMainForm {
public:
  TLfFixtureStudyForm() : TStudyMainForm(nullptr) {}
  void LoadStudySetup(int, int) override {}
};

// A data state (0) of a network whose library 1 holds the keys a test adds, its working result
// tables, the shipped message catalogue and a load-flow study on the recording engine. Focused
// elements are recorded.
class LoadflowTest : public NetworkRowsTest {
protected:
  static constexpr int Lib = 1;

  void SetUp() override {
    NetworkRowsTest::SetUp();
    InstallMessageCatalogue();
    CreateLib("RELAYS", NetDBFolder());
    const TDatabase db = Working();
    for (const auto &[prefix, kind] : {std::pair{"SR", TNetworkTableKind::SR}, std::pair{"ER", TNetworkTableKind::ER}})
      db.CreateTable(WorkingTableName(kind, Net, 0), WorkingTableSchema(kind), true);
    DataState(0, 0);
    Module = TCalculationModule::Create<TRecordingLoadflowModule>();
    Module->Use(Canned);
    StudyForm = std::make_unique<TLfFixtureStudyForm>();
    StudyForm->SetStudyKey(Net, 0, TStudyMainForm::LoadFlowStudyType, 0, 0);
    StudyForm->OpenNetworkLibraries();
    Study = std::make_unique<TLfStudyContext>(*Module, StudyForm->Tables(), *StudyForm, StudyForm->ResultWriter());
    Study->FocusElement = [this](int tc, int seq) { Focused.push_back({tc, seq}); };
  }
  void TearDown() override {
    Study.reset();
    StudyForm.reset();
    Module.reset();
    FreeMessageTable();
    NetworkRowsTest::TearDown();
  }

  // The network table's row of a data state.
  void DataState(int state, int parent) {
    TTable t(Working(), WorkingTableName(TNetworkTableKind::NT, Net));
    t.Open();
    t.Append();
    t.FieldByName("NETID").SetAsInteger(Net);
    t.FieldByName("STATEID").SetAsInteger(state);
    t.FieldByName("RECTYPE").SetAsInteger(2);
    t.FieldByName("PSTATE").SetAsInteger(parent);
    t.Post();
  }

  // A key of library 1 at version 1 with its data record 0; returns the key code.
  int32_t Key(int id, const QString &name, int typecode, const TValues &record0 = {}, int subclass = 0) {
    AddKey(LibFolder(), "RELAYS", id, name, typecode, subclass, 1);
    AddData(LibFolder(), "RELAYS", id, 1, 0, typecode, subclass, record0);
    return (id << 16) | 1;
  }
  void KeyRecord(int id, int rec, int typecode, const TValues &values) {
    AddData(LibFolder(), "RELAYS", id, 1, rec, typecode, 0, values);
  }
  QString LibFolder() const { return NetDBFolder(); }

  // The element's live row, on a cursor of its own.
  TTable &Row(int tc, int seq) {
    RowCursor = std::make_unique<TTable>(Working(), ElementTable());
    RowCursor->SetIndexName("TCIndex");
    RowCursor->Open();
    EXPECT_TRUE(RowCursor->FindKey({tc, seq, 0, 0})) << tc << "," << seq;
    return *RowCursor;
  }

  // Builds and passes the element with the adapter of its kind; the engine's record of the call.
  TLfRecordedCall Pass(int tc, int seq, int adapterCode = 0) {
    auto adapter = CreateElementLFlow(adapterCode ? adapterCode : tc, *Study);
    if (!adapter || !adapter->BuildRecord(Row(tc, seq)) || !adapter->PassRecord())
      return {};
    return Module->Calls().back();
  }
  bool Builds(int tc, int seq, int adapterCode = 0) {
    auto adapter = CreateElementLFlow(adapterCode ? adapterCode : tc, *Study);
    const bool built = adapter->BuildRecord(Row(tc, seq));
    if (built)
      adapter->FreeRecord();
    return built;
  }

  static QString Message(int number) { return GetMessageText(5, LfMessageContext, number); }
  static QString Message(int number, const QStringList &args) {
    int count = 0;
    return FillPlaceholders(Message(number), args, count);
  }
  static QString Text(const char *field, int width) { return QString::fromLatin1(field, width); }

  TLfCannedResults Canned;
  std::unique_ptr<TRecordingLoadflowModule> Module;
  std::unique_ptr<TLfFixtureStudyForm> StudyForm;
  std::unique_ptr<TLfStudyContext> Study;
  std::vector<std::pair<int, int>> Focused;
  std::unique_ptr<TTable> RowCursor;
};
