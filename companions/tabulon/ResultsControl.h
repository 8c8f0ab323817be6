#pragma once

#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <set>
#include <vector>

class QAction;
class QObject;
class QTabWidget;
class QWidget;
class TResultDefinition;
class TResultObject;
class TqvTableGrid;
struct TNetworkAndStudyInfo;
struct TResultFieldValue;

// Called with the type code and the sequence number of the row the user selects.
using TOnClickCallbackProc = std::function<void(int ATypeCode, int ASeqNum)>;

// Between the results window's pages and the result definitions: makes a page with a table
// grid per definition from its layout entry, writes the rows of result objects into it,
// orders them by element, reports the selected row, and passes the window's commands on to
// the grid of the page shown.
// A result as the table shows it: the table's decimals, and, in a table with decimals, more
// where a small value would otherwise lose its figures, so that it keeps two significant digits
// (at most three decimals more): a current of 6.9 A in a column of kA reads 0.0069, not 0.007.
QString ResultsTableRealText(double AValue, int ADecimals);

class TResultsControl {
public:
  TResultsControl(QTabWidget *APageControl, TOnClickCallbackProc AOnClickCallbackProc);
  ~TResultsControl();
  TResultsControl(const TResultsControl &) = delete;
  TResultsControl &operator=(const TResultsControl &) = delete;

  // The definition's page and grid, from its layout entry. Raises ETabulon, or the layout
  // reader's error; nothing is made then.
  TqvTableGrid *MakeTableGrid(TResultDefinition *ADefinition);
  // Writes the object's rows into the definition's table, making it when there is none, then
  // recolours the table (once, at EndUpdate, while updating). ALimitRows of at least 1 limits
  // the rows to that many key lists (a transformer's windings).
  void AddResult(TResultDefinition *ADefinition, std::unique_ptr<TResultObject> AResult, int ALimitRows);
  // Groups each element's rows and sorts the groups by the text of column 0, code unit by
  // code unit with case. Without a definition: the page shown and its linked tables.
  void OrderTableGrid(TResultDefinition *ADefinition = nullptr);
  // Many rows arriving together: tables are recoloured once, when the last update ends.
  void BeginUpdate();
  void EndUpdate();
  // Stores every table's rules, lets go of its grid, and removes every page.
  void ClearAllPages();
  // The names for one grid; for every grid when none is given, and kept for those made later.
  void LoadNetAndStudyInfo(const TNetworkAndStudyInfo &ANetworkAndStudyInfo, TqvTableGrid *ATableGrid);
  void LoadNetAndStudyInfo(std::unique_ptr<TNetworkAndStudyInfo> ANetworkAndStudyInfo);
  // The grid's own commands, for the grid of the page shown; nothing when none is shown.
  void OpenTableInSpreadsheet();
  void SaveTableAs(QWidget *AButton);
  void SelectPrinter();
  void Print();
  void PrintPreview();
  // A Word document per table: of every table with AAll, else of the table shown.
  void OpenTableInWord(bool AAll);
  // An action on the pop-up menu of every grid made afterwards.
  QAction *AddMenuItem(QObject *AOwner, const QString &ACaption, const std::function<void()> &AProc);
  // The row selection of a grid: the type code and sequence number of its selected row, told
  // to OnClickCallbackProc. Raises ETabulon when either cell does not read as an integer.
  void RowSelected(TqvTableGrid &AGrid);

  int DecimalPlaces() const { return fDecimalPlaces; }
  void SetDecimalPlaces(int AValue);
  TqvTableGrid *ActiveGrid() const;
  TResultDefinition *ActiveGridDefinition() const;
  const std::vector<TResultDefinition *> &TableGridDefinitions() const { return FTableGridDefinitions; }
  const TNetworkAndStudyInfo *NetworkAndStudyInfo() const { return FNetworkAndStudyInfo.get(); }
  int MenuItemsCount() const { return static_cast<int>(fMenuItems.size()); }

  TOnClickCallbackProc OnClickCallbackProc;

private:
  TqvTableGrid *PageGrid(const TResultDefinition &ADefinition) const;
  void WriteRows(TqvTableGrid &AGrid, const TResultDefinition &ADefinition, const TResultObject &AResult, int AFirstRow,
                 int ARows) const;
  void Recolour(TResultDefinition &ADefinition);
  void OrderRows(TResultDefinition &ADefinition);

  QPointer<QTabWidget> PageControl; // not owned
  std::unique_ptr<TNetworkAndStudyInfo> FNetworkAndStudyInfo;
  int fDecimalPlaces = 3;
  std::vector<QPointer<QAction>> fMenuItems;
  std::vector<TResultDefinition *> FTableGridDefinitions; // by page
  int FUpdateCount = 0;
  std::set<TResultDefinition *> FToRecolour;
};
