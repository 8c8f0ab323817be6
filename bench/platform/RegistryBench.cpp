// Costs of the registry layer: reading and writing a hive's text, reading values of an
// open key, and saving a group of changed values (a whole file written and synced).
#include "platform/registry/Hive.h"
#include "platform/registry/Registry.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// A hive the size of a user's settings many times over: keys of mixed values.
TRegKeyNode MakeTree(int keys, int valuesPerKey) {
  TRegKeyNode root;
  for (int k = 0; k < keys; ++k) {
    TRegKeyNode *key = root.SubKey("SOFTWARE")->SubKey("Company")->SubKey(QStringLiteral("Key %1").arg(k));
    for (int v = 0; v < valuesPerKey; ++v) {
      TRegValue value;
      value.Name = QStringLiteral("Value %1").arg(v);
      value.Type = v % 2 ? TRegDataType::Integer : TRegDataType::String;
      value.Int = v * 1000;
      value.Text = QStringLiteral("C:\\Some Folder\\file %1.db").arg(v);
      key->Values.push_back(value);
    }
  }
  return root;
}

void BM_HiveWrite(benchmark::State &state) {
  const TRegKeyNode root = MakeTree(static_cast<int>(state.range(0)), 50);
  for (auto _ : state)
    benchmark::DoNotOptimize(HiveFormat::Write(root));
}
BENCHMARK(BM_HiveWrite)->Arg(10)->Arg(100);

void BM_HiveRead(benchmark::State &state) {
  const QByteArray text = HiveFormat::Write(MakeTree(static_cast<int>(state.range(0)), 50));
  for (auto _ : state)
    benchmark::DoNotOptimize(HiveFormat::Read(text, "bench"));
  state.SetBytesProcessed(state.iterations() * text.size());
}
BENCHMARK(BM_HiveRead)->Arg(10)->Arg(100);

class TRegistryBench : public benchmark::Fixture {
public:
  void SetUp(const benchmark::State &) override {
    FDir = std::make_unique<QTemporaryDir>();
    TRegistry::ConfigureHive(TRegistryRoot::CurrentUser, FDir->filePath("user.hive"));
    TRegistry reg;
    reg.OpenKey("SOFTWARE\\Company\\Options", true);
    for (int v = 0; v < 100; ++v)
      reg.WriteInteger(QStringLiteral("Value %1").arg(v), v);
  }
  void TearDown(const benchmark::State &) override { FDir.reset(); }

private:
  std::unique_ptr<QTemporaryDir> FDir;
};

BENCHMARK_F(TRegistryBench, ReadHundredValues)(benchmark::State &state) {
  for (auto _ : state) {
    TRegistry reg;
    reg.OpenKey("SOFTWARE\\Company\\Options", false);
    int sum = 0;
    for (int v = 0; v < 100; ++v)
      sum += reg.ReadInteger(QStringLiteral("Value %1").arg(v));
    benchmark::DoNotOptimize(sum);
  }
}

BENCHMARK_F(TRegistryBench, SaveHundredValues)(benchmark::State &state) {
  int round = 0;
  for (auto _ : state) {
    TRegistry reg;
    reg.OpenKey("SOFTWARE\\Company\\Options", false);
    for (int v = 0; v < 100; ++v)
      reg.WriteInteger(QStringLiteral("Value %1").arg(v), v + round);
    reg.CloseKey();
    ++round;
  }
}

} // namespace

BENCHMARK_MAIN();
