#pragma once

#include "studies/ResultSelection.h"

#include <QDialog>

#include <memory>

class QCheckBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QSplitter;
class QTableWidget;
class QTreeWidget;
class QTreeWidgetItem;
class TFormStatePersist;
class TNetDiagWin;

// The data and results selection: per study kind and element kind, which items the diagram
// labels show, and whether with symbols, with units and with how many decimal places.
class TResultTreeForm : public QDialog {
  Q_OBJECT
public:
  explicit TResultTreeForm(TNetDiagWin &AWindow);
  ~TResultTreeForm() override;

  // An item row of the grid.
  struct TItemRow {
    QString Description;
    QString Symbol;
    QString Units;
    int Item = 0;
  };

  QCheckBox *Chk_ShowSymbol;
  QCheckBox *Chk_ShowUnits;
  QLabel *Lab_NumDecimalPlaces;
  QSpinBox *Ed_NumDecimalPlaces;
  QSplitter *Splitter1;
  QTreeWidget *ResultTreeView;
  QTableWidget *DrawGrid1;
  QPushButton *OKButton;
  QPushButton *CancelButton;
  QPushButton *But_SelectAll;
  QPushButton *But_ClearAll;
  QPushButton *But_Defaults;
  TFormStatePersist *FormStatePersist1;

  // Whether the check boxes, the decimal places or the selection differ from what is stored.
  bool OptionsChanged() const;
  const TResultSelection &Selection() const { return FSelection; }
  const TResultSelection &StoredSelection() const { return FStoredSelection; }
  const std::vector<TItemRow> &Rows() const { return FRows; }
  // The number of catalogue items of a study kind and element kind.
  static int CountCatalogueItems(int AStudyKind, int AElementKind);

public slots:
  void FormShow();
  void ResultTreeViewChange();
  void OKButtonClick();
  void But_SelectAllClick();
  void But_ClearAllClick();
  void But_DefaultsClick();
  // Toggles the item of a grid row; the heading row does nothing.
  void ToggleRow(int ARow);

protected:
  bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

private:
  void BuildTree();
  void FillItemRows();
  void ShowRows();
  void RepaintTicks();
  // Every leaf below (and including) the selected node, as (study kind, element kind).
  std::vector<std::pair<int, int>> SelectedLeaves() const;
  void FormStatePersist1RestoreExtraData(TFormStatePersist &ASender);
  void FormStatePersist1SaveExtraData(TFormStatePersist &ASender);

  TNetDiagWin &FWindow;
  int FStudyKind = -1;
  int FElementKind = -1;
  std::vector<TItemRow> FRows;
  TResultSelection FSelection;
  TResultSelection FStoredSelection;
};

// Shows the selection for the window's network modally; on OK with a change, stores the label
// options and shows the window's results or element data again.
void ShowResultTree(TNetDiagWin &AWindow);
