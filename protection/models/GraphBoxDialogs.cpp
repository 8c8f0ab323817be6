/*
 * Lets the user edit the shadow and border of a graph box, plus the leader line of an information
 * box, and shows curve properties in a plain two-column window. EditBoxProperties picks the dialog
 * by the box's type, SetBox loads the controls and But_OKClick writes them back, so cancelling
 * leaves the box as it was. The information-box dialog builds on the base version of both steps.
 * Its line end is edited in FPreview, which the drop-down handlers change, the preview draws and
 * OK copies into the box.
 */
#include "protection/models/GraphBoxDialogs.h"

#include "components/FormStatePersist.h"
#include "components/foundation/qvPanels.h"
#include "protection/models/LineEndComboBox.h"
#include "protection/models/LineWidthComboBox.h"
#include "protection/models/core/GraphPrimitives.h"
#include "protection/models/core/InfoBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The preview of the information-box dialog paints through its owner.
class TGraphLinePreview : public QWidget {
public:
  TGraphLinePreview(TFrm_PGInfoBox &dialog, QWidget *parent) : QWidget(parent), FDialog(dialog) {
    setObjectName(QStringLiteral("PaintBox1"));
    setMinimumSize(160, 40);
  }

protected:
  void paintEvent(QPaintEvent *) override {
    QPainter painter(this);
    // The size is passed on each paint, so the preview follows the layout when the dialog is
    // resized.
    FDialog.PaintPreview(painter, size());
  }

private:
  TFrm_PGInfoBox &FDialog;
};

// The colour panel may be null: row 1 is then left out and the Visible box keeps row 2. Adding a
// widget to the grid also makes the group its parent, which is how the shadow's label, created
// without one, gets an owner.
void SetUpGraphAttributeGroup(QGroupBox *group, TqvLineWidthComboBox *width, TzrSelectColourPanel *colour,
                              QLabel *colourLabel, QCheckBox *visible) {
  auto *grid = new QGridLayout(group);
  grid->addWidget(new QLabel(QStringLiteral("Width:"), group), 0, 0);
  grid->addWidget(width, 0, 1);
  if (colour) {
    grid->addWidget(colourLabel, 1, 0);
    grid->addWidget(colour, 1, 1);
  }
  grid->addWidget(visible, 2, 0, 1, 2);
}

} // namespace

// Builds the controls without a box. SetBox has to follow before they show real values; until then
// But_OKClick returns without writing.
TFrm_PGBoxProperties::TFrm_PGBoxProperties(QWidget *owner) : QDialog(owner, Qt::Tool) {
  setObjectName(QStringLiteral("Frm_PGBoxProperties"));
  setWindowTitle(QStringLiteral("Box Properties"));
  auto *layout = new QVBoxLayout(this);
  Gb_Shadow = new QGroupBox(QStringLiteral("Shadow"), this);
  Cbo_WidthShadow = new TqvLineWidthComboBox(Gb_Shadow);
  Cbo_WidthShadow->setObjectName(QStringLiteral("Cbo_WidthShadow"));
  // The items stand for widths 2 to 8, so index 0 is width 2.
  Cbo_WidthShadow->SetMaxWidth(8);
  Cbo_WidthShadow->SetMinWidth(2);
  Pan_ColourShadow = new TzrSelectColourPanel(Gb_Shadow);
  Pan_ColourShadow->setObjectName(QStringLiteral("Pan_ColourShadow"));
  Chk_VisibleShadow = new QCheckBox(QStringLiteral("Visible"), Gb_Shadow);
  SetUpGraphAttributeGroup(Gb_Shadow, Cbo_WidthShadow, Pan_ColourShadow, new QLabel(QStringLiteral("Colour:")),
                           Chk_VisibleShadow);
  Gb_Border = new QGroupBox(QStringLiteral("Border"), this);
  Cbo_WidthBorder = new TqvLineWidthComboBox(Gb_Border);
  Cbo_WidthBorder->setObjectName(QStringLiteral("Cbo_WidthBorder"));
  Cbo_WidthBorder->SetMinWidth(1);
  Cbo_WidthBorder->SetMaxWidth(3);
  Pan_ColourBorder = new TzrSelectColourPanel(Gb_Border);
  Pan_ColourBorder->setObjectName(QStringLiteral("Pan_ColourBorder"));
  Lab_ColourBorder = new QLabel(QStringLiteral("Colour:"), Gb_Border);
  Lab_ColourBorder->setObjectName(QStringLiteral("Lab_ColourBorder"));
  Chk_VisibleBorder = new QCheckBox(QStringLiteral("Visible"), Gb_Border);
  SetUpGraphAttributeGroup(Gb_Border, Cbo_WidthBorder, Pan_ColourBorder, Lab_ColourBorder, Chk_VisibleBorder);
  // The derived dialog inserts its own widgets at fixed positions around these two groups, so
  // their order matters to it.
  layout->addWidget(Gb_Shadow);
  layout->addWidget(Gb_Border);
  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  But_OK = new QPushButton(QStringLiteral("&OK"), this);
  But_OK->setObjectName(QStringLiteral("But_OK"));
  But_OK->setDefault(true);
  But_Cancel = new QPushButton(QStringLiteral("&Cancel"), this);
  But_Cancel->setObjectName(QStringLiteral("But_Cancel"));
  buttons->addWidget(But_OK);
  buttons->addWidget(But_Cancel);
  layout->addLayout(buttons);
  connect(But_OK, &QPushButton::clicked, this, [this] {
    // Cleared on each click, so a refusal of an earlier click does not keep the dialog open once
    // the values are accepted. But_OKClick is virtual and runs before accept, which lets a derived
    // dialog write more values or refuse.
    FKeepOpen = false;
    But_OKClick();
    if (!FKeepOpen)
      accept();
  });
  connect(But_Cancel, &QPushButton::clicked, this, &QDialog::reject);
  // A confirmed colour recolours the lines of the width list at once; the box itself gets it on
  // OK.
  connect(Pan_ColourShadow, &TzrSelectColourPanel::NewColourConfirm, this,
          [this] { Cbo_WidthShadow->SetLineColour(Pan_ColourShadow->Colour()); });
  connect(Pan_ColourBorder, &TzrSelectColourPanel::NewColourConfirm, this,
          [this] { Cbo_WidthBorder->SetLineColour(Pan_ColourBorder->Colour()); });
}

TFrm_PGBoxProperties::~TFrm_PGBoxProperties() = default;

// Keeps the pointer without owning the box, which must not be null and must live until the dialog
// is done with it. A width outside a list's range leaves that list's selection unchanged.
void TFrm_PGBoxProperties::SetBox(TpgBox *box) {
  FBox = box;
  const std::tuple<TRectAttribute &, TqvLineWidthComboBox *, TzrSelectColourPanel *, QCheckBox *> groups[] = {
      {box->Shadow, Cbo_WidthShadow, Pan_ColourShadow, Chk_VisibleShadow},
      {box->Border, Cbo_WidthBorder, Pan_ColourBorder, Chk_VisibleBorder}};
  for (const auto &[attribute, width, colour, visible] : groups) {
    colour->SetColour(attribute.Colour);
    width->SetLineColour(attribute.Colour);
    width->SetWidth(attribute.Width);
    visible->setChecked(attribute.Visible);
  }
}

void TFrm_PGBoxProperties::But_OKClick() {
  if (!FBox)
    return;
  FBox->Shadow.SetColour(Pan_ColourShadow->Colour());
  FBox->Shadow.Width = Cbo_WidthShadow->GetWidth();
  FBox->Shadow.Visible = Chk_VisibleShadow->isChecked();
  FBox->Border.SetColour(Pan_ColourBorder->Colour());
  FBox->Border.Width = Cbo_WidthBorder->GetWidth();
  FBox->Border.Visible = Chk_VisibleBorder->isChecked();
}

TFrm_PGInfoBox::TFrm_PGInfoBox(QWidget *owner) : TFrm_PGBoxProperties(owner), FPreview(std::make_unique<TqvLineEnd>()) {
  setObjectName(QStringLiteral("Frm_PGInfoBox"));
  setWindowTitle(QStringLiteral("Information Box Properties"));
  // The cast relies on the base constructor having installed a QVBoxLayout.
  auto *layout = static_cast<QVBoxLayout *>(this->layout());
  Chk_Detailed = new QCheckBox(QStringLiteral("Show Detailed Information"), this);
  Chk_Detailed->setObjectName(QStringLiteral("Chk_Detailed"));
  Gb_Line = new QGroupBox(QStringLiteral("Line"), this);
  auto *grid = new QGridLayout(Gb_Line);
  Cbo_WidthLine = new TqvLineWidthComboBox(Gb_Line);
  Cbo_WidthLine->setObjectName(QStringLiteral("Cbo_WidthLine"));
  Cbo_WidthLine->SetMinWidth(1);
  Cbo_WidthLine->SetMaxWidth(5);
  Chk_VisibleLine = new QCheckBox(QStringLiteral("Visible"), Gb_Line);
  Cbo_LineEndStyle = new TqvLineEndComboBox(Gb_Line);
  Cbo_LineEndStyle->setObjectName(QStringLiteral("Cbo_LineEndStyle"));
  Cbo_LineEndSize = new QComboBox(Gb_Line);
  Cbo_LineEndSize->setObjectName(QStringLiteral("Cbo_LineEndSize"));
  // The position in this list is the stored size, 0 to 2, so the order of the texts must stay in
  // step with LineEnd.Size.
  Cbo_LineEndSize->addItems({QStringLiteral("Small"), QStringLiteral("Medium"), QStringLiteral("Large")});
  PaintBox1 = new TGraphLinePreview(*this, Gb_Line);
  grid->addWidget(new QLabel(QStringLiteral("Width:"), Gb_Line), 0, 0);
  grid->addWidget(Cbo_WidthLine, 0, 1);
  grid->addWidget(Chk_VisibleLine, 0, 2);
  grid->addWidget(new QLabel(QStringLiteral("End:"), Gb_Line), 1, 0);
  grid->addWidget(Cbo_LineEndStyle, 1, 1);
  grid->addWidget(Cbo_LineEndSize, 1, 2);
  grid->addWidget(PaintBox1, 2, 0, 1, 3);
  // The layout holds shadow, border and button row here. Inserting at 0 moves them to 1, 2 and 3,
  // so the line group inserted at 3 lands between the border and the buttons.
  layout->insertWidget(0, Chk_Detailed);
  layout->insertWidget(3, Gb_Line);
  connect(Cbo_LineEndStyle, &QComboBox::currentIndexChanged, this, [this] {
    FPreview->SetStyle(quint8(Cbo_LineEndStyle->GetSymbol()));
    PaintBox1->update();
  });
  connect(Cbo_LineEndSize, &QComboBox::currentIndexChanged, this, [this](int index) {
    // An index of -1 means no selection. Cast to quint8 it would become 255, so the preview keeps
    // its size instead.
    if (index >= 0)
      FPreview->SetSize(quint8(index));
    PaintBox1->update();
  });
  connect(Cbo_WidthLine, &QComboBox::currentIndexChanged, PaintBox1, [this] { PaintBox1->update(); });
}

// Defined here because the header only forward-declares TqvLineEnd, and deleting FPreview needs
// the complete type.
TFrm_PGInfoBox::~TFrm_PGInfoBox() = default;

void TFrm_PGInfoBox::SetBox(TpgBox *box) {
  // Tested before the base class stores the box, so a wrong type leaves FBox and the controls as
  // they were. A null box fails the cast too and raises.
  auto *info = dynamic_cast<TpgInfoBox *>(box);
  if (!info)
    throw Exception(QStringLiteral("TpgInfoBox.Assign: ApgBox type incorrect"));
  TFrm_PGBoxProperties::SetBox(box);
  Chk_Detailed->setChecked(info->FullText);
  Chk_VisibleLine->setChecked(info->Line.Visible);
  Cbo_WidthLine->SetWidth(info->Line.Width);
  Cbo_WidthLine->SetLineColour(info->Line.Colour);
  Cbo_LineEndStyle->SetLineEndColour(info->Line.Colour);
  Cbo_LineEndStyle->SetSymbol(info->Line.LineEnd.Style);
  Cbo_LineEndSize->setCurrentIndex(info->Line.LineEnd.Size);
  QPalette palette = Cbo_LineEndSize->palette();
  palette.setColor(QPalette::Text, ColourToQColor(info->Line.Colour));
  Cbo_LineEndSize->setPalette(palette);
  // Comes after the drop-downs are set, because their handlers write style and size into FPreview.
  // Those handlers run only when a selection changes, so the preview cannot rely on them for its
  // values.
  FPreview->Assign(info->Line.LineEnd);
  const QSize size = PaintBox1->size();
  FPreview->SetPoints(15, size.height() / 2, size.width() - 15, size.height() / 2);
  // Hiding the border colour does not take it out of the exchange: the base class has loaded it,
  // and its But_OKClick still writes the hidden panel's colour back.
  const bool discrimination = info->Kind == TpgInfoBox::KindDiscrimination;
  Pan_ColourBorder->setVisible(discrimination);
  Lab_ColourBorder->setVisible(discrimination);
}

void TFrm_PGInfoBox::PaintPreview(QPainter &canvas, const QSize &size) const {
  canvas.fillRect(QRect(QPoint(0, 0), size), Qt::white);
  canvas.setPen(QPen(Qt::black, 1));
  // A one-pixel pen covers one pixel more than the given width and height, so a 160 by 40 widget
  // needs 159 by 39 to keep its right and bottom edges in view.
  canvas.drawRect(QRect(0, 0, size.width() - 1, size.height() - 1));
  // A size of 160 by 40 gives a line from (15, 20) to (145, 20). The method can be const because
  // FPreview is a pointer and its target may still change.
  FPreview->SetPoints(15, size.height() / 2, size.width() - 15, size.height() / 2);
  canvas.setPen(QPen(ColourToQColor(FPreview->Colour), Cbo_WidthLine->GetWidth(), Qt::SolidLine, Qt::FlatCap,
                     Qt::MiterJoin));
  canvas.drawLine(15, size.height() / 2, size.width() - 15, size.height() / 2);
  FPreview->Draw(canvas, false, 1);
}

void TFrm_PGInfoBox::But_OKClick() {
  TFrm_PGBoxProperties::But_OKClick();
  auto *info = dynamic_cast<TpgInfoBox *>(FBox);
  // FBox is null until SetBox has run, and casting a null pointer gives null, so this test covers
  // that case as well.
  if (!info)
    return;
  info->FullText = Chk_Detailed->isChecked();
  info->Line.Width = Cbo_WidthLine->GetWidth();
  info->Line.Visible = Chk_VisibleLine->isChecked();
  // Style and size come from FPreview rather than the drop-downs, so a size list without a
  // selection still yields the last size set.
  info->Line.LineEnd.SetStyle(FPreview->Style);
  info->Line.LineEnd.SetSize(FPreview->Size);
  info->Line.LineEnd.SetColour(FPreview->Colour);
}

bool EditBoxProperties(TpgBox &box, QWidget *owner) {
  std::unique_ptr<TFrm_PGBoxProperties> dialog;
  if (dynamic_cast<TpgInfoBox *>(&box))
    dialog = std::make_unique<TFrm_PGInfoBox>(owner);
  else
    dialog = std::make_unique<TFrm_PGBoxProperties>(owner);
  // The dialog belongs to the unique_ptr, so it is destroyed on return and also when SetBox
  // raises.
  TFormStatePersist::CreateAtRunTime(dialog.get());
  dialog->SetBox(&box);
  return dialog->exec() == QDialog::Accepted;
}

TPGPropBoxForm::TPGPropBoxForm(QWidget *owner) : QDialog(owner, Qt::Tool | Qt::WindowSystemMenuHint) {
  setObjectName(QStringLiteral("PGPropBoxForm"));
  for (int i = 0; i < 16; ++i) {
    auto *label = new QLabel(this);
    label->setObjectName(QStringLiteral("Label%1").arg(i + 1));
    Labels[size_t(i)] = label;
  }
}

void TPGPropBoxForm::SetTexts(const std::array<QString, 16> &texts, int count) {
  setWindowTitle(QStringLiteral("Curve Properties"));
  constexpr int Left = 8, Top = 8, RowHeight = 18;
  int widestName = 0, widestValue = 0;
  // The first pass gives the labels their texts and real sizes, since the value column cannot be
  // placed before the widest name is known.
  for (int i = 0; i < 8; ++i) {
    QLabel *name = Labels[size_t(i)];
    QLabel *value = Labels[size_t(i + 8)];
    name->setText(texts[size_t(i)]);
    value->setText(texts[size_t(i + 8)]);
    name->adjustSize();
    value->adjustSize();
    widestName = std::max(widestName, name->width());
    widestValue = std::max(widestValue, value->width());
  }
  for (int i = 0; i < 8; ++i) {
    Labels[size_t(i)]->move(Left, Top + i * RowHeight);
    Labels[size_t(i + 8)]->move(Left + widestName + 8, Top + i * RowHeight);
  }
  // Eight rows need 8 + 8 * 18 + 8 = 160 pixels. A smaller count ends the window 8 pixels below
  // the top of the first unused row, for 3 at 8 + 54 + 8 = 70, which is why the labels are moved
  // first. A negative count is taken as 0 and gives 16.
  int height = Top + 8 * RowHeight + 8;
  if (count < 8)
    height = Labels[size_t(std::max(count, 0))]->y() + 8;
  // The 24 is made up of the left margin, the gap between the columns and the right margin, 8
  // each.
  setFixedSize(widestName + widestValue + 24, height);
}

void FillPropBoxForm(const std::array<QString, 16> &texts, int count, QWidget *owner) {
  TPGPropBoxForm form(owner);
  form.SetTexts(texts, count);
  form.exec();
}
