#include "companions/tallyon/FrmTallyon.h"

#include "companions/tallyon/Tallyon.h"
#include "components/FormStatePersist.h"
#include "components/foundation/qvPanels.h"
#include "components/qvLabels.h"
#include "foundation/KavroInfo.h"
#include "foundation/MessageBoxes.h"
#include "foundation/NetLibrary.h"
#include "foundation/Utils.h"
#include "library/core/LibraryTables.h"
#include "office/MSApp.h"
#include "office/qvTableGrid.h"
#include "platform/tables/Field.h"
#include "platform/tables/Query.h"
#include "platform/tables/TableNames.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

enum TKeyColumn { kcName, kcDescription, kcType, kcLatestVersion, kcInUse, kcVersionsUsed, kcDeleted, KeyColumnCount };

// Left, vertically centred and word-wrapped; centred.
constexpr int LeftWrapped = DT_LEFT | DT_VCENTER | DT_WORDBREAK;
constexpr int Centred = DT_CENTER | DT_VCENTER | DT_WORDBREAK;

struct TKeyColumnLayout {
  const char *Heading;
  int Width;
  bool Stretch;
  int Flags;
};
constexpr TKeyColumnLayout KeyColumns[KeyColumnCount] = {
    {"Name", 100, false, LeftWrapped},         {"Description", 150, true, LeftWrapped},
    {"Type of Key", 150, false, LeftWrapped},  {"Latest Version", 45, false, Centred},
    {"In Use", 39, false, Centred},            {"Versions Being Used", 64, false, Centred},
    {"Deleted", 45, false, Centred},
};

constexpr int TimerDelayMs = 100;

// The persisted colours: value name, where it lives.
struct TColourValue {
  const char *Name;
  TColor TKeyUsageColours::*Colour;
};
constexpr TColourValue ColourValues[] = {
    {"EvenRowColour", &TKeyUsageColours::EvenRow},
    {"KeyDeletedColour", &TKeyUsageColours::KeyDeleted},
    {"KeyNotUsedColour", &TKeyUsageColours::KeyNotUsed},
    {"KeyUsedColour", &TKeyUsageColours::KeyUsed},
};

QString YesNo(bool AValue) { return AValue ? QStringLiteral("Yes") : QStringLiteral("No"); }

QToolButton *ToolButton(QToolBar *ABar, const char *AName, const QString &AHint, QStyle::StandardPixmap AIcon) {
  auto *button = new QToolButton(ABar);
  button->setObjectName(QLatin1String(AName));
  button->setToolTip(AHint);
  button->setIcon(ABar->style()->standardIcon(AIcon));
  ABar->addWidget(button);
  return button;
}

} // namespace

// --- The colour options ---

TFrm_KeyUsageOptions::TFrm_KeyUsageOptions(QWidget *AOwner) : QDialog(AOwner, Qt::Tool) {
  setObjectName(QStringLiteral("Frm_KeyUsageOptions"));
  setWindowTitle(QStringLiteral("Highlighting Options"));
  auto *group = new QGroupBox(QStringLiteral("Table Colours"), this);
  group->setObjectName(QStringLiteral("GroupBox1"));
  auto *rows = new QGridLayout(group);
  const auto panel = [&](const char *AName, const QString &ACaption) {
    auto *colour = new TzrSelectColourPanel(group);
    colour->setObjectName(QLatin1String(AName));
    const int row = rows->rowCount();
    rows->addWidget(new QLabel(ACaption, group), row, 0);
    rows->addWidget(colour, row, 1);
    return colour;
  };
  Col_EvenRow = panel("Col_EvenRow", QStringLiteral("Even Row:"));
  Col_KeyUsed = panel("Col_KeyUsed", QStringLiteral("Used Key:"));
  Col_KeyNotUsed = panel("Col_KeyNotUsed", QStringLiteral("Unused Key:"));
  Col_KeyDeleted = panel("Col_KeyDeleted", QStringLiteral("Deleted Key:"));
  But_OK = new QPushButton(QStringLiteral("OK"), this);
  But_OK->setObjectName(QStringLiteral("But_OK"));
  But_OK->setDefault(true);
  But_Cancel = new QPushButton(QStringLiteral("Cancel"), this);
  But_Cancel->setObjectName(QStringLiteral("But_Cancel"));
  connect(But_OK, &QPushButton::clicked, this, &QDialog::accept);
  connect(But_Cancel, &QPushButton::clicked, this, &QDialog::reject);
  auto *buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(But_OK);
  buttons->addWidget(But_Cancel);
  auto *layout = new QVBoxLayout(this);
  layout->addWidget(group);
  layout->addLayout(buttons);
}

void TFrm_KeyUsageOptions::SetColours(const TKeyUsageColours &AColours) {
  Col_EvenRow->SetColour(AColours.EvenRow);
  Col_KeyUsed->SetColour(AColours.KeyUsed);
  Col_KeyNotUsed->SetColour(AColours.KeyNotUsed);
  Col_KeyDeleted->SetColour(AColours.KeyDeleted);
}

TKeyUsageColours TFrm_KeyUsageOptions::Colours() const {
  return {Col_EvenRow->Colour(), Col_KeyUsed->Colour(), Col_KeyNotUsed->Colour(), Col_KeyDeleted->Colour()};
}

// --- The window ---

TFrm_Tallyon::TFrm_Tallyon(QWidget *AOwner) : QDialog(AOwner) {
  setObjectName(QStringLiteral("Frm_Tallyon"));
  setWindowTitle(QStringLiteral("Tallyon Summary"));
  setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  setAttribute(Qt::WA_DeleteOnClose, false);
  // Wide enough for every column of the table at its width.
  resize(660, 460);
  setMinimumSize(520, 300);

  auto *top = new QWidget(this);
  top->setObjectName(QStringLiteral("Pan_Top"));
  auto *topGrid = new QGridLayout(top);
  Lab_DB = new TqvEllipsisLabel(top);
  Lab_DB->setObjectName(QStringLiteral("Lab_DB"));
  Lab_DB->setStyleSheet(QStringLiteral("color: blue"));
  Combo_NetName = new QComboBox(top);
  Combo_NetName->setObjectName(QStringLiteral("Combo_NetName"));
  Combo_LibName = new QComboBox(top);
  Combo_LibName->setObjectName(QStringLiteral("Combo_LibName"));
  const std::pair<const char *, QWidget *> topRows[] = {
      {"Database Name:", Lab_DB}, {"Network Name:", Combo_NetName}, {"Library Name:", Combo_LibName}};
  for (const auto &[caption, control] : topRows) {
    const int row = topGrid->rowCount();
    topGrid->addWidget(new QLabel(QLatin1String(caption), top), row, 0);
    topGrid->addWidget(control, row, 1);
  }
  topGrid->setColumnStretch(1, 1);

  auto *toolBar = new QToolBar(this);
  toolBar->setObjectName(QStringLiteral("ToolBar1"));
  But_Options = ToolButton(toolBar, "But_Options", QStringLiteral("Options"), QStyle::SP_FileDialogDetailedView);
  toolBar->addSeparator();
  But_Word = ToolButton(toolBar, "But_Word", QStringLiteral("Publish Table to Word"), QStyle::SP_FileIcon);
  But_SaveAs = ToolButton(toolBar, "But_SaveAs", QStringLiteral("Save Table As..."), QStyle::SP_DialogSaveButton);

  Pan_Grid = new QWidget(this);
  Pan_Grid->setObjectName(QStringLiteral("Pan_Grid"));
  auto *gridLayout = new QVBoxLayout(Pan_Grid);
  gridLayout->setContentsMargins(0, 0, 0, 0);

  ProgressBar = new QProgressBar(this);
  ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
  ProgressBar->hide();
  Check_Unused = new QCheckBox(QStringLiteral("Hide Unused Keys"), this);
  Check_Unused->setObjectName(QStringLiteral("Check_Unused"));
  But_Delete = new QPushButton(QStringLiteral("Delete Unused Keys"), this);
  But_Delete->setObjectName(QStringLiteral("But_Delete"));
  But_Delete->hide();
  But_Delete->setEnabled(false);
  But_Close = new QPushButton(QStringLiteral("Close"), this);
  But_Close->setObjectName(QStringLiteral("But_Close"));
  auto *bottom = new QHBoxLayout;
  bottom->addWidget(Check_Unused);
  bottom->addWidget(ProgressBar, 1);
  bottom->addStretch(0);
  bottom->addWidget(But_Delete);
  bottom->addWidget(But_Close);

  auto *layout = new QVBoxLayout(this);
  layout->addWidget(top);
  layout->addWidget(toolBar);
  layout->addWidget(Pan_Grid, 1);
  layout->addLayout(bottom);

  Timer1 = new QTimer(this);
  Timer1->setObjectName(QStringLiteral("Timer1"));
  Timer1->setInterval(TimerDelayMs);
  Timer1->setSingleShot(true);

  connect(Combo_NetName, &QComboBox::activated, this, [this] { Combo_NetNameChange(); });
  connect(Combo_LibName, &QComboBox::activated, this, [this] { Combo_LibNameChange(); });
  connect(Check_Unused, &QCheckBox::clicked, this, [this] { Check_UnusedClick(); });
  connect(But_Options, &QToolButton::clicked, this, [this] { But_OptionsClick(); });
  connect(But_Word, &QToolButton::clicked, this, [this] { But_WordClick(); });
  connect(But_SaveAs, &QToolButton::clicked, this, [this] { But_SaveAsClick(); });
  connect(But_Delete, &QPushButton::clicked, this, [this] { But_DeleteClick(); });
  connect(But_Close, &QPushButton::clicked, this, &QDialog::close);
  connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });

  FPersist = new TFormStatePersist(this);
  FPersist->AutoCenterInOwner = false;
  FPersist->OnRestoreExtraData = [this](TFormStatePersist &ASender) {
    for (const TColourValue &value : ColourValues)
      FColours.*value.Colour = ASender.ReadValue(QLatin1String(value.Name), int(FColours.*value.Colour));
  };
  FPersist->OnSaveExtraData = [this](TFormStatePersist &ASender) {
    for (const TColourValue &value : ColourValues)
      ASender.WriteValue(QLatin1String(value.Name), int(FColours.*value.Colour));
  };
  FPersist->Loaded();

  FTallyon = std::make_unique<TTallyon>(ProgressBar);
  CreateGrid();
  But_Word->setEnabled(WordIsInstalled());
}

TFrm_Tallyon::~TFrm_Tallyon() = default;

void TFrm_Tallyon::CreateGrid() {
  TqvTableGridConfig config(KeyColumnCount, 1, kcName, clBtnFace);
  for (int col = 0; col < KeyColumnCount; ++col) {
    const TKeyColumnLayout &column = KeyColumns[col];
    config.HeadingCellInfo(col, 0).Text = QLatin1String(column.Heading);
    config.HeadingCellInfo(col, 0).FormatFlags = column.Flags;
    config.ColumnInfo(col).Width = column.Width;
    config.ColumnInfo(col).Stretch = column.Stretch;
    config.ColumnInfo(col).FormatFlags = column.Flags;
  }
  config.HeadingRowInfo(0).Height = 30;
  config.Title.Visible = true;
  config.Title.Text = QStringLiteral("Library Key Details");
  config.Title.FontStyle = 0;
  config.EvenRowColour = FColours.EvenRow;
  delete FGrid;
  FGrid = new TqvTableGrid(Pan_Grid, config);
  FGrid->setObjectName(QStringLiteral("Grid"));
  Pan_Grid->layout()->addWidget(FGrid);
  FGrid->ProgressBar = ProgressBar;
  FGrid->SetWordTemplate(TKavroInfo(false).TemplateFolder() + QStringLiteral("Tallyon.dotx"));
  FGrid->SetNumberOfRows(1);
}

void TFrm_Tallyon::SetShowDelete(bool AShow) { But_Delete->setVisible(AShow); }

void TFrm_Tallyon::SetDatabase(const QString &APath, const QString &AName) {
  const QString path = AddTrailingBackslash(APath);
  if (!QDir(path).exists()) {
    ShowInfoMessage(QStringLiteral("Database path does not exist: ") + path);
    return;
  }
  fDatabasePath = path;
  fDatabaseName = AName;
  Lab_DB->SetCaption(Database());
  // A database the window cannot read is said so; the window stays, with no network to choose.
  try {
    FillNetworks();
  } catch (const std::exception &e) {
    ShowErrorMessage(MessageOf(e));
  }
}

void TFrm_Tallyon::FillNetworks() {
  Combo_NetName->clear();
  NetworkIdMap.clear();
  NetworkLibraryMap.clear();
  TQuery networks(fDatabasePath);
  networks.SetSQL(QStringList{QStringLiteral("SELECT NAME, NETID, LIBRARY_1, LIBRARY_2"),
                              QStringLiteral("FROM ") + SqlIdentifier(fDatabaseName + QStringLiteral("_NT")),
                              QStringLiteral("WHERE RECTYPE = 1"), QStringLiteral("ORDER BY NAME")});
  networks.Open();
  for (networks.First(); !networks.Eof(); networks.Next()) {
    const QString name = networks.FieldByName(QStringLiteral("NAME")).AsString();
    Combo_NetName->addItem(name);
    NetworkIdMap.insert(name, networks.FieldByName(QStringLiteral("NETID")).AsInteger());
    NetworkLibraryMap.insert(name, {networks.FieldByName(QStringLiteral("LIBRARY_1")).AsString().trimmed(),
                                    networks.FieldByName(QStringLiteral("LIBRARY_2")).AsString().trimmed()});
  }
  Combo_NetName->setCurrentIndex(Combo_NetName->count() > 0 ? 0 : -1);
}

void TFrm_Tallyon::SetNetwork(int ANetID) {
  Combo_NetName->setCurrentIndex(Combo_NetName->count() > 0 ? 0 : -1);
  if (ANetID > 0)
    for (int i = 0; i < Combo_NetName->count(); ++i)
      if (NetworkIdMap.value(Combo_NetName->itemText(i)) == ANetID) {
        Combo_NetName->setCurrentIndex(i);
        break;
      }
  if (isVisible())
    Combo_NetNameChange();
}

void TFrm_Tallyon::Timer1Timer() {
  Timer1->stop();
  Combo_NetNameChange();
}

void TFrm_Tallyon::Combo_NetNameChange() {
  Combo_LibName->clear();
  if (Combo_NetName->count() == 0 || Combo_NetName->currentIndex() < 0)
    return;
  const QPair<QString, QString> entries = NetworkLibraryMap.value(Combo_NetName->currentText());
  // Each item carries which of the network's entries it is, which the scan reads its folder from.
  for (const auto &[entry, number] : {std::pair{entries.first, 1}, std::pair{entries.second, 2}})
    if (!entry.isEmpty())
      Combo_LibName->addItem(LibraryFilePart(WithoutMarkerFolder(entry, fDatabasePath)), number);
  if (Combo_LibName->count() == 0)
    return;
  Combo_LibName->setCurrentIndex(0);
  Combo_LibNameChange();
}

void TFrm_Tallyon::Combo_LibNameChange() { RunScan(NetworkIdMap.value(Combo_NetName->currentText())); }

QString TFrm_Tallyon::SelectedLibraryEntry() const {
  const QPair<QString, QString> entries = NetworkLibraryMap.value(Combo_NetName->currentText());
  return Combo_LibName->currentData().toInt() == 2 ? entries.second : entries.first;
}

void TFrm_Tallyon::RunScan(int ANetworkId) {
  ClearTable();
  const QString entry = WithoutMarkerFolder(SelectedLibraryEntry(), fDatabasePath);
  QString folder = LibraryPathPart(entry);
  // A library stored by name alone lies beside the database.
  if (folder.isEmpty())
    folder = fDatabasePath;
  try {
    FTallyon->Execute(folder, LibraryFilePart(entry), fDatabasePath, fDatabaseName, ANetworkId);
  } catch (const std::exception &e) {
    ShowErrorMessage(MessageOf(e));
  }
  FillTable();
}

void TFrm_Tallyon::ClearTable() {
  FGrid->Clear();
  FGrid->SetNumberOfRows(1);
  But_Delete->setEnabled(false);
}

void TFrm_Tallyon::FillTable() {
  if (FGrid->Config().EvenRowColour != FColours.EvenRow)
    CreateGrid();
  std::vector<const TLibraryKey *> shown;
  for (const auto &key : FTallyon->LibraryKeys()) {
    if ((key->Deleted && !ShowDeleted) || key->Id == LibraryHeaderKeyId || (!key->InUse && HideUnused))
      continue;
    shown.push_back(key.get());
  }
  FGrid->Clear();
  FGrid->SetNumberOfRows(std::max<int>(1, int(shown.size())));
  for (size_t i = 0; i < shown.size(); ++i) {
    const TLibraryKey &key = *shown[i];
    const int row = FGrid->FixedRows() + int(i);
    FGrid->SetCellAsString(kcName, row, key.Name);
    FGrid->SetCellAsString(kcDescription, row, key.Description);
    FGrid->SetCellAsString(kcType, row, key.TypeCodeAsString);
    FGrid->SetCellAsInteger(kcLatestVersion, row, key.CurrentVersion);
    FGrid->SetCellAsString(kcInUse, row, YesNo(key.InUse));
    FGrid->SetCellColour(kcInUse, row, key.InUse ? FColours.KeyUsed : FColours.KeyNotUsed);
    FGrid->SetCellAsString(kcVersionsUsed, row, key.VersionsInUse.join(QLatin1Char(',')));
    FGrid->SetCellAsString(kcDeleted, row, YesNo(key.Deleted));
    if (key.Deleted)
      FGrid->SetCellColour(kcDeleted, row, FColours.KeyDeleted);
  }
  But_Delete->setEnabled(!shown.empty());
}

void TFrm_Tallyon::RefreshTable(bool AScan) {
  ClearTable();
  if (AScan)
    try {
      FTallyon->Execute();
    } catch (const std::exception &e) {
      ShowErrorMessage(MessageOf(e));
    }
  FillTable();
}

void TFrm_Tallyon::Check_UnusedClick() {
  HideUnused = Check_Unused->isChecked();
  RefreshTable(false);
}

void TFrm_Tallyon::But_OptionsClick() {
  TFrm_KeyUsageOptions options(this);
  options.SetColours(FColours);
  options.adjustSize();
  options.move(geometry().center() - options.rect().center());
  if (options.exec() != QDialog::Accepted)
    return;
  FColours = options.Colours();
  RefreshTable(false);
}

void TFrm_Tallyon::But_WordClick() {
  FGrid->LoadNetworkAndStudyInfo(Combo_NetName->currentText(), Database(), FGrid->StudyType, SelectedLibraryEntry());
  FGrid->SendToWord();
}

void TFrm_Tallyon::But_SaveAsClick() { FGrid->ShowSaveAsMenu(But_SaveAs); }

void TFrm_Tallyon::But_DeleteClick() {
  if (!ConfirmYesNo(QStringLiteral("Are you sure you want to delete all unused keys from the library?")))
    return;
  int deleted = 0;
  try {
    deleted = FTallyon->DeleteAllUnused();
  } catch (const std::exception &e) {
    ShowErrorMessage(MessageOf(e));
    return;
  }
  if (deleted < 1) {
    ShowInfoMessage(QStringLiteral("There was no rows to delete"));
    return;
  }
  RefreshTable(true);
  ShowInfoMessage(QString::number(deleted) + QStringLiteral(" rows deleted"));
}

void TFrm_Tallyon::showEvent(QShowEvent *AEvent) {
  QDialog::showEvent(AEvent);
  if (!FShown) {
    FShown = true;
    Timer1->start();
  }
}
