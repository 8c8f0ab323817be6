/*
 * Fills a tab control with results tables, one tab and grid per result definition, and passes
 * clicks and commands on to them. The table is made when the first result for its page arrives;
 * later results append rows to it. The list of definitions runs parallel to the tabs, so a tab
 * index is also an index into that list, and both must be extended and emptied together. Colouring
 * follows every change of rows, but between BeginUpdate and EndUpdate it is only noted and then
 * done once per table. Output commands work on the grid of the current tab, except publishing to
 * Word, which can take every table.
 */
#include "companions/tabulon/ResultsControl.h"

#include "companions/tabulon/KavroResult.h"
#include "companions/tabulon/ResultDefinition.h"
#include "foundation/MessageBoxes.h"
#include "foundation/Utils.h"
#include "office/MSApp.h"
#include "office/XmlToTableConfig.h"
#include "office/qvTableGrid.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QTabWidget>

#include <algorithm>
#include <cmath>

namespace {

// Both headings are matched without regard to letter case when a row is clicked.
const QString ResultsControlTypeCodeHeading = QStringLiteral("typecode");
const QString ResultsControlSequenceHeading = QStringLiteral("sequencenumber");

// The field a key names last: the text after its last dot, trimmed.
QString ResultsControlLastField(const QString &AKey) {
  // A key without a dot comes back whole, because lastIndexOf then gives -1 and the text is taken
  // from position 0.
  return AKey.mid(AKey.lastIndexOf(QLatin1Char('.')) + 1).trimmed();
}

// The object name that ties a tab to its definition. MakeTableGrid sets it and PageGrid searches
// for it, so page names that differ only in spaces count as the same page.
QString ResultsControlPageName(const TResultDefinition &ADefinition) {
  return QString(ADefinition.PageName()).remove(QLatin1Char(' '));
}

// Integers and texts go in as they are, while reals are turned into text with the grid's decimals
// at the moment of writing. A kind not listed here raises ETabulon.
void ResultsControlWriteCell(TqvTableGrid &AGrid, int ACol, int ARow, const TResultFieldValue &AValue) {
  switch (AValue.Kind) {
  case TResultFieldKind::Integer:
    AGrid.SetCellAsInteger(ACol, ARow, AValue.Integer);
    break;
  case TResultFieldKind::Real:
    // A value the study could not give a finite number for reads as a missing one.
    AGrid.SetCellAsString(ACol, ARow,
                          ResultsTableRealText(std::isfinite(AValue.Real) ? AValue.Real : MissingRealValue,
                                               AGrid.DecimalPlaces));
    break;
  case TResultFieldKind::Text:
    AGrid.SetCellAsString(ACol, ARow, AValue.Text);
    break;
  default:
    throw ETabulon(QStringLiteral("Field type unknown... ") + AValue.TypeName);
  }
}

// Blanks around the number are accepted, but an empty cell raises ETabulon just as other text
// does.
int ResultsControlCellInteger(const TqvTableGrid &AGrid, int ACol, int ARow) {
  const QString text = AGrid.GetCellAsString(ACol, ARow);
  bool ok = false;
  const int value = text.trimmed().toInt(&ok);
  if (!ok)
    throw ETabulon(QStringLiteral("'%1' is not a valid integer value").arg(text));
  return value;
}

} // namespace

QString ResultsTableRealText(double AValue, int ADecimals) {
  // A table of whole numbers stays whole; with decimals, a value below ten units of the last
  // decimal shown gets more.
  int decimals = ADecimals;
  const double size = std::fabs(AValue);
  // With 2 decimals the limit is 0.1. For 0.034 the floor of the logarithm is -2, which gives 3
  // decimals and so two significant digits; 0.000034 would need 6 but is held at 5, three more
  // than asked for. Zero is kept out because it has no logarithm.
  if (ADecimals > 0 && size > 0.0 && std::isfinite(size) && size < std::pow(10.0, 1 - ADecimals))
    decimals = std::clamp(1 - int(std::floor(std::log10(size))), ADecimals, ADecimals + 3);
  return FormatRealTrimmed(decimals, AValue);
}

namespace {

// The hourglass while a long command runs, restored however the command ends.
class TResultsControlBusyCursor {
public:
  // Qt keeps override cursors on a stack, so each set needs exactly one restore. That is why the
  // class cannot be copied.
  TResultsControlBusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~TResultsControlBusyCursor() { QApplication::restoreOverrideCursor(); }
  TResultsControlBusyCursor(const TResultsControlBusyCursor &) = delete;
  TResultsControlBusyCursor &operator=(const TResultsControlBusyCursor &) = delete;
};

// A procedure set on the grid takes precedence over the grid's own export.
void ResultsControlSendToWord(TqvTableGrid &AGrid) {
  if (const TNotifyEvent proc = AGrid.SendToWordProc())
    proc();
  else
    AGrid.SendToWord();
}

} // namespace

TResultsControl::TResultsControl(QTabWidget *APageControl, TOnClickCallbackProc AOnClickCallbackProc)
    : OnClickCallbackProc(std::move(AOnClickCallbackProc)), PageControl(APageControl) {}

TResultsControl::~TResultsControl() {
  // An action whose owner has already deleted it reads as null here, and deleting null does
  // nothing.
  for (const QPointer<QAction> &action : fMenuItems)
    delete action.data();
}

// The layout entry is read and its keys are checked before any widget is made, so a table that
// fails these checks leaves neither a tab nor an entry in the list of definitions.
TqvTableGrid *TResultsControl::MakeTableGrid(TResultDefinition *ADefinition) {
  if (!ADefinition)
    throw ETabulon(QStringLiteral("Failed to make table grid, no definition was given:"));
  QFile file(ADefinition->ConfigPath());
  if (!file.open(QIODevice::ReadOnly))
    throw ETabulon(QStringLiteral("Unable to locate ") + ADefinition->ConfigPath());
  const TXmlToTableConfig::TXmlDocument doc = TXmlToTableConfig::ReadDocument(file.readAll());
  const std::unique_ptr<TqvTableGridConfig> config = TXmlToTableConfig::Parse(doc.get(), ADefinition->ConfigIndex());

  // The same index picks the entry for the grid's layout and for its keys; index 2 gives the path
  // HeaderDefinitions/TableConfiguration[2]/.
  const QString entry = QStringLiteral("HeaderDefinitions/TableConfiguration[%1]/").arg(ADefinition->ConfigIndex());
  const QStringList keyLists = TXmlToTableConfig::SelectTexts(doc.get(), entry + QStringLiteral("KeysString"));
  if (keyLists.isEmpty())
    throw ETabulon(QStringLiteral("KeysString wasnt provided in XML table definition... include them in a "
                                  "HeaderDefinitions/TableConfiguration/KeysString element"));
  const QStringList highlightable = TXmlToTableConfig::SelectTexts(doc.get(), entry + QStringLiteral("Highlightable"));
  const QStringList descriptions =
      TXmlToTableConfig::SelectTexts(doc.get(), entry + QStringLiteral("HighlightableDescription"));
  try {
    for (const QString &keys : keyLists)
      ADefinition->AddKeys(keys);
    // Only the first text of each kind is used. Without descriptions the field names describe
    // themselves.
    if (!highlightable.isEmpty())
      ADefinition->AddThresholdKeys(highlightable.front(),
                                    descriptions.isEmpty() ? highlightable.front() : descriptions.front());
    // The first key list must have one key fewer than the layout has columns: a layout of 6
    // columns needs 5 keys. Further lists are not counted, since they may fill just some of the
    // columns.
    const int columns = config->NumColumns() - 1;
    const int keys = static_cast<int>(ADefinition->Keys().front().size());
    if (keys != columns)
      throw ETabulon(QStringLiteral("Number of columns in table '%1' (%2) dont match number of keys in result "
                                    "definition (%3)")
                         .arg(config->Title.Text)
                         .arg(columns)
                         .arg(keys));
  } catch (...) {
    // The definition keeps nothing of a table that was not made.
    ADefinition->ClearAll();
    throw;
  }

  auto *page = new QWidget(PageControl);
  page->setObjectName(ResultsControlPageName(*ADefinition));
  page->setMinimumSize(PageControl->minimumSize());
  // The tab and the list entry are added together, as PageGrid and ActiveGridDefinition use the
  // tab's position to find the definition.
  PageControl->addTab(page, ADefinition->PageName());
  FTableGridDefinitions.push_back(ADefinition);

  auto *grid = new TqvTableGrid(page, *config);
  // The page may already be on screen (the first page of a shown window is), and a child made
  // after its parent was shown stays hidden until it is shown itself.
  grid->show();
  ADefinition->SetGrid(grid);
  // Information loaded before this table existed is applied now; later loads reach it through the
  // list of definitions.
  if (FNetworkAndStudyInfo)
    LoadNetAndStudyInfo(*FNetworkAndStudyInfo, grid);
  // The handler holds a plain pointer to this control, which must therefore still exist whenever
  // the grid can be clicked.
  grid->OnClick = [this, grid] { RowSelected(*grid); };
  grid->SetWordTemplate(ADefinition->WordTemplate());
  grid->AddMenuSeparator();
  grid->DecimalPlaces = fDecimalPlaces;
  for (const QPointer<QAction> &action : fMenuItems)
    if (action)
      grid->AddMenuItem(action);
  return grid;
}

// Looks the page up by name, not by definition pointer. Null means that there is no such tab or
// that its definition has no grid; AddResult then makes the table.
TqvTableGrid *TResultsControl::PageGrid(const TResultDefinition &ADefinition) const {
  if (!PageControl)
    return nullptr;
  const QString name = ResultsControlPageName(ADefinition);
  for (int page = 0; page < PageControl->count(); ++page)
    if (PageControl->widget(page)->objectName() == name)
      return page < static_cast<int>(FTableGridDefinitions.size()) ? FTableGridDefinitions[page]->Grid() : nullptr;
  return nullptr;
}

void TResultsControl::AddResult(TResultDefinition *ADefinition, std::unique_ptr<TResultObject> AResult,
                                int ALimitRows) {
  TqvTableGrid *grid = PageGrid(*ADefinition);
  const bool isNew = !grid;
  if (isNew)
    grid = MakeTableGrid(ADefinition);
  // Read only after the table exists, because MakeTableGrid is what adds the key lists to a new
  // definition.
  const int lists = static_cast<int>(ADefinition->Keys().size());
  // Each key list gives one row. With 3 lists, a limit of 1 writes one row, while a limit of 0 or
  // 5 leaves all 3.
  const int rows = ALimitRows >= 1 && lists >= ALimitRows ? ALimitRows : lists;
  grid->SetNumberOfRows(grid->NumberOfRows() + rows);
  // A fresh grid holds one empty data row, which the first object fills.
  if (isNew || ADefinition->First()) {
    // With 2 lists a fresh grid goes from 1 data row to 3 and back to 2, so writing starts on the
    // row that was empty.
    grid->SetNumberOfRows(grid->NumberOfRows() - 1);
    ADefinition->SetFirst(false);
  }
  // The new rows are the last ones of the grid; RowCount includes the fixed heading rows, so the
  // difference is a grid row and not a data row.
  WriteRows(*grid, *ADefinition, *AResult, grid->RowCount() - rows, rows);
  Recolour(*ADefinition);
}

void TResultsControl::WriteRows(TqvTableGrid &AGrid, const TResultDefinition &ADefinition, const TResultObject &AResult,
                                int AFirstRow, int ARows) const {
  const QStringList &columnKeys = ADefinition.Keys().front();
  for (int col = 0; col < columnKeys.size(); ++col)
    ResultsControlWriteCell(AGrid, col, AFirstRow, ResultKeyValue(AResult, columnKeys.at(col)));
  // A further list fills the columns whose first-list key names the same field, in order.
  for (int i = 1; i < ARows; ++i) {
    // The position in the list moves on only when a column matches, so keys must stand in column
    // order. With columns Node.Name, Flow.P and Flow.Q, the list To.Name, To.Q fills the first and
    // third columns and leaves the second unwritten.
    const QStringList &keys = ADefinition.Keys().at(i);
    int j = 0;
    for (int col = 0; col < columnKeys.size() && j < keys.size(); ++col)
      if (ResultsControlLastField(columnKeys.at(col))
              .compare(ResultsControlLastField(keys.at(j)), Qt::CaseInsensitive) == 0) {
        ResultsControlWriteCell(AGrid, col, AFirstRow + i, ResultKeyValue(AResult, keys.at(j)));
        ++j;
      }
  }
}

// The set holds a definition once however many results are added to it, which spares a full
// recolouring per result during a long load.
void TResultsControl::Recolour(TResultDefinition &ADefinition) {
  if (FUpdateCount > 0)
    FToRecolour.insert(&ADefinition);
  else
    ADefinition.RefreshColours();
}

// Calls may be nested; only the outermost EndUpdate recolours.
void TResultsControl::BeginUpdate() { ++FUpdateCount; }

void TResultsControl::EndUpdate() {
  // An EndUpdate without a matching BeginUpdate is ignored, so the count cannot go below zero.
  if (FUpdateCount == 0 || --FUpdateCount > 0)
    return;
  // The set is emptied before the colouring starts, so definitions noted from then on belong to
  // the next round.
  const std::set<TResultDefinition *> pending = std::move(FToRecolour);
  FToRecolour.clear();
  // The search compares pointers only, so a definition that is no longer on a page is skipped
  // without being touched.
  for (TResultDefinition *definition : pending)
    if (std::find(FTableGridDefinitions.begin(), FTableGridDefinitions.end(), definition) !=
        FTableGridDefinitions.end())
      definition->RefreshColours();
}

// Without a definition, the table on the current tab is ordered along with the tables linked to
// it.
void TResultsControl::OrderTableGrid(TResultDefinition *ADefinition) {
  if (ADefinition) {
    OrderRows(*ADefinition);
    return;
  }
  TResultDefinition *shown = ActiveGridDefinition();
  if (!shown)
    return;
  for (TResultDefinition *linked : shown->LinkedDefinitions())
    OrderRows(*linked);
  OrderRows(*shown);
}

void TResultsControl::OrderRows(TResultDefinition &ADefinition) {
  TqvTableGrid *grid = ADefinition.Grid();
  if (!grid)
    return;
  // Rows that belong together move as one block, sorted by the name in the first column of the
  // block's first row. If rows 0 and 1 show element B and row 2 shows A, the new order is 2, 0, 1.
  struct TGroup {
    QString Name;
    std::vector<int> Rows; // data rows, counted from 0
  };
  std::vector<TGroup> groups;
  std::set<QString> names;
  const int first = grid->FixedRows();
  for (int row = first; row < grid->RowCount(); ++row) {
    const QString name = grid->GetCellAsString(0, row);
    const bool joins = !groups.empty() && (ADefinition.RowRepresentsSameAsLast(row) || names.count(name) > 0);
    if (!joins) {
      groups.push_back({name, {}});
      names.insert(name);
    }
    groups.back().Rows.push_back(row - first);
  }
  // The comparison is case-sensitive, so "Z" comes before "a".
  std::stable_sort(groups.begin(), groups.end(), [](const TGroup &a, const TGroup &b) { return a.Name < b.Name; });
  std::vector<int> order;
  order.reserve(grid->NumberOfRows());
  for (const TGroup &group : groups)
    order.insert(order.end(), group.Rows.begin(), group.Rows.end());
  grid->ReorderDataRows(order);
  // Banding depends on which rows are neighbours, so it has to be worked out again after the move.
  Recolour(ADefinition);
}

void TResultsControl::ClearAllPages() {
  // The definitions come first: each stores its highlighting rules and lets go of its grid before
  // the page that holds the grid is deleted.
  for (TResultDefinition *definition : FTableGridDefinitions)
    definition->ClearAll();
  FTableGridDefinitions.clear();
  FToRecolour.clear();
  if (!PageControl)
    return;
  while (PageControl->count() > 0) {
    QWidget *page = PageControl->widget(0);
    // removeTab only detaches the page and does not delete it. The remaining tabs move down, so
    // the next one is again at 0.
    PageControl->removeTab(0);
    delete page;
  }
}

// Without a grid, a copy is kept and applied to all present and later tables; with one, only that
// grid changes.
void TResultsControl::LoadNetAndStudyInfo(const TNetworkAndStudyInfo &ANetworkAndStudyInfo, TqvTableGrid *ATableGrid) {
  if (!ATableGrid) {
    LoadNetAndStudyInfo(std::make_unique<TNetworkAndStudyInfo>(ANetworkAndStudyInfo));
    return;
  }
  ATableGrid->LoadNetworkAndStudyInfo(ANetworkAndStudyInfo.NetworkName, ANetworkAndStudyInfo.DataStateName,
                                      ANetworkAndStudyInfo.StudyType, ANetworkAndStudyInfo.Studyname);
}

void TResultsControl::LoadNetAndStudyInfo(std::unique_ptr<TNetworkAndStudyInfo> ANetworkAndStudyInfo) {
  // Passing null forgets the kept information but leaves the existing tables as they are.
  FNetworkAndStudyInfo = std::move(ANetworkAndStudyInfo);
  if (!FNetworkAndStudyInfo)
    return;
  for (TResultDefinition *definition : FTableGridDefinitions)
    if (definition->Grid())
      LoadNetAndStudyInfo(*FNetworkAndStudyInfo, definition->Grid());
}

// Like the other commands for the current table, this does nothing when no tab with a grid is
// showing.
void TResultsControl::OpenTableInSpreadsheet() {
  if (TqvTableGrid *grid = ActiveGrid())
    grid->OpenInSpreadsheetViewer();
}

void TResultsControl::SaveTableAs(QWidget *AButton) {
  if (TqvTableGrid *grid = ActiveGrid())
    grid->ShowSaveAsMenu(AButton);
}

void TResultsControl::SelectPrinter() {
  if (TqvTableGrid *grid = ActiveGrid())
    grid->SelectPrinter();
}

void TResultsControl::Print() {
  // A grid without a print procedure is passed over silently.
  if (TqvTableGrid *grid = ActiveGrid(); grid && grid->PrintProc())
    grid->PrintProc()();
}

void TResultsControl::PrintPreview() {
  if (TqvTableGrid *grid = ActiveGrid(); grid && grid->PrintPreviewProc())
    grid->PrintPreviewProc()();
}

void TResultsControl::OpenTableInWord(bool AAll) {
  // Drops files handed over earlier, so that the message below names only the documents of this
  // run.
  TMSApp::TakeHandedOverFiles();
  {
    // The inner block ends before the message is shown, so the user does not face it with the
    // hourglass.
    const TResultsControlBusyCursor busy;
    if (!AAll) {
      if (TqvTableGrid *grid = ActiveGrid())
        ResultsControlSendToWord(*grid);
    } else {
      for (TResultDefinition *definition : FTableGridDefinitions)
        if (definition->Grid())
          ResultsControlSendToWord(*definition->Grid());
    }
  }
  // The documents are written without a word from the word processor: the user is told where.
  const QStringList written = TMSApp::TakeHandedOverFiles();
  if (!written.isEmpty())
    ShowInfoMessage(QStringLiteral("The results were published in %1:\n\n%2")
                        .arg(written.size() == 1 ? QStringLiteral("this document") : QStringLiteral("these documents"),
                             written.join(QLatin1Char('\n'))));
}

// The action belongs to AOwner, though this control also deletes it if it is still there at the
// end. MakeTableGrid puts the actions into a grid's menu, so tables that already exist do not get
// this one.
QAction *TResultsControl::AddMenuItem(QObject *AOwner, const QString &ACaption, const std::function<void()> &AProc) {
  auto *action = new QAction(ACaption, AOwner);
  QObject::connect(action, &QAction::triggered, action, [AProc] { AProc(); });
  fMenuItems.emplace_back(action);
  return action;
}

void TResultsControl::RowSelected(TqvTableGrid &AGrid) {
  if (!OnClickCallbackProc)
    return;
  // The field names are expected one row below the first configured heading row. If that is row 1,
  // row 2 is searched, and the grid needs at least 3 fixed rows.
  const int headingRow = AGrid.FirstConfiguredHeadingRow() + 1;
  if (headingRow >= AGrid.FixedRows())
    return;
  int typeCodeCol = -1;
  int seqCol = -1;
  for (int col = 0; col < AGrid.ColCount(); ++col) {
    const QString heading = AGrid.GetCellAsString(col, headingRow);
    if (heading.compare(ResultsControlTypeCodeHeading, Qt::CaseInsensitive) == 0)
      typeCodeCol = col;
    else if (heading.compare(ResultsControlSequenceHeading, Qt::CaseInsensitive) == 0)
      seqCol = col;
  }
  // A table that does not name both columns has no element to report.
  if (typeCodeCol < 0 || seqCol < 0)
    return;
  // A cell that holds no whole number raises ETabulon here, and the callback is not called.
  const int typeCode = ResultsControlCellInteger(AGrid, typeCodeCol, AGrid.Row());
  const int seqNum = ResultsControlCellInteger(AGrid, seqCol, AGrid.Row());
  OnClickCallbackProc(typeCode, seqNum);
}

// Applies to values written from now on and to tables made later; real values already in the cells
// were turned into text when they were written.
void TResultsControl::SetDecimalPlaces(int AValue) {
  fDecimalPlaces = AValue;
  for (TResultDefinition *definition : FTableGridDefinitions)
    if (definition->Grid())
      definition->Grid()->DecimalPlaces = AValue;
}

TResultDefinition *TResultsControl::ActiveGridDefinition() const {
  // With no tabs the current index is -1, which gives null, as does a tab without an entry in the
  // list.
  const int page = PageControl ? PageControl->currentIndex() : -1;
  return page >= 0 && page < static_cast<int>(FTableGridDefinitions.size()) ? FTableGridDefinitions[page] : nullptr;
}

TqvTableGrid *TResultsControl::ActiveGrid() const {
  const TResultDefinition *definition = ActiveGridDefinition();
  return definition ? definition->Grid() : nullptr;
}
