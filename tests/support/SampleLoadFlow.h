#pragma once

#include "diagram/NetDiagWin.h"
#include "foundation/ElementTypes.h"
#include "netdb/core/NetworkTableSet.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"
#include "studies/LoadFlowStudy.h"
#include "studies/ResultSelection.h"
#include "tests/support/RecordedMessageBoxes.h"
#include "tests/support/SampleStudyProgram.h"

#include <gtest/gtest.h>

#include <memory>

// The program on its shipped sample with a load flow run as a user runs it: the Calculate
// menu's load flow, Run in its set-up window; then the element result rows it stored.
class SampleLoadFlowTest : public SampleStudyProgramTest {
protected:
  static constexpr int SampleNet = 1, SampleState = 0;

  void TearDown() override {
    Results.reset();
    SampleStudyProgramTest::TearDown();
  }

  // Runs the load flow on the sample; the window showing it.
  TNetDiagWin *RunLoadFlow() {
    TNetDiagWin *window = StartWithSample();
    EXPECT_NE(window, nullptr);
    Main->RunCommand(QStringLiteral("m_5_1"));
    TLoadFlowForm *form = TLoadFlowForm::Instance();
    EXPECT_NE(form, nullptr);
    if (form)
      form->But_RunClick();
    Settle();
    return window;
  }

  // The stored load-flow result row of an element; the test fails without one.
  TTable &Result(int typeCode, int seqNo) {
    if (!Results) {
      Results = std::make_unique<TTable>(QString(WorkingDBAlias), WorkingTableName(TNetworkTableKind::ER, SampleNet, SampleState));
      Results->SetReadOnly(true);
      Results->Open();
    }
    EXPECT_TRUE(Results->FindKey({SampleNet, SampleState, stLoadflow, 0, 0, typeCode, seqNo, 0, 0}))
        << "no result of element " << typeCode << ", " << seqNo;
    return *Results;
  }
  double Real(int typeCode, int seqNo, int column) {
    return Result(typeCode, seqNo).FieldByName(QStringLiteral("REALVAL%1").arg(column)).AsFloat();
  }

  // Adds result items to the network's selection, as the Result Selection window does.
  void SelectResultItems(std::initializer_list<TResultItem> items) {
    TTable vo(QString(WorkingDBAlias), WorkingTableName(TNetworkTableKind::VO, SampleNet));
    vo.Open();
    ASSERT_FALSE(vo.IsEmpty());
    TResultSelection selection;
    selection.LoadFromRecord(vo);
    for (const TResultItem &item : items)
      selection.Include(item.StudyKind, item.ElementKind, item.Item);
    vo.Edit();
    selection.SaveToRecord(vo);
    vo.Post();
  }

  TRecordedMessageBoxes Boxes;

private:
  std::unique_ptr<TTable> Results;
};
