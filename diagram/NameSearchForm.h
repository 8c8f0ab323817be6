#pragma once

#include "diagram/NameSearchList.h"

#include <QAbstractTableModel>
#include <QDialog>
#include <QPointer>
#include <QString>

#include <array>
#include <memory>
#include <vector>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QAction;
class QProgressBar;
class QPushButton;
class QTreeView;
class TFormStatePersist;
class TNetDiagWin;
class TqvCheckBox;

// The rows a search shows: a view of the form's element list, refilled in one reset.
class TNameSearchModel : public QAbstractTableModel {
  Q_OBJECT
public:
  using QAbstractTableModel::QAbstractTableModel;
  void SetRows(std::vector<const TNameSearchItem *> rows);
  const TNameSearchItem *Item(int row) const;
  int rowCount(const QModelIndex &parent = {}) const override;
  int columnCount(const QModelIndex &parent = {}) const override;
  QVariant data(const QModelIndex &index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  bool HighlightOddRows = false;

private:
  std::vector<const TNameSearchItem *> FRows;
};

// The program-wide search state, kept for the run and never saved.
struct TNameSearchState {
  std::array<bool, 23> Filters{}; // entries 1 to 22
  int SortColumn = 1;
  int SortDirection = 1;
  TNameSearchState() { Filters[1] = true; }
};
TNameSearchState &NameSearchState();

// The tool window that lists the elements of one diagram window by type, identifier and
// description, narrows them by kind and by a search text, sorts them, and takes the diagram
// to the element selected.
class TNameSearchForm : public QDialog {
  Q_OBJECT
public:
  static constexpr int FilterEntryCount = 22;

  explicit TNameSearchForm(QWidget *parent = nullptr);
  ~TNameSearchForm() override;

  void Prepare(TNetDiagWin &window);
  void LoadElements();
  void SortElements();
  void FillList();
  void FocusSelected();
  void SetAllFilters(bool checked);

  void CheckBox1Click();
  void But_SelectAllClick() { SetAllFilters(true); }
  void But_ClearClick() { SetAllFilters(false); }
  void Ed_SearchItemKeyUp() { FillList(); }
  void Cbo_SearchItemChange();
  void LV_ElementColumnClick(int column);
  void But_EditClick();
  void miNaturalTextComparisonClick();
  void miHighlightOddRowsClick();
  void FinishButtonClick() { close(); }

  TNetDiagWin *Window() const { return FWindow; }
  const std::vector<TNameSearchItem> &Elements() const { return FElements; }
  TNameSearchModel &Model() const { return *FModel; }
  QCheckBox *FilterBox(int entry) const { return FFilterBoxes[size_t(entry)]; }

  QLineEdit *Ed_SearchItem;
  QComboBox *Cbo_SearchItem;
  QTreeView *LV_Element;
  QLabel *Lab_Loading;
  QProgressBar *LoadingGauge;
  TqvCheckBox *Chk_MoveWindow;
  QPushButton *But_SelectAll, *But_Clear, *But_Edit, *FinishButton;
  QMenu *PopupMenu1;
  QAction *miNaturalTextComparison, *miHighlightOddRows;

protected:
  void showEvent(QShowEvent *event) override;
  void closeEvent(QCloseEvent *event) override;

private:
  void FormShow();
  void BuildForm();
  void MarkSortColumn();
  void SelectRowWithTexts(const std::array<QString, 3> &texts);
  const TNameSearchItem *SelectedItem() const;

  TNetDiagWin *FWindow = nullptr;
  bool FWasFlashing = false;
  QString FFlashBackupFile;
  std::vector<TNameSearchItem> FElements;
  TNameSearchModel *FModel;
  std::array<QCheckBox *, FilterEntryCount + 1> FFilterBoxes{};
  TFormStatePersist *FormStatePersist1 = nullptr;
};

// Focuses the running search, whichever window it was prepared for, or opens one for the
// window. A search that cannot be prepared is closed and its error goes on to the caller.
void ShowNameSearch(TNetDiagWin &window);
// The running search, or none.
TNameSearchForm *RunningNameSearch();
// Closes the running search (study forms as they open, the diagram window as it changes).
void FinishElementSearch();
