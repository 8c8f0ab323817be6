#include "harmonics/forms/HdCurrentInjectionEdit.h"

#include "components/ValidatedEdits.h"
#include "foundation/MessageBoxes.h"
#include "foundation/MessageTable.h"
#include "foundation/NetLibrary.h"
#include "harmonics/controls/HarmonicControls.h"
#include "libraryforms/LibKeySelOther.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

QString Text(int number) { return GetMessageText(5, 8026, number); }

TqvFloatEdit *ValueEdit(QGroupBox *group, const char *name) {
  auto *edit = new TqvFloatEdit(group);
  edit->setObjectName(QLatin1String(name));
  edit->SetHasBlankValue(true);
  edit->SetBlankValue(DefaultBlankValue);
  return edit;
}

QGroupBox *ValueGroup(QWidget *parent, const char *name, QLabel *&label, const char *labelName, TqvFloatEdit *&edit,
                      const char *editName) {
  auto *group = new QGroupBox(parent);
  group->setObjectName(QLatin1String(name));
  auto *row = new QHBoxLayout(group);
  label = new QLabel(group);
  label->setObjectName(QLatin1String(labelName));
  edit = ValueEdit(group, editName);
  row->addWidget(label);
  row->addWidget(edit, 1);
  return group;
}

} // namespace

TFrm_HdCurrentInjectionEdit::TFrm_HdCurrentInjectionEdit(QWidget *owner) : TFrm_HarmonicDataEdit(owner) {
  TabSheet3 = new QWidget;
  TabSheet3->setObjectName(QStringLiteral("TabSheet3"));
  PageControl1->addTab(TabSheet3, QString());

  // The scaling factor and the choice of fundamental current share a row, as only one of
  // them applies to a key; the typed current goes below the choice.
  auto *choice = new QHBoxLayout;
  Gb_Scaling = ValueGroup(TabSheet1, "Gb_Scaling", Label_Scaling, "Label_Scaling", Ed_Scaling, "Ed_Scaling");
  Rg_A = new QGroupBox(TabSheet1);
  Rg_A->setObjectName(QStringLiteral("Rg_A"));
  auto *items = new QHBoxLayout(Rg_A);
  Rg_AItems = new QButtonGroup(this);
  for (int item = 0; item < 2; ++item) {
    auto *radio = new QRadioButton(Rg_A);
    radio->setObjectName(QStringLiteral("Rg_A_%1").arg(item));
    items->addWidget(radio);
    Rg_AItems->addButton(radio, item);
  }
  Rg_AItems->button(0)->setChecked(true);
  choice->addWidget(Gb_Scaling, 1);
  choice->addWidget(Rg_A, 1);
  TabSheet1Layout->addLayout(choice);
  Gb_A = ValueGroup(TabSheet1, "Gb_A", Label_A, "Label_A", Ed_A, "Ed_A");
  TabSheet1Layout->addWidget(Gb_A);
  TabSheet1Layout->addStretch(1);

  FControls = std::make_unique<THarmonicControls_CI>(TabSheet2, TabSheet3);
  ControlsCI().SetAngleCaption(Text(6));
  FKeySelClass = &LibKeySelClass<TFrm_LibKeySelOther_CurrentInjection>;
  connect(Rg_AItems, &QButtonGroup::idClicked, this, [this] { Rg_AClick(); });
}

THarmonicControls_CI &TFrm_HdCurrentInjectionEdit::ControlsCI() const {
  return static_cast<THarmonicControls_CI &>(Controls());
}

void TFrm_HdCurrentInjectionEdit::Setup(int mode, int networkId, int32_t keyCode, int libraryNo) {
  TFrm_HarmonicDataEdit::Setup(mode, networkId, keyCode, libraryNo);
  Label_Scaling->setText(Text(28));
  Rg_A->setTitle(Text(32));
  Rg_AItems->button(0)->setText(Text(29));
  Rg_AItems->button(1)->setText(Text(30));
  Label_A->setText(Text(31));
  PageControl1->setTabText(PageControl1->indexOf(TabSheet3), Text(68));
  setWindowTitle(QStringLiteral("Harmonic ") + Text(70));
  if (mode == ModeView) {
    Rg_A->setEnabled(false);
    Ed_Scaling->setReadOnly(true);
    Ed_A->setReadOnly(true);
  } else if (mode == ModeAdd) {
    for (QWidget *w : {static_cast<QWidget *>(Rg_A), static_cast<QWidget *>(Gb_Scaling), static_cast<QWidget *>(Gb_A)})
      w->hide();
    PageControl1->setTabVisible(PageControl1->indexOf(TabSheet3), false);
  }
}

void TFrm_HdCurrentInjectionEdit::ShowKey() {
  TFrm_HarmonicDataEdit::ShowKey();
  PageControl1->setTabVisible(PageControl1->indexOf(TabSheet3), true);
  TTable &data = *NetLibrary().CurrentDataTable;
  FSpectrumKind = data.FieldByName(QStringLiteral("INTVAL1")).AsInteger();
  int filled = 0;
  ControlsCI().SetMagnitudeCaption(FormatMessageText(5, 8026, 3, {Text(FSpectrumKind + 4)}, filled));
  ControlsCI().UpdateChart(data.FieldByName(QStringLiteral("REALVAL2")).AsFloat(), 0);
  Rg_A->setVisible(FSpectrumKind != 0);
  Gb_Scaling->setVisible(FSpectrumKind == 0);
  Rg_AClick();
}

void TFrm_HdCurrentInjectionEdit::Rg_AClick() { Gb_A->setVisible(!Rg_A->isHidden() && Rg_AItems->checkedId() == 0); }

bool TFrm_HdCurrentInjectionEdit::EntriesComplete() {
  if (!TFrm_HarmonicDataEdit::EntriesComplete())
    return false;
  // A blank edit holds the blank marker, which must never pass for a factor or a current.
  const struct {
    QGroupBox *Group;
    TqvFloatEdit *Edit;
    const char *Message;
  } shown[] = {{Gb_Scaling, Ed_Scaling, "Please enter the scaling factor."},
               {Gb_A, Ed_A, "Please enter the fundamental current."}};
  for (const auto &s : shown)
    if (!s.Group->isHidden() && s.Edit->text().trimmed().isEmpty()) {
      PageControl1->setCurrentWidget(TabSheet1);
      s.Edit->setFocus();
      ShowInfoMessage(QLatin1String(s.Message));
      return false;
    }
  return true;
}

bool EditInjectionSource(int mode, int networkId, TInjectionSourceValues &values) {
  const auto dialog = std::make_unique<TFrm_HdCurrentInjectionEdit>();
  dialog->Ed_Scaling->SetValue(values.ScalingFactor);
  dialog->Ed_A->SetValue(values.FundamentalCurrent);
  dialog->Rg_AItems->button(values.UseLoadFlowCurrent ? 1 : 0)->setChecked(true);
  dialog->Setup(mode, networkId, values.KeyCode, values.LibraryNo);
  if (dialog->exec() != QDialog::Accepted)
    return false;
  values.KeyCode = dialog->KeyCode();
  values.LibraryNo = dialog->LibraryNo();
  values.ScalingFactor = dialog->Ed_Scaling->Value();
  values.FundamentalCurrent = dialog->Ed_A->Value();
  values.UseLoadFlowCurrent = dialog->Rg_AItems->checkedId() == 1;
  return true;
}
