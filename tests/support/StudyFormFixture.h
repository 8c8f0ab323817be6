#pragma once

#include "diagram/NetDiagWin.h"
#include "foundation/ElementTypes.h"
#include "foundation/ProgramSettings.h"
#include "library/core/LibraryTables.h"
#include "netdb/core/NetworkTableSet.h"
#include "platform/tables/Database.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"
#include "studies/Frm_StudyMain.h"
#include "tests/support/DiagramWindowFixture.h"
#include "tests/support/RecordingEngine.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

#include <functional>
#include <initializer_list>
#include <optional>
#include <tuple>
#include <vector>

// A study of the frame on the recording engine. Its run calls the engine once and stores a
// result for busbars 1 and 2 (INTVAL1 ten times the number, REALVAL1 half of it) and its
// summary row with REALVAL1 = 1.5.
class TRecordingStudyForm : public TFrm_StudyMain {
public:
  explicit TRecordingStudyForm(QWidget *AOwner, int AStudyType = 2) : TFrm_StudyMain(AOwner) {
    StudyType = AStudyType;
    EngineFileName = QString::fromLatin1(RecordingEngineFile);
    ProgressStepCount = 3;
  }
  void BindCalculationDll() override {
    if (NoEngine)
      return;
    TFrm_StudyMain::BindCalculationDll();
    FRunRecordedStudy = BindEngineEntry<void (*)(int32_t *, int32_t *)>("RunRecordedStudy");
  }
  void RunCalculation() override {
    if (AtRun)
      AtRun();
    if (FRunRecordedStudy) {
      int32_t count = 2;
      int32_t errorCode = 0;
      FRunRecordedStudy(&count, &errorCode);
      if (errorCode != 0)
        throw Exception(QStringLiteral("Error in RunRecordedStudy. Error No.") + QString::number(errorCode));
    }
    struct TBusbarResult {
      int32_t Number;
      float Half;
    };
    const TResultDescriptor descriptors[] = {{rkInteger, 1}, {rkFloat, 1}};
    for (int32_t seq = 1; seq <= 2; ++seq) {
      const TBusbarResult result{seq * 10, seq * 0.5f};
      if (!StoreElementResult(ElementTabulon(), &result, tcBusbar, seq, descriptors))
        throw EStudyAbort(QStringLiteral("element result"));
      ElementTabulon().Post();
    }
    TTable &sr = SummaryTabulon();
    if (sr.FindKey({NetworkId, DataStateId, StudyType, StudySeq, StudyStage, 0}))
      sr.Edit();
    else
      sr.Append();
    SetSummaryResultKeys();
    sr.FieldByName(QStringLiteral("REALVAL1")).SetAsFloat(1.5);
    sr.Post();
  }
  bool ShowsCalculationWindow() const override { return CalcWindow; }
  void UseEngine(const QString &AFileName) { EngineFileName = AFileName; }

  bool CalcWindow = false;
  bool NoEngine = false;
  // Told as the run begins, before the engine is called.
  std::function<void()> AtRun;

private:
  void (*FRunRecordedStudy)(int32_t *, int32_t *) = nullptr;
};

// The diagram window of network 12, state 3 ("Grid", "Base") with its library and a network
// database ("Nets") holding the state rows the study selection names, study forms opened on
// it, and the diagram's study hooks recorded. The recording engine writes its calls to a
// log file of the test.
class StudyFormTest : public DiagramWindowTest {
protected:
  using TStudyCall = std::tuple<int, int, int>;

  void SetUp() override {
    DiagramWindowTest::SetUp();
    FixtureNetwork();
    SetRow(WorkingTableName(TNetworkTableKind::NT, Net), {Net, 0, 1}, {{"NAME", "Grid"}, {"LIBRARY_1", LibraryFolder() + "Lib"}});
    AddRow(WorkingTableName(TNetworkTableKind::NT, Net), {{"NETID", Net}, {"STATEID", State}, {"RECTYPE", 2}, {"NAME", "Base"}});
    ProgramSettings.NetworkDB = QStringLiteral("Nets");
    TDatabase(LibraryFolder()).CreateTable(QStringLiteral("Nets_NT.DB"), NetworkTableSchema(TNetworkTableKind::NT));
    DiagramWindowHooks().ShowResults = [this](TNetDiagWin &, int type, int seq, int option) {
      ShownResults.emplace_back(type, seq, option);
    };
    DiagramWindowHooks().QueueStudyRun = [this](TNetDiagWin &, int type, int seq) { QueuedRuns.emplace_back(type, seq, 0); };
    qputenv("KAVRO_RECORDING_ENGINE_LOG", QFile::encodeName(EngineLog()));
    Window = Open();
    ASSERT_NE(Window, nullptr);
  }
  void TearDown() override {
    qunsetenv("KAVRO_RECORDING_ENGINE_LOG");
    for (QWidget *form : QApplication::topLevelWidgets())
      if (qobject_cast<TStudyMainForm *>(form))
        form->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ProgramSettings.NetworkDB = QString();
    DiagramWindowTest::TearDown();
  }

  // Runs the form through its Run button; true when the form has gone.
  static bool Run(TFrm_StudyMain *form) {
    QPointer<TFrm_StudyMain> alive(form);
    form->But_Run->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return alive.isNull();
  }
  // The refusal of the form's check, or none when it passes.
  static std::optional<QString> Refusal(TFrm_StudyMain &form) {
    try {
      form.ValidateStudy();
      return std::nullopt;
    } catch (const EStudyValidationError &e) {
      return e.Message();
    }
  }
  // Types into a data-aware edit as the user does.
  static void EnterText(QLineEdit &edit, const QString &text) {
    edit.setText(text);
    emit edit.textEdited(text);
  }

  QString EngineLog() const { return Root() + "/engine.log"; }
  // The engine calls recorded since the test began.
  QString EngineCalls() const {
    QFile log(EngineLog());
    return log.open(QIODevice::ReadOnly) ? QString::fromLatin1(log.readAll()) : QString();
  }

  // Sets columns of the row with the key, which must exist.
  void SetRow(const QString &tableName, const QVariantList &key, const TValues &values) {
    TTable table(TDatabase(Folder()), tableName);
    table.Open();
    ASSERT_TRUE(table.FindKey(key)) << tableName.toStdString();
    table.Edit();
    for (const auto &[name, value] : values)
      table.FieldByName(name).SetValue(value);
    table.Post();
  }
  // A stored set-up of the given study type (2 unless told) in a data state.
  void AddSetup(int stateId, int seq, const QString &title, const TValues &more = {}, int studyType = 2) {
    TValues values{{"NETID", Net},  {"STATEID", stateId},      {"STUDYTYPE", studyType}, {"STUDYSEQ", seq},
                   {"RECTYPE", 0}, {"STUDY_TITLE", title},     {"SAVERESULTS", true},   {"CONTROL", 1}};
    values.insert(values.end(), more.begin(), more.end());
    AddRow(WorkingTableName(TNetworkTableKind::SS, Net, State), values);
  }
  // Checks the stored set-up of the study type and number: its title and each value column given.
  void ExpectStoredSetup(int studyType, int seq, const QString &title,
                         std::initializer_list<std::pair<const char *, double>> columns) {
    TTable ss(TDatabase(Folder()), WorkingTableName(TNetworkTableKind::SS, Net, State));
    ss.Open();
    ASSERT_TRUE(ss.FindKey({Net, State, studyType, seq, 0}));
    EXPECT_EQ(ss.FieldByName("STUDY_TITLE").AsString(), title);
    for (const auto &[column, value] : columns)
      EXPECT_DOUBLE_EQ(ss.FieldByName(QLatin1String(column)).AsFloat(), value) << column;
  }
  // The load-flow summary row of the data state with its status.
  void AddLoadFlow(int status) {
    AddRow(WorkingTableName(TNetworkTableKind::SR, Net, State),
           {{"NETID", Net}, {"STATEID", State}, {"STUDYTYPE", 1}, {"STUDYSEQ", 0}, {"STATUSCODE", status}});
  }
  // Every row of a working table of the state as text, in key order, for comparing states.
  QStringList Rows(const char *prefix) {
    TTable table(TDatabase(Folder()), WorkingTableName(*NetworkTableKindFromCode(QLatin1String(prefix)), Net, State));
    table.Open();
    QStringList rows;
    for (table.First(); !table.Eof(); table.Next()) {
      QStringList row;
      for (int i = 0; i < table.FieldCount(); ++i)
        row << table.Fields(i).AsString();
      rows << row.join(QLatin1Char('|'));
    }
    return rows;
  }

  // A study form of the frame on the window, bound and shown (a new study).
  TRecordingStudyForm *OpenStudyForm(int studySeq = NewStudySeq, int studyType = 2) {
    auto *form = new TRecordingStudyForm(Window, studyType);
    ShowStudyForm(*Window, studySeq, form);
    return form;
  }

  TNetDiagWin *Window = nullptr;
  std::vector<TStudyCall> ShownResults;
  std::vector<TStudyCall> QueuedRuns;
};
