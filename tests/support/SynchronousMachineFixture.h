#pragma once

#include "elementforms/ElementSynchronous.h"
#include "foundation/ElementTypes.h"
#include "netdb/core/NetworkTableSet.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"
#include "tests/support/ElementKeyFormFixture.h"
#include "tests/support/RecordedMessageBoxes.h"

#include <QCheckBox>

#include <utility>
#include <vector>

// Synchronous machines on busbar 3, "GEN11" of 11 kV and 50 Hz, with keys of the library "Lib".
class ElementSynchronousTest : public ElementKeyFormTest {
protected:
  void SetUp() override {
    ElementKeyFormTest::SetUp();
    AddElement(tcBusbar, 3, "GEN11", {{"REALVAL1", 11.0}, {"REALVAL2", 50.0}});
    AddDefaults(tcCable, 0, "CABLE", {{"INTVAL1", 1}, {"REALVAL1", 1.0}, {"INTVAL3", 1}});
  }
  // A 10 MVA machine key of the rated voltage and frequency, chosen by the next selection;
  // model data 2 holds the Park's-model data, 1 only the ratings and impedances.
  int32_t ChooseMachine(int keyId, double kV, double hz = 50, int modelData = 2, int rotor = 0) {
    return ChooseKey(tcSynchronousMachine, 2, keyId,
                     {{"REALVAL1", 10.0}, {"REALVAL2", 8.0}, {"REALVAL3", kV}, {"REALVAL4", hz}, {"REALVAL5", 0.005},
                      {"REALVAL6", 0.2}, {"REALVAL13", 0.15}, {"REALVAL22", 3.5}, {"INTVAL2", 1}, {"INTVAL3", 4},
                      {"INTVAL4", rotor}, {"INTVAL5", modelData}});
  }
  // A two-winding step-up key: winding 1 on the network side, winding 2 at the machine.
  // main: more values of the key's record 0 (nameplate values); angle2: winding 2's phase angle.
  int32_t ChooseStepUp(int keyId, double kV1, int connection1, double kV2, int connection2, const TValues &main = {},
                       double angle2 = 0) {
    TValues record0{{"INTVAL1", 2}};
    record0.insert(record0.end(), main.begin(), main.end());
    const int32_t code = ChooseKey(tcTransformer, 2, keyId, record0);
    TTable data(TDatabase(LibraryFolder()), QStringLiteral("Lib") + DataTableSuffix);
    data.Open();
    int n = 1;
    for (const auto &[kV, connection] : {std::pair{kV1, connection1}, std::pair{kV2, connection2}}) {
      data.Append();
      for (const auto &[field, value] :
           TValues{{"KEYID", keyId},     {"KEYVERSION", 1},  {"RECNUMBER", n++},   {"TYPECODE", tcTransformer},
                   {"SUBCLASS", 2},      {"REALVAL1", 12.0}, {"REALVAL2", kV},     {"REALVAL4", 0.5},
                   {"REALVAL5", 5.0},    {"INTVAL1", connection}, {"INTVAL2", 3},
                   {"REALVAL3", n == 2 ? 0.0 : angle2}})
        data.FieldByName(field).SetValue(value);
      data.Post();
    }
    return code;
  }
  int32_t ChooseCable(int keyId, double kV) {
    return ChooseKey(tcCable, 0, keyId,
                     {{"REALVAL4", kV}, {"REALVAL1", 0.5}, {"INTVAL1", 2}, {"REALVAL5", 0.1}, {"REALVAL6", 0.1}});
  }
  TElementSynchronousForm *Open(int use, int seq, uint8_t mode) {
    auto *form = dynamic_cast<TElementSynchronousForm *>(OpenForm(tcSynchronousMachine, use, seq, mode, {3, 0, 0, 0}));
    if (form)
      AwaitFormReady(form);
    return form;
  }
  // A new generator that took the chosen key at once.
  TElementSynchronousForm *NewGenerator(int seq = 1) { return Open(2, seq, TElementMainForm::ModeNew); }
  std::vector<std::pair<int, int>> Chain(int seq) {
    std::vector<std::pair<int, int>> rows;
    TTable t(Folder(), WorkingTableName(TNetworkTableKind::ED, Net, State));
    t.SetIndexName("TCIndex");
    t.Open();
    if (!t.FindKey({tcSynchronousMachine, seq}))
      return rows;
    while (t.FieldByName("CHILDTC").AsInteger() != 0 && rows.size() < 20) {
      rows.emplace_back(t.FieldByName("CHILDTC").AsInteger(), t.FieldByName("CHILDSEQ").AsInteger());
      if (!t.FindKey({rows.back().first, rows.back().second}))
        break;
    }
    return rows;
  }
  QVariant Row(int tc, int seq, const char *field) {
    TTable t(Folder(), WorkingTableName(TNetworkTableKind::ED, Net, State));
    t.SetIndexName("TCIndex");
    t.Open();
    return t.FindKey({tc, seq}) ? t.FieldByName(field).Value() : QVariant();
  }
  static void Tick(QWidget *form, const char *box) { Control<QCheckBox>(form, box)->click(); }
  QString LastBox() const { return Boxes.Texts().empty() ? QString() : Boxes.Texts().back(); }
  TRecordedMessageBoxes Boxes;
};
