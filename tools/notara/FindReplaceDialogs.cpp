#include "tools/notara/FindReplaceDialogs.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QPushButton *DialogButton(QDialog &ADialog, const char *AName, const QString &ACaption) {
  auto *button = new QPushButton(ACaption, &ADialog);
  button->setObjectName(QLatin1String(AName));
  return button;
}

void Run(const std::function<void()> &AHandler) {
  if (AHandler)
    AHandler();
}

} // namespace

TFindDialog::TFindDialog(QWidget *AOwner, bool AReplace) : QDialog(AOwner) {
  setObjectName(QLatin1String(AReplace ? "ReplaceDialog" : "FindDialog"));
  setWindowTitle(AReplace ? QStringLiteral("Replace") : QStringLiteral("Find"));
  setModal(false);
  Ed_Find = new QLineEdit(this);
  Ed_Find->setObjectName(QStringLiteral("Ed_Find"));
  auto *fields = new QFormLayout;
  fields->addRow(QStringLiteral("Fi&nd what:"), Ed_Find);
  if (AReplace) {
    Ed_Replace = new QLineEdit(this);
    Ed_Replace->setObjectName(QStringLiteral("Ed_Replace"));
    fields->addRow(QStringLiteral("Re&place with:"), Ed_Replace);
  }
  Cb_WholeWord = new QCheckBox(QStringLiteral("Match &whole word only"), this);
  Cb_WholeWord->setObjectName(QStringLiteral("Cb_WholeWord"));
  Cb_MatchCase = new QCheckBox(QStringLiteral("Match &case"), this);
  Cb_MatchCase->setObjectName(QStringLiteral("Cb_MatchCase"));
  auto *left = new QVBoxLayout;
  left->addLayout(fields);
  left->addWidget(Cb_WholeWord);
  left->addWidget(Cb_MatchCase);
  left->addStretch();

  auto *buttons = new QVBoxLayout;
  But_FindNext = DialogButton(*this, "But_FindNext", QStringLiteral("&Find Next"));
  But_FindNext->setDefault(true);
  buttons->addWidget(But_FindNext);
  connect(But_FindNext, &QPushButton::clicked, this, [this] { Run(OnFind); });
  if (AReplace) {
    But_Replace = DialogButton(*this, "But_Replace", QStringLiteral("&Replace"));
    But_ReplaceAll = DialogButton(*this, "But_ReplaceAll", QStringLiteral("Replace &All"));
    buttons->addWidget(But_Replace);
    buttons->addWidget(But_ReplaceAll);
    connect(But_Replace, &QPushButton::clicked, this, [this] { Run(OnReplace); });
    connect(But_ReplaceAll, &QPushButton::clicked, this, [this] { Run(OnReplaceAll); });
  }
  But_Cancel = DialogButton(*this, "But_Cancel", QStringLiteral("Cancel"));
  buttons->addWidget(But_Cancel);
  buttons->addStretch();
  connect(But_Cancel, &QPushButton::clicked, this, &QDialog::close);

  auto *row = new QHBoxLayout(this);
  row->addLayout(left, 1);
  row->addLayout(buttons);
}

QString TFindDialog::FindText() const { return Ed_Find->text(); }

void TFindDialog::SetFindText(const QString &AText) { Ed_Find->setText(AText); }

QString TFindDialog::ReplaceText() const { return Ed_Replace ? Ed_Replace->text() : QString(); }

bool TFindDialog::MatchCase() const { return Cb_MatchCase->isChecked(); }

bool TFindDialog::WholeWord() const { return Cb_WholeWord->isChecked(); }

void TFindDialog::TakeSearchFrom(const TFindDialog &AOther) {
  SetFindText(AOther.FindText());
  Cb_MatchCase->setChecked(AOther.MatchCase());
  Cb_WholeWord->setChecked(AOther.WholeWord());
}
