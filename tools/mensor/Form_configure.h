#pragma once

#include <QDialog>

#include <functional>

class QPushButton;
class QTreeWidget;
class TMensorTables;

// The list of the user's own units, from which they are added, edited and deleted.
class TForm_configure : public QDialog {
  Q_OBJECT
public:
  // AUnitsChanged refills the conversion window's unit lists.
  TForm_configure(TMensorTables &ATables, QWidget *AOwner, std::function<void()> AUnitsChanged);

  void FillList();
  void But_AddClick();
  void But_EditClick();
  void But_DeleteClick();

  QTreeWidget *ListVUnit;
  QPushButton *But_Add, *But_Edit, *But_Delete, *But_Close;

protected:
  bool event(QEvent *AEvent) override;

private:
  void OpenUnitDialog(bool AEditMode);

  TMensorTables &FTables;
  std::function<void()> FUnitsChanged;
};
