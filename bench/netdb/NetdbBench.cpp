// The network database layer's benchmarks: loading a network state into the working
// database and saving it back, each on a generated network database. The load form is a
// dialog, so the program runs with an application object on the offscreen platform.
#include "bench/support/BenchMain.h"
#include "bench/netdb/PlainSql.h"
#include "foundation/KavroFolders.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdexcept>
#include <sys/resource.h>

double PlainSqlMilliseconds(const QString &scratchFile, const QStringList &attached, const QStringList &statements) {
  QFile::remove(scratchFile);
  sqlite3 *db = nullptr;
  sqlite3_open(scratchFile.toUtf8().constData(), &db);
  QStringList all;
  for (int i = 0; i < attached.size(); ++i)
    all << QStringLiteral("ATTACH DATABASE '%1' AS a%2").arg(attached[i]).arg(i);
  QElapsedTimer timer;
  const auto run = [db](const QString &sql) {
    char *error = nullptr;
    if (sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &error) != SQLITE_OK) {
      const std::string text = error ? error : "SQLite error";
      sqlite3_free(error);
      throw std::runtime_error(text + " in " + sql.toStdString());
    }
  };
  try {
    for (const QString &sql : all)
      run(sql);
    timer.start();
    run(QStringLiteral("BEGIN"));
    for (const QString &sql : statements)
      run(sql);
    run(QStringLiteral("COMMIT"));
  } catch (...) {
    sqlite3_close(db);
    throw;
  }
  const double ms = double(timer.nsecsElapsed()) / 1e6;
  sqlite3_close(db);
  QFile::remove(scratchFile);
  return ms;
}

double ProcessCpuMilliseconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto ms = [](const timeval &t) { return double(t.tv_sec) * 1e3 + double(t.tv_usec) / 1e3; };
  return ms(usage.ru_utime) + ms(usage.ru_stime);
}

int main(int argc, char **argv) { return RunKavroBenchmarks(argc, argv); }
