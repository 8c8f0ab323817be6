#include "harmonics/studies/StudyG54.h"

#include "components/listings/Frm_StudyListing.h"
#include "components/qvGrid.h"
#include "diagram/ElementKindSet.h"
#include "diagram/NetDiagWin.h"
#include "diagram/SelectElementPopupMenu.h"
#include "diagram/StudyQueue.h"
#include "foundation/ElementTypes.h"
#include "foundation/KavroQuery.h"
#include "foundation/MessageBoxes.h"
#include "foundation/MessageTable.h"
#include "foundation/NetLibrary.h"
#include "foundation/NetworkTableNames.h"
#include "foundation/Utils.h"
#include "harmonics/forms/HdMeasuredVoltageEdit.h"
#include "harmonics/studies/ElementRating.h"
#include "harmonics/studies/G54ResultForms.h"
#include "harmonics/studies/G54Assessment.h"
#include "libraryforms/LibKeySel.h"
#include "libraryforms/LibKeySelOther.h"
#include "network/StudyData.h"
#include "network/core/ElementRecords.h"
#include "platform/base/Folders.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"
#include "shell/StudyEntryPoints.h"
#include "studies/ElementReaders.h"

#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QTextEdit>
#include <QTextStream>
#include <QVBoxLayout>

#include <algorithm>
#include <tuple>

namespace {

constexpr int G54TextContext = 8030;
constexpr int BusbarColumns = 5;
constexpr int BusbarRows = 50;
constexpr int NoElement = TG54Settings::NoElement;

QString G54Text(int number) { return GetMessageText(5, G54TextContext, number); }

QString G54Message(int number, const QStringList &values) {
  int placed = 0;
  return FormatMessageText(5, G54TextContext, number, values, placed);
}

QLabel *NamedLabel(QWidget *parent, const char *name, const QString &text = {}) {
  auto *label = new QLabel(text, parent);
  label->setObjectName(QLatin1String(name));
  return label;
}

QPushButton *NamedButton(QWidget *parent, const char *name, const QString &text = {}) {
  auto *button = new QPushButton(text, parent);
  button->setObjectName(QLatin1String(name));
  return button;
}

// The second end of a line, cable or series element meets BUSBAR2.
bool IsSecondEnd(int typeCode) { return typeCode == 202 || typeCode == 302 || typeCode == 1402; }

// The name a text is cut to with an ellipsis where its label is too narrow.
void SetElidedText(QLabel &label, const QString &text) {
  label.setToolTip(QString());
  label.setText(text);
  label.setMinimumWidth(0);
}

void SetKeyColour(QLabel &label, bool current, const QString &hint) {
  label.setStyleSheet(current ? QStringLiteral("color: blue") : QStringLiteral("color: red"));
  label.setToolTip(current ? QString() : hint);
}

} // namespace

TFrm_StudyG54::TFrm_StudyG54(QWidget *AOwner) : TFrm_StudyMainInjection(AOwner) {
  setObjectName(QStringLiteral("Frm_StudyG54"));
  StudyType = stG54;
  HelpMessageId = ManualPage;
  BuildControls();
  SetCaptions();
  setMinimumHeight(0);
}

TFrm_StudyG54::~TFrm_StudyG54() = default;

void TFrm_StudyG54::BuildControls() {
  Gb_PCC = new QGroupBox(this);
  Gb_PCC->setObjectName(QStringLiteral("Gb_PCC"));
  Lab_PCCText = NamedLabel(Gb_PCC, "Lab_PCCText",
                           QStringLiteral("Please select a connection to your point of common coupling (PCC). Its "
                                          "harmonic currents will be used for the current assessment:"));
  Lab_PCCText->setWordWrap(true);
  Lab_ConnectionVal = NamedLabel(Gb_PCC, "Lab_ConnectionVal");
  Lab_BusbarVal = NamedLabel(Gb_PCC, "Lab_BusbarVal");
  Lab_RatingKVVal = NamedLabel(Gb_PCC, "Lab_RatingKVVal");
  Lab_FaultLevelVal = NamedLabel(Gb_PCC, "Lab_FaultLevelVal");
  But_SelectPCC = NamedButton(Gb_PCC, "But_SelectPCC");
  auto *pcc = new QGridLayout(Gb_PCC);
  pcc->addWidget(Lab_PCCText, 0, 0, 1, 3);
  pcc->addWidget(Lab_ConnectionVal, 1, 0, 1, 2);
  const std::pair<const char *, QLabel *> values[] = {
      {"Busbar ID:", Lab_BusbarVal}, {"Rating (kV):", Lab_RatingKVVal}, {"Fault Level (MVA):", Lab_FaultLevelVal}};
  int row = 2;
  for (const auto &[caption, value] : values) {
    pcc->addWidget(new QLabel(QLatin1String(caption), Gb_PCC), row, 0);
    pcc->addWidget(value, row++, 1);
  }
  pcc->addWidget(But_SelectPCC, 1, 2);
  pcc->setColumnStretch(1, 1);

  Gb_Stage = new QGroupBox(this);
  Gb_Stage->setObjectName(QStringLiteral("Gb_Stage"));
  Cbo_Stage = new QComboBox(Gb_Stage);
  Cbo_Stage->setObjectName(QStringLiteral("Cbo_Stage"));
  Cbo_Stage->addItems({QString(), QString(), QString()});
  auto *stage = new QHBoxLayout(Gb_Stage);
  stage->addWidget(new QLabel(QStringLiteral("Assessment Level:"), Gb_Stage));
  stage->addWidget(Cbo_Stage, 1);

  Gb_MeasVoltDest = new QGroupBox(this);
  Gb_MeasVoltDest->setObjectName(QStringLiteral("Gb_MeasVoltDest"));
  Lab_MeasVoltDist = NamedLabel(Gb_MeasVoltDest, "Lab_MeasVoltDist",
                                QStringLiteral("Please select the library key describing the measured voltage distortion "
                                               "at the PCC.  If you have associated a library key with the PCC the key "
                                               "will be selected automatically, once the PCC has been chosen."));
  Lab_MeasVoltDist->setWordWrap(true);
  Lab_LibKey = NamedLabel(Gb_MeasVoltDest, "Lab_LibKey");
  Lab_LibSource = NamedLabel(Gb_MeasVoltDest, "Lab_LibSource");
  Lab_LibDesc = NamedLabel(Gb_MeasVoltDest, "Lab_LibDesc");
  Lab_LibKey_val = NamedLabel(Gb_MeasVoltDest, "Lab_LibKey_val");
  Lab_LibSource_val = NamedLabel(Gb_MeasVoltDest, "Lab_LibSource_val");
  Lab_LibDesc_val = NamedLabel(Gb_MeasVoltDest, "Lab_LibDesc_val");
  But_LibSelect = NamedButton(Gb_MeasVoltDest, "But_LibSelect");
  But_LibView = NamedButton(Gb_MeasVoltDest, "But_LibView");
  auto *key = new QGridLayout(Gb_MeasVoltDest);
  key->addWidget(Lab_MeasVoltDist, 0, 0, 1, 3);
  const std::pair<QLabel *, QLabel *> keyRows[] = {
      {Lab_LibKey, Lab_LibKey_val}, {Lab_LibSource, Lab_LibSource_val}, {Lab_LibDesc, Lab_LibDesc_val}};
  row = 1;
  for (const auto &[caption, value] : keyRows) {
    key->addWidget(caption, row, 0);
    key->addWidget(value, row++, 1);
  }
  key->addWidget(But_LibSelect, 1, 2);
  key->addWidget(But_LibView, 2, 2);
  key->setColumnStretch(1, 1);

  if (auto *frame = qobject_cast<QVBoxLayout *>(layout())) {
    frame->insertWidget(1, Gb_PCC);
    frame->insertWidget(2, Gb_Stage);
    frame->insertWidget(3, Gb_MeasVoltDest);
  }

  Sg_InjSum->SetColCount(RatingColumn + 1);
  Lab_TotalRating = NamedLabel(Tab_InjSum, "Lab_TotalRating");
  Lab_TotalRating_val = NamedLabel(Tab_InjSum, "Lab_TotalRating_val");
  auto *total = new QHBoxLayout;
  total->addStretch(1);
  total->addWidget(Lab_TotalRating);
  total->addWidget(Lab_TotalRating_val);
  if (auto *page = qobject_cast<QVBoxLayout *>(Tab_InjSum->layout()))
    page->insertLayout(1, total);

  Tab_AddData = new QWidget(PageControl1);
  Tab_AddData->setObjectName(QStringLiteral("Tab_AddData"));
  PageControl1->addTab(Tab_AddData, QString());
  Sg_MV = new TqvGrid(Tab_AddData);
  Sg_MV->setObjectName(QStringLiteral("Sg_MV"));
  Sg_MV->SetColCount(BusbarColumns);
  Sg_MV->SetRowCount(BusbarRows);
  Sg_MV->SetEditable(false);
  Sg_MV->setSelectionBehavior(QAbstractItemView::SelectRows);
  Sg_MV->verticalHeader()->setDefaultSectionSize(17);
  Sg_MV->SetColInputFilter(1, ifBitmap);
  Sg_MV->CellBitmap() = style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(16, 16);
  auto *buttons = new QHBoxLayout;
  for (auto [button, name, caption] :
       {std::tuple{&But_AddMV, "But_AddMV", ""}, std::tuple{&But_EditMV, "But_EditMV", ""},
        std::tuple{&But_DeleteMV, "But_DeleteMV", ""}, std::tuple{&But_ViewMV, "But_ViewMV", ""},
        std::tuple{&But_ImportMV, "But_ImportMV", "Import"}, std::tuple{&But_DeleteAllMV, "But_DeleteAllMV", "Delete All"}}) {
    *button = NamedButton(Tab_AddData, name, QLatin1String(caption));
    buttons->addWidget(*button);
  }
  buttons->addStretch(1);
  auto *busbarPage = new QVBoxLayout(Tab_AddData);
  busbarPage->addWidget(Sg_MV, 1);
  busbarPage->addLayout(buttons);

  // The triplen choice goes to a page of its own, at its top left corner.
  Tab_ExtraParameters = new QWidget(PageControl1);
  Tab_ExtraParameters->setObjectName(QStringLiteral("Tab_ExtraParameters"));
  PageControl1->addTab(Tab_ExtraParameters, QStringLiteral("Extra Parameters"));
  auto *extra = new QVBoxLayout(Tab_ExtraParameters);
  RadioGroup_Tripind->setParent(Tab_ExtraParameters);
  extra->addWidget(RadioGroup_Tripind, 0, Qt::AlignLeft | Qt::AlignTop);
  extra->addStretch(1);

  But_Stage3Details = NamedButton(this, "But_Stage3Details");
  if (auto *frame = qobject_cast<QVBoxLayout *>(layout()))
    frame->addWidget(But_Stage3Details, 0, Qt::AlignLeft);

  connect(But_SelectPCC, &QPushButton::clicked, this, &TFrm_StudyG54::But_SelectPCCClick);
  connect(Cbo_Stage, &QComboBox::activated, this, &TFrm_StudyG54::Cbo_StageChange);
  connect(But_LibSelect, &QPushButton::clicked, this, &TFrm_StudyG54::But_LibSelectClick);
  connect(But_LibView, &QPushButton::clicked, this, &TFrm_StudyG54::But_LibViewClick);
  connect(But_AddMV, &QPushButton::clicked, this, &TFrm_StudyG54::But_AddMVClick);
  connect(But_EditMV, &QPushButton::clicked, this, &TFrm_StudyG54::But_EditMVClick);
  connect(But_DeleteMV, &QPushButton::clicked, this, &TFrm_StudyG54::But_DeleteMVClick);
  connect(But_ViewMV, &QPushButton::clicked, this, &TFrm_StudyG54::But_ViewMVClick);
  connect(But_ImportMV, &QPushButton::clicked, this, &TFrm_StudyG54::But_ImportMVClick);
  connect(But_DeleteAllMV, &QPushButton::clicked, this, &TFrm_StudyG54::But_DeleteAllMVClick);
  connect(But_Stage3Details, &QPushButton::clicked, this, &TFrm_StudyG54::But_Stage3DetailsClick);
  connect(Sg_MV, &QTableWidget::cellDoubleClicked, this, [this] { But_EditMVClick(); });
  connect(Sg_MV, &TqvGrid::DeleteKeyUp, this, &TFrm_StudyG54::But_DeleteMVClick);
  Sg_MV->OnHintRequired = [this](int, int row, QString &hint) {
    hint.clear();
    if (FBusbars && row >= 1 && row <= FBusbars->Count() && !FBusbars->GetItem(row - 1)->KeyFound)
      hint = G54Text(19);
  };
}

void TFrm_StudyG54::SetCaptions() {
  setWindowTitle(G54Text(1));
  PageControl1->setTabText(PageControl1->indexOf(Tab_InjSum), G54Text(2));
  PageControl1->setTabText(PageControl1->indexOf(Tab_AddData), G54Text(3));
  But_Stage3Details->setText(G54Text(14));
  Lab_TotalRating->setText(G54Text(10));
  for (int item = 0; item < 3; ++item)
    Cbo_Stage->setItemText(item, G54Text(4 + item));
  But_SelectPCC->setText(G54Text(7));
  Lab_LibKey->setText(GetMessageText(5, 8001, 15));
  Lab_LibDesc->setText(GetMessageText(5, 8001, 16));
  Lab_LibSource->setText(GetMessageText(5, 8001, 275));
  But_LibSelect->setText(GetMessageText(5, 8001, 25));
  But_LibView->setText(GetMessageText(5, 8001, 281));
  const std::pair<QPushButton *, int> buttons[] = {{But_AddMV, 23}, {But_EditMV, 24}, {But_DeleteMV, 25}, {But_ViewMV, 26}};
  for (const auto &[button, number] : buttons)
    button->setText(InjectionText(number));
  const QString rating = QStringLiteral("Rating (A)");
  Sg_InjSum->SetCellText(RatingColumn, 0, rating);
  Sg_InjSum->horizontalHeader()->setStretchLastSection(false);
  Sg_InjSum->horizontalHeader()->setSectionResizeMode(6, QHeaderView::Stretch);
  Sg_InjSum->setColumnWidth(RatingColumn, Sg_InjSum->GetTextColWidth(rating) + 4);
  Sg_MV->SetCellText(0, 0, InjectionText(33));
  for (int col = 2; col < BusbarColumns; ++col)
    Sg_MV->SetCellText(col, 0, G54Text(14 + col));
  Sg_MV->setColumnWidth(0, Sg_MV->GetTextColWidth(QStringLiteral("999")) + 6);
  Sg_MV->setColumnWidth(1, 16 + 6);
  for (const int col : {2, 3})
    Sg_MV->setColumnWidth(col, Sg_MV->GetTextColWidth(QStringLiteral("XXXXXXXXXXXX")) + 6);
  Sg_MV->horizontalHeader()->setStretchLastSection(true);
}

void TFrm_StudyG54::WriteSetting(int32_t TG54Settings::*AField, int32_t AValue) {
  if (EditSetupRow())
    WriteG54Setting(StudySetupTable(), AField, AValue);
}

TG54Settings TFrm_StudyG54::Settings() { return ReadG54Settings(StudySetupTable()); }

void TFrm_StudyG54::InitStudySetupRecord() {
  TFrm_StudyMainInjection::InitStudySetupRecord();
  TInjectionSettings injection = ReadInjectionSettings(StudySetupTable());
  injection.OutputOption = 1;
  injection.Tripind = 1;
  WriteInjectionSettings(injection, StudySetupTable());
  WriteG54Settings(TG54Settings{}, StudySetupTable());
}

void TFrm_StudyG54::BindToDiagram(TNetDiagWin &ADiagramWindow) {
  But_ImportMV->setVisible(HasCommandLineSwitch(QStringLiteral("importmv")));
  FRatedKV = std::make_unique<TBusbarRatedKV>(ADiagramWindow.NetworkID(), ADiagramWindow.DataStateID());
  FRating = std::make_unique<TElementRating>(ADiagramWindow.NetworkID(), ADiagramWindow.DataStateID());
  FBusbars = std::make_unique<TG54AssessBusbarColl>(ADiagramWindow.NetworkID(), ADiagramWindow.DataStateID());
  TFrm_StudyMainInjection::BindToDiagram(ADiagramWindow);
}

void TFrm_StudyG54::LoadSetupToControls() {
  TFrm_StudyMainInjection::LoadSetupToControls();
  if (!FBusbars)
    return;
  try {
    FBusbars->LoadFromRecord(StudySetupTable());
  } catch (const std::exception &e) {
    ShowInfoMessage(MessageOf(e));
  }
  ShowAssessmentLevel();
  ShowMeasuredVoltageKey();
  try {
    ShowPCCDetails();
  } catch (const EStudyValidationError &e) {
    ShowInfoMessage(e.Message());
    WriteSetting(&TG54Settings::PccTypeCode, NoElement);
    WriteSetting(&TG54Settings::PccSeqNo, NoElement);
    ShowPCCDetails();
  }
  ShowAssessmentBusbars();
}

void TFrm_StudyG54::ShowAssessmentLevel() {
  const int stage = Settings().StageIndex;
  Cbo_Stage->setCurrentIndex(std::clamp(stage, 0, 2));
  const bool third = stage == 2;
  PageControl1->setTabVisible(PageControl1->indexOf(Tab_AddData), third);
  But_Stage3Details->setVisible(third);
  const bool measured = stage == 1 || stage == 2;
  if (measured != !Gb_MeasVoltDest->isHidden() || FShownStage < 0) {
    const int change = Gb_MeasVoltDest->sizeHint().height();
    Gb_MeasVoltDest->setVisible(measured);
    if (FShownStage >= 0)
      resize(width(), height() + (measured ? change : -change));
  }
  FShownStage = stage;
}

void TFrm_StudyG54::Cbo_StageChange(int AIndex) {
  WriteSetting(&TG54Settings::StageIndex, AIndex);
  ShowAssessmentLevel();
  AssignPCCMeasuredVoltageKey();
}

void TFrm_StudyG54::ClearPCC() {
  for (QLabel *value : {Lab_ConnectionVal, Lab_BusbarVal, Lab_RatingKVVal, Lab_FaultLevelVal})
    value->clear();
  FPccBusbar = NoElement;
}

float TFrm_StudyG54::BusbarFaultLevel(int ASeqNo) {
  TTable er(QString(WorkingDBAlias), WorkingTableName(TNetworkTableKind::ER, NetworkId, DataStateId));
  er.SetReadOnly(true);
  er.Open();
  if (!er.FindKey({NetworkId, DataStateId, LoadFlowStudyType, 0, 0, tcBusbar, ASeqNo}))
    return 0;
  return ReadBusbarFaultLevel(er);
}

void TFrm_StudyG54::ShowPCCDetails() {
  const TG54Settings s = Settings();
  if (s.PccTypeCode == NoElement || s.PccSeqNo == NoElement) {
    ClearPCC();
    return;
  }
  TQuery_ED &query = ElementQuery();
  query.LocateElement(s.PccTypeCode, s.PccSeqNo);
  if (!query.ElementFound()) {
    WriteSetting(&TG54Settings::PccTypeCode, NoElement);
    WriteSetting(&TG54Settings::PccSeqNo, NoElement);
    ClearPCC();
    return;
  }
  Lab_ConnectionVal->setText(query.TypecodeAsString() + QStringLiteral(", ID: ") + query.ElementName());
  FPccBusbar = IsSecondEnd(s.PccTypeCode) ? query.Busbar2() : query.Busbar1();
  query.LocateElement(tcBusbar, FPccBusbar);
  Lab_BusbarVal->setText(query.ElementFound() ? query.ElementName() : QString());
  const float faultLevel = BusbarFaultLevel(FPccBusbar);
  // A busbar without a load-flow row has no fault level to show.
  Lab_FaultLevelVal->setText(faultLevel > 0 ? FloatToGeneral5(faultLevel) : QString());
  Lab_RatingKVVal->setText(FRatedKV->GetRatedKVText(FPccBusbar));
  CheckPCCVoltage();
  AssignPCCMeasuredVoltageKey();
}

void TFrm_StudyG54::CheckPCCVoltage() {
  const TG54VoltageCheck check = ::CheckPCCVoltage(Settings().StageIndex, FRatedKV->GetRatedKV(FPccBusbar));
  if (check.Message == 0)
    return;
  if (check.Refused)
    throw EStudyValidationError(G54Message(check.Message, check.Values), But_SelectPCC);
  ShowInfoMessage(G54Message(check.Message, check.Values));
}

std::pair<int32_t, int32_t> TFrm_StudyG54::BusbarOwnKey(int ASeqNo) {
  TQuery_ED &query = ElementQuery();
  query.LocateElement(tcBusbar, ASeqNo);
  return query.ElementFound() ? ReadBusbarDistortionKey(query) : std::pair<int32_t, int32_t>{0, 0};
}

void TFrm_StudyG54::AssignPCCMeasuredVoltageKey() {
  const int stage = Settings().StageIndex;
  if (stage == 0 || FPccBusbar == NoElement) {
    WriteSetting(&TG54Settings::KeyLibrary, 0);
    WriteSetting(&TG54Settings::KeyCode, 0);
  } else if (const auto [library, code] = BusbarOwnKey(FPccBusbar); code > 0) {
    WriteSetting(&TG54Settings::KeyCode, code);
    WriteSetting(&TG54Settings::KeyLibrary, library);
    But_LibSelect->setEnabled(false);
  } else {
    // A key that came from the busbar goes with it.
    if (!But_LibSelect->isEnabled()) {
      WriteSetting(&TG54Settings::KeyLibrary, 0);
      WriteSetting(&TG54Settings::KeyCode, 0);
    }
    But_LibSelect->setEnabled(true);
  }
  ShowMeasuredVoltageKey();
}

void TFrm_StudyG54::ShowMeasuredVoltageKey() {
  const TG54Settings s = Settings();
  for (QLabel *value : {Lab_LibKey_val, Lab_LibSource_val, Lab_LibDesc_val})
    value->clear();
  But_LibView->setEnabled(s.KeyCode != 0);
  if (s.KeyCode == 0)
    return;
  TNetLibrary library(NetworkId);
  try {
    library.LocateKey(s.KeyLibrary, s.KeyCode, 0);
  } catch (const std::exception &e) {
    Lab_LibKey_val->setText(MessageOf(e));
    SetKeyColour(*Lab_LibKey_val, false, G54Text(19));
    return;
  }
  SetElidedText(*Lab_LibSource_val, QFileInfo(library.LibraryName).fileName());
  SetElidedText(*Lab_LibKey_val, library.KeyName);
  SetElidedText(*Lab_LibDesc_val, library.Description);
  for (QLabel *value : {Lab_LibKey_val, Lab_LibSource_val, Lab_LibDesc_val})
    SetKeyColour(*value, library.IsCurrentVersion, G54Text(19));
}

void TFrm_StudyG54::SelectPCC(int ATypeCode, int ASeqNo) {
  WriteSetting(&TG54Settings::PccTypeCode, ATypeCode);
  WriteSetting(&TG54Settings::PccSeqNo, ASeqNo);
  try {
    ShowPCCDetails();
  } catch (const EStudyValidationError &e) {
    ShowInfoMessage(e.Message());
    WriteSetting(&TG54Settings::PccTypeCode, NoElement);
    WriteSetting(&TG54Settings::PccSeqNo, NoElement);
    ShowPCCDetails();
  }
}

void TFrm_StudyG54::But_SelectPCCClick() {
  QPointer<TFrm_StudyG54> form(this);
  const TG54Settings s = Settings();
  ElementPopupMenu().Execute(
      But_SelectPCC,
      [form](int32_t code, int32_t seqNo, bool picked) -> uint8_t {
        if (!form)
          return 1;
        if (TNetDiagWin *window = form->DiagramWindow())
          window->StopFlashing();
        if (picked)
          form->SelectPCC(code, seqNo);
        return form->EndDiagramSelection() ? 1 : 0;
      },
      [s](TSelectElementPopupMenu &menu) {
        if (s.PccTypeCode != NoElement && s.PccSeqNo != NoElement)
          menu.AddElementItem(s.PccTypeCode, s.PccSeqNo);
      },
      [form, s](QObject *) {
        if (!form || s.PccTypeCode == NoElement)
          return;
        if (TNetDiagWin *window = form->DiagramWindow()) {
          window->SetElementResults(s.PccTypeCode, s.PccSeqNo, nullptr, dfFlashElement);
          window->StartFlashing();
        }
      },
      [form](int32_t code, int32_t seqNo, bool &accepted) {
        accepted = bool(form);
        if (form)
          form->SelectPCC(code, seqNo);
      },
      [form](int32_t, int32_t) {
        if (form)
          form->SelectPCC(NoElement, NoElement);
      },
      1, MakeKindSet({tcLine, tcCable, tcSynchronousMachine, tcSeriesElement, 41, 42, 43, 44}), false, true);
}

void TFrm_StudyG54::But_LibSelectClick() {
  TLibKeyRef key;
  if (!SelectLibraryKeyOfKind(&LibKeySelClass<TFrm_LibKeySelOther_MeasuredVoltageDistortion>, TLibraryNames(NetworkId), key))
    return;
  WriteSetting(&TG54Settings::KeyCode, key.LibCode);
  WriteSetting(&TG54Settings::KeyLibrary, key.LibraryNo);
  ShowMeasuredVoltageKey();
}

void TFrm_StudyG54::But_LibViewClick() {
  TG54Settings s = Settings();
  if (s.KeyCode == 0)
    return;
  EditMeasuredVoltageKey(TFrm_HarmonicDataEdit::ModeView, NetworkId, true, s.KeyLibrary, s.KeyCode);
}

void TFrm_StudyG54::RefreshSourceGrid() {
  TFrm_StudyMainInjection::RefreshSourceGrid();
  FTotalRating = 0;
  const int n = FRating ? Sources().Count() : 0;
  for (int r = 1; r < GridRows; ++r) {
    if (r > n || !FRating) {
      Sg_InjSum->SetCellText(RatingColumn, r, QString());
      continue;
    }
    const TInjSourceRec &source = Sources().GetItem(r - 1);
    float rating = 0;
    try {
      rating = float(FRating->GetRating(source.TypeCode, source.SeqNo));
    } catch (const std::exception &e) {
      Sg_InjSum->SetCellText(RatingColumn, r, QString());
      ShowInfoMessage(MessageOf(e));
      continue;
    }
    Sg_InjSum->SetCellText(RatingColumn, r, FloatToGeneral5(rating));
    FTotalRating += rating;
  }
  Lab_TotalRating_val->setText(FloatToGeneral5(float(FTotalRating)));
}

void TFrm_StudyG54::StoreSetupData() {
  TFrm_StudyMainInjection::StoreSetupData();
  if (!EditSetupRow())
    return;
  TG54Settings s = Settings();
  s.TotalRating = float(FTotalRating);
  s.PccBusbar = FPccBusbar;
  WriteG54Settings(s, StudySetupTable());
  FBusbars->SaveToRecord(StudySetupTable());
}

void TFrm_StudyG54::ValidateStudy() {
  TFrm_StudyMainInjection::ValidateStudy();
  const TG54Settings s = Settings();
  if (s.PccTypeCode == NoElement || s.PccSeqNo == NoElement)
    throw EStudyValidationError(G54Text(8), But_SelectPCC);
  if (TNetDiagWin *window = DiagramWindow()) {
    const bool shown = window->IsolatedAreasShown();
    const bool deenergised = window->IsElementDeenergised(BaseTypecode(s.PccTypeCode, false), s.PccSeqNo);
    window->SetIsolatedAreasShown(shown);
    if (deenergised)
      throw EStudyValidationError(G54Text(21), But_SelectPCC);
  }
  if (s.StageIndex != 0 && s.KeyCode == 0)
    throw EStudyValidationError(Lab_MeasVoltDist->text(), But_LibSelect);
  if (s.StageIndex == 0 && !(FTotalRating > Stage1MinimumRating))
    throw EStudyValidationError(G54Message(11, {QStringLiteral("16")}), But_SelectPCC);
  CheckPCCVoltage();
}

TInjectionSetupRec TFrm_StudyG54::BuildSetupRecord() {
  TInjectionSetupRec setup = TFrm_StudyMainInjection::BuildSetupRecord();
  const TG54Settings s = Settings();
  setup.StudyType = stG54;
  setup.PccBusbar = FPccBusbar;
  setup.PccTypeCode = BaseTypecode(s.PccTypeCode, false);
  setup.PccSeqno = s.PccSeqNo;
  return setup;
}

// ---- Assessment busbars ---------------------------------------------------------------------

void TFrm_StudyG54::ShowAssessmentBusbars() {
  const int n = FBusbars ? FBusbars->Count() : 0;
  for (int r = 1; r < BusbarRows; ++r) {
    if (r > n) {
      Sg_MV->ClearRow(r);
      continue;
    }
    const TG54AssessBusbar &b = *FBusbars->GetItem(r - 1);
    Sg_MV->SetCellText(0, r, QString::number(r));
    Sg_MV->SetCellBitmapShown(1, r, !b.KeyFound);
    Sg_MV->SetCellText(2, r, b.BusbarName);
    Sg_MV->SetCellText(3, r, b.KeyName);
    Sg_MV->SetCellText(4, r, b.KeyDescription);
  }
}

int TFrm_StudyG54::SelectedBusbarIndex() const {
  const int row = Sg_MV->Row();
  return row >= 1 && row <= FBusbars->Count() ? row - 1 : -1;
}

void TFrm_StudyG54::ToggleAssessmentBusbar(int ASeqNo) {
  if (const int listed = FBusbars->IndexOfBusbar(ASeqNo); listed >= 0) {
    FBusbars->DeleteItem(listed);
  } else {
    auto [library, code] = BusbarOwnKey(ASeqNo);
    int libraryNo = library;
    int32_t keyCode = code;
    if (EditMeasuredVoltageKey(TFrm_HarmonicDataEdit::ModeAdd, NetworkId, code > 0, libraryNo, keyCode))
      FBusbars->AddBusbar(ASeqNo, keyCode, libraryNo);
  }
  ShowAssessmentBusbars();
}

void TFrm_StudyG54::But_AddMVClick() {
  QPointer<TFrm_StudyG54> form(this);
  ElementPopupMenu().Execute(
      But_AddMV,
      [form](int32_t, int32_t seqNo, bool picked) -> uint8_t {
        if (!form)
          return 1;
        if (picked)
          form->ToggleAssessmentBusbar(seqNo);
        return 0;
      },
      [form](TSelectElementPopupMenu &menu) {
        if (!form)
          return;
        for (int i = 0; i < form->FBusbars->Count(); ++i)
          menu.AddElementItem(tcBusbar, form->FBusbars->GetItem(i)->BusbarSeqNo);
      },
      [form](QObject *) {
        if (!form)
          return;
        if (TNetDiagWin *window = form->DiagramWindow()) {
          for (int i = 0; i < form->FBusbars->Count(); ++i)
            window->SetElementResults(tcBusbar, form->FBusbars->GetItem(i)->BusbarSeqNo, nullptr, dfFlashElement);
          window->StartFlashing();
        }
      },
      [form](int32_t, int32_t seqNo, bool &accepted) {
        accepted = bool(form);
        if (form)
          form->ToggleAssessmentBusbar(seqNo);
      },
      [form](int32_t, int32_t seqNo) {
        if (form && form->FBusbars->IndexOfBusbar(seqNo) >= 0)
          form->ToggleAssessmentBusbar(seqNo);
      },
      0, MakeKindSet({tcBusbar}), false, false);
}

void TFrm_StudyG54::But_EditMVClick() {
  const int index = SelectedBusbarIndex();
  if (index < 0)
    return;
  const TG54AssessBusbar &b = *FBusbars->GetItem(index);
  const int seqNo = b.BusbarSeqNo;
  int libraryNo = b.LibraryNumber;
  int32_t keyCode = b.KeyCode;
  const bool fixed = BusbarOwnKey(seqNo).second > 0;
  if (!EditMeasuredVoltageKey(TFrm_HarmonicDataEdit::ModeEdit, NetworkId, fixed, libraryNo, keyCode))
    return;
  if (libraryNo != b.LibraryNumber || keyCode != b.KeyCode) {
    FBusbars->DeleteItem(index);
    FBusbars->AddBusbar(seqNo, keyCode, libraryNo);
  }
  ShowAssessmentBusbars();
}

void TFrm_StudyG54::But_ViewMVClick() {
  const int index = SelectedBusbarIndex();
  if (index < 0)
    return;
  const TG54AssessBusbar &b = *FBusbars->GetItem(index);
  int libraryNo = b.LibraryNumber;
  int32_t keyCode = b.KeyCode;
  EditMeasuredVoltageKey(TFrm_HarmonicDataEdit::ModeView, NetworkId, true, libraryNo, keyCode);
}

void TFrm_StudyG54::But_DeleteMVClick() {
  const int index = SelectedBusbarIndex();
  if (index < 0)
    return;
  FBusbars->DeleteItem(index);
  ShowAssessmentBusbars();
}

void TFrm_StudyG54::But_DeleteAllMVClick() {
  if (!ConfirmYesNo(QStringLiteral("Are you sure you want delete all of the items from the list?")))
    return;
  FBusbars->Clear();
  ShowAssessmentBusbars();
}

void TFrm_StudyG54::ImportAssessmentBusbars(const QString &AFileName) {
  QFile file(AFileName);
  if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
    throw Exception(QStringLiteral("Unable to read %1: %2").arg(AFileName, file.errorString()));
  QStringList names;
  QTextStream in(&file);
  while (!in.atEnd())
    names << in.readLine();
  if (names.isEmpty())
    return;
  int libraryNo = 0;
  int32_t keyCode = 0;
  if (!EditMeasuredVoltageKey(TFrm_HarmonicDataEdit::ModeAdd, NetworkId, false, libraryNo, keyCode))
    return;
  FBusbars->Clear();
  TQuery_ED &query = ElementQuery();
  for (const QString &line : names) {
    const QString name = line.trimmed();
    if (name.isEmpty())
      continue;
    query.LocateElement(tcBusbar, name);
    if (query.ElementFound())
      FBusbars->AddBusbar(query.SeqNo(), keyCode, libraryNo);
    else
      ShowInfoMessage(QStringLiteral("SeqNo could not be found for busbar with ID \"%1\".\nYou will need to add this "
                                     "busbar to the list manually.")
                          .arg(name));
  }
  ShowAssessmentBusbars();
}

void TFrm_StudyG54::But_ImportMVClick() {
  const QString name = QFileDialog::getOpenFileName(this, QStringLiteral("Import Busbars"));
  if (name.isEmpty())
    return;
  try {
    ImportAssessmentBusbars(name);
  } catch (const std::exception &e) {
    ShowErrorMessage(MessageOf(e));
  }
}

void TFrm_StudyG54::But_Stage3DetailsClick() {
  const QString file = Folders::InstallDataFolder() + QStringLiteral("/G5_4_Stage3Details.rtf");
  const auto listing = std::make_unique<TFrm_StudyListing>(this);
  listing->resize(600, 450);
  listing->RichEdit1->setLineWrapMode(QTextEdit::WidgetWidth);
  if (listing->LoadStudyListingFromFile(QStringLiteral("G5/4 Stage 3 Details"), file))
    listing->exec();
}

// ---- The entry ------------------------------------------------------------------------------

void ShowG54Study(TNetDiagWin &ADiagramWindow, int AStudySeq) {
  auto *form = new TFrm_StudyG54(&ADiagramWindow);
  ShowStudyForm(ADiagramWindow, AStudySeq, form);
}

void InstallG54StudyCommands() {
  SetStudyEntryPoint(QStringLiteral("ShowG54Study"), [](TShellDiagramWindow &window, int studySeq, int) {
    if (auto *diagram = dynamic_cast<TNetDiagWin *>(&window))
      ShowG54Study(*diagram, studySeq);
  });
  RegisterStudyStarter(stG54, [](TNetDiagWin &window, int studySeq) { ShowG54Study(window, studySeq); });
  InstallG54ResultsWindow();
}
