#pragma once

#include "components/FieldDataLink.h"

#include <QComboBox>

#include <memory>
#include <vector>

class TDataSet;
class TTable;
class TqvMessagesLookupQuery;

// A drop-down list whose items carry integer keys loaded from a query, selected by key.
// With Sorted the items are listed in text order; the keys stay with their records.
class TqvComboBox : public QComboBox {
  Q_OBJECT
public:
  static constexpr int MaxItemTextLength = 80;

  explicit TqvComboBox(QWidget *AParent = nullptr);
  ~TqvComboBox() override;

  bool Sorted() const { return FSorted; }
  void SetSorted(bool AValue) { FSorted = AValue; }
  // The query is not owned. Empty field names mean the query's first and second fields.
  void SetQuery(TDataSet *AQuery) { FQuery = AQuery; }
  TDataSet *Query() const { return FQuery; }
  void SetKeyField(const QString &AName) { FKeyField = AName; }
  void SetTextField(const QString &AName) { FTextField = AName; }

  // Reloads the items from the query (opened for the load and closed again).
  void LoadItems();
  // -1 without a selection or a matching record.
  int GetSelectedKey() const;
  // -1 clears the selection; a key no record has leaves it as it is.
  void SetSelectedKey(int AKey);

private:
  struct TRecord {
    int Key;
    QString Text;
  };
  void AddSortedItem(const QString &AText);

  std::vector<TRecord> FRecords;
  TDataSet *FQuery = nullptr;
  QString FKeyField;
  QString FTextField;
  bool FSorted = false;
};

// Lists the messages of one type and context of the message catalogue and keeps the chosen
// message's number in a data field.
class TqvMessagesLookupComboBox : public TqvComboBox {
  Q_OBJECT
public:
  explicit TqvMessagesLookupComboBox(QWidget *AParent = nullptr);
  ~TqvMessagesLookupComboBox() override;

  // Makes the box's own lookup query on the catalogue of RegKeyName unless a query is
  // set, and loads the items.
  void Loaded();
  void Refresh();

  int MessageType() const { return FMessageType; }
  void SetMessageType(int AValue);
  int MessageContext() const { return FMessageContext; }
  void SetMessageContext(int AValue);
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool AValue) { FReadOnly = AValue; }
  const QString &RegKeyName() const { return FRegKeyName; }
  void SetRegKeyName(const QString &AName);
  QString DataField() const { return FDataLink.FieldName(); }
  void SetDataField(const QString &AName) { FDataLink.SetFieldName(AName); }
  TTable *DataSource() const { return FDataLink.DataSource(); }
  void SetDataSource(TTable *ASource) { FDataLink.SetDataSource(ASource); }
  TFieldDataLink &DataLink() { return FDataLink; }

protected:
  bool event(QEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;
  void focusOutEvent(QFocusEvent *event) override;
  void keyPressEvent(QKeyEvent *event) override;
  void keyReleaseEvent(QKeyEvent *event) override;

private:
  void DataChange();
  void UpdateData();
  void UserChoice();

  TFieldDataLink FDataLink;
  std::unique_ptr<TqvMessagesLookupQuery> FOwnQuery;
  int FMessageType = 0;
  int FMessageContext = 0;
  bool FReadOnly = false;
  QString FRegKeyName = QStringLiteral("KAVRO");
  bool FChanging = false;
};

// An editable combo box that takes whole numbers only, optionally bound to a data field.
class TqvNumericComboBox : public QComboBox {
  Q_OBJECT
public:
  explicit TqvNumericComboBox(QWidget *AParent = nullptr);

  bool AllowNegative() const { return FAllowNegative; }
  void SetAllowNegative(bool AValue) { FAllowNegative = AValue; }
  QString DataField() const { return FDataLink.FieldName(); }
  void SetDataField(const QString &AName) { FDataLink.SetFieldName(AName); }
  TTable *DataSource() const { return FDataLink.DataSource(); }
  void SetDataSource(TTable *ASource) { FDataLink.SetDataSource(ASource); }
  TFieldDataLink &DataLink() { return FDataLink; }
  // Adds the item only when typing it would be accepted.
  void AddItem(const QString &AItem);
  // Sets the text when every character passes the character filter.
  void SetText(const QString &AText);

protected:
  virtual void RestoreValue();
  virtual void RememberValue();
  virtual void DataChange();
  virtual void UpdateData();
  virtual bool IsValidChar(QChar AChar) const;
  virtual bool IsValidEntry(const QString &AText) const;
  // The box's text with its selection replaced by AText (AText itself for an empty box).
  QString GetResultingText(const QString &AText) const;
  bool ReadOnlyNow() const;
  // Rewrites the text before the exit handling (the float box shows its value again).
  virtual void BeforeExit() {}

  bool eventFilter(QObject *watched, QEvent *event) override;
  void focusInEvent(QFocusEvent *event) override;
  void focusOutEvent(QFocusEvent *event) override;

  TFieldDataLink FDataLink;

private:
  // True when the key was dealt with here and goes no further.
  bool FilterKey(QKeyEvent *event);
  void PasteFiltered();
  void UserEdited();
  bool FAllowNegative = false;
  QString FRememberedText;
  bool FChanging = false;
};

// The same for real numbers, with a value shown to a number of decimals.
class TqvFloatComboBox : public TqvNumericComboBox {
  Q_OBJECT
public:
  explicit TqvFloatComboBox(QWidget *AParent = nullptr);

  double Value() const;
  void SetValue(double AValue);
  int DecimalPlaces() const { return FDecimalPlaces; }
  void SetDecimalPlaces(int AValue);

protected:
  void RestoreValue() override;
  void RememberValue() override;
  void DataChange() override;
  void UpdateData() override;
  bool IsValidChar(QChar AChar) const override;
  bool IsValidEntry(const QString &AText) const override;
  void BeforeExit() override;

private:
  int FDecimalPlaces = 5;
  double FRemembered = 0;
};
