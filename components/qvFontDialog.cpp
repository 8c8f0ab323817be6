#include "components/qvFontDialog.h"

#include "components/foundation/QelColourDialog.h"

#include <QDialogButtonBox>
#include <QFontDialog>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

TqvFontDialog::TqvFontDialog(QWidget *AOwner)
    : QDialog(AOwner), FFontDialog(new QFontDialog(this)), FBut_Colour(new QPushButton(QStringLiteral("&Colour..."), this)),
      FColourDialog(new TQelColourDialog(this)) {
  setObjectName(QStringLiteral("FontDialog"));
  setWindowTitle(QStringLiteral("Font"));
  // Qt's dialog is shown as a part of this one, without buttons of its own.
  FFontDialog->setWindowFlags(Qt::Widget);
  FFontDialog->setOptions(QFontDialog::NoButtons | QFontDialog::DontUseNativeDialog);
  FBut_Colour->setObjectName(QStringLiteral("But_Colour"));
  FColourDialog->SetAssociatedControl(FBut_Colour);
  auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  auto *row = new QHBoxLayout;
  row->addWidget(FBut_Colour);
  row->addStretch();
  row->addWidget(buttons);
  auto *layout = new QVBoxLayout(this);
  layout->addWidget(FFontDialog);
  layout->addLayout(row);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(FBut_Colour, &QPushButton::clicked, this, &TqvFontDialog::But_ColourClick);
  SetColour(clBlack);
}

TqvFontDialog::~TqvFontDialog() = default;

void TqvFontDialog::SetFont(const QFont &AFont) {
  FFont = AFont;
  FFontDialog->setCurrentFont(AFont);
}

void TqvFontDialog::SetColour(TColor AColour) {
  FColour = AColour;
  QPalette palette = FBut_Colour->palette();
  palette.setColor(QPalette::ButtonText, ColourToQColor(AColour));
  FBut_Colour->setPalette(palette);
}

void TqvFontDialog::But_ColourClick() {
  FColourDialog->SetColour(FColour);
  if (FColourDialog->Execute())
    SetColour(FColourDialog->Colour());
}

bool TqvFontDialog::Execute() {
  FFontDialog->setCurrentFont(FFont);
  if (exec() != QDialog::Accepted)
    return false;
  FFont = FFontDialog->currentFont();
  return true;
}
