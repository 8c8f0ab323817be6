// The element result views on the shipped sample: opened from a pop-up's entry of the
// window that shows a study, as the pop-up's results button opens them.
#include "studies/views/ViewResults.h"

#include "diagram/PropertyPopups.h"
#include "network/Network.h"
#include "network/ViewingOptions.h"
#include "tests/support/CatalogueFixture.h"
#include "tests/support/SampleLoadFlow.h"
#include "tests/support/SourcePaths.h"

#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QTabWidget>

#include <cstring>

namespace {

class ViewResultsTest : public SampleLoadFlowTest {
protected:
  void TearDown() override {
    for (TPropertyPopupEntry &entry : PropertyPopupTable())
      if (entry.ResultsView)
        delete entry.ResultsView.data();
    ClearPropertyPopupTable();
    SampleLoadFlowTest::TearDown();
  }
  // The view opened from pop-up entry 1 of the window; nullptr when none was made.
  TViewResultsForm *Open(TNetDiagWin &window, int typeCode, int seqNo, const QString &name = QStringLiteral("X")) {
    PropertyPopupTable()[0].Owner = &window;
    if (!OpenElementResultsView(typeCode, seqNo, 1, name))
      return nullptr;
    return qobject_cast<TViewResultsForm *>(PropertyPopupTable()[0].ResultsView.data());
  }
  static QStringList Values(const TViewResultsForm &view, int page = 0) {
    QStringList values;
    for (int r = 0; r < view.ShownRows().at(size_t(page)); ++r)
      values << view.Pages()[size_t(page)].Values[size_t(r)]->text();
    return values;
  }
  static QStringList Descriptions(const TViewResultsForm &view, int page = 0) {
    QStringList texts;
    for (int r = 0; r < view.ShownRows().at(size_t(page)); ++r)
      texts << view.Pages()[size_t(page)].Descriptions[size_t(r)]->text();
    return texts;
  }
  // The shipped catalogue with the element rows of the fault and harmonic studies replaced
  // by the given descriptions.
  void UseDescriptions(const QByteArray &lines) {
    QFile shipped(sourcepaths::MessagesTxt());
    ASSERT_TRUE(shipped.open(QIODevice::ReadOnly));
    QByteArray catalogue;
    for (const QByteArray &line : shipped.readAll().split('\n')) {
      const QList<QByteArray> f = line.split('\t');
      const bool elementRow = f.size() >= 3 && (f[1] == "13002" || f[1] == "13003") && f[2].toInt() > 100 &&
                              f[2].toInt() < 13000;
      if (!elementRow)
        catalogue += line + '\n';
    }
    WriteTestCatalogue(Root(), catalogue + lines);
  }
  // A result row of study (type, number 9, stage 0); REALVALn holds n.
  void ResultRow(int studyType, int typeCode, int seqNo, const QByteArray &block = {}) {
    TTable er(QString(WorkingDBAlias), WorkingTableName(TNetworkTableKind::ER, SampleNet, SampleState));
    er.Open();
    er.Append();
    const int key[] = {SampleNet, SampleState, studyType, 9, 0, typeCode, seqNo, 0, 0};
    const char *names[] = {"NETID", "STATEID", "STUDYTYPE", "STUDYSEQ", "STUDYSTAGE", "TYPECODE", "SEQNO", "PHASE", "RECTYPE"};
    for (size_t i = 0; i < std::size(key); ++i)
      er.FieldByName(QString::fromLatin1(names[i])).SetAsInteger(key[i]);
    for (int n = 1; n <= 36; ++n)
      er.FieldByName(QStringLiteral("REALVAL%1").arg(n)).SetAsFloat(n);
    er.FieldByName(QStringLiteral("EXTRADATA")).SetAsBytes(block);
    er.Post();
  }
  // The set-up (and summary) row of study (type, number 9).
  void StudyRows(int studyType, std::initializer_list<std::pair<const char *, int>> setup, int orders = 0) {
    for (const TNetworkTableKind kind : {TNetworkTableKind::SS, TNetworkTableKind::SR}) {
      TTable t(QString(WorkingDBAlias), WorkingTableName(kind, SampleNet, SampleState));
      t.Open();
      t.Append();
      t.FieldByName(QStringLiteral("NETID")).SetAsInteger(SampleNet);
      t.FieldByName(QStringLiteral("STATEID")).SetAsInteger(SampleState);
      t.FieldByName(QStringLiteral("STUDYTYPE")).SetAsInteger(studyType);
      t.FieldByName(QStringLiteral("STUDYSEQ")).SetAsInteger(9);
      t.FieldByName(QStringLiteral("RECTYPE")).SetAsInteger(0);
      if (kind == TNetworkTableKind::SS) {
        for (const auto &[name, value] : setup)
          t.FieldByName(QString::fromLatin1(name)).SetAsInteger(value);
      } else {
        t.FieldByName(QStringLiteral("STUDYSTAGE")).SetAsInteger(0);
        t.FieldByName(QStringLiteral("INTVAL1")).SetAsInteger(orders);
      }
      t.Post();
    }
  }
  static void ShowStudy(TNetDiagWin &window, int studyType) {
    window.Network()->ViewingOptions->DecimalPlaces = 3;
    window.ShowResults(studyType, 9, 0);
  }
};

// SUB-A LV of the sample's hand-worked load flow: 1.01596 pu at 28.00499 degrees.
TEST_F(ViewResultsTest, BusbarViewOfTheSampleLoadFlow) {
  TNetDiagWin *window = RunLoadFlow();
  ASSERT_NE(window, nullptr);
  window->Network()->ViewingOptions->DecimalPlaces = 3;
  TViewResultsForm *view = Open(*window, tcBusbar, 4, QStringLiteral("SUB-A LV"));
  ASSERT_NE(view, nullptr) << BoxTexts(Boxes);
  EXPECT_NE(dynamic_cast<TViewResultsBusForm *>(view), nullptr);
  EXPECT_TRUE(view->isVisible());
  ASSERT_EQ(view->ShownRows(), std::vector<int>{20});
  EXPECT_EQ(Values(*view)[0], "1.016");
  EXPECT_EQ(Values(*view)[2], "28.005");
  EXPECT_TRUE(Descriptions(*view)[0].endsWith(':'));
  EXPECT_TRUE(view->Label1->text().contains("\"SUB-A LV\""));
  QDir().mkpath(sourcepaths::RenderDir());
  EXPECT_TRUE(view->grab().save(QDir(sourcepaths::RenderDir()).filePath("ViewResultsBus.png")));

  // The window's pop-ups go with their views.
  ClosePropertyPopupsOf(*window);
  Settle();
  EXPECT_EQ(PropertyPopupTable()[0].ResultsView, nullptr);
}

TEST_F(ViewResultsTest, TransformerPagesFollowItsWindingRows) {
  TNetDiagWin *window = StartWithSample();
  ASSERT_NE(window, nullptr);
  UseDescriptions("6\t13002\t401\tW1\n6\t13002\t402\tW2\n6\t13002\t403\tW3\n");
  StudyRows(stFault, {{"INTVAL1", 4}, {"INTVAL6", 1}});
  ResultRow(stFault, 41, 1);
  ResultRow(stFault, 42, 1);
  ResultRow(stFault, 44, 1); // past the first missing winding
  ShowStudy(*window, stFault);
  TViewResultsForm *view = Open(*window, tcTransformer, 1);
  ASSERT_NE(view, nullptr) << BoxTexts(Boxes);
  EXPECT_EQ(view->ShownRows(), (std::vector<int>{3, 3}));
  EXPECT_EQ(Values(*view, 1), (QStringList{"1", "2", "3"}));
  ASSERT_NE(view->PageControl1, nullptr);
  EXPECT_TRUE(view->PageControl1->isTabVisible(1));
  EXPECT_FALSE(view->PageControl1->isTabVisible(2));
  EXPECT_FALSE(view->PageControl1->isTabVisible(3));
}

TEST_F(ViewResultsTest, LineFaultValuesNumberOnIntoTheSecondEnd) {
  TNetDiagWin *window = StartWithSample();
  ASSERT_NE(window, nullptr);
  UseDescriptions("6\t13002\t201\tA\n6\t13002\t202\tB\n6\t13002\t203\tC\n6\t13002\t204\tD\n6\t13002\t205\tE\n"
                  "6\t13002\t206\tF\n");
  StudyRows(stFault, {{"INTVAL1", 4}, {"INTVAL6", 1}});
  ResultRow(stFault, tcLine, 1);
  ShowStudy(*window, stFault);
  TViewResultsForm *view = Open(*window, tcLine, 1);
  ASSERT_NE(view, nullptr) << BoxTexts(Boxes);
  EXPECT_EQ(Values(*view, 0), (QStringList{"1", "2", "3", "4", "5", "6"}));
  EXPECT_EQ(Values(*view, 1), (QStringList{"7", "8", "9", "10", "11", "12"}));
  EXPECT_EQ(Descriptions(*view, 1), (QStringList{"A:", "B:", "C:", "D:", "E:", "F:"}));
  EXPECT_EQ(view->PageControl1->tabText(1), "End 2");
}

// A survey of every busbar shows its fourteen values, then the fault level of a one-phase or
// three-phase survey only.
TEST_F(ViewResultsTest, BusbarOfAFaultSurvey) {
  const struct {
    int FaultKind;
    int Rows;
    const char *Last;
  } cases[] = {{2, 14, nullptr}, {1, 15, "Single Phase Fault MVA:"}, {4, 15, "Three Phase Fault MVA:"}};
  TNetDiagWin *window = StartWithSample();
  ASSERT_NE(window, nullptr);
  for (const auto &c : cases) {
    SCOPED_TRACE(c.FaultKind);
    if (&c == cases) {
      StudyRows(stFault, {{"INTVAL1", c.FaultKind}, {"INTVAL6", 2}});
      ResultRow(stFault, tcBusbar, 4);
      ShowStudy(*window, stFault);
    } else {
      TTable ss(QString(WorkingDBAlias), WorkingTableName(TNetworkTableKind::SS, SampleNet, SampleState));
      ss.Open();
      ASSERT_TRUE(ss.FindKey({SampleNet, SampleState, stFault, 9}));
      ss.Edit();
      ss.FieldByName(QStringLiteral("INTVAL1")).SetAsInteger(c.FaultKind);
      ss.Post();
    }
    TViewResultsForm *view = Open(*window, tcBusbar, 4);
    ASSERT_NE(view, nullptr) << BoxTexts(Boxes);
    ASSERT_EQ(view->ShownRows(), std::vector<int>{c.Rows});
    EXPECT_EQ(Values(*view)[13], "14");
    if (c.Last) {
      EXPECT_EQ(Descriptions(*view).last(), c.Last);
      EXPECT_EQ(Values(*view).last(), "15");
    }
    view->close();
    Settle();
  }
}

// Three orders of two values each; the view reads the order shown on the diagram.
TEST_F(ViewResultsTest, HarmonicViewReadsTheOrderShown) {
  TNetDiagWin *window = StartWithSample();
  ASSERT_NE(window, nullptr);
  UseDescriptions("6\t13003\t701\tP\n6\t13003\t702\tI\n6\t13003\t703\tAngle\n");
  QByteArray block(3 * 2 * 4, '\0');
  for (int i = 0; i < 6; ++i) {
    const float value = 10.0f * float(i / 2 + 1) + float(i % 2);
    std::memcpy(block.data() + 4 * i, &value, 4);
  }
  StudyRows(stHarmonicInjection, {}, 3);
  ResultRow(stHarmonicInjection, tcInductionMachine, 1, block);
  ShowStudy(*window, stHarmonicInjection);
  TViewResultsForm *view = Open(*window, tcInductionMachine, 1);
  ASSERT_NE(view, nullptr) << BoxTexts(Boxes);
  EXPECT_EQ(Values(*view), (QStringList{"1", "10", "11"}));
  // Another order shown: the open view follows it.
  window->SetShownHarmonic(2);
  Settle();
  ASSERT_NE(PropertyPopupTable()[0].ResultsView, nullptr);
  EXPECT_EQ(Values(*view), (QStringList{"1", "20", "21"}));
  // An order past the stored block is not read.
  window->SetShownHarmonic(4);
  Settle();
  EXPECT_EQ(PropertyPopupTable()[0].ResultsView, nullptr);
  EXPECT_TRUE(QString::fromStdString(BoxTexts(Boxes)).contains(GetMessageText(2, 13000, 1)));
}

TEST_F(ViewResultsTest, NoDescriptionsGiveTheMissingResultsMessage) {
  TNetDiagWin *window = StartWithSample();
  ASSERT_NE(window, nullptr);
  UseDescriptions("");
  StudyRows(stFault, {{"INTVAL1", 4}, {"INTVAL6", 1}});
  ResultRow(stFault, tcShunt, 1);
  ShowStudy(*window, stFault);
  EXPECT_EQ(Open(*window, tcShunt, 1), nullptr);
  EXPECT_EQ(PropertyPopupTable()[0].ResultsView, nullptr);
  EXPECT_TRUE(QString::fromStdString(BoxTexts(Boxes)).contains(GetMessageText(2, 13000, 1))) << BoxTexts(Boxes);
  // Nor does an element without a row of the study.
  EXPECT_EQ(Open(*window, tcCable, 77), nullptr);
}

} // namespace
