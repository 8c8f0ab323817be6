/*
 * Lets the user pick one of four relay models by radio button and returns its subclass number. One
 * table supplies both the captions and the subclasses, and a button's id in the group is its index
 * in that table. GetRelayModel uses the checked id to look the subclass up again, so buttons and
 * results stay in step when the table changes.
 */
#include "libraryforms/LibRelayModelSelection.h"

#include "components/FormStatePersist.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// One radio button and the relay subclass it stands for. The subclasses are those that the relay
// key selection lists.
struct TRelayModelChoice {
  const char *Caption;
  int Subclass;
};
// In the radio group's order; the multi-point model answers any other choice.
constexpr TRelayModelChoice RelayModelChoices[] = {
    {"IEC 255 Equation", 4}, {"Multi-Stage Relay", 40}, {"User Defined Equation", 400}, {"Multi-Point Relay", 4000}};
// Used when the checked id lies outside the table, which includes the -1 that a group without a
// checked button reports.
constexpr int RelayModelOtherwise = 4000;
// An index into the table, not a subclass: 1 preselects "Multi-Stage Relay", which answers 40.
constexpr int RelayModelAtStart = 1;

} // namespace

TFrm_LibRelayModelSelection::TFrm_LibRelayModelSelection(QWidget *owner) : QDialog(owner) {
  setObjectName(QStringLiteral("Frm_LibRelayModelSelection"));
  setWindowTitle(QStringLiteral("Relay Model"));
  setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  resize(335, 138);

  auto *label = new QLabel(QStringLiteral("Please select the type of model you would like to use for the relay"), this);
  label->setWordWrap(true);
  Rg_Model = new QGroupBox(this);
  Rg_Model->setObjectName(QStringLiteral("Rg_Model"));
  FModels = new QButtonGroup(this);
  auto *grid = new QGridLayout(Rg_Model);
  int id = 0;
  for (const TRelayModelChoice &choice : RelayModelChoices) {
    auto *button = new QRadioButton(QString::fromLatin1(choice.Caption), Rg_Model);
    // The id is given explicitly because Qt would otherwise assign negative ids of its own, and
    // GetRelayModel needs the table index.
    FModels->addButton(button, id);
    // Two buttons per row: ids 0 and 1 go to row 0, ids 2 and 3 to row 1.
    grid->addWidget(button, id / 2, id % 2);
    ++id;
  }
  // With one button checked from the start, OK can accept at once without testing for a missing
  // choice.
  FModels->button(RelayModelAtStart)->setChecked(true);

  auto *ok = new QPushButton(QStringLiteral("&OK"), this);
  ok->setObjectName(QStringLiteral("But_OK"));
  ok->setDefault(true);
  auto *cancel = new QPushButton(QStringLiteral("&Cancel"), this);
  cancel->setObjectName(QStringLiteral("But_Cancel"));
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);

  auto *layout = new QVBoxLayout(this);
  layout->addWidget(label);
  layout->addWidget(Rg_Model);
  layout->addLayout(buttons);

  FormStatePersist1 = new TFormStatePersist(this);
  FormStatePersist1->AutoCenterInOwner = true;
  FormStatePersist1->Loaded();
}

TFrm_LibRelayModelSelection::~TFrm_LibRelayModelSelection() = default;

int TFrm_LibRelayModelSelection::GetRelayModel() const {
  // The range test comes before the table access. Id 2, for example, gives 400.
  const int chosen = FModels->checkedId();
  return chosen >= 0 && chosen < int(std::size(RelayModelChoices)) ? RelayModelChoices[chosen].Subclass
                                                                    : RelayModelOtherwise;
}
