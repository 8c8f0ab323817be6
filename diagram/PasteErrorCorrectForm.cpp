#include "diagram/PasteErrorCorrectForm.h"

#include "components/FormStatePersist.h"
#include "components/ValidatedEdits.h"
#include "diagram/NetDiagWin.h"
#include "foundation/ElementNameDefaults.h"
#include "foundation/ElementTypes.h"
#include "foundation/MessageBoxes.h"
#include "foundation/MessageTable.h"
#include "network/Network.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"
#include "platform/tables/TextCollation.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <cmath>

namespace {

const QString DuplicateIdentifier = QStringLiteral("Duplicate Identifier");
const QString IdentifierOK = QStringLiteral("Identifier OK");

QPushButton *PasteFormButton(QWidget *owner, const char *name, const QString &caption) {
  auto *button = new QPushButton(caption, owner);
  button->setObjectName(QLatin1String(name));
  return button;
}

QLabel *PasteFormLabel(QWidget *owner, const char *name, const QString &text) {
  auto *label = new QLabel(text, owner);
  label->setObjectName(QLatin1String(name));
  label->setWordWrap(true);
  return label;
}

void SetUpNamesGrid(TqvGrid &grid) {
  grid.SetColCount(TPasteErrorCorrectForm::ColEntry + 1);
  grid.SetRowCount(2);
  grid.verticalHeader()->setDefaultSectionSize(17);
  grid.SetEditable(true);
  grid.SetSearchable(false);
  for (int col = 0; col <= TPasteErrorCorrectForm::ColEntry; ++col)
    grid.SetColInputFilter(col, col == TPasteErrorCorrectForm::ColNew ? ifNone : ifAll);
  grid.setColumnHidden(TPasteErrorCorrectForm::ColEntry, true);
}

} // namespace

TPasteNamesGrid::TPasteNamesGrid(QWidget *parent) : TqvGrid(parent) {}

bool TPasteNamesGrid::SelectCell(int ACol, int ARow) {
  if (OnSelectCell && !OnSelectCell(ACol, ARow))
    return false;
  return TqvGrid::SelectCell(ACol, ARow);
}

void TPasteNamesGrid::keyPressEvent(QKeyEvent *event) {
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && OnEnter)
    OnEnter();
  TqvGrid::keyPressEvent(event);
}

TNewIDInfo &TNewIDInfoColl::GetInfo(int32_t typecode, int32_t kindValue) {
  const int32_t kind = GetDefaultsSeqNo(typecode, kindValue);
  if (FLast && FLast->Typecode == typecode && FLast->Kind == kind)
    return *FLast;
  auto found = FItems.find({typecode, kind});
  if (found == FItems.end())
    found = FItems.emplace(std::pair{typecode, kind},
                           TNewIDInfo{typecode, kind, FStartNumber, GetDefaultElementName(typecode, kindValue)})
                .first;
  FLast = &found->second;
  return *FLast;
}

TPasteErrorGenerateNewIdentifiersForm::TPasteErrorGenerateNewIdentifiersForm(QWidget *owner) : QDialog(owner) {
  setObjectName(QStringLiteral("PasteErrorGenerateNewIdentifiersForm"));
  setWindowTitle(QStringLiteral("Generate New Idenitifiers"));
  setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  auto *panel = new QWidget(this);
  panel->setObjectName(QStringLiteral("Panel1"));
  panel->setAutoFillBackground(true);
  QPalette white = panel->palette();
  white.setColor(QPalette::Window, Qt::white);
  panel->setPalette(white);
  auto *texts = new QVBoxLayout(panel);
  texts->addWidget(PasteFormLabel(panel, "Label1", QStringLiteral("The new identifiers will be created using this format...")));
  QLabel *pattern = PasteFormLabel(panel, "Label2", QStringLiteral("<EEEE>-<U><NNNNN>"));
  pattern->setStyleSheet(QStringLiteral("color: teal"));
  pattern->setTextFormat(Qt::PlainText);
  texts->addWidget(pattern);
  texts->addWidget(PasteFormLabel(panel, "Label3", QStringLiteral("where;")));
  texts->addWidget(PasteFormLabel(panel, "Label4", QStringLiteral("EEEE = Element type abbreviation (e.g. Transformer = TX).")));
  texts->addWidget(PasteFormLabel(panel, "Label5", QStringLiteral("U = User character, defined below.")));
  texts->addWidget(
      PasteFormLabel(panel, "Label6", QStringLiteral("NNNNN = 5 digit number, starting from the value specified below.")));
  Ed_UserChar = new QLineEdit(QStringLiteral("$"), this);
  Ed_UserChar->setObjectName(QStringLiteral("Ed_UserChar"));
  Ed_UserChar->setMaxLength(1);
  Ed_StartNum = new TqvIntegerEdit(this);
  Ed_StartNum->setObjectName(QStringLiteral("Ed_StartNum"));
  Ed_StartNum->SetMinValue(0);
  Ed_StartNum->SetMaxValue(10000);
  Ed_StartNum->SetPrecision(0);
  Ed_StartNum->SetValue(0);
  But_OK = PasteFormButton(this, "But_OK", QStringLiteral("&OK"));
  But_OK->setDefault(true);
  But_Cancel = PasteFormButton(this, "But_Cancel", QStringLiteral("&Cancel"));
  connect(But_OK, &QPushButton::clicked, this, &QDialog::accept);
  connect(But_Cancel, &QPushButton::clicked, this, &QDialog::reject);

  auto *layout = new QVBoxLayout(this);
  layout->addWidget(panel);
  auto *fields = new QHBoxLayout;
  fields->addWidget(PasteFormLabel(this, "Label7", QStringLiteral("User Character:")));
  fields->addWidget(Ed_UserChar);
  fields->addWidget(PasteFormLabel(this, "Label8", QStringLiteral("Starting Number:")));
  fields->addWidget(Ed_StartNum);
  layout->addLayout(fields);
  auto *buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(But_OK);
  buttons->addWidget(But_Cancel);
  layout->addLayout(buttons);
  resize(335, 199);
}

TPasteErrorCorrectForm::TPasteErrorCorrectForm(QWidget *owner) : QDialog(owner) {
  setObjectName(QStringLiteral("PasteErrorCorrectForm"));
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  Panel1 = new QWidget(this);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  Panel1->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  ProgressBar1 = new QProgressBar(Panel1);
  ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
  ProgressBar1->setRange(0, 100);
  ProgressBar1->setFixedSize(254, 17);
  ProgressBar1->hide();
  But_GenNewID = PasteFormButton(Panel1, "But_GenNewID", QStringLiteral("Generate New Identifiers..."));
  Button_OK = PasteFormButton(Panel1, "Button_OK", QStringLiteral("OK"));
  Button_OK->setDefault(true);
  Button_Cancel = PasteFormButton(Panel1, "Button_Cancel", QStringLiteral("Cancel"));
  auto *bottom = new QHBoxLayout(Panel1);
  bottom->addWidget(But_GenNewID);
  bottom->addWidget(ProgressBar1);
  bottom->addStretch(1);
  bottom->addWidget(Button_OK);
  bottom->addWidget(Button_Cancel);

  PageControl1 = new QTabWidget(this);
  PageControl1->setObjectName(QStringLiteral("PageControl1"));
  const auto page = [this](const char *name, const char *panelName, QLabel *&label, TPasteNamesGrid *&grid,
                           const char *gridName) {
    auto *sheet = new QWidget(PageControl1);
    sheet->setObjectName(QLatin1String(name));
    label = PasteFormLabel(sheet, panelName, {});
    label->setMinimumHeight(33);
    label->setStyleSheet(QStringLiteral("color: maroon"));
    grid = new TPasteNamesGrid(sheet);
    grid->setObjectName(QLatin1String(gridName));
    SetUpNamesGrid(*grid);
    auto *layout = new QVBoxLayout(sheet);
    layout->addWidget(label);
    layout->addWidget(grid, 1);
    return sheet;
  };
  TabSheet1 = page("TabSheet1", "ErrorsPanel", ErrorsPanel, ErrorsGrid, "ErrorsGrid");
  TabSheet2 = page("TabSheet2", "WarningsPanel", WarningsPanel, WarningsGrid, "WarningsGrid");
  PageControl1->addTab(TabSheet1, QStringLiteral("Paste errors"));
  PageControl1->addTab(TabSheet2, QStringLiteral("Duplicate names"));

  ErrorsGrid->OnSelectCell = [this](int col, int row) { return ErrorsGridSelectCell(col, row); };
  WarningsGrid->OnSelectCell = [this](int col, int row) { return WarningsGridSelectCell(col, row); };
  ErrorsGrid->OnEnter = [this] { ErrorsGridKeyPress(); };
  WarningsGrid->OnEnter = [this] { WarningsGridKeyPress(); };
  connect(ErrorsGrid, &QTableWidget::cellChanged, this, [this](int row, int col) { ErrorsGridSetEditText(col, row + 1); });
  connect(WarningsGrid, &QTableWidget::cellChanged, this,
          [this](int row, int col) { WarningsGridSetEditText(col, row + 1); });
  connect(Button_OK, &QPushButton::clicked, this, [this] { Button_OKClick(); });
  connect(Button_Cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(But_GenNewID, &QPushButton::clicked, this, [this] { But_GenNewIDClick(); });

  auto *layout = new QVBoxLayout(this);
  layout->addWidget(PageControl1, 1);
  layout->addWidget(Panel1);
  resize(427, 266);
  FormStatePersist1 = new TFormStatePersist(this);
  FormStatePersist1->Loaded();
}

TPasteErrorCorrectForm::~TPasteErrorCorrectForm() = default;

void TPasteErrorCorrectForm::Setup(TNetDiagWin &window, TTable &elements, const TRenumberMap &map) {
  setWindowTitle(GetMessageText(2, 7000, 111));
  FWindow = &window;
  FElements = &elements;
  FMap = &map;
  FErrorsRow = FWarningsRow = 1;
  FEditing = true;
  for (TqvGrid *grid : {static_cast<TqvGrid *>(ErrorsGrid), static_cast<TqvGrid *>(WarningsGrid)}) {
    for (int col = ColKind; col <= ColStatus; ++col)
      grid->SetCellText(col, 0, GetMessageText(2, 7000, 106 + col));
    grid->SetRowCount(2);
  }
  for (size_t i = 0; i < map.size(); ++i) {
    if (map[i].Flags & rfBusbarNameExists)
      AddRow(*ErrorsGrid, int(i) + 1);
    else if (map[i].Flags & rfNameExists)
      AddRow(*WarningsGrid, int(i) + 1);
  }
  PageControl1->setCurrentWidget(TabSheet1);
  for (TqvGrid *grid : {static_cast<TqvGrid *>(ErrorsGrid), static_cast<TqvGrid *>(WarningsGrid)})
    grid->SetRowCount(grid->RowCount() - 1);
  FEditing = false;
  if (WarningsGrid->RowCount() <= 1)
    PageControl1->setTabVisible(PageControl1->indexOf(TabSheet2), false);
  else
    WarningsGrid->MoveTo(ColNew, 1);
  if (ErrorsGrid->RowCount() <= 1) {
    PageControl1->setTabVisible(PageControl1->indexOf(TabSheet1), false);
    PageControl1->setCurrentWidget(TabSheet2);
  } else {
    ErrorsGrid->MoveTo(ColNew, 1);
  }
  ErrorsPanel->setText(GetMessageText(2, 7000, 100));
  WarningsPanel->setText(GetMessageText(2, 7000, 101));
  Button_OK->setText(GetMessageText(2, 7000, 102));
  Button_Cancel->setText(GetMessageText(2, 7000, 103));
  PageControl1->setTabText(PageControl1->indexOf(TabSheet1), GetMessageText(2, 7000, 104));
  PageControl1->setTabText(PageControl1->indexOf(TabSheet2), GetMessageText(2, 7000, 105));
  for (TqvGrid *grid : {static_cast<TqvGrid *>(ErrorsGrid), static_cast<TqvGrid *>(WarningsGrid)})
    for (int col = ColKind; col <= ColStatus; ++col) {
      int width = 0;
      for (int row = 0; row < grid->RowCount(); ++row)
        width = std::max(width, grid->GetTextColWidth(grid->GetCellText(col, row)));
      grid->setColumnWidth(col, width + 12);
    }
}

void TPasteErrorCorrectForm::AddRow(TqvGrid &grid, int entry) {
  const TRenumberEntry &e = FMap->at(size_t(entry - 1));
  const TDrawElementRec *rec = FWindow->Network()->DrawRecords->FindElement(e.Typecode, e.NewSeqNo);
  const int row = grid.RowCount() - 1;
  if (rec) {
    grid.SetCellText(ColKind, row, ElementTypeName(e.Typecode, e.Typecode == tcTransformer ? rec->WindingCount : 0));
    grid.SetCellText(ColConnected, row, ConnectedTo(*rec));
    grid.SetCellText(ColPasted, row, rec->Name);
    grid.SetCellText(ColNew, row, rec->Name);
  }
  grid.SetCellText(ColStatus, row, DuplicateIdentifier);
  grid.SetCellInteger(ColEntry, row, entry);
  grid.SetRowCount(grid.RowCount() + 1);
}

QString TPasteErrorCorrectForm::ConnectedTo(const TDrawElementRec &rec) const {
  const TDrawRecordCollection &drawn = *FWindow->Network()->DrawRecords;
  const bool parented = rec.ParentTypecode > 0;
  const int32_t typecode = parented ? rec.ParentTypecode : tcBusbar;
  const TDrawElementRec *other =
      parented ? drawn.FindElement(rec.ParentTypecode, rec.ParentSeqNo) : drawn.FindElement(tcBusbar, rec.Busbar1);
  if (!other)
    return {};
  return ElementTypeName(typecode, 0) +
         (other->Name.isEmpty() ? QStringLiteral(" (Unnamed)") : QLatin1Char(' ') + other->Name);
}

TDrawElementRec *TPasteErrorCorrectForm::RecordOfRow(TqvGrid &grid, int row) const {
  const int entry = grid.GetCellInteger(ColEntry, row);
  if (entry < 1 || entry > int(FMap->size()))
    return nullptr;
  const TRenumberEntry &e = FMap->at(size_t(entry - 1));
  return FWindow->Network()->DrawRecords->FindElement(e.Typecode, e.NewSeqNo);
}

// Inside a grid identifiers are compared exactly; against the network without regard to case.
bool TPasteErrorCorrectForm::ValidateRow(TqvGrid &grid, int row) {
  const QString identifier = grid.GetCellText(ColNew, row);
  const auto status = [&](const QString &text, bool ok) {
    FEditing = true;
    grid.SetCellText(ColStatus, row, text);
    FEditing = false;
    return ok;
  };
  if (identifier.trimmed().isEmpty())
    return status({}, true);
  if (identifier == grid.GetCellText(ColPasted, row))
    return status(DuplicateIdentifier, false);
  for (int other = 1; other < grid.RowCount(); ++other)
    if (other != row && grid.GetCellText(ColNew, other) == identifier)
      return status(DuplicateIdentifier, false);
  const int entry = grid.GetCellInteger(ColEntry, row);
  if (entry >= 1 && entry <= int(FMap->size())) {
    const int32_t typecode = FMap->at(size_t(entry - 1)).Typecode;
    const TDrawRecordCollection &drawn = *FWindow->Network()->DrawRecords;
    for (int i = drawn.IndexOfFirstTypeCode(typecode); i >= 0 && i < drawn.Count() && drawn.GetItem(i)->Typecode == typecode;
         ++i)
      if (CompareTextNoCase(drawn.GetItem(i)->Name, identifier.trimmed()) == 0)
        return status(DuplicateIdentifier, false);
  }
  return status(IdentifierOK, true);
}

bool TPasteErrorCorrectForm::TrackedRowEmpty() {
  if (!ErrorsGrid->GetCellText(ColNew, FErrorsRow).trimmed().isEmpty())
    return false;
  BeepAndShowMessage(2, 7000, 39);
  return true;
}

bool TPasteErrorCorrectForm::ErrorsGridSelectCell(int col, int row) {
  if (col != ColNew)
    return false;
  if (FEditing || row == FErrorsRow)
    return true;
  if (FErrorsRow < ErrorsGrid->RowCount()) {
    if (TrackedRowEmpty())
      return false;
    ValidateRow(*ErrorsGrid, FErrorsRow);
  }
  FErrorsRow = row;
  return true;
}

bool TPasteErrorCorrectForm::WarningsGridSelectCell(int col, int row) {
  if (col != ColNew)
    return false;
  if (FEditing || row == FWarningsRow)
    return true;
  if (FWarningsRow < WarningsGrid->RowCount())
    ValidateRow(*WarningsGrid, FWarningsRow);
  FWarningsRow = row;
  return true;
}

void TPasteErrorCorrectForm::ErrorsGridKeyPress() {
  if (!TrackedRowEmpty())
    ValidateRow(*ErrorsGrid, FErrorsRow);
}

void TPasteErrorCorrectForm::WarningsGridKeyPress() { ValidateRow(*WarningsGrid, FWarningsRow); }

void TPasteErrorCorrectForm::ErrorsGridSetEditText(int col, int row) { EditedText(*ErrorsGrid, col, row); }

void TPasteErrorCorrectForm::WarningsGridSetEditText(int col, int row) { EditedText(*WarningsGrid, col, row); }

// An identifier longer than a name holds is cut to it, with a beep when typed, and checked as
// stored: generated identifiers cut alike then show as duplicates.
void TPasteErrorCorrectForm::EditedText(TqvGrid &grid, int col, int row) {
  if (FEditing || col != ColNew)
    return;
  const QString text = grid.GetCellText(ColNew, row);
  if (text.size() > IdentifierWidth) {
    if (!FGenerating)
      MessageBeep();
    FEditing = true;
    grid.SetCellText(ColNew, row, text.left(IdentifierWidth));
    FEditing = false;
  }
  if (!FGenerating)
    ValidateRow(grid, row);
}

void TPasteErrorCorrectForm::Button_OKClick() {
  bool stopped = false;
  if (PageControl1->isTabVisible(PageControl1->indexOf(TabSheet1))) {
    StartProgress(ErrorsGrid->RowCount());
    for (int row = 1; row < ErrorsGrid->RowCount() && !stopped; ++row) {
      const QString identifier = ErrorsGrid->GetCellText(ColNew, row);
      if (identifier.trimmed().isEmpty()) {
        BeepAndShowMessage(2, 7000, 39);
        stopped = true;
      } else if (!ValidateRow(*ErrorsGrid, row)) {
        FEditing = true;
        ErrorsGrid->MoveTo(ColNew, row);
        FEditing = false;
        FErrorsRow = row;
        int count = 0;
        ShowInfoMessage(FormatMessageText(2, 7000, 36, {identifier}, count));
        stopped = true;
      } else {
        StepProgress();
      }
    }
    EndProgress();
  }
  if (stopped) {
    setResult(0);
    PageControl1->setCurrentWidget(TabSheet1);
    ErrorsGrid->setFocus();
    return;
  }
  ApplyNames();
  accept();
}

void TPasteErrorCorrectForm::ApplyNames() {
  for (TqvGrid *grid : {static_cast<TqvGrid *>(ErrorsGrid), static_cast<TqvGrid *>(WarningsGrid)})
    for (int row = 1; row < grid->RowCount(); ++row) {
      const QString identifier = grid->GetCellText(ColNew, row);
      if (identifier != grid->GetCellText(ColPasted, row))
        ApplyName(identifier.trimmed(), grid->GetCellInteger(ColEntry, row));
    }
}

void TPasteErrorCorrectForm::ApplyName(const QString &identifier, int entry) {
  const TRenumberEntry &e = FMap->at(size_t(entry - 1));
  try {
    if (!FElements->Locate(QStringLiteral("TYPECODE;SEQNO;PHASE;RECTYPE"), {e.Typecode, e.NewSeqNo, 0, 0})) {
      ShowMessageTextArgs(2, 7000, 37, QString::number(e.Typecode), QString::number(e.NewSeqNo), QString());
      return;
    }
    FElements->Edit();
    FElements->FieldByName(QStringLiteral("ELEMENT_NAME")).SetAsString(identifier);
    FElements->Post();
    if (TDrawElementRec *rec = FWindow->Network()->DrawRecords->FindElement(e.Typecode, e.NewSeqNo))
      rec->Name = identifier.left(IdentifierWidth);
  } catch (const std::exception &ex) {
    if (FElements->State() != TDataSetState::dsBrowse)
      FElements->Cancel();
    ShowMessageTextArgs(2, 7000, 38, QString::number(e.Typecode), QString::number(e.NewSeqNo), MessageOf(ex));
  }
}

void TPasteErrorCorrectForm::But_GenNewIDClick() {
  TPasteErrorGenerateNewIdentifiersForm pattern(this);
  if (pattern.exec() != QDialog::Accepted)
    return;
  StartProgress(int(FMap->size()));
  const QString userChar = pattern.Ed_UserChar->text().trimmed();
  TNewIDInfoColl numbers(pattern.Ed_StartNum->Value());
  FGenerating = true;
  try {
    for (TqvGrid *grid : {static_cast<TqvGrid *>(ErrorsGrid), static_cast<TqvGrid *>(WarningsGrid)})
      for (int row = 1; row < grid->RowCount(); ++row) {
        if (const TDrawElementRec *rec = RecordOfRow(*grid, row)) {
          TNewIDInfo &info = numbers.GetInfo(rec->Typecode, rec->Subtype);
          grid->SetCellText(ColNew, row,
                            info.Abbreviation + userChar + QStringLiteral("%1").arg(info.Counter, 5, 10, QLatin1Char('0')));
          ++info.Counter;
        }
        StepProgress();
      }
    FGenerating = false;
    for (TqvGrid *grid : {static_cast<TqvGrid *>(ErrorsGrid), static_cast<TqvGrid *>(WarningsGrid)})
      for (int row = 1; row < grid->RowCount(); ++row)
        ValidateRow(*grid, row);
  } catch (...) {
    FGenerating = false;
    EndProgress();
    throw;
  }
  EndProgress();
}

void TPasteErrorCorrectForm::StartProgress(int total) {
  FProgressTotal = total;
  FProgressCount = 0;
  But_GenNewID->hide();
  ProgressBar1->setValue(0);
  ProgressBar1->show();
}

void TPasteErrorCorrectForm::StepProgress() {
  ++FProgressCount;
  const int position = FProgressTotal > 0 ? int(std::lround(100.0 * FProgressCount / FProgressTotal)) : 100;
  if (position > ProgressBar1->value())
    ProgressBar1->setValue(position);
}

void TPasteErrorCorrectForm::EndProgress() {
  ProgressBar1->hide();
  But_GenNewID->show();
}
