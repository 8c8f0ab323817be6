#pragma once

#include "protection/models/core/GraphPrimitives.h"

#include <QDialog>
#include <QLine>
#include <QSize>

class QComboBox;
class QPushButton;
class TqvLineEndComboBox;
class TzrSelectColourPanel;

// Where the preview of the connection options draws: a horizontal line with the start and
// end symbols at its ends, and a vertical line down from its middle with the joint symbol
// where it leaves. Each symbol's line runs from where it points from to where it sits.
struct TConnectionPreview {
  static constexpr int Margin = 15;
  QLine Horizontal, Vertical;
  QLine Start, End, Joint;
};
TConnectionPreview ConnectionPreviewGeometry(QSize ABox);

// The connection options of the user options: colour, symbol size and the start, end and
// joint symbols, with a preview. OK stores and saves them; Cancel changes nothing.
class TFrm_ConnectionProperties : public QDialog {
public:
  explicit TFrm_ConnectionProperties(QWidget *AOwner);
  ~TFrm_ConnectionProperties() override;

  TzrSelectColourPanel *ColourPanel() const { return Pan_Colour; }
  QComboBox *SizeList() const { return Cbo_SymbolSize; }
  TqvLineEndComboBox *StartList() const { return Cbo_StartSymbol; }
  TqvLineEndComboBox *EndList() const { return Cbo_EndSymbol; }
  TqvLineEndComboBox *JointList() const { return Cbo_JointSymbol; }
  QWidget *PaintBox() const { return PaintBox1; }
  const TqvLineEnd &StartSymbol() const { return FStart; }
  const TqvLineEnd &EndSymbol() const { return FEnd; }
  const TqvLineEnd &JointSymbol() const { return FJoint; }

  void Pan_ColourNewColourConfirm();
  void But_OKClick();
  // Draws the preview on a canvas of the paint box's size.
  void PaintPreview(QPainter &ACanvas, QSize ABox);

private:
  void FormCreate();
  void PlaceSymbols();

  TzrSelectColourPanel *Pan_Colour;
  QComboBox *Cbo_SymbolSize;
  TqvLineEndComboBox *Cbo_StartSymbol;
  TqvLineEndComboBox *Cbo_EndSymbol;
  TqvLineEndComboBox *Cbo_JointSymbol;
  QWidget *PaintBox1;
  QPushButton *But_OK;
  QPushButton *But_Cancel;
  TqvLineEnd FStart, FEnd, FJoint;
};
