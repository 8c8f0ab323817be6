#pragma once

#include "foundation/ElementTypes.h"
#include "foundation/MessageBoxes.h"
#include "tests/support/RecordedMessageBoxes.h"
#include "foundation/MessageTable.h"
#include "foundation/ProgramSettings.h"
#include "netdb/DBSaveForm.h"
#include "netdb/SaveClients.h"
#include "netdb/core/NetworkTableSet.h"
#include "platform/tables/Database.h"
#include "platform/tables/Field.h"
#include "platform/tables/Session.h"
#include "platform/tables/Table.h"
#include "tests/support/SavedNetworkTables.h"
#include "tests/support/CatalogueEnvTest.h"
#include "tests/support/FolderFiles.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTimer>
#include <QVariant>

#include <algorithm>
#include <map>
#include <utility>
#include <vector>

// The main window and explorer as a save sees them: records what the save asked of them.
class TRecordingHost : public TSaveHost {
public:
  int WindowsShowingNetwork(int) const override { return WindowsShowing; }
  void CloseStudyForms(int net, int state) override {
    Log << QStringLiteral("CloseStudyForms %1 %2").arg(net).arg(state);
  }
  void ShowProgress(const QString &text, int) override { Log << QStringLiteral("ShowProgress ") + text; }
  void ResetProgress(const QString &text, int maximum) override {
    Phases << QStringLiteral("%1:%2").arg(text).arg(maximum);
  }
  void StepProgress() override {
    ++Steps;
    // The count goes up before the hook runs, so on the first step OnStep already reads Steps as
    // 1.
    if (OnStep)
      OnStep();
  }
  void HideProgress() override { Log << QStringLiteral("HideProgress"); }
  void RenumberWindows(int sourceNet, int sourceState, const QString &, const QString &, int targetState,
                       int targetNet) override {
    Log << QStringLiteral("Renumber %1 %2 -> %3 %4").arg(sourceNet).arg(sourceState).arg(targetNet).arg(targetState);
    if (RenumberFails)
      throw Exception(QStringLiteral("the windows could not be renumbered"));
  }
  void RefreshExplorer() override {
    Log << QStringLiteral("RefreshExplorer");
    if (OnRefresh)
      OnRefresh();
  }
  int ExplorerMode() const override { return Explorer; }
  bool ShowSaveNetworkAsDialog(TSaveWindow &, int choice, std::function<void(bool)> ended) override {
    Log << QStringLiteral("SaveAsDialog %1").arg(choice);
    // The callback is kept only when the dialog is said to have started a save. With DialogResult
    // false, one left by an earlier dialog is cleared too, so a set DialogSaveEnded means a save
    // is pending.
    DialogSaveEnded = DialogResult ? std::move(ended) : nullptr;
    return DialogResult;
  }
  bool Closing() const override { return ClosingFlag; }
  void CancelClosing() override { ClosingFlag = false; }
  void CloseMainWindow() override { Log << QStringLiteral("CloseMainWindow"); }

  int WindowsShowing = 1;
  int Explorer = 0;
  bool DialogResult = true;
  bool ClosingFlag = false;
  int Steps = 0;
  bool RenumberFails = false;
  std::function<void()> OnStep;
  std::function<void()> OnRefresh;
  // The end of the save the dialog started, for the test to call with its outcome.
  std::function<void(bool)> DialogSaveEnded;
  QStringList Log;
  QStringList Phases;
};

// A diagram window of one network state.
class TFakeWindow : public TSaveWindow {
public:
  // The log is borrowed and must outlive the window; null turns recording off. Windows can share a
  // log because each entry starts with the window's own name, as in "a Close".
  TFakeWindow(QString name, int net, int state, QStringList *log)
      : Net(net), State(state), FName(std::move(name)), FLog(log) {}
  int NetworkID() const override { return Net; }
  int DataStateID() const override { return State; }
  // For network 12 and state 3 the two names are " Net12 " and "State3 ", so a caption built from
  // them reads "Net12 : State3" only if the caller trims both.
  QString NetworkName() const override { return QStringLiteral(" Net%1 ").arg(Net); }
  QString DataStateName() const override { return QStringLiteral("State%1 ").arg(State); }
  int ChangeFlags() const override { return Flags; }
  void ClearChangeFlags() override { Flags = 0; }
  bool SaveDiagramGraphics() override {
    Note(QStringLiteral("SaveDiagramGraphics"));
    return GraphicsSaved;
  }
  int ShownStudyType() const override { return StudyType; }
  void CloseResultForm() override { Note(QStringLiteral("CloseResultForm")); }
  void FreeResultForm() override { Note(QStringLiteral("FreeResultForm")); }
  void ClearDiagramResults() override { Note(QStringLiteral("ClearDiagramResults")); }
  bool MakeStateNewNetwork() override {
    Note(QStringLiteral("MakeStateNewNetwork"));
    // Without a Separate function the window reports that no new network was made. With one, that
    // function does the work and can change the public Net and State before true is returned.
    if (!Separate)
      return false;
    Separate();
    return true;
  }
  bool StateHasDependants(int) override { return Dependants; }
  bool HasOtherDataStates(int) override { return OtherStates; }
  QString Caption() const override { return FCaption; }
  void SetCaption(const QString &caption) override { FCaption = caption; }
  void SetEnabled(bool enabled) override { Enabled = enabled; }
  void Show() override { Note(QStringLiteral("Show")); }
  // Nothing is destroyed here: the test owns the object and can still read Closed and Flags
  // afterwards.
  void Close() override {
    Closed = true;
    Note(QStringLiteral("Close"));
  }

  int Net;
  int State;
  int Flags = 0;
  int StudyType = 0;
  bool GraphicsSaved = true;
  bool Dependants = false;
  bool OtherStates = false;
  bool Enabled = true;
  bool Closed = false;
  std::function<void()> Separate;

private:
  void Note(const QString &what) {
    if (FLog)
      *FLog << FName + QLatin1Char(' ') + what;
  }
  QString FName;
  QString FCaption = QStringLiteral("caption");
  QStringList *FLog;
};

// The network database and working copy of SavedNetworkTables.h, with the program set to save
// into that database, and a host that records what the save asked of it.
class SaveTest : public CatalogueEnvTest, protected TSavedNetworkTables {
protected:
  void SetUp() override {
    CatalogueEnvTest::SetUp();
    TSession::Default().AddAlias(QString(WorkingDBAlias), Root() + "/working");
    // Scratch tables: written without waiting for the disk.
    FOldPrivateDir = TSession::Default().PrivateDir();
    TSession::Default().SetPrivateDir(Root());
    FOldPath = ProgramSettings.NetDBPath.Text();
    FOldName = ProgramSettings.NetworkDB.Text();
    ProgramSettings.NetDBPath = Root() + "/netdb/";
    ProgramSettings.NetworkDB = QStringLiteral("Nets");
    // The count lives outside the fixture, so a value left by an earlier test would otherwise
    // carry over into this one.
    SaveRunningCount = 0;
    CreateSavedNetworkTables(Root());
  }
  void TearDown() override {
    // Objects released with deleteLater go first, while the alias, private folder and settings are
    // still the test's. No event loop runs here, so their deletion events have to be sent by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    TSession::Default().DeleteAlias(QString(WorkingDBAlias));
    TSession::Default().SetPrivateDir(FOldPrivateDir);
    ProgramSettings.NetDBPath = FOldPath;
    ProgramSettings.NetworkDB = FOldName;
    CatalogueEnvTest::TearDown();
  }

  // Network 900000, never saved, with its base state open and the element table of another
  // of its states; returns that table's name.
  QString MakeUnsavedNetwork() {
    using K = TNetworkTableKind;
    const int unsaved = 900000;
    const TDatabase db = Working();
    for (K kind : {K::NT, K::GR, K::TX, K::ED})
      db.CreateTable(WorkingTable(kind, unsaved, 0), WorkingTableSchema(kind));
    for (const auto &[recType, name] : {std::pair{1, "Fresh"}, {2, "Base"}})
      AppendTableRow(db, WorkingTable(K::NT, unsaved, 0),
                     {{"NETID", unsaved}, {"RECTYPE", recType}, {"NAME", name}, {"PSTATE", 0}});
    AppendTableRow(db, WorkingTable(K::ED, unsaved, 0), Element(0, 1, 0, "first", 1, unsaved));
    // State 900000 gets only an ED table; no NT row is added for it.
    const QString otherState = WorkingTableName(TNetworkTableKind::ED, unsaved, 900000);
    db.CreateTable(otherState, WorkingTableSchema(K::ED));
    AppendTableRow(db, otherState, Element(900000, 7, 0, "later", 1, unsaved));
    return otherState;
  }

  // Whether a message of the save's context was shown (its text starts a box).
  bool ShownSaveMessage(int number) const {
    // Only the part before the first asterisk is compared, and only with the start of each box:
    // "Save failed*Try again" would match a box that opens with "Save failed", whatever follows.
    const QString text = GetMessageText(2, 2000, number).section(QLatin1Char('*'), 0, 0);
    for (const auto &request : Boxes.Requests())
      if (request.Text.startsWith(text))
        return true;
    return false;
  }

  // Gives every row of a table another network id.
  static void SetNetwork(const TDatabase &db, const QString &table, int net) {
    TTable t(db, table);
    t.Open();
    // Bookmarks are gathered before the first edit, so that changing NETID cannot disturb the walk
    // should the id take part in the row order.
    std::vector<qint64> rows;
    for (t.First(); !t.Eof(); t.Next())
      rows.push_back(t.Bookmark());
    for (qint64 row : rows) {
      t.GotoBookmark(row);
      t.Edit();
      t.FieldByName("NETID").SetAsInteger(net);
      t.Post();
    }
  }

  // One line per row, in key order: the fields that tell rows apart in these tests.
  static QStringList Signatures(const TDatabase &db, const QString &table, TNetworkTableKind kind) {
    // The columns and their order fix the text that tests compare with: an ED row of network 12,
    // state 3, type code 1, sequence number 5, record type 0 and name w5 reads "12,3,1,5,0,w5". A
    // kind without an entry makes the lookup below throw.
    static const std::map<TNetworkTableKind, std::vector<const char *>> fields = {
        {TNetworkTableKind::NT, {"NETID", "STATEID", "RECTYPE", "NAME", "PSTATE"}},
        {TNetworkTableKind::GR, {"NETID", "TYPECODE", "SEQNO", "RECTYPE", "XCOORD"}},
        {TNetworkTableKind::TX, {"NETID", "SEQNO", "STATEID", "RECTYPE", "TEXT"}},
        {TNetworkTableKind::ED, {"NETID", "STATEID", "TYPECODE", "SEQNO", "RECTYPE", "ELEMENT_NAME"}},
        {TNetworkTableKind::SS, {"NETID", "STATEID", "STUDYTYPE", "STUDYSEQ", "RECTYPE", "STUDY_TITLE"}},
        {TNetworkTableKind::SR, {"NETID", "STATEID", "STUDYTYPE", "STUDYSEQ", "STUDYSTAGE", "RECTYPE"}},
        {TNetworkTableKind::ER, {"NETID", "STATEID", "STUDYTYPE", "STUDYSEQ", "TYPECODE", "SEQNO", "RECTYPE"}},
        {TNetworkTableKind::VO, {"NETID", "RECTYPE", "GridX"}}};
    TTable t(db, table);
    t.Open();
    QStringList rows;
    for (t.First(); !t.Eof(); t.Next()) {
      QStringList values;
      for (const char *f : fields.at(kind))
        values << t.FieldByName(f).AsString();
      rows << values.join(',');
    }
    return rows;
  }
  // Every CONTROL value of a table's rows (none for tables without the column).
  static std::vector<int> Controls(const TDatabase &db, const QString &table) {
    TTable t(db, table);
    t.Open();
    std::vector<int> controls;
    // A missing column gives the same empty list as a table without rows.
    if (!t.FindField("CONTROL"))
      return controls;
    for (t.First(); !t.Eof(); t.Next())
      controls.push_back(t.FieldByName("CONTROL").AsInteger());
    return controls;
  }

  // The bytes of every file in a folder, by file name.
  static std::map<QString, QByteArray> Snapshot(const QString &folder) { return FolderFiles(folder); }

  // Runs a save on a new form and waits until the form has ended it; true when the
  // rows are in place.
  bool RunSave(const std::function<bool(TDBSaveForm &)> &start, TSaveRowObserver observer = {}) {
    const auto owned = std::make_unique<TDBSaveForm>(Host);
    TDBSaveForm *form = owned.get();
    form->SetStamp({7.5, QStringLiteral("TESTER"), QDate(2026, 12, 13)});
    form->SetFreeSpaceQuery(FreeSpace);
    form->SetRowObserver(std::move(observer));
    bool ended = false;
    bool saved = false;
    QEventLoop loop;
    // Connected before the save starts, because the form may end it inside start. The loop is also
    // the connection's context: declared last, it is destroyed first, which cuts the connection
    // before ended, saved and the form go away.
    QObject::connect(form, &TDBSaveForm::SaveEnded, &loop, [&](bool ok) {
      ended = true;
      saved = ok;
      loop.quit();
    });
    start(*form);
    // A quit sent before exec has no effect, so entering the loop after an early end would wait
    // for the full 120000 milliseconds.
    if (!ended) {
      // A safety net for a save that never ends, not a measure of its speed.
      QTimer::singleShot(120000, &loop, &QEventLoop::quit);
      loop.exec();
    }
    // After a timeout ended is still false, so the test fails here and the result is false.
    EXPECT_TRUE(ended);
    return saved;
  }
  bool SaveAs(TSaveWindow *window, int mode, TSaveRowObserver observer = {}, int net = Net, int state = State) {
    return RunSave([&](TDBSaveForm &f) { return f.SaveAs(window, net, "NewState", "NewNet", mode, state); },
                   std::move(observer));
  }
  bool SaveToOther(TSaveWindow *window, TSaveRowObserver observer = {}) {
    return RunSave(
        [&](TDBSaveForm &f) {
          // The target is named by its folder and by a path inside it, so the database is called
          // Copy here, not Nets as in the program settings.
          return f.SaveToDatabase(window, Net, OtherFolder(), OtherFolder() + "/Copy", "NewState", "NewNet", State);
        },
        std::move(observer));
  }

  TRecordedMessageBoxes Boxes;
  TRecordingHost Host;
  // Reports 2 to the power 40 bytes free for whatever folder is asked about. The cast comes before
  // the shift because a 32-bit int cannot hold the result. A test needing less space must replace
  // this before RunSave, which hands it to the form.
  TFreeSpaceQuery FreeSpace = [](const QString &) { return TFreeSpace{qint64(1) << 40, QStringLiteral("/data")}; };

private:
  QString FOldPrivateDir;
  QString FOldPath;
  QString FOldName;
};
