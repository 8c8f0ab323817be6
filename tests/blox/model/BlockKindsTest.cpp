#include "blox/model/BlockKinds.h"

#include "blox/core/RecObj.h"
#include "blox/core/bCreate.h"
#include "blox/core/laColls.h"
#include "blox/model/Diagram.h"
#include "tests/support/BloxOptionsScope.h"
#include "tests/support/BloxTestKinds.h"
#include "tests/support/RecordedMessageBoxes.h"
#include "tests/support/SimModelRecords.h"
#include "tests/support/SourcePaths.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>

TEST(BlockFactory, RegisteredKindsAreMadeAndOthersArePlaceholders) {
  TRecordedMessageBoxes boxes;
  TScopedBlockKinds kinds{{bGain, 1}, {bSmallSummer, 3, 40, 40}};
  TPlaceholderKinds placeholders{bLag};
  auto gain = CreateBlock(bGain, 7, "", nullptr);
  ASSERT_NE(gain, nullptr);
  EXPECT_NE(dynamic_cast<TTestBlock *>(gain.get()), nullptr);
  EXPECT_EQ(gain->SeqNo, 7);
  EXPECT_EQ((std::pair{gain->Width, gain->Height}), (std::pair{50, 50}));
  auto summer = CreateBlock(bSmallSummer, 1, "", nullptr);
  EXPECT_EQ((std::pair{summer->Width, summer->Height}), (std::pair{40, 40})) << "the kind sets its own size";

  auto lag = CreateBlock(bLag, 2, "", nullptr);
  EXPECT_NE(dynamic_cast<TbPlaceholder *>(lag.get()), nullptr);
  EXPECT_EQ(lag->TypeName, "Lag");
  EXPECT_EQ((std::pair{lag->Width, lag->Height}), (std::pair{80, 44}));
  EXPECT_TRUE(boxes.Requests().empty());

  auto fromText = CreateBlock(bGain, -20202, "Gain,Sim2,-5,90,12,False,A gain label too long,-30,60,2", nullptr);
  ASSERT_NE(fromText, nullptr);
  EXPECT_EQ(fromText->SeqNo, 12);
  EXPECT_EQ(fromText->X, 0);
  EXPECT_EQ(fromText->SimName, "Sim2");
  EXPECT_FALSE(fromText->ShowLabel);
  EXPECT_EQ(fromText->Label, "A gain label too lon");
  EXPECT_EQ(fromText->Inputs[0].Value, 2);

  EXPECT_EQ(CreateBlock(68, 1, "", nullptr), nullptr);
  EXPECT_EQ(boxes.Texts().back(), "Error in ubCreate : No block kind has the block code 68");
  TRecObj head = Head(45);
  EXPECT_EQ(CreateBlockFromBloxRecord(45, head, 1, 0, nullptr), nullptr);
  EXPECT_THROW(RegisterBlockKind(9, {}), EBloxBlock);
}

TEST(BlockFactory, RegistrationEndsWithItsScope) {
  TPlaceholderKinds placeholders{bOutput, bSmallSummer};
  {
    TScopedBlockKinds kinds{{bOutput, 1}};
    EXPECT_TRUE(BlockKindRegistered(bOutput));
  }
  EXPECT_FALSE(BlockKindRegistered(bOutput));
  TRecordedMessageBoxes boxes;
  auto summer = CreateBlock(bSmallSummer, 1, "", nullptr);
  EXPECT_EQ(summer->Width, TbPlaceholder::MinimumSize) << "a placeholder of a self-sized kind still shows";
}

class BlockPictures : public TempEnvTest {};

TEST_F(BlockPictures, EveryKindsPictureIsLoadedFromTheDataFolder) {
  InitBlockRegistry(false);
  EXPECT_TRUE(BlockBitmap(0).isNull());
  const QDir folder(BlockBitmapFolder());
  ASSERT_TRUE(folder.mkpath("."));
  QImage picture(24, 24, QImage::Format_RGB32);
  picture.fill(Qt::white);
  for (const TBlockKindRow &row : BlockKindRows())
    if (QString(row.Name) != "Deadband")
      ASSERT_TRUE(picture.save(folder.filePath(QString(row.Name) + ".bmp"), "BMP"));
  try {
    InitBlockRegistry(true);
    FAIL();
  } catch (const EBloxBlock &e) {
    EXPECT_TRUE(e.Message().contains("Deadband.bmp")) << e.Message().toStdString();
  }
  ASSERT_TRUE(picture.save(folder.filePath("Deadband.bmp"), "BMP"));
  InitBlockRegistry(true);
  EXPECT_EQ(BlockBitmap(57).size(), QSize(24, 24));
  EXPECT_TRUE(BlockBitmap(58).isNull());
}

TEST(BlockDrawing, ADiagramOfPlaceholdersDrawsItsFramesAndConnections) {
  TBloxOptionsScope options;
  TRecordedMessageBoxes boxes;
  CreateOrClearBloxRecCollection();
  TPlaceholderKinds placeholders{bInputSignal, bOutput};
  {
    TScopedBlockKinds kinds{{bInputSignal, 0}, {bOutput, 1}, {bGain, 1}};
    TDiagram text;
    ASSERT_TRUE(text.ReadTextFile(QString(sourcepaths::BloxData()) + "/loop.txt"));
    ASSERT_TRUE(text.WriteDataToBloxCollection(ModelModeEdit));
  }
  TDiagram d;
  d.ReadFromCollection(*BloxRecCollection());
  ASSERT_EQ(d.Blocks.Count(), 4);
  d.Blocks.At(1)->Selected = true;
  BloxOptions().ShowBlockNumbers = true;
  BloxOptions().ShowOutputs = true;

  QImage image(400, 300, QImage::Format_RGB32);
  image.fill(Qt::white);
  {
    QPainter painter(&image);
    d.DrawDiagram(painter, {0, 0}, 1);
  }
  QDir().mkpath(sourcepaths::RenderDir());
  image.save(QString(sourcepaths::RenderDir()) + "/blox_loop.png");
  EXPECT_TRUE(boxes.Requests().empty());
  const QColor connection = ColourToQColor(BloxOptions().ConnectionColour);
  EXPECT_EQ(image.pixelColor(110, 115), connection) << "connection 1 runs level at y 115";
  EXPECT_EQ(image.pixelColor(250, 160), connection) << "the child runs down from its node";
  EXPECT_EQ(image.pixelColor(150, 120), QColor(Qt::black)) << "the gain's frame";
  EXPECT_EQ(image.pixelColor(146, 86), QColor(Qt::green)) << "the selected gain's handle";

  QImage fitted(200, 300, QImage::Format_RGB32);
  fitted.fill(Qt::white);
  {
    QPainter painter(&fitted);
    d.DrawScaledToCanvas(painter, 200, 300, true);
  }
  fitted.save(QString(sourcepaths::RenderDir()) + "/blox_loop_fitted.png");
  // The picture is scaled to the width and centred down the height.
  const double s = 200.0 / d.ExtentX;
  const int top = (300 - int(std::nearbyint(d.ExtentY * s))) / 2;
  EXPECT_EQ(fitted.pixelColor(int(std::nearbyint(110 * s)), top + int(std::nearbyint(115 * s))), QColor(Qt::black))
      << "monochrome connections are black";
}
