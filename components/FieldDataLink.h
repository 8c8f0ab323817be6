#pragma once

#include <QString>

#include <functional>

class TDataSet;
class TField;
class TTable;

// Binds a control to one field of a table's current row: the control is told when the row
// or the field changes (DataChange) and asked to put its value into the field when the
// record is written (UpdateData). The table's owner calls DataChanged after moving the
// table or changing the row behind the control's back.
class TFieldDataLink {
public:
  TTable *DataSource() const { return FDataSource; }
  void SetDataSource(TTable *ASource);
  const QString &FieldName() const { return FFieldName; }
  void SetFieldName(const QString &AName);
  // A field the control may show but not change.
  bool FieldReadOnly() const { return FFieldReadOnly; }
  void SetFieldReadOnly(bool AValue);

  // The bound field of the open table, or nullptr.
  TField *Field() const;
  bool CanModify() const;
  bool Editing() const;
  // Puts the table into edit mode unless it is editing or inserting; false when it may not.
  bool Edit();
  void Modified() { FModified = true; }
  bool IsModified() const { return FModified; }
  // Shows the field's value again, forgetting the control's change.
  void Reset();
  // Writes the control's value into the field when it was changed.
  void UpdateRecord();
  void DataChanged();

  std::function<void()> OnDataChange;
  std::function<void()> OnUpdateData;
  std::function<void()> OnEditingChange;

private:
  TTable *FDataSource = nullptr;
  QString FFieldName;
  bool FFieldReadOnly = false;
  bool FModified = false;
};
