#include "blox/AddSignalForm.h"

#include "blox/SendToMonitor.h"
#include "blox/core/BloxSignal.h"
#include "foundation/MessageBoxes.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>

namespace {

constexpr int MaxCodeLength = 2;
constexpr int SignalListWidth = 369;

bool SameText(const QString &A, const QString &B) { return A.compare(B, Qt::CaseInsensitive) == 0; }

} // namespace

TfrmAddSignal::TfrmAddSignal(QWidget *AOwner)
    : TfrmAddBlockMain(AOwner), Lab_Select(new QLabel(this)), cb_Signal(new QComboBox(this)),
      Lab_Code(new QLabel(QStringLiteral("Code (max. 2 characters):"), this)), Ed_Code(new QLineEdit(this)),
      But_Default(new QPushButton(QStringLiteral("&Defaults"), this)) {
  setObjectName(QStringLiteral("frmAddSignal"));
  Lab_Select->setObjectName(QStringLiteral("Lab_Select"));
  cb_Signal->setObjectName(QStringLiteral("cb_Signal"));
  cb_Signal->setFixedWidth(SignalListWidth);
  Lab_Code->setObjectName(QStringLiteral("Lab_Code"));
  Ed_Code->setObjectName(QStringLiteral("Ed_Code"));
  Ed_Code->setMaxLength(MaxCodeLength);
  Lab_Code->setBuddy(Ed_Code);
  But_Default->setObjectName(QStringLiteral("But_Default"));
  AboveLabel()->addWidget(Lab_Select);
  AboveLabel()->addWidget(cb_Signal);
  auto *code = new QHBoxLayout;
  code->addWidget(Lab_Code);
  code->addWidget(Ed_Code);
  code->addStretch();
  code->addWidget(But_Default);
  BelowLabel()->addLayout(code);
  resize(384, 138);
  connect(cb_Signal, &QComboBox::currentIndexChanged, this, [this] { cb_SignalChange(); });
  connect(But_Default, &QPushButton::clicked, this, [this] { But_DefaultClick(); });
  connect(Ed_SLabel, &QLineEdit::editingFinished, this, [this] { Ed_SLabelExit(); });
  connect(Ed_Code, &QLineEdit::textChanged, this, [this] { Ed_CodeChange(); });
}

TfrmAddSignal::~TfrmAddSignal() {
  for (int i = 0; i < cb_Signal->count(); ++i)
    SendToMonitor(QString::number(cb_Signal->itemData(i).toInt()));
}

const TBloxSignalEntry &TfrmAddSignal::Selected() const {
  static const TBloxSignalEntry none;
  return SignalTable ? SignalTable->FindEntry(GetSignalNo()) : none;
}

int TfrmAddSignal::GetSignalNo() const {
  return cb_Signal->currentIndex() < 0 ? NoSignalChosen : cb_Signal->currentData().toInt();
}

void TfrmAddSignal::SetUp(const TBloxSignal &ASignalTable, uint8_t ASimType, int ASignalNo, const QString &ACode,
                          const QString &ALabel, const QString &ATitle) {
  SignalTable = &ASignalTable;
  setWindowTitle(ATitle);
  Lab_Select->setText(QStringLiteral("Please select an ") + ATitle + QStringLiteral(":"));
  {
    const QSignalBlocker blocker(cb_Signal);
    cb_Signal->clear();
    int chosen = -1;
    for (int i = 0; i < ASignalTable.Count(); ++i) {
      const TBloxSignalEntry &entry = ASignalTable.GetItem(i);
      if (!SignalOffered(entry, ASimType))
        continue;
      if (entry.Number == ASignalNo)
        chosen = cb_Signal->count();
      cb_Signal->addItem(entry.Description, entry.Number);
    }
    // The list selects its first item by itself; only the block's own signal stays selected.
    cb_Signal->setCurrentIndex(chosen);
  }
  if (cb_Signal->count() == 0) {
    // Nothing can be chosen: say so and leave only Cancel.
    Lab_Select->setText(QStringLiteral("No ") + ATitle + QStringLiteral(" is offered for this model type."));
    const std::initializer_list<QWidget *> choices{cb_Signal, Ed_SLabel, Lab_SLabel, Ed_Code, Lab_Code, But_Default, But_OK};
    for (QWidget *w : choices)
      w->setEnabled(false);
    But_Cancel->setDefault(true);
    return;
  }
  if (ASignalNo != NoSignalChosen && cb_Signal->currentIndex() >= 0) {
    LabelIsDefault = SameText(ALabel, ASignalTable.GetShortName(ASignalNo));
    CodeIsDefault = SameText(ACode, ASignalTable.GetCode(ASignalNo));
    if (!ACode.isEmpty())
      Ed_Code->setText(ACode);
    if (!ALabel.isEmpty())
      Ed_SLabel->setText(ALabel);
  } else {
    {
      const QSignalBlocker blocker(cb_Signal);
      cb_Signal->setCurrentIndex(0);
    }
    But_DefaultClick();
  }
  cb_SignalChange();
}

void TfrmAddSignal::cb_SignalChange() {
  const TBloxSignalEntry &entry = Selected();
  if (CodeIsDefault)
    Ed_Code->setText(entry.Code);
  if (LabelIsDefault)
    Ed_SLabel->setText(entry.ShortName);
  Ed_Code->setEnabled(entry.CodeEditable);
  Lab_Code->setEnabled(entry.CodeEditable);
  Ed_SLabel->setEnabled(entry.LabelEditable);
  Lab_SLabel->setEnabled(entry.LabelEditable);
  But_Default->setEnabled(entry.CodeEditable || entry.LabelEditable);
}

void TfrmAddSignal::But_DefaultClick() {
  const TBloxSignalEntry &entry = Selected();
  Ed_Code->setText(entry.Code);
  Ed_SLabel->setText(entry.ShortName);
  CodeIsDefault = true;
  LabelIsDefault = true;
}

void TfrmAddSignal::Ed_SLabelExit() { LabelIsDefault = SameText(Ed_SLabel->text(), Selected().ShortName); }

void TfrmAddSignal::Ed_CodeChange() { CodeIsDefault = SameText(Ed_Code->text(), Selected().Code); }

bool TfrmAddSignal::FormCloseQuery() {
  if (cb_Signal->currentIndex() >= 0)
    return true;
  ShowErrorMessage(QStringLiteral("Please select a valid ") + windowTitle());
  return false;
}
