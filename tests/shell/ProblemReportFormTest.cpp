/*
 * Drives the problem report dialog against a small network kept in real table files, and checks
 * the study fields, the report's lines, the provider text and the files that a sent report leaves.
 * SetUp() builds the tables, Form() fills a dialog for them, and Send() presses OK and answers the
 * chooser that opens inside that call. Outcomes are then read from the reports' folder, from the
 * zip and from Boxes, which holds the texts of the message boxes.
 */
#include "shell/ProblemReportForm.h"

#include "components/ValidatedEdits.h"
#include "netdb/forms/DBandLibSelectionForm.h"
#include "platform/base/CodePage.h"
#include "tests/netdb/NetworkDatabaseFixture.h"
#include "tests/support/ModalDialogs.h"
#include "tests/support/ZipArchives.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>

#include <gtest/gtest.h>

namespace {

// Network 1, "Feeder", open in the working database in its data state 2, "Winter", which has a
// load flow set up; its library "Lib" lies beside the database. Reports go into their own folder.
class ProblemReportFormTest : public NetworkDatabaseTest {
protected:
  void SetUp() override {
    NetworkDatabaseTest::SetUp();
    WriteLibraryTemplates(Templates());
    // The default session outlives a single test, so TearDown() takes the alias away again.
    TSession::Default().AddAlias(QString(WorkingDBAlias), Working());
    AddLibrary(Networks() + "/Lib");
    const TDatabase working(Working());
    // Each kind of table is made, even those left without rows, because the copy fails when one is
    // missing. State-keyed kinds are named with state 2, the others with 0.
    for (K kind : NetworkTableKinds)
      working.CreateTable(WorkingTableName(kind, 1, IsStateKeyedKind(kind) ? 2 : 0), WorkingTableSchema(kind), true);
    const auto add = [&](K kind, const TValues &values) {
      AppendTableRow(working, WorkingTableName(kind, 1, IsStateKeyedKind(kind) ? 2 : 0), values);
    };
    // Both rows go into one table: the RECTYPE 1 row under state 0 names the network and its
    // library, the RECTYPE 2 row names state 2.
    add(K::NT, {{"NETID", 1}, {"STATEID", 0}, {"RECTYPE", 1}, {"NAME", "Feeder"}, {"LIBRARY_1", "Lib"}});
    add(K::NT, {{"NETID", 1}, {"STATEID", 2}, {"RECTYPE", 2}, {"NAME", "Winter"}});
    // Type 1 and sequence 3 are the values that Form(1) passes, which is how the form finds this
    // title.
    add(K::SS, {{"NETID", 1}, {"STATEID", 2}, {"STUDYTYPE", 1}, {"STUDYSEQ", 3}, {"STUDY_TITLE", "Peak load"}});
    QDir().mkpath(Reports());
  }
  void TearDown() override {
    TSession::Default().DeleteAlias(QString(WorkingDBAlias));
    NetworkDatabaseTest::TearDown();
  }
  QString Reports() const { return Root() + "/reports"; }

  // A studyType of 0 zeroes the sequence and stage as well, meaning no study. Otherwise they are 3
  // and 1, and only type 1 has a row in the set-up table.
  std::unique_ptr<TProblemReportForm> Form(int studyType, int supportProvider = 0) {
    auto form = std::make_unique<TProblemReportForm>();
    form->SetUpUserDetails();
    form->SetUpReport({1, 2, studyType, studyType ? 3 : 0, studyType ? 1 : 0, "Feeder", "Winter"}, supportProvider);
    return form;
  }
  // OK with the chooser answered with the name in the reports' folder; the dialogs seen.
  QStringList Send(TProblemReportForm &form, const QString &name) {
    // The answerer must exist before the click, since OKButtonClick() does not return until its
    // modal dialogs have closed. Dialogs other than the chooser get nothing from this callback but
    // are still listed in Seen.
    TModalDialogAnswerer answerer([this, name](QDialog &dialog) {
      if (auto *chooser = dynamic_cast<TDBandLibSelectionForm *>(&dialog)) {
        chooser->FolderSelected(Reports(), true);
        chooser->NameEdit->setText(name);
        chooser->LoadButtonClick();
      }
    });
    form.OKButtonClick();
    return answerer.Seen;
  }
  // Sorted by name, so that comparisons do not hang on the order the file system gives.
  QStringList ReportFolder() const { return QDir(Reports()).entryList(QDir::Files, QDir::Name); }
};

TEST_F(ProblemReportFormTest, WithoutAStudyTheStudyIsHiddenAndReportedAsNone) {
  const auto form = Form(0);
  EXPECT_EQ(form->windowTitle(), GetMessageText(5, 18000, 84) + " Feeder");
  EXPECT_EQ(form->NetName->text(), "Feeder");
  EXPECT_EQ(form->DStateName->text(), "Winter");
  // The form is never shown here, so isVisible() would be false for every child; isHidden() tells
  // only of those hidden on purpose.
  EXPECT_TRUE(form->StName->isHidden());
  EXPECT_TRUE(form->StudyNameLabel->isHidden());
  const QStringList lines = form->ReportLines();
  // indexOf() matches a whole line and gives -1 when there is none, which the assertion stops
  // before mid() uses it.
  const qsizetype at = lines.indexOf("Study type\tnone");
  ASSERT_GE(at, 0);
  EXPECT_EQ(lines.mid(at, 5), (QStringList{"Study type\tnone", "Study title\tnone", "Study sequence number\tnone",
                                           "Study stage number\tnone", "Problem"}));
}

TEST_F(ProblemReportFormTest, AStudyIsNamedByItsTitleInTheWorkingSetUpTable) {
  const auto form = Form(1);
  EXPECT_FALSE(form->StName->isHidden());
  EXPECT_EQ(form->StName->text(), "Peak load");
  const QStringList lines = form->ReportLines();
  const qsizetype at = lines.indexOf("Network name\tFeeder");
  ASSERT_GE(at, 0);
  // Nine lines in one run fix the order as well as the values. The title comes from the table row,
  // the 3 and the 1 from Form().
  EXPECT_EQ(lines.mid(at, 9),
            (QStringList{"Network name\tFeeder", "Network ID\t1", "Data state name\tWinter", "Data state ID\t2",
                         "Study type\t" + GetMessageText(6, 13001, 0), "Study title\tPeak load",
                         "Study sequence number\t3", "Study stage number\t1", "Problem"}));
}

TEST_F(ProblemReportFormTest, AProviderWithoutTextGivesProviderNought) {
  const auto form = Form(0, 987);
  EXPECT_EQ(form->DealerNameEdit->text(), GetMessageText(9, 1, 0));
  QStringList memo;
  EnsureMessageTable().GetMemoText(0, memo);
  // The memo's first line is left out of the list, so item 0 is memo[1] and the count is one less
  // than the memo's.
  ASSERT_EQ(form->DealerListBox->count(), memo.size() - 1);
  for (int i = 0; i < form->DealerListBox->count(); ++i)
    EXPECT_EQ(form->DealerListBox->item(i)->text(), memo[i + 1]);
}

// What is typed goes into the report only; the archive holds the text file first, then the
// copied database and its library, and nothing else is left in the folder.
TEST_F(ProblemReportFormTest, AReportLeavesJustItsZipHoldingTheTextAndTheCopiedNetwork) {
  // Has to be set before Form(), where SetUpUserDetails() copies it into the edit.
  ProgramSettings.FullName = "Ann Smith";
  const auto form = Form(0);
  EXPECT_EQ(form->FullNameEdit->text(), "Ann Smith");
  // The accents put the text file's encoding to the test, and the small letters of the postcode
  // its change to capitals.
  form->FullNameEdit->setText("Zoë Brûlé");
  form->PostCodeEdit->setText("ab1 2cd");
  form->Memo1->setPlainText("The load flow stops.\nAfter the second run.");
  const QStringList seen = Send(*form, "Fault");
  EXPECT_EQ(seen, (QStringList{"DBandLibSelectionForm", "Frm_ZipDBComplete"}));
  EXPECT_EQ(form->result(), QDialog::Accepted);
  EXPECT_EQ(ProgramSettings.FullName.Text(), "Ann Smith");
  EXPECT_EQ(ReportFolder(), QStringList{"Fault.zip"});

  const QString zip = Reports() + "/Fault.zip";
  // The comparison is by order too. The library's tables also take the report's name: Lib comes
  // out as Fault_KT.DB and Fault_LD.DB.
  std::vector<QString> expected{"Fault.TXT"};
  for (const char *kind : {"NT", "GR", "TX", "ED", "SS", "SR", "ER", "VO"})
    expected.push_back(QString("Fault_%1.DB").arg(kind));
  expected.insert(expected.end(), {"Fault_KT.DB", "Fault_LD.DB"});
  EXPECT_EQ(ZipItemNames(zip), expected);
  const QByteArray text = ZipItemData(zip, "Fault.TXT");
  // In Windows-1252 each accented letter is a single byte, where UTF-8 would give two. Name and
  // value are parted by a tab, and lines end in CR LF.
  EXPECT_TRUE(text.startsWith(ToWindows1252("Sender's name\tZo\u00eb Br\u00fbl\u00e9\r\n")));
  EXPECT_TRUE(text.contains("Postcode\tAB1 2CD\r\n"));
  // Each typed line is indented by a tab and its line feed becomes CR LF; nothing follows the
  // problem text.
  EXPECT_TRUE(text.endsWith("Problem\r\n\tThe load flow stops.\r\n\tAfter the second run.\r\n"));
  EXPECT_TRUE(Boxes->Texts().empty());
}

TEST_F(ProblemReportFormTest, FurtherReportsOfTheSameNameAreNumbered) {
  // Every round uses a new form and the same name. The first free name is taken: Fault, then
  // Fault_1, then Fault_2.
  for (int i = 0; i < 3; ++i) {
    const auto form = Form(0);
    Send(*form, "Fault");
  }
  EXPECT_EQ(ReportFolder(), (QStringList{"Fault.zip", "Fault_1.zip", "Fault_2.zip"}));
}

TEST_F(ProblemReportFormTest, CancellingTheChooserKeepsTheDialogOpenAndMakesNothing) {
  const auto form = Form(0);
  // Shown first, as an unshown form would fail the isVisible() check whether or not it had been
  // closed.
  form->show();
  {
    TModalDialogAnswerer answerer;
    form->OKButtonClick();
  }
  EXPECT_TRUE(form->isVisible());
  EXPECT_TRUE(ReportFolder().isEmpty());
}

// A text file that bears the report's name is someone's own: it stays as it was, the report
// is not made and the dialog stays for another name.
TEST_F(ProblemReportFormTest, AnExistingTextFileOfTheNameIsNeitherOverwrittenNorRemoved) {
  QFile own(Reports() + "/Fault.TXT");
  ASSERT_TRUE(own.open(QIODevice::WriteOnly));
  own.write("my notes\r\n");
  // Closing puts the bytes on disk before the form looks, and lets the same object be opened again
  // for reading below.
  own.close();
  const auto form = Form(0);
  form->show();
  Send(*form, "Fault");
  EXPECT_TRUE(form->isVisible());
  EXPECT_EQ(ReportFolder(), QStringList{"Fault.TXT"});
  ASSERT_TRUE(own.open(QIODevice::ReadOnly));
  EXPECT_EQ(own.readAll(), QByteArray("my notes\r\n"));
  ASSERT_EQ(Boxes->Texts().size(), 1u);
  EXPECT_TRUE(Boxes->Texts()[0].contains("Fault.TXT")) << Boxes->Texts()[0].toStdString();
}

// A failed copy is told with the step, and what the report made goes.
TEST_F(ProblemReportFormTest, AFailedCopyLeavesNothingBehind) {
  // The table is state-keyed, so its name carries state 2. Without it the copy cannot be
  // completed.
  QFile::remove(Working() + "/" + WorkingTableName(K::ED, 1, 2));
  const auto form = Form(0);
  const QStringList seen = Send(*form, "Fault");
  // The completion dialog is absent: after a failure only the message box tells the user.
  EXPECT_EQ(seen, QStringList{"DBandLibSelectionForm"});
  EXPECT_TRUE(ReportFolder().isEmpty());
  ASSERT_EQ(Boxes->Texts().size(), 1u);
  EXPECT_TRUE(Boxes->Texts()[0].contains("Error preparing problem report files"));
  EXPECT_TRUE(Boxes->Texts()[0].contains("Copying the network"));
}

} // namespace
