/*
 * Shows the results of a withstand curve in a small stay-on-top tool window, one group per phase
 * with current, percentage and a coloured status. The constructor builds the empty labels and
 * keeps them in a grid indexed by phase and row, which LoadWindow then fills from the curve. The
 * curve is read only during that call and its pointer is not kept, so later changes to it appear
 * only after another load.
 */
#include "protection/models/Frm_WithstandResults.h"

#include "components/foundation/ColourConversions.h"
#include "foundation/MessageTable.h"
#include "protection/models/core/CableWithstand.h"
#include "protection/models/core/WithstandCurve.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TFrm_WithstandResults::TFrm_WithstandResults(QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint) {
  setObjectName(QStringLiteral("Frm_WithstandResults"));
  // Closing deletes the form, so it must live on the heap and a pointer to it dangles afterwards.
  setAttribute(Qt::WA_DeleteOnClose);
  auto *layout = new QVBoxLayout(this);
  // The groups in the order L1, L2, L3; their captions are catalogue numbers 1112, 1114, 1113.
  const int groupCaptions[3] = {1112, 1114, 1113};
  const char *groupNames[3] = {"Gb_L1", "Gb_L2", "Gb_L3"};
  for (int g = 0; g < 3; ++g) {
    auto *group = new QGroupBox(GetMessageText(6, 13005, groupCaptions[g]), this);
    group->setObjectName(QLatin1String(groupNames[g]));
    auto *grid = new QGridLayout(group);
    for (int r = 0; r < 3; ++r) {
      grid->addWidget(new QLabel(GetMessageText(6, 8034, r + 1), group), r, 0);
      auto *value = new QLabel(group);
      // Numbered from 1, group first: g = 1, r = 2 gives Lab_Value23.
      value->setObjectName(QStringLiteral("Lab_Value%1%2").arg(g + 1).arg(r + 1));
      value->setMinimumWidth(90);
      grid->addWidget(value, r, 1);
      Values[size_t(g)][size_t(r)] = value;
    }
    Groups[size_t(g)] = group;
    layout->addWidget(group);
  }
  But_Close = new QPushButton(QStringLiteral("&Close"), this);
  But_Close->setObjectName(QStringLiteral("But_Close"));
  layout->addWidget(But_Close, 0, Qt::AlignRight);
  connect(But_Close, &QPushButton::clicked, this, [this] { But_CloseClick(); });
}

void TFrm_WithstandResults::LoadWindow(TWithstandCurve *curve) {
  if (!curve)
    throw EWithstandCurve(QStringLiteral("TFrm_WithstandResults.LoadWindow: AWithstandCurve must be assigned"));
  setWindowTitle(QStringLiteral("Results: ") + curve->GetDescription());
  for (int phase = 0; phase < 3; ++phase) {
    auto &row = Values[size_t(phase)];
    row[0]->setText(curve->GetResultCurrentText(phase));
    row[1]->setText(curve->GetResultPercentText(phase));
    const int status = curve->Status[size_t(phase)];
    // Bit 7 is dropped for choosing the text colour only, so 0x83 gives 3 and black text; the
    // background and name get the full status.
    const int plain = status & 0x7F;
    QPalette palette = row[2]->palette();
    palette.setColor(QPalette::Window, ColourToQColor(WithstandStatusColour(status)));
    if (plain == 1 || plain == 4 || plain == 5)
      palette.setColor(QPalette::WindowText, Qt::white);
    else if (plain == 3)
      palette.setColor(QPalette::WindowText, Qt::black);
    else
      palette.setColor(QPalette::WindowText, QWidget::palette().color(QPalette::WindowText));
    // A label does not paint its Window colour unless this is on.
    row[2]->setAutoFillBackground(true);
    row[2]->setPalette(palette);
    row[2]->setText(WithstandStatusName(status));
  }
}

void TFrm_WithstandResults::But_CloseClick() { close(); }

TFrm_WithstandResults *ShowWithstandResults(TWithstandCurve *curve) {
  auto *form = new TFrm_WithstandResults;
  try {
    form->LoadWindow(curve);
  } catch (...) {
    // The form has no parent and was never shown, so nothing else would free it.
    delete form;
    throw;
  }
  form->show();
  return form;
}
