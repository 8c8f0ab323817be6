#include "diagram/PhasorData.h"

#include "diagram/FaultRes.h"
#include "foundation/ElementTypes.h"
#include "netdb/core/NetworkTableSet.h"
#include "office/foundation/DelimitedString.h"
#include "platform/base/Folders.h"
#include "platform/officefiles/Workbook.h"
#include "platform/officefiles/ZipPackage.h"
#include "tests/support/RecordedShell.h"
#include "tests/support/WorkingTablesFixture.h"

#include <QFile>
#include <QFileInfo>

#include <numbers>

namespace {

// A fault study of a small network: busbar B1 fed by cable C1 (from its first end), cable C2
// (from its second end) and machine G1; cable C3 lies elsewhere and cable C4 is switched out
// of the study (CONTROL -1). Each phase L1 current is stored with a magnitude that names the
// record and an angle of 0 or 90 degrees, so the hand-worked lines below follow.
class PhasorDataTest : public WorkingTablesTest {
protected:
  void SetUp() override {
    WorkingTablesTest::SetUp();
    AddElement(tcBusbar, 1, "B1");
    AddElement(tcBusbar, 2, "B2");
    AddElement(tcCable, 1, "C1", {{"BUSBAR1", 1}, {"BUSBAR2", 2}, {"CONTROL", 0}});
    AddElement(tcCable, 2, "C2", {{"BUSBAR1", 2}, {"BUSBAR2", 1}, {"CONTROL", 0}});
    AddElement(tcCable, 3, "C3", {{"BUSBAR1", 2}, {"BUSBAR2", 7}, {"CONTROL", 0}});
    AddElement(tcCable, 4, "C4", {{"BUSBAR1", 1}, {"BUSBAR2", 2}, {"CONTROL", -1}});
    AddElement(tcSynchronousMachine, 1, "G1", {{"BUSBAR1", 1}, {"CONTROL", 0}});
    // Phase L1 is REALVAL7/8 at the first end and REALVAL21/22 at the second.
    AddResult(tcCable, 1, {{"REALVAL7", 1.5}, {"REALVAL21", 9.0}});
    AddResult(tcCable, 2, {{"REALVAL7", 9.0}, {"REALVAL21", 2.5}, {"REALVAL22", std::numbers::pi / 2}});
    AddResult(tcSynchronousMachine, 1, {{"REALVAL7", 3.0}});
    AddResult(tcBusbar, 1, {{"REALVAL7", 7.0}});
    AddResult(tcBusbar, 2, {{"REALVAL7", 6.0}});
    AddRow(WorkingTableName(TNetworkTableKind::SR, Net, State),
           {{"NETID", Net}, {"STATEID", State}, {"STUDYTYPE", stFault}, {"STUDYSEQ", 1}, {"REALVAL7", 7.0}});
  }
  void AddResult(int typecode, int seq, TValues values) {
    TValues row{{"NETID", Net}, {"STATEID", State}, {"STUDYTYPE", stFault}, {"STUDYSEQ", 1},
                {"TYPECODE", typecode}, {"SEQNO", seq}};
    row.insert(row.end(), values.begin(), values.end());
    AddRow(WorkingTableName(TNetworkTableKind::ER, Net, State), row);
  }
  TPhasorStudy Study(int setupValue2) const {
    TPhasorStudy study;
    study.NetId = Net;
    study.StateId = State;
    study.StudyType = stFault;
    study.StudySeq = 1;
    study.SetupValue2 = setupValue2;
    study.DatabaseLine = "Plant (/data/)";
    study.NetworkName = "Works";
    study.StateName = "Base";
    study.StudyTitle = "Fault at B1";
    return study;
  }
  // A contribution line cut at the list separator: title, magnitude, angle, sign.
  static QStringList Fields(const QString &line) { return line.split(ListSeparator()); }
};

TEST_F(PhasorDataTest, EndCodesOfBranchesAndWindings) {
  const struct {
    int Typecode, End, Code;
  } cases[] = {{tcCable, 2, 302}, {tcLine, 1, 201}, {tcBusSection, 2, 1002}, {tcTransformer, 3, 43}, {tcTransformer, 1, 41}};
  for (const auto &c : cases)
    EXPECT_EQ(PhasorEndCode(c.Typecode, c.End), c.Code) << c.Typecode << " end " << c.End;
}

TEST_F(PhasorDataTest, BusbarFaultListsItsFeedersWithTheirSignsAndTheFault) {
  const TDiagramData data = VectorData(Study(0), tcBusbar, 1, 1, 1, 0);
  ASSERT_EQ(data.Lines.size(), 10) << data.Lines.join("\n").toStdString();
  EXPECT_EQ(data.Lines.mid(0, 6), (QStringList{"Plant (/data/)", "Works", "Base", "Fault at B1",
                                               "Phase L1 Current (kA)", "4"}));
  const struct {
    const char *TitleEnd, *Magnitude, *Angle, *Sign;
  } expected[] = {{"C1", "1.5", "0", "-1"}, {"C2", "2.5", "90", "-1"}, {"G1", "3", "0", "1"},
                  {"Fault Current", "7", "0", "1"}};
  for (int i = 0; i < 4; ++i) {
    const QStringList fields = Fields(data.Lines[6 + i]);
    ASSERT_EQ(fields.size(), 4) << data.Lines[6 + i].toStdString();
    EXPECT_TRUE(fields[0].endsWith(expected[i].TitleEnd)) << fields[0].toStdString();
    EXPECT_EQ(fields.mid(1), (QStringList{expected[i].Magnitude, expected[i].Angle, expected[i].Sign})) << i;
  }
  // The chart turns a feeder round: C2's 2.5 kA at 90 degrees is drawn at -90.
  ASSERT_EQ(data.Phasors.size(), 4u);
  EXPECT_NEAR(data.Phasors[1].Real, 0, 1e-9);
  EXPECT_NEAR(data.Phasors[1].Imaginary, -2.5, 1e-9);
  EXPECT_NEAR(data.Phasors[0].Real, -1.5, 1e-9);
}

// A survey stores no single fault: the busbar the menu was opened on gives the fault line.
TEST_F(PhasorDataTest, SurveyTakesTheHitBusbarsOwnResultAsTheFault) {
  const TDiagramData data = VectorData(Study(2), tcBusbar, 2, 2, 1, 2);
  ASSERT_GE(data.Lines.size(), 7);
  const QStringList last = Fields(data.Lines.last());
  EXPECT_TRUE(last[0].endsWith("B2")) << last[0].toStdString();
  EXPECT_EQ(last.mid(1), (QStringList{"6", "0", "1"}));
  // C1 (second end at B2), C2 and C3 (first ends at B2) feed B2.
  EXPECT_EQ(data.Lines[5], "4");
}

TEST_F(PhasorDataTest, FaultedBranchListsBothEndsThenTheFault) {
  const TDiagramData data = VectorData(Study(0), tcCable, 1, 1, 1, 0);
  ASSERT_EQ(data.Lines.size(), 9);
  EXPECT_EQ(data.Lines[5], "3");
  EXPECT_EQ(Fields(data.Lines[6]).mid(1), (QStringList{"1.5", "0", "1"}));
  EXPECT_EQ(Fields(data.Lines[7]).mid(1), (QStringList{"9", "0", "1"}));
  EXPECT_EQ(Fields(data.Lines[8])[0], "Fault Current");
}

TEST_F(PhasorDataTest, PhasorLinesAreTheHeaderTitleUnitAndSevenValues) {
  TFaultRes_Element record(Net, State, stFault, 1, 0);
  record.Load(PhasorEndCode(tcCable, 2), 2);
  const TDiagramData data = PhasorData(Study(0), record);
  ASSERT_EQ(data.Lines.size(), 13);
  EXPECT_TRUE(data.Lines[4].endsWith("C2"));
  EXPECT_EQ(data.Lines[5], "Current (kA)");
  EXPECT_EQ(data.Lines[6], "2.5" + QString(ListSeparator()) + "90");
  EXPECT_EQ(data.Phasors.size(), 7u);
  EXPECT_EQ(data.Phasors[3].Name, "Positive Sequence");
  EXPECT_EQ(LoadFaultSummary(Study(0))->Title, "Fault Current");
  TPhasorStudy other = Study(0);
  other.StudySeq = 2;
  EXPECT_EQ(LoadFaultSummary(other), nullptr);
}

// The files go to the private work folder; the workbook holds the lines and a chart with a
// series per phasor, and is the file opened.
TEST_F(PhasorDataTest, WritesTheCsvAndAWorkbookWithAChartAndOpensTheWorkbook) {
  TRecordedShell shell;
  TDiagramData data;
  data.Lines = {"first", "second"};
  data.Phasors = {{"Phase L1", 1, 0}, {"Phase L2", -0.5, 0.8}};
  const QString workbook = WriteDiagramData("PhasorDiagramData.csv", data, "Cable C2");
  ASSERT_FALSE(workbook.isEmpty());
  const QString folder = Folders::UserWorkFolder();
  EXPECT_EQ(workbook, folder + "/PhasorDiagramData.xlsx");
  EXPECT_EQ(shell.Opened, QStringList{workbook});
  EXPECT_EQ(QFileInfo(folder).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), 0);
  QFile csv(folder + "/PhasorDiagramData.csv");
  ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
  EXPECT_EQ(csv.readAll(), "first\nsecond\n");
  const std::unique_ptr<TWorkbook> book = TWorkbook::Read(workbook);
  EXPECT_EQ(book->Sheet(0).DisplayText(2, 1), "second");
  const TZipPackage package = TZipPackage::Read(workbook);
  ASSERT_TRUE(package.HasPart("xl/charts/chart1.xml"));
  const QByteArray chart = package.Part("xl/charts/chart1.xml");
  EXPECT_TRUE(chart.contains("scatterChart"));
  EXPECT_TRUE(chart.contains("Phase L2"));
  EXPECT_TRUE(chart.contains("Cable C2"));
}

} // namespace
