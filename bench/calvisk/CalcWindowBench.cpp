// Costs of the calculation window with the long listing of a failing run: 100,000 (and
// 250,000, to show the growth) messages put through the engines' entry point into the shown
// window, which follows the last line while they come, then the events of the run given back
// (the last line painted) and the list scrolled to its top and bottom again, each painted.
// The plain way beside it: the same texts converted and appended to a QStringList.
// Then a run's progress: the bar of 20,000 element steps moved once per element through the
// entry point, beside the plain way of the same moves on a bar painted at each one.
#include "bench/support/BenchMain.h"
#include "components/calvisk/CalcWindow.h"
#include "components/calvisk/Calvisk.h"

#include <QApplication>
#include <QListView>
#include <QProgressBar>
#include <QStringList>
#include <QWidget>
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

namespace {

std::vector<QByteArray> RunMessages(int count) {
  std::vector<QByteArray> texts;
  texts.reserve(size_t(count));
  for (int i = 1; i <= count; ++i)
    texts.push_back("ERROR - Element Busbar " + QByteArray::number(i) + " is not connected to a source");
  return texts;
}

template <typename TWork> double CalcBenchMs(TWork work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void BM_MessagesAppendedAndScrolled(benchmark::State &state) {
  const std::vector<QByteArray> texts = RunMessages(int(state.range(0)));
  for (auto _ : state) {
    ShowCalcWindow();
    TCalcWindow::Instance().Widget()->resize(480, 320);
    const double appendMs = CalcBenchMs([&] {
      for (const QByteArray &text : texts)
        PutMessage(text.constData());
      QApplication::processEvents();
    });
    auto *list = TCalcWindow::Instance().Widget()->findChild<QListView *>("List_Messages");
    const double scrollMs = CalcBenchMs([&] {
      list->scrollToTop();
      list->repaint();
      list->scrollToBottom();
      list->repaint();
    });
    state.counters["append_ms"] = appendMs;
    state.counters["scroll_ms"] = scrollMs;
    state.counters["total_ms"] = appendMs + scrollMs;
    state.counters["listed"] = list->model()->rowCount();
    state.counters["plain_ms"] = CalcBenchMs([&] {
      QStringList plain;
      for (const QByteArray &text : texts)
        plain << QString::fromLatin1(text);
      benchmark::DoNotOptimize(plain.size());
    });
    const unsigned char enabled = 1;
    EnableCloseButton(&enabled);
    CloseCalcWindow();
    TCalcWindow::Instance().ClearCallLog();
  }
}
BENCHMARK(BM_MessagesAppendedAndScrolled)->Arg(10000)->Arg(100000)->Arg(250000)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_ProgressMovedPerElement(benchmark::State &state) {
  const int steps = int(state.range(0));
  for (auto _ : state) {
    ShowCalcWindow();
    ShowProgressBar(&steps, "Loading data...");
    QApplication::processEvents();
    const double movedMs = CalcBenchMs([&] {
      for (int position = 1; position <= steps; ++position)
        MoveProgressBar(&position);
    });
    auto *bar = TCalcWindow::Instance().Widget()->findChild<QProgressBar *>("ProgressBar");
    bar->setValue(0);
    state.counters["moved_ms"] = movedMs;
    state.counters["plain_repaint_each_ms"] = CalcBenchMs([&] {
      for (int position = 1; position <= steps; ++position) {
        bar->setValue(position);
        bar->repaint();
      }
    });
    HideProgressBar();
    const unsigned char enabled = 1;
    EnableCloseButton(&enabled);
    CloseCalcWindow();
    TCalcWindow::Instance().ClearCallLog();
  }
}
BENCHMARK(BM_ProgressMovedPerElement)->Arg(20000)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) { return RunKavroBenchmarks(argc, argv); }
