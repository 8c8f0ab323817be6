/*
 * Drives an open study form through its operations on the stored study tables and checks the rows,
 * return values and message boxes that come out. Tests put rows in the working tables of one
 * network and state, call the form, then read the outcome from its element result table or from a
 * table object of their own on the same file. The form and the recorder of message boxes are
 * shared by the fixture, so a test that counts messages depends on the recorder having been
 * cleared first. Element results follow a fixed order: discard the old rows, store a result, post
 * it, and only then mark leftovers if marking was put off. The closing test of listing text needs
 * no form at all.
 */
#include "netdb/core/NetworkTableSet.h"
#include "studies/StudyMain.h"

#include "blox/core/RecObj.h"
#include "components/Collections.h"
#include "foundation/LibDBTables.h"
#include "foundation/MessageTable.h"
#include "netdb/DBSaveForm.h"
#include "netdb/core/NetworkTemplates.h"
#include "network/Simulation.h"
#include "platform/tables/Query.h"
#include "platform/tables/Transaction.h"
#include "tests/support/CatalogueFixture.h"
#include "tests/support/StudyFormFixture.h"
#include "tests/support/Throws.h"

#include <QCheckBox>
#include <QFileInfo>

#include <optional>

// The base's operations on a study form of type 2 open on network 12, state 3.
class StudyMainTest : public StudyFormTest {
protected:
  // The load flow setup is added before the form opens, and the boxes are cleared last, so
  // messages raised while opening are not counted against a test.
  void SetUp() override {
    StudyFormTest::SetUp();
    AddLoadFlow(0);
    Form = OpenStudyForm();
    ASSERT_TRUE(Form->isVisible());
    Boxes.Clear();
  }
  QString ElementResultsName() const { return WorkingTableName(TNetworkTableKind::ER, Net, State); }

  // Set again by SetUp for each test; the tests use the pointer but never delete it.
  TRecordingStudyForm *Form = nullptr;
};

// Numbers are taken per state and study type, one above the highest in use, and those from 30000
// up are passed over.
TEST_F(StudyMainTest, TheNextStudyNumberFollowsTheHighestBelowTheSurveyRange) {
  struct TCase {
    std::vector<std::tuple<int, int, int>> Stored; // state, type, number
    int Next;
  };
  // With 1 and 4 stored the answer is 5, so the gap at 2 and 3 is not filled. With 2, 30000 and
  // 30001 it is 3. Number 7 belongs to type 1 and number 8 to the next state, so neither counts
  // and the answer is 1.
  const TCase cases[] = {
      {{}, 1},
      {{{State, 2, 1}, {State, 2, 4}}, 5},
      {{{State, 2, 2}, {State, 2, 30000}, {State, 2, 30001}}, 3},
      {{{State, 1, 7}, {State + 1, 2, 8}}, 1},
  };
  for (const TCase &c : cases) {
    TTable ss(TDatabase(Folder()), WorkingTableName(TNetworkTableKind::SS, Net, State));
    ss.Open();
    // Rows of the previous case would raise the highest number, so every case starts from an empty
    // setup table.
    ss.EmptyTable();
    for (const auto &[state, type, seq] : c.Stored)
      AddSetup(state, seq, QStringLiteral("S%1").arg(seq), {}, type);
    EXPECT_EQ(Form->NextFreeStudySeq(), c.Next);
  }
  // Finding a number is silent: no case may leave a message behind.
  EXPECT_TRUE(Boxes.Texts().empty());
}

TEST_F(StudyMainTest, SetupRowsCompareInTheirColumnsWithAMissingSaveOptionAsTicked) {
  AddSetup(State, 1, "Base case", {{"REALVAL3", 1.25}, {"INTVAL10", 4}, {"EXTRADATA2", QByteArray("ab")}});
  AddSetup(State, 2, "Other");
  TTable a(TDatabase(Folder()), WorkingTableName(TNetworkTableKind::SS, Net, State));
  TTable b(TDatabase(Folder()), WorkingTableName(TNetworkTableKind::SS, Net, State));
  a.Open();
  b.Open();
  ASSERT_TRUE(a.FindKey({Net, State, 2, 1}));
  ASSERT_TRUE(b.FindKey({Net, State, 2, 2}));
  // The copy writes into the fields of b's current row, so that row has to be in edit state first.
  // Nothing is posted, and the Cancel further down drops the copy together with the trial changes.
  b.Edit();
  ASSERT_TRUE(Form->CopySetupRecord(a, b));
  EXPECT_TRUE(TStudyMainForm::SetupRecordsEqual(a, b));

  struct TChange {
    const char *Column;
    QVariant Value;
    bool Equal;
  };
  // Text is compared with regard to case and numbers exactly, so 1.2500001 differs from 1.25.
  // STUDY_ID and STUDYSEQ stand outside the comparison: two setups with different numbers can
  // still be equal.
  const TChange changes[] = {{"STUDY_TITLE", "base case", false}, {"REALVAL3", 1.2500001, false},
                             {"INTVAL10", 5, false},              {"EXTRADATA2", QByteArray("ac"), false},
                             {"DESCRIPTION", "memo", false},      {"SAVERESULTS", false, false},
                             {"STUDY_ID", "someone", true},       {"STUDYSEQ", 9, true}};
  for (const TChange &c : changes) {
    // The old value is put back after the check, so each column is tried alone against an
    // otherwise equal row.
    const QVariant before = b.FieldByName(c.Column).Value();
    b.FieldByName(c.Column).SetValue(c.Value);
    EXPECT_EQ(TStudyMainForm::SetupRecordsEqual(a, b), c.Equal) << c.Column;
    b.FieldByName(c.Column).SetValue(before);
  }
  b.Cancel();

  // A stored row without the option equals a ticked box, and is copied as ticked.
  a.Edit();
  // Clear leaves the field null, which is not the same as false: null reads as ticked, while the
  // stored false set below makes the rows differ.
  a.FieldByName("SAVERESULTS").Clear();
  b.Edit();
  ASSERT_TRUE(Form->CopySetupRecord(a, b));
  EXPECT_TRUE(b.FieldByName("SAVERESULTS").AsBoolean());
  EXPECT_TRUE(TStudyMainForm::SetupRecordsEqual(a, b));
  b.FieldByName("SAVERESULTS").SetAsBoolean(false);
  EXPECT_FALSE(TStudyMainForm::SetupRecordsEqual(a, b));
}

// Both rows carry the same title, so the first check can only be true because of the state the
// setup came from. After loading from the form's own state, it takes an edit in the title box to
// count as a change.
TEST_F(StudyMainTest, ASetupLoadedFromAnotherStateCountsAsChanged) {
  AddSetup(State, 1, "Same");
  AddSetup(State + 1, 1, "Same");
  Form->LoadStudySetup(State + 1, 1);
  EXPECT_TRUE(Form->SetupHasChanged());
  Form->LoadStudySetup(State, 1);
  EXPECT_FALSE(Form->SetupHasChanged());
  EnterText(*Form->DBEd_StudyTitle, "Changed");
  EXPECT_TRUE(Form->SetupHasChanged());
}

TEST_F(StudyMainTest, TheTitleIsComparedAsAPlainValueWithoutRegardToCase) {
  AddSetup(State, 1, "Peak \"winter\" load");
  // RECTYPE -1 takes this row out of the comparison, so its title is free. The title is also a
  // column name: read as a column instead of as text, it would match every row.
  AddSetup(State, 2, "STUDY_TITLE", {{"RECTYPE", -1}});
  AddSetup(State + 1, 3, "Elsewhere");
  Form->StudySeq = 4; // the number the form gives a new study
  struct TCase {
    QString Title;
    bool Used;
  };
  // Only the first title clashes, differing from study 1 in case alone. The third would match all
  // rows if its quotes ended a string inside an expression, and "Elsewhere" is stored under the
  // next state, which is not searched.
  const TCase cases[] = {{"peak \"WINTER\" load", true}, {"STUDY_TITLE", false}, {"\" OR 1=1 OR \"", false},
                         {"Elsewhere", false},           {"Summer", false}};
  for (const TCase &c : cases) {
    EnterText(*Form->DBEd_StudyTitle, c.Title);
    Boxes.Clear();
    // Yes means the user wants another title, so a clash returns true. Without a clash no question
    // may be asked at all.
    Boxes.QueueAnswer(mbYes);
    EXPECT_EQ(Form->CheckTitleUnique(), c.Used) << c.Title.toStdString();
    EXPECT_EQ(Boxes.Requests().size(), c.Used ? 1u : 0u);
  }
  // The loaded study itself is no other study; answering No keeps the title.
  Form->LoadStudySetup(State, 1);
  EXPECT_FALSE(Form->CheckTitleUnique());
  // With no loaded study number, study 1 counts as another study again and its own title clashes.
  // The question then appears, and answering No returns false.
  Form->LoadedStudySeq = 0;
  Boxes.Clear();
  Boxes.QueueAnswer(mbNo);
  EXPECT_FALSE(Form->CheckTitleUnique());
  EXPECT_EQ(Boxes.Requests().back().Text,
            "The study name has been used by another study. Would you like to change it?");
}

TEST_F(StudyMainTest, ElementResultsAreStoredByTheirDescriptors) {
  Form->SetSaveResults(true);
  TTable &er = Form->ElementTabulon();
  // The fields are four bytes each and stand in the order of the descriptors, because a value is
  // found by its position in the record and not by a name.
  struct TRecord {
    int32_t Value1;
    float Value2;
    int32_t Skipped;
    int32_t Flag;
    float Value3;
  };
  const TRecord record{42, 2.5f, 77, 1, -0.75f};
  // The kind 99 is unknown: its value 77 is not stored and INTVAL1 stays 0, yet its four bytes are
  // stepped over. Without that step the flag would read 77 and the last float would read the flag.
  const TResultDescriptor descriptors[] = {
      {rkInteger, 3}, {rkFloat, 7}, {99, 1}, {rkConnectionFlag, 0}, {rkFloat, 36}};
  ASSERT_TRUE(Form->StoreElementResult(er, &record, tcLine, 5, descriptors));
  // Storing fills the row but leaves it unposted, so the caller has to post before the row can be
  // found by its key.
  er.Post();
  // The key runs through network, state, study type, study number, stage, type code and element
  // number.
  ASSERT_TRUE(er.FindKey({Net, State, 2, 1, 0, tcLine, 5}));
  EXPECT_EQ(er.FieldByName("INTVAL3").AsInteger(), 42);
  EXPECT_FLOAT_EQ(er.FieldByName("REALVAL7").AsFloat(), 2.5f);
  EXPECT_FLOAT_EQ(er.FieldByName("REALVAL36").AsFloat(), -0.75f);
  // A flag of 1 is stored as the bit of value 2, not as 1.
  EXPECT_EQ(er.FieldByName("CONNECTION").AsInteger(), 2);
  EXPECT_EQ(er.FieldByName("INTVAL1").AsInteger(), 0);
  EXPECT_TRUE(er.FieldByName("EXTRADATA").AsBytes().isEmpty());

  // The same element again edits its row: the connection keeps its bits.
  const TResultDescriptor connection[] = {{rkConnection, 0}, {rkConnectionFlag, 0}};
  // The connection 5 is binary 101 and the flag adds the bit of value 2, which gives 111, or 7.
  // Had the flag replaced the value, 2 would be left.
  const int32_t values[] = {5, 1};
  ASSERT_TRUE(Form->StoreElementResult(er, values, tcLine, 5, connection));
  er.Post();
  EXPECT_EQ(er.RecordCount(), 1);
  EXPECT_EQ(er.FieldByName("CONNECTION").AsInteger(), 7);
  EXPECT_EQ(er.FieldByName("VERSION").AsInteger(), 13);
  EXPECT_EQ(er.FieldByName("CONTROL").AsInteger(), 1);
}

TEST_F(StudyMainTest, ModelRecordsOfAResultAreGatheredIntoItsModelsBlob) {
  TqvBaseColl model(4, NoMaximumItems);
  auto header = std::make_unique<TRecObj>();
  // The type is read from the first record of a collection; it comes back as GetSimType 3 once the
  // blob is loaded.
  header->Data()[SimTypeOffset] = 3;
  model.AddItem(std::move(header));
  model.AddItem(std::make_unique<TRecObj>());
  struct TRecord {
    int32_t Seq;
    const TqvBaseColl *First;
    const TqvBaseColl *None;
  };
  // On a 64-bit platform four padding bytes lie between the number and the first pointer, and
  // reading by descriptor has to step over them. The null pointer stands for no models and adds
  // nothing to the blob.
  const TRecord record{8, &model, nullptr};
  const TResultDescriptor descriptors[] = {{rkSeqNo, 0}, {rkModels, 0}, {rkModels, 0}};
  TTable &er = Form->ElementTabulon();
  ASSERT_TRUE(Form->StoreElementResult(er, &record, tcSynchronousMachine, 1, descriptors));
  EXPECT_EQ(er.FieldByName("SEQNO").AsInteger(), 8);
  er.Post();
  TSimulationColl stored;
  stored.LoadFromBlob(er.FieldByName("EXTRADATA").AsBytes(), 13, "EXTRADATA");
  // One collection comes back for the two model descriptors, since one pointer was null, and it
  // holds both records.
  ASSERT_EQ(stored.Count(), 1);
  EXPECT_EQ(stored.GetItem(0)->Count(), 2);
  EXPECT_EQ(stored.GetItem(0)->GetSimType(), 3);
}

// A value for a column the result table lacks is refused with a message naming it, and the
// row is not posted.
TEST_F(StudyMainTest, AValueForAColumnTheTableLacksIsRefused) {
  TTable &er = Form->ElementTabulon();
  const int32_t value = 3;
  // REALVAL36 is accepted in an earlier test, so 37 is the first number past it; 0 and 11 try both
  // ends for the integer columns.
  for (const TResultDescriptor d : {TResultDescriptor{rkInteger, 11}, {rkInteger, 0}, {rkFloat, 37}}) {
    Boxes.Clear();
    const TResultDescriptor descriptors[] = {d};
    EXPECT_FALSE(Form->StoreElementResult(er, &value, tcBusbar, 4, descriptors)) << d.Column;
    ASSERT_EQ(Boxes.Texts().size(), 1u) << d.Column;
    EXPECT_TRUE(Boxes.Texts().front().contains(QString::number(d.Column))) << Boxes.Texts().front().toStdString();
    // The refused call leaves its row open for editing, so it is cancelled before the next
    // descriptor is tried.
    er.Cancel();
  }
  EXPECT_FALSE(er.FindKey({Net, State, 2, 0, 0, tcBusbar, 4}));
}

// A result without models takes over an element's row and clears the models an earlier
// result left in its blob.
TEST_F(StudyMainTest, AResultWithoutModelsClearsTheModelsOfTheRowItTakesOver) {
  TqvBaseColl model(4, NoMaximumItems);
  model.AddItem(std::make_unique<TRecObj>());
  struct TRecord {
    float Value;
    const TqvBaseColl *Models;
  };
  const TRecord withModels{1.5f, &model};
  const TResultDescriptor described[] = {{rkFloat, 1}, {rkModels, 0}};
  TTable &er = Form->ElementTabulon();
  ASSERT_TRUE(Form->StoreElementResult(er, &withModels, tcSynchronousMachine, 2, described));
  er.Post();
  ASSERT_FALSE(er.FieldByName("EXTRADATA").AsBytes().isEmpty());
  const float value = 2.5f;
  // The span of length 1 passes the float descriptor alone, so this result says nothing about
  // models. The row is found again by its key and reused, which is why the old blob has to be
  // cleared explicitly.
  ASSERT_TRUE(Form->StoreElementResult(er, &value, tcSynchronousMachine, 2, std::span(described, 1)));
  er.Post();
  EXPECT_EQ(er.RecordCount(), 1);
  EXPECT_FLOAT_EQ(er.FieldByName("REALVAL1").AsFloat(), 2.5f);
  EXPECT_TRUE(er.FieldByName("EXTRADATA").IsNull());
}

TEST_F(StudyMainTest, TheStudyNeedsMoreThanEightTimesTheElementFileFree) {
  const qint64 size = QFileInfo(Folder() + "/" + WorkingTableName(TNetworkTableKind::ED, Net, State)).size();
  ASSERT_GT(size, 0);
  struct TCase {
    qint64 Free;
    bool Enough;
  };
  // The limit itself is not enough: free space must exceed eight times the file size by at least
  // one byte. The message gives the shortfall, which is 0 at exactly the limit and 100 in the last
  // case.
  for (const TCase &c : {TCase{8 * size + 1, true}, TCase{8 * size, false}, TCase{8 * size - 100, false}}) {
    Boxes.Clear();
    Form->SetFreeSpaceQuery([&c](const QString &) { return TFreeSpace{c.Free, QStringLiteral("/")}; });
    EXPECT_EQ(Form->CheckDiskSpace(), c.Enough);
    if (!c.Enough) {
      int count = 0;
      EXPECT_EQ(Boxes.Texts(), std::vector<QString>{FormatMessageText(5, 8023, 21, {QString::number(8 * size - c.Free)}, count)});
    }
  }
  // With the element file gone there is no size to work from, so the check fails with message 22
  // instead of reporting a shortfall.
  QFile::remove(Folder() + "/" + WorkingTableName(TNetworkTableKind::ED, Net, State));
  Boxes.Clear();
  EXPECT_FALSE(Form->CheckDiskSpace());
  EXPECT_EQ(Boxes.Texts(), std::vector<QString>{GetMessageText(5, 8023, 22)});
}

TEST_F(StudyMainTest, DiscardingMarksEveryStageOfTheStudyAndNothingElse) {
  // A row with a negative record type also gets CONTROL -1, the pair of values a discarded row
  // carries.
  const auto add = [this](int state, int type, int seq, int stage, int seqNo, int recType = 0) {
    AddRow(ElementResultsName(), {{"NETID", Net}, {"STATEID", state}, {"STUDYTYPE", type}, {"STUDYSEQ", seq},
                                  {"STUDYSTAGE", stage}, {"TYPECODE", tcBusbar}, {"SEQNO", seqNo},
                                  {"RECTYPE", recType}, {"CONTROL", recType < 0 ? -1 : 1}});
  };
  add(State, 2, 1, 0, 1);
  // An element's second record and a row an earlier run discarded under the same key.
  add(State, 2, 1, 0, 2, 1);
  add(State, 2, 1, 0, 2, -1);
  add(State, 2, 1, 3, 1);
  add(State, 2, 2, 0, 1);
  add(State, 1, 1, 0, 1);
  add(State + 1, 2, 1, 0, 1);
  Form->StudySeq = 1;
  // Only state 3, type 2, study 1 is to be marked, in stage 0 as well as stage 3.
  Form->DiscardStudyResults(Form->ElementTabulon());
  TTable er(TDatabase(Folder()), ElementResultsName());
  er.Open();
  QStringList marks;
  for (er.First(); !er.Eof(); er.Next())
    marks << QStringLiteral("%1/%2/%3/%4/%5:%6,%7")
                 .arg(er.FieldByName("STATEID").AsInteger())
                 .arg(er.FieldByName("STUDYTYPE").AsInteger())
                 .arg(er.FieldByName("STUDYSEQ").AsInteger())
                 .arg(er.FieldByName("STUDYSTAGE").AsInteger())
                 .arg(er.FieldByName("SEQNO").AsInteger())
                 .arg(er.FieldByName("RECTYPE").AsInteger())
                 .arg(er.FieldByName("CONTROL").AsInteger());
  // Sorting as text makes the comparison independent of the order in which the table returns its
  // rows.
  marks.sort();
  // Seven rows went in and six remain. Marking element 2's record of type 1 gives it the key of
  // the row already discarded, so the two end as one. The rows of study 2, type 1 and state 4 keep
  // 0 and 1.
  EXPECT_EQ(marks, (QStringList{"3/1/1/0/1:0,1", "3/2/1/0/1:-1,-1", "3/2/1/0/2:-1,-1", "3/2/1/3/1:-1,-1",
                                "3/2/2/0/1:0,1", "4/2/1/0/1:0,1"}));
}

// The results of a run go to the rows a key search finds after the discard, whether the
// discard's changes are held in a transaction (the rows then known from the discard) or not,
// and whether the marks are written before the results or, for the rows no result took
// over, after them.
TEST_F(StudyMainTest, ResultsAfterADiscardGoToTheRowsTheKeySearchFinds) {
  for (const auto &[held, markWhenStored] : {std::pair{true, false}, {false, false}, {true, true}, {false, true}}) {
    TTable rows(TDatabase(Folder()), ElementResultsName());
    rows.Open();
    rows.EmptyTable();
    const auto add = [this](int seqNo, int phase, int recType, double value) {
      AddRow(ElementResultsName(), {{"NETID", Net}, {"STATEID", State}, {"STUDYTYPE", 2}, {"STUDYSEQ", 1},
                                    {"STUDYSTAGE", 0}, {"TYPECODE", tcBusbar}, {"SEQNO", seqNo}, {"PHASE", phase},
                                    {"RECTYPE", recType}, {"CONTROL", recType < 0 ? -1 : 1}, {"REALVAL1", value}});
    };
    // Busbar 1's second phase written before its first; busbar 2's second record beside a row
    // an earlier run discarded; busbar 3 without a row.
    add(1, 1, 0, 1);
    add(1, 0, 0, 1);
    add(2, 0, 1, 2);
    add(2, 0, -1, 2);
    Form->SetSaveResults(true);
    Form->StudySeq = 1;
    TTable &er = Form->ElementTabulon();
    // The transaction has to begin before the discard so that its changes are held; left empty,
    // the same steps run without one.
    std::optional<TTransaction> transaction;
    if (held)
      transaction.emplace(er);
    Form->DiscardStudyResults(er, markWhenStored);
    const TResultDescriptor descriptors[] = {{rkFloat, 1}};
    // Busbar 3 gets two results: the first makes its row and the second must find that row and
    // overwrite 30 with 31, not add another.
    for (const auto &[seqNo, value] : {std::pair{1, 10.0f}, {2, 20.0f}, {3, 30.0f}, {3, 31.0f}}) {
      ASSERT_TRUE(Form->StoreElementResult(er, &value, tcBusbar, seqNo, descriptors));
      er.Post();
    }
    // This has to follow the last stored result, because a row still without one at this point is
    // taken as left over and marked.
    if (markWhenStored)
      Form->MarkUnstoredResultsDiscarded(er);
    if (transaction)
      transaction->Commit();
    QStringList stored;
    for (rows.First(); !rows.Eof(); rows.Next())
      stored << QStringLiteral("%1/%2:%3,%4")
                    .arg(rows.FieldByName("SEQNO").AsInteger())
                    .arg(rows.FieldByName("PHASE").AsInteger())
                    .arg(rows.FieldByName("RECTYPE").AsInteger())
                    .arg(rows.FieldByName("REALVAL1").AsFloat());
    // Busbar 1's result goes to phase 0 although phase 1 was written first, and phase 1 ends
    // discarded with its old value 1. Busbar 2's two rows become one with 20. The list is not
    // sorted, so the table's own order is checked too.
    EXPECT_EQ(stored, (QStringList{"1/0:0,10", "1/1:-1,1", "2/0:0,20", "3/0:0,31"}))
        << "held " << held << ", marked when stored " << markWhenStored;
  }
}

TEST_F(StudyMainTest, ALibraryKeyCodeLocatesTheKeyIdAndVersionOfItsHalves) {
  const TDatabase library(LibraryFolder());
  TTable keys(library, QStringLiteral("Lib") + KeyTableSuffix);
  keys.Open();
  keys.Append();
  keys.FieldByName("KEYID").SetAsInteger(3);
  keys.Post();
  TTable data(library, QStringLiteral("Lib") + DataTableSuffix);
  data.Open();
  for (const int version : {1, 2}) {
    data.Append();
    data.FieldByName("KEYID").SetAsInteger(3);
    data.FieldByName("KEYVERSION").SetAsInteger(version);
    data.FieldByName("RECNUMBER").SetAsInteger(0);
    // The value tells the versions apart: 10 for version 1 and 20 for version 2.
    data.FieldByName("REALVAL1").SetAsFloat(version * 10.0);
    data.Post();
  }
  Form->OpenNetworkLibraries();
  // The key is in the upper 16 bits and the version in the lower: 196610 is 3 * 65536 + 2, so key
  // 3, version 2, whose value is 20.
  Form->LocateLibraryKey(1, 196610);
  EXPECT_FLOAT_EQ(Form->LibraryTables(1)->DataTable().FieldByName("REALVAL1").AsFloat(), 20.0f);
  // Key 3 exists but version 4 does not, so a match on the key alone is not enough and the call
  // throws with both halves in its text.
  EXPECT_EQ(ThrownMessage<EStudyMainForm>([this] { Form->LocateLibraryKey(1, (3 << 16) | 4); }),
            "TStudyMainForm.LocateLibraryKey: Unable to locate record (3,4)");
}

TEST_F(StudyMainTest, StudyMessagesTakeTheContextOfTheirIndexAndTheirExtraTextAsItStands) {
  WriteTestCatalogue(Root(), "5\t8023\t9\tA * b\n5\t11001\t9\tC\n5\t8021\t9\tD * *\n");
  // Indexes 0, 1 and 2 pick contexts 8023, 11001 and 8021, and index 7 falls back to 8023. Texts
  // fill the asterisks in order, an asterisk without a text stays, and the last argument is joined
  // on with no space added.
  Form->ShowStudyMessage(0, 9, "x", {}, "!");
  Form->ShowStudyMessage(1, 9, {}, {}, " tail");
  Form->ShowStudyMessage(2, 9, "p", "q");
  Form->ShowStudyMessage(7, 9);
  EXPECT_EQ(Boxes.Texts(), (std::vector<QString>{"A x b!", "C tail", "D p q", "A * b"}));
}

TEST_F(StudyMainTest, AnEmptyStudyTableIsMadeFromItsTemplateAndNeverOverAnExistingOne) {
  const QString templates = Root() + "/templates/";
  QDir().mkpath(templates);
  TDatabase(templates).CreateTable(NetworkTemplateFileName(TNetworkTableKind::SR), WorkingTableSchema(TNetworkTableKind::SR));
  // The settings outlive this test, so the folder is kept here and put back at the end.
  const QString saved = ProgramSettings.TemplateFolder;
  ProgramSettings.TemplateFolder = templates;
  // The form's tables are closed before the SR file is removed and made anew.
  Form->CloseTables();
  const QString sr = Folder() + "/" + WorkingTableName(TNetworkTableKind::SR, Net, State);
  EXPECT_FALSE(Form->CreateEmptyStudyTable(TNetworkTableKind::SR));
  ASSERT_EQ(Boxes.Texts().size(), 1u);
  int count = 0;
  EXPECT_TRUE(Boxes.Texts()[0].startsWith(FormatMessageText(5, 8023, 10, {"SR"}, count)));
  // The refusal must leave the existing table as it was, with its one row.
  EXPECT_EQ(Rows("SR").size(), 1);
  ASSERT_TRUE(QFile::remove(sr));
  EXPECT_TRUE(Form->CreateEmptyStudyTable(TNetworkTableKind::SR));
  EXPECT_TRUE(Rows("SR").isEmpty());
  ProgramSettings.TemplateFolder = saved;
}

TEST_F(StudyMainTest, MotorContributionIsOfferedForANetworkWithAnInductionMachine) {
  QCheckBox box;
  // The box is enabled either way and its tick follows the argument; trying 1 before 0 shows that
  // an earlier tick is taken away.
  for (const int value : {1, 0}) {
    Form->SetupMotorContribution(box, value == 1);
    EXPECT_TRUE(box.isEnabled());
    EXPECT_EQ(box.isChecked(), value == 1);
  }
}

TEST_F(StudyMainTest, TheNeutralQueryFindsTheEarthOfAParent) {
  AddElement(tcNeutralEarth, 4, "NE4", {{"PARENTTC", tcInductionMachine}, {"PARENTSEQ", 1}});
  TQuery &query = Form->Qry_Neut();
  query.ParamByName("PTc").SetAsInteger(tcInductionMachine);
  query.ParamByName("PSeq").SetAsInteger(1);
  query.Open();
  ASSERT_FALSE(query.IsEmpty());
  EXPECT_EQ(query.FieldByName("SEQNO").AsInteger(), 4);
  // The query is closed before the parameter changes and opened again to run with the new value;
  // parent 2 has no earth, so the result is empty.
  query.Close();
  query.ParamByName("PSeq").SetAsInteger(2);
  query.Open();
  EXPECT_TRUE(query.IsEmpty());
}

// The calculation window shows a run's status as the listing gives it: its opening paragraph
// and its notes, not its tables.
TEST(StudyListingStatusTest, OpeningParagraphAndNotes) {
  const struct {
    const char *Listing;
    // Lines come without their ends, whether LF or CRLF. A blank line closes the opening
    // paragraph, the table after it is dropped, and the paragraph headed Notes is taken with its
    // heading. An empty listing gives no lines.
    QList<QByteArray> Lines;
  } cases[] = {
      {"Load flow\nNetwork: Eastfield\nStatus 0 after 3 iteration(s), largest mismatch 0.000012 pu\n"
       "A tap changer reached its limit with its busbar out of band.\n\nBusbar   V (pu)\nSUB-A 11   1.000\n",
       {"Load flow", "Network: Eastfield", "Status 0 after 3 iteration(s), largest mismatch 0.000012 pu",
        "A tap changer reached its limit with its busbar out of band."}},
      {"Fault calculation\r\nMotors feed the fault\r\n\r\nBusbar  kV\r\n1  11.00\r\n\r\nNotes\r\nBusbar 4 is "
       "de-energised.\r\n",
       {"Fault calculation", "Motors feed the fault", "Notes", "Busbar 4 is de-energised."}},
      {"", {}},
  };
  for (const auto &c : cases)
    EXPECT_EQ(ListingStatusLines(QByteArray(c.Listing)), c.Lines) << c.Listing;
}
