/*
 * Keeps a whole-number position within limits and in step with an associated number edit. Arrow
 * presses go through Step to SetPosition, which clamps the number and writes it to the edit;
 * typing in the edit updates the position directly.
 */
#include "components/UpDown.h"

#include "components/ValidatedEdits.h"

#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

TUpDown::TUpDown(QWidget *parent) : QWidget(parent), FUp(new QToolButton(this)), FDown(new QToolButton(this)) {
  FUp->setObjectName(QStringLiteral("Up"));
  FDown->setObjectName(QStringLiteral("Down"));
  FUp->setArrowType(Qt::UpArrow);
  FDown->setArrowType(Qt::DownArrow);
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(FUp);
  layout->addWidget(FDown);
  connect(FUp, &QToolButton::clicked, this, [this] { Step(true); });
  connect(FDown, &QToolButton::clicked, this, [this] { Step(false); });
}

void TUpDown::SetMin(int value) {
  FMin = value;
  SetPosition(FPosition);
}

void TUpDown::SetMax(int value) {
  FMax = value;
  SetPosition(FPosition);
}

void TUpDown::SetPosition(int value) {
  // std::clamp needs its lower bound not to exceed its upper one. With a minimum of 10 and a
  // maximum of 5, both bounds become 10.
  FPosition = std::clamp(value, FMin, std::max(FMin, FMax));
  ShowPosition();
}

void TUpDown::SetAssociate(TqvIntegerEdit *edit) {
  FAssociate = edit;
  if (!edit)
    return;
  // textEdited reports the user's typing but not setText, so ShowPosition does not trigger this
  // handler. An emptied field leaves the position alone.
  connect(edit, &QLineEdit::textEdited, this, [this] {
    if (FAssociate && !FAssociate->text().trimmed().isEmpty())
      FPosition = std::clamp(FAssociate->Value(), FMin, std::max(FMin, FMax));
  });
  ShowPosition();
}

void TUpDown::Step(bool up) {
  SetPosition(FPosition + (up ? FIncrement : -FIncrement));
  emit Clicked(up);
}

void TUpDown::ShowPosition() {
  if (FAssociate && FAssociate->Value() != FPosition)
    FAssociate->SetValue(FPosition);
}
