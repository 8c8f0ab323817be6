#include "protection/studies/PGCurvesRescale.h"

#include "components/qvUpDown.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// An exponent is typed with digits and a sign only.
bool ExponentKey(const QKeyEvent &event) {
  const QString text = event.text();
  if (text.isEmpty() || !text.at(0).isPrint())
    return true;
  return text.size() == 1 && QStringLiteral("+-0123456789").contains(text.at(0));
}

int EditValue(const QLineEdit &edit, int fallback) {
  bool ok = false;
  const int value = edit.text().trimmed().toInt(&ok);
  return ok ? value : fallback;
}

} // namespace

TFrm_PGCurvesRescale::TFrm_PGCurvesRescale(QWidget *owner) : QDialog(owner, Qt::Tool) {
  setObjectName(QStringLiteral("Frm_PGCurvesRescale"));
  setWindowTitle(QStringLiteral("Rescale Protection Graph"));
  struct TRow {
    QLineEdit *&Edit;
    TqvUpDown *&UpDown;
    const char *EditName;
    const char *UpDownName;
    int Min, Max;
  };
  const TRow rows[] = {{Edit_MinT, Ud_MinT, "Edit_MinT", "Ud_MinT", -4, 4},
                       {Edit_MaxT, Ud_MaxT, "Edit_MaxT", "Ud_MaxT", -2, 5},
                       {Edit_MinC, Ud_MinC, "Edit_MinC", "Ud_MinC", -3, 10},
                       {Edit_MaxC, Ud_MaxC, "Edit_MaxC", "Ud_MaxC", -3, 10}};
  auto *layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(QStringLiteral("Exponent"), this));
  QGridLayout *group = nullptr;
  int index = 0;
  for (const TRow &row : rows) {
    if (index % 2 == 0) {
      auto *box = new QGroupBox(index == 0 ? QStringLiteral("Time") : QStringLiteral("Current"), this);
      group = new QGridLayout(box);
      layout->addWidget(box);
    }
    QLineEdit *edit = row.Edit = new QLineEdit(this);
    edit->setObjectName(QLatin1String(row.EditName));
    edit->installEventFilter(this);
    TqvUpDown *upDown = row.UpDown = new TqvUpDown(Qt::Vertical, this);
    upDown->setObjectName(QLatin1String(row.UpDownName));
    upDown->setFixedWidth(16);
    upDown->SetMin(row.Min);
    upDown->SetMax(row.Max);
    // The up-down steps from what the edit shows and writes its position back into it.
    connect(upDown, &TqvUpDown::MouseDown, this, [edit, upDown] {
      bool ok = false;
      const int typed = edit->text().trimmed().toInt(&ok);
      if (ok)
        upDown->SetPosition(typed);
    });
    connect(upDown, &TqvUpDown::Click, this,
            [edit, upDown](TUDBtnType) { edit->setText(QString::number(upDown->Position())); });
    group->addWidget(new QLabel(index % 2 == 0 ? QStringLiteral("Minimum:") : QStringLiteral("Maximum:"), this),
                     index % 2, 0);
    group->addWidget(edit, index % 2, 1);
    group->addWidget(upDown, index % 2, 2);
    ++index;
  }
  // An up-down refuses a step that would put a minimum at or above its maximum.
  const auto below = [](TqvUpDown *maximum) {
    return [maximum](TqvUpDown *, bool &allow, int value, TUpDownDirection) { allow = value < maximum->Position(); };
  };
  const auto above = [](TqvUpDown *minimum) {
    return [minimum](TqvUpDown *, bool &allow, int value, TUpDownDirection) { allow = value > minimum->Position(); };
  };
  Ud_MinT->OnChangingEx = below(Ud_MaxT);
  Ud_MaxT->OnChangingEx = above(Ud_MinT);
  Ud_MinC->OnChangingEx = below(Ud_MaxC);
  Ud_MaxC->OnChangingEx = above(Ud_MinC);
  connect(Edit_MinT, &QLineEdit::editingFinished, this, &TFrm_PGCurvesRescale::Edit_MinTExit);
  connect(Edit_MaxT, &QLineEdit::editingFinished, this, &TFrm_PGCurvesRescale::Edit_MaxTExit);
  connect(Edit_MinC, &QLineEdit::editingFinished, this, &TFrm_PGCurvesRescale::Edit_MinCExit);
  connect(Edit_MaxC, &QLineEdit::editingFinished, this, &TFrm_PGCurvesRescale::Edit_MaxCExit);

  OKButton = new QPushButton(QStringLiteral("&OK"), this);
  OKButton->setObjectName(QStringLiteral("OKButton"));
  CancelButton = new QPushButton(QStringLiteral("&Cancel"), this);
  CancelButton->setObjectName(QStringLiteral("CancelButton"));
  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(OKButton);
  buttons->addWidget(CancelButton);
  layout->addLayout(buttons);
  connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
  connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

bool TFrm_PGCurvesRescale::eventFilter(QObject *watched, QEvent *event) {
  if (event->type() == QEvent::KeyPress && qobject_cast<QLineEdit *>(watched) &&
      !ExponentKey(*static_cast<QKeyEvent *>(event)))
    return true;
  return QDialog::eventFilter(watched, event);
}

void TFrm_PGCurvesRescale::Setup(int minTime, int maxTime, int minCurrent, int maxCurrent) {
  const std::pair<TqvUpDown *, int> positions[] = {
      {Ud_MaxT, maxTime}, {Ud_MinT, minTime}, {Ud_MaxC, maxCurrent}, {Ud_MinC, minCurrent}};
  for (const auto &[upDown, value] : positions)
    SetPosition(upDown, value);
}

void TFrm_PGCurvesRescale::SetPosition(TqvUpDown *upDown, int value) {
  upDown->SetPosition(value);
  const std::pair<TqvUpDown *, QLineEdit *> edits[] = {
      {Ud_MinT, Edit_MinT}, {Ud_MaxT, Edit_MaxT}, {Ud_MinC, Edit_MinC}, {Ud_MaxC, Edit_MaxC}};
  for (const auto &[u, edit] : edits)
    if (u == upDown)
      edit->setText(QString::number(upDown->Position()));
}

int TFrm_PGCurvesRescale::MinTime() const { return Ud_MinT->Position(); }
int TFrm_PGCurvesRescale::MaxTime() const { return Ud_MaxT->Position(); }
int TFrm_PGCurvesRescale::MinCurrent() const { return Ud_MinC->Position(); }
int TFrm_PGCurvesRescale::MaxCurrent() const { return Ud_MaxC->Position(); }

void TFrm_PGCurvesRescale::CheckMinEdit(QLineEdit *edit, TqvUpDown *minimum, TqvUpDown *maximum) {
  int value = EditValue(*edit, minimum->Position());
  if (value < minimum->Min())
    value = minimum->Min();
  else if (value >= maximum->Position())
    value = maximum->Position() - 1;
  SetPosition(minimum, value);
}

void TFrm_PGCurvesRescale::CheckMaxEdit(QLineEdit *edit, TqvUpDown *minimum, TqvUpDown *maximum) {
  int value = EditValue(*edit, maximum->Position());
  if (value > maximum->Max())
    value = maximum->Max();
  else if (value <= minimum->Position())
    value = minimum->Position() + 1;
  SetPosition(maximum, value);
}

void TFrm_PGCurvesRescale::Edit_MinTExit() { CheckMinEdit(Edit_MinT, Ud_MinT, Ud_MaxT); }
void TFrm_PGCurvesRescale::Edit_MaxTExit() { CheckMaxEdit(Edit_MaxT, Ud_MinT, Ud_MaxT); }
void TFrm_PGCurvesRescale::Edit_MinCExit() { CheckMinEdit(Edit_MinC, Ud_MinC, Ud_MaxC); }
void TFrm_PGCurvesRescale::Edit_MaxCExit() { CheckMaxEdit(Edit_MaxC, Ud_MinC, Ud_MaxC); }
