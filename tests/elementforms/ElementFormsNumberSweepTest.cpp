#include "elementforms/ElementMain.h"

#include "tests/support/ElementKeyFormFixture.h"
#include "tests/support/NumberEntrySweep.h"

#include <gtest/gtest.h>

namespace {

// One stored element for each element form that opens without a library key, the row values
// that choose its form. (The breaker kinds' forms need a breaker key of the library.)
struct TFormCase {
  const char *Form;
  int Typecode;
  int Subtype;
  TRowValues Values;
};

const TFormCase FormCases[] = {
    {"busbar", tcBusbar, 0, {{"REALVAL1", 11.0}}},
    {"line", tcLine, 0, {{"BUSBAR2", 2}}},
    {"cable", tcCable, 0, {{"BUSBAR2", 2}}},
    {"transformer", tcTransformer, 2, {{"BUSBAR2", 2}, {"INTVAL1", 2}}},
    {"tap changer", tcTapChanger, 0, {}},
    {"circuit breaker", tcSwitch, 0, {{"INTVAL3", 0}}},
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

class ElementFormsNumberSweepTest : public ElementKeyFormTest {};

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
