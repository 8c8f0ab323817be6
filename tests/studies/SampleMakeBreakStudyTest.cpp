// The make-and-break study of the shipped sample, run as a user runs it: every busbar chosen,
// the two surveys on the real fault engine, the analyser's window and the stored listing.

#include "studies/FrmStudyMakeBreakAnalysis.h"

#include "components/qvGrid.h"

#include "studies/MakeBreakDuty.h"
#include "studies/WexholtSelectedBusbarColl.h"
#include "tests/support/SampleLoadFlow.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

#include <cmath>
#include <functional>
#include <map>
#include <optional>

namespace {

class SampleMakeBreakStudyTest : public SampleLoadFlowTest {
protected:
  static TFrm_StudyMakeBreakAnalysis *MakeBreakForm() {
    for (QWidget *w : QApplication::topLevelWidgets())
      if (auto *form = qobject_cast<TFrm_StudyMakeBreakAnalysis *>(w); form && form->isVisible())
        return form;
    return nullptr;
  }
  static QTableWidget *DutyGrid() {
    for (QWidget *w : QApplication::topLevelWidgets())
      if (w->objectName() == QLatin1String("Frm_MakeBreakDuties") && w->isVisible())
        return w->findChild<QTableWidget *>(QStringLiteral("Grid_Duties"));
    return nullptr;
  }
  // A new study from the menu, titled "Duties", with every busbar chosen; null when no set-up
  // window shows.
  TFrm_StudyMakeBreakAnalysis *NewStudyOfEveryBusbar() {
    Main->RunCommand(QStringLiteral("m_5_202"));
    TFrm_StudyMakeBreakAnalysis *form = MakeBreakForm();
    if (!form)
      return nullptr;
    form->DBEd_StudyTitle->setText(QStringLiteral("Duties"));
    emit form->DBEd_StudyTitle->textEdited(form->DBEd_StudyTitle->text());
    form->But_AddAll->click();
    return form;
  }
  // Gives the pillar's switch SW-P (on SUB-B LV) a fault rating of the value given (MVA).
  void RateSwitchP(double mva) {
    TTable ed(QString(WorkingDBAlias), WorkingTableName(TNetworkTableKind::ED, SampleNet, SampleState));
    ed.SetIndexName(QStringLiteral("TCIndex"));
    ed.Open();
    ASSERT_TRUE(ed.FindKey({tcSwitch, 1}));
    ed.Edit();
    ed.FieldByName(QStringLiteral("REALVAL1")).SetAsFloat(mva);
    ed.FieldByName(QStringLiteral("REALVAL2")).SetAsFloat(mva);
    ed.Post();
  }
};

TEST_F(SampleMakeBreakStudyTest, BothSurveysRunAndTheDutiesOfEveryChosenBusbarAreListed) {
  TNetDiagWin *window = RunLoadFlow();
  ASSERT_NE(window, nullptr);
  // 5 MVA at 0.4 kV breaks 7.2 kA: below the fault current of the LV board.
  RateSwitchP(5);
  Boxes.Clear();
  TFrm_StudyMakeBreakAnalysis *form = NewStudyOfEveryBusbar();
  ASSERT_NE(form, nullptr) << BoxTexts(Boxes);
  ASSERT_EQ(form->Selection().Count(), 6);
  form->But_Run->click();
  Settle();
  for (const QString &text : Boxes.Texts())
    ADD_FAILURE() << "message shown: " << text.toStdString();

  // The analyser's window: a row per breaker, the pillar's switch over its duty.
  QTableWidget *grid = DutyGrid();
  ASSERT_NE(grid, nullptr);
  int overDuty = 0;
  for (int row = 0; row < grid->rowCount(); ++row) {
    const bool over = grid->item(row, 8)->text() == QLatin1String("OVER-DUTY");
    overDuty += over ? 1 : 0;
    if (grid->item(row, 2)->text() == QLatin1String("SW-P")) {
      EXPECT_TRUE(over);
      // Its making rating: 2.5 x 5 / (sqrt(3) x 0.4) kA.
      EXPECT_NEAR(grid->item(row, 5)->text().toDouble(), 2.5 * 5 / (std::sqrt(3.0) * 0.4), 1e-3);
    }
    if (grid->item(row, 2)->text() == QLatin1String("CB-A"))
      EXPECT_FALSE(over);
  }
  EXPECT_EQ(overDuty, 1);

  // The listing kept with study 103 number 1, the busbars' duties beside it; the surveys are
  // stored as fault studies 30001 and 30002, which no list offers.
  TTable sr(QString(WorkingDBAlias), WorkingTableName(TNetworkTableKind::SR, SampleNet, SampleState));
  sr.SetReadOnly(true);
  sr.Open();
  ASSERT_TRUE(sr.FindKey({SampleNet, SampleState, stMakeBreakDutyAnalyser, 1, 0}));
  const QString listing = QString::fromUtf8(sr.FieldByName(QStringLiteral("LISTING_1")).AsBytes());
  EXPECT_TRUE(listing.contains(QStringLiteral("SW-P"))) << listing.toStdString();
  EXPECT_TRUE(listing.contains(QStringLiteral("Breakers over duty: 1"))) << listing.toStdString();
  for (int survey : {MakeBreakSurvey1ph, MakeBreakSurvey3ph})
    EXPECT_TRUE(sr.FindKey({SampleNet, SampleState, stFault, survey, 0})) << survey;
  EXPECT_EQ(window->ShownStudyType(), stMakeBreakDutyAnalyser);
  // PRIMARY's making duty: the three-phase fault is the larger (13.12 kA against 200 MVA's
  // 10.5 kA), at X/R 9.73 (the infeed's 10 lowered by the loads): kappa = 1.02 + 0.98 e^(-3/9.73)
  // = 1.740, peak 1.740 x sqrt(2) x 13.12 = 32.3 kA.
  TTable er(QString(WorkingDBAlias), WorkingTableName(TNetworkTableKind::ER, SampleNet, SampleState));
  er.SetReadOnly(true);
  er.Open();
  ASSERT_TRUE(er.FindKey({SampleNet, SampleState, stMakeBreakDutyAnalyser, 1, 0, tcBusbar, 1, 0, 0}));
  const double kappa = 1.02 + 0.98 * std::exp(-3 / 9.73);
  EXPECT_NEAR(er.FieldByName(QStringLiteral("REALVAL1")).AsFloat(), kappa * std::sqrt(2.0) * 13.12, 0.015 * 32.3);
}

// Calls back as the analyser's duty window shows, inside the run.
class TAtDutyWindowShown : public QObject {
public:
  explicit TAtDutyWindowShown(std::function<void()> callBack) : FCallBack(std::move(callBack)) {
    qApp->installEventFilter(this);
  }
  ~TAtDutyWindowShown() override { qApp->removeEventFilter(this); }
  bool eventFilter(QObject *object, QEvent *event) override {
    if (event->type() == QEvent::Show && object->objectName() == QLatin1String("Frm_MakeBreakDuties"))
      FCallBack();
    return false;
  }

private:
  std::function<void()> FCallBack;
};

// A run again marks out of date only the earlier duties of the busbars no longer chosen, once
// the new duties are stored: while the analyser works, every earlier row stands as stored.
TEST_F(SampleMakeBreakStudyTest, ARunAgainMarksOnlyTheBusbarsNoLongerChosen) {
  TNetDiagWin *window = RunLoadFlow();
  ASSERT_NE(window, nullptr);
  TFrm_StudyMakeBreakAnalysis *form = NewStudyOfEveryBusbar();
  ASSERT_NE(form, nullptr) << BoxTexts(Boxes);
  form->But_Run->click();
  Settle();
  // The study's duty rows by busbar, and how many of them are marked out of date.
  const auto rows = [&](TTable &er) {
    std::map<int, int> recTypes;
    for (er.First(); !er.Eof(); er.Next())
      if (er.FieldByName(QStringLiteral("STUDYTYPE")).AsInteger() == stMakeBreakDutyAnalyser)
        recTypes[er.FieldByName(QStringLiteral("SEQNO")).AsInteger()] = er.FieldByName(QStringLiteral("RECTYPE")).AsInteger();
    return recTypes;
  };
  TTable er(QString(WorkingDBAlias), WorkingTableName(TNetworkTableKind::ER, SampleNet, SampleState));
  er.SetReadOnly(true);
  er.Open();
  const std::map<int, int> first = rows(er);
  ASSERT_GE(first.size(), 2u);
  for (const auto &[seqNo, recType] : first)
    ASSERT_EQ(recType, 0) << seqNo;

  ShowMakeBreakStudy(*window, 1);
  form = MakeBreakForm();
  ASSERT_NE(form, nullptr) << BoxTexts(Boxes);
  ASSERT_EQ(form->Selection().Count(), int(first.size()));
  const int dropped = form->Selection().Items(0).SeqNo;
  form->Sg_BusbarList->MoveTo(0, 1);
  form->But_DeleteClick();
  ASSERT_EQ(form->Selection().Count(), int(first.size()) - 1);
  for (int i = 0; i < form->Selection().Count(); ++i)
    ASSERT_NE(form->Selection().Items(i).SeqNo, dropped);
  std::optional<std::map<int, int>> whileAnalysing;
  {
    TAtDutyWindowShown watch([&] { whileAnalysing = rows(form->ElementTabulon()); });
    form->But_Run->click();
    Settle();
  }
  ASSERT_TRUE(whileAnalysing.has_value());
  EXPECT_EQ(*whileAnalysing, first);
  er.Refresh();
  std::map<int, int> expected = first;
  expected[dropped] = -1;
  EXPECT_EQ(rows(er), expected);
}

} // namespace
