/*
 * Asks the user for one thickness and writes it to a given list of busbars in a diagram window.
 * The two show functions at the end build a form, hand it the window and the busbars through
 * SetTarget, run it modally and turn its dialog result into a message-box result. The thickness is
 * written only on OK, before the form closes. The frame-operation form is built on the finished
 * base form and adds its own texts and a No button through the FTexts and FButtons layouts.
 */
#include "diagram/Frm_BusbarThickness.h"

#include "components/FormStatePersist.h"
#include "diagram/NetDiagWin.h"
#include "foundation/MessageBoxes.h"
#include "network/forms/BusbarResize.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QLabel *BusbarThicknessLabel(QWidget *owner, const char *name, const QString &text) {
  auto *label = new QLabel(text, owner);
  label->setObjectName(QLatin1String(name));
  label->setWordWrap(true);
  return label;
}

QPushButton *BusbarThicknessButton(QWidget *owner, const char *name, const QString &caption) {
  auto *button = new QPushButton(caption, owner);
  button->setObjectName(QLatin1String(name));
  return button;
}

// The result a closed form gives its caller.
int BusbarThicknessAnswer(int dialogResult) {
  // A No closes the form with mbNo itself and comes back unchanged; everything else, such as the 0
  // of a rejected dialog, counts as Cancel.
  if (dialogResult == QDialog::Accepted)
    return int(mbOK);
  return dialogResult == int(mbNo) ? int(mbNo) : int(mbCancel);
}

} // namespace

TFrm_BusbarThickness::TFrm_BusbarThickness(QWidget *owner) : QDialog(owner) {
  setObjectName(QStringLiteral("Frm_BusbarThickness"));
  setWindowTitle(QStringLiteral("Adjust Busbar Thickness"));
  setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  Label1 = BusbarThicknessLabel(this, "Label1",
                                QStringLiteral("Use the control below to define busbar thickness and then click OK to "
                                               "apply that thickness to every busbar in your network."));
  Label2 = BusbarThicknessLabel(this, "Label2", QStringLiteral("Busbar Thickness:"));
  BusbarSize = new TBusbarResize(this);
  BusbarSize->setObjectName(QStringLiteral("BusbarSize"));
  BusbarSize->SetResizeOption(broThickness);
  BusbarSize->SetThickness(4);
  Lab_Size = BusbarThicknessLabel(this, "Lab_Size", {});
  // The control is handed the label's pointer, so Lab_Size has to be created before this call.
  BusbarSize->SetSizeLabel(Lab_Size);
  OKButton = BusbarThicknessButton(this, "OKButton", QStringLiteral("&OK"));
  OKButton->setDefault(true);
  CancelButton = BusbarThicknessButton(this, "CancelButton", QStringLiteral("&Cancel"));
  connect(OKButton, &QPushButton::clicked, this, [this] { OKButtonClick(); });
  connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);

  auto *layout = new QVBoxLayout(this);
  // Kept as a member, like FButtons below, so that the derived form can add texts between Label1
  // and the control's row.
  FTexts = new QVBoxLayout;
  FTexts->addWidget(Label1);
  layout->addLayout(FTexts);
  auto *control = new QHBoxLayout;
  control->addWidget(Label2);
  control->addWidget(BusbarSize, 1);
  control->addWidget(Lab_Size);
  layout->addLayout(control);
  FButtons = new QHBoxLayout;
  FButtons->addWidget(OKButton);
  FButtons->addWidget(CancelButton);
  layout->addLayout(FButtons);

  FormStatePersist1 = new TFormStatePersist(this);
  // Set before Loaded, so that the option is in place when the stored form state is dealt with.
  FormStatePersist1->AutoCenterInOwner = true;
  FormStatePersist1->Loaded();
}

TFrm_BusbarThickness::~TFrm_BusbarThickness() = default;

// Has to be called before the form is run: without a window OK closes the form and writes nothing.
// The window is kept by pointer and must outlive the form, while the list is the form's own copy.
void TFrm_BusbarThickness::SetTarget(TNetDiagWin &window, std::vector<int32_t> busbars) {
  FWindow = &window;
  FBusbars = std::move(busbars);
}

// An empty list or a missing window still closes the form as accepted, so an OK answer does not
// prove that a busbar was changed.
void TFrm_BusbarThickness::OKButtonClick() {
  if (FWindow)
    for (int32_t seqNo : FBusbars)
      FWindow->SetBusbarThicknessBySeq(BusbarSize->GetThickness(), seqNo);
  accept();
}

TFrm_BusbarThicknessFrameOp::TFrm_BusbarThicknessFrameOp(QWidget *owner) : TFrm_BusbarThickness(owner) {
  setObjectName(QStringLiteral("Frm_BusbarThicknessFrameOp"));
  Label1->setText(QStringLiteral("Use the control below to define busbar thickness and then click OK to apply that "
                                 "thickness to each busbar that is flashing."));
  Label3 = BusbarThicknessLabel(this, "Label3", QStringLiteral("The thickness of flashing busbars will be adjusted."));
  Label4 = BusbarThicknessLabel(this, "Label4", QStringLiteral("Click \"No\" to go back and change the selection."));
  Label5 = BusbarThicknessLabel(this, "Label5", QStringLiteral("Click \"Cancel\" to quit the operation."));
  for (QLabel *hint : {Label4, Label5})
    hint->setStyleSheet(QStringLiteral("color: maroon"));
  for (QLabel *label : {Label3, Label4, Label5})
    FTexts->addWidget(label);
  But_No = BusbarThicknessButton(this, "But_No", QStringLiteral("&No"));
  // Closing with mbNo as the dialog result skips OKButtonClick, so no thickness is written, and
  // BusbarThicknessAnswer can tell No from Cancel.
  connect(But_No, &QPushButton::clicked, this, [this] { done(int(mbNo)); });
  // Position 1 lies between OK at 0 and Cancel, which moves on to 2.
  FButtons->insertWidget(1, But_No);
}

namespace {

// The form lives only for this call. Any thickness is already written when exec returns, so the
// result is all that has to be carried out.
template <class TForm> int ShowBusbarThicknessForm(TNetDiagWin &window, const std::vector<int32_t> &busbars) {
  TForm form(&window);
  form.SetTarget(window, busbars);
  return BusbarThicknessAnswer(form.exec());
}

} // namespace

int ShowBusbarThickness(TNetDiagWin &window, const std::vector<int32_t> &busbars) {
  return ShowBusbarThicknessForm<TFrm_BusbarThickness>(window, busbars);
}

int ShowBusbarThicknessFrameOp(TNetDiagWin &window, const std::vector<int32_t> &busbars) {
  return ShowBusbarThicknessForm<TFrm_BusbarThicknessFrameOp>(window, busbars);
}
