#include "libraryforms/records/LibrarySimulation.h"

#include "blox/core/RecObj.h"
#include "components/Collections.h"
#include "components/dataforms/DBControls.h"
#include "components/dataforms/FrmToolbar.h"
#include "foundation/BlobRoutines.h"
#include "foundation/KavroGlobal.h"
#include "foundation/LibDBTables.h"
#include "foundation/MessageBoxes.h"
#include "network/Simulation.h"
#include "platform/base/CodePage.h"
#include "platform/base/Exception.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"
#include "shell/BloxApp.h"
#include "transient/models/SimBlocks.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <cstring>

namespace {

constexpr int BloxPollInterval = 750;
constexpr int ModelPageSize = 16;
constexpr int ModelEditedInLibrary = 1;
// Rows up to this VERSION hold a converted DOS model; a new version made from a row up to the
// next one no longer carries the DOS counts and signals.
constexpr double LastDosModelVersion = 8;
constexpr double LastDosCountsVersion = 9;
constexpr int DosModelRecordSize = 128;
constexpr int DosSignalRecordSize = 96;
constexpr int DosModelLinkOffset = 124;
constexpr int SignalCountOffset = 8;
constexpr int SignalSizeOffset = 12;
constexpr int SignalVersionOffset = 16;
// The header of a model the form starts: its description field and the marks of a new model.
constexpr int DescriptionSize = 32;
constexpr int DescriptionKept = 28;
constexpr int NewModelTextOffset = 56;
const QByteArray NewModelText = QByteArrayLiteral("This is a simulation----");
const QByteArray GraphicsMark = QByteArrayLiteral("GDF");
const QString ModelField = QStringLiteral("EXTRADATA1");

struct TManualPageRow {
  int TypeCode;
  int Page;
};
constexpr TManualPageRow ManualPages[] = {{9, 9}, {12, 15}, {13, 15}, {21, 13}};

int ManualPageOf(int typeCode) {
  for (const TManualPageRow &row : ManualPages)
    if (row.TypeCode == typeCode)
      return row.Page;
  return 0;
}

void AddRecord(TqvBaseColl &records, std::unique_ptr<TRecObj> record) { records.AddItem(std::move(record)); }

// A record that carries the graphics mark at its end.
std::unique_ptr<TRecObj> MarkedRecord() {
  auto record = std::make_unique<TRecObj>();
  std::memcpy(record->Data() + RecObjGraphicsMarkOffset, GraphicsMark.constData(), size_t(GraphicsMark.size()) + 1);
  return record;
}

} // namespace

std::unique_ptr<TqvBaseColl> DosModelRecords(const QByteArray &blocks, int modelCount, const QByteArray &signalRecords,
                                             int signalCount) {
  auto records = std::make_unique<TqvBaseColl>(ModelPageSize, NoMaximumItems);
  if (modelCount <= 0)
    return records;
  CheckBlobCount(blocks, modelCount, DosModelRecordSize, 0, QStringLiteral("DosModelRecords (EXTRADATA1)"));
  CheckBlobCount(signalRecords, signalCount, DosSignalRecordSize, 0, QStringLiteral("DosModelRecords (EXTRADATA2)"));
  for (int i = 0; i < modelCount; ++i) {
    auto record = std::make_unique<TRecObj>();
    std::memcpy(record->Data(), blocks.constData() + qsizetype(i) * DosModelRecordSize, DosModelRecordSize);
    std::memcpy(record->Data() + RecObjLastI4Offset, record->Data() + DosModelLinkOffset, 4);
    AddRecord(*records, std::move(record));
  }
  auto header = MarkedRecord();
  header->WriteI4(0, -1);
  header->WriteI4(SignalCountOffset, signalCount);
  header->Data()[SignalSizeOffset] = DosSignalRecordSize;
  header->Data()[SignalVersionOffset] = 1;
  AddRecord(*records, std::move(header));
  for (int i = 0; i < signalCount; ++i) {
    auto signal = MarkedRecord();
    std::memcpy(signal->Data(), signalRecords.constData() + qsizetype(i) * DosSignalRecordSize, DosSignalRecordSize);
    AddRecord(*records, std::move(signal));
  }
  // From the last model record on, each record links to the 1-based position of the next.
  for (int k = modelCount - 1; k < records->Count() - 1; ++k)
    static_cast<TRecObj *>(records->GetItem(k))->WriteI4(RecObjLastI4Offset, k + 2);
  return records;
}

TLibrarySimulationForm::TLibrarySimulationForm(QWidget *owner)
    : TLibraryForm(owner), FSimulation(std::make_unique<TSimulation>()),
      FLoadedSimulation(std::make_unique<TSimulation>()), FBloxApp(std::make_unique<TBloxApp>()) {
  setObjectName(QStringLiteral("LibrarySimulationForm"));
  Lab_Blox = NamedLabel(TabSheet1, "Lab_Blox");
  Lab_Blox->setWordWrap(true);
  Lab_Blox->setAlignment(Qt::AlignCenter);
  But_Blox = new QPushButton(TabSheet1);
  But_Blox->setObjectName(QStringLiteral("But_Blox"));
  Tim_Blox = new QTimer(this);
  Tim_Blox->setObjectName(QStringLiteral("Tim_Blox"));
  Tim_Blox->setInterval(BloxPollInterval);
  FPageLayout = new QVBoxLayout(TabSheet1);
  FPageLayout->addStretch();
  FPageLayout->addWidget(Lab_Blox);
  FPageLayout->addWidget(But_Blox, 0, Qt::AlignHCenter);
  FPageLayout->addStretch();
  connect(But_Blox, &QPushButton::clicked, this, &TLibrarySimulationForm::But_BloxClick);
  connect(Tim_Blox, &QTimer::timeout, this, &TLibrarySimulationForm::Tim_BloxTimer);
}

TLibrarySimulationForm::~TLibrarySimulationForm() = default;

QToolButton *TLibrarySimulationForm::PrintButton() const {
  return Toolbar->findChild<QToolButton *>(QStringLiteral("SBut_Print"));
}

void TLibrarySimulationForm::UseBloxApp(std::unique_ptr<TBloxApp> link) { FBloxApp = std::move(link); }

void TLibrarySimulationForm::ShowStartState() {
  Tim_Blox->stop();
  But_Blox->setText(QStringLiteral("Start Blox"));
  Lab_Blox->setText(QStringLiteral("Please ensure that you have given the library key a unique name and click this "
                                   "button to start the Blox program."));
  PrintButton()->setEnabled(EditMode != emAdd);
}

bool TLibrarySimulationForm::LoadWindow() {
  ShowStartState();
  if (!TLibraryForm::LoadWindow())
    return false;
  // The model is printed from Blox.
  QObject::disconnect(PrintButton(), &QToolButton::clicked, nullptr, nullptr);
  connect(PrintButton(), &QToolButton::clicked, this, &TLibrarySimulationForm::But_BloxClick);
  PageControl1->setTabText(PageControl1->indexOf(TabSheet1), QStringLiteral("Simulation"));
  SetHelp(HelpTopic(), ManualPageOf(TypeCode));
  return true;
}

void TLibrarySimulationForm::LoadModel() {
  TTable &row = DataTable();
  const double version = row.FieldByName(QStringLiteral("VERSION")).AsFloat();
  const QByteArray blob = row.FieldByName(ModelField).AsBytes();
  if (version <= LastDosModelVersion) {
    const auto count = [&row](const char *column) { return row.FieldByName(QString::fromLatin1(column)).AsInteger(); };
    FSimulation->SetRecords(*DosModelRecords(blob, count("INTVAL1"),
                                             row.FieldByName(QStringLiteral("EXTRADATA2")).AsBytes(), count("INTVAL3")));
  } else if (blob.isEmpty()) {
    FSimulation->SetRecords(TqvBaseColl(ModelPageSize, NoMaximumItems));
  } else {
    int offset = 0;
    FSimulation->LoadFromBlob(blob, version, ModelField, offset);
  }
  FLoadedSimulation->Assign(*FSimulation);
}

bool TLibrarySimulationForm::CopyToNewDataRecord() {
  LoadModel();
  const double version = DataTable().FieldByName(QStringLiteral("VERSION")).AsFloat();
  if (!TLibraryForm::CopyToNewDataRecord())
    return false;
  if (version <= LastDosCountsVersion) {
    for (const char *column : {"INTVAL1", "INTVAL2", "INTVAL3"})
      DataTable().FieldByName(QString::fromLatin1(column)).SetAsInteger(0);
    DataTable().FieldByName(QStringLiteral("EXTRADATA2")).Clear();
  }
  PrintButton()->setEnabled(true);
  return true;
}

bool TLibrarySimulationForm::RecordHasChanged() {
  return FSimulation->Differs(*FLoadedSimulation) || TLibraryForm::RecordHasChanged();
}

bool TLibrarySimulationForm::ValidateRecord() {
  if (FSimulation->Count() == 0) {
    ShowInfoMessage(QStringLiteral("The simulation must contain at least one block."));
    return false;
  }
  try {
    QByteArray blob;
    int offset = 0;
    FSimulation->SaveToBlob(blob, offset);
    DataTable().FieldByName(ModelField).SetAsBytes(blob);
    return true;
  } catch (const std::exception &e) {
    ShowAdviseIssueError(QStringLiteral("TLibrarySimulationForm.EntriesValidated"), QString(), MessageOf(e));
    return false;
  }
}

void TLibrarySimulationForm::showEvent(QShowEvent *event) {
  TLibraryForm::showEvent(event);
  if (FShown || (EditMode != emView && EditMode != emEdit))
    return;
  FShown = true;
  // Shown or edited keys go to Blox at once; an edited key's model was loaded with its new version.
  QTimer::singleShot(0, this, [this] {
    try {
      if (EditMode == emView)
        LoadModel();
      StartBlox();
    } catch (const std::exception &e) {
      ShowAdviseIssueError(QStringLiteral("TLibrarySimulationForm.FormShow"), QString(), MessageOf(e));
    }
  });
}

void TLibrarySimulationForm::PrepareHeader(TSimulation &model) const {
  TqvBaseColl records(ModelPageSize, NoMaximumItems);
  model.CopyTo(records);
  if (records.Count() == 0) {
    auto header = std::make_unique<TRecObj>();
    header->WriteI4(SimHeaderInt1Offset, 4);
    header->WriteI4(SimHeaderInt2Offset, 1);
    std::memcpy(header->Data() + NewModelTextOffset, NewModelText.constData(), size_t(NewModelText.size()));
    records.AddItem(std::move(header));
  }
  TRecObj &header = *static_cast<TRecObj *>(records.GetItem(0));
  QByteArray description = ToWindows1252(DBEdit_KeyDesc->text());
  if (description.size() >= DescriptionSize)
    description = description.left(DescriptionKept) + "...";
  std::memset(header.Data(), 0, DescriptionSize);
  std::memcpy(header.Data(), description.constData(), size_t(description.size()));
  SetModelNameInRecord(DBEdit_KeyName->text(), header);
  SetModelKindInRecord(TypeCode, SubClass, header);
  model.SetRecords(records);
}

void TLibrarySimulationForm::StartBlox() {
  PrepareHeader(*FSimulation);
  PrepareHeader(*FLoadedSimulation);
  But_Blox->setText(QStringLiteral("Show Blox"));
  Lab_Blox->setText(QStringLiteral(
      "You are currently working on a Blox simulation. Please complete this task before closing this form."));
  Tim_Blox->start();
  PrintButton()->setEnabled(true);
  FBloxApp->Start(FSimulation.get(), EditMode == emView, ModelEditedInLibrary);
}

void TLibrarySimulationForm::But_BloxClick() {
  try {
    if (FBloxApp->Active() && FBloxApp->GetEditorState() == StillActive) {
      FBloxApp->BringEditorToFront();
      return;
    }
    const QString name = DBEdit_KeyName->text().trimmed();
    if (name.isEmpty()) {
      ShowInfoMessage(QStringLiteral("Please provide a library key name."));
      DBEdit_KeyName->setFocus();
      return;
    }
    if (!IsKeyNameUnique(Library().LibraryFolder(), KeyTable().TableName(), name, TypeCode, FormKeyId())) {
      ShowInfoMessage(QStringLiteral("A library key with this name (") + name +
                      QStringLiteral(") already exists. Please define a unique name."));
      DBEdit_KeyName->setFocus();
      return;
    }
    StartBlox();
  } catch (const std::exception &e) {
    ShowAdviseIssueError(QStringLiteral("TLibrarySimulationForm.But_BloxClick"), QString(), MessageOf(e));
  }
}

void TLibrarySimulationForm::Tim_BloxTimer() {
  // Blox shows itself idle until it has the model: that wait is part of the work.
  const bool waitingForModel = FBloxApp->Active() && !FBloxApp->ModelSent();
  if (!waitingForModel && !TBloxApp::IsEditorBusy())
    ShowStartState();
}

bool TLibrarySimulationForm::BloxRunning(const QString &warning) { return FBloxApp->WarnIfEditorRunning(warning); }

void TLibrarySimulationForm::OKBtnClick() {
  if (!BloxRunning(QStringLiteral("Please close Blox before saving the simulation.")))
    TLibraryForm::OKBtnClick();
}

void TLibrarySimulationForm::CancelBtnClick() {
  if (!BloxRunning(QStringLiteral("Please close Blox before closing this form.")))
    TLibraryForm::CancelBtnClick();
}

void TLibrarySimulationForm::reject() {
  if (!BloxRunning(QStringLiteral("Please close Blox before closing this form.")))
    TLibraryForm::reject();
}

TLibraryGovernorForm::TLibraryGovernorForm(QWidget *owner) : TLibrarySimulationForm(owner) {
  setObjectName(QStringLiteral("LibraryGovernorForm"));
  Label2 = NamedLabel(TabSheet1, "Label2");
  Label2->setText(QStringLiteral("Please note that it is not necessary to specify the rated power. However, if the "
                                 "value is set zero, or left blank, it will be assumed to be equal to that of the "
                                 "machine that the governor/prime mover is attached to."));
  Label2->setWordWrap(true);
  Label2->setStyleSheet(QStringLiteral("color: maroon"));
  Label_RatedMW = NamedLabel(TabSheet1, "Label_RatedMW");
  Label_RatedMW->setText(QStringLiteral("Rated Power of Governor / Prime Mover (MW):"));
  DBEd_Rating = BoundRealEdit(TabSheet1, "DBEd_Rating", 1);
  Label_RatedMW->setBuddy(DBEd_Rating);
  Bevel1 = new QFrame(TabSheet1);
  Bevel1->setObjectName(QStringLiteral("Bevel1"));
  Bevel1->setFrameShape(QFrame::HLine);
  Bevel1->setFrameShadow(QFrame::Sunken);
  auto *rating = new QHBoxLayout();
  rating->addWidget(Label_RatedMW);
  rating->addWidget(DBEd_Rating);
  PageLayout()->insertWidget(0, Label2);
  PageLayout()->insertLayout(1, rating);
  PageLayout()->insertWidget(2, Bevel1);
}

std::unique_ptr<TLibraryForm> MakeLibrarySimulationForm(int, QWidget *owner) {
  return std::make_unique<TLibrarySimulationForm>(owner);
}

std::unique_ptr<TLibraryForm> MakeLibraryGovernorForm(int, QWidget *owner) {
  return std::make_unique<TLibraryGovernorForm>(owner);
}
