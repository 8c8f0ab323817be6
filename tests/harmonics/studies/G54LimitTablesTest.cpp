// The limit tables' text source and the tables the build writes from it: a voltage table is
// its THD and orders 2 to 50, a current table orders 2 to 50, table 12 with its 22 kV column.
#include "harmonics/studies/G54LimitTables.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Table n with limit(order) in its rows; order 1 stands for the THD of a voltage table.
QString SourceTable(int id, bool voltage, const std::function<QString(int)> &limits) {
  QString text = QStringLiteral("TABLE\t%1\tTable %1\n").arg(id);
  if (voltage)
    text += QStringLiteral("THD\t") + limits(1) + QLatin1Char('\n');
  for (int h = 2; h <= 50; ++h)
    text += QString::number(h) + QLatin1Char('\t') + limits(h) + QLatin1Char('\n');
  return text;
}

QString Written(const QTemporaryDir &dir, const QString &text) {
  const QString path = dir.filePath(QStringLiteral("g54limits.txt"));
  QFile file(path);
  EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(text.toUtf8());
  return path;
}

} // namespace

TEST(G54LimitTablesTest, BuiltFromTheSourceAndReadBackInOrder) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString source =
      QStringLiteral("# planning levels\n") +
      SourceTable(3, true, [](int h) { return h == 1 ? QStringLiteral("4.0") : QString::number(h / 10.0); }) +
      SourceTable(12, false, [](int h) { return QString::number(h) + QLatin1Char('\t') + QString::number(2 * h); });
  WriteG54LimitTables(Written(dir, source), dir.path());

  const std::vector<TG54LimitRow> voltage = ReadG54LimitTable(dir.path(), 3);
  ASSERT_EQ(voltage.size(), 50u);
  EXPECT_EQ(voltage[0].OrderMagnitude, "THD");
  EXPECT_DOUBLE_EQ(voltage[0].Limit1, 4.0);
  for (int h = 2; h <= 50; ++h) {
    EXPECT_EQ(voltage[h - 1].OrderMagnitude, QString::number(h));
    EXPECT_DOUBLE_EQ(voltage[h - 1].Limit1, h / 10.0) << h;
  }
  const std::vector<TG54LimitRow> current = ReadG54LimitTable(dir.path(), 12);
  ASSERT_EQ(current.size(), 49u);
  EXPECT_EQ(current.front().OrderMagnitude, "2");
  EXPECT_DOUBLE_EQ(current.back().Limit1, 50);
  EXPECT_DOUBLE_EQ(current.back().Limit2, 100) << "the 22 kV column";
  EXPECT_THROW(ReadG54LimitTable(dir.path(), 7), EG54LimitTables) << "a table the source does not hold";

  // A source without tables leaves the folder without limit tables, not with empty ones that
  // an installation would keep once the rows are entered.
  WriteG54LimitTables(Written(dir, QStringLiteral("# nothing entered yet\n")), dir.path());
  try {
    ReadG54LimitTable(dir.path(), 3);
    FAIL() << "the tables are still there";
  } catch (const EG54LimitTables &e) {
    EXPECT_EQ(e.Message(), "Unable to locate table header record");
  }
}

TEST(G54LimitTablesTest, RefusesAnIncompleteOrMisplacedSource) {
  const auto limits = [](int) { return QStringLiteral("1.0"); };
  const QString voltage = SourceTable(2, true, limits);
  QString thirdBeforeSecond = voltage;
  thirdBeforeSecond.replace(QStringLiteral("\n2\t1.0\n3\t1.0\n"), QStringLiteral("\n3\t1.0\n2\t1.0\n"));
  QString withoutThd = voltage;
  withoutThd.remove(QStringLiteral("THD\t1.0\n"));
  QString negative = voltage;
  negative.replace(QStringLiteral("\n7\t1.0\n"), QStringLiteral("\n7\t-0.5\n"));
  const struct {
    const char *Case;
    QString Source;
    const char *Says;
  } cases[] = {
      {"an identity of no limit table", SourceTable(6, true, limits), "line 1: \"6\" is not a limit table's identity"},
      {"a table given twice", voltage + voltage, "line 52: table 2 is given twice"},
      {"a row before its table", QStringLiteral("THD\t1.0\n") + voltage, "line 1: a row before its TABLE line"},
      {"orders out of their places", thirdBeforeSecond, "line 3: table 2: \"3\" where the row of 2 belongs"},
      {"a voltage table without its THD", withoutThd, "line 2: table 2: \"2\" where the row of THD belongs"},
      {"a row past order 50", voltage + QStringLiteral("51\t1.0\n"), "\"51\" where the row of no further order belongs"},
      {"a table cut short", voltage.left(voltage.indexOf(QStringLiteral("50\t"))) + SourceTable(3, true, limits),
       "table 2 has 49 rows, 50 expected"},
      {"the last table cut short", voltage.left(voltage.indexOf(QStringLiteral("50\t"))), "table 2 has 49 rows"},
      {"a negative limit", negative, "line 8: \"-0.5\" is not a limit"},
      {"table 12 without its 22 kV column", SourceTable(12, false, limits), "limits below and at 22 kV expected"},
      {"a second column where there is none", SourceTable(7, false, [](int) { return QStringLiteral("1\t2"); }),
       "line 2: the order, a tab and the limit expected"},
  };
  for (const auto &c : cases) {
    try {
      ParseG54LimitSource(c.Source);
      ADD_FAILURE() << c.Case << ": accepted";
    } catch (const EG54LimitTables &e) {
      EXPECT_TRUE(e.Message().contains(QLatin1String(c.Says))) << c.Case << ": " << e.Message().toStdString();
    }
  }
}
