#include "libraryforms/records/LibraryShuntsTressal.h"

#include "components/pictures/qvDialogs.h"
#include "components/dataforms/DBControls.h"
#include "foundation/BlobRoutines.h"
#include "foundation/MessageBoxes.h"
#include "foundation/MessageTable.h"
#include "office/foundation/DelimitedString.h"
#include "platform/base/CodePage.h"
#include "platform/base/Exception.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"

#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>

namespace {

const QString BlobColumn = QStringLiteral("EXTRADATA1");
const QString FurnaceIdText = QStringLiteral("FURNACE ID ");
// The lines before the first tap's: the title, the last tap, the nominal tap and the seven values.
constexpr int HeaderLines = 10;
constexpr int MinActiveLines = HeaderLines + ArcFurnaceMinTaps;

// A furnace value of the file: its active line (1-based) and the reason shown while it is read.
struct TFurnaceValueLine {
  float TTressalFurnaceBlock::*Value;
  const char *Reason;
};
constexpr TFurnaceValueLine FurnaceValueLines[] = {
    {&TTressalFurnaceBlock::Rbrush, "Reading Rbrush : "},
    {&TTressalFurnaceBlock::Rbus, "Reading Rbus : "},
    {&TTressalFurnaceBlock::Xbus, "Reading Xbus : "},
    {&TTressalFurnaceBlock::Fa, "Reading Fa : "},
    {&TTressalFurnaceBlock::Fb, "Reading Fb : "},
    {&TTressalFurnaceBlock::Vprimary, "Reading Vprimary : "},
    {&TTressalFurnaceBlock::Vsecondary, "Reading Vsecondary : "},
};
constexpr int FirstValueLine = 4;

// A line as the file's reading takes it: tabs as blanks, trimmed, each run of blanks one blank.
QString ActiveText(QString line) {
  line.replace(QLatin1Char('\t'), QLatin1Char(' '));
  static const QRegularExpression blanks(QStringLiteral(" {2,}"));
  return line.trimmed().replace(blanks, QStringLiteral(" "));
}

bool IsCommentOrEmpty(const QString &line) {
  return line.isEmpty() || line.front() == QLatin1Char('C') || line.front() == QLatin1Char('c');
}

} // namespace

const QString TTressalShunt::DefaultDescription = QStringLiteral("Additional data was entered by Qel");

TTressalShunt::TTressalShunt()
    : FDescription(QStringLiteral("Additional data has not been loaded")), FReason(QStringLiteral("No data")) {}

void TTressalShunt::LoadFromRow(TDataSet &row) {
  const QByteArray blob = row.FieldByName(BlobColumn).AsBytes();
  FValid = true;
  FBlock = TTressalFurnaceBlock::FromBytes(blob);
  ReadStringFromBlob(blob, FDescription, ArcFurnaceBlockSize);
  if (FDescription.isEmpty())
    FDescription = DefaultDescription;
}

void TTressalShunt::SaveToRow(TTable &row) const {
  if (row.State() != TDataSetState::dsEdit && row.State() != TDataSetState::dsInsert)
    row.Edit();
  // Written whole, so that the title of an earlier version never outlives a default one.
  QByteArray blob = FBlock.ToBytes();
  if (FDescription.compare(DefaultDescription, Qt::CaseInsensitive) != 0)
    WriteStringToBlob(blob, FDescription, ArcFurnaceBlockSize);
  row.FieldByName(BlobColumn).SetAsBytes(blob);
}

bool TTressalShunt::Differs(const TTressalShunt &other) const {
  return FDescription.compare(other.FDescription, Qt::CaseInsensitive) != 0 ||
         FBlock.ToBytes() != other.FBlock.ToBytes();
}

bool TTressalShunt::LoadFromFile(const QString &fileName) {
  // Read into a copy of its own: the data held are replaced only by a file read whole.
  TTressalShunt loaded;
  if (loaded.ParseFile(fileName)) {
    *this = loaded;
    return true;
  }
  FReason = loaded.FReason;
  ShowErrorMessage(loaded.FReason);
  return false;
}

bool TTressalShunt::ParseFile(const QString &fileName) {
  FValid = false;
  FReason = QStringLiteral("Reason not known : ");
  try {
    if (!ParseLines(fileName))
      return false;
  } catch (const std::exception &e) {
    FReason += QStringLiteral("Exception raised in LoadTressalData : ") + MessageOf(e);
    return false;
  }
  FReason.clear();
  FValid = true;
  return true;
}

bool TTressalShunt::ParseLines(const QString &fileName) {
  QFile file(fileName);
  if (!file.exists()) {
    FReason = QStringLiteral(" Could not find file : ") + fileName;
    return false;
  }
  if (!file.open(QIODevice::ReadOnly))
    throw Exception(file.errorString());
  const QByteArray bytes = file.readAll();
  FLines = FromWindows1252(bytes.constData(), bytes.size()).split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
  if (!FLines.isEmpty() && FLines.back().isEmpty())
    FLines.removeLast();
  if (FLines.isEmpty()) {
    FReason = fileName + QStringLiteral("is empty");
    return false;
  }
  FActiveLines.clear();
  for (const QString &line : std::as_const(FLines))
    if (const QString active = ActiveText(line); !IsCommentOrEmpty(active))
      FActiveLines << active;
  const int count = int(FActiveLines.size());
  if (count < MinActiveLines) {
    FReason = QStringLiteral("Too few active lines %1) in file %2").arg(count).arg(fileName);
    return false;
  }
  const QString &idLine = FActiveLines[0];
  if (idLine.left(FurnaceIdText.size()).compare(FurnaceIdText, Qt::CaseInsensitive) != 0) {
    FReason = QStringLiteral("ID line \"%1\" format is incorrect - \"%2\" expected").arg(idLine, FurnaceIdText);
    return false;
  }
  FDescription = idLine.mid(FurnaceIdText.size());
  TDelimitedString fields;
  fields.SetDelimiter(QLatin1Char(' '));
  const auto field = [&fields, this](int line) -> const TDelimitedString & {
    fields.SetText(FActiveLines[line - 1]);
    return fields;
  };
  const int lastTap = field(2).GetIntField(0);
  if (count < lastTap + HeaderLines) {
    FReason = QStringLiteral("There appears to be too few data lines (%1) in file %2").arg(count).arg(fileName);
    return false;
  }
  if (lastTap < ArcFurnaceMinTaps) {
    FReason = QStringLiteral("No of taps (%1) less than permitted minimum (%2)").arg(lastTap).arg(ArcFurnaceMinTaps);
    return false;
  }
  if (lastTap > ArcFurnaceMaxTaps) {
    FReason = QStringLiteral("No of taps (%1) greater than permitted maximum (%2)").arg(lastTap).arg(ArcFurnaceMaxTaps);
    return false;
  }
  FBlock.LastTap = uint8_t(lastTap);
  const int nominalTap = field(3).GetIntField(0);
  if (nominalTap < 1 || nominalTap > lastTap) {
    FReason = QStringLiteral("Nominal tap (%1) less than 1 or greater than TressalLastTap (%2)").arg(nominalTap).arg(lastTap);
    return false;
  }
  FBlock.NominalTap = uint8_t(nominalTap);
  int line = FirstValueLine;
  for (const TFurnaceValueLine &value : FurnaceValueLines) {
    FReason = QString::fromLatin1(value.Reason);
    FBlock.*value.Value = float(field(line++).GetFloatField(0));
  }
  for (int n = 1; n <= lastTap; ++n) {
    FReason = QStringLiteral("Reading Tap Ratio and Zw for tap %1 : ").arg(n);
    const TDelimitedString &tap = field(HeaderLines + n);
    FBlock.TapRatio[n - 1] = float(tap.GetFloatField(0));
    FBlock.Zw[n - 1] = float(tap.GetFloatField(1));
  }
  for (int n = 2; n <= lastTap; ++n)
    if (FBlock.TapRatio[n - 2] >= FBlock.TapRatio[n - 1]) {
      FReason = QStringLiteral("Tap Ratio decreasing at tap %1").arg(n);
      return false;
    }
  return true;
}

TLibraryShuntTressalForm::TLibraryShuntTressalForm(QWidget *owner) : TLibraryShuntForm(owner) {
  setObjectName(QStringLiteral("LibraryShuntTressalForm"));
  Lab_BlobData = NamedLabel(GroupBox5, "Lab_BlobData");
  Lab_BlobData->setText(QStringLiteral("No Additional Data"));
  Lab_BlobData->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  Lab_BlobData->setWordWrap(true);
  Lab_BlobData->setStyleSheet(QStringLiteral("color: blue"));
  But_Load = new QPushButton(QStringLiteral("Load additional data from file..."), GroupBox5);
  But_Load->setObjectName(QStringLiteral("But_Load"));
  auto *grid = static_cast<QGridLayout *>(GroupBox5->layout());
  const int row = grid->rowCount();
  grid->addWidget(But_Load, row, 0, 1, 2, Qt::AlignLeft);
  grid->addWidget(Lab_BlobData, row + 1, 0, 1, 2);
  connect(But_Load, &QPushButton::clicked, this, &TLibraryShuntTressalForm::But_LoadClick);
  setFixedSize(432, std::max(400, sizeHint().height()));
}

TLibraryShuntTressalForm::~TLibraryShuntTressalForm() = default;

void TLibraryShuntTressalForm::LoadFurnaceFromRow() {
  FFurnace.LoadFromRow(DataTable());
  FSnapshotFurnace.LoadFromRow(DataTable());
}

bool TLibraryShuntTressalForm::LoadWindow() {
  // The view mode copies no row, yet shows the furnace data of the key.
  if (EditMode == emView) {
    try {
      LoadFurnaceFromRow();
    } catch (const std::exception &e) {
      ShowAdviseIssueError(QStringLiteral("TLibraryShuntTressalForm.LoadWindow"), QString(), MessageOf(e));
      return false;
    }
  }
  if (!TLibraryShuntForm::LoadWindow())
    return false;
  But_Load->setEnabled(EditMode != emView);
  return true;
}

bool TLibraryShuntTressalForm::CopyToNewDataRecord() {
  LoadFurnaceFromRow();
  return EditMode == emView || TLibraryShuntForm::CopyToNewDataRecord();
}

bool TLibraryShuntTressalForm::RecordHasChanged() {
  return TLibraryShuntForm::RecordHasChanged() || FFurnace.Differs(FSnapshotFurnace);
}

void TLibraryShuntTressalForm::SetTypeLayout() {
  Label_sType_val->setText(GetMessageText(5, ShuntContext, 89));
  int help = 0;
  Label_ValP2->setText(GetMessageTextAndHelp(5, ShuntContext, 95, help));
  DBEdit3->setWhatsThis(QString::number(help));
  const bool targetPower = DataTable().FieldByName(QStringLiteral("INTVAL1")).AsInteger() == ArcFurnaceDataMarker;
  Label_ValP1->setVisible(!targetPower);
  DBEdit2->setVisible(!targetPower);
  if (!targetPower) {
    Label_ValP1->setText(GetMessageTextAndHelp(5, ShuntContext, 94, help));
    DBEdit2->setWhatsThis(QString::number(help));
  }
  Label_MVA->setVisible(false);
  DBEdit4->setVisible(false);
  PageControl1->setTabVisible(PageControl1->indexOf(TabSheet2), false);
  ShowFurnace(false);
}

void TLibraryShuntTressalForm::ShowFurnace(bool failed) {
  // A failed file leaves the furnace data held before it: they stay shown when there are any.
  const bool error = failed && !FFurnace.Valid();
  Lab_BlobData->setText(error ? QStringLiteral("DATA ERROR") : FFurnace.Description());
  Lab_BlobData->setStyleSheet(error ? QStringLiteral("color: red") : QStringLiteral("color: blue"));
}

void TLibraryShuntTressalForm::But_LoadClick() {
  TqvOpenDialog dialog(this);
  dialog.setObjectName(QStringLiteral("OpenDialog1"));
  dialog.SetTitle(QStringLiteral("Select File that contains Arc Furnace Data"));
  dialog.SetFilter(QStringLiteral("Tressal Arc Furnace Data Files (*.txt)|*.txt"));
  dialog.SetDefaultExt(QStringLiteral("txt"));
  dialog.setFileMode(QFileDialog::ExistingFile);
  if (dialog.Execute())
    LoadFurnaceFile(dialog.FileName());
}

bool TLibraryShuntTressalForm::LoadFurnaceFile(const QString &fileName) {
  const bool loaded = FFurnace.LoadFromFile(fileName);
  ShowFurnace(!loaded);
  if (!loaded)
    ShowInfoMessage(FFurnace.Reason());
  return loaded;
}

bool TLibraryShuntTressalForm::ValidateRecord() {
  if (!FFurnace.Valid()) {
    ShowInfoMessage(QStringLiteral("Additional arc furnace data is incorrect: ") + FFurnace.Reason());
    return false;
  }
  const auto real = [this](int n) { return DataTable().FieldByName(RealValColumn(n)).AsFloat(); };
  const auto caption = [](const QLabel *label) { return LabelCaption(label); };
  const bool targetPower = DataTable().FieldByName(QStringLiteral("INTVAL1")).AsInteger() == ArcFurnaceDataMarker;
  const std::vector<TLibraryCheck> checks = {
      {[=] { return real(2) > 0; }, [=, this] { return LibraryCheckMessage(17, {caption(Label_kV), QStringLiteral("0")}); },
       DBEdit1, TabSheet1},
      {[=] { return real(4) > 0; },
       [=, this] { return LibraryCheckMessage(17, {caption(Label_ValP2), QStringLiteral("0")}); }, DBEdit3, TabSheet1},
      {[=] { return targetPower || real(3) > 0; },
       [=, this] { return LibraryCheckMessage(17, {caption(Label_ValP1), QStringLiteral("0")}); }, DBEdit2, TabSheet1},
  };
  if (!RunLibraryChecks(checks))
    return false;
  if (EditMode == emView)
    return true;
  try {
    FFurnace.SaveToRow(DataTable());
    return true;
  } catch (const std::exception &e) {
    ShowAdviseIssueError(QStringLiteral("TLibraryShuntTressalForm.EntriesValidated"), QString(), MessageOf(e));
    return false;
  }
}

std::unique_ptr<TLibraryForm> MakeLibraryShuntTressalForm(QWidget *owner) {
  return std::make_unique<TLibraryShuntTressalForm>(owner);
}
