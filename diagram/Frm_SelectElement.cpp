/*
 * Lets the user choose network elements by ticking rows of a list that can be filtered. Setup has
 * to come before the form is shown; showing starts a timer whose first tick fills the grid. The
 * full list of candidates is built once into FList, and the filter only decides which entries get
 * a row, each row carrying its FList index in a hidden column. A tick finds its entry through that
 * index, passes the caller's removal or acceptance callback and changes FChosen, the set of chosen
 * elements. Changes take effect as they are made, so closing the form confirms nothing further.
 */
#include "diagram/Frm_SelectElement.h"

#include "components/FormStatePersist.h"
#include "components/qvGrid.h"
#include "components/qvLabels.h"
#include "diagram/Frm_SelectElementEnd.h"
#include "diagram/NetDiagWin.h"
#include "foundation/ElementTypes.h"
#include "foundation/KavroQuery.h"
#include "foundation/MessageBoxes.h"
#include "foundation/Utils.h"
#include "network/Network.h"
#include "network/core/ElementColl.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// MatchesFilter compares the cell with these same words, so a word changed only here would let
// every element pass. The first has to stay the one that means no filter, since the code uses
// index 0 for it.
const char *const SelectFilterCriteria[] = {"None", "Begins", "Contains", "Equals", "Not Equals"};
const char *const SelectFilterRows[] = {"Element Type", "Identifier", "Description", "Connected to"};
// Indexed by the column constants from ColKind to ColSelected, so the order must follow theirs.
// The hidden index column has no heading here.
const char *const SelectGridHeadings[] = {"Element Type", "Identifier", "Description", "Connected to", "Selected"};

// Which busbars the connected-to text names: both for two-ended kinds, the first for kinds
// on one busbar, none for the others.
int SelectConnectedBusbars(int32_t typeCode) {
  switch (typeCode) {
  case tcLine:
  case tcCable:
  case tcBusSection:
  case tcSeriesElement:
    return 2;
  case tcSwitch:
  case tcInductionMachine:
  case tcSynchronousMachine:
  case tcShunt:
  case tcProtectionDevice:
  case tcWindTurbineGenerator:
    return 1;
  default:
    return IsWinding(typeCode) ? 1 : 0;
  }
}

// Sorts by the numeric type code, not by the kind's displayed name. Names that differ only in
// case, such as T1 and t1, count as equal and fall through to the description and then to the
// sequence number, which keeps the order definite.
bool SelectListOrder(const TElemInfo &a, const TElemInfo &b) {
  if (a.Typecode != b.Typecode)
    return a.Typecode < b.Typecode;
  if (const int c = a.Name.compare(b.Name, Qt::CaseInsensitive))
    return c < 0;
  if (const int c = a.Description.compare(b.Description, Qt::CaseInsensitive))
    return c < 0;
  return a.SeqNo < b.SeqNo;
}

} // namespace

TFrm_SelectElement::TFrm_SelectElement(QWidget *owner) : QDialog(owner), FChosen(std::make_unique<TElementColl>(16)) {
  setObjectName(QStringLiteral("Frm_SelectElement"));
  setWindowTitle(QStringLiteral("Select Element"));
  setSizeGripEnabled(true);
  setMinimumSize(400, 300);
  resize(392, 318);

  auto *panel2 = new QWidget(this);
  panel2->setObjectName(QStringLiteral("Panel2"));
  panel2->setFixedHeight(154);
  Label1 = new QLabel(QStringLiteral("Filter..."), panel2);
  Label1->setObjectName(QStringLiteral("Label1"));
  // Creates Sg_Filter, which has to exist before the filter row's layout takes it below.
  BuildFilterGrid();
  But_FilterApply = new QPushButton(QStringLiteral("Apply &Filter"), panel2);
  But_FilterApply->setObjectName(QStringLiteral("But_FilterApply"));
  But_FilterRemove = new QPushButton(QStringLiteral("&Remove Filter"), panel2);
  But_FilterRemove->setObjectName(QStringLiteral("But_FilterRemove"));
  Chk_AutoLoadlist = new TqvCheckBox(panel2);
  Chk_AutoLoadlist->setObjectName(QStringLiteral("Chk_AutoLoadlist"));
  Chk_AutoLoadlist->SetText(QStringLiteral("Populate list with all elements when opening form."));
  auto *bevel = new QFrame(panel2);
  bevel->setObjectName(QStringLiteral("Bevel1"));
  bevel->setFrameShape(QFrame::HLine);
  auto *filterButtons = new QVBoxLayout;
  filterButtons->addWidget(But_FilterApply);
  filterButtons->addWidget(But_FilterRemove);
  filterButtons->addStretch();
  auto *filterRow = new QHBoxLayout;
  filterRow->addWidget(Sg_Filter, 1);
  filterRow->addLayout(filterButtons);
  auto *top = new QVBoxLayout(panel2);
  top->addWidget(Label1);
  top->addLayout(filterRow, 1);
  top->addWidget(Chk_AutoLoadlist);
  top->addWidget(bevel);
  Sg_Filter->setParent(panel2);

  BuildSelectionGrid();

  auto *panel1 = new QWidget(this);
  panel1->setObjectName(QStringLiteral("Panel1"));
  panel1->setFixedHeight(42);
  Lab_SelectedCount = new QLabel(panel1);
  Lab_SelectedCount->setObjectName(QStringLiteral("Lab_SelectedCount"));
  Lab_TotalCount = new QLabel(panel1);
  Lab_TotalCount->setObjectName(QStringLiteral("Lab_TotalCount"));
  ProgBar = new QProgressBar(panel1);
  ProgBar->setObjectName(QStringLiteral("ProgBar"));
  ProgBar->hide();
  But_Close = new QPushButton(QStringLiteral("&Close"), panel1);
  But_Close->setObjectName(QStringLiteral("But_Close"));
  // There is no cancel: each tick has already gone through the callbacks and into the chosen set.
  connect(But_Close, &QPushButton::clicked, this, &QDialog::accept);
  auto *bottom = new QHBoxLayout(panel1);
  bottom->addWidget(Lab_SelectedCount);
  bottom->addWidget(Lab_TotalCount);
  bottom->addWidget(ProgBar, 1);
  bottom->addStretch();
  bottom->addWidget(But_Close);

  auto *layout = new QVBoxLayout(this);
  layout->addWidget(panel2);
  layout->addWidget(Sg_Selection, 1);
  layout->addWidget(panel1);

  Timer1 = new QTimer(this);
  Timer1->setObjectName(QStringLiteral("Timer1"));
  // Timer1Timer stops the timer at its first tick, so this is a single delay of 50 ms after each
  // show rather than a repeating interval.
  Timer1->setInterval(50);
  connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
  connect(But_FilterApply, &QPushButton::clicked, this, [this] { But_FilterApplyClick(); });
  connect(But_FilterRemove, &QPushButton::clicked, this, [this] { But_FilterRemoveClick(); });
  connect(Sg_Selection, &TqvGrid::TickCellChange, this, [this](int col, int row) { Sg_SelectionTickCellChange(col, row); });

  FormStatePersist1 = new TFormStatePersist(this);
  // Both handlers have to be set before Loaded, and the check box they read and write has to exist
  // by then.
  FormStatePersist1->OnRestoreExtraData = [this](TFormStatePersist &sender) { FormStatePersist1RestoreExtraData(sender); };
  FormStatePersist1->OnSaveExtraData = [this](TFormStatePersist &sender) { FormStatePersist1SaveExtraData(sender); };
  FormStatePersist1->Loaded();
}

TFrm_SelectElement::~TFrm_SelectElement() = default;

void TFrm_SelectElement::BuildFilterGrid() {
  Sg_Filter = new TqvGrid(this);
  Sg_Filter->setObjectName(QStringLiteral("Sg_Filter"));
  Sg_Filter->SetColCount(3);
  // One heading row and the four filter rows, which is why the row texts below are taken at row -
  // 1.
  Sg_Filter->SetRowCount(5);
  Sg_Filter->SetFixedCols(1);
  Sg_Filter->verticalHeader()->setDefaultSectionSize(17);
  Sg_Filter->SetEditable(true);
  Sg_Filter->SetCellText(1, 0, QStringLiteral("Criteria"));
  Sg_Filter->SetCellText(2, 0, QStringLiteral("Selection"));
  for (int row = FilterKindRow; row <= FilterConnectedRow; ++row) {
    Sg_Filter->SetCellText(0, row, QLatin1String(SelectFilterRows[row - 1]));
    Sg_Filter->SetCellText(1, row, QLatin1String(SelectFilterCriteria[0]));
  }
  Sg_Filter->SetColInputFilter(0, ifAll);
  Sg_Filter->SetColInputFilter(1, ifComboBox);
  Sg_Filter->SetColInputFilter(2, ifNone);
  TqvGridComboBox *criteria = Sg_Filter->GetColComboBox(1);
  for (const char *criterion : SelectFilterCriteria)
    criteria->addItem(QLatin1String(criterion));
  // "None" needs no text, so choosing it clears the row's text.
  connect(criteria, &QComboBox::textActivated, this, [this](const QString &text) {
    // The row test keeps the heading row from being cleared when no filter row is current.
    if (text == QLatin1String(SelectFilterCriteria[0]) && Sg_Filter->Row() >= 1)
      Sg_Filter->SetCellText(2, Sg_Filter->Row(), QString());
  });
  Sg_Filter->setColumnWidth(0, ScaleToScreenDpi(75));
  Sg_Filter->setColumnWidth(1, ScaleToScreenDpi(100));
}

void TFrm_SelectElement::BuildSelectionGrid() {
  Sg_Selection = new TqvGrid(this);
  Sg_Selection->setObjectName(QStringLiteral("Sg_Selection"));
  Sg_Selection->SetColCount(6);
  // The heading and one blank row, the same minimum that FillSelectionGrid keeps.
  Sg_Selection->SetRowCount(2);
  Sg_Selection->verticalHeader()->setDefaultSectionSize(17);
  Sg_Selection->SetEditable(false);
  // The cells cannot be edited, but ticks still have to be changeable, since they are how elements
  // are chosen.
  Sg_Selection->SetAllowTickCellChange(true);
  for (int col = ColKind; col <= ColSelected; ++col) {
    Sg_Selection->SetCellText(col, 0, QLatin1String(SelectGridHeadings[col]));
    Sg_Selection->SetColInputFilter(col, ifAll);
  }
  Sg_Selection->SetColInputFilter(ColSelected, ifTick);
  Sg_Selection->SetColInputFilter(ColIndex, ifAll);
  Sg_Selection->hide();
}

// Takes everything the form works with. The initial elements are copied into the form's own set,
// while the window is kept by pointer and must outlive the form. A maxNumber of 0 means no limit.
void TFrm_SelectElement::Setup(TNetDiagWin *window, int maxNumber, bool chooseEnd, bool energisedOnly,
                               TSelectRemovalCallback removal, TSelectAcceptanceCallback acceptance,
                               const TElementColl &initial, const TElementKindSet &kinds) {
  FWindow = window;
  FMaxNumber = maxNumber;
  FChooseEnd = chooseEnd;
  FEnergisedOnly = energisedOnly;
  FRemoval = std::move(removal);
  FAcceptance = std::move(acceptance);
  FKinds = kinds;
  FChosen->Assign(initial);
  // With end choice on, OfferElement may store a branch-end code instead of the element's own type
  // code, so the set is told to expect such codes.
  FChosen->AlternateCodes = chooseEnd;
  // The text continues the count shown in front of it: with a maximum of 5 and 2 chosen, the
  // labels read "2" and "out of 5 elements have been selected."
  if (maxNumber == 0)
    Lab_TotalCount->setText(QStringLiteral("element(s) have been selected."));
  else if (maxNumber == 1)
    Lab_TotalCount->setText(QStringLiteral("out of 1 element have been selected."));
  else
    Lab_TotalCount->setText(QStringLiteral("out of %1 elements have been selected.").arg(maxNumber));
  ShowSelectedCount();
  // The grid and the counts stay hidden until Timer1Timer has filled them.
  Sg_Selection->hide();
  Lab_SelectedCount->hide();
  Lab_TotalCount->hide();
}

void TFrm_SelectElement::ShowSelectedCount() { Lab_SelectedCount->setText(QString::number(FChosen->Count())); }

void TFrm_SelectElement::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  FormShow();
}

void TFrm_SelectElement::resizeEvent(QResizeEvent *event) {
  QDialog::resizeEvent(event);
  FormResize();
}

// Only starts the timer, so that the show event returns before the possibly long build of the list
// begins.
void TFrm_SelectElement::FormShow() { Timer1->start(); }

void TFrm_SelectElement::FormResize() {
  Sg_Filter->StretchColumn(2);
  Sg_Selection->StretchColumn(ColDescription);
}

void TFrm_SelectElement::Timer1Timer() {
  // Stopped first, so that the fill runs once per show even when it takes longer than the
  // interval.
  Timer1->stop();
  // With the box checked, the elements that pass the filter are listed. Otherwise only those
  // already chosen are, and when there are none the list is not built at all until the user
  // applies or removes a filter.
  if (Chk_AutoLoadlist->isChecked())
    FillSelectionGrid(true);
  else if (FChosen->Count() == 0)
    SizeSelectionColumns(0, 0, 0);
  else
    FillSelectionGrid(false);
  Sg_Selection->show();
  Lab_SelectedCount->show();
  Lab_TotalCount->show();
  ProgBar->hide();
  Sg_Selection->setFocus();
}

// The kind, name and connected-to columns take the widest of their texts given and their
// headings; the tick column is 50 pixels, the index column hidden, the description the rest.
void TFrm_SelectElement::SizeSelectionColumns(int kindWidth, int nameWidth, int connectedWidth) {
  const auto heading = [this](int col) { return Sg_Selection->GetTextColWidth(QLatin1String(SelectGridHeadings[col])); };
  Sg_Selection->setColumnWidth(ColName, std::max(nameWidth, heading(ColName)));
  Sg_Selection->setColumnWidth(ColKind, std::max(kindWidth, heading(ColKind)));
  Sg_Selection->setColumnWidth(ColConnected, std::max(connectedWidth, heading(ColConnected)));
  Sg_Selection->setColumnWidth(ColSelected, ScaleToScreenDpi(50));
  Sg_Selection->setColumnWidth(ColIndex, 0);
  // Comes last, because the description takes the width that the other columns leave.
  Sg_Selection->StretchColumn(ColDescription);
}

void TFrm_SelectElement::BuildElementList() {
  // Later calls return here, so the list and its order stay fixed for the life of the form.
  if (FListBuilt || !FWindow)
    return;
  FList.clear();
  ProgBar->show();
  TNetwork &network = *FWindow->Network();
  const TDrawRecordCollection &drawn = *network.DrawRecords;
  // The de-energised areas are shown for the build only, also when it fails.
  const bool showGrey = FEnergisedOnly && !FWindow->IsolatedAreasShown();
  if (showGrey)
    FWindow->ToggleIsolatedAreas();
  struct TGreyRestore {
    TNetDiagWin *Window;
    bool Restore;
    // Runs on each way out of the function, including an exception, and toggles back only if the
    // function itself toggled before.
    ~TGreyRestore() {
      if (Restore)
        Window->ToggleIsolatedAreas();
    }
  } greyRestore{FWindow, showGrey};
  TQuery_ED query(FWindow->NetworkID(), FWindow->DataStateID(), true);
  // The names go into grid cells and are compared with the filter text, where an added ampersand
  // would be in the way.
  query.SetPrefixAmpersandInElementName(false);
  const auto busbarName = [&](int32_t seqNo) {
    const TDrawElementRec *bar = drawn.FindElement(tcBusbar, seqNo);
    // A busbar that is not among the drawn elements gives an empty name, so a line with only its
    // first busbar found reads "A, ".
    return bar ? bar->Name : QString();
  };
  ProgBar->setRange(0, drawn.Count());
  for (int i = 0; i < drawn.Count(); ++i) {
    ProgBar->setValue(i + 1);
    const TDrawElementRec &rec = *drawn.GetItem(i);
    if (!KindSetHas(FKinds, rec.Typecode))
      continue;
    if (FEnergisedOnly) {
      const TElementHeaderRec *header = FWindow->Headers().FindElement(rec.Typecode, rec.SeqNo);
      // Only a header that is found and greyed out excludes the element; one without a header
      // stays in the list.
      if (header && (header->DisplayFlags & dfGreyedOut))
        continue;
    }
    // Positions the query on the element; the name, description and kind read below belong to it.
    query.LocateElement(rec.Typecode, rec.SeqNo);
    TElemInfo info;
    info.Name = query.ElementName();
    info.Description = query.Description();
    info.KindName = query.TypecodeAsString();
    info.Typecode = rec.Typecode;
    info.SeqNo = rec.SeqNo;
    const int busbars = SelectConnectedBusbars(rec.Typecode);
    if (busbars == 2)
      info.ConnectedTo = busbarName(rec.Busbar1) + QStringLiteral(", ") + busbarName(rec.Busbar2);
    else if (busbars == 1)
      info.ConnectedTo = busbarName(rec.Busbar1);
    FList.push_back(std::move(info));
  }
  // The hidden column of the grid stores positions in this list, so it must not be reordered once
  // rows have been filled.
  std::sort(FList.begin(), FList.end(), SelectListOrder);
  // Set only after the list is complete: if the build fails earlier, the next call clears the list
  // and starts again.
  FListBuilt = true;
  // The widths are measured over the whole list rather than the rows shown, so that the columns
  // keep their size when the filter changes.
  int kindWidth = 0, nameWidth = 0, connectedWidth = 0;
  ProgBar->setRange(0, int(FList.size()));
  for (size_t i = 0; i < FList.size(); ++i) {
    ProgBar->setValue(int(i) + 1);
    kindWidth = std::max(kindWidth, Sg_Selection->GetTextColWidth(FList[i].KindName));
    nameWidth = std::max(nameWidth, Sg_Selection->GetTextColWidth(FList[i].Name));
    connectedWidth = std::max(connectedWidth, Sg_Selection->GetTextColWidth(FList[i].ConnectedTo));
  }
  SizeSelectionColumns(kindWidth, nameWidth, connectedWidth);
  ProgBar->hide();
}

// Both texts are compared in upper case, so "Begins" with "bus" matches "Busbar 1". With no text
// entered, "Begins" and "Contains" pass everything, "Equals" passes only empty texts and "Not
// Equals" only texts that are not empty. "None" reaches the end and passes.
bool TFrm_SelectElement::MatchesFilter(int filterRow, const QString &text) const {
  const QString criterion = Sg_Filter->GetCellText(1, filterRow);
  const QString wanted = Sg_Filter->GetCellText(2, filterRow).toUpper();
  const QString upper = text.toUpper();
  if (criterion == QLatin1String("Begins"))
    return upper.startsWith(wanted);
  if (criterion == QLatin1String("Contains"))
    return upper.contains(wanted);
  if (criterion == QLatin1String("Equals"))
    return upper == wanted;
  if (criterion == QLatin1String("Not Equals"))
    return upper != wanted;
  return true;
}

// All four rows have to match. The kind is compared by its displayed name, not by its type code.
bool TFrm_SelectElement::PassesFilter(const TElemInfo &entry) const {
  return MatchesFilter(FilterNameRow, entry.Name) && MatchesFilter(FilterDescriptionRow, entry.Description) &&
         MatchesFilter(FilterConnectedRow, entry.ConnectedTo) && MatchesFilter(FilterKindRow, entry.KindName);
}

void TFrm_SelectElement::FillSelectionGrid(bool filterOn) {
  BuildElementList();
  std::vector<int> shown;
  for (size_t i = 0; i < FList.size(); ++i) {
    const TElemInfo &entry = FList[i];
    // Chosen elements get a row whatever the filter says, so that they can always be seen and
    // unticked. With filterOn false they are the only rows.
    if (FChosen->Contains(entry.Typecode, entry.SeqNo) || (filterOn && PassesFilter(entry)))
      shown.push_back(int(i));
  }
  // The heading plus one row per entry, but at least 2: three entries give 4 rows, none gives 2
  // with the second left blank.
  Sg_Selection->SetRowCount(std::max<int>(2, int(shown.size()) + 1));
  Sg_Selection->ClearAllRows();
  for (size_t r = 0; r < shown.size(); ++r) {
    const TElemInfo &entry = FList[size_t(shown[r])];
    const int row = int(r) + 1;
    Sg_Selection->SetCellText(ColName, row, entry.Name);
    Sg_Selection->SetCellText(ColDescription, row, entry.Description);
    Sg_Selection->SetCellText(ColKind, row, entry.KindName);
    Sg_Selection->SetCellText(ColConnected, row, entry.ConnectedTo);
    Sg_Selection->SetCellTicked(ColSelected, row, FChosen->Contains(entry.Typecode, entry.SeqNo));
    // Ties the row to its entry, since row numbers change with each filter while positions in
    // FList do not.
    Sg_Selection->SetCellInteger(ColIndex, row, shown[r]);
  }
  // With nothing to show, the grid is disabled so that the blank row cannot be ticked.
  Sg_Selection->SetGridEnabled(!shown.empty());
}

void TFrm_SelectElement::But_FilterApplyClick() { FillSelectionGrid(true); }

// Refills with every criterion at "None", so the whole list appears, also when the box for loading
// it on opening is not checked.
void TFrm_SelectElement::But_FilterRemoveClick() {
  for (int row = FilterKindRow; row <= FilterConnectedRow; ++row) {
    Sg_Filter->SetCellText(1, row, QLatin1String(SelectFilterCriteria[0]));
    Sg_Filter->SetCellText(2, row, QString());
  }
  FillSelectionGrid(true);
}

// Gives -1 for a row without a valid index, such as the blank row, whose empty text does not
// convert to a number. Callers have to test for it before indexing FList.
int TFrm_SelectElement::EntryOfRow(int row) const {
  bool ok = false;
  const int index = Sg_Selection->GetCellText(ColIndex, row).toInt(&ok);
  return ok && index >= 0 && index < int(FList.size()) ? index : -1;
}

void TFrm_SelectElement::Sg_SelectionTickCellChange(int col, int row) {
  if (col != ColSelected)
    return;
  const int index = EntryOfRow(row);
  if (index < 0)
    return;
  const TElemInfo &entry = FList[size_t(index)];
  const bool ticked = Sg_Selection->GetCellTicked(ColSelected, row);
  const int chosen = FChosen->Count();
  // The limit only matters when a tick is added to a full set. With a maximum of 3 and 3 chosen,
  // unticking still comes in here, while a fourth tick goes to the branches below.
  if (FMaxNumber <= 0 || !ticked || chosen != FMaxNumber) {
    // An element already in the set is being removed. The pair is copied before the deletion, and
    // the callback gets the stored code, which may be that of a branch end.
    if (const int at = FChosen->IndexOf(entry.Typecode, entry.SeqNo); at >= 0) {
      const TElementPair pair = FChosen->GetItem(at);
      if (FRemoval)
        FRemoval(pair.Typecode, pair.SeqNo);
      FChosen->DeleteAt(at);
    } else {
      bool accepted = true;
      OfferElement(entry.Typecode, entry.SeqNo, accepted, true);
      // Takes the tick away again when the caller refuses the element, so that the grid agrees
      // with the set.
      Sg_Selection->SetCellTicked(ColSelected, row, accepted);
    }
  } else if (FMaxNumber == 1) {
    FinishSingleChoice(row);
  } else {
    // The set is left unchanged, so the new tick has to be undone before the message appears.
    Sg_Selection->SetCellTicked(ColSelected, row, false);
    ShowInfoMessage(QStringLiteral("You have already selected the maximum number of items. Please deselect an item "
                                   "before selecting another."));
  }
  ShowSelectedCount();
}

// A second element ticked while one is chosen replaces it once the caller accepts it. The
// earlier element leaves the set by its pair, so that a filter hiding its row cannot leave two
// elements chosen; its row, when shown, loses its tick.
void TFrm_SelectElement::FinishSingleChoice(int row) {
  const TElemInfo &entry = FList[size_t(EntryOfRow(row))];
  // Copied before the new element is offered, because OfferElement adds it to the same set and the
  // removal below must not take it out again.
  std::vector<TElementPair> earlier;
  for (int i = 0; i < FChosen->Count(); ++i)
    earlier.push_back(FChosen->GetItem(i));
  bool accepted = true;
  OfferElement(entry.Typecode, entry.SeqNo, accepted, true);
  if (!accepted) {
    Sg_Selection->SetCellTicked(ColSelected, row, false);
    // The earlier element never left the set, so it is offered again with add false: the caller
    // hears of it once more, nothing is stored twice, and the answer is not used.
    if (!earlier.empty()) {
      bool again = true;
      OfferElement(earlier.front().Typecode, earlier.front().SeqNo, again, false);
    }
    return;
  }
  for (const TElementPair &pair : earlier)
    FChosen->Remove(pair.Typecode, pair.SeqNo);
  for (int r = 1; r < Sg_Selection->RowCount(); ++r) {
    const int index = EntryOfRow(r);
    // Skips the new row and rows without an entry, and unticks only those whose element is no
    // longer in the set.
    if (r != row && index >= 0 && Sg_Selection->GetCellTicked(ColSelected, r) &&
        !FChosen->Contains(FList[size_t(index)].Typecode, FList[size_t(index)].SeqNo))
      Sg_Selection->SetCellTicked(ColSelected, r, false);
  }
}

// Settles the code to use and asks the caller. For an element with branch ends, when ends are to
// be chosen, the user picks one first and its code replaces the type code. Without an acceptance
// callback every element is accepted. With add false the callback is informed but the set does not
// change.
void TFrm_SelectElement::OfferElement(int32_t typeCode, int32_t seqNo, bool &accepted, bool add) {
  int32_t code = typeCode;
  if (FChooseEnd && HasBranchEnds(typeCode) && FWindow) {
    TFrm_SelectElementEnd ends(this);
    ends.Setup(FWindow->NetworkID(), FWindow->DataStateID(), typeCode, seqNo);
    ends.exec();
    code = ends.GetBranchEndCode();
  }
  accepted = true;
  if (FAcceptance)
    FAcceptance(code, seqNo, accepted);
  // Stores the code after the choice of an end, the same one the callback was given.
  if (add && accepted)
    FChosen->Add(code, seqNo);
}

void TFrm_SelectElement::FormStatePersist1RestoreExtraData(TFormStatePersist &sender) {
  // Unchecked when no value has been stored yet. The key must stay the same as the one used for
  // saving below.
  Chk_AutoLoadlist->setChecked(sender.ReadValue(QStringLiteral("AutoLoadlist"), false));
}

void TFrm_SelectElement::FormStatePersist1SaveExtraData(TFormStatePersist &sender) {
  sender.WriteValue(QStringLiteral("AutoLoadlist"), Chk_AutoLoadlist->isChecked());
}
