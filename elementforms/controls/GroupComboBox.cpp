#include "elementforms/controls/GroupComboBox.h"

#include "platform/tables/Database.h"
#include "platform/tables/Field.h"
#include "platform/tables/Query.h"
#include "platform/tables/Table.h"
#include "platform/tables/TableNames.h"

#include <QLineEdit>
#include <QRegularExpression>
#include <QRegularExpressionValidator>

namespace {

const QRegularExpression &GroupDigitsOnly() {
  static const QRegularExpression digits(QRegularExpression::anchoredPattern(QStringLiteral("[0-9]*")));
  return digits;
}

} // namespace

TGroupComboBox::TGroupComboBox(QWidget *parent, TTable &table, const QString &fieldName)
    : QComboBox(parent), FTable(table), FFieldName(fieldName) {}

TGroupComboBox::~TGroupComboBox() = default;

TGroupComboBox *TGroupComboBox::CreateInKAVRO(QWidget *parent, TTable *table, int left, int top, int width,
                                              const std::vector<int> &typeCodes, const QString &fieldName,
                                              bool editable, bool enabled, TChangeNotification onChange) {
  if (!table)
    throw EGroupComboBox(QStringLiteral("TGroupComboBox.CreateInKAVRO: Table must be assigned."));
  // The column name reaches the statements below: it must be one of the table's own.
  if (!table->FindField(fieldName))
    throw EGroupComboBox(QStringLiteral("TGroupComboBox.CreateInKAVRO: %1 has no column %2.")
                             .arg(table->TableName(), fieldName));
  auto box = std::unique_ptr<TGroupComboBox>(new TGroupComboBox(parent, *table, fieldName));
  box->setGeometry(left, top, width, box->sizeHint().height());
  box->setEnabled(enabled);
  box->setEditable(editable);
  if (editable) {
    // The validator drops typed characters other than digits and refuses a paste of any
    // other text, as a whole.
    box->lineEdit()->setValidator(new QRegularExpressionValidator(GroupDigitsOnly(), box.get()));
    connect(box->lineEdit(), &QLineEdit::textEdited, box.get(), [b = box.get()] {
      if (b->FOnChange)
        b->FOnChange(true);
    });
  }
  connect(box.get(), &QComboBox::activated, box.get(), [b = box.get()] {
    if (b->FOnChange)
      b->FOnChange(true);
  });
  QStringList codes;
  for (int code : typeCodes)
    codes << QString::number(code);
  const QString typeCondition = QStringLiteral("WHERE (TYPECODE IN (%1))").arg(codes.join(QLatin1Char(',')));
  box->LoadItems(typeCondition);
  box->FMemberQuery = std::make_unique<TQuery>(table->Database());
  box->FMemberQuery->SetSQL(QStringList{QStringLiteral("SELECT TYPECODE"),
                                        QStringLiteral("FROM ") + SqlIdentifier(table->TableName()),
                                        typeCondition, QStringLiteral("AND (%1=:GN)").arg(fieldName)});
  box->FMemberQuery->Prepare();
  if (editable)
    box->ShowValue();
  box->FOnChange = std::move(onChange);
  box->setVisible(true);
  return box.release();
}

void TGroupComboBox::LoadItems(const QString &typeCondition) {
  TQuery query(FTable.Database());
  query.SetSQL(QStringList{QStringLiteral("SELECT DISTINCT ") + FFieldName,
                           QStringLiteral("FROM ") + SqlIdentifier(FTable.TableName()),
                           typeCondition, QStringLiteral("AND (%1 IS NOT NULL)").arg(FFieldName),
                           QStringLiteral("AND (RECTYPE=0)"), QStringLiteral("ORDER BY ") + FFieldName});
  query.Open();
  for (query.First(); !query.Eof(); query.Next())
    addItem(query.Fields(0).AsString());
}

void TGroupComboBox::ShowValue() {
  const TField *field = FTable.FindField(FFieldName);
  const QString text = field && !field->IsNull() ? field->AsString() : QString();
  if (isEditable())
    setEditText(text);
  else
    setCurrentIndex(findText(text));
}

void TGroupComboBox::StoreValue() {
  if (FTable.State() == TDataSetState::dsBrowse)
    FTable.Edit();
  TField &field = FTable.FieldByName(FFieldName);
  const QString text = currentText().trimmed();
  if (text.isEmpty())
    field.Clear();
  else
    field.SetAsInteger(text.toInt());
}

int TGroupComboBox::MemberCount() {
  FMemberQuery->Close();
  FMemberQuery->ParamByName(QStringLiteral("GN")).SetAsInteger(currentText().trimmed().toInt());
  FMemberQuery->Open();
  const int count = FMemberQuery->RecordCount();
  FMemberQuery->Close();
  return count;
}

void TGroupComboBox::SetText(const QString &text) {
  if (!GroupDigitsOnly().match(text).hasMatch())
    return;
  if (isEditable())
    setEditText(text);
  else
    setCurrentIndex(findText(text));
}
