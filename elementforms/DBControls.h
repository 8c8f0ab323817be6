#pragma once

#include "components/FieldDataLink.h"

#include <QLineEdit>

#include <functional>
#include <memory>
#include <vector>

class TTable;

// What a form's data-aware controls share: the table whose current row they show, and a
// notice when a control puts the row into edit state (the form enables Accept and Cancel).
class TDataSource {
public:
  explicit TDataSource(TTable *table = nullptr) : FDataSet(table) {}
  TTable *DataSet() const { return FDataSet; }
  void SetDataSet(TTable *table);
  void AddLink(TFieldDataLink *link);
  void RemoveLink(TFieldDataLink *link);
  // Every control shows its field again.
  void DataChanged();
  // Every control writes a change of its own into the row.
  void UpdateRecord();
  // Puts the row into edit state when it is browsing; the notice runs either way.
  bool Edit();
  // Runs the notice: the row was changed through a control.
  void Changed();
  std::function<void()> OnDataChange;
  // Expires when the source is destroyed: a control that outlives its source (a form's
  // source goes before the form's child widgets) must not reach back into it.
  std::weak_ptr<const bool> Alive() const { return FAlive; }

private:
  TTable *FDataSet;
  std::vector<TFieldDataLink *> FLinks;
  std::shared_ptr<const bool> FAlive = std::make_shared<const bool>(true);
};

// An edit bound to a field of the source's row: a float shows up to six significant digits.
// It declares its own meta-object, so that a form finds its data edits by their type apart
// from the plain line edits beside them.
class TDBEdit : public QLineEdit {
  Q_OBJECT

public:
  explicit TDBEdit(QWidget *parent = nullptr);
  ~TDBEdit() override;
  void SetDataSource(TDataSource *source);
  void SetDataField(const QString &name);
  const QString &DataField() const { return FLink.FieldName(); }
  TFieldDataLink &DataLink() { return FLink; }
  // What messages call the edit's value: the form's caption when it set one, else the text of
  // the label that names the edit (its buddy), without its "&".
  void SetCaption(const QString &caption) { FCaption = caption; }
  QString Caption() const;
  // Empty when the typed text can be stored in the field; otherwise the message that names the
  // field and says what it takes. A number is written with a point before its decimals, as the
  // edit shows it; "4,5", letters and infinities are refused.
  QString ValueProblem() const;

private:
  void ShowField();
  void StoreField();

  TFieldDataLink FLink;
  TDataSource *FSource = nullptr;
  std::weak_ptr<const bool> FSourceAlive;
  QString FCaption;
};
