#include "elementforms/DBControls.h"

#include "platform/tables/Field.h"
#include "platform/tables/Table.h"

#include <algorithm>

void TDataSource::SetDataSet(TTable *table) {
  FDataSet = table;
  for (TFieldDataLink *link : FLinks)
    link->SetDataSource(table);
}

void TDataSource::AddLink(TFieldDataLink *link) {
  FLinks.push_back(link);
  link->SetDataSource(FDataSet);
}

void TDataSource::RemoveLink(TFieldDataLink *link) { std::erase(FLinks, link); }

void TDataSource::DataChanged() {
  for (TFieldDataLink *link : FLinks)
    link->DataChanged();
}

void TDataSource::UpdateRecord() {
  for (TFieldDataLink *link : FLinks)
    link->UpdateRecord();
}

bool TDataSource::Edit() {
  if (!FDataSet || !FDataSet->Active() || FDataSet->ReadOnly())
    return false;
  if (FDataSet->State() == TDataSetState::dsBrowse)
    FDataSet->Edit();
  Changed();
  return true;
}

void TDataSource::Changed() {
  if (OnDataChange)
    OnDataChange();
}

TDBEdit::TDBEdit(QWidget *parent) : QLineEdit(parent) {
  FLink.OnDataChange = [this] { ShowField(); };
  FLink.OnUpdateData = [this] { StoreField(); };
  connect(this, &QLineEdit::textEdited, this, [this] {
    if (!FSource || FSourceAlive.expired() || !FLink.Field() || FLink.FieldReadOnly() || !FSource->Edit())
      return;
    FLink.Modified();
  });
}

TDBEdit::~TDBEdit() {
  if (FSource && !FSourceAlive.expired())
    FSource->RemoveLink(&FLink);
}

void TDBEdit::SetDataSource(TDataSource *source) {
  if (FSource && !FSourceAlive.expired())
    FSource->RemoveLink(&FLink);
  FSource = source;
  FSourceAlive = source ? source->Alive() : std::weak_ptr<const bool>();
  if (FSource)
    FSource->AddLink(&FLink);
}

void TDBEdit::SetDataField(const QString &name) { FLink.SetFieldName(name); }

void TDBEdit::ShowField() {
  const TField *field = FLink.Field();
  if (!field || field->IsNull())
    setText(QString());
  else if (field->DataType() == TFieldType::ftFloat)
    setText(QString::number(field->AsFloat(), 'g', 6));
  else
    setText(field->AsString());
}

void TDBEdit::StoreField() {
  TField *field = FLink.Field();
  if (!field)
    return;
  const QString value = text().trimmed();
  if (value.isEmpty())
    field->Clear();
  else
    field->SetAsString(value);
}
