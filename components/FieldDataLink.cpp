#include "components/FieldDataLink.h"

#include "platform/tables/Table.h"

void TFieldDataLink::SetDataSource(TTable *ASource) {
  FDataSource = ASource;
  DataChanged();
}

void TFieldDataLink::SetFieldName(const QString &AName) {
  FFieldName = AName;
  DataChanged();
}

void TFieldDataLink::SetFieldReadOnly(bool AValue) {
  FFieldReadOnly = AValue;
  if (OnEditingChange)
    OnEditingChange();
}

TField *TFieldDataLink::Field() const {
  if (!FDataSource || !FDataSource->Active() || FFieldName.isEmpty())
    return nullptr;
  return FDataSource->FindField(FFieldName);
}

bool TFieldDataLink::CanModify() const { return Field() && !FFieldReadOnly && !FDataSource->ReadOnly(); }

bool TFieldDataLink::Editing() const {
  return FDataSource &&
         (FDataSource->State() == TDataSetState::dsEdit || FDataSource->State() == TDataSetState::dsInsert);
}

bool TFieldDataLink::Edit() {
  if (!CanModify())
    return false;
  if (!Editing()) {
    FDataSource->Edit();
    if (OnEditingChange)
      OnEditingChange();
  }
  return true;
}

void TFieldDataLink::Reset() {
  FModified = false;
  if (OnDataChange)
    OnDataChange();
}

void TFieldDataLink::UpdateRecord() {
  if (!FModified)
    return;
  if (OnUpdateData)
    OnUpdateData();
  FModified = false;
}

void TFieldDataLink::DataChanged() {
  FModified = false;
  if (OnDataChange)
    OnDataChange();
}
