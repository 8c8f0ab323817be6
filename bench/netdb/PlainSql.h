#pragma once

#include <QString>
#include <QStringList>

// The plain way of doing a benchmark's work, for its ratio: statements run by SQLite alone
// on a scratch main file with table files attached as a0, a1, ... (each holds its rows in
// table "t"), in one transaction. Returns the milliseconds they took.
double PlainSqlMilliseconds(const QString &scratchFile, const QStringList &attached, const QStringList &statements);

// CPU time of the whole process (every thread) so far, in milliseconds: a save runs on its own
// thread, so the benchmark's own CPU column leaves it out.
double ProcessCpuMilliseconds();
