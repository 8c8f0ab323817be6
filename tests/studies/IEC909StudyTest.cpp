#include "studies/IEC909Study.h"

#include "components/calvisk/CalcWindow.h"
#include "foundation/ElementTypes.h"
#include "platform/base/Folders.h"
#include "platform/tables/Transaction.h"
#include "studies/Iec60909Run.h"
#include "studies/StudyResultWriter.h"
#include "studies/StudyTables.h"
#include "tests/support/RecordedMessageBoxes.h"
#include "tests/support/RecordedStudyMessages.h"
#include "tests/support/RecordingIEC909Engine.h"
#include "tests/support/StudyFormFixture.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The IEC 60909 study on the fixture's data state, run on the recording engine: busbars 1 and
// 2 live, the line and the motor marked deleted, and a wind turbine generator.
class IEC909StudyTest : public StudyFormTest {
protected:
  void SetUp() override {
    StudyFormTest::SetUp();
    AddElement(tcWindTurbineGenerator, 1, "WT1", {{"BUSBAR1", 2}});
    {
      TTable ed(TDatabase(Folder()), WorkingTableName(TNetworkTableKind::ED, Net, State));
      ed.Open();
      for (ed.First(); !ed.Eof(); ed.Next()) {
        const int tc = ed.FieldByName(QStringLiteral("TYPECODE")).AsInteger();
        ed.Edit();
        ed.FieldByName(QStringLiteral("RECTYPE")).SetAsInteger(0);
        ed.FieldByName(QStringLiteral("CONTROL")).SetAsInteger(tc == tcLine || tc == tcInductionMachine ? -1 : 0);
        ed.Post();
      }
    }
    SetRow(WorkingTableName(TNetworkTableKind::NT, Net), {Net, State, 2}, {{"BASE", 100.0}, {"FREQ", 50.0}});
    TRecordedIEC909Run &run = *Engine.Run;
    for (const int32_t seq : {1, 2}) {
      TTkBusbarResult busbar{};
      busbar.Seqno = seq;
      for (int i = 0; i < 7; ++i)
        busbar.RealVal[i] = float(10 * seq + i + 1);
      run.Busbars.emplace_back(0, busbar);
    }
    run.Summary.IntVal1 = 2;
    for (int i = 0; i < 7; ++i)
      run.Summary.RealVal[i] = float(i) + 0.5f;
    QDir().mkpath(Folders::UserWorkFolder() + QStringLiteral("/run"));
    run.Listing = WriteFile("iec60909.lst", "listing\n");
    run.FirstCsv = WriteFile("busbars.csv", "bus\n");
    run.SecondCsv = WriteFile("sources.csv", "source\n");
  }
  static QString WriteFile(const char *name, const QByteArray &content) {
    const QString path = Folders::UserWorkFolder() + QStringLiteral("/run/") + QLatin1String(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
    return path;
  }
  static int Int(TIEC909StudyForm &form, const char *column) {
    return form.StudySetupTable().FieldByName(QLatin1String(column)).AsInteger();
  }
  // Runs the study (a new one, or the stored one of the number); true when it succeeded.
  bool RunStudy(int studySeq = NewStudySeq) {
    TIEC909StudyForm *form = ShowIEC909Study(*Window, studySeq);
    EXPECT_NE(form, nullptr);
    if (!form)
      return false;
    if (studySeq == NewStudySeq)
      form->StudySetupTable().FieldByName(QStringLiteral("STUDY_TITLE")).SetAsString(QStringLiteral("Survey"));
    QPointer<TIEC909StudyForm> guard(form);
    form->Button_RunClick();
    const bool succeeded = guard && guard->RunSucceeded();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return succeeded;
  }
  QString ResultValue(int seqNo, const char *column) {
    TTable er(TDatabase(Folder()), WorkingTableName(TNetworkTableKind::ER, Net, State));
    er.Open();
    if (!er.FindKey({Net, State, 7, 1, 0, tcBusbar, seqNo, 0, 0}))
      return QStringLiteral("(none)");
    return er.FieldByName(QLatin1String(column)).AsString();
  }
  QString SummaryValue(const char *column) {
    TTable sr(TDatabase(Folder()), WorkingTableName(TNetworkTableKind::SR, Net, State));
    sr.Open();
    if (!sr.FindKey({Net, State, 7, 1, 0}))
      return QStringLiteral("(none)");
    return sr.FieldByName(QLatin1String(column)).AsString();
  }
  QString AllTexts() const {
    QStringList texts;
    for (const QString &text : Boxes.Texts())
      texts << text;
    return texts.join('\n');
  }
  std::string BoxTexts() const { return AllTexts().toStdString(); }

  TRecordedMessageBoxes Boxes;
  TRecordingIEC909EngineBinding Engine;
};

TEST_F(IEC909StudyTest, ANewStudyIsASurveyOfEveryBusbarWithTheLocationHidden) {
  TIEC909StudyForm *form = ShowIEC909Study(*Window, NewStudySeq);
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(Int(*form, "INTVAL6"), 2);
  EXPECT_EQ(Int(*form, "INTVAL4"), 2);
  EXPECT_EQ(Int(*form, "INTVAL1"), 1);
  EXPECT_EQ(form->StudySetupTable().FieldByName(QStringLiteral("REALVAL6")).AsFloat(), 1.0);
  EXPECT_TRUE(form->GroupBox_Location->isHidden());
  EXPECT_TRUE(form->Chk_MotContrib->isHidden());
  EXPECT_TRUE(form->Cbo_ReacOption->isHidden());
  EXPECT_EQ(form->ComboBox_FaultType->count(), 4);
  EXPECT_EQ(form->ComboBox_BrkTime->count(), 4);
  EXPECT_EQ(form->OutputOptionItems->buttons().size(), 2);
  EXPECT_EQ(form->GetLocationKinds(), MakeKindSet({tcBusbar}));
  // Choosing the third break time stores its number.
  form->ComboBox_BrkTime->setCurrentIndex(2);
  form->ComboBox_BrkTimeChange();
  EXPECT_EQ(form->StudySetupTable().FieldByName(QStringLiteral("REALVAL6")).AsFloat(), 3.0);
}

// Every control of the IEC 60909 set-up is stored in the set-up row's column as the user set
// it, and a stored study shows each again.
TEST_F(IEC909StudyTest, EveryControlIsStoredInItsSetupColumnAndShownAgain) {
  TIEC909StudyForm *form = ShowIEC909Study(*Window, NewStudySeq);
  ASSERT_NE(form, nullptr);
  EnterText(*form->DBEdit_Title, QStringLiteral("Every field"));
  form->ComboBox_FaultType->setCurrentIndex(2);
  emit form->ComboBox_FaultType->activated(2);
  EnterText(*form->DBEdit_Rph, QStringLiteral("1.5"));
  EnterText(*form->DBEdit_Xph, QStringLiteral("2.5"));
  EnterText(*form->DBEdit_Rgrnd, QStringLiteral("3.5"));
  EnterText(*form->DBEdit_Xgrnd, QStringLiteral("4.5"));
  form->FaultOptionItems->button(0)->click();
  form->GetLocationPickCallback()(tcBusbar, 1, true);
  form->OutputOptionItems->button(0)->click();
  form->ComboBox_BrkTime->setCurrentIndex(2);
  emit form->ComboBox_BrkTime->activated(2);
  // Stored as a run stores it (the fixture's busbars have no source, so a run would stop at the
  // location's check).
  ASSERT_TRUE(form->ConfirmOverwrite());
  form->Button_CancelClick();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

  ExpectStoredSetup(7, 1, QStringLiteral("Every field"),
                    {{"INTVAL1", 3},   {"INTVAL2", tcBusbar}, {"INTVAL3", 1},    {"INTVAL4", 1},    {"INTVAL5", 1},
                     {"INTVAL6", 1},   {"INTVAL7", 1},        {"INTVAL10", 0},   {"REALVAL1", 0},   {"REALVAL2", 1.5},
                     {"REALVAL3", 2.5}, {"REALVAL4", 3.5},    {"REALVAL5", 4.5}, {"REALVAL6", 3}});

  form = ShowIEC909Study(*Window, 1);
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->DBEdit_Title->text(), QStringLiteral("Every field"));
  EXPECT_EQ(form->ComboBox_FaultType->currentIndex(), 2);
  const std::pair<QLineEdit *, const char *> edits[] = {
      {form->DBEdit_Rph, "1.5"}, {form->DBEdit_Xph, "2.5"}, {form->DBEdit_Rgrnd, "3.5"}, {form->DBEdit_Xgrnd, "4.5"}};
  for (const auto &[edit, text] : edits)
    EXPECT_EQ(edit->text(), QLatin1String(text)) << edit->objectName().toStdString();
  EXPECT_EQ(form->FaultOptionItems->checkedId(), 0);
  EXPECT_TRUE(form->Label_ID_Val->text().contains(QStringLiteral("BB1"))) << form->Label_ID_Val->text().toStdString();
  EXPECT_EQ(form->OutputOptionItems->checkedId(), 0);
  EXPECT_EQ(form->ComboBox_BrkTime->currentIndex(), 2);
  form->Button_CancelClick();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Return in the set-up window runs the study, as Run does, rather than open the study's memo.
TEST_F(IEC909StudyTest, ReturnRunsTheStudy) {
  TIEC909StudyForm *form = ShowIEC909Study(*Window, NewStudySeq);
  ASSERT_NE(form, nullptr);
  ASSERT_TRUE(form->Button_Run->isDefault());
  form->DBEdit_Title->setText(QStringLiteral("By Return"));
  emit form->DBEdit_Title->textEdited(form->DBEdit_Title->text());
  QTest::keyClick(form->DBEdit_Title, Qt::Key_Return);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(Engine.Run->Calls.contains(QStringLiteral("SolveCalculation"))) << BoxTexts();
  EXPECT_EQ(SummaryValue("INTVAL1"), "2");
}

TEST_F(IEC909StudyTest, AStoredBreakTimeOutOfRangeShowsTheFirst) {
  const struct {
    double Stored;
    int Index;
  } cases[] = {{0, 0}, {7, 0}, {3, 2}, {4, 3}};
  int seq = 0;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Stored);
    AddSetup(State, ++seq, QStringLiteral("Stored %1").arg(seq),
             {{"INTVAL1", 2}, {"INTVAL4", 1}, {"INTVAL6", 2}, {"REALVAL6", c.Stored}}, 7);
    TIEC909StudyForm *form = ShowIEC909Study(*Window, seq);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->ComboBox_BrkTime->currentIndex(), c.Index);
    EXPECT_EQ(form->ComboBox_FaultType->currentIndex(), 1);
    EXPECT_EQ(form->OutputOptionItems->checkedId(), 0);
    form->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

// Live busbars are passed, deleted rows only counted, wind turbines left out with one notice; a
// busbar record with a negative code is passed over; every record read moves the progress bar.
TEST_F(IEC909StudyTest, ASurveyStoresEachBusbarAndTheSummary) {
  Engine.Run->Busbars.insert(Engine.Run->Busbars.begin() + 1, {-1, TTkBusbarResult{3, {9, 9, 9, 9, 9, 9, 9}}});
  ASSERT_TRUE(RunStudy()) << BoxTexts();
  const TRecordedIEC909Run &run = *Engine.Run;
  EXPECT_EQ(run.Setup.LocationOption, 2);
  EXPECT_EQ(run.Setup.FaultType, 1);
  EXPECT_EQ(run.Setup.BreakTime, 1);
  EXPECT_EQ(run.Setup.WindowHandle, 0);
  EXPECT_FLOAT_EQ(run.Setup.BasePower, 100.0f);
  EXPECT_EQ(QByteArray(run.Setup.StudyTitle, 8), QByteArray("Survey  "));
  ASSERT_EQ(run.Records.size(), 2u);
  EXPECT_EQ(run.RecordsOf(QStringLiteral("LoadBusbarData")).size(), 2u);
  EXPECT_EQ(AllTexts().count(QStringLiteral("wind turbine generators")), 1) << BoxTexts();
  EXPECT_EQ(run.Calls.last(), QStringLiteral("CalculationCleanUp"));

  EXPECT_EQ(ResultValue(1, "REALVAL1"), "11");
  EXPECT_EQ(ResultValue(2, "REALVAL7"), "27");
  EXPECT_EQ(ResultValue(3, "REALVAL1"), "(none)");
  EXPECT_EQ(SummaryValue("INTVAL1"), "2");
  EXPECT_EQ(SummaryValue("REALVAL7"), "6.5");
  EXPECT_EQ(SummaryValue("LISTING_1"), "listing\n");
  EXPECT_EQ(SummaryValue("CSVLIST_2"), "source\n");
  EXPECT_EQ(ShownResults, (std::vector<TStudyCall>{{7, 1, 0}}));

  // Four rows of the kinds passed, the deleted ones counted too, and four walked; three busbar
  // records read.
  const QStringList log = TCalcWindow::Instance().CallLog();
  // The run's status from the listing is in the calculation window.
  EXPECT_TRUE(log.contains(QStringLiteral("PutMessage: listing"))) << log.join('\n').toStdString();
  const auto reading = std::find_if(log.begin(), log.end(), [](const QString &c) { return c.contains("Reading results"); });
  ASSERT_NE(reading, log.end()) << log.join('\n').toStdString();
  EXPECT_EQ(*reading, QStringLiteral("ShowProgressBar: 4 Reading results"));
  EXPECT_EQ(log.filter(QStringLiteral("Loading data")).value(0), QStringLiteral("ShowProgressBar: 4 Loading data..."));
  QStringList moves;
  for (auto it = reading + 1; it != log.end() && it->startsWith(QStringLiteral("MoveProgressBar")); ++it)
    moves << *it;
  EXPECT_EQ(moves.size(), 3) << moves.join('\n').toStdString();
}

// The IEC 60909 run needs no dialog: on the data state's tables, with its messages kept and the
// recording engine, it passes the live busbars and stores their results and the summary.
TEST_F(IEC909StudyTest, TheRunStoresTheBusbarsAndTheSummaryWithoutADialog) {
  TStudyTables tables(Net, State);
  TRecordedStudyMessages messages;
  TStudyResultWriter writer(messages);
  writer.Key = {Net, State, TIEC909StudyForm::IEC909StudyType, 1, 0, 1};
  TRecordingIEC909Engine engine(Engine.Run);
  TIec60909Run run(tables, messages, engine, writer);
  TTable sr(TDatabase(Folder()), WorkingTableName(TNetworkTableKind::SR, Net, State));
  TTable er(TDatabase(Folder()), WorkingTableName(TNetworkTableKind::ER, Net, State));
  sr.Open();
  er.Open();
  TTransaction results({&sr, &er});
  writer.DiscardStudyResults(er, true);
  run.Setup(TTkSetupData{});
  ASSERT_TRUE(run.Pass()) << messages.Joined();
  ASSERT_EQ(run.Solve(), 0);
  run.StoreResults(er);
  ASSERT_TRUE(run.StoreSummary(sr, 0)) << messages.Joined();
  writer.MarkUnstoredResultsDiscarded(er);
  results.Commit();
  EXPECT_EQ(Engine.Run->RecordsOf(QStringLiteral("LoadBusbarData")).size(), 2u);
  EXPECT_EQ(ResultValue(1, "REALVAL1"), "11");
  EXPECT_EQ(ResultValue(2, "REALVAL7"), "27");
  EXPECT_EQ(SummaryValue("INTVAL1"), "2");
  EXPECT_EQ(SummaryValue("REALVAL7"), "6.5");
  EXPECT_EQ(SummaryValue("CSVLIST_2"), "source\n");
}

// A positive busbar code, or any failing step, fails the run and keeps the earlier results.
TEST_F(IEC909StudyTest, AFailureKeepsTheEarlierResults) {
  ASSERT_TRUE(RunStudy()) << BoxTexts();
  const QStringList before = Rows("ER") + Rows("SR");
  Engine.Run->Busbars[1].first = 5;
  ASSERT_FALSE(RunStudy(1));
  EXPECT_EQ(Rows("ER") + Rows("SR"), before);
  EXPECT_TRUE(AllTexts().contains(QStringLiteral("GetBusbarResult returned code 5"))) << BoxTexts();
  Engine.Run->Busbars[1].first = 0;
  for (const char *entry : {"SetupCalculation", "LoadBusbarData", "SolveCalculation", "GetFileNames", "GetSummaryResult"}) {
    SCOPED_TRACE(entry);
    Engine.Run->FailingEntry = QLatin1String(entry);
    Engine.Run->Calls.clear();
    Boxes.Clear();
    EXPECT_FALSE(RunStudy(1));
    EXPECT_EQ(Rows("ER") + Rows("SR"), before);
    EXPECT_EQ(Engine.Run->Calls.last(), QStringLiteral("CalculationCleanUp"));
    EXPECT_FALSE(Boxes.Texts().empty());
  }
}

} // namespace
