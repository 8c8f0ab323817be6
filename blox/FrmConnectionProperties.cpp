#include "blox/FrmConnectionProperties.h"

#include "blox/UserOptions.h"
#include "components/foundation/ColourConversions.h"
#include "components/foundation/qvPanels.h"
#include "protection/models/LineEndComboBox.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int PreviewWidth = 155;
constexpr int PreviewHeight = 110;
// Arrow heads are for the ends of connections only.
const std::vector<int> StartAndJointSymbols{0, 7, 8, 9, 10, 11, 12};

// The preview's paint box: its owner draws it.
class TPreviewBox : public QWidget {
public:
  explicit TPreviewBox(TFrm_ConnectionProperties &AOwner) : QWidget(&AOwner), FOwner(AOwner) {
    setObjectName(QStringLiteral("PaintBox1"));
    setFixedSize(PreviewWidth, PreviewHeight);
  }

protected:
  void paintEvent(QPaintEvent *) override {
    QPainter p(this);
    FOwner.PaintPreview(p, size());
  }

private:
  TFrm_ConnectionProperties &FOwner;
};

void SetPoints(TqvLineEnd &ASymbol, const QLine &ALine) { ASymbol.SetPoints(ALine.x1(), ALine.y1(), ALine.x2(), ALine.y2()); }

} // namespace

TConnectionPreview ConnectionPreviewGeometry(QSize ABox) {
  const int m = TConnectionPreview::Margin;
  const int w = ABox.width(), midX = ABox.width() / 2, midY = ABox.height() / 2;
  TConnectionPreview g;
  g.Horizontal = QLine(m, midY, w - m, midY);
  g.Vertical = QLine(midX, midY, midX, ABox.height() - m);
  g.Start = QLine(w - m, midY, m, midY);
  g.End = QLine(m, midY, w - m, midY);
  g.Joint = QLine(midX, ABox.height() - m, midX, midY);
  return g;
}

TFrm_ConnectionProperties::TFrm_ConnectionProperties(QWidget *AOwner)
    : QDialog(AOwner, Qt::Tool), Pan_Colour(new TzrSelectColourPanel(this)), Cbo_SymbolSize(new QComboBox(this)),
      Cbo_StartSymbol(new TqvLineEndComboBox(this)), Cbo_EndSymbol(new TqvLineEndComboBox(this)),
      Cbo_JointSymbol(new TqvLineEndComboBox(this)), PaintBox1(new TPreviewBox(*this)),
      But_OK(new QPushButton(QStringLiteral("&OK"), this)), But_Cancel(new QPushButton(QStringLiteral("&Cancel"), this)) {
  setObjectName(QStringLiteral("Frm_ConnectionProperties"));
  setWindowTitle(QStringLiteral("Connection Properties"));
  Pan_Colour->setObjectName(QStringLiteral("Pan_Colour"));
  Cbo_SymbolSize->setObjectName(QStringLiteral("Cbo_SymbolSize"));
  Cbo_SymbolSize->addItems({QStringLiteral("Small"), QStringLiteral("Medium"), QStringLiteral("Large")});
  Cbo_StartSymbol->setObjectName(QStringLiteral("Cbo_StartSymbol"));
  Cbo_StartSymbol->SymbolPosition = TqvLineEndComboBox::spStart;
  Cbo_EndSymbol->setObjectName(QStringLiteral("Cbo_EndSymbol"));
  Cbo_JointSymbol->setObjectName(QStringLiteral("Cbo_JointSymbol"));
  Cbo_JointSymbol->SymbolPosition = TqvLineEndComboBox::spStart;
  But_OK->setObjectName(QStringLiteral("But_OK"));
  But_OK->setDefault(true);
  But_Cancel->setObjectName(QStringLiteral("But_Cancel"));

  auto *rows = new QFormLayout;
  rows->addRow(QStringLiteral("Colour:"), Pan_Colour);
  rows->addRow(QStringLiteral("Symbol Size:"), Cbo_SymbolSize);
  rows->addRow(QStringLiteral("Start Symbol:"), Cbo_StartSymbol);
  rows->addRow(QStringLiteral("End Symbol:"), Cbo_EndSymbol);
  rows->addRow(QStringLiteral("Joint Symbol:"), Cbo_JointSymbol);
  rows->addRow(QStringLiteral("Preview:"), PaintBox1);
  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(But_OK);
  buttons->addWidget(But_Cancel);
  auto *layout = new QVBoxLayout(this);
  layout->addLayout(rows);
  layout->addLayout(buttons);

  FormCreate();
  connect(Pan_Colour, &TzrSelectColourPanel::NewColourConfirm, this, [this] { Pan_ColourNewColourConfirm(); });
  connect(Cbo_SymbolSize, &QComboBox::currentIndexChanged, this, [this](int AIndex) {
    for (TqvLineEnd *symbol : {&FStart, &FEnd, &FJoint})
      symbol->SetSize(quint8(std::max(0, AIndex)));
    PaintBox1->update();
  });
  const struct {
    TqvLineEndComboBox *List;
    TqvLineEnd *Symbol;
  } lists[] = {{Cbo_StartSymbol, &FStart}, {Cbo_EndSymbol, &FEnd}, {Cbo_JointSymbol, &FJoint}};
  for (const auto &row : lists) {
    TqvLineEndComboBox *list = row.List;
    TqvLineEnd *symbol = row.Symbol;
    connect(list, &QComboBox::currentIndexChanged, this, [this, list, symbol] {
      symbol->SetStyle(quint8(list->GetSymbol()));
      PaintBox1->update();
    });
  }
  connect(But_OK, &QPushButton::clicked, this, [this] { But_OKClick(); });
  connect(But_Cancel, &QPushButton::clicked, this, &QDialog::reject);
}

TFrm_ConnectionProperties::~TFrm_ConnectionProperties() = default;

void TFrm_ConnectionProperties::FormCreate() {
  Cbo_StartSymbol->SetSymbols(StartAndJointSymbols);
  Cbo_JointSymbol->SetSymbols(StartAndJointSymbols);
  PlaceSymbols();
  if (!UserOptions())
    return;
  const TUserOptions &o = *UserOptions();
  FStart.SetStyle(o.cnStartSymbol);
  FEnd.SetStyle(o.cnEndSymbol);
  FJoint.SetStyle(o.cnJointSymbol);
  Cbo_SymbolSize->setCurrentIndex(o.cnSymbolSize);
  Cbo_StartSymbol->SetSymbol(o.cnStartSymbol);
  Cbo_EndSymbol->SetSymbol(o.cnEndSymbol);
  Cbo_JointSymbol->SetSymbol(o.cnJointSymbol);
  Pan_Colour->SetColour(o.cnColor);
  for (TqvLineEnd *symbol : {&FStart, &FEnd, &FJoint}) {
    symbol->SetSize(o.cnSymbolSize);
    symbol->SetColour(o.cnColor);
  }
  for (TqvLineEndComboBox *list : {Cbo_StartSymbol, Cbo_EndSymbol, Cbo_JointSymbol})
    list->SetLineEndColour(o.cnColor);
}

void TFrm_ConnectionProperties::PlaceSymbols() {
  const TConnectionPreview g = ConnectionPreviewGeometry(PaintBox1->size());
  SetPoints(FStart, g.Start);
  SetPoints(FEnd, g.End);
  SetPoints(FJoint, g.Joint);
}

void TFrm_ConnectionProperties::PaintPreview(QPainter &ACanvas, QSize ABox) {
  ACanvas.setPen(QPen(Qt::black, 1));
  ACanvas.setBrush(Qt::white);
  ACanvas.drawRect(QRect(QPoint(0, 0), ABox).adjusted(0, 0, -1, -1));
  const TConnectionPreview g = ConnectionPreviewGeometry(ABox);
  ACanvas.setPen(QPen(ColourToQColor(Pan_Colour->Colour()), 1));
  ACanvas.drawLine(g.Horizontal);
  ACanvas.drawLine(g.Vertical);
  for (const TqvLineEnd *symbol : {&FStart, &FEnd, &FJoint})
    symbol->Draw(ACanvas, false, 1);
}

void TFrm_ConnectionProperties::Pan_ColourNewColourConfirm() {
  const TColor colour = Pan_Colour->Colour();
  for (TqvLineEndComboBox *list : {Cbo_StartSymbol, Cbo_EndSymbol, Cbo_JointSymbol})
    list->SetLineEndColour(colour);
  for (TqvLineEnd *symbol : {&FStart, &FEnd, &FJoint})
    symbol->SetColour(colour);
  PaintBox1->update();
}

void TFrm_ConnectionProperties::But_OKClick() {
  if (TUserOptions *o = UserOptions()) {
    o->cnColor = Pan_Colour->Colour();
    o->cnSymbolSize = uint8_t(std::max(0, Cbo_SymbolSize->currentIndex()));
    o->cnStartSymbol = uint8_t(Cbo_StartSymbol->GetSymbol());
    o->cnEndSymbol = uint8_t(Cbo_EndSymbol->GetSymbol());
    o->cnJointSymbol = uint8_t(Cbo_JointSymbol->GetSymbol());
    o->SaveConnection();
    o->SaveColours();
  }
  accept();
}
