/*
 * Asks the user for one end of a two-ended element and turns the answer into a type code for that
 * end. Setup has to run before the dialog is shown: it stores the element's type code, checks the
 * first end and fills both busbar labels from the data state. GetBranchEndCode then joins the
 * stored code with whichever radio button is checked. A click on a busbar name counts as a click
 * on the button beside it.
 */
#include "diagram/Frm_SelectElementEnd.h"

#include "components/FormStatePersist.h"
#include "foundation/ElementTypes.h"
#include "foundation/KavroQuery.h"

#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TFrm_SelectElementEnd::TFrm_SelectElementEnd(QWidget *owner) : QDialog(owner) {
  setObjectName(QStringLiteral("Frm_SelectElementEnd"));
  setWindowTitle(QStringLiteral("Select Branch End"));
  // A tool window without border icons: only OK closes it.
  setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  resize(363, 119);
  Label1 = new QLabel(this);
  Label1->setObjectName(QStringLiteral("Label1"));
  auto *group = new QGroupBox(this);
  group->setObjectName(QStringLiteral("GroupBox1"));
  // Both radio buttons have the group box as parent, which makes them exclude each other.
  Rb_FirstEnd = new QRadioButton(QStringLiteral("First connected end terminating at busbar -"), group);
  Rb_FirstEnd->setObjectName(QStringLiteral("Rb_FirstEnd"));
  Rb_SecondEnd = new QRadioButton(QStringLiteral("Second connected end terminating at busbar -"), group);
  Rb_SecondEnd->setObjectName(QStringLiteral("Rb_SecondEnd"));
  Lab_Bus1 = new QLabel(group);
  Lab_Bus1->setObjectName(QStringLiteral("Lab_Bus1"));
  Lab_Bus2 = new QLabel(group);
  Lab_Bus2->setObjectName(QStringLiteral("Lab_Bus2"));
  // A QLabel has no clicked signal, so the dialog watches both labels and handles their mouse
  // events in eventFilter.
  Lab_Bus1->installEventFilter(this);
  Lab_Bus2->installEventFilter(this);
  auto *ends = new QGridLayout(group);
  ends->addWidget(Rb_FirstEnd, 0, 0);
  ends->addWidget(Lab_Bus1, 0, 1);
  ends->addWidget(Rb_SecondEnd, 1, 0);
  ends->addWidget(Lab_Bus2, 1, 1);
  ends->setColumnStretch(1, 1);
  But_Ok = new QPushButton(QStringLiteral("&OK"), this);
  But_Ok->setObjectName(QStringLiteral("But_Ok"));
  But_Ok->setDefault(true);
  connect(But_Ok, &QPushButton::clicked, this, &QDialog::accept);
  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(But_Ok);
  auto *layout = new QVBoxLayout(this);
  layout->addWidget(Label1);
  layout->addWidget(group);
  layout->addLayout(buttons);
  FormStatePersist1 = new TFormStatePersist(this);
  FormStatePersist1->AutoCenterInOwner = true;
  FormStatePersist1->Loaded();
}

TFrm_SelectElementEnd::~TFrm_SelectElementEnd() = default;

void TFrm_SelectElementEnd::Setup(int networkId, int stateId, int32_t typeCode, int32_t seqNo) {
  FTypeCode = typeCode;
  Rb_FirstEnd->setChecked(true);
  TQuery_ED query(networkId, stateId, true);
  query.SetPrefixAmpersandInElementName(false);
  query.LocateElement(typeCode, seqNo);
  Label1->setText(QStringLiteral("Which end of the %1 are you interested in?").arg(query.TypecodeAsString()));
  // Both busbar numbers are copied before the query moves on. Once it stands on the first busbar,
  // it no longer describes the branch.
  const int32_t busbar1 = query.Busbar1(), busbar2 = query.Busbar2();
  query.LocateElement(tcBusbar, busbar1);
  Lab_Bus1->setText(query.ElementName());
  query.LocateElement(tcBusbar, busbar2);
  Lab_Bus2->setText(query.ElementName());
}

// An unchecked first button counts as the second end. With a type code of 7, the ends give 701 and
// 702.
int32_t TFrm_SelectElementEnd::GetBranchEndCode() const { return EndTypecode(FTypeCode, Rb_FirstEnd->isChecked() ? 1 : 2); }

void TFrm_SelectElementEnd::Lab_Bus1Click() { Rb_FirstEnd->setChecked(true); }
void TFrm_SelectElementEnd::Lab_Bus2Click() { Rb_SecondEnd->setChecked(true); }

bool TFrm_SelectElementEnd::eventFilter(QObject *watched, QEvent *event) {
  // Only the event type is tested, so any mouse button selects the end. The event still goes on to
  // the base class.
  if (event->type() == QEvent::MouseButtonRelease) {
    if (watched == Lab_Bus1)
      Lab_Bus1Click();
    else if (watched == Lab_Bus2)
      Lab_Bus2Click();
  }
  return QDialog::eventFilter(watched, event);
}
