#include "arcflash/ArcFlashLabelData.h"

#include "arcflash/ArcFlashLabelBookmarkNames.h"
#include "arcflash/FrmArcFlashResult.h"
#include "arcflash/common/ArcFlashRoutines.h"
#include "platform/base/CodePage.h"
#include "tests/support/ArcFlashFaultsFixture.h"
#include "tests/support/ArcFlashListResultWindow.h"
#include "tests/support/FileDialogChoice.h"
#include "tests/support/ModalDialogs.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

class ArcFlashLabelDataTest : public ArcFlashFaultsTest {
protected:
  static TArcFlashLabelSource Source(int AFormat = 0) {
    return {"Net A", "State B", "Study C", "tester", "Tess Tester", "01/02/2026", "03/02/2026", AFormat};
  }
  static QString Field(const QStringList &AValues, int AEdition, const QString &AName) {
    return AValues.value(TArcFlashLabelBookmarkNames_Main(AEdition).indexOf(AName), QStringLiteral("<none>"));
  }
};

} // namespace

// The hand-worked switchgear location (18.63 J/cm², 4.45 cal/cm², category 2) in the fields
// of each edition; the later editions have no prohibited approach, category or level fields.
TEST_F(ArcFlashLabelDataTest, FieldsFollowTheEditionsBookmarks) {
  AddLowVoltageFault();
  for (int edition : {1, 2}) {
    List->SetEdition(edition);
    const QStringList values = ArcFlashLabelValues(List->GetItem(0), Source());
    ASSERT_EQ(values.size(), TArcFlashLabelBookmarkNames_Main(edition).size());
    EXPECT_EQ(Field(values, edition, "CompanyName"), "Quarnel");
    EXPECT_EQ(Field(values, edition, "DataStateName"), "State B");
    EXPECT_EQ(Field(values, edition, "UserFullName"), "Tess Tester");
    EXPECT_EQ(Field(values, edition, "EquipmentId"), "SWGR-1");
    EXPECT_TRUE(Field(values, edition, "IncidentEnergyJoules").startsWith("18.6")) << edition;
    EXPECT_TRUE(Field(values, edition, "IncidentEnergyCalories").startsWith("4.5")) << edition;
    EXPECT_TRUE(Field(values, edition, "BoltedFaultCurrent").contains("kA"));
    EXPECT_EQ(Field(values, edition, "Headline1"), GetHazardLabelText(1, QLatin1Char('2'), 0, edition));
    EXPECT_EQ(Field(values, edition, "HazardRiskCategory") == "<none>", edition == 2);
    EXPECT_EQ(Field(values, edition, "ProhibitedApproachBoundary") == "<none>", edition == 2);
    if (edition == 1)
      EXPECT_EQ(Field(values, 1, "HRC2WorkingDistanceDetailedMetric"), List->GetItem(0).Levels().GetItem(2).DetailedMetric);
  }
  const QStringList plain = ArcFlashLabelValues(List->GetItem(0), Source(2));
  for (const char *headline : {"Headline1", "Headline2", "Headline3"})
    EXPECT_EQ(Field(plain, List->Edition(), headline), "") << "format 2 has no headlines";
}

// The header of field names unquoted, then each location's values trimmed and quoted, all
// by the list separator.
TEST_F(ArcFlashLabelDataTest, LinesAreQuotedFieldsByTheSeparator) {
  AddLowVoltageFault(QStringLiteral("Say \"A\""));
  List->SetEdition(2);
  const QStringList lines = ArcFlashLabelDataLines(*List, Source(), QLatin1Char(';'));
  ASSERT_EQ(lines.size(), 2);
  EXPECT_EQ(lines[0], TArcFlashLabelBookmarkNames_Main(2).join(';'));
  EXPECT_TRUE(lines[1].startsWith("\"Quarnel\";\"KAVRO\";\"Net A\";\"State B\";\"Study C\";\"tester\";"));
  EXPECT_TRUE(lines[1].contains(";\"Say \"\"A\"\"\";")) << lines[1].toStdString();
  EXPECT_EQ(lines[1].count("\";\""), lines[0].count(';'));
}

// The command asks for the file and writes it; cancelling writes nothing.
TEST_F(ArcFlashLabelDataTest, TheWindowExportsToTheFileChosen) {
  AddLowVoltageFault();
  TListResultWindow window(*List);
  const QString file = Root() + "/labels.csv";
  {
    TModalDialogAnswerer cancel;
    window.ExportLabelData();
  }
  EXPECT_FALSE(QFile::exists(file));
  QString title;
  TModalDialogAnswerer choose([&](QDialog &dialog) {
    if (title.isEmpty())
      title = dialog.windowTitle();
    ChooseFile(dialog, file);
  });
  window.ExportLabelData();
  QFile written(file);
  ASSERT_TRUE(written.open(QIODevice::ReadOnly));
  const QList<QByteArray> lines = written.readAll().split('\n');
  ASSERT_GE(lines.size(), 2);
  EXPECT_TRUE(FromWindows1252(lines[1]).contains("\"SWGR-1\""));
  EXPECT_EQ(title, "Specify location and filename for CSV file");
}
