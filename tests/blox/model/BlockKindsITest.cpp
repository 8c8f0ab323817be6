#include "blox/core/BloxSignal.h"
#include "blox/core/RecObj.h"
#include "blox/core/bCreate.h"
#include "blox/model/BlockKinds.h"
#include "blox/model/BloxText.h"
#include "blox/model/bLimiters.h"
#include "blox/model/bSelectorDelay.h"
#include "blox/model/bSignals.h"
#include "blox/model/bSummers.h"
#include "blox/model/bTwoInput.h"
#include "tests/support/BloxKindBlocks.h"
#include "tests/support/BloxTestKinds.h"
#include "tests/support/RecordedMessageBoxes.h"
#include "tests/support/ScriptedBlockDialogs.h"
#include "tests/support/SourcePaths.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>

namespace {

float SingleAt(const TRecObj &r, int offset) {
  float f = 0;
  std::memcpy(&f, r.Data() + offset, sizeof f);
  return f;
}

// Gives input k a source and its current and previous values.
void Feed(TbMain &b, int k, double value, double previous, bool known = true) {
  TBInput &in = b.Inputs[size_t(k)];
  if (in.SourceSeqNo == NoSourceBlock)
    in.SourceSeqNo = 90 + k;
  in.Value = value;
  in.PrevValue = previous;
  in.Known = known;
}

void KnownOutput(TbMain &b, double y) {
  b.Inputs[0].Value = y;
  b.Inputs[0].Known = true;
}

double Step(TbMain &b, double time, double h, double margin = 0) {
  b.SetTrapConstants(time, h, 0, margin);
  bool changed = false;
  b.CalculateOutputUsingTrapEquation(changed, time);
  return b.Inputs[0].Value;
}

} // namespace

// --- Storage ---

TEST(BlockKindsStorage, ANewLagWritesItsDefaultsInTextAndRecord) {
  auto lag = Make<TbLag>(bLag);
  EXPECT_EQ(TextOf(*lag), "Lag,NewSim,0,0,0,True,Lag,-15,74,0,-70707,-999.9,999.9,0.001,0.001");
  const TRecObj r = RecordOf(*lag);
  EXPECT_EQ(r.ReadI4(4), 1) << "the TS code";
  EXPECT_EQ(r.ReadI4(8), NoSourceBlock);
  const float expected[] = {-999.9f, 999.9f, 0.001f, 0.001f};
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(SingleAt(r, 12 + 4 * i), expected[i]) << "bytes " << 12 + 4 * i;
  EXPECT_EQ(r.ReadI4(28), 0) << "the rest of the record is zero";

  // Both forms read back into the same fields.
  lag->Vmax = 1;
  lag->T = 0.25;
  lag->Inputs[1].SourceSeqNo = 3;
  auto fromText = Make<TbLag>(bLag, TextOf(*lag));
  EXPECT_EQ(TextOf(*fromText), TextOf(*lag));
  EXPECT_EQ(fromText->noInputs(), 1);
  TRecObj record = RecordOf(*lag);
  auto fromRecord = std::unique_ptr<TbMain>(CreateBlockFromBloxRecord(1, record, 1, 0, nullptr));
  EXPECT_EQ(RecordOf(*fromRecord), record);
}

TEST(BlockKindsStorage, TheSummerExampleInTextAndRecord) {
  TScriptedBlockDialogs dialogs;
  dialogs.Signs = {1, -1};
  auto summer = Make<TbSmallSummer>(bSmallSummer);
  summer->X = 100;
  summer->Y = 100;
  QString msg;
  bool abandon = false;
  // Input from block 4 through the left sector, from block 7 subtracted through the bottom one.
  ASSERT_TRUE(summer->onBlockConnection(101, 115, msg, abandon, 2)) << msg.toStdString();
  ASSERT_TRUE(summer->AssignConnection(4));
  ASSERT_TRUE(summer->onBlockConnection(115, 129, msg, abandon, 2)) << msg.toStdString();
  ASSERT_TRUE(summer->AssignConnection(7));
  ASSERT_TRUE(summer->PointInBlock(129, 115, 1));
  ASSERT_TRUE(summer->AssignOutput(msg, false));

  const QStringList fields = TextOf(*summer).split(',');
  EXPECT_EQ(fields.mid(10), (QStringList{"4", "-7", "-70707", "1", "0", "-303", "2"}));
  const TRecObj r = RecordOf(*summer);
  const int32_t expected[] = {4, -7, -70707, 43981, 1, 0, -303, 2};
  for (int i = 0; i < 8; ++i)
    EXPECT_EQ(r.ReadI4(8 + 4 * i), expected[i]) << "bytes " << 8 + 4 * i;

  auto fromText = Make<TbSmallSummer>(bSmallSummer, TextOf(*summer));
  EXPECT_EQ(fromText->noInputs(), 2);
  EXPECT_EQ(fromText->noOutputs(), 1);
  TRecObj record = r;
  auto fromRecord = CreateBlockFromBloxRecord(9, record, 1, 0, nullptr);
  EXPECT_EQ(fromRecord->noInputs(), 2);
  EXPECT_EQ(fromRecord->noOutputs(), 0) << "a record leaves the output count to the connections";
}

TEST(BlockKindsStorage, TheSelectorWritesItsHeadWholeAndItsMethodAsField14) {
  auto selector = Make<TbSelector>(bSelector);
  selector->Inputs[2].SourceSeqNo = 3;
  selector->Inputs[3].SourceSeqNo = 4;
  selector->Inputs[1].SourceSeqNo = 5;
  selector->Param = 0.5;
  selector->SelectionMethod = 2;
  const TRecObj r = RecordOf(*selector);
  EXPECT_EQ((std::vector{r.ReadI4(8), r.ReadI4(12), r.ReadI4(16)}), (std::vector{3, 4, 5}));
  EXPECT_EQ(SingleAt(r, 20), 0.5f);
  EXPECT_EQ(r.ReadI4(24), 2);
  const QStringList fields = TextOf(*selector).split(',');
  EXPECT_EQ(fields.mid(10), (QStringList{"5", "3", "0.5", "4", "2"}));
  EXPECT_EQ(Make<TbSelector>(bSelector, fields.join(','))->SelectionMethod, 2);
  EXPECT_EQ(Make<TbSelector>(bSelector, fields.mid(0, 14).join(','))->SelectionMethod, 0)
      << "a line without the method reads as before";

  // A record-read method 0 takes its method from the model type.
  struct {
    int stored;
    uint8_t simType;
    int method;
  } const cases[] = {{0, 1, 1}, {0, 4, 2}, {2, 0, 2}};
  for (const auto &c : cases) {
    selector->SelectionMethod = c.stored;
    TRecObj record = RecordOf(*selector);
    auto read = CreateBlockFromBloxRecord(26, record, 1, c.simType, nullptr);
    EXPECT_EQ(dynamic_cast<TbSelector &>(*read).SelectionMethod, c.method) << c.stored << " " << int(c.simType);
  }
}

TEST(BlockKindsStorage, SignalNumbersAreCheckedAsRecordsAreRead) {
  TRecordedMessageBoxes boxes;
  {
    TLegacyReadScope legacy;
    TRecObj old;
    old.AddBase("B000", 100);
    old.AddR4(57.0);
    auto input = CreateBlockFromBloxRecord(100, old, 1, 0, nullptr);
    EXPECT_EQ(dynamic_cast<TbInputSignal &>(*input).SignalNo, 57);
    EXPECT_EQ(InputSignals().GetCode(57), "SP") << "the text it draws";
  }
  EXPECT_TRUE(boxes.Texts().empty());
  auto parameter = Make<TbExternalParameter>(bExternalParameter);
  parameter->SignalNo = 12;
  TRecObj record = RecordOf(*parameter);
  CreateBlockFromBloxRecord(104, record, 1, 0, nullptr);
  EXPECT_EQ(boxes.Texts(), (std::vector<QString>{"External parameter incorrect. Please edit and select from list."}));
  auto fresh = Make<TbInputSignal>(bInputSignal);
  EXPECT_EQ(TextOf(*fresh).split(',').value(10), "290662");
}

// --- Edits ---

TEST(BlockKindsEdits, TheBoxesAreCheckedBeforeTheyAreStored) {
  struct Case {
    const char *what;
    uint8_t code;
    std::function<void(TbMain &)> type;
    bool accepted;
  };
  const auto box = [](TbMain &b, TParamBox Tb_1_2::*member, const char *text) {
    (dynamic_cast<Tb_1_2 &>(b).*member).Edit().SetText(text);
  };
  const Case cases[] = {
      {"limits emptied", bLag, [&](TbMain &b) { box(b, &Tb_1_2::VminBox, ""), box(b, &Tb_1_2::VmaxBox, ""); }, true},
      {"Vmin equal to Vmax", bLag, [&](TbMain &b) { box(b, &Tb_1_2::VminBox, "2"), box(b, &Tb_1_2::VmaxBox, "2"); }, false},
      {"Vmin below -9 999 000", bLag, [&](TbMain &b) { box(b, &Tb_1_2::VminBox, "-9999001"); }, false},
      {"T below 0.0001", bLag, [](TbMain &b) { dynamic_cast<TbLag &>(b).TBox.Edit().SetText("0.00009"); }, false},
      {"a lag gain below 0.001", bLag, [](TbMain &b) { dynamic_cast<TbLag &>(b).KBox.Edit().SetText("0.0009"); }, false},
      {"T not a number", bLag, [](TbMain &b) { dynamic_cast<TbLag &>(b).TBox.Edit().SetText("x"); }, false},
      {"T emptied", bLag, [](TbMain &b) { dynamic_cast<TbLag &>(b).TBox.Edit().SetText(""); }, false},
      {"a lead-lag T2 of -0.5", bLeadLag, [](TbMain &b) { dynamic_cast<TbLeadLag &>(b).T2Box.Edit().SetText("-0.5"); }, true},
      {"a PID T2 of -0.5", bPID, [](TbMain &b) { dynamic_cast<TbPID &>(b).T2Box.Edit().SetText("-0.5"); }, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    std::unique_ptr<TbMain> b = CreateBlock(c.code, 1, QString(), nullptr);
    b->EnableEditMode();
    auto &limited = dynamic_cast<Tb_1_2 &>(*b);
    EXPECT_TRUE(limited.VminBox.Edit().Text().isEmpty()) << "an unset limit shows an empty box";
    c.type(*b);
    EXPECT_EQ(b->DisableEditMode(2) != 0, c.accepted);
    EXPECT_EQ(dynamic_cast<TValueTextHolder &>(limited.VminBox.Edit()).Visible(), !c.accepted)
        << "the boxes stay open for correction only when refused";
    EXPECT_EQ((std::pair{limited.Vmin, limited.Vmax}), (std::pair{-NoLimit, NoLimit})) << "emptied boxes mean no limit";
  }
}

TEST(BlockKindsEdits, CancelRestoresTWhateverItsBoxHolds) {
  auto lag = Make<TbLag>(bLag);
  lag->T = 0.3;
  lag->EnableEditMode();
  lag->TBox.Edit().SetText("");
  lag->VmaxBox.Edit().SetText("5");
  EXPECT_EQ(lag->DisableEditMode(1), 1);
  EXPECT_EQ(lag->T, 0.3);
  EXPECT_EQ(lag->TBox.Value(), 0.3);
  EXPECT_EQ(lag->Vmax, NoLimit);
}

// --- Evaluation ---

TEST(BlockKindsEvaluation, OneStepAndBackwardCasesByHand) {
  struct Case {
    const char *what;
    std::function<void()> check;
  };
  const Case cases[] = {
      {"lag with h 0.01 and T 0.005 averages its inputs: y = 0.5 K (u + u')",
       [] {
         auto lag = Make<TbLag>(bLag);
         lag->T = 0.005;
         lag->K = 3;
         Feed(*lag, 1, 2, 1);
         EXPECT_DOUBLE_EQ(Step(*lag, 0.01, 0.01), 0.5 * 3 * (2 + 1));
       }},
      {"lead-lag with T2 = T is its gain",
       [] {
         auto ll = Make<TbLeadLag>(bLeadLag);
         ll->T = ll->T2 = 0.2;
         ll->K = 2.5;
         Feed(*ll, 1, 0, 0);
         ll->InitialiseStates();
         Feed(*ll, 1, 1.2, 0.7);
         EXPECT_DOUBLE_EQ(Step(*ll, 0.01, 0.01), 3);
         EXPECT_EQ(ll->State, 0);
       }},
      {"integrator without limits stops at 999.9 and says so",
       [] {
         auto in = Make<TbIntegrator>(bIntegrator);
         in->T = 0.001;
         Feed(*in, 1, 10, 10);
         in->Inputs[0].PrevValue = 998;
         in->SetTrapConstants(0, 0.01, 0, 0);
         bool changed = false;
         in->CalculateOutputUsingTrapEquation(changed, 0.01);
         EXPECT_EQ(in->Inputs[0].Value, NoLimit);
         EXPECT_TRUE(changed);
       }},
      {"lag backward: K 2, limits ±1, output 0.8 gives 0.4; 1.5 raises",
       [] {
         auto lag = Make<TbLag>(bLag);
         lag->K = 2;
         lag->Vmin = -1;
         lag->Vmax = 1;
         lag->Inputs[1].SourceSeqNo = 5;
         KnownOutput(*lag, 0.8);
         EXPECT_TRUE(lag->CanAndHaveSetUnknownInputValue());
         EXPECT_DOUBLE_EQ(lag->Inputs[1].Value, 0.4);
         lag->Inputs[1].Known = false;
         KnownOutput(*lag, 1.5);
         EXPECT_THROW(lag->CanAndHaveSetUnknownInputValue(), EBloxBlock);
       }},
      {"lag mismatch at Vmin: 0 while K u lies below, the difference while above",
       [] {
         auto lag = Make<TbLag>(bLag);
         lag->K = 1;
         lag->Vmin = -1;
         KnownOutput(*lag, -1);
         Feed(*lag, 1, -3, 0);
         EXPECT_EQ(lag->OutputMismatch(), 0);
         Feed(*lag, 1, -0.5, 0);
         EXPECT_DOUBLE_EQ(lag->OutputMismatch(), -0.5);
       }},
      {"dead band backward: P 1, output 3, input holding -2 becomes 4; holding 0 stays",
       [] {
         auto db = Make<TbDeadband>(bDeadband);
         db->Param = 1;
         KnownOutput(*db, 3);
         Feed(*db, 1, -2, 0, false);
         EXPECT_TRUE(db->CanAndHaveSetUnknownInputValue());
         EXPECT_EQ(db->Inputs[1].Value, 4);
         Feed(*db, 1, 0, 0, false);
         EXPECT_FALSE(db->CanAndHaveSetUnknownInputValue());
         db->Param = 0;
         Feed(*db, 1, -0.3, 0);
         EXPECT_EQ(db->OutputValueFromInputs(), -0.3) << "a band of 0 passes its input";
       }},
      {"backlash P 0.5 from y' 1: inputs 1.3, 2, -1 give 1, 1.5, -0.5",
       [] {
         auto bl = Make<TbBacklash>(bBacklash);
         bl->Param = 0.5;
         for (auto [u, y] : {std::pair{1.3, 1.0}, {2.0, 1.5}, {-1.0, -0.5}}) {
           bl->Inputs[0].Value = bl->Inputs[0].PrevValue = 1;
           Feed(*bl, 1, u, u);
           EXPECT_DOUBLE_EQ(Step(*bl, 0.01, 0.01), y) << u;
         }
       }},
      {"summer 2 - (-3) = 5; one known input raises; backward 10 - 3 through -7 gives -7",
       [] {
         auto summer = Make<TbSmallSummer>(bSmallSummer);
         summer->Inputs[1].SourceSeqNo = 4;
         summer->Inputs[2].SourceSeqNo = -7;
         Feed(*summer, 1, 2, 0);
         Feed(*summer, 2, -3, 0);
         EXPECT_EQ(summer->OutputValueFromInputs(), 5);
         summer->Inputs[2].SourceSeqNo = NoSourceBlock;
         try {
           summer->OutputValueFromInputs();
           ADD_FAILURE();
         } catch (const EBloxBlock &e) {
           EXPECT_TRUE(MessageOf(e).startsWith("Less than two input defined for SmallSummer : "));
         }
         summer->Inputs[2].SourceSeqNo = -7;
         KnownOutput(*summer, 10);
         Feed(*summer, 1, 3, 0);
         summer->Inputs[2].Known = false;
         EXPECT_TRUE(summer->CanAndHaveSetUnknownInputValue());
         EXPECT_EQ(summer->Inputs[2].Value, -7);
       }},
      {"greatest of 1, 5, 3 is 5, least 1; none connected raises; backward 4 sets, -1 does not",
       [] {
         auto greatest = Make<TbGreatest>(bGreatest);
         auto least = Make<TbLeast>(bLeast);
         EXPECT_THROW(greatest->OutputValueFromInputs(), EBloxBlock);
         for (TbMain *b : {static_cast<TbMain *>(greatest.get()), static_cast<TbMain *>(least.get())}) {
           Feed(*b, 1, 1, 0);
           Feed(*b, 2, 5, 0);
           Feed(*b, 3, 3, 0);
         }
         EXPECT_EQ(greatest->OutputValueFromInputs(), 5);
         EXPECT_EQ(least->OutputValueFromInputs(), 1);
         auto g = Make<TbGreatest>(bGreatest);
         Feed(*g, 1, 2, 0);
         Feed(*g, 2, 0, 0, false);
         KnownOutput(*g, -1);
         EXPECT_FALSE(g->CanAndHaveSetUnknownInputValue());
         KnownOutput(*g, 4);
         EXPECT_TRUE(g->CanAndHaveSetUnknownInputValue());
         EXPECT_EQ(g->Inputs[2].Value, 4);
       }},
      {"selector by both methods, its step passing V1's previous value, backward to V1",
       [] {
         auto sel = Make<TbSelector>(bSelector);
         sel->Param = 0.5;
         Feed(*sel, 2, 10, 1);
         Feed(*sel, 3, 20, 2);
         struct {
           int method;
           double control, out;
         } const rows[] = {{1, 0.2, 10}, {1, 0.5, 20}, {1, 0.9, 20}, {2, 0.9, 10}, {2, 0.5, 20}, {0, 0.2, 20}};
         for (const auto &r : rows) {
           sel->SelectionMethod = r.method;
           Feed(*sel, 1, r.control, r.control);
           EXPECT_EQ(sel->OutputValueFromInputs(), r.out) << r.method << " " << r.control;
         }
         sel->SelectionMethod = 1;
         Feed(*sel, 1, 0.2, 0.2);
         Feed(*sel, 2, 2, 1);
         EXPECT_EQ(Step(*sel, 0.01, 0.01), 1);
         KnownOutput(*sel, 3);
         sel->Inputs[2].Known = false;
         EXPECT_TRUE(sel->CanAndHaveSetUnknownInputValue());
         EXPECT_EQ(sel->Inputs[2].Value, 3);
         sel->Inputs[2].Known = false;
         sel->Inputs[3].SourceSeqNo = NoSourceBlock;
         EXPECT_THROW(sel->CanAndHaveSetUnknownInputValue(), EBloxBlock);
       }},
      {"divider 0/0 is 0, 1/0 and -1/0 are 1e20; backward divisor from output 0 is 1e20",
       [] {
         auto div = Make<TbDivider>(bDivider);
         for (auto [x1, y] : {std::pair{0.0, 0.0}, {1.0, 1e20}, {-1.0, 1e20}}) {
           Feed(*div, 1, x1, 0);
           Feed(*div, 2, 0, 0);
           EXPECT_EQ(div->OutputValueFromInputs(), y) << x1;
         }
         Feed(*div, 1, 2, 0);
         Feed(*div, 2, 0, 0, false);
         KnownOutput(*div, 0);
         EXPECT_TRUE(div->CanAndHaveSetUnknownInputValue());
         EXPECT_EQ(div->Inputs[2].Value, 1e20);
         auto mul = Make<TbMultiplier>(bMultiplier);
         Feed(*mul, 1, 0, 0);
         Feed(*mul, 2, 0, 0, false);
         KnownOutput(*mul, 3);
         EXPECT_FALSE(mul->CanAndHaveSetUnknownInputValue()) << "a zero factor tells nothing";
         mul->Inputs[1].Known = false;
         mul->Inputs[2].SourceSeqNo = NoSourceBlock;
         try {
           mul->CanAndHaveSetUnknownInputValue();
           ADD_FAILURE();
         } catch (const EBloxBlock &e) {
           EXPECT_EQ(MessageOf(e), "One or more inputs undefined for Multiplier : 0 in CanAndHaveSetUnknownInputValue");
         }
       }},
      {"IEEEType3: A of 1 or more gives 0; VThev negative or 0 raises naming the zero",
       [] {
         auto t3 = Make<TbIEEEType3>(bIEEEType3);
         t3->Param = 2;
         Feed(*t3, 1, 4, 0);
         Feed(*t3, 2, 1, 0);
         EXPECT_DOUBLE_EQ(t3->OutputValueFromInputs(), std::sqrt(0.5));
         Feed(*t3, 2, 2, 0);
         EXPECT_EQ(t3->OutputValueFromInputs(), 0);
         Feed(*t3, 1, -1, 0);
         EXPECT_THROW(t3->OutputValueFromInputs(), EBloxBlock);
         Feed(*t3, 1, 0, 0);
         try {
           t3->OutputValueFromInputs();
           ADD_FAILURE();
         } catch (const EBloxBlock &e) {
           EXPECT_TRUE(MessageOf(e).contains("IEEEType3") && MessageOf(e).contains("VThev = 0")) << MessageOf(e).toStdString();
         }
       }},
      {"GainBreak at x1 = x2 is 1; K 0 at or above the reference raises",
       [] {
         auto gb = Make<TbGainBreak>(bGainBreak);
         gb->Param = 4;
         Feed(*gb, 1, 0.7, 0);
         Feed(*gb, 2, 0.7, 0);
         EXPECT_EQ(gb->OutputValueFromInputs(), 1);
         Feed(*gb, 2, 0.5, 0);
         EXPECT_DOUBLE_EQ(gb->OutputValueFromInputs(), 1 - 0.2 / 4);
         Feed(*gb, 2, 0.9, 0);
         EXPECT_DOUBLE_EQ(gb->OutputValueFromInputs(), 1 + 0.2 * 4);
         gb->Param = 0;
         Feed(*gb, 2, 0.7, 0);
         try {
           gb->OutputValueFromInputs();
           ADD_FAILURE();
         } catch (const EBloxBlock &e) {
           EXPECT_TRUE(MessageOf(e).contains("GainBreak") && MessageOf(e).contains("K = 0"));
         }
       }},
      {"simple limiter gain 2, limits ±1: 0.7 gives 1 with no mismatch, 0.3 gives 0.6",
       [] {
         auto sl = Make<TbSimpleLimiter>(bSimpleLimiter);
         sl->Gain = 2;
         sl->Vmin = -1;
         sl->Vmax = 1;
         Feed(*sl, 1, 0.7, 0);
         KnownOutput(*sl, sl->OutputValueFromInputs());
         EXPECT_EQ(sl->Inputs[0].Value, 1);
         EXPECT_DOUBLE_EQ(sl->UnlimitedOutputValue(), 1.4);
         EXPECT_EQ(sl->OutputMismatch(), 0);
         Feed(*sl, 1, 0.3, 0);
         KnownOutput(*sl, sl->OutputValueFromInputs());
         EXPECT_DOUBLE_EQ(sl->Inputs[0].Value, 0.6);
       }},
      {"rate limiter ±1 per s at h 0.01: traps ±0.01; 0.5 gives 0.01 changed, 0.005 passes",
       [] {
         auto rl = Make<TbRateLimiter>(bRateLimiter);
         Feed(*rl, 1, 0.5, 0);
         rl->SetTrapConstants(0, 0.01, 0, 0);
         EXPECT_DOUBLE_EQ(rl->UpperTrap, 0.01);
         EXPECT_DOUBLE_EQ(rl->LowerTrap, -0.01);
         bool changed = false;
         rl->CalculateOutputUsingTrapEquation(changed, 0.01);
         EXPECT_DOUBLE_EQ(rl->Inputs[0].Value, 0.01);
         EXPECT_TRUE(changed);
         rl->Inputs[0].Value = 0;
         Feed(*rl, 1, 0.005, 0);
         rl->CalculateOutputUsingTrapEquation(changed, 0.01);
         EXPECT_EQ(rl->Inputs[0].Value, 0.005);
         EXPECT_FALSE(changed);
       }},
      {"complex limiter: the trap state moves one thirtieth of the way to y0 a step",
       [] {
         auto cl = Make<TbComplexLimiter>(bComplexLimiter);
         cl->Inputs[0].PrevValue = 0.6;
         cl->TrapState = 0.55;
         cl->SetTrapConstants(0, 0.01, 0, 0);
         // k = min(0.5 x 0.01, 2) / 0.15 = 1/30.
         EXPECT_NEAR(cl->TrapState, 0.55 + 0.05 / 30, 1e-15);
         cl->Inputs[0].PrevValue = 3;
         cl->TrapState = 0.55;
         cl->SetTrapConstants(0, 0.01, 0, 0);
         EXPECT_NEAR(cl->TrapState, 0.55 + 1.0 / 30, 1e-15) << "a gap above 1 counts as 1";
       }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    c.check();
  }
}

TEST(BlockKindsEvaluation, TheDelayInterpolatesInItsHistory) {
  auto delay = Make<TbDelay>(bDelay);
  delay->Param = 0.1;
  delay->History = {{0, 0}, {0.05, 1}, {0.1, 2}};
  Feed(*delay, 1, 3, 2);
  EXPECT_DOUBLE_EQ(Step(*delay, 0.15, 0.05), 1);
  EXPECT_EQ(delay->History.back(), (std::pair{0.15, 3.0}));

  delay->Param = 0.01;
  delay->History = {{0, 0}, {0.1, 1}};
  Feed(*delay, 1, 2, 1);
  EXPECT_DOUBLE_EQ(Step(*delay, 0.2, 0.1), 1.9);
  const auto before = delay->History;
  EXPECT_DOUBLE_EQ(Step(*delay, 0.2, 0.1), 1.9) << "a step repeated with the same input";
  EXPECT_EQ(delay->History, before);
  Feed(*delay, 1, 4, 1);
  Step(*delay, 0.2, 0.1);
  EXPECT_EQ(delay->History.back(), (std::pair{0.2, 4.0})) << "another input overwrites the last sample";
  EXPECT_EQ(delay->History.size(), before.size());

  delay->Param = 0;
  Feed(*delay, 1, 5, 4);
  EXPECT_DOUBLE_EQ(Step(*delay, 0.3, 0.1), 5) << "no delay passes the input";

  const auto failure = [&](double delayTime, std::vector<std::pair<double, double>> history) {
    delay->Param = delayTime;
    delay->History = std::move(history);
    try {
      Step(*delay, 0.4, 0.1);
    } catch (const EBloxBlock &e) {
      return MessageOf(e);
    }
    return QString();
  };
  EXPECT_TRUE(failure(0.1, {{0, 0}}).contains("Too few storage elements in ubDelay.CalculateOutputUsingTrapEquation"));
  EXPECT_TRUE(failure(5, {{0, 0}, {0.1, 1}}).contains("Serious logic error in ubDelay.CalculateOutputUsingTrapEquation"));

  // Kept no further back than the delay and the margin, never fewer than two samples.
  delay->Param = 0.1;
  delay->History = {{0, 0}, {0.1, 1}, {0.2, 2}, {0.3, 3}};
  delay->HistoryMargin = 0;
  delay->BlockStoreOldStates(0.1f, 0.1f, 0.25f);
  EXPECT_EQ(delay->History.front().first, 0.1);
  delay->Param = 0;
  delay->BlockStoreOldStates(0.1f, 0.1f, 10.f);
  EXPECT_EQ(delay->History.size(), 2u);
}

TEST(BlockKindsEvaluation, StepResponsesFollowTheirClosedForms) {
  QFile file(QString(sourcepaths::BloxData()) + "/kinds/step_responses.csv");
  ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text));
  const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  ASSERT_GE(lines.size(), 6) << "the header and the cases";
  for (const QString &line : lines.mid(1)) {
    const QStringList f = line.split(',');
    ASSERT_EQ(f.size(), 7) << line.toStdString();
    SCOPED_TRACE(line.toStdString());
    const QString kind = f[0];
    const double K = f[1].toDouble(), T = f[2].toDouble(), T2 = f[3].toDouble(), h = f[4].toDouble(),
                 end = f[5].toDouble(), tolerance = f[6].toDouble();
    std::unique_ptr<TbMain> b = CreateBlock(bCodeFrombName(kind), 1, QString(), nullptr);
    std::function<double(double)> closedForm;
    if (auto *lag = dynamic_cast<TbLag *>(b.get())) {
      lag->K = K, lag->T = T;
      closedForm = [=](double t) { return K * (1 - std::exp(-t / T)); };
    } else if (auto *in = dynamic_cast<TbIntegrator *>(b.get())) {
      in->T = T;
      closedForm = [=](double t) { return t / T; };
    } else if (auto *ll = dynamic_cast<TbLeadLag *>(b.get())) {
      ll->K = K, ll->T = T, ll->T2 = T2;
      closedForm = [=](double t) { return K * (1 - (1 - T2 / T) * std::exp(-t / T)); };
    } else if (auto *d = dynamic_cast<TbDifferential *>(b.get())) {
      d->K = K, d->T = T;
      closedForm = [=](double t) { return K / T * std::exp(-t / T); };
    }
    ASSERT_TRUE(closedForm) << "a kind the table knows";
    // At rest with a zero input, then the input steps to 1 at t = 0.
    Feed(*b, 1, 0, 0);
    KnownOutput(*b, 0);
    b->Inputs[0].PrevValue = 0;
    b->InitialiseStates();
    Feed(*b, 1, 1, 1);
    double worst = 0;
    const int steps = int(std::lround(end / h));
    for (int n = 1; n <= steps; ++n) {
      const double t = n * h;
      const double y = Step(*b, t, h);
      worst = std::max(worst, std::fabs(y - closedForm(t)));
      b->BlockStoreOldStates(float(h), float(h), float(t));
    }
    EXPECT_LT(worst, tolerance);
  }
}

// --- Connections ---

TEST(BlockKindsConnections, InputsAreRefusedWhereTheyCannotGo) {
  TRecordedMessageBoxes boxes;
  TScriptedBlockDialogs dialogs;
  dialogs.Signs = {1, 1, 1};
  auto summer = Make<TbSmallSummer>(bSmallSummer);
  QString msg;
  bool abandon = false;
  ASSERT_TRUE(summer->PointInBlock(29, 15, 1));
  ASSERT_TRUE(summer->AssignOutput(msg, false));
  EXPECT_FALSE(summer->onBlockConnection(29, 15, msg, abandon, 2));
  EXPECT_EQ(msg, "Output already attached to this sector");
  for (auto [x, y, source] : {std::tuple{1, 15, 4}, {15, 1, 5}, {15, 29, 6}}) {
    ASSERT_TRUE(summer->onBlockConnection(x, y, msg, abandon, 2)) << msg.toStdString();
    ASSERT_TRUE(summer->AssignConnection(source));
  }
  EXPECT_FALSE(summer->onBlockConnection(1, 15, msg, abandon, 2));
  EXPECT_EQ(msg, "Maximum number of inputs already assigned");
  summer->RemoveInput(5);
  EXPECT_FALSE(summer->onBlockConnection(1, 15, msg, abandon, 2));
  EXPECT_EQ(msg, "Attempt to overwrite Input in TbSmallSummer.onBlockConnection ");
  dialogs.Signs = {0};
  ASSERT_TRUE(summer->onBlockConnection(15, 1, msg, abandon, 2));
  EXPECT_FALSE(summer->AssignConnection(8)) << "a cancelled pop-up makes no connection";
  EXPECT_EQ(summer->noInputs(), 2);

  auto greatest = Make<TbGreatest>(bGreatest);
  for (int i = 1; i <= 10; ++i) {
    ASSERT_TRUE(greatest->onBlockConnection(10, 10, msg, abandon, 2));
    ASSERT_TRUE(greatest->AssignConnection(i));
  }
  EXPECT_FALSE(greatest->onBlockConnection(10, 10, msg, abandon, 2));
  EXPECT_FALSE(abandon) << "the window beeps and lets the user try again";

  auto mul = Make<TbMultiplier>(bMultiplier);
  EXPECT_EQ((std::pair{mul->Inputs[1].X, mul->Inputs[1].Y}), (std::pair{2, 6}));
  EXPECT_EQ((std::pair{mul->Inputs[2].X, mul->Inputs[2].Y}), (std::pair{2, 35}));
  ASSERT_TRUE(mul->onBlockConnection(4, 37, msg, abandon, 2));
  EXPECT_EQ(mul->ChosenInput, 2);
  ASSERT_TRUE(mul->AssignConnection(9));
  EXPECT_FALSE(mul->onBlockConnection(4, 37, msg, abandon, 2));
  EXPECT_EQ(msg, "Input 2 already assigned");
  EXPECT_TRUE(boxes.Texts().empty());
}

TEST(BlockKindsConnections, ADialogLeftWithoutItsChoiceRemovesTheNewBlock) {
  TScriptedBlockDialogs dialogs;
  dialogs.SignalNos = {0, 53};
  dialogs.Methods = {-1, 1};
  auto input = Make<TbInputSignal>(bInputSignal);
  input->EnableEditMode();
  input->EnableEditMode();
  EXPECT_EQ(input->SignalNo, 53);
  auto selector = Make<TbSelector>(bSelector);
  selector->EnableEditMode();
  selector->EnableEditMode();
  EXPECT_EQ(selector->SelectionMethod, 1);
  EXPECT_EQ(dialogs.Closed, (std::vector<bool>{false, true, false, true}));
}


// --- Drawing ---

TEST(BlockKindsDrawing, LayoutsFollowSizeAndLimits) {
  const TLimitLines lines = LimitLinesFor(80, 44);
  EXPECT_EQ((std::vector{lines.UpperX, lines.LowerX, lines.LowerY}), (std::vector{51, 29, 44}));
  // The lead-lag's numerator and denominator share the opening text's column and the boxes
  // follow it by the box width and the gaps, centred in the block.
  const TLeadLagLayout l = LeadLagLayoutFor(130, 44, 30, 4, 13);
  EXPECT_DOUBLE_EQ(l.KBoxX, (130 - (4 + 40 + 30 + 42 + 2)) / 2.0);
  EXPECT_DOUBLE_EQ(l.OpenX - l.KBoxX, 42);
  EXPECT_DOUBLE_EQ(l.T2BoxX - l.OpenX, 32);
  EXPECT_DOUBLE_EQ(l.TBoxX, l.T2BoxX);
  EXPECT_DOUBLE_EQ(l.DenCloseX, l.NumCloseX);
  EXPECT_DOUBLE_EQ(l.NumTop, 22 - 2 - 13);
  EXPECT_DOUBLE_EQ(l.DenTop, 24);
  const TPidLayout p = PidLayoutFor(212, 44, 30, 12, 28, 4, 6, 13);
  EXPECT_DOUBLE_EQ(p.FractionWidth, 54);
  EXPECT_DOUBLE_EQ(p.FractionX, (212 - 54) / 2.0);
  // r = (212 - 40 - 30 - 54 - 28 - 40 - 4 - 4) / 2 = 6; o = 79; ")" at o + e + wp + 42 = 203.
  EXPECT_DOUBLE_EQ(p.KBoxX, 6);
  EXPECT_DOUBLE_EQ(p.OpenX, 48);
  EXPECT_DOUBLE_EQ(p.TBoxX, 79 + 12 + 2);
  EXPECT_DOUBLE_EQ(p.T2BoxX, 79 + 54 + 28);
  EXPECT_DOUBLE_EQ(p.CloseX, 203);

  auto lag = Make<TbLag>(bLag);
  lag->Vmax = 1;
  EXPECT_EQ(lag->ApplyLimits(2), 1);
  EXPECT_TRUE(lag->Limited);
  EXPECT_EQ(lag->ApplyLimits(-5000), -5000);
  EXPECT_FALSE(lag->Limited);
  QImage image(200, 120, QImage::Format_RGB32);
  image.fill(Qt::white);
  lag->X = 40;
  lag->Y = 40;
  {
    QPainter painter(&image);
    lag->DrawOnCanvas(painter, {0, 0}, true, 1);
  }
  EXPECT_EQ(lag->OutputTextDY, 20) << "the output text moves above the upper limit line";
  EXPECT_EQ(image.pixelColor(40 + 51 + 30, 40 - 20), QColor(Qt::black)) << "the upper limit line";
  EXPECT_EQ(image.pixelColor(40 + 29 - 30, 40 + 44 + 20), QColor(Qt::white)) << "no lower limit line";
}

// Every kind of the family drawn at scale 1, left in build/renders to be looked at.
TEST(BlockKindsDrawing, RendersEveryKind) {
  TRecordedMessageBoxes boxes;
  const uint8_t codes[] = {10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24,
                           25, 26, 27, 28, 29, 30, 31, 34, 35, 39, 40, 62, 66, 67};
  QImage image(1400, 760, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  int n = 0;
  for (uint8_t code : codes) {
    std::unique_ptr<TbMain> b = CreateBlock(code, n + 1, QString(), nullptr);
    ASSERT_NE(b, nullptr);
    b->X = 40 + 270 * (n % 5);
    b->Y = 50 + 120 * (n / 5);
    if (auto *limited = dynamic_cast<Tb_1_2 *>(b.get())) {
      limited->Vmax = 1;
      limited->Vmin = -1;
      limited->VmaxBox.Show(1);
      limited->VminBox.Show(-1);
    }
    b->DrawOnCanvas(painter, {0, 0}, false, 1);
    ++n;
  }
  painter.end();
  QDir().mkpath(sourcepaths::RenderDir());
  EXPECT_TRUE(image.save(QString(sourcepaths::RenderDir()) + "/blox_kinds.png"));
  EXPECT_EQ(boxes.Texts(), std::vector<QString>{"Dummy block : Should not be here !"});
}
