/*
 * Drives the line-end combo box, the information box dialog and the curve properties window
 * through their public widgets. The dialog test follows values from the box into the controls and,
 * on OK, back again. The other tests check which symbol stays selected as the list changes, the
 * pixels an item paints, and the layout computed from the texts.
 */
#include "protection/models/GraphBoxDialogs.h"

#include "components/foundation/qvPanels.h"
#include "protection/models/LineEndComboBox.h"
#include "protection/models/LineWidthComboBox.h"
#include "protection/models/core/InfoBox.h"
#include "tests/support/Throws.h"

#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

#include <gtest/gtest.h>

TEST(LineEndComboBox, SymbolsKeepTheSelectionWhileListed) {
  TqvLineEndComboBox box;
  EXPECT_EQ(box.count(), 13);
  box.SetSymbol(5);
  EXPECT_EQ(box.GetSymbol(), 5);
  // Symbol 5 is still listed here, so it stays selected. The next list, {1, 3}, drops it: the
  // index becomes -1 and GetSymbol reads 0.
  box.SetSymbols({1, 3, 5});
  EXPECT_EQ(box.GetSymbol(), 5);
  box.SetSymbols({1, 3});
  EXPECT_EQ(box.currentIndex(), -1);
  EXPECT_EQ(box.GetSymbol(), 0);
  // A symbol that is not in the list selects nothing, so the reading stays 0.
  box.SetSymbol(7);
  EXPECT_EQ(box.GetSymbol(), 0);
  box.SetSymbols({});
  EXPECT_EQ(box.count(), 0);

  // An item is a line with its symbol at the chosen end: an open circle (style 8) leaves the
  // middle of the line's end white inside a coloured ring.
  TqvLineEndComboBox ends;
  // Colours are held with red in the low byte, so 255 is pure red.
  ends.SetLineEndColour(255);
  QImage image(120, 20, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  ends.DrawItem(painter, 8, image.rect());
  painter.end();
  EXPECT_EQ(image.pixelColor(60, 10), QColor(Qt::red));
  EXPECT_EQ(image.pixelColor(3, 10), QColor(Qt::white));
}

TEST(GraphBoxDialogs, InformationBoxDialogEditsDetailLineAndEnd) {
  TpgInfoBox info(TpgInfoBox::KindCurve);
  info.FullText = false;
  info.Line.Width = 2;
  info.Line.Visible = true;
  info.Line.SetColour(255);
  info.Line.LineEnd.SetStyle(3);
  info.Line.LineEnd.SetSize(0);
  info.Shadow.Width = 4;
  TFrm_PGInfoBox dialog(nullptr);
  dialog.SetBox(&info);
  EXPECT_FALSE(dialog.Chk_Detailed->isChecked());
  EXPECT_EQ(dialog.Cbo_WidthLine->GetWidth(), 2);
  EXPECT_EQ(dialog.Cbo_LineEndStyle->GetSymbol(), 3);
  EXPECT_EQ(dialog.Cbo_WidthShadow->GetWidth(), 4);
  EXPECT_TRUE(dialog.Pan_ColourBorder->isHidden());

  dialog.Chk_Detailed->setChecked(true);
  dialog.Cbo_WidthLine->SetWidth(5);
  dialog.Chk_VisibleLine->setChecked(false);
  dialog.Cbo_LineEndStyle->SetSymbol(6);
  dialog.Cbo_LineEndSize->setCurrentIndex(2);
  dialog.Cbo_WidthShadow->SetWidth(8);
  // Nothing reaches the box before OK.
  EXPECT_FALSE(info.FullText);
  // OK is the one step that copies the controls into the box; the checks after it compare each
  // edited value.
  dialog.But_OK->click();
  EXPECT_TRUE(info.FullText);
  EXPECT_EQ(info.Line.Width, 5);
  EXPECT_FALSE(info.Line.Visible);
  EXPECT_EQ(info.Line.LineEnd.Style, 6);
  EXPECT_EQ(info.Line.LineEnd.Size, 2);
  EXPECT_EQ(info.Line.LineEnd.Colour, 255);
  EXPECT_EQ(info.Shadow.Width, 8);

  // The border colour panel depends on the kind of box: hidden for the curve box above, available
  // for this one.
  TpgInfoBox discrimination(TpgInfoBox::KindDiscrimination);
  TFrm_PGInfoBox other(nullptr);
  other.SetBox(&discrimination);
  EXPECT_FALSE(other.Pan_ColourBorder->isHidden());
}

TEST(GraphBoxDialogs, CurvePropertiesWindowIsCutBelowTheLastPair) {
  // Names fill entries 0 to 7 and values 8 to 15, so pair i is texts[i] with texts[i + 8]. The
  // matching labels use the same numbering.
  std::array<QString, 16> texts;
  for (int i = 0; i < 3; ++i) {
    texts[size_t(i)] = QStringLiteral("Name %1:").arg(i + 1);
    texts[size_t(i + 8)] = QStringLiteral("Value %1").arg(i + 1);
  }
  TPGPropBoxForm form;
  form.SetTexts(texts, 3);
  EXPECT_EQ(form.windowTitle(), "Curve Properties");
  EXPECT_EQ(form.Labels[8]->text(), "Value 1");
  // With three pairs, Labels[3] is the first unused row; the window ends 8 pixels below its top,
  // which must still leave the third row whole.
  EXPECT_EQ(form.height(), form.Labels[3]->y() + 8);
  EXPECT_LT(form.Labels[2]->y() + form.Labels[2]->height(), form.height());
  // The value column starts 8 pixels right of the widest name label, and the unused fourth label
  // counts in that width too.
  EXPECT_EQ(form.Labels[8]->x(), form.Labels[0]->x() + std::max({form.Labels[0]->width(), form.Labels[1]->width(),
                                                                  form.Labels[2]->width(), form.Labels[3]->width()}) +
                                     8);
}
