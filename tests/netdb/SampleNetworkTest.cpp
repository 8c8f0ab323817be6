#include "netdb/SampleNetwork.h"

#include "platform/tables/Database.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QtEndian>

namespace {

class SampleNetworkTest : public TempEnvTest {
protected:
  QString Output() const { return Root() + "/out"; }
  QString Source() const { return Root() + "/sample.txt"; }
  // Writes the text with "|" standing for the tabs, so that the cases read as the columns do.
  void WriteSource(const QString &text) const {
    QFile file(Source());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QString(text).replace(QLatin1Char('|'), QLatin1Char('\t')).toUtf8());
  }
  QStringList Written() const { return QDir(Output()).entryList({"*.DB"}, QDir::Files, QDir::Name); }
};

const QString SmallSample = "# a comment\n"
                            "Database|Grid\n"
                            "Library|Lib\n"
                            "\n"
                            "[NT]\n"
                            "NETID|RECTYPE|NAME|BASE\n"
                            "1|1|Eastfield|100\n"
                            "[GR]\n"
                            "NETID|TYPECODE|SEQNO|LINESECTIONS|LINEARRAY|ID_SHOWN\n"
                            "1|2|1|1|200 120 200 -320|1\n"
                            "[ED]\n"
                            "NETID|TYPECODE|SEQNO|ELEMENT_NAME|REALVAL1|REALVAL2\n"
                            "1|1|1|PRIMARY|11|\n"
                            "[KT]\n"
                            "KEYID|TYPECODE|KEYNAME\n"
                            "1|2|OHL100\n"
                            "[LD]\n"
                            "KEYID|RECNUMBER|EXTRADATA1\n"
                            "1|1|2 0.5 -1e2 3*7\n";

} // namespace

TEST_F(SampleNetworkTest, WritesEveryTableWithKeysNullsAndPointLists) {
  WriteSource(SmallSample);
  WriteSampleNetwork(Source(), Output());
  EXPECT_EQ(Written(), QStringList({"Grid_ED.DB", "Grid_ER.DB", "Grid_GR.DB", "Grid_NT.DB", "Grid_SR.DB",
                                    "Grid_SS.DB", "Grid_TX.DB", "Grid_VO.DB", "Lib_KT.DB", "Lib_LD.DB"}));
  const TDatabase db(Output());
  TTable graphics(db, "Grid_GR.DB");
  graphics.Open();
  ASSERT_EQ(graphics.RecordCount(), 1);
  // Key columns not given are 0; the points are 32-bit little-endian x, y pairs.
  EXPECT_EQ(graphics.FieldByName("PHASE").AsInteger(), 0);
  EXPECT_EQ(graphics.FieldByName("RECTYPE").AsInteger(), 0);
  EXPECT_TRUE(graphics.FieldByName("ID_SHOWN").AsBoolean());
  const QByteArray points = graphics.FieldByName("LINEARRAY").AsBytes();
  ASSERT_EQ(points.size(), 16);
  EXPECT_EQ(qFromLittleEndian<qint32>(points.constData() + 4), 120);
  EXPECT_EQ(qFromLittleEndian<qint32>(points.constData() + 12), -320);
  TTable elements(db, "Grid_ED.DB");
  elements.Open();
  EXPECT_EQ(elements.FieldByName("ELEMENT_NAME").AsString(), "PRIMARY");
  EXPECT_DOUBLE_EQ(elements.FieldByName("REALVAL1").AsFloat(), 11.0);
  EXPECT_TRUE(elements.FieldByName("REALVAL2").IsNull());
  EXPECT_TRUE(elements.FieldByName("INTVAL1").IsNull());
  TTable keys(db, "Lib_KT.DB");
  keys.Open();
  EXPECT_EQ(keys.FieldByName("KEYNAME").AsString(), "OHL100");
  // A blob's items: integers, reals with a point or an exponent as singles, n*item repeated.
  TTable data(db, "Lib_LD.DB");
  data.Open();
  const QByteArray curve = data.FieldByName("EXTRADATA1").AsBytes();
  ASSERT_EQ(curve.size(), 24);
  EXPECT_EQ(qFromLittleEndian<qint32>(curve.constData()), 2);
  EXPECT_EQ(qFromLittleEndian<float>(curve.constData() + 4), 0.5f);
  EXPECT_EQ(qFromLittleEndian<float>(curve.constData() + 8), -100.0f);
  for (int at : {12, 16, 20})
    EXPECT_EQ(qFromLittleEndian<qint32>(curve.constData() + at), 7) << at;
}

// A line the build cannot read stops it with the file and line named, and leaves no half-written
// table behind.
TEST_F(SampleNetworkTest, DamagedLineIsNamedAndLeavesNoTables) {
  const struct {
    const char *Name;
    QString Text;
    int Line;
    const char *Says;
  } cases[] = {
      {"not a number", "Database|Grid\n[ED]\nNETID|SEQNO|REALVAL1\n1|1|11 kV\n", 4, "REALVAL1 \"11 kV\" is not a value"},
      {"unknown column", "Database|Grid\n[ED]\nNETID|SEQNO|VOLTAGE\n", 3, "no column \"VOLTAGE\""},
      {"missing value", "Database|Grid\n[ED]\nNETID|SEQNO|REALVAL1\n1|1\n", 4, "2 values where Grid_ED.DB has 3"},
      {"unknown table", "Database|Grid\n[XX]\n", 2, "[XX] is not a table"},
      {"row outside a section", "Database|Grid\n1|1|1\n", 2, "before any [table]"},
      {"no database named", "[NT]\nNETID\n", 1, "before any \"Database\" line"},
      {"name too long", "Database|Grid\n[ED]\nNETID|SEQNO|ELEMENT_NAME\n1|1|SUBSTATION A 11\n", 4,
       "longer than its 12 characters"},
      {"same key twice", "Database|Grid\n[ED]\nNETID|SEQNO\n1|1\n\n1|1\n", 6, "cannot be written"},
      {"section twice", "Database|Grid\n[ED]\nNETID\n[ED]\n", 4, "given twice"},
      {"not a flag", "Database|Grid\n[GR]\nNETID|ID_SHOWN\n1|yes\n", 4, "ID_SHOWN \"yes\""},
      {"not a point list", "Database|Grid\n[GR]\nNETID|LINEARRAY\n1|200,120\n", 4, "LINEARRAY \"200,120\""},
      {"no repeat", "Database|Grid\n[GR]\nNETID|LINEARRAY\n1|0*5\n", 4, "LINEARRAY \"0*5\""},
      {"not a real", "Database|Grid\n[GR]\nNETID|LINEARRAY\n1|2*1.5.0\n", 4, "LINEARRAY \"2*1.5.0\""},
  };
  for (const auto &c : cases) {
    QDir(Output()).removeRecursively();
    WriteSource(c.Text);
    try {
      WriteSampleNetwork(Source(), Output());
      ADD_FAILURE() << c.Name << ": no error";
    } catch (const ESampleNetwork &e) {
      const QString text = MessageOf(e);
      EXPECT_TRUE(text.startsWith(Source() + QStringLiteral(":%1: ").arg(c.Line))) << c.Name << ": " << e.what();
      EXPECT_TRUE(text.contains(QLatin1String(c.Says))) << c.Name << ": " << e.what();
    }
    EXPECT_TRUE(Written().isEmpty()) << c.Name << ": " << Written().join(' ').toStdString();
  }
}

TEST_F(SampleNetworkTest, MissingSourceIsAnError) {
  EXPECT_THROW(WriteSampleNetwork(Root() + "/none.txt", Output()), ESampleNetwork);
}
