#include "interchange/export/NetExportToFile.h"

#include "interchange/export/XmlConverters.h"
#include "interchange/export/qvDomDocument.h"
#include "tests/support/DxfAudit.h"
#include "tests/support/ExportElementNetwork.h"
#include "tests/support/RecordedMessageBoxes.h"
#include "tests/support/SourcePaths.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace {

QByteArray ReadBytes(const QString &path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A network of two busbars joined by a cable and a line, with a text and the cable's key,
// exported with the style sheets of the source tree into a folder "out".
class NetExportToFileTest : public ExportElementNetworkTest {
protected:
  void SetUp() override {
    ExportElementNetworkTest::SetUp();
    for (const QString &sheet : {"network_svg_direct.xsl", "network_data_file.xsl"})
      QFile::copy(QString(sourcepaths::ExportStyleSheets()) + "/" + sheet, Root() + "/templates/" + sheet);
    QDir().mkpath(Out());
    CableLibrary();
    Busbar(1, "B1", {});
    Busbar(2, "B2", {});
    Branch(3, 1, "C1", {{"LIBKEY1", "CAB6"}, {"KEY1LIB", 1}, {"KEY1CODE", Code(6)}});
    Branch(2, 1, "L1", {});
    Text(1, {{"TEXT", "Main board"}, {"XCOORD", 200}, {"YCOORD", 20}});
    SetExportCompleteWindow([this](const QString &file) { Completed << file; });
  }
  void TearDown() override {
    SetExportCompleteWindow({});
    ExportElementNetworkTest::TearDown();
  }
  QString Out() const { return Root() + "/out"; }
  bool Export(const QString &name, bool tableInfo = false) {
    TNetExportOptions options;
    options.ShowComplete = true;
    options.IncludeTableInfo = tableInfo;
    return ExportNetworkToFile(Net, 0, "Nets", DbFolder(), Out() + "/" + name, nullptr, nullptr, options);
  }
  QStringList Files() const { return QDir(Out()).entryList(QDir::Files, QDir::Name); }
  void SetNetworkName(const QString &name) {
    TTable nt(Db(), "Nets_NT.DB");
    nt.Open();
    ASSERT_TRUE(nt.FindKey({Net, 0, 1}));
    nt.Edit();
    nt.FieldByName("NAME").SetAsString(name);
    nt.Post();
  }
  QStringList Completed;
  TRecordedMessageBoxes Boxes;
};

TEST_F(NetExportToFileTest, DataFilesWithTheirLibraryFiles) {
  ASSERT_TRUE(Export("net.csv"));
  ASSERT_TRUE(Export("net.xml"));
  EXPECT_EQ(Files(), QStringList({"net.csv", "net.xml", "net_lib.csv", "net_lib.xml"}));
  EXPECT_TRUE(ReadBytes(Out() + "/net_lib.csv").contains("\"Cable\",\"CAB6\""));
  EXPECT_TRUE(ReadBytes(Out() + "/net.xml").contains("<libfile>net_lib.xml</libfile>"));
  EXPECT_EQ(Completed, QStringList({Out() + "/net.csv", Out() + "/net.xml"}));
  const QString xmllint = QStandardPaths::findExecutable("xmllint");
  if (xmllint.isEmpty())
    GTEST_SKIP() << "xmllint is not installed";
  for (const QString &file : {"net.xml", "net_lib.xml"})
    EXPECT_EQ(QProcess::execute(xmllint, {"--noout", Out() + "/" + file}), 0) << qPrintable(file);
}

TEST_F(NetExportToFileTest, JsonLeavesTheJsonPairAndNamesItsLibrary) {
  // A network named like the library's XML keeps its name.
  SetNetworkName("net_lib.xml");
  ASSERT_TRUE(Export("net.json"));
  EXPECT_EQ(Files(), QStringList({"net.json", "net_lib.json"}));
  QJsonParseError error;
  const QJsonDocument network = QJsonDocument::fromJson(ReadBytes(Out() + "/net.json"), &error);
  ASSERT_EQ(error.error, QJsonParseError::NoError) << qPrintable(error.errorString());
  const QJsonObject header = network["network_data_file"]["header_record"].toObject();
  EXPECT_EQ(header["libfile"].toString(), "net_lib.json");
  EXPECT_EQ(header["netname"].toString(), "net_lib.xml");
  // Two busbars are an array in document order.
  EXPECT_EQ(network["network_data_file"]["element_data_record"]["busbar"][1]["id"].toString(), "B2");
  const QJsonDocument library = QJsonDocument::fromJson(ReadBytes(Out() + "/net_lib.json"), &error);
  ASSERT_EQ(error.error, QJsonParseError::NoError);
  EXPECT_EQ(library["library_data_file"]["library_data_record"]["cable"]["keyname"].toString(), "CAB6");
}

TEST_F(NetExportToFileTest, DxfLeavesTheLibraryXmlAndTheUsersXml) {
  QFile own(Out() + "/net.xml");
  ASSERT_TRUE(own.open(QIODevice::WriteOnly));
  own.write("mine");
  own.close();
  ASSERT_TRUE(Export("net.dxf"));
  EXPECT_EQ(Files(), QStringList({"net.dxf", "net.xml", "net_lib.xml"}));
  EXPECT_EQ(ReadBytes(Out() + "/net.xml"), "mine");
  const QByteArray dxf = ReadBytes(Out() + "/net.dxf");
  EXPECT_TRUE(dxf.contains("AC1009") && dxf.endsWith("EOF\r\n"));
  // The busbars' boxes (4 lines each), the cable and the line: 10 lines.
  EXPECT_EQ(dxf.count("\r\nLINE\r\n"), 10) << dxf.constData();
  EXPECT_TRUE(dxf.contains("\r\nMain board\r\n"));
  const std::optional<bool> audit = DxfAuditPasses(Out() + "/net.dxf");
  if (!audit)
    GTEST_SKIP() << "ezdxf is not installed";
  EXPECT_TRUE(*audit);
}

TEST_F(NetExportToFileTest, SvgAndHtmlAloneWithAByteOrderMark) {
  ASSERT_TRUE(Export("net.svg", true));
  ASSERT_TRUE(Export("NET.HTM", true));
  EXPECT_EQ(Files(), QStringList({"NET.HTM", "net.svg"}));
  const QByteArray svg = ReadBytes(Out() + "/net.svg");
  EXPECT_TRUE(svg.startsWith("\xEF\xBB\xBF")) << svg.left(40).constData();
  EXPECT_TRUE(svg.contains("<svg") && svg.contains("Main board") && svg.contains("points=\"120,60 120,120\""))
      << svg.constData();
  // The cable's tooltip has its busbars by the key of identifiers and its key's description
  // from the library file.
  EXPECT_TRUE(svg.contains("C1: B1 - B2 (CAB6: Copper)")) << svg.constData();
  const QByteArray htm = ReadBytes(Out() + "/NET.HTM");
  EXPECT_TRUE(htm.startsWith("\xEF\xBB\xBF") && htm.contains("<td>CAB6</td>") && htm.contains("<td>Copper</td>"))
      << htm.constData();
  const QString xmllint = QStandardPaths::findExecutable("xmllint");
  if (!xmllint.isEmpty())
    EXPECT_EQ(QProcess::execute(xmllint, {"--noout", Out() + "/net.svg"}), 0);
}

TEST_F(NetExportToFileTest, AFailedConversionReachesTheCallerWithoutCompletion) {
  EXPECT_THROW(ExportNetworkToFile(Net, 0, "Nets", DbFolder(), Root() + "/nowhere/net.json", nullptr, nullptr,
                                   {true, true, true, true, false}),
               EXmlConverter);
  EXPECT_TRUE(Completed.isEmpty());
  // A style sheet that does not parse is told to the user and is no success.
  QFile::remove(Root() + "/templates/network_svg_direct.xsl");
  QFile broken(Root() + "/templates/network_svg_direct.xsl");
  ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
  broken.write("<xsl:stylesheet");
  broken.close();
  EXPECT_FALSE(Export("net.svg", true));
  ASSERT_EQ(Boxes.Texts().size(), 1u);
  EXPECT_TRUE(Boxes.Texts()[0].startsWith("We were unable to create the .svg file as the following error occurred: "
                                          "TqvDomDocument.LoadFile"))
      << qPrintable(Boxes.Texts()[0]);
  EXPECT_TRUE(Completed.isEmpty());
}

// A style sheet reads through document() only the folder of the document it transforms: a
// path that leads out of it is refused.
TEST_F(NetExportToFileTest, StyleSheetsReadOnlyBesideTheDocument) {
  const auto write = [](const QString &path, const QByteArray &text) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
  };
  QDir().mkpath(Root() + "/secret");
  write(Root() + "/secret/s.xml", "<s>hidden</s>");
  write(Out() + "/near.xml", "<s>near</s>");
  write(Out() + "/doc.xml", "<d/>");
  write(Root() + "/sheet.xsl",
        "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
        "<xsl:output method=\"text\"/><xsl:template match=\"/\">"
        "<xsl:value-of select=\"document('../secret/s.xml', /)/s\"/></xsl:template></xsl:stylesheet>");
  TqvDomDocument document;
  QString result;
  try {
    result = document.Transform(Out() + "/doc.xml", Root() + "/sheet.xsl");
  } catch (const EqvDomDocument &) {
    // A refused read may end the transformation; it never gives the file.
  }
  EXPECT_FALSE(result.contains("hidden")) << qPrintable(result);
  write(Root() + "/sheet2.xsl",
        "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
        "<xsl:output method=\"text\"/><xsl:template match=\"/\"><xsl:value-of select=\"document('near.xml', /)/s\"/>"
        "</xsl:template></xsl:stylesheet>");
  EXPECT_EQ(document.Transform(Out() + "/doc.xml", Root() + "/sheet2.xsl"), "near");
}

} // namespace
