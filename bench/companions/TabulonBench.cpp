// Costs of a load-flow lines table of 20,000 branches, each written on two rows (its two
// ends), every phase timed on its own:
// - fill: every branch's result object written through the results control (keys evaluated
//   on the object, cells set through the grid), the table recoloured once at the end of the
//   batch; beside the plain way: the same texts formatted into a vector of strings (plain_ms);
// - order: the rows grouped by element and the groups sorted by name, then recoloured;
//   beside sorting the plain rows' indexes by name (plain_ms);
// - recolour: banding and four highlighting rules (a band of two on P, one on Q, one on
//   loading) over the whole table; beside the plain loop that compares the same values held
//   as doubles (plain_ms).
#include "bench/support/BenchMain.h"
#include "companions/tabulon/ResultDefinition.h"
#include "companions/tabulon/ResultsControl.h"
#include "components/FormStatePersist.h"
#include "foundation/KavroFolders.h"
#include "foundation/Utils.h"
#include "office/core/qvRegistry.h"
#include "office/qvTableGrid.h"
#include "tests/support/ProductKey.h"
#include "tests/support/TabulonLayoutFile.h"
#include "tests/support/TabulonResults.h"

#include <QTabWidget>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <numeric>

namespace {

constexpr int TabulonBenchBranches = 20000;

double TabulonBenchWallMs(const std::function<void()> &AWork) {
  const auto start = std::chrono::steady_clock::now();
  AWork();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Names in an order the sort has to change: a scattered permutation of the branch numbers.
int TabulonBenchBranchNumber(int AIndex) { return int((long(AIndex) * 7919) % TabulonBenchBranches); }

std::unique_ptr<TBranchTestResult> TabulonBenchBranch(int AIndex) {
  const int n = TabulonBenchBranchNumber(AIndex);
  auto branch = std::make_unique<TBranchTestResult>(QStringLiteral("Line%1").arg(n), 2, AIndex + 1,
                                                    QStringLiteral("Bus%1").arg(n), QStringLiteral("Bus%1").arg(n + 1));
  branch->End1->P = 0.37 * (n % 100);
  branch->End1->Q = 0.11 * (n % 37);
  branch->End2->P = -branch->End1->P * 0.99;
  branch->End2->Q = -branch->End1->Q * 0.98;
  branch->Loading = n % 130;
  return branch;
}

// The results window's parts: its form with the settings, the page control, the layout and
// the control.
struct TTabulonBenchWindow {
  QWidget Form;
  TFormStatePersist *Persist;
  QTabWidget *Pages;
  std::unique_ptr<TTestResultsLayout> Layout;
  std::unique_ptr<TResultsControl> Control;

  TTabulonBenchWindow() {
    Form.setObjectName(QStringLiteral("Frm_TabulonBench"));
    Persist = new TFormStatePersist(&Form);
    Persist->AutoSaveRestore = false;
    Persist->Loaded();
    Pages = new QTabWidget(&Form);
    Layout = TResultsLayout::Create<TTestResultsLayout>(Persist, QStringLiteral("LF"));
    Control = std::make_unique<TResultsControl>(Pages, nullptr);
  }
  ~TTabulonBenchWindow() {
    Layout->LineResultDefinition()->ResetThresholds();
    Control.reset();
    Layout.reset();
  }
  TResultDefinition &Lines() const { return *Layout->LineResultDefinition(); }
  void Fill() {
    Control->BeginUpdate();
    for (int i = 0; i < TabulonBenchBranches; ++i)
      Control->AddResult(&Lines(), TabulonBenchBranch(i), 0);
    Control->EndUpdate();
  }
  void AddRules() {
    Lines().AddThresholdToList("P", "Active power", "Greater Than", 5, clRed);
    Lines().AddThresholdToList("P", "Active power", "Less Than", 20, clRed);
    Lines().AddThresholdToList("Q", "Reactive power", "Greater Than", 3, clYellow);
    Lines().AddThresholdToList("Loading", "Loading", "Greater Than", 100, clLime);
  }
};

// The same rows as plain texts: seven columns, two rows per branch.
std::vector<QString> TabulonBenchPlainRows() {
  std::vector<QString> texts;
  texts.reserve(std::size_t(TabulonBenchBranches) * 14);
  for (int i = 0; i < TabulonBenchBranches; ++i) {
    const std::unique_ptr<TBranchTestResult> b = TabulonBenchBranch(i);
    texts.insert(texts.end(),
                 {b->ID, QString::number(b->TypeCode), QString::number(b->SeqNum), b->End1->BusID,
                  FormatRealTrimmed(3, b->End1->P), FormatRealTrimmed(3, b->End1->Q), FormatRealTrimmed(3, b->Loading),
                  QString(), QString::number(b->TypeCode), QString::number(b->SeqNum), b->End2->BusID,
                  FormatRealTrimmed(3, b->End2->P), FormatRealTrimmed(3, b->End2->Q), QString()});
  }
  return texts;
}

void BM_Fill(benchmark::State &state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto window = std::make_unique<TTabulonBenchWindow>();
    state.ResumeTiming();
    window->Fill();
    state.PauseTiming();
    window.reset();
    state.ResumeTiming();
  }
  state.counters["plain_ms"] = TabulonBenchWallMs([] { benchmark::DoNotOptimize(TabulonBenchPlainRows()); });
}
BENCHMARK(BM_Fill)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Order(benchmark::State &state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto window = std::make_unique<TTabulonBenchWindow>();
    window->Fill();
    state.ResumeTiming();
    window->Control->OrderTableGrid(&window->Lines());
    state.PauseTiming();
    window.reset();
    state.ResumeTiming();
  }
  const std::vector<QString> texts = TabulonBenchPlainRows();
  state.counters["plain_ms"] = TabulonBenchWallMs([&] {
    std::vector<int> order(TabulonBenchBranches);
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return texts[std::size_t(a) * 14] < texts[std::size_t(b) * 14]; });
    std::vector<QString> sorted;
    sorted.reserve(texts.size());
    for (int i : order)
      sorted.insert(sorted.end(), texts.begin() + i * 14, texts.begin() + (i + 1) * 14);
    benchmark::DoNotOptimize(sorted);
  });
}
BENCHMARK(BM_Order)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_RecolourFourRules(benchmark::State &state) {
  TTabulonBenchWindow window;
  window.Fill();
  window.AddRules();
  for (auto _ : state)
    window.Lines().RefreshColours();
  std::vector<double> p, q, loading;
  for (int i = 0; i < TabulonBenchBranches; ++i) {
    const std::unique_ptr<TBranchTestResult> b = TabulonBenchBranch(i);
    p.insert(p.end(), {b->End1->P, b->End2->P});
    q.insert(q.end(), {b->End1->Q, b->End2->Q});
    loading.push_back(b->Loading);
  }
  state.counters["plain_ms"] = TabulonBenchWallMs([&] {
    std::vector<int> colours(p.size() * 7, 0);
    for (std::size_t r = 0; r < p.size(); ++r) {
      colours[r * 7 + 4] = p[r] > 5 && p[r] < 20 ? clRed : 1;
      colours[r * 7 + 5] = q[r] > 3 ? clYellow : 1;
    }
    for (std::size_t r = 0; r < loading.size(); ++r)
      colours[r * 14 + 6] = loading[r] > 100 ? clLime : 1;
    benchmark::DoNotOptimize(colours);
  });
}
BENCHMARK(BM_RecolourFourRules)->Unit(benchmark::kMillisecond)->Iterations(3);

QTemporaryDir *TabulonBenchFolder = nullptr;

void TabulonBenchInstall() {
  const QString install = TabulonBenchFolder->path() + QStringLiteral("/install/");
  TqvRegistry reg(pkLocalMachine, raAll);
  reg.SetCurSubKey(ProductKey);
  reg.WriteString(QStringLiteral("Main Directory"), install);
  WriteTabulonTestTemplates(install + QStringLiteral("Template/Tabulon/Loadflow/"));
}

} // namespace

// The installation, its settings and its work files live in a folder of the run's own.
int main(int argc, char **argv) {
  QTemporaryDir folder;
  TabulonBenchFolder = &folder;
  const Folders::TNames names = KavroFolderNames();
  qputenv(names.DataVariable, (folder.path() + "/data").toLocal8Bit());
  qputenv(names.ConfigVariable, (folder.path() + "/config").toLocal8Bit());
  qputenv(names.WorkVariable, (folder.path() + "/work").toLocal8Bit());
  return RunKavroBenchmarks(argc, argv, &TabulonBenchInstall);
}
