#include "blox/AppDetails.h"
#include "blox/BloxStart.h"
#include "blox/UserOptions.h"
#include "blox/core/soGlobal.h"
#include "blox/model/BloxOptions.h"
#include "blox/model/Global.h"
#include "tests/support/BloxOptionsScope.h"
#include "tests/support/RecordedMessageBoxes.h"
#include "tests/support/TestEnvironment.h"

#include <QFont>

#include <gtest/gtest.h>

namespace {

const QString Edit = QString::number(BloxEditCode), ViewOnly = QString::number(BloxViewOnlyCode);

class BloxStartTest : public TempEnvTest {
protected:
  TBloxOptionsScope FOptions;
  TRecordedMessageBoxes FBoxes;
};

} // namespace

TEST(BloxCommandLineTest, TwoParametersOfTheKnownKindsAreTakenAndAnythingElseIsRefused) {
  const struct {
    QStringList Line;
    bool Valid, Socket;
    TEditMode Mode;
    const char *Refusal;
  } cases[] = {
      {{"UseSocket", Edit}, true, true, emFullEditing, ""},
      {{"UseSocket", ViewOnly}, true, true, emViewOnly, ""},
      {{"bloxstandalone", Edit}, true, false, emFullEditing, ""},
      {{"BLOXSTANDALONE", ViewOnly}, true, false, emViewOnly, ""},
      {{"usesocket", Edit}, false, false, emNotSet, "Incorrect parameters given: usesocket: 1). Blox closing down"},
      {{"UseSocket", "7"}, false, false, emNotSet, "Incorrect parameters given: UseSocket: 7). Blox closing down"},
      {{"UseSocket", Edit, "extra"}, false, false, emNotSet, "Wrong number of parameters given.  Blox closing down"},
      {{"UseSocket"}, false, false, emNotSet, "Wrong number of parameters given.  Blox closing down"},
      {{}, false, false, emNotSet, "Wrong number of parameters given.  Blox closing down"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Line.join(' ').toStdString());
    const TBloxCommandLine line = ReadBloxCommandLine(c.Line);
    EXPECT_EQ(line.Valid, c.Valid);
    EXPECT_EQ(line.UseSocket, c.Socket);
    EXPECT_EQ(line.EditMode, c.Mode);
    EXPECT_EQ(line.Refusal, QString(c.Refusal));
  }
}

TEST_F(BloxStartTest, TheDetailsShowTheirRefusalAndTheCaptionFollowsTheModes) {
  TAppDetails wrong({"UseSocket", Edit, "extra"});
  TAppDetails unknown({"usesocket", Edit});
  EXPECT_FALSE(wrong.Valid);
  EXPECT_FALSE(unknown.Valid);
  ASSERT_EQ(FBoxes.Requests().size(), 2u);
  EXPECT_EQ(FBoxes.Requests()[0].Kind, TMessageKind::Error);
  EXPECT_EQ(FBoxes.Requests()[1].Kind, TMessageKind::Information);

  TAppDetails socket({"UseSocket", ViewOnly});
  EXPECT_EQ(socket.GetCaption(), "Blox launched by KAVRO - No editing allowed");
  socket.Waiting = true;
  EXPECT_EQ(socket.GetCaption(), "Blox waiting for KAVRO");
  EXPECT_EQ(TAppDetails({"BloxStandAlone", Edit}).GetCaption(), "Blox launched independant from KAVRO - Full editing allowed");
  EXPECT_FALSE(socket.ShowMemoryUse) << "no machine key";
  {
    TRegistry machine(TRegistryRoot::LocalMachine);
    ASSERT_TRUE(machine.OpenKey(QString("\\") + BloxRegistryKey, true));
    machine.WriteBool("Show Memory Use", true);
  }
  EXPECT_TRUE(TAppDetails({"BloxStandAlone", Edit}).ShowMemoryUse);
}

TEST(BloxGlobalTest, SideOffsetsAndFontsScaledToTheZoom) {
  EXPECT_EQ(GetSideOffsets(1), QPoint(0, 4));
  EXPECT_EQ(GetSideOffsets(3), QPoint(8, 4));
  EXPECT_EQ(GetSideOffsets(4), QPoint(4, 8));
  EXPECT_EQ(GetSideOffsets(0), QPoint(0, 0));
  EXPECT_EQ(GetSideOffsets(5), QPoint(0, 0));
  TBloxOptionsScope scope;
  QFont font;
  ScaleFontToZoom(font, 8, 1.5f);
  EXPECT_EQ(font.pointSize(), 12);
  ScaleFontToZoom(font, 8, 0.1f);
  EXPECT_EQ(font.pointSize(), 1);
  ScaleFontToZoom(font, 10, 1.25f); // 12.5: halves to even
  EXPECT_EQ(font.pointSize(), 12);
  BloxOptions().PrintingInProgress = true;
  BloxOptions().ScreenPixelsPerInch = 96;
  ScaleFontToZoom(font, 9, 2.0f); // 18 pt at 96 pixels per inch
  EXPECT_EQ(font.pixelSize(), 24);
}

TEST_F(BloxStartTest, AFirstRunMakesTheKeysAndUsesTheDefaults) {
  TBloxStart start;
  ASSERT_TRUE(BloxStartUp(start, false));
  EXPECT_TRUE(FBoxes.Requests().empty());
  const TUserOptions &o = *UserOptions();
  EXPECT_EQ(o.bgColor, 0xFFFFFF);
  EXPECT_EQ(o.cnColor, 0xFF0000);
  EXPECT_EQ(o.fnColor, 0xFF0000);
  EXPECT_EQ(o.grColor, 0x808080);
  EXPECT_EQ(o.ZwColor, 0x0000FF);
  EXPECT_EQ(o.tpGrid, 3);
  EXPECT_TRUE(o.stGrid);
  EXPECT_EQ(o.XSpace, 10);
  EXPECT_EQ(o.YSpace, 10);
  EXPECT_TRUE(o.SnapToGrid);
  EXPECT_TRUE(o.tbSystem && o.tbDiagram && o.tbZoom && o.tbUser);
  EXPECT_TRUE(BloxOptions().SnapToGridOn);
  EXPECT_EQ(BloxOptions().GridSpacingX, 10);
  TRegistry reg(TRegistryRoot::CurrentUser);
  for (const char *key : {"Connection", "Colours", "Grid", "Toolbar", "SavePath", "User", "Company Contact"})
    EXPECT_TRUE(reg.KeyExists(QString("\\") + BloxRegistryKey + "\\" + key)) << key;
}

TEST_F(BloxStartTest, ConnectionSymbolsOutOfRangeReadAsTheirDefaults) {
  {
    TBloxUserRegistry reg("Connection");
    reg.WriteInteger("cnSymbolSize", 5);
    reg.WriteInteger("cnEndSymbol", 13);
    reg.WriteInteger("cnJointSymbol", 12);
    reg.WriteInteger("cnStartSymbol", -1);
  }
  TUserOptions options;
  EXPECT_EQ(options.cnSymbolSize, 0);
  EXPECT_EQ(options.cnEndSymbol, 3);
  EXPECT_EQ(options.cnJointSymbol, 12);
  EXPECT_EQ(options.cnStartSymbol, 0);
}

TEST_F(BloxStartTest, ARegistryThatCannotBeWrittenEndsTheStart) {
  // The user's hive is a folder: no key can be made in it.
  QDir().mkpath(TRegistry::HiveFileName(TRegistryRoot::CurrentUser));
  TBloxStart start;
  EXPECT_FALSE(BloxStartUp(start, false));
  ASSERT_EQ(FBoxes.Texts().size(), 1u);
  EXPECT_EQ(FBoxes.Texts()[0], "Error creating Registry keys. Please make sure you have the correct permissions.");
  EXPECT_FALSE(BlockRegistryHasDuplicates());
}
