#include "protection/studies/textdialog/TextEditor.h"

#include "components/foundation/FontStyles.h"
#include "components/foundation/QelColourDialog.h"
#include "components/qvFontDialog.h"
#include "shell/ToolLauncher.h"

#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int TextLength = 159;
// The rotate button's image: 5 to 8 for 0, 90, 180 and 270 degrees.
constexpr int FirstRotateImage = 5;
constexpr int LastRotateImage = 8;

QColor ButtonFace() { return QApplication::palette().color(QPalette::Button); }

QAction *StyleAction(QObject *owner, const char *name, const char *caption) {
  auto *action = new QAction(QString::fromLatin1(caption), owner);
  action->setObjectName(QString::fromLatin1(name));
  action->setCheckable(true);
  return action;
}

} // namespace

TTextEditDialog::TTextEditDialog(QWidget *owner)
    : QDialog(owner), Edit1(new QLineEdit(this)), tBut_Rotate(new QToolButton(this)), Panel1(new QLabel(this)),
      SelectFont(new QPushButton(QStringLiteral("Change..."), this)),
      But_Property(new QPushButton(QStringLiteral("Property..."), this)), Pan_BgColour(new QLabel(this)),
      SBut_BgColour(new QToolButton(this)),
      But_ClearHighlightColour(new QPushButton(QStringLiteral("No Background / Highlight Colour"), this)),
      ToolBar1(new QToolBar(this)), actBold(StyleAction(this, "actBold", "Bold")),
      actItalic(StyleAction(this, "actItalic", "Italics")), actStrikeout(StyleAction(this, "actStrikeout", "Strikeout")),
      actUnderline(StyleAction(this, "actUnderline", "Underline")),
      actTransparent(StyleAction(this, "actTransparent", "Transparent")), OK(new QPushButton(QStringLiteral("OK"), this)),
      Cancel(new QPushButton(QStringLiteral("Cancel"), this)), FFontDialog1(new TqvFontDialog(this)),
      FColourDialog(new TQelColourDialog(this)) {
  setObjectName(QStringLiteral("TextEditDialog"));
  setWindowTitle(QStringLiteral("Text"));
  Edit1->setObjectName(QStringLiteral("Edit1"));
  Edit1->setMaxLength(TextLength);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  Panel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  Panel1->setAlignment(Qt::AlignCenter);
  SelectFont->setObjectName(QStringLiteral("SelectFont"));
  But_Property->setObjectName(QStringLiteral("But_Property"));
  But_Property->setToolTip(QStringLiteral("Use an KAVRO Property"));
  But_Property->setEnabled(false);
  Pan_BgColour->setObjectName(QStringLiteral("Pan_BgColour"));
  Pan_BgColour->setAutoFillBackground(true);
  Pan_BgColour->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  Pan_BgColour->setAlignment(Qt::AlignCenter);
  SBut_BgColour->setObjectName(QStringLiteral("SBut_BgColour"));
  SBut_BgColour->setText(QStringLiteral("..."));
  SBut_BgColour->setCheckable(true);
  But_ClearHighlightColour->setObjectName(QStringLiteral("But_ClearHighlightColour"));
  FColourDialog->SetAssociatedControl(Pan_BgColour);
  ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
  const std::pair<QAction *, const char *> buttons[] = {{actBold, "tbut_Bold"},
                                                        {actItalic, "tBut_Italic"},
                                                        {actStrikeout, "tBut_StrikeOut"},
                                                        {actUnderline, "tBut_Underline"},
                                                        {actTransparent, "tBut_Transparent"}};
  for (const auto &[action, name] : buttons) {
    ToolBar1->addAction(action);
    ToolBar1->widgetForAction(action)->setObjectName(QLatin1String(name));
  }
  FRotateSeparator = ToolBar1->addSeparator();
  tBut_Rotate->setObjectName(QStringLiteral("tBut_Rotate"));
  tBut_Rotate->setToolTip(QStringLiteral("Rotate Text"));
  ToolBar1->addWidget(tBut_Rotate);
  OK->setObjectName(QStringLiteral("OK"));
  OK->setDefault(true);
  Cancel->setObjectName(QStringLiteral("Cancel"));

  auto *font = new QGroupBox(QStringLiteral("Font"), this);
  auto *fontRow = new QHBoxLayout(font);
  fontRow->addWidget(Panel1, 1);
  fontRow->addWidget(SelectFont);
  auto *textRow = new QHBoxLayout;
  textRow->addWidget(Edit1, 1);
  textRow->addWidget(But_Property);
  auto *colourRow = new QHBoxLayout;
  colourRow->addWidget(new QLabel(QStringLiteral("Background / Highlight Colour:"), this));
  colourRow->addWidget(Pan_BgColour, 1);
  colourRow->addWidget(SBut_BgColour);
  auto *endRow = new QHBoxLayout;
  endRow->addWidget(But_ClearHighlightColour);
  endRow->addStretch();
  endRow->addWidget(OK);
  endRow->addWidget(Cancel);
  auto *layout = new QVBoxLayout(this);
  layout->addWidget(ToolBar1);
  layout->addLayout(textRow);
  layout->addWidget(font);
  layout->addLayout(colourRow);
  layout->addLayout(endRow);

  connect(SelectFont, &QPushButton::clicked, this, &TTextEditDialog::SelectFontClick);
  connect(But_Property, &QPushButton::clicked, this, &TTextEditDialog::But_PropertyClick);
  connect(SBut_BgColour, &QToolButton::clicked, this, &TTextEditDialog::SBut_BgColourClick);
  connect(But_ClearHighlightColour, &QPushButton::clicked, this, &TTextEditDialog::But_ClearHighlightColourClick);
  connect(tBut_Rotate, &QToolButton::clicked, this, &TTextEditDialog::tBut_RotateClick);
  connect(actBold, &QAction::triggered, this, &TTextEditDialog::actBoldExecute);
  connect(actItalic, &QAction::triggered, this, &TTextEditDialog::actItalicExecute);
  connect(actStrikeout, &QAction::triggered, this, &TTextEditDialog::actStrikeoutExecute);
  connect(actUnderline, &QAction::triggered, this, &TTextEditDialog::actUnderlineExecute);
  connect(actTransparent, &QAction::triggered, this, &TTextEditDialog::actTransparentExecute);
  connect(OK, &QPushButton::clicked, this, &QDialog::accept);
  connect(Cancel, &QPushButton::clicked, this, &QDialog::reject);
  SetBackgroundColour(NoBackground);
  ShowRotation();
}

TTextEditDialog::~TTextEditDialog() = default;

void TTextEditDialog::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  if (!event->spontaneous())
    FormShow();
}

void TTextEditDialog::FormShow() { SyncStyleButtons(); }

void TTextEditDialog::Setup(const QString &text, const QString &fontName, int size, TColor colour, int styleFlags,
                            int angle, TColor background) {
  Edit1->setText(text);
  QFont font(fontName);
  font.setPointSize(size > 0 ? size : 8);
  ApplyFontStyles(font, styleFlags);
  FFontDialog1->SetFont(font);
  FFontDialog1->SetColour(colour);
  ShowFontSample();
  FRotateImage = angle / 90 + FirstRotateImage;
  ShowRotation();
  actTransparent->setChecked(IsTextStyleTransparent(styleFlags));
  SetBackgroundColour(background);
  SyncStyleButtons();
}

QString TTextEditDialog::Text() const { return Edit1->text(); }

QFont TTextEditDialog::Font() const { return FFontDialog1->Font(); }

TColor TTextEditDialog::FontColour() const { return FFontDialog1->Colour(); }

void TTextEditDialog::SetProperties(const TQelAppProperty *properties) {
  FProperties = properties;
  But_Property->setEnabled(properties != nullptr);
}

void TTextEditDialog::SyncStyleButtons() {
  const QFont font = FFontDialog1->Font();
  actBold->setChecked(font.bold());
  actItalic->setChecked(font.italic());
  actStrikeout->setChecked(font.strikeOut());
  actUnderline->setChecked(font.underline());
}

void TTextEditDialog::ShowFontSample() {
  QFont sample = FFontDialog1->Font();
  Panel1->setFont(sample);
  Panel1->setText(sample.family());
  QPalette palette = Panel1->palette();
  palette.setColor(QPalette::WindowText, ColourToQColor(FFontDialog1->Colour()));
  Panel1->setPalette(palette);
}

void TTextEditDialog::SelectFontClick() {
  if (!FFontDialog1->Execute())
    return;
  ShowFontSample();
  SyncStyleButtons();
}

void TTextEditDialog::SetStyle(QAction *action, void (QFont::*set)(bool)) {
  QFont font = FFontDialog1->Font();
  (font.*set)(action->isChecked());
  FFontDialog1->SetFont(font);
  ShowFontSample();
}

void TTextEditDialog::actBoldExecute() { SetStyle(actBold, &QFont::setBold); }
void TTextEditDialog::actItalicExecute() { SetStyle(actItalic, &QFont::setItalic); }
void TTextEditDialog::actStrikeoutExecute() { SetStyle(actStrikeout, &QFont::setStrikeOut); }
void TTextEditDialog::actUnderlineExecute() { SetStyle(actUnderline, &QFont::setUnderline); }

void TTextEditDialog::actTransparentExecute() {
  if (actTransparent->isChecked())
    SetBackgroundColour(NoBackground);
}

void TTextEditDialog::SetBackgroundColour(TColor colour) {
  QPalette palette = Pan_BgColour->palette();
  if (colour == NoBackground) {
    palette.setColor(QPalette::Window, ButtonFace());
    Pan_BgColour->setText(QStringLiteral("None"));
    But_ClearHighlightColour->hide();
  } else {
    palette.setColor(QPalette::Window, ColourToQColor(colour));
    Pan_BgColour->setText(QString());
    actTransparent->setChecked(false);
    But_ClearHighlightColour->show();
  }
  Pan_BgColour->setPalette(palette);
}

// A background of the button face colour cannot be told from none, and is read as none.
TColor TTextEditDialog::GetBackgroundColour() const {
  const QColor shown = Pan_BgColour->palette().color(QPalette::Window);
  return shown.rgb() == ButtonFace().rgb() ? NoBackground : QColorToColour(shown);
}

void TTextEditDialog::SBut_BgColourClick() {
  SBut_BgColour->setChecked(true);
  FColourDialog->SetColour(QColorToColour(Pan_BgColour->palette().color(QPalette::Window)));
  const bool chosen = FColourDialog->Execute();
  SBut_BgColour->setChecked(false);
  if (chosen)
    SetBackgroundColour(FColourDialog->Colour());
}

void TTextEditDialog::But_ClearHighlightColourClick() {
  Pan_BgColour->setFocus();
  SetBackgroundColour(NoBackground);
}

void TTextEditDialog::But_PropertyClick() {
  if (FProperties)
    Edit1->setText(InsertAppPropertyIntoText(Edit1->text(), But_Property, *FProperties));
}

void TTextEditDialog::ShowRotation() {
  tBut_Rotate->setText(QStringLiteral("%1\u00b0").arg(GetAngle()));
}

void TTextEditDialog::tBut_RotateClick() {
  FRotateImage = FRotateImage >= LastRotateImage ? FirstRotateImage : FRotateImage + 1;
  ShowRotation();
}

int TTextEditDialog::GetStyleFlags() const {
  int flags = 0;
  const std::pair<QAction *, int> bits[] = {
      {actBold, fsBold}, {actItalic, fsItalic}, {actUnderline, fsUnderline}, {actStrikeout, fsStrikeOut}};
  for (const auto &[action, bit] : bits)
    flags |= action->isChecked() ? bit : 0;
  return actTransparent->isChecked() ? flags : flags | FontStyleOpaque;
}

int TTextEditDialog::GetAngle() const { return FRotateImage * 90 - 450; }
