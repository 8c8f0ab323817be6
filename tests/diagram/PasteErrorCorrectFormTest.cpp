#include "diagram/PasteErrorCorrectForm.h"

#include "components/ValidatedEdits.h"
#include "foundation/ElementNameDefaults.h"
#include "foundation/MessageTable.h"
#include "foundation/Utils.h"
#include "tests/support/CutControls.h"
#include "tests/support/DiagramWindowFixture.h"
#include "tests/support/MasterNetworkTable.h"
#include "tests/support/ModalDialogs.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

namespace {

// Records the boxes and counts the beeps.
class TBeepingBoxes : public TRecordedMessageBoxes {
public:
  void Beep() override { ++FBeeps; }
  int Beeps() const { return FBeeps; }
  void Clear() {
    TRecordedMessageBoxes::Clear();
    FBeeps = 0;
  }

private:
  int FBeeps = 0;
};

// Network 12 holds busbar 1 (BB1) and transformer 1 (TXA); a paste added busbar 5 (BB1),
// transformers 6 and 7 (TXA) and cable 8 (CAB). The translation table flags the busbar as an
// error and the transformers as warnings; the element defaults abbreviate busbars "BB" and
// transformers "TX".
class PasteErrorCorrectFormTest : public DiagramWindowTest {
protected:
  void SetUp() override {
    DiagramWindowTest::SetUp();
    UseHandlers({{tcBusbar, Box()}, {tcTransformer, Box()}, {tcCable, Box()}});
    Master = std::make_unique<TMasterNetworkTable>(Root(), Net);
    Master->AddState(State, 0);
    for (const auto &[tc, seq, name] : {std::tuple{tcBusbar, 1, "BB1"}, {tcTransformer, 1, "TXA"}, {tcBusbar, 5, "BB1"},
                                        {tcTransformer, 6, "TXA"}, {tcTransformer, 7, "TXA"}, {tcCable, 8, "CAB"}}) {
      AddElement(tc, seq, name, {{"BUSBAR1", 1}, {"BUSBAR2", 5}});
      AddGraphics(tc, seq, {100 + 30 * seq, 100}, {{100 + 30 * seq, 100}, {120 + 30 * seq, 100}});
    }
    const QString config = AddTrailingBackslash(GetConfigurationFolder());
    QDir().mkpath(config);
    TDatabase(config).CreateTable(QLatin1String(ElementDefaultsTableName), WorkingTableSchema(TNetworkTableKind::ED));
    SetAbbreviation(tcBusbar, "BB");
    SetAbbreviation(tcTransformer, "TX");
    Window = Open();
    ASSERT_NE(Window, nullptr);
    Elements = std::make_unique<TTable>(Folder(), WorkingTableName(TNetworkTableKind::ED, Net, State));
    Elements->Open();
  }
  void TearDown() override {
    Elements.reset();
    DiagramWindowTest::TearDown();
    Master.reset();
  }
  void SetAbbreviation(int tc, const QString &name) {
    const QString config = AddTrailingBackslash(GetConfigurationFolder());
    TTable defaults{TDatabase(config), QLatin1String(ElementDefaultsTableName)};
    defaults.Open();
    if (defaults.Locate("TYPECODE", {tc}))
      defaults.Delete();
    AppendTableRow(TDatabase(config), QLatin1String(ElementDefaultsTableName),
                   {{"TYPECODE", tc}, {"SEQNO", 0}, {"ELEMENT_NAME", name}});
  }

  std::unique_ptr<TPasteErrorCorrectForm> Form(const TRenumberMap &map) {
    Map = map;
    auto form = std::make_unique<TPasteErrorCorrectForm>();
    form->Setup(*Window, *Elements, Map);
    return form;
  }
  std::unique_ptr<TPasteErrorCorrectForm> Form() {
    return Form({{tcBusbar, 2, 5, rfBusbarNameExists}, {tcCable, 3, 8, 0}, {tcTransformer, 3, 6, rfNameExists},
                 {tcTransformer, 4, 7, rfNameExists}});
  }
  // Generates with the pattern form answered with the user character and starting number.
  void Generate(TPasteErrorCorrectForm &form, const QString &userChar, int start) {
    TModalDialogAnswerer answer([&](QDialog &dialog) {
      auto &pattern = dynamic_cast<TPasteErrorGenerateNewIdentifiersForm &>(dialog);
      pattern.Ed_UserChar->setText(userChar);
      pattern.Ed_StartNum->SetValue(start);
      pattern.accept();
    });
    form.But_GenNewIDClick();
  }
  QString NameInTable(int tc, int seq) {
    Elements->Refresh();
    return Elements->Locate("TYPECODE;SEQNO", {tc, seq}) ? Elements->FieldByName("ELEMENT_NAME").AsString() : QString();
  }
  bool Shown(int number) const {
    const QString text = GetMessageText(2, 7000, number).section(QLatin1Char('*'), 0, 0);
    for (const QString &box : Boxes.Texts())
      if (box.startsWith(text))
        return true;
    return false;
  }

  // In front of the fixture's recorder while the test runs.
  TBeepingBoxes Boxes;
  std::unique_ptr<TMasterNetworkTable> Master;
  std::unique_ptr<TTable> Elements;
  TRenumberMap Map;
  TNetDiagWin *Window = nullptr;
};

} // namespace

TEST_F(PasteErrorCorrectFormTest, EveryButtonShowsItsWholeCaption) {
  TPasteErrorCorrectForm form(Window);
  form.show();
  QCoreApplication::processEvents();
  EXPECT_EQ(CutControls(form), QStringList());
}

TEST_F(PasteErrorCorrectFormTest, BusbarsAreErrorsAndTheOtherClashesWarnings) {
  auto form = Form();
  ASSERT_EQ(form->ErrorsGrid->RowCount(), 2);
  ASSERT_EQ(form->WarningsGrid->RowCount(), 3);
  EXPECT_EQ(form->ErrorsGrid->GetCellText(TPasteErrorCorrectForm::ColPasted, 1), "BB1");
  EXPECT_EQ(form->ErrorsGrid->GetCellText(TPasteErrorCorrectForm::ColStatus, 1), "Duplicate Identifier");
  EXPECT_EQ(form->WarningsGrid->GetCellInteger(TPasteErrorCorrectForm::ColEntry, 2), 4);
  EXPECT_EQ(form->ErrorsGrid->GetCellText(TPasteErrorCorrectForm::ColNew, 0), GetMessageText(2, 7000, 109));
  EXPECT_EQ(form->windowTitle(), GetMessageText(2, 7000, 111));
}

TEST_F(PasteErrorCorrectFormTest, OnlyThePagesWithRowsAreShown) {
  struct TCase {
    const char *What;
    TRenumberMap Map;
    bool Errors, Warnings;
  };
  const TCase cases[] = {
      {"warnings only", {{tcTransformer, 3, 6, rfNameExists}}, false, true},
      {"errors only", {{tcBusbar, 2, 5, rfBusbarNameExists}}, true, false},
  };
  for (const TCase &c : cases) {
    auto form = Form(c.Map);
    EXPECT_EQ(form->PageControl1->isTabVisible(0), c.Errors) << c.What;
    EXPECT_EQ(form->PageControl1->isTabVisible(1), c.Warnings) << c.What;
    EXPECT_EQ(form->PageControl1->currentWidget(), c.Errors ? form->TabSheet1 : form->TabSheet2) << c.What;
  }
}

// An error row left as pasted, or empty, keeps the dialog open; warnings may keep their names.
TEST_F(PasteErrorCorrectFormTest, OKNeedsANewUniqueIdentifierForEveryBusbar) {
  auto form = Form();
  form->Button_OKClick();
  EXPECT_TRUE(Shown(36));
  EXPECT_NE(form->result(), int(QDialog::Accepted));
  Boxes.Clear();
  form->ErrorsGrid->SetCellText(TPasteErrorCorrectForm::ColNew, 1, " ");
  form->Button_OKClick();
  EXPECT_TRUE(Shown(39));
  EXPECT_NE(form->result(), int(QDialog::Accepted));
  form->ErrorsGrid->SetCellText(TPasteErrorCorrectForm::ColNew, 1, "BB9 ");
  form->WarningsGrid->SetCellText(TPasteErrorCorrectForm::ColNew, 2, "TXB");
  form->Button_OKClick();
  EXPECT_EQ(form->result(), int(QDialog::Accepted));
  EXPECT_EQ(NameInTable(tcBusbar, 5), "BB9");
  EXPECT_EQ(Window->Network()->DrawRecords->FindElement(tcBusbar, 5)->Name, "BB9");
  EXPECT_EQ(NameInTable(tcTransformer, 6), "TXA");
  EXPECT_EQ(NameInTable(tcTransformer, 7), "TXB");
}

TEST_F(PasteErrorCorrectFormTest, ATypedThirteenthCharacterIsCutWithABeep) {
  auto form = Form();
  Boxes.Clear();
  form->ErrorsGrid->SetCellText(TPasteErrorCorrectForm::ColNew, 1, "ABCDEFGHIJKLM");
  EXPECT_EQ(form->ErrorsGrid->GetCellText(TPasteErrorCorrectForm::ColNew, 1), "ABCDEFGHIJKL");
  EXPECT_EQ(Boxes.Beeps(), 1);
  EXPECT_EQ(form->ErrorsGrid->GetCellText(TPasteErrorCorrectForm::ColStatus, 1), "Identifier OK");
}

// Against the network case is ignored; inside a grid identifiers are compared exactly.
TEST_F(PasteErrorCorrectFormTest, CaseCountsInsideAGridButNotAgainstTheNetwork) {
  struct TCase {
    const char *What;
    QString First, Second;
    bool FirstOK, SecondOK;
  };
  const TCase cases[] = {
      {"differs from a transformer only in case", "txa", "TXC", false, true},
      {"two rows differing only in case", "New", "NEW", true, true},
      {"two rows alike", "TXD", "TXD", false, false},
      {"as pasted", "TXA", "", false, true},
  };
  for (const TCase &c : cases) {
    auto form = Form();
    TqvGrid &grid = *form->WarningsGrid;
    grid.SetCellText(TPasteErrorCorrectForm::ColNew, 1, c.First);
    grid.SetCellText(TPasteErrorCorrectForm::ColNew, 2, c.Second);
    EXPECT_EQ(form->ValidateRow(grid, 1), c.FirstOK) << c.What;
    EXPECT_EQ(form->ValidateRow(grid, 2), c.SecondOK) << c.What;
  }
}

// Each kind numbers its identifiers on its own from the starting number, across both grids.
TEST_F(PasteErrorCorrectFormTest, GeneratedIdentifiersNumberEachKindApart) {
  struct TCase {
    const char *What;
    QString TransformerAbbreviation;
    int Start;
    QString Busbar, First, Second, Status;
  };
  const TCase cases[] = {
      {"from 7", "TX", 7, "BB$00007", "TX$00007", "TX$00008", "Identifier OK"},
      // Five digits at least: the largest start gives five as well.
      {"from 10000", "TX", 10000, "BB$10000", "TX$10000", "TX$10001", "Identifier OK"},
      // Cut to what a name holds, the two transformers' identifiers come out alike.
      {"too long", "TRANSFORMER", 7, "BB$00007", "TRANSFORMER$", "TRANSFORMER$", "Duplicate Identifier"},
  };
  for (const TCase &c : cases) {
    SetAbbreviation(tcTransformer, c.TransformerAbbreviation);
    auto form = Form();
    Boxes.Clear();
    Generate(*form, "$", c.Start);
    EXPECT_EQ(form->ErrorsGrid->GetCellText(TPasteErrorCorrectForm::ColNew, 1), c.Busbar) << c.What;
    EXPECT_EQ(form->WarningsGrid->GetCellText(TPasteErrorCorrectForm::ColNew, 1), c.First) << c.What;
    EXPECT_EQ(form->WarningsGrid->GetCellText(TPasteErrorCorrectForm::ColNew, 2), c.Second) << c.What;
    EXPECT_EQ(form->WarningsGrid->GetCellText(TPasteErrorCorrectForm::ColStatus, 2), c.Status) << c.What;
    EXPECT_EQ(Boxes.Beeps(), 0) << c.What;
    EXPECT_TRUE(form->But_GenNewID->isVisibleTo(form.get())) << c.What;
  }
}
