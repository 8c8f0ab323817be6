#include "protection/studies/PDCurveTitle.h"

#include "foundation/MessageBoxes.h"
#include "netdb/core/NetworkTableSet.h"
#include "platform/tables/Field.h"
#include "platform/tables/Query.h"
#include "platform/tables/TableNames.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int GraphStudyType = 99;
constexpr int GraphTitleLength = 80;

} // namespace

TCurveTitleForm::TCurveTitleForm(QWidget *owner)
    : QDialog(owner), ListView1(new QListWidget(this)), Edit1(new QLineEdit(this)),
      OKButton(new QPushButton(QStringLiteral("Save"), this)),
      CancelButton(new QPushButton(QStringLiteral("Cancel"), this)) {
  setObjectName(QStringLiteral("CurveTitleForm"));
  setWindowTitle(QStringLiteral("Save Title for Protection Graph"));
  ListView1->setObjectName(QStringLiteral("ListView1"));
  Edit1->setObjectName(QStringLiteral("Edit1"));
  Edit1->setMaxLength(GraphTitleLength);
  OKButton->setObjectName(QStringLiteral("OKButton"));
  OKButton->setDefault(true);
  OKButton->setEnabled(false);
  CancelButton->setObjectName(QStringLiteral("CancelButton"));
  auto *layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(QStringLiteral("Existing Protection Graphs"), this));
  layout->addWidget(ListView1);
  layout->addWidget(new QLabel(QStringLiteral("Please enter a Protection Graph Title (max. 80 chars):"), this));
  layout->addWidget(Edit1);
  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(OKButton);
  buttons->addWidget(CancelButton);
  layout->addLayout(buttons);
  connect(Edit1, &QLineEdit::textChanged, this, &TCurveTitleForm::Edit1Change);
  connect(OKButton, &QPushButton::clicked, this, &TCurveTitleForm::OKButtonClick);
  connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

void TCurveTitleForm::ListExistingTitles(int networkId, int stateId) {
  ListView1->clear();
  TQuery query{QString(WorkingDBAlias)};
  query.SetSQL(QStringList{
      QStringLiteral("SELECT STUDY_TITLE"),
      QStringLiteral("FROM ") + SqlIdentifier(WorkingTableName(TNetworkTableKind::SS, networkId, stateId)),
      QStringLiteral("WHERE (NETID=:NetId)"), QStringLiteral("AND (STATEID=:StateId)"),
      QStringLiteral("AND (STUDYTYPE=:StudyType)"), QStringLiteral("AND (CONTROL>-1)")});
  query.ParamByName(QStringLiteral("NetId")).SetAsInteger(networkId);
  query.ParamByName(QStringLiteral("StateId")).SetAsInteger(stateId);
  query.ParamByName(QStringLiteral("StudyType")).SetAsInteger(GraphStudyType);
  query.Open();
  for (; !query.Eof(); query.Next())
    ListView1->addItem(query.FieldByName(QStringLiteral("STUDY_TITLE")).AsString());
  Edit1->clear();
}

QString TCurveTitleForm::Title() const { return Edit1->text(); }

void TCurveTitleForm::Edit1Change() { OKButton->setEnabled(!Edit1->text().trimmed().isEmpty()); }

void TCurveTitleForm::OKButtonClick() {
  const QString title = Edit1->text().trimmed();
  for (int i = 0; i < ListView1->count(); ++i) {
    if (ListView1->item(i)->text().trimmed().compare(title, Qt::CaseInsensitive) == 0) {
      ShowInfoMessage(QStringLiteral("Please specify a unique protection graph title."));
      return;
    }
  }
  accept();
}

bool AskGraphTitle(int networkId, int stateId, QString &name) {
  TCurveTitleForm form;
  form.ListExistingTitles(networkId, stateId);
  if (form.exec() != QDialog::Accepted)
    return false;
  name = form.Title();
  return true;
}
