#include "diagram/NetDiagWin.h"
#include "diagram/ResultsLoader.h"
#include "diagram/StudyQueue.h"
#include "foundation/ElementTypes.h"
#include "foundation/MessageTable.h"
#include "foundation/Utils.h"
#include "netdb/WorkingSet.h"
#include "network/Network.h"
#include "network/ViewingOptions.h"
#include "network/core/DiagramCollections.h"
#include "network/core/ElementRecords.h"
#include "network/core/HotspotCollection.h"
#include "office/qvTableGrid.h"
#include "platform/tables/Database.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"
#include "studies/LoadFlowStudy.h"
#include "studies/StudyCommands.h"
#include "tests/support/RecordedMessageBoxes.h"
#include "tests/support/SampleStudyProgram.h"

#include <QApplication>
#include <QDir>
#include <QFontMetrics>
#include <QLabel>
#include <QRect>
#include <QTabWidget>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

namespace {

// The shipped sample after a load flow run from the Calculate menu, as a new user runs it: the
// stored rows are checked against the physics a person expects of this network, the diagram's
// labels, the summary box and the results table are checked against the stored rows, and the
// diagram and the table are drawn offscreen into the build folder's renders/ for a person to
// look at.
class SampleLoadFlowRenderTest : public SampleStudyProgramTest {
protected:
  static QString RenderFolder() {
    const QString folder = QCoreApplication::applicationDirPath() + "/../renders";
    QDir().mkpath(folder);
    return folder;
  }

  // Starts the program on the sample and runs the load flow; the window showing its results.
  // The window takes the client size given, if any, before the run.
  TNetDiagWin *RunLoadFlow(QSize size = {}) {
    TNetDiagWin *window = StartWithSample();
    if (!window)
      return nullptr;
    if (size.isValid())
      window->resize(size);
    Main->RunCommand(QStringLiteral("m_5_1"));
    // The sample asks for the set-up window before each run.
    if (TLoadFlowForm *form = TLoadFlowForm::Instance())
      form->But_RunClick();
    Settle();
    return window;
  }

  // The stored load-flow rows of one kind: sequence number to row values.
  static std::map<int, std::map<QString, double>> StoredRows(int typeCode) {
    TTable rows(WorkingDatabase(), WorkingTableName(TNetworkTableKind::ER, 1, 0));
    rows.Open();
    std::map<int, std::map<QString, double>> stored;
    for (rows.First(); !rows.Eof(); rows.Next()) {
      if (rows.FieldByName("STUDYTYPE").AsInteger() != stLoadflow || rows.FieldByName("TYPECODE").AsInteger() != typeCode)
        continue;
      auto &row = stored[rows.FieldByName("SEQNO").AsInteger()];
      for (int n = 1; n <= 21; ++n)
        row[QString("REALVAL%1").arg(n)] = rows.FieldByName(QString("REALVAL%1").arg(n)).AsFloat();
      for (int n = 1; n <= 3; ++n)
        row[QString("INTVAL%1").arg(n)] = rows.FieldByName(QString("INTVAL%1").arg(n)).AsInteger();
    }
    return stored;
  }
  static double SummaryValue(const char *column) {
    TTable sr(WorkingDatabase(), WorkingTableName(TNetworkTableKind::SR, 1, 0));
    sr.Open();
    return sr.FindKey({1, 0, stLoadflow, 0, 0, 0}) ? sr.FieldByName(column).AsFloat() : std::nan("");
  }
  // The element rows of a kind: sequence number to name.
  static std::map<int, QString> ElementNames(int typeCode) {
    TTable rows(WorkingDatabase(), WorkingTableName(TNetworkTableKind::ED, 1, 0));
    rows.Open();
    std::map<int, QString> names;
    for (rows.First(); !rows.Eof(); rows.Next())
      if (rows.FieldByName("TYPECODE").AsInteger() == typeCode && rows.FieldByName("RECTYPE").AsInteger() == 0)
        names[rows.FieldByName("SEQNO").AsInteger()] = rows.FieldByName("ELEMENT_NAME").AsString();
    return names;
  }
  static QStringList Label(const TNetDiagWin &window, int typeCode, int seqNo, int index = 0) {
    const TElementHeaderRec *header = window.Headers().FindElement(typeCode, seqNo);
    return header && header->ResultTexts[size_t(index)] ? *header->ResultTexts[size_t(index)] : QStringList();
  }
};

// Every busbar of the sample lies within the 0.94 to 1.06 pu its data state flags, both loads
// are served in full (600 and 120 kW at 0.95 power factor), and the labels on the diagram are
// the stored voltages in the network's number format; no text anywhere is a non-number.
TEST_F(SampleLoadFlowRenderTest, TheSolvedSampleIsHealthyAndItsLabelsAreTheStoredRows) {
  TRecordedMessageBoxes boxes;
  TNetDiagWin *window = RunLoadFlow();
  ASSERT_NE(window, nullptr);
  for (const auto &box : boxes.Requests())
    ADD_FAILURE() << box.Text.toStdString() << "\n" << Traced.join('\n').toStdString();
  ASSERT_EQ(window->ShownStudyType(), stLoadflow);
  const int decimals = window->Network()->ViewingOptions->DecimalPlaces;

  const auto busbars = StoredRows(tcBusbar);
  ASSERT_EQ(busbars.size(), ElementNames(tcBusbar).size());
  for (const auto &[seq, row] : busbars) {
    const double vpu = row.at("REALVAL1");
    EXPECT_GE(vpu, 0.94) << ElementNames(tcBusbar)[seq].toStdString();
    EXPECT_LE(vpu, 1.06) << ElementNames(tcBusbar)[seq].toStdString();
    const QStringList label = Label(*window, tcBusbar, seq);
    ASSERT_FALSE(label.isEmpty()) << seq;
    EXPECT_TRUE(label.first().contains(FormatRealTrimmed(decimals, vpu)))
        << label.first().toStdString() << " for " << vpu;
  }

  // A load's P and Q as stored: 600 and 120 kW, each at 0.95 power factor.
  const std::map<int, double> rated{{1, 0.600}, {2, 0.120}};
  const auto loads = StoredRows(tcShunt);
  ASSERT_EQ(loads.size(), rated.size());
  for (const auto &[seq, p] : rated) {
    EXPECT_NEAR(std::abs(loads.at(seq).at("REALVAL1")), p, p * 1e-3) << seq;
    EXPECT_NEAR(std::abs(loads.at(seq).at("REALVAL2")), p * std::tan(std::acos(0.95)), p * 1e-3) << seq;
  }

  window->resize(1000, 900);
  window->Zoom1to1Click();
  window->FormPaint();
  EXPECT_TRUE(window->grab().save(RenderFolder() + "/sample-loadflow-diagram.png"));
  window->ZoomOutClick();
  window->ZoomOutClick();
  window->FormPaint();
  EXPECT_TRUE(window->grab().save(RenderFolder() + "/sample-loadflow-zoomed-out.png"));
  // Every label has a place of its own beside its element (none is piled up at the diagram's
  // corner) and holds numbers.
  const TDrawRecordCollection &drawn = *window->Network()->DrawRecords;
  window->Headers().Walk(
      [&drawn](TElementHeaderRec &header) {
        const TDrawElementRec *rec = drawn.FindElement(header.Typecode, header.SeqNo);
        for (int label = 1; label <= 3; ++label) {
          const auto &texts = header.ResultTexts[size_t(label - 1)];
          if (!texts || texts->isEmpty())
            continue;
          EXPECT_TRUE(rec && rec->ResultLabelSet(label)) << header.Typecode << "/" << header.SeqNo << " label " << label;
          for (const QString &line : *texts)
            for (const char *bad : {"inf", "nan", "??"})
              EXPECT_FALSE(line.contains(QLatin1String(bad), Qt::CaseInsensitive)) << line.toStdString();
        }
      },
      true);
}

// Generation has one sign everywhere: the grid infeed's label, the summary box's total
// generation and the results table show the power it delivers into the network as positive,
// the same number each, and it covers the loads and the losses.
TEST_F(SampleLoadFlowRenderTest, GenerationHasOneSignOnTheLabelTheSummaryAndTheTable) {
  TRecordedMessageBoxes boxes;
  TNetDiagWin *window = RunLoadFlow();
  ASSERT_NE(window, nullptr);
  ASSERT_EQ(window->ShownStudyType(), stLoadflow);
  const int decimals = window->Network()->ViewingOptions->DecimalPlaces;
  const auto infeeds = StoredRows(tcSynchronousMachine);
  ASSERT_EQ(infeeds.size(), 1u);
  const double stored = infeeds.begin()->second.at("REALVAL1");
  const double generation = SummaryValue("REALVAL9");
  const double load = SummaryValue("REALVAL11");
  const double losses = SummaryValue("REALVAL5");
  EXPECT_GT(generation, 0.72);
  EXPECT_NEAR(generation, load + losses, 1e-4);
  const QString shown = FormatRealTrimmed(decimals, generation);

  const QStringList label = Label(*window, tcSynchronousMachine, infeeds.begin()->first);
  ASSERT_FALSE(label.isEmpty());
  EXPECT_TRUE(label.first().contains(shown)) << label.first().toStdString() << " stored " << stored;
  EXPECT_FALSE(label.first().contains("-" + shown)) << label.first().toStdString();

  QWidget *summary = window->SummaryPanel();
  ASSERT_TRUE(summary->isVisible());
  const QString pgen = GetMessageText(60, 13001, 1);
  QString summaryValue;
  for (int i = 1; auto *name = summary->findChild<QLabel *>(QString("SIDL%1").arg(i)); ++i)
    if (name->text().startsWith(pgen))
      summaryValue = summary->findChild<QLabel *>(QString("SVL%1").arg(i))->text();
  EXPECT_TRUE(summaryValue.startsWith(shown)) << summaryValue.toStdString();

  Main->RunCommand(QStringLiteral("m_6_900"));
  Settle();
  QWidget *results = LoadflowResultsWindow();
  ASSERT_NE(results, nullptr) << BoxTexts(boxes);
  auto *pages = results->findChild<QTabWidget *>(QStringLiteral("PageControl"));
  ASSERT_NE(pages, nullptr);
  // The page shown first, the busbars, holds the stored voltages.
  ASSERT_EQ(pages->tabText(pages->currentIndex()), "Busbars");
  const TqvTableGrid *busGrid = pages->currentWidget()->findChild<TqvTableGrid *>();
  ASSERT_NE(busGrid, nullptr);
  EXPECT_TRUE(busGrid->isVisible());
  const auto busbars = StoredRows(tcBusbar);
  ASSERT_EQ(busGrid->NumberOfRows(), int(busbars.size()));
  const auto names = ElementNames(tcBusbar);
  for (int row = busGrid->FixedRows(); row < busGrid->RowCount(); ++row) {
    const QString name = busGrid->GetCellAsString(0, row);
    const auto named = std::find_if(names.begin(), names.end(), [&](const auto &n) { return n.second == name; });
    ASSERT_NE(named, names.end()) << name.toStdString();
    EXPECT_EQ(busGrid->GetCellAsString(3, row), FormatRealTrimmed(decimals, busbars.at(named->first).at("REALVAL1")));
  }
  EXPECT_TRUE(results->grab().save(RenderFolder() + "/sample-loadflow-table-busbars.png"));

  for (int page = 0; page < pages->count(); ++page)
    if (pages->tabText(page) == "Grid Infeeds")
      pages->setCurrentIndex(page);
  Settle();
  ASSERT_EQ(pages->tabText(pages->currentIndex()), "Grid Infeeds");
  const TqvTableGrid *infeedGrid = pages->currentWidget()->findChild<TqvTableGrid *>();
  ASSERT_NE(infeedGrid, nullptr);
  EXPECT_EQ(infeedGrid->GetCellAsString(4, infeedGrid->FixedRows()), shown);
  EXPECT_TRUE(results->grab().save(RenderFolder() + "/sample-loadflow-table-infeed.png"));
  for (const auto &box : boxes.Requests())
    ADD_FAILURE() << box.Text.toStdString();
}

// On a window as wide and low as a first start gives it, the results leave the diagram readable:
// no result label lies on a busbar, the summary box first shown sits at the bottom of the view
// where it hides nothing of the diagram, and each of its labels is as wide as its whole text.
TEST_F(SampleLoadFlowRenderTest, LabelsAndTheSummaryBoxLeaveTheDiagramClear) {
  TRecordedMessageBoxes boxes;
  TNetDiagWin *window = RunLoadFlow({1000, 420});
  ASSERT_NE(window, nullptr);
  ASSERT_EQ(window->ShownStudyType(), stLoadflow);
  const THotspotCollection &hotspots = window->Hotspots();
  const auto rect = [](const THotspotRec &h) { return QRect(QPoint(h.Left, h.Top), QPoint(h.Right, h.Bottom)); };
  std::vector<THotspotRec> busbars, labels;
  for (int i = 0; i < hotspots.Count(); ++i) {
    const THotspotRec &h = hotspots.GetItem(i);
    if (h.Typecode == tcBusbar && h.Kind == hkSymbol)
      busbars.push_back(h);
    if (h.Kind >= hkResultLabel1 && h.Kind <= hkResultLabel1 + 2)
      labels.push_back(h);
  }
  ASSERT_EQ(busbars.size(), 6u);
  EXPECT_GE(labels.size(), 6u);
  // What a label must leave clear: the busbars, every line drawn from a busbar, the other labels.
  std::vector<std::pair<QRect, QString>> clear;
  for (const THotspotRec &bar : busbars)
    clear.emplace_back(rect(bar), QString("busbar %1").arg(bar.SeqNo));
  window->Network()->DrawRecords->Walk(
      [&clear](TDrawElementRec &rec) {
        for (int k = 0; rec.PointList && k < rec.LineSections; ++k)
          clear.emplace_back(QRect((*rec.PointList)[size_t(k)], (*rec.PointList)[size_t(k + 1)]).normalized(),
                             QString("the line of %1/%2").arg(rec.Typecode).arg(rec.SeqNo));
      },
      true);
  for (const THotspotRec &label : labels)
    clear.emplace_back(rect(label), QString("label %1 of %2/%3").arg(label.Kind).arg(label.Typecode).arg(label.SeqNo));
  for (const THotspotRec &label : labels)
    for (const auto &[area, what] : clear)
      if (area != rect(label))
        EXPECT_FALSE(rect(label).intersects(area))
            << "label " << label.Kind << " of " << label.Typecode << "/" << label.SeqNo << " lies on "
            << what.toStdString();

  QWidget *summary = window->SummaryPanel();
  ASSERT_TRUE(summary->isVisible());
  EXPECT_EQ(summary->y() + summary->height(), window->ClientSize().height()) << "the box sits at the bottom";
  EXPECT_GE(summary->x(), 0);
  EXPECT_LE(summary->x() + summary->width(), window->ClientSize().width());
  const QRect box(window->View().ToDiagram(summary->pos()),
                  window->View().ToDiagram(summary->geometry().bottomRight()));
  for (int i = 0; i < hotspots.Count(); ++i)
    EXPECT_FALSE(box.intersects(rect(hotspots.GetItem(i))))
        << "the box hides " << hotspots.GetItem(i).Typecode << "/" << hotspots.GetItem(i).SeqNo << " kind "
        << hotspots.GetItem(i).Kind;
  int shown = 0;
  for (int i = 1; i <= 20; ++i)
    for (const char *name : {"SIDL", "SVL"})
      if (auto *part = summary->findChild<QLabel *>(QString("%1%2").arg(name).arg(i)); part && part->isVisible()) {
        ++shown;
        EXPECT_GT(part->text().size(), 1) << part->objectName().toStdString();
        EXPECT_GE(part->width(), QFontMetrics(part->font()).horizontalAdvance(part->text()))
            << part->objectName().toStdString() << " cuts \"" << part->text().toStdString() << "\"";
      }
  EXPECT_GT(shown, 0);
  window->FormPaint();
  EXPECT_TRUE(window->grab().save(RenderFolder() + "/sample-loadflow-first-view.png"));
  for (const auto &message : boxes.Requests())
    ADD_FAILURE() << message.Text.toStdString();
}

} // namespace
