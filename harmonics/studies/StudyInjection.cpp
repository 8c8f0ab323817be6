#include "harmonics/studies/StudyInjection.h"
#include "harmonics/studies/InjectionResultsLoad.h"

#include "components/qvGrid.h"
#include "diagram/ElementKindSet.h"
#include "diagram/NetDiagStudyWindow.h"
#include "diagram/NetDiagWin.h"
#include "diagram/SelectElementPopupMenu.h"
#include "diagram/StudyQueue.h"
#include "foundation/ConfigTable.h"
#include "foundation/ElementTypes.h"
#include "foundation/KavroGlobal.h"
#include "foundation/MessageBoxes.h"
#include "foundation/MessageTable.h"
#include "foundation/Utils.h"
#include "foundation/qvDllLoader.h"
#include "harmonics/core/Fundamental.h"
#include "harmonics/forms/HdCurrentInjectionEdit.h"
#include "harmonics/results/HarmonicResults.h"
#include "harmonics/studies/HarmonicWaveformInterface.h"
#include "harmonics/studies/HarmonicProfile.h"
#include "harmonics/studies/HarmonicWaveforms.h"
#include "harmonics/studies/InjectionEngine.h"
#include "harmonics/studies/InjectionControl.h"
#include "harmonics/studies/InjectionFacade.h"
#include "harmonics/studies/InjectionStudyRun.h"
#include "network/StudyData.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"
#include "shell/StudyEntryPoints.h"
#include "studies/ElementReaders.h"
#include "studies/ElementStudyContext.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTabWidget>
#include <QVBoxLayout>

#include <cmath>

namespace {

constexpr int InjectionTextContext = 8026;
constexpr int SourceColumns = 7;
constexpr int WaveformColumns = 6;
constexpr int WaveformRows = 11; // the heading and ten elements
constexpr int NoSourceText = 43;
constexpr int KeyMissingHint = 84;

// A label's caption as it reads in a sentence.
QString CaptionOf(const QLabel &label) { return label.text().remove(QLatin1Char('&')); }

QRadioButton *AddRadioItem(QGroupBox &group, QButtonGroup &items, const QString &caption, int id) {
  auto *button = new QRadioButton(caption, &group);
  button->setObjectName(group.objectName() + QStringLiteral("_%1").arg(id));
  items.addButton(button, id);
  group.layout()->addWidget(button);
  return button;
}

QGroupBox *RadioItemsGroup(QWidget *parent, const char *name, QButtonGroup *&items, int count) {
  auto *group = new QGroupBox(parent);
  group->setObjectName(QLatin1String(name));
  new QVBoxLayout(group);
  items = new QButtonGroup(group);
  items->setExclusive(true);
  for (int item = 0; item < count; ++item)
    AddRadioItem(*group, *items, QString(), item);
  return group;
}

void CheckItem(QButtonGroup &items, int item) {
  if (QAbstractButton *button = items.button(item))
    button->setChecked(true);
}

// What the source dialog shows of a source.
TInjectionSourceValues SourceValues(const TInjSourceRec &source) {
  return {source.KeyCode, source.LibraryNumber, source.Setting, source.Value, source.ScaleByFundamental};
}

// A number as the grids show it: general format, five significant digits.
QString GeneralText(double value) { return QString::number(value, 'g', 5); }

} // namespace

// ---- TFrm_StudyMainInjection ----------------------------------------------------------------

TFrm_StudyMainInjection::TFrm_StudyMainInjection(QWidget *AOwner) : TFrm_StudyMain(AOwner) {
  setObjectName(QStringLiteral("Frm_StudyMainInjection"));
  StudyType = stHarmonicInjection;
  ProgressStepCount = RunSteps;
  EngineFileName = QStringLiteral("libhumbrel.so");
  BuildControls();
  SetCaptions();
}

TFrm_StudyMainInjection::~TFrm_StudyMainInjection() = default;

QString TFrm_StudyMainInjection::InjectionText(int ANumber) {
  return GetMessageText(StudyMessageType, InjectionTextContext, ANumber);
}

void TFrm_StudyMainInjection::BuildControls() {
  PageControl1 = new QTabWidget(this);
  PageControl1->setObjectName(QStringLiteral("PageControl1"));
  Tab_InjSum = new QWidget(PageControl1);
  Tab_InjSum->setObjectName(QStringLiteral("Tab_InjSum"));
  PageControl1->addTab(Tab_InjSum, QString());

  RadioGroup_Tripind = RadioItemsGroup(Tab_InjSum, "RadioGroup_Tripind", TripindItems, 2);
  qobject_cast<QVBoxLayout *>(RadioGroup_Tripind->layout())->setDirection(QBoxLayout::LeftToRight);
  Sg_InjSum = new TqvGrid(Tab_InjSum);
  Sg_InjSum->setObjectName(QStringLiteral("Sg_InjSum"));
  Sg_InjSum->SetColCount(SourceColumns);
  Sg_InjSum->SetRowCount(GridRows);
  Sg_InjSum->SetEditable(false);
  Sg_InjSum->setSelectionBehavior(QAbstractItemView::SelectRows);
  Sg_InjSum->verticalHeader()->setDefaultSectionSize(17);
  Sg_InjSum->setMinimumHeight(8 * 17);
  Sg_InjSum->SetColInputFilter(1, ifBitmap);
  Sg_InjSum->CellBitmap() = style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(16, 16);

  const auto button = [&](QPushButton *&b, const char *name) {
    b = new QPushButton(Tab_InjSum);
    b->setObjectName(QLatin1String(name));
  };
  button(But_Add, "But_Add");
  button(But_Edit, "But_Edit");
  button(But_Delete, "But_Delete");
  button(But_View, "But_View");
  auto *buttons = new QHBoxLayout;
  for (QPushButton *b : {But_Add, But_Edit, But_Delete, But_View})
    buttons->addWidget(b);
  buttons->addStretch(1);
  auto *page = new QVBoxLayout(Tab_InjSum);
  page->addWidget(Sg_InjSum, 1);
  page->addLayout(buttons);
  page->addWidget(RadioGroup_Tripind);
  if (auto *frame = qobject_cast<QVBoxLayout *>(layout()))
    frame->insertWidget(1, PageControl1, 1);

  connect(But_Add, &QPushButton::clicked, this, &TFrm_StudyMainInjection::But_AddClick);
  connect(But_Edit, &QPushButton::clicked, this, &TFrm_StudyMainInjection::But_EditClick);
  connect(But_Delete, &QPushButton::clicked, this, &TFrm_StudyMainInjection::But_DeleteClick);
  connect(But_View, &QPushButton::clicked, this, &TFrm_StudyMainInjection::But_ViewClick);
  connect(TripindItems, &QButtonGroup::idClicked, this, &TFrm_StudyMainInjection::RadioGroup_TripindClick);
  connect(Sg_InjSum, &QTableWidget::cellDoubleClicked, this, [this] { But_EditClick(); });
  connect(Sg_InjSum, &TqvGrid::DeleteKeyUp, this, &TFrm_StudyMainInjection::But_DeleteClick);
  connect(Sg_InjSum, &QTableWidget::currentCellChanged, this, [this](int row) {
    if (row >= 0)
      FSelectedRow = row + 1;
  });
  Sg_InjSum->OnHintRequired = [this](int, int row, QString &hint) {
    hint.clear();
    if (FSources && row >= 1 && row <= FSources->Count() && !FSources->GetItem(row - 1).KeyFound)
      hint = InjectionText(KeyMissingHint);
  };
  resize(620, 520);
}

void TFrm_StudyMainInjection::SetCaptions() {
  RadioGroup_Tripind->setTitle(InjectionText(12));
  TripindItems->button(0)->setText(InjectionText(13));
  TripindItems->button(1)->setText(InjectionText(14));
  PageControl1->setTabText(PageControl1->indexOf(Tab_InjSum), InjectionText(22));
  But_Add->setText(InjectionText(23));
  But_Edit->setText(InjectionText(24));
  But_Delete->setText(InjectionText(25));
  But_View->setText(InjectionText(26));
  const int headings[] = {33, 0, 34, 35, 36, 37, 38};
  for (int col = 0; col < SourceColumns; ++col)
    Sg_InjSum->SetCellText(col, 0, headings[col] ? InjectionText(headings[col]) : QString());
  Sg_InjSum->setColumnWidth(0, Sg_InjSum->GetTextColWidth(QStringLiteral("999")) + 6);
  Sg_InjSum->setColumnWidth(1, 16 + 6);
  for (const int col : {4, 5})
    Sg_InjSum->setColumnWidth(col, Sg_InjSum->GetTextColWidth(Sg_InjSum->GetCellText(col, 0)) + 6);
  Sg_InjSum->horizontalHeader()->setStretchLastSection(true);
}

void TFrm_StudyMainInjection::InitStudySetupRecord() {
  TFrm_StudyMain::InitStudySetupRecord();
  WriteInjectionSettings(TInjectionSettings{}, StudySetupTable());
}

void TFrm_StudyMainInjection::BindToDiagram(TNetDiagWin &ADiagramWindow) {
  // The lists stand on the window before the base shows the set-up in the controls.
  FStudyWindow = std::make_unique<TNetDiagStudyWindow>(ADiagramWindow);
  FSources = std::make_unique<TInjSrcColl>(*FStudyWindow);
  FFundamental = std::make_unique<TFundamental>(ADiagramWindow.NetworkID(), ADiagramWindow.DataStateID());
  FSelectedRow = 1;
  TFrm_StudyMain::BindToDiagram(ADiagramWindow);
  RefreshSourceGrid();
}

bool TFrm_StudyMainInjection::EditSetupRow() {
  TTable &ss = StudySetupTable();
  if (!ss.Active())
    return false;
  if (ss.State() == TDataSetState::dsBrowse)
    ss.Edit();
  return true;
}

void TFrm_StudyMainInjection::LoadSetupToControls() {
  TFrm_StudyMain::LoadSetupToControls();
  FLoading = true;
  if (FSources) {
    try {
      FSources->LoadFromRecord(StudySetupTable(), true);
    } catch (const EStudyData &e) {
      ShowInfoMessage(e.Message());
    }
  }
  RefreshSourceGrid();
  CheckItem(*TripindItems, ReadInjectionSettings(StudySetupTable()).Tripind);
  FLoading = false;
}

void TFrm_StudyMainInjection::RefreshSourceGrid() {
  const int n = FSources ? FSources->Count() : 0;
  for (int r = 1; r < GridRows; ++r) {
    if (r > n) {
      Sg_InjSum->ClearRow(r);
      continue;
    }
    const TInjSourceRec &s = FSources->GetItem(r - 1);
    const bool scaled = s.FormFlag == 1;
    Sg_InjSum->SetCellText(0, r, QString::number(r));
    Sg_InjSum->SetCellBitmapShown(1, r, !s.KeyFound);
    Sg_InjSum->SetCellText(2, r, s.ElementKind);
    Sg_InjSum->SetCellText(3, r, s.Name);
    Sg_InjSum->SetCellText(4, r, GeneralText(scaled ? s.Setting : s.Value) + QLatin1Char(' ') + InjectionText(scaled ? 5 : 4));
    Sg_InjSum->SetCellText(5, r, InjectionText(scaled ? 4 : 5));
    Sg_InjSum->SetCellText(6, r, s.Description);
  }
  if (!FLoading && EditSetupRow())
    WriteInjectionSetting(StudySetupTable(), &TInjectionSettings::SourceCount, n);
}

void TFrm_StudyMainInjection::SelectRow(int ARow) {
  FSelectedRow = ARow;
  Sg_InjSum->setCurrentCell(ARow - 1, 0);
}

TInjSourceRec *TFrm_StudyMainInjection::SelectedSource() {
  if (!FSources || FSelectedRow < 1 || FSelectedRow > FSources->Count())
    return nullptr;
  return &FSources->GetItem(FSelectedRow - 1);
}

void TFrm_StudyMainInjection::TakeLoadFlowCurrent(TInjSourceRec &ASource) {
  if (!ASource.ScaleByFundamental)
    return;
  try {
    ASource.Value = float(FFundamental->GetValue(ASource.TypeCode, ASource.SeqNo));
  } catch (const EFundamental &e) {
    ShowInfoMessage(e.Message());
  }
}

bool TFrm_StudyMainInjection::AddSourceElement(int ATypeCode, int ASeqNo) {
  if (FSources->Contains(ATypeCode, ASeqNo)) {
    ShowInfoMessage(QStringLiteral("Element has already been selected, only one injection may be applied to each element"));
    return false;
  }
  TInjectionSourceValues values;
  TInjSourceRec *added = nullptr;
  if (EditInjectionSource(TFrm_HarmonicDataEdit::ModeAdd, NetworkId, values)) {
    added = FSources->AddSource(ATypeCode, ASeqNo, values.UseLoadFlowCurrent, float(values.FundamentalCurrent),
                                float(values.ScalingFactor), values.KeyCode, values.LibraryNo);
    if (added)
      TakeLoadFlowCurrent(*added);
  }
  RefreshSourceGrid();
  return added != nullptr;
}

void TFrm_StudyMainInjection::MarkSources(int AFlags) {
  TNetDiagWin *window = DiagramWindow();
  if (!window)
    return;
  for (int i = 0; i < FSources->Count(); ++i)
    window->SetElementResults(FSources->GetItem(i).TypeCode, FSources->GetItem(i).SeqNo, nullptr, AFlags);
}

void TFrm_StudyMainInjection::But_AddClick() {
  QPointer<TFrm_StudyMainInjection> form(this);
  ElementPopupMenu().Execute(
      But_Add,
      [form](int32_t code, int32_t seqNo, bool picked) -> uint8_t {
        if (!form)
          return 1;
        if (TNetDiagWin *window = form->DiagramWindow())
          window->StopFlashing();
        form->MarkSources(0);
        if (picked)
          form->AddSourceElement(code, seqNo);
        if (TNetDiagWin *window = form->DiagramWindow())
          window->update();
        return form->EndDiagramSelection() ? 1 : 0;
      },
      [form](TSelectElementPopupMenu &menu) {
        if (!form)
          return;
        for (int i = 0; i < form->FSources->Count(); ++i)
          menu.AddElementItem(form->FSources->GetItem(i).TypeCode, form->FSources->GetItem(i).SeqNo);
      },
      [form](QObject *) {
        if (!form)
          return;
        form->MarkSources(dfFlashElement);
        if (TNetDiagWin *window = form->DiagramWindow())
          window->StartFlashing();
      },
      [form](int32_t code, int32_t seqNo, bool &accepted) { accepted = form && form->AddSourceElement(code, seqNo); },
      [form](int32_t code, int32_t seqNo) {
        if (!form)
          return;
        form->FSources->RemoveSource(code, seqNo);
        form->RefreshSourceGrid();
      },
      0, MakeKindSet({tcInductionMachine, tcSynchronousMachine, tcShunt, tcWindTurbineGenerator}), false, false);
}

void TFrm_StudyMainInjection::But_EditClick() {
  TInjSourceRec *source = SelectedSource();
  if (!source)
    return;
  TInjectionSourceValues values = SourceValues(*source);
  // The source changes in place on OK only: Cancel leaves it, and its current, as they were.
  if (EditInjectionSource(TFrm_HarmonicDataEdit::ModeEdit, NetworkId, values)) {
    source->KeyCode = values.KeyCode;
    source->LibraryNumber = values.LibraryNo;
    source->Setting = float(values.ScalingFactor);
    source->Value = float(values.FundamentalCurrent);
    source->ScaleByFundamental = values.UseLoadFlowCurrent;
    FSources->LoadKeyData(*source);
    TakeLoadFlowCurrent(*source);
  }
  RefreshSourceGrid();
}

void TFrm_StudyMainInjection::But_DeleteClick() {
  if (!SelectedSource())
    return;
  FSources->DeleteItem(FSelectedRow - 1);
  RefreshSourceGrid();
}

void TFrm_StudyMainInjection::But_ViewClick() {
  const TInjSourceRec *source = SelectedSource();
  if (!source)
    return;
  TInjectionSourceValues values = SourceValues(*source);
  EditInjectionSource(TFrm_HarmonicDataEdit::ModeView, NetworkId, values);
}

void TFrm_StudyMainInjection::RadioGroup_TripindClick() {
  if (!FLoading && EditSetupRow())
    WriteInjectionSetting(StudySetupTable(), &TInjectionSettings::Tripind, TripindItems->checkedId());
}

void TFrm_StudyMainInjection::StoreSetupData() {
  if (!EditSetupRow())
    return;
  FSources->SaveToRecord(StudySetupTable());
  WriteInjectionSetting(StudySetupTable(), &TInjectionSettings::SourceCount, FSources->Count());
}

void TFrm_StudyMainInjection::ValidateStudy() {
  TFrm_StudyMain::ValidateStudy();
  if (!FSources || FSources->Count() < 1) {
    PageControl1->setCurrentWidget(Tab_InjSum);
    throw EStudyValidationError(InjectionText(NoSourceText), But_Add);
  }
}

void TFrm_StudyMainInjection::BindCalculationDll() {
  if (const TInjectionEngineFactory &factory = InjectionEngineFactory()) {
    FEngine = factory();
    return;
  }
  TFrm_StudyMain::BindCalculationDll();
  FEngine = MakeHumbrelEngine(BindHumbrelEntries([this](const char *name) { return BindEngineEntry<void *>(name); }));
  EngineLoader->SetAllRoutinesLoaded(true);
}

TInjectionSetupRec TFrm_StudyMainInjection::BuildSetupRecord() {
  TInjectionSetupRec setup{};
  FillSetupRecordTexts(setup);
  TInjectionSettings settings = ReadInjectionSettings(StudySetupTable());
  settings.SourceCount = FSources->Count();
  PackInjectionSettings(settings, setup);
  setup.CalculationMode = CalculationMode;
  return setup;
}

void TFrm_StudyMainInjection::RunCalculation() {
  HarmonicCount = 0;
  if (!LoadFlowRowFound())
    throw EStudyAbort(QStringLiteral("The data state's load flow is missing."));
  TInjectionRunInput input;
  input.Setup = BuildSetupRecord();
  TElementStudyContext study(Tables(), *this, ResultWriter());
  TTable &rows = ElementDataTable();
  WalkKindRows(rows, tcTransformer, [&] {
    if (IsRecordDeleted(rows))
      return true;
    const TStudyTransformerFactorK tx = ReadTransformerFactorK(study, rows);
    input.WindingCounts[tx.SeqNo] = tx.WindingCount;
    input.Transformers.push_back(PackTransformerFactorK(tx));
    return true;
  });
  for (int i = 0; i < FSources->Count(); ++i)
    input.Sources.push_back(PackInjectionSource(FSources->GetItem(i)));

  if (TNetDiagWin *window = DiagramWindow())
    WantHarmonicWaveforms(*window);
  TInjectionStudyRun run(*this, *FEngine, ResultWriter());
  run.StepDone = [this] { StepProgress(); };
  const auto done = [&] {
    HarmonicCount = run.HarmonicCount;
    FEngine.reset();
  };
  try {
    run.Run(SummaryTabulon(), input, SummaryTabulon(), ElementTabulon());
  } catch (...) {
    done();
    throw;
  }
  done();
}

// ---- TFrm_StudyInjection --------------------------------------------------------------------

TFrm_StudyInjection::TFrm_StudyInjection(QWidget *AOwner) : TFrm_StudyMainInjection(AOwner) {
  setObjectName(QStringLiteral("Frm_StudyInjection"));
  StudyType = stHarmonicInjection;
  HelpMessageId = ManualPage;
  BuildControls();
  SetCaptions();
}

TFrm_StudyInjection::~TFrm_StudyInjection() = default;

void TFrm_StudyInjection::BuildControls() {
  auto *options = new QWidget(this);
  options->setObjectName(QStringLiteral("Panel_Options"));
  RadioGroup_OutputOption = RadioItemsGroup(options, "RadioGroup_OutputOption", OutputOptionItems, 3);
  Rg_TIF = RadioItemsGroup(options, "Rg_TIF", TifItems, 3);
  Gb_Thresholds = new QGroupBox(QStringLiteral("Thresholds"), options);
  Gb_Thresholds->setObjectName(QStringLiteral("Gb_Thresholds"));
  auto *thresholds = new QGridLayout(Gb_Thresholds);
  const auto entry = [](QWidget *parent, QGridLayout &grid, int row, QLabel *&label, const char *labelName,
                        QLineEdit *&edit, const char *editName) {
    label = new QLabel(parent);
    label->setObjectName(QLatin1String(labelName));
    edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(editName));
    label->setBuddy(edit);
    grid.addWidget(label, row, 0);
    grid.addWidget(edit, row, 1);
  };
  entry(Gb_Thresholds, *thresholds, 0, Label_cLimit, "Label_cLimit", DBEdit_cLimit, "DBEdit_cLimit");
  entry(Gb_Thresholds, *thresholds, 1, Label_vLimit, "Label_vLimit", DBEdit_vLimit, "DBEdit_vLimit");
  auto *offset = new QGridLayout;
  entry(options, *offset, 0, Label_HarmOff, "Label_HarmOff", DBEdit_HarmOff, "DBEdit_HarmOff");
  auto *layout = new QGridLayout(options);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(RadioGroup_OutputOption, 0, 0, 2, 1);
  layout->addWidget(Gb_Thresholds, 0, 1);
  layout->addLayout(offset, 1, 1);
  layout->addWidget(Rg_TIF, 0, 2, 2, 1);
  if (auto *frame = qobject_cast<QVBoxLayout *>(this->layout()))
    frame->insertWidget(1, options);

  Tab_AddData = new QWidget(PageControl1);
  Tab_AddData->setObjectName(QStringLiteral("Tab_AddData"));
  PageControl1->addTab(Tab_AddData, QString());
  Sg_HarmWave = new TqvGrid(Tab_AddData);
  Sg_HarmWave->setObjectName(QStringLiteral("Sg_HarmWave"));
  Sg_HarmWave->SetColCount(WaveformColumns);
  Sg_HarmWave->SetRowCount(WaveformRows);
  Sg_HarmWave->SetEditable(false);
  Sg_HarmWave->setSelectionBehavior(QAbstractItemView::SelectRows);
  But_AddHarmWave = new QPushButton(Tab_AddData);
  But_AddHarmWave->setObjectName(QStringLiteral("But_AddHarmWave"));
  But_DeleteHarmWave = new QPushButton(Tab_AddData);
  But_DeleteHarmWave->setObjectName(QStringLiteral("But_DeleteHarmWave"));
  auto *buttons = new QHBoxLayout;
  buttons->addWidget(But_AddHarmWave);
  buttons->addWidget(But_DeleteHarmWave);
  buttons->addStretch(1);
  auto *page = new QVBoxLayout(Tab_AddData);
  page->addWidget(Sg_HarmWave, 1);
  page->addLayout(buttons);

  connect(OutputOptionItems, &QButtonGroup::idClicked, this, &TFrm_StudyInjection::RadioGroup_OutputOptionClick);
  connect(TifItems, &QButtonGroup::idClicked, this, &TFrm_StudyInjection::Rg_TIFClick);
  connect(But_AddHarmWave, &QPushButton::clicked, this, &TFrm_StudyInjection::But_AddHarmWaveClick);
  connect(But_DeleteHarmWave, &QPushButton::clicked, this, &TFrm_StudyInjection::But_DeleteHarmWaveClick);
  connect(Sg_HarmWave, &TqvGrid::DeleteKeyUp, this, &TFrm_StudyInjection::But_DeleteHarmWaveClick);
  PageControl1->setCurrentWidget(Tab_InjSum);
  resize(660, 600);
}

void TFrm_StudyInjection::SetCaptions() {
  setWindowTitle(InjectionText(11));
  Label_HarmOff->setText(InjectionText(15));
  RadioGroup_OutputOption->setTitle(InjectionText(16));
  for (int item = 0; item < 3; ++item) {
    OutputOptionItems->button(item)->setText(InjectionText(17 + item));
    TifItems->button(item)->setText(InjectionText(64 + item));
  }
  Label_cLimit->setText(InjectionText(20));
  Label_vLimit->setText(InjectionText(21));
  Rg_TIF->setTitle(InjectionText(67));
  PageControl1->setTabText(PageControl1->indexOf(Tab_AddData), InjectionText(58));
  But_AddHarmWave->setText(InjectionText(23));
  But_DeleteHarmWave->setText(InjectionText(25));
  const int headings[] = {33, 59, 60, 61, 62, 63};
  for (int col = 0; col < WaveformColumns; ++col)
    Sg_HarmWave->SetCellText(col, 0, InjectionText(headings[col]));
  Sg_HarmWave->setColumnWidth(0, Sg_HarmWave->GetTextColWidth(QStringLiteral("999")) + 6);
  Sg_HarmWave->setColumnWidth(1, Sg_HarmWave->GetTextColWidth(QStringLiteral("XXXXXXXXXXXXXXXX")) + 6);
  Sg_HarmWave->setColumnWidth(2, Sg_HarmWave->GetTextColWidth(QStringLiteral("XXXXXXXXXXXX")) + 6);
  for (const int col : {3, 4})
    Sg_HarmWave->setColumnWidth(col, Sg_HarmWave->GetTextColWidth(Sg_HarmWave->GetCellText(col, 0)) + 12);
  Sg_HarmWave->horizontalHeader()->setStretchLastSection(true);
}

void TFrm_StudyInjection::BindToDiagram(TNetDiagWin &ADiagramWindow) {
  FWaveforms = std::make_unique<THarmonicWaveformInterface>(&ADiagramWindow);
  TFrm_StudyMainInjection::BindToDiagram(ADiagramWindow);
  RefreshWaveformGrid();
}

void TFrm_StudyInjection::ShowEdits(const TInjectionSettings &ASettings) {
  const std::pair<QLineEdit *, double> edits[] = {{DBEdit_HarmOff, ASettings.OffsetPercent},
                                                  {DBEdit_cLimit, ASettings.CurrentThreshold},
                                                  {DBEdit_vLimit, ASettings.VoltageThreshold}};
  for (const auto &[edit, value] : edits)
    edit->setText(QString::number(value, 'g', 7));
}

void TFrm_StudyInjection::LoadSetupToControls() {
  TFrm_StudyMainInjection::LoadSetupToControls();
  FLoading = true;
  const TInjectionSettings settings = ReadInjectionSettings(StudySetupTable());
  CheckItem(*TifItems, settings.TifWeighting);
  CheckItem(*OutputOptionItems, settings.OutputOption - 1);
  FLoading = false;
  RadioGroup_OutputOptionClick();
  ShowEdits(settings);
  if (FWaveforms) {
    try {
      FWaveforms->ReadFromBlob(StudySetupTable().FieldByName(QStringLiteral("EXTRADATA2")));
    } catch (const std::exception &e) {
      ShowInfoMessage(MessageOf(e));
    }
    RefreshWaveformGrid();
  }
}

void TFrm_StudyInjection::RadioGroup_OutputOptionClick() {
  if (!FLoading && EditSetupRow() && OutputOptionItems->checkedId() >= 0)
    WriteInjectionSetting(StudySetupTable(), &TInjectionSettings::OutputOption, OutputOptionItems->checkedId() + 1);
  const bool thresholds = OutputOptionItems->checkedId() == 2;
  for (QWidget *control : std::initializer_list<QWidget *>{Gb_Thresholds, Label_cLimit, Label_vLimit, DBEdit_cLimit,
                                                           DBEdit_vLimit})
    control->setEnabled(thresholds);
}

void TFrm_StudyInjection::Rg_TIFClick() {
  if (!FLoading && EditSetupRow())
    WriteInjectionSetting(StudySetupTable(), &TInjectionSettings::TifWeighting, TifItems->checkedId());
}

void TFrm_StudyInjection::RefreshWaveformGrid() {
  const int n = FWaveforms ? FWaveforms->Count() : 0;
  for (int r = 1; r < WaveformRows; ++r) {
    if (r > n) {
      Sg_HarmWave->ClearRow(r);
      continue;
    }
    const THarmonicResults &w = *FWaveforms->GetWaveform(r - 1);
    const QString degrees = QStringLiteral(" (°)");
    Sg_HarmWave->SetCellText(0, r, QString::number(r));
    Sg_HarmWave->SetCellText(1, r, ElementTypeName(BaseTypecode(w.TypeCode, false), 0));
    Sg_HarmWave->SetCellText(2, r, w.ElementName);
    Sg_HarmWave->SetCellText(3, r, FormatRealTrimmed(3, w.FundamentalMagnitude()) +
                                       (w.TypeCode == tcBusbar ? QStringLiteral(" (V)") : QStringLiteral(" (A)")));
    Sg_HarmWave->SetCellText(4, r, FormatRealTrimmed(3, w.FundamentalAngle() - w.BusbarAngleOffset) + degrees);
    Sg_HarmWave->SetCellText(5, r, FormatRealTrimmed(3, w.ReferenceAngle - w.BusbarAngleOffset) + degrees);
  }
}

void TFrm_StudyInjection::But_AddHarmWaveClick() {
  QPointer<TFrm_StudyInjection> form(this);
  FWaveforms->StartSelection(this, false, [form] {
    if (form)
      form->RefreshWaveformGrid();
  });
}

void TFrm_StudyInjection::But_DeleteHarmWaveClick() {
  const int row = Sg_HarmWave->Row();
  if (row < 1 || row > FWaveforms->Count())
    return;
  FWaveforms->DeleteWaveform(row - 1);
  RefreshWaveformGrid();
}

void TFrm_StudyInjection::StoreSetupData() {
  TFrm_StudyMainInjection::StoreSetupData();
  if (!EditSetupRow())
    return;
  TTable &ss = StudySetupTable();
  TInjectionSettings settings = ReadInjectionSettings(ss);
  bool ok = false;
  settings.OffsetPercent = DBEdit_HarmOff->text().trimmed().toDouble(&ok);
  if (OutputOptionItems->checkedId() == 2) {
    settings.CurrentThreshold = DBEdit_cLimit->text().trimmed().toDouble(&ok);
    settings.VoltageThreshold = DBEdit_vLimit->text().trimmed().toDouble(&ok);
  }
  WriteInjectionSettings(settings, ss);
  // The row keeps its list as it was read unless the list has changed.
  if (FWaveforms && FWaveforms->SelectionChanged())
    FWaveforms->WriteToBlob(ss.FieldByName(QStringLiteral("EXTRADATA2")));
}

double TFrm_StudyInjection::EditValue(QLineEdit &AEdit, QLabel &ALabel) {
  bool ok = false;
  const double value = AEdit.text().trimmed().toDouble(&ok);
  if (!ok || !std::isfinite(value)) {
    int count = 0;
    throw EStudyValidationError(
        FormatMessageText(StudyMessageType, 8001, 300, {CaptionOf(ALabel), AEdit.text()}, count), &AEdit);
  }
  return value;
}

void TFrm_StudyInjection::CheckRange(QLineEdit &AEdit, QLabel &ALabel, double ALow, double AHigh,
                                     const QString &ALowText, const QString &AHighText) {
  const double value = EditValue(AEdit, ALabel);
  const double tolerance = 0; // the program's relative tolerance
  if ((value < ALow && !FloatsEqual(value, ALow, tolerance)) || (value > AHigh && !FloatsEqual(value, AHigh, tolerance))) {
    int count = 0;
    throw EStudyValidationError(
        FormatMessageText(StudyMessageType, 8001, 46, {CaptionOf(ALabel), ALowText, AHighText}, count), &AEdit);
  }
}

void TFrm_StudyInjection::ValidateStudy() {
  TFrm_StudyMainInjection::ValidateStudy();
  CheckRange(*DBEdit_HarmOff, *Label_HarmOff, -OffsetLimit, OffsetLimit, QStringLiteral("-10"), QStringLiteral("10"));
  if (OutputOptionItems->checkedId() == 2) {
    CheckRange(*DBEdit_cLimit, *Label_cLimit, 0, ThresholdLimit, QStringLiteral("0"), QStringLiteral("200"));
    CheckRange(*DBEdit_vLimit, *Label_vLimit, 0, ThresholdLimit, QStringLiteral("0"), QStringLiteral("200"));
  }
}

// ---- The entry ------------------------------------------------------------------------------

void ShowInjectionStudy(TNetDiagWin &ADiagramWindow, int AStudySeq) {
  auto *form = new TFrm_StudyInjection(&ADiagramWindow);
  ShowStudyForm(ADiagramWindow, AStudySeq, form);
}

void InstallInjectionStudyCommands() {
  InstallInjectionResultsLoads();
  SetStudyEntryPoint(QStringLiteral("ShowInjectionStudy"), [](TShellDiagramWindow &window, int studySeq, int) {
    if (auto *diagram = dynamic_cast<TNetDiagWin *>(&window))
      ShowInjectionStudy(*diagram, studySeq);
  });
  RegisterStudyStarter(stHarmonicInjection,
                       [](TNetDiagWin &window, int studySeq) { ShowInjectionStudy(window, studySeq); });
  InstallHarmonicWaveformWindow();
  InstallHarmonicProfile();
  RegisterInjectionControl();
}
