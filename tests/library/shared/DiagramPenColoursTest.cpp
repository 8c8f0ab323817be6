#include "library/shared/DiagramPenColours.h"

#include "foundation/ProgramSettings.h"

#include <gtest/gtest.h>

struct TXorCase {
  int32_t Link;
  int32_t Background;
  int32_t Pen;
};

TEST(DiagramPenColoursTest, TheLinkPenIsTheLinkColourXorTheBackground) {
  const TXorCase cases[] = {{0x0000FF, 0xFFFFFF, 0xFFFF00}, // red on white
                            {0x123456, 0x123456, 0},        // background colour: nothing shows
                            {0, 0xFFFFFF, 0xFFFFFF},
                            {0x00FF00, 0, 0x00FF00}};
  const int32_t link = ProgramSettings.ProtLinkColour, background = ProgramSettings.WindowColour;
  for (const TXorCase &c : cases) {
    ProgramSettings.ProtLinkColour = c.Link;
    ProgramSettings.WindowColour = c.Background;
    EXPECT_EQ(GetProtLinkXorColour(), c.Pen) << std::hex << c.Link << " on " << c.Background;
    // Drawing the same pen twice gives the background back.
    EXPECT_EQ(c.Background ^ c.Pen ^ c.Pen, c.Background);
  }
  ProgramSettings.ProtLinkColour = link;
  ProgramSettings.WindowColour = background;
}

TEST(DiagramPenColoursTest, ResetGivesBlackElementsInAWhiteFrame) {
  SetElementColour(0x00FF00);
  SetFrameColour(0);
  ResetDiagramColours();
  EXPECT_EQ(ElementColour(), 0);
  EXPECT_EQ(FrameColour(), 0xFFFFFF);
}
