#include "blox/AddSignalForm.h"
#include "blox/BlockDialogWindows.h"
#include "blox/FrmBlockPallete.h"
#include "blox/core/BloxSignal.h"
#include "blox/core/bCreate.h"
#include "blox/model/BlockKindsI.h"
#include "blox/model/bOneInput.h"
#include "blox/model/bSignals.h"
#include "components/ValidatedEdits.h"
#include "tests/support/BloxWindowFixture.h"
#include "tests/support/ModalDialogs.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// The kinds of this family, each with the model type whose palette offers it.
struct TKindCase {
  const char *Name;
  uint8_t SimType;
};
const TKindCase FamilyKinds[] = {
    {"InputSignal", 1},    {"Output", 1},        {"VariableSetPoint", 1}, {"FixedSetPoint", 1},  {"ExternalParameter", 3},
    {"ControlInput", 3},   {"Lag", 1},           {"LeadLag", 1},          {"Differential", 1},   {"Differentiator", 1},
    {"Integrator", 1},     {"PID", 1},           {"Delay", 1},            {"Backlash", 1},       {"SmallSummer", 1},
    {"Greatest", 1},       {"Least", 1},         {"Multiplier", 1},       {"Divider", 1},        {"ComplexLimiter", 1},
    {"RateLimiter", 1},    {"SimpleLimiter", 1}, {"IEEEType3", 0},        {"GainBreak", 1},      {"Exhaust", 1},
    {"Selector", 1},       {"Deadband", 1},      {"IEEEFexFunction", 0}};

class BlockKindsIWindowTest : public BloxWindowTest {
protected:
  // The tests' own signal kinds give way to the real ones.
  void SetUp() override {
    BloxWindowTest::SetUp();
    std::array<TBlockConstructor, LastBlockCode + 1> real{};
    AddBlockKindsI(real);
    for (uint8_t code : {bInputSignal, bOutput})
      FReplaced.emplace_back(code, RegisterBlockKind(code, real[code]));
  }
  void TearDown() override {
    for (auto &[code, previous] : FReplaced)
      RegisterBlockKind(code, std::move(previous));
    BloxWindowTest::TearDown();
  }
  // The dialogs of placing a block: the palette presses the kind's button, a signal dialog
  // takes its first signal, the selector its first method, the polarity pop-up positive.
  void AnswerDialog(QDialog &ADialog) {
    const QString name = ADialog.objectName();
    if (name == "Frm_BlockPallete") {
      auto *button = ADialog.findChild<QToolButton *>(QStringLiteral("sp") + FKind);
      ASSERT_NE(button, nullptr) << FKind.toStdString();
      button->click();
    } else if (name == "frmAddSignal") {
      auto &signal = static_cast<TfrmAddSignal &>(ADialog);
      ASSERT_GT(signal.SignalList()->count(), 0) << FKind.toStdString();
      signal.SignalList()->setCurrentIndex(0);
      signal.cb_SignalChange();
      signal.accept();
    } else if (name == "frmAddSelector") {
      auto &selector = static_cast<TfrmAddSelector &>(ADialog);
      selector.MethodList()->setCurrentIndex(0);
      selector.ThresholdEdit()->SetValue(0.5);
      selector.accept();
    } else if (name == "frmPosNegForm") {
      static_cast<TfrmPosNegForm &>(ADialog).Pan_PositiveClick();
    }
  }
  void Settle() {
    for (int i = 0; i < 5; ++i)
      QApplication::processEvents();
  }

  QString FKind;
  std::vector<std::pair<uint8_t, TBlockConstructor>> FReplaced;
};

std::vector<QByteArray> BlockLines(const TDiagram &ADiagram) {
  std::vector<QByteArray> lines;
  for (const QString &line : const_cast<TDiagram &>(ADiagram).TextLines())
    lines.push_back(line.toUtf8());
  return lines;
}

// The block and connection lines field by field. Between a window's diagram and one read from
// its file, the header's dates, a connection's model name and an output not yet known (0 in
// the window, undefined once stored) are the base's and are left out.
void ExpectSameLines(const std::vector<QByteArray> &A, const std::vector<QByteArray> &B, bool AWhole) {
  ASSERT_EQ(A.size(), B.size());
  const auto fields = [AWhole](const QByteArray &ALine) {
    QList<QByteArray> f = ALine.split(',');
    if (!AWhole && f.value(0) == "Connection")
      f.removeAt(1);
    else if (!AWhole && f.size() > 9)
      f.removeAt(9);
    return f;
  };
  for (size_t i = AWhole ? 0 : 1; i < A.size(); ++i)
    EXPECT_EQ(fields(A[i]), fields(B[i])) << "line " << i << ": " << A[i].toStdString();
}

} // namespace

TEST_F(BlockKindsIWindowTest, EveryKindIsPlacedEditedConnectedSavedAndReadBackWhole) {
  TModalDialogAnswerer answer([this](QDialog &ADialog) { AnswerDialog(ADialog); });
  // A governor model holding a gain to feed the new blocks from.
  const QString start = Root() + "/start.txt";
  {
    QFile out(start);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write("Governor,KINDS,12,1,The block kinds,01/02/2020,03/04/2021\nGain,NewSim,150,90,1,True,Gain,-30,60,1.5\n");
  }
  Start().FileOpen(start);
  const int loopBlocks = Window().Diagram()->Blocks.Count();
  Window().SetZoom(0.5);
  int placed = 0;
  for (const TKindCase &k : FamilyKinds) {
    SCOPED_TRACE(k.Name);
    FKind = k.Name;
    Window().Diagram()->SimType = k.SimType;
    Main->Action("msiAddBlock")->trigger();
    ASSERT_NE(Window().NewBlock(), nullptr);
    const QPoint at = At(120 + 250 * (placed % 7), 320 + 200 * (placed / 7));
    QTest::mouseMove(Window().viewport(), at);
    Click(at);
    Settle();
    ++placed;
    ASSERT_EQ(Window().Diagram()->Blocks.Count(), loopBlocks + placed) << "placed, not removed";
    EXPECT_GT(Window().Diagram()->Blocks.At(loopBlocks + placed - 1)->Y, 250) << "placed where clicked";
    // The block's edit is accepted as a click does it.
    if (Main->FormMode() == FrmMode_Edit)
      Window().FormClick();
    Settle();
    EXPECT_EQ(Main->FormMode(), FrmMode_Norm);
  }
  Window().Diagram()->SimType = 1;
  TbMain *lag = nullptr;
  TbMain *summer = nullptr;
  for (const auto &b : Window().Diagram()->Blocks) {
    if (b->TypeName == "Lag")
      lag = b.get();
    if (b->TypeName == "SmallSummer")
      summer = b.get();
    if (b->TypeName == "InputSignal")
      EXPECT_NE(static_cast<TbSignalBlock &>(*b).SignalNo, NoSignalChosen);
  }
  ASSERT_TRUE(lag && summer);

  // Editing: the lag's gain typed into its box and accepted by a click.
  Click(At(lag->X + 5, lag->Y + 5));
  Window().EditSelectedBlock();
  ASSERT_EQ(Main->FormMode(), FrmMode_Edit);
  auto &lagBlock = dynamic_cast<TbLag &>(*lag);
  ASSERT_NE(dynamic_cast<QWidget *>(&lagBlock.KBox.Edit()), nullptr) << "the window's number box";
  EXPECT_TRUE(dynamic_cast<QWidget &>(lagBlock.KBox.Edit()).isVisible());
  lagBlock.KBox.Edit().SetText("2.5");
  Window().FormClick();
  EXPECT_EQ(lagBlock.K, 2.5);
  EXPECT_FALSE(dynamic_cast<QWidget &>(lagBlock.KBox.Edit()).isVisible());

  // Connecting: the loop's gain into the lag, the lag into the summer's left sector (the pop-up
  // answers positive).
  const int connections = Window().Diagram()->Connections.Count();
  Click(At(170, 110), Qt::RightButton);
  Window().BlockPopup()->hide();
  Window().BlockConnect();
  Click(At(lag->X + 10, lag->Y + 20));
  Settle();
  EXPECT_EQ(lag->noInputs(), 1);
  Click(At(lag->X + 5, lag->Y + 5), Qt::RightButton);
  Window().BlockPopup()->hide();
  Window().BlockConnect();
  Click(At(summer->X + 1, summer->Y + 15));
  Settle();
  EXPECT_EQ(summer->Inputs[1].SourceSeqNo, lag->SeqNo);
  EXPECT_EQ(Window().Diagram()->Connections.Count(), connections + 2);
  Main->SetFormMode(FrmMode_Norm);

  const QString folder = QString::fromUtf8(sourcepaths::RenderDir());
  QDir().mkpath(folder);
  Settle();
  EXPECT_TRUE(Main->grab().save(folder + "/blox_kinds_window.png"));

  // Saved, the model reopens byte for byte and line for line.
  SaveAnswer = Root() + "/kinds.dta";
  Window().SaveDiagramAs();
  // Left beside the renders to be opened in the program by hand.
  QFile::remove(folder + "/blox_kinds.dta");
  QFile::copy(SaveAnswer, folder + "/blox_kinds.dta");
  std::unique_ptr<TDiagram> reopened = TDiagram::CreateFromFile(nullptr, SaveAnswer);
  ASSERT_NE(reopened, nullptr);
  ASSERT_EQ(reopened->Blocks.Count(), loopBlocks + placed);
  const QString again = Root() + "/kinds2.dta";
  ASSERT_TRUE(reopened->WriteToModelFile(again));
  QFile first(SaveAnswer), second(again);
  ASSERT_TRUE(first.open(QIODevice::ReadOnly) && second.open(QIODevice::ReadOnly));
  EXPECT_TRUE(first.readAll() == second.readAll()) << "the model file is written back byte for byte";
  ExpectSameLines(BlockLines(*reopened), BlockLines(*Window().Diagram()), false);
  std::unique_ptr<TDiagram> fromText = std::make_unique<TDiagram>();
  const QString textFile = Root() + "/kinds.txt";
  {
    QFile out(textFile);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    for (const QByteArray &line : BlockLines(*reopened))
      out.write(line + "\n");
  }
  ASSERT_TRUE(fromText->ReadTextFile(textFile));
  ExpectSameLines(BlockLines(*fromText), BlockLines(*reopened), true);
}

// No input signal is offered for a mechanical-load model: the dialog of a new input signal
// block leaves only Cancel, which removes the block as a cancelled choice does.
TEST_F(BlockKindsIWindowTest, AnInputSignalWithNothingToChooseIsRemovedOnCancel) {
  ASSERT_EQ(InputSignals().CountForSimType(4), 0);
  bool onlyCancel = false;
  TModalDialogAnswerer answer([this, &onlyCancel](QDialog &ADialog) {
    if (ADialog.objectName() == "frmAddSignal") {
      auto &signal = static_cast<TfrmAddSignal &>(ADialog);
      onlyCancel = signal.SignalList()->count() == 0 && !signal.OKButton()->isEnabled() &&
                   signal.findChild<QPushButton *>("But_Cancel")->isEnabled();
      signal.findChild<QPushButton *>("But_Cancel")->click();
    } else {
      AnswerDialog(ADialog);
    }
  });
  Start().FileOpen(LoopText());
  const int blocks = Window().Diagram()->Blocks.Count();
  Window().Diagram()->SimType = 4;
  FKind = "InputSignal";
  Main->Action("msiAddBlock")->trigger();
  ASSERT_NE(Window().NewBlock(), nullptr);
  QTest::mouseMove(Window().viewport(), At(420, 300));
  Click(At(420, 300));
  Settle();
  EXPECT_EQ(answer.Seen, (QStringList{"Frm_BlockPallete", "frmAddSignal"}));
  EXPECT_TRUE(onlyCancel);
  EXPECT_EQ(Window().Diagram()->Blocks.Count(), blocks);
  EXPECT_EQ(Window().CurrentBlock(), nullptr);
  EXPECT_EQ(Main->FormMode(), FrmMode_Norm);
}
