#include "shell/ScaleDiagramForm.h"

#include "components/ValidatedEdits.h"
#include "foundation/MessageBoxes.h"
#include "components/qvUpDown.h"
#include "shell/ShellDiagramWindow.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The ticks of the last confirmed scaling, for the rest of the program's run.
struct TScaleDiagramTicks {
  bool Lock = false;
  bool KeepToGrid = false;
};
TScaleDiagramTicks &RememberedScaleTicks() {
  static TScaleDiagramTicks ticks;
  return ticks;
}

constexpr int ScalePercentStart = 100;
constexpr int ScalePercentMax = 500;
// Free steps of one percent from 10, or whole multiples of the present size on the grid.
constexpr int ScaleFreeMin = 10;
constexpr int ScaleFreeIncrement = 1;
constexpr int ScaleGridMin = 100;
constexpr int ScaleGridIncrement = 100;

} // namespace

TForm_ScaleDiagram::TForm_ScaleDiagram(QWidget *owner)
    : QDialog(owner, Qt::Tool | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      Chk_Lock(new QCheckBox(QStringLiteral("Lock aspect ratio"), this)),
      Chk_KeepToGrid(new QCheckBox(QStringLiteral("Keep locked to grid"), this)), Ed_Height(new TqvIntegerEdit(this)),
      UpDown_Height(new TqvUpDown(Qt::Vertical, this)), Ed_Width(new TqvIntegerEdit(this)), UpDown_Width(new TqvUpDown(Qt::Vertical, this)),
      But_OK(new QPushButton(QStringLiteral("&OK"), this)), But_Cancel(new QPushButton(QStringLiteral("&Cancel"), this)) {
  setObjectName(QStringLiteral("Form_ScaleDiagram"));
  setWindowTitle(QStringLiteral("Scale Diagram"));
  Chk_Lock->setObjectName(QStringLiteral("Chk_Lock"));
  Chk_KeepToGrid->setObjectName(QStringLiteral("Chk_KeepToGrid"));
  Ed_Height->setObjectName(QStringLiteral("Ed_Height"));
  UpDown_Height->setObjectName(QStringLiteral("UpDown_Height"));
  Ed_Width->setObjectName(QStringLiteral("Ed_Width"));
  UpDown_Width->setObjectName(QStringLiteral("UpDown_Width"));
  But_OK->setObjectName(QStringLiteral("But_OK"));
  But_Cancel->setObjectName(QStringLiteral("But_Cancel"));

  auto *sizes = new QGridLayout;
  const auto addRow = [sizes](int row, const QString &caption, TqvIntegerEdit *edit, TqvUpDown *upDown) {
    sizes->addWidget(new QLabel(caption), row, 0);
    sizes->addWidget(edit, row, 1);
    sizes->addWidget(upDown, row, 2);
    sizes->addWidget(new QLabel(QStringLiteral("%")), row, 3);
  };
  addRow(0, QStringLiteral("Height:"), Ed_Height, UpDown_Height);
  addRow(1, QStringLiteral("Width:"), Ed_Width, UpDown_Width);
  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(But_OK);
  buttons->addWidget(But_Cancel);
  auto *layout = new QVBoxLayout(this);
  layout->addWidget(Chk_Lock);
  layout->addWidget(Chk_KeepToGrid);
  layout->addLayout(sizes);
  layout->addLayout(buttons);

  for (auto [edit, upDown] : {std::pair{Ed_Height, UpDown_Height}, std::pair{Ed_Width, UpDown_Width}}) {
    upDown->setFixedSize(16, edit->sizeHint().height());
    upDown->SetMin(ScaleFreeMin);
    upDown->SetMax(ScalePercentMax);
    upDown->SetIncrement(ScaleFreeIncrement);
    // What is typed is the position, held within the limits, so the factor is what is shown.
    connect(edit, &QLineEdit::textEdited, this, [edit = edit, upDown = upDown] {
      if (!edit->text().trimmed().isEmpty())
        upDown->SetPosition(edit->Value());
    });
  }
  SetPositions(ScalePercentStart, ScalePercentStart);
  But_OK->setDefault(true);
  connect(Chk_Lock, &QCheckBox::clicked, this, [this] { Chk_LockClick(); });
  connect(Chk_KeepToGrid, &QCheckBox::clicked, this, [this] { Chk_KeepToGridClick(); });
  connect(Ed_Height, &QLineEdit::editingFinished, this, [this] { Ed_HeightExit(); });
  connect(Ed_Width, &QLineEdit::editingFinished, this, [this] { Ed_WidthExit(); });
  connect(UpDown_Height, &TqvUpDown::Click, this, [this] { UpDown_HeightClick(); });
  connect(UpDown_Width, &TqvUpDown::Click, this, [this] { UpDown_WidthClick(); });
  connect(But_OK, &QPushButton::clicked, this, [this] { But_OKClick(); });
  connect(But_Cancel, &QPushButton::clicked, this, &QDialog::reject);
  FormCreate();
}

// A tick restored from the last scaling acts as a click, so its rule holds from the start.
void TForm_ScaleDiagram::FormCreate() {
  const TScaleDiagramTicks &ticks = RememberedScaleTicks();
  Chk_Lock->setChecked(ticks.Lock);
  Chk_KeepToGrid->setChecked(ticks.KeepToGrid);
  Chk_LockClick();
  Chk_KeepToGridClick();
}

float TForm_ScaleDiagram::HeightFactor() const { return float(UpDown_Height->Position()) / 100.0f; }
float TForm_ScaleDiagram::WidthFactor() const { return float(UpDown_Width->Position()) / 100.0f; }

void TForm_ScaleDiagram::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  FormShow();
}

void TForm_ScaleDiagram::FormShow() {
  SetPositions(ScalePercentStart, ScalePercentStart);
  Ed_Height->setFocus();
}

void TForm_ScaleDiagram::SetPositions(int height, int width) {
  UpDown_Height->SetPosition(height);
  UpDown_Width->SetPosition(width);
  ShowPositions();
}

void TForm_ScaleDiagram::ShowPositions() {
  Ed_Height->SetValue(UpDown_Height->Position());
  Ed_Width->SetValue(UpDown_Width->Position());
}

void TForm_ScaleDiagram::Chk_LockClick() {
  if (Chk_Lock->isChecked())
    SetPositions(UpDown_Height->Position(), UpDown_Height->Position());
}

void TForm_ScaleDiagram::Chk_KeepToGridClick() {
  const bool grid = Chk_KeepToGrid->isChecked();
  for (TqvUpDown *upDown : {UpDown_Height, UpDown_Width}) {
    upDown->SetMin(grid ? ScaleGridMin : ScaleFreeMin);
    upDown->SetIncrement(grid ? ScaleGridIncrement : ScaleFreeIncrement);
  }
  SetPositions(ScalePercentStart, ScalePercentStart);
}

// An arrow's step shows at once whether the ratio is locked or not.
void TForm_ScaleDiagram::FollowLockedSide(bool heightChanged) {
  const int height = UpDown_Height->Position(), width = UpDown_Width->Position();
  if (!Chk_Lock->isChecked())
    SetPositions(height, width);
  else
    SetPositions(heightChanged ? height : width, heightChanged ? height : width);
}

void TForm_ScaleDiagram::Ed_HeightExit() { FollowLockedSide(true); }
void TForm_ScaleDiagram::Ed_WidthExit() { FollowLockedSide(false); }
void TForm_ScaleDiagram::UpDown_HeightClick() { FollowLockedSide(true); }
void TForm_ScaleDiagram::UpDown_WidthClick() { FollowLockedSide(false); }

void TForm_ScaleDiagram::But_OKClick() {
  if (!ConfirmYesNo(QStringLiteral("You are about to scale the diagram.\n\nIf you click Yes you will not be able to "
                                   "undo this operation.\nAre you sure you want to continue?"))) {
    reject();
    return;
  }
  RememberedScaleTicks() = {Chk_Lock->isChecked(), Chk_KeepToGrid->isChecked()};
  accept();
}

void ScaleDiagramClick(TShellDiagramWindow *window) {
  if (!window)
    return;
  TForm_ScaleDiagram form(window->Widget());
  if (form.exec() == QDialog::Accepted)
    window->ScaleDiagram(form.WidthFactor(), form.HeightFactor());
}
