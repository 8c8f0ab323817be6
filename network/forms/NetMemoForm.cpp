/*
 * Shows one text column of a table's current row in a modal dialog and, unless it is read-only,
 * writes the edited text back into that row. Setup binds the table and column and loads the text,
 * so it has to run before the dialog is shown. Apply and OK share one write path, and the memo
 * document's modified flag decides whether there is anything to write.
 */
#include "network/forms/NetMemoForm.h"

#include "components/FormStatePersist.h"
#include "foundation/MemoPrinting.h"
#include "foundation/Utils.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TNetMemoForm::TNetMemoForm(QWidget *AParent) : QDialog(AParent, Qt::Tool) {
  setObjectName(QStringLiteral("NetMemoForm"));
  setMinimumSize(350, 150);
  Memo1 = new QPlainTextEdit(this);
  Memo1->setObjectName(QStringLiteral("Memo1"));
  Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  auto makeButton = [this](const char *name, const char *caption) {
    auto *button = new QPushButton(QString::fromLatin1(caption), this);
    button->setObjectName(QLatin1String(name));
    return button;
  };
  But_OK = makeButton("But_OK", "&OK");
  But_Print = makeButton("But_Print", "&Print");
  But_Apply = makeButton("But_Apply", "&Apply");
  But_Cancel = makeButton("But_Cancel", "&Cancel");
  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  for (QPushButton *b : {But_OK, But_Print, But_Apply, But_Cancel})
    buttons->addWidget(b);
  auto *layout = new QVBoxLayout(this);
  layout->addWidget(Memo1);
  layout->addLayout(buttons);

  connect(Memo1, &QPlainTextEdit::textChanged, this, &TNetMemoForm::Memo1Change);
  connect(But_OK, &QPushButton::clicked, this, &TNetMemoForm::But_OKClick);
  connect(But_Apply, &QPushButton::clicked, this, &TNetMemoForm::But_ApplyClick);
  connect(But_Print, &QPushButton::clicked, this, &TNetMemoForm::But_PrintClick);
  connect(But_Cancel, &QPushButton::clicked, this, &QDialog::reject);

  FormStatePersist1 = new TFormStatePersist(this);
  FormStatePersist1->Loaded();
}

void TNetMemoForm::Setup(const QString &ACaption, const QString &AColumnName, TTable &ATable, bool AReadOnly) {
  FTable = &ATable;
  FColumnName = AColumnName;
  Memo1->setPlainText(ATable.FieldByName(AColumnName).AsString());
  // From here on a set flag means that the user has changed the text since it was loaded or last
  // applied.
  Memo1->document()->setModified(false);
  Memo1->setReadOnly(AReadOnly);
  But_OK->setVisible(!AReadOnly);
  But_Apply->setVisible(!AReadOnly);
  if (AReadOnly)
    But_Cancel->setText(QStringLiteral("&Close"));
  setWindowTitle(ACaption + (AReadOnly ? QStringLiteral(" [VIEW]") : QStringLiteral(" [EDIT]")));
  // Loading the text can fire textChanged, and Memo1Change then enables Apply, so this has to come
  // after setPlainText.
  But_Apply->setEnabled(false);
}

void TNetMemoForm::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  FormShow();
}

// The default button is OK when editing and Cancel, then captioned Close, when Setup has hidden
// OK.
void TNetMemoForm::FormShow() {
  // The layouts place the memo and the buttons; hidden buttons give up their places.
  (But_OK->isHidden() ? But_Cancel : But_OK)->setDefault(true);
}

void TNetMemoForm::Memo1Change() { But_Apply->setEnabled(true); }

void TNetMemoForm::But_ApplyClick() {
  if (!FTable || !Memo1->document()->isModified())
    return;
  // A row already being edited or inserted is used as it stands, so an insert begun by the caller
  // stays an insert.
  const TDataSetState state = FTable->State();
  if (state != TDataSetState::dsEdit && state != TDataSetState::dsInsert)
    FTable->Edit();
  FTable->FieldByName(FColumnName).SetAsString(Memo1->toPlainText());
  But_Apply->setEnabled(false);
  // With the flag cleared, pressing OK straight after Apply closes the dialog without writing the
  // same text again.
  Memo1->document()->setModified(false);
}

void TNetMemoForm::But_OKClick() {
  But_ApplyClick();
  accept();
}

void TNetMemoForm::But_PrintClick() { PrintMemoLines(Memo1); }

// Applying and then cancelling returns Rejected although the applied text is already in the row,
// so the result alone does not tell whether the row changed.
int ShowNetMemoForm(const QString &ACaption, const QString &AColumnName, TTable &ATable, bool AReadOnly) {
  auto *form = new TNetMemoForm;
  form->setAttribute(Qt::WA_DeleteOnClose);
  form->Setup(ACaption, AColumnName, ATable, AReadOnly);
  return form->exec();
}
