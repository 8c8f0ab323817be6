#pragma once

#include <QMainWindow>
#include <QString>

#include <memory>

class QAction;
class QComboBox;
class QLabel;
class QListWidget;
class TMensorTables;
class TqvFloatEdit;

// Mensor's window: a value converted from one unit to another of the same category,
// output = input x factor + offset, with the factor and offset of the pair found in either
// direction of the category's conversions.
class TFrm_Main : public QMainWindow {
  Q_OBJECT
public:
  // The installation's tables and the user's folder of his own units.
  TFrm_Main(const QString &AInstallationFolder, const QString &AUserFolder, QWidget *AParent = nullptr);
  ~TFrm_Main() override;

  TMensorTables &Tables() const { return *FTables; }
  double Factor() const { return FFactor; }
  double Offset() const { return FOffset; }

  void LoadCategories();
  void dbCbo_CategoryClick();
  void FillUnitLists();
  void ListVunitClick();
  void ListVUnit2Click();
  void FindConversion();
  void Ed_InputChange();
  // Before the input box is entered: false, with the question of the category, while none is chosen.
  bool Ed_InputEnter();
  void ConfigurationClick();
  void About1Click();

  QComboBox *Cbo_Category;
  QListWidget *ListVunit, *ListVUnit2;
  QLabel *Lab_input, *Lab_Output;
  TqvFloatEdit *Ed_Input, *Ed_Output;
  QAction *Exit1, *Configuration1, *Help2, *About1;

protected:
  bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

private:
  int CategoryPosition() const;
  // A unit chosen in one of the lists: its caption over its value box, and the conversion.
  void UnitClicked(const QListWidget &AList, QLabel &ACaption);
  static int SelectedId(const QListWidget &AList);

  std::unique_ptr<TMensorTables> FTables;
  double FFactor = 1;
  double FOffset = 0;
  // Whether the selected pair has a conversion; without one the output stays empty.
  bool FConverts = false;
};
