#pragma once

#include <QDialog>

#include <array>
#include <memory>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QWidget;
class TpgBox;
class TpgInfoBox;
class TqvLineEnd;
class TqvLineEndComboBox;
class TqvLineWidthComboBox;
class TzrSelectColourPanel;

// The shadow and border of a box on a grading graph.
class TFrm_PGBoxProperties : public QDialog {
public:
  explicit TFrm_PGBoxProperties(QWidget *owner);
  ~TFrm_PGBoxProperties() override;

  virtual void SetBox(TpgBox *box);
  virtual void But_OKClick();

  QGroupBox *Gb_Shadow = nullptr;
  TqvLineWidthComboBox *Cbo_WidthShadow = nullptr;
  TzrSelectColourPanel *Pan_ColourShadow = nullptr;
  QCheckBox *Chk_VisibleShadow = nullptr;
  QGroupBox *Gb_Border = nullptr;
  TqvLineWidthComboBox *Cbo_WidthBorder = nullptr;
  TzrSelectColourPanel *Pan_ColourBorder = nullptr;
  QLabel *Lab_ColourBorder = nullptr;
  QCheckBox *Chk_VisibleBorder = nullptr;
  QPushButton *But_OK = nullptr;
  QPushButton *But_Cancel = nullptr;

protected:
  TpgBox *FBox = nullptr;
  // Set by a But_OKClick that refuses the values: the dialog stays open.
  bool FKeepOpen = false;
};

// An information box: its detail flag and its leader line with the end symbol, previewed.
class TFrm_PGInfoBox : public TFrm_PGBoxProperties {
public:
  explicit TFrm_PGInfoBox(QWidget *owner);
  ~TFrm_PGInfoBox() override;

  // Raises for a box that is not an information box.
  void SetBox(TpgBox *box) override;
  void But_OKClick() override;
  void PaintPreview(QPainter &canvas, const QSize &size) const;
  const TqvLineEnd &Preview() const { return *FPreview; }

  QCheckBox *Chk_Detailed = nullptr;
  QGroupBox *Gb_Line = nullptr;
  TqvLineWidthComboBox *Cbo_WidthLine = nullptr;
  QCheckBox *Chk_VisibleLine = nullptr;
  TqvLineEndComboBox *Cbo_LineEndStyle = nullptr;
  QComboBox *Cbo_LineEndSize = nullptr;
  QWidget *PaintBox1 = nullptr;

private:
  std::unique_ptr<TqvLineEnd> FPreview;
};

// Opens the box's own dialog modally: the information-box dialog for information boxes, the
// shadow-and-border dialog for the others. True when the user pressed OK.
bool EditBoxProperties(TpgBox &box, QWidget *owner);

// The "Curve Properties" window: up to eight names and their values in two columns.
class TPGPropBoxForm : public QDialog {
public:
  explicit TPGPropBoxForm(QWidget *owner = nullptr);
  // Texts 0 to 7 are the names, 8 to 15 the values; rows from count on are cut off.
  void SetTexts(const std::array<QString, 16> &texts, int count);
  std::array<QLabel *, 16> Labels{};
};

void FillPropBoxForm(const std::array<QString, 16> &texts, int count, QWidget *owner);
