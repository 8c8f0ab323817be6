#pragma once

#include "components/FieldDataLink.h"

#include <QLineEdit>

#include <functional>
#include <memory>
#include <vector>

class QLabel;
class TDBEdit;
class TTable;

// What a form's data-aware controls share: the table whose current row they show, and a
// notice when a control puts the row into edit state (the form enables Accept and Cancel).
class TDataSource {
public:
  explicit TDataSource(TTable *table = nullptr) : FDataSet(table) {}
  TTable *DataSet() const { return FDataSet; }
  void SetDataSet(TTable *table);
  void AddLink(TFieldDataLink *link, TDBEdit *edit = nullptr);
  void RemoveLink(TFieldDataLink *link);
  // Every control shows its field again.
  void DataChanged();
  // Every control writes a change of its own into the row, each edit only after its own check
  // (TDBEdit::ValueProblem): an edit whose text its field cannot take writes nothing and keeps
  // its change. The first such edit is answered; nullptr when every change went in.
  TDBEdit *UpdateRecord();
  // UpdateRecord; when an edit kept its change, shows that edit (ShowRefusedEdit) and answers
  // false.
  bool UpdateRecordOrSay();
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
  struct TLink {
    TFieldDataLink *Link;
    TDBEdit *Edit; // nullptr: a control without a typed text
  };
  std::vector<TLink> FLinks;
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
  // the label that names the edit (its buddy; else the label before it in its layout row or on
  // its line), without its "&" and closing colon; never the column's name.
  void SetCaption(const QString &caption) { FCaption = caption; }
  QString Caption() const;
  // Empty when the typed text can be stored in the field; otherwise the message that names the
  // field and says what it takes. A number is written with a point before its decimals, as the
  // edit shows it; "4,5", letters and infinities are refused.
  QString ValueProblem() const;
  // Writes a change of this edit alone into the row, after its check; false when the check
  // refused the text (nothing is written then).
  bool UpdateRecord();

private:
  void ShowField();
  void StoreField();

  TFieldDataLink FLink;
  TDataSource *FSource = nullptr;
  std::weak_ptr<const bool> FSourceAlive;
  QString FCaption;
};

// A label's text as messages name what it labels: without its "&" and closing colon.
QString LabelCaption(const QLabel *label);

// Shows the edit's problem as a user meets it: the page of every tab control that holds the
// edit is chosen, the edit takes the focus and the message is shown.
void ShowRefusedEdit(TDBEdit &edit);

// The first data edit of the window whose text its field cannot take is shown with its message
// (ShowRefusedEdit); false then, true when every edit can be stored.
bool EditsReadable(QWidget &window);
