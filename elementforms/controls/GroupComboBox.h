#pragma once

#include "platform/base/Exception.h"

#include <QComboBox>

#include <functional>
#include <memory>
#include <vector>

class TQuery;
class TTable;

KAVRO_EXCEPTION(EGroupComboBox, Exception)

// The box in which an element's group number is typed or chosen: bound to one integer column
// of the element row, it offers the group numbers already used by the given kinds of the data
// state and takes digits only.
class TGroupComboBox : public QComboBox {
public:
  using TChangeNotification = std::function<void(bool changed)>;

  // Creates the box in the parent; raises EGroupComboBox without a table.
  static TGroupComboBox *CreateInKAVRO(QWidget *parent, TTable *table, int left, int top, int width,
                                       const std::vector<int> &typeCodes, const QString &fieldName, bool editable,
                                       bool enabled, TChangeNotification onChange);
  ~TGroupComboBox() override;

  // The column's value as the text.
  void ShowValue();
  // The text into the column (the row goes into edit state when it is browsing); an empty text
  // leaves the column without a value.
  void StoreValue();
  // The elements of the kinds, deleted ones too, whose column holds the shown group (an empty
  // text counts group 0).
  int MemberCount();
  // Sets the text when it is all digits; any other text is ignored.
  void SetText(const QString &text);

private:
  TGroupComboBox(QWidget *parent, TTable &table, const QString &fieldName);
  void LoadItems(const QString &typeCondition);

  TTable &FTable;
  QString FFieldName;
  std::unique_ptr<TQuery> FMemberQuery;
  TChangeNotification FOnChange;
};
