#include "elementforms/ElementMain.h"

#include "tests/support/BreakerLibraryKeys.h"
#include "tests/support/ElementKeyFormFixture.h"
#include "tests/support/NumberEntrySweep.h"

#include <gtest/gtest.h>

namespace {

// The breaker key of each breaker kind (subclass n is key BreakerKeys + n, version 1).
constexpr int BreakerKeys = 40;
int32_t BreakerCode(int kind) { return ((BreakerKeys + kind) << 16) | 1; }

// One stored element for each element form, the row values that choose its form.
struct TFormCase {
  const char *Form;
  int Typecode;
  int Subtype;
  TRowValues Values;
  // A breaker of a kind with its key: made as the program makes it, by its form with the key
  // chosen, with the rows of its two trip units.
  bool Breaker = false;
};

const TFormCase FormCases[] = {
    {"busbar", tcBusbar, 0, {{"REALVAL1", 11.0}}},
    {"line", tcLine, 0, {{"BUSBAR2", 2}}},
    {"cable", tcCable, 0, {{"BUSBAR2", 2}}},
    {"transformer", tcTransformer, 2, {{"BUSBAR2", 2}, {"INTVAL1", 2}}},
    {"tap changer", tcTapChanger, 0, {}},
    {"circuit breaker", tcSwitch, 0, {{"INTVAL3", 0}}},
    {"air breaker", tcSwitch, 1, {}, true},
    {"moulded-case breaker", tcSwitch, 2, {}, true},
    {"vacuum breaker", tcSwitch, 3, {}, true},
    {"oil breaker", tcSwitch, 4, {}, true},
    {"SF6 breaker", tcSwitch, 5, {}, true},
    {"ring-main unit", tcSwitch, 6, {}, true},
    {"induction motor", tcInductionMachine, 1, {{"INTVAL1", 1}}},
    {"induction generator", tcInductionMachine, 2, {{"INTVAL1", 2}}},
    {"synchronous generator", tcSynchronousMachine, 1, {{"INTVAL1", 1}}},
    {"synchronous motor", tcSynchronousMachine, 2, {{"INTVAL1", 2}}},
    {"grid infeed", tcSynchronousMachine, GridInfeedVariant, {{"INTVAL4", GridInfeedVariant}}},
    {"shunt", tcShunt, 0, {}},
    {"bus section", tcBusSection, 0, {{"BUSBAR2", 2}}},
    {"relay", tcProtectionDevice, 4, {{"INTVAL1", 4}, {"PARENTTC", tcSwitch}, {"PARENTSEQ", 1}}},
    {"fuse", tcProtectionDevice, 11, {{"INTVAL1", 11}, {"PARENTTC", tcSwitch}, {"PARENTSEQ", 1}}},
    {"IR", tcProtectionDevice, 12, {{"INTVAL1", 12}, {"PARENTTC", tcSwitch}, {"PARENTSEQ", 1}}},
    {"ARC", tcProtectionDevice, 13, {{"INTVAL1", 13}, {"PARENTTC", tcSwitch}, {"PARENTSEQ", 1}}},
    {"DAR", tcProtectionDevice, 14, {{"INTVAL1", 14}, {"PARENTTC", tcSwitch}, {"PARENTSEQ", 1}}},
    {"MCCB device", tcProtectionDevice, 15, {{"INTVAL1", 15}, {"PARENTTC", tcSwitch}, {"PARENTSEQ", 1}}},
    {"MCB", tcProtectionDevice, 16, {{"INTVAL1", 16}, {"PARENTTC", tcSwitch}, {"PARENTSEQ", 1}}},
    {"series element", tcSeriesElement, 0, {{"BUSBAR2", 2}}},
    {"wind turbine", tcWindTurbineGenerator, 0, {}},
};

// The library's breaker keys, one of each kind: 11 kV, 630 A, breaking 25 kA at 11 kV.
class ElementFormsNumberSweepTest : public ElementKeyFormTest {
protected:
  void SetUp() override {
    ElementKeyFormTest::SetUp();
    TLibraryKeyTables library(KeyLibrary(), QStringLiteral("Lib"));
    for (int kind = 1; kind <= 6; ++kind) {
      const std::unique_ptr<TCbLibData> breaker = BreakerRecord(BreakerKeys + kind, QStringLiteral("CB%1").arg(kind), kind);
      breaker->CurrentRatings.AddRating(11, 25, 25);
      AppendBreakerKey(library, *breaker, {});
    }
    AddStored(tcCable, 1, "C1", {{"BUSBAR1", 1}, {"BUSBAR2", 2}});
  }
  // A breaker of the kind on cable C1, its key chosen in its new form and accepted.
  void AddBreaker(int kind, int seq) {
    ChosenKey = BreakerCode(kind);
    ChosenName = QStringLiteral("CB%1").arg(kind);
    TElementMainForm *form = OpenForm(tcSwitch, kind, seq, TElementMainForm::ModeNew, {1, tcCable, 1});
    ASSERT_NE(form, nullptr) << "the new breaker's form did not open";
    AwaitFormReady(form);
    Click(form, "Button_Accept");
    ASSERT_FALSE(form->isVisible()) << "the new breaker was not accepted";
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ChosenKey = 0;
  }
};

} // namespace

// Every element form, opened on a stored element: each number edit given letters, a decimal
// comma, a negative, 0 and 1e308, then Accept.
TEST_F(ElementFormsNumberSweepTest, EveryNumberEditRefusesWhatItCannotTakeByItsLabel) {
  int forms = 0, edits = 0;
  int seq = 20;
  AddStored(tcSwitch, 1, "SW1", {{"BUSBAR1", 1}});
  for (const TFormCase &c : FormCases) {
    SCOPED_TRACE(c.Form);
    ++seq;
    TRowValues values{{"BUSBAR1", 1}};
    values.insert(values.end(), c.Values.begin(), c.Values.end());
    if (c.Breaker)
      AddBreaker(c.Subtype, seq);
    else
      AddStored(c.Typecode, seq, QStringLiteral("E%1").arg(seq), values);
    TElementMainForm *form = nullptr;
    EXPECT_NO_THROW(form = OpenForm(c.Typecode, c.Subtype, seq, TElementMainForm::ModeEdit));
    if (!form) {
      ADD_FAILURE() << "the form did not open: "
                    << (Boxes.Texts().empty() ? std::string() : Boxes.Texts().back().toStdString());
      continue;
    }
    AwaitFormReady(form);
    ++forms;
    TNumberEntrySweep(Boxes, QString::fromLatin1(c.Form)).Sweep(*form, [form] { Click(form, "Button_Accept"); }, edits);
    if (form->isVisible())
      form->CloseWithResult(false);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  EXPECT_EQ(forms, int(std::size(FormCases)));
  EXPECT_GE(edits, 2 * forms);
}
