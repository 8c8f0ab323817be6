#include "studies/views/ViewResults.h"

#include "diagram/NetDiagWin.h"
#include "diagram/popups/ElementProperty.h"
#include "foundation/ElementTypes.h"
#include "foundation/KavroGlobal.h"
#include "foundation/KavroQuery.h"
#include "foundation/MessageBoxes.h"
#include "foundation/MessageTable.h"
#include "foundation/Utils.h"
#include "netdb/core/NetworkTableSet.h"
#include "network/Network.h"
#include "network/ViewingOptions.h"
#include "platform/tables/Field.h"
#include "platform/tables/Query.h"
#include "platform/tables/Table.h"
#include "platform/tables/TableNames.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QtEndian>

#include <algorithm>
#include <cstring>

namespace {

// No results of the element can be shown: the caller says so with the missing-results message.
struct EViewResultsAbort : std::exception {
  const char *what() const noexcept override { return "No results to show"; }
};

constexpr int ViewTextType = 6;
constexpr int StudyContextBase = 13000;
constexpr int RowsPerEnd = 17;
constexpr int GridVariant = 10;
constexpr int FaultSurveyOption = 2;

TArcFlashBusbarValues &InstalledArcFlashBusbarValues() {
  static TArcFlashBusbarValues values;
  return values;
}

std::vector<int> Range(int first, int last) {
  std::vector<int> numbers;
  for (int n = first; n <= last; ++n)
    numbers.push_back(n);
  return numbers;
}

std::vector<int> operator+(std::vector<int> left, const std::vector<int> &right) {
  left.insert(left.end(), right.begin(), right.end());
  return left;
}

// The load-flow values of the views, REALVAL numbers in row order.
const std::vector<int> &LoadFlowList(int typecode) {
  static const std::vector<int> windTurbine = Range(1, 16) + std::vector<int>{18, 19, 20, 21};
  static const std::vector<int> motor = std::vector<int>{4, 10, 2, 3, 7, 9, 5, 8, 1, 6} + Range(11, 20);
  static const std::vector<int> machine = std::vector<int>{3, 9, 1, 2, 6, 8, 4, 7, 5, 10} + Range(11, 20);
  static const std::vector<int> shunt = std::vector<int>{8, 9, 1, 2, 5, 7, 3, 6, 4, 10} + Range(11, 20);
  static const std::vector<int> busSection = std::vector<int>{1, 2, 4, 6, 3, 5, 7, 8} + Range(9, 20);
  static const std::vector<int> other = Range(1, 20);
  switch (typecode) {
  case tcWindTurbineGenerator:
  case tcBusbar:
    return windTurbine;
  case tcInductionMachine:
    return motor;
  case tcSynchronousMachine:
    return machine;
  case tcShunt:
    return shunt;
  case tcBusSection:
    return busSection;
  default:
    return other;
  }
}
const std::vector<int> LcseEnd1List{1, 2, 9, 11, 3, 13, 7, 15, 17, 18};
const std::vector<int> LcseEnd2List{4, 5, 10, 12, 6, 14, 8, 15, 17, 18};
const std::vector<int> WindingList{9, 10, 1, 2, 6, 8, 3, 7, 4, 5, 11};
const std::vector<int> GridList{1, 2, 6, 8, 4, 7};

bool IsHarmonicStudy(int studyType) { return studyType == stHarmonicInjection || studyType == stG54; }

int Total(const std::vector<int> &counts) {
  int total = 0;
  for (const int n : counts)
    total += n;
  return total;
}

} // namespace

// --- TViewResultsForm ---

TViewResultsForm::TViewResultsForm(TNetDiagWin &AWindow, int APageCount, int ARowCount)
    : QWidget(&AWindow, Qt::Window), FWindow(AWindow) {
  setObjectName(QStringLiteral("ViewResultsForm"));
  setAttribute(Qt::WA_DeleteOnClose);
  auto *layout = new QVBoxLayout(this);
  Label1 = new QLabel(this);
  Label1->setObjectName(QStringLiteral("Label1"));
  Label1->setAlignment(Qt::AlignCenter);
  layout->addWidget(Label1);
  if (APageCount > 1) {
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    layout->addWidget(PageControl1);
  }
  for (int p = 1; p <= APageCount; ++p) {
    TPage page;
    page.Group = new QGroupBox(this);
    page.Group->setObjectName(APageCount > 1 ? QStringLiteral("GroupBoxW%1").arg(p) : QStringLiteral("GroupBox1"));
    auto *grid = new QGridLayout(page.Group);
    grid->setColumnStretch(1, 1);
    const QString prefix = APageCount > 1 ? QStringLiteral("LabelW%1").arg(p) : QStringLiteral("Label");
    for (int r = 1; r <= ARowCount; ++r) {
      auto *description = new QLabel(page.Group);
      description->setObjectName(prefix + QStringLiteral("D%1").arg(r));
      auto *value = new QLabel(page.Group);
      value->setObjectName(prefix + QStringLiteral("V%1").arg(r));
      grid->addWidget(description, r - 1, 0);
      grid->addWidget(value, r - 1, 1);
      page.Descriptions.push_back(description);
      page.Values.push_back(value);
    }
    if (PageControl1) {
      auto *sheet = new QWidget;
      sheet->setObjectName(QStringLiteral("TabSheet%1").arg(p));
      auto *sheetLayout = new QVBoxLayout(sheet);
      sheetLayout->addWidget(page.Group);
      PageControl1->addTab(sheet, QString());
    } else {
      layout->addWidget(page.Group);
    }
    FPages.push_back(page);
  }
  CloseButton = new QPushButton(this);
  CloseButton->setObjectName(QStringLiteral("CloseButton"));
  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(CloseButton);
  buttons->addStretch();
  layout->addLayout(buttons);
  connect(CloseButton, &QPushButton::clicked, this, &TViewResultsForm::CloseButtonClick);
}

TViewResultsForm::~TViewResultsForm() = default;

bool TViewResultsForm::Initialise(int ATypecode, int ASeqNo, const QString &AQuotedName) {
  FTypecode = ATypecode;
  FSeqNo = ASeqNo;
  FQuotedName = AQuotedName;
  FNetworkId = FWindow.NetworkID();
  FStateId = FWindow.DataStateID();
  FStudyType = FWindow.ShownStudyType();
  FStudySeq = FWindow.ShownStudySeq();
  FNetworkName = FWindow.NetworkName();
  SetCaptions();
  return ShowResultsOfStudy(FWindow.ShownStudyStage());
}

bool TViewResultsForm::ShowResultsOfStudy(int AStage) {
  try {
    FStage = AStage;
    TTable er(QString(WorkingDBAlias), WorkingTableName(TNetworkTableKind::ER, FNetworkId, FStateId));
    er.SetReadOnly(true);
    er.Open();
    const bool found = er.FindKey({FNetworkId, FStateId, FStudyType, FStudySeq, FStage, FTypecode, FSeqNo, 0, 0});
    if (!found && FTypecode != tcTransformer && FStudyType != stArcFlash)
      throw EViewResultsAbort();
    std::vector<int> counts;
    if (FStudyType == stLoadflow)
      counts = ShowLoadFlowResults(er);
    else if (IsHarmonicStudy(FStudyType))
      counts = ShowHarmonicResults(er);
    else if (found || FTypecode == tcTransformer || FTypecode == tcBusbar)
      counts = ShowDefaultResults(er);
    if (Total(counts) == 0)
      throw EViewResultsAbort();
    FShownRows = counts;
    ArrangeLayout(counts);
    return true;
  } catch (const EViewResultsAbort &) {
    BeepAndShowMessage(2, 13000, 1);
  } catch (const std::exception &e) {
    ShowErrorMessage(GetMessageText(2, 13000, 2) + QLatin1Char(' ') + MessageOf(e));
  }
  return false;
}

void TViewResultsForm::CloseButtonClick() { close(); }

void TViewResultsForm::closeEvent(QCloseEvent *AEvent) {
  for (TPropertyPopupEntry &entry : PropertyPopupTable())
    if (entry.ResultsView == this)
      entry.ResultsView = nullptr;
  AEvent->accept();
}

QString TViewResultsForm::ElementKindName() const { return ElementTypeName(FTypecode, 0); }

void TViewResultsForm::SetCaptions() {
  CloseButton->setText(GetMessageText(5, 8022, 3));
  const QString study = GetMessageText(ViewTextType, StudyContextBase + FStudyType, 0);
  const QString kind = ElementKindName();
  int placed = 0;
  setWindowTitle(FormatMessageText(5, 8022, 4, {study, kind, FNetworkName}, placed));
  Label1->setText(FormatMessageText(5, 8022, 4, {study, kind + QLatin1Char(' ') + FQuotedName, FNetworkName}, placed));
}

void TViewResultsForm::ArrangeLayout(const std::vector<int> &ARowCounts) {
  for (size_t p = 0; p < FPages.size(); ++p) {
    const int shown = p < ARowCounts.size() ? ARowCounts[p] : 0;
    TPage &page = FPages[p];
    for (size_t r = 0; r < page.Descriptions.size(); ++r) {
      const bool visible = int(r) < shown;
      if (!visible) {
        page.Descriptions[r]->clear();
        page.Values[r]->clear();
      }
      page.Descriptions[r]->setVisible(visible);
      page.Values[r]->setVisible(visible);
    }
    if (PageControl1)
      PageControl1->setTabVisible(int(p), shown > 0);
  }
  adjustSize();
}

QString TViewResultsForm::Description(int ARow) const {
  return GetMessageText(ViewTextType, StudyContextBase + FStudyType, LabelBase() + ARow);
}

bool TViewResultsForm::IsUndefined(const QString &ADescription) { return ADescription.startsWith(QLatin1String("Undef")); }

QString TViewResultsForm::FormatValue(double AValue) const {
  const TNetwork *network = FWindow.Network();
  const int decimals = network && network->ViewingOptions ? network->ViewingOptions->DecimalPlaces : 2;
  return FormatRealTrimmed(std::clamp(decimals, 0, 5), AValue);
}

void TViewResultsForm::SetRow(int APage, int ARow, const QString &ADescription, const QString &AValue) {
  TPage &page = FPages.at(size_t(APage));
  page.Descriptions.at(size_t(ARow))->setText(ADescription + QLatin1Char(':'));
  page.Values.at(size_t(ARow))->setText(AValue);
}

int TViewResultsForm::ShowDescribedRows(int APage, int AFirstDescription, const std::function<QString(int)> &AValue) {
  const int rows = int(FPages.at(size_t(APage)).Descriptions.size());
  int n = 0;
  for (; n < rows; ++n) {
    const QString description = Description(AFirstDescription + n);
    if (IsUndefined(description))
      break;
    SetRow(APage, n, description, AValue(n + 1));
  }
  return n;
}

int TViewResultsForm::ShowListedRows(int APage, const std::vector<int> &ADescriptions, const std::vector<QString> &AValues) {
  for (size_t i = 0; i < AValues.size(); ++i)
    SetRow(APage, int(i), Description(ADescriptions[i]), AValues[i]);
  return int(AValues.size());
}

double TViewResultsForm::Real(TTable &ARow, int ANumber) {
  return ARow.FieldByName(QStringLiteral("REALVAL%1").arg(ANumber)).AsFloat();
}

std::vector<QString> TViewResultsForm::RealTexts(TTable &ARow, const std::vector<int> &ANumbers) const {
  std::vector<QString> texts;
  for (const int n : ANumbers)
    texts.push_back(FormatValue(Real(ARow, n)));
  return texts;
}

// The block holds, for each harmonic order of the study in turn, a group of 32-bit reals.
double TViewResultsForm::HarmonicValue(TTable &ARow, int AGroupSize, int AIndex) const {
  const int orders = FWindow.HarmonicSummaryValue();
  const int order = FWindow.ShownHarmonic();
  const QByteArray block = ARow.FieldByName(QStringLiteral("EXTRADATA")).AsBytes();
  const qsizetype offset = (qsizetype(order - 1) * AGroupSize + AIndex) * qsizetype(sizeof(float));
  if (order < 1 || order > orders || offset + qsizetype(sizeof(float)) > block.size())
    throw EViewResultsAbort();
  const quint32 bits = qFromLittleEndian<quint32>(block.constData() + offset);
  float value = 0;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

std::vector<int> TViewResultsForm::ShowLoadFlowResults(TTable &ARow) {
  const std::vector<int> &list = LoadFlowList(FTypecode);
  return {ShowDescribedRows(0, 1, [&](int n) { return FormatValue(Real(ARow, list.at(size_t(n - 1)))); })};
}

// Machines, shunts and wind turbine generators keep a pair of values per harmonic order.
std::vector<int> TViewResultsForm::ShowHarmonicResults(TTable &ARow) {
  const bool paired = FTypecode == tcInductionMachine || FTypecode == tcSynchronousMachine || FTypecode == tcShunt ||
                      FTypecode == tcWindTurbineGenerator;
  if (!paired)
    return {ShowDescribedRows(0, 1, [&](int n) { return FormatValue(Real(ARow, n)); })};
  const std::vector<QString> values{FormatValue(Real(ARow, 1)), FormatValue(HarmonicValue(ARow, 2, 0)),
                                    FormatValue(HarmonicValue(ARow, 2, 1))};
  return {ShowDescribedRows(0, 1, [&](int n) { return n <= 3 ? values[size_t(n - 1)] : QString(); })};
}

std::vector<int> TViewResultsForm::ShowDefaultResults(TTable &ARow) {
  return {ShowDescribedRows(0, 1, [&](int n) { return FormatValue(Real(ARow, n)); })};
}

// --- Lines, cables and series elements ---

TViewResultsLCSEForm::TViewResultsLCSEForm(TNetDiagWin &AWindow, int APageCount)
    : TViewResultsForm(AWindow, APageCount, RowsPerEnd) {}

void TViewResultsLCSEForm::SetCaptions() {
  TViewResultsForm::SetCaptions();
  PageControl1->setTabText(0, QStringLiteral("End 1"));
  PageControl1->setTabText(1, QStringLiteral("End 2"));
}

std::vector<int> TViewResultsLCSEForm::ShowLoadFlowResults(TTable &ARow) {
  const std::vector<int> rows = Range(1, int(LcseEnd1List.size()));
  return {ShowListedRows(0, rows, RealTexts(ARow, LcseEnd1List)), ShowListedRows(1, rows, RealTexts(ARow, LcseEnd2List))};
}

std::vector<int> TViewResultsLCSEForm::ShowHarmonicResults(TTable &ARow) {
  const std::vector<int> rows = Range(1, 4);
  std::vector<int> counts;
  for (int end = 0; end < 2; ++end)
    counts.push_back(ShowListedRows(end, rows,
                                    {FormatValue(Real(ARow, 2 * end + 1)), FormatValue(Real(ARow, 2 * end + 2)),
                                     FormatValue(HarmonicValue(ARow, 4, 2 * end)),
                                     FormatValue(HarmonicValue(ARow, 4, 2 * end + 1))}));
  return counts;
}

// A transient study's ends share their last three values; other studies number their values
// on from end 1 into end 2.
std::vector<int> TViewResultsLCSEForm::ShowDefaultResults(TTable &ARow) {
  if (FStudyType == stTransientStability) {
    const std::vector<int> rows = Range(1, 11);
    return {ShowListedRows(0, rows, RealTexts(ARow, Range(1, 8) + std::vector<int>{17, 19, 20})),
            ShowListedRows(1, rows, RealTexts(ARow, Range(9, 16) + std::vector<int>{17, 19, 20}))};
  }
  const int end1 = ShowDescribedRows(0, 1, [&](int n) { return FormatValue(Real(ARow, n)); });
  const int end2 = ShowDescribedRows(1, 1, [&](int n) { return FormatValue(Real(ARow, end1 + n)); });
  return {end1, end2};
}

// --- Transformers ---

TViewResultsTrForm::TViewResultsTrForm(TNetDiagWin &AWindow) : TViewResultsLCSEForm(AWindow, 4) {}

void TViewResultsTrForm::SetCaptions() {
  TViewResultsForm::SetCaptions();
  for (int w = 0; w < 4; ++w)
    PageControl1->setTabText(w, GetMessageText(5, 8012, 40 + w));
}

std::vector<int> TViewResultsTrForm::ShowWindings(TTable &ARow, const std::function<int(int, TTable &)> &AShow) {
  std::vector<int> counts;
  for (int w = 1; w <= 4; ++w) {
    if (!ARow.FindKey({FNetworkId, FStateId, FStudyType, FStudySeq, FStage, 40 + w, FSeqNo, 0, 0}))
      break;
    counts.push_back(AShow(w - 1, ARow));
  }
  return counts;
}

std::vector<int> TViewResultsTrForm::ShowLoadFlowResults(TTable &ARow) {
  return ShowWindings(ARow, [&](int page, TTable &winding) {
    return ShowListedRows(page, Range(1, int(WindingList.size())), RealTexts(winding, WindingList));
  });
}

std::vector<int> TViewResultsTrForm::ShowHarmonicResults(TTable &ARow) {
  return ShowWindings(ARow, [&](int page, TTable &winding) {
    return ShowListedRows(page, Range(1, 7),
                          {FormatValue(Real(winding, 1)), FormatValue(Real(winding, 2)),
                           FormatValue(HarmonicValue(winding, 2, 0)), FormatValue(HarmonicValue(winding, 2, 1)),
                           FormatValue(Real(winding, 3)), FormatValue(Real(winding, 4)), FormatValue(Real(winding, 5))});
  });
}

std::vector<int> TViewResultsTrForm::ShowDefaultResults(TTable &ARow) {
  return ShowWindings(ARow, [&](int page, TTable &winding) {
    return ShowDescribedRows(page, 1, [&](int n) { return FormatValue(Real(winding, n)); });
  });
}

// --- Tap changers, grid infeeds, windings ---

std::vector<int> TViewResultsTapChangerForm::ShowLoadFlowResults(TTable &ARow) {
  return {ShowListedRows(0, {1, 2},
                         {QString::number(ARow.FieldByName(QStringLiteral("INTVAL2")).AsInteger()),
                          FormatValue(Real(ARow, 1))})};
}

QString TViewResultsGridForm::ElementKindName() const { return ElementTypeName(tcSynchronousMachine, GridVariant); }

std::vector<int> TViewResultsGridForm::ShowLoadFlowResults(TTable &ARow) {
  return {ShowListedRows(0, Range(1, int(GridList.size())), RealTexts(ARow, GridList))};
}

std::vector<int> TViewResultsTrWdgForm::ShowLoadFlowResults(TTable &ARow) {
  return {ShowListedRows(0, Range(1, int(WindingList.size())), RealTexts(ARow, WindingList))};
}

std::vector<int> TViewResultsTrWdgForm::ShowHarmonicResults(TTable &ARow) {
  return {ShowListedRows(0, Range(1, 7),
                         {FormatValue(Real(ARow, 1)), FormatValue(Real(ARow, 2)), FormatValue(HarmonicValue(ARow, 2, 0)),
                          FormatValue(HarmonicValue(ARow, 2, 1)), FormatValue(Real(ARow, 3)), FormatValue(Real(ARow, 4)),
                          FormatValue(Real(ARow, 5))})};
}

// --- Busbars ---

std::vector<int> TViewResultsBusForm::ShowLoadFlowResults(TTable &ARow) {
  const std::vector<int> &list = LoadFlowList(tcBusbar);
  return {ShowListedRows(0, Range(1, int(list.size())), RealTexts(ARow, list))};
}

std::vector<int> TViewResultsBusForm::ShowHarmonicResults(TTable &ARow) {
  std::vector<QString> values{FormatValue(Real(ARow, 1)), FormatValue(Real(ARow, 2))};
  for (int i = 0; i < 4; ++i)
    values.push_back(FormatValue(HarmonicValue(ARow, 4, i)));
  return {ShowListedRows(0, Range(1, 6), values)};
}

std::vector<int> TViewResultsBusForm::ShowDefaultResults(TTable &ARow) {
  if (FStudyType == stArcFlash)
    return ShowArcFlashResults();
  if (FStudyType == stFault) {
    // The set-up row says whether the study faulted every busbar, and with which fault.
    TQuery setup(WorkingDBAlias);
    setup.SetSQL(QStringList{QStringLiteral("SELECT *"),
                             QStringLiteral("FROM %1").arg(SqlIdentifier(
                                 WorkingTableName(TNetworkTableKind::SS, FNetworkId, FStateId))),
                             QStringLiteral("WHERE (STUDYTYPE=:StudyType)"), QStringLiteral("AND (STUDYSEQ=:StudySeq);")});
    setup.ParamByName(QStringLiteral("StudyType")).SetAsInteger(FStudyType);
    setup.ParamByName(QStringLiteral("StudySeq")).SetAsInteger(FStudySeq);
    setup.Open();
    if (!setup.Eof() && setup.FieldByName(QStringLiteral("INTVAL6")).AsInteger() == FaultSurveyOption)
      return ShowFaultSurveyResults(ARow, setup.FieldByName(QStringLiteral("INTVAL1")).AsInteger());
  }
  return TViewResultsForm::ShowDefaultResults(ARow);
}

// Fourteen values described as the survey's busbar items, then the fault level of a
// single-phase or three-phase survey.
std::vector<int> TViewResultsBusForm::ShowFaultSurveyResults(TTable &ARow, int AFaultKind) {
  constexpr int SurveyRows = 14;
  for (int row = 1; row <= SurveyRows; ++row)
    SetRow(0, row - 1,
           GetMessageText(ViewTextType, StudyContextBase + FStudyType, StudyContextBase + row),
           FormatValue(Real(ARow, row)));
  const QString level = AFaultKind == 1   ? QStringLiteral("Single Phase Fault MVA")
                        : AFaultKind == 4 ? QStringLiteral("Three Phase Fault MVA")
                                          : QString();
  if (level.isEmpty())
    return {SurveyRows};
  SetRow(0, SurveyRows, level, FormatValue(Real(ARow, SurveyRows + 1)));
  return {SurveyRows + 1};
}

std::vector<int> TViewResultsBusForm::ShowArcFlashResults() {
  QStringList values;
  const TArcFlashBusbarValues &read = InstalledArcFlashBusbarValues();
  if (!read || !read(FWindow, FSeqNo, values))
    return {0};
  const int rows = std::min<int>(int(values.size()), int(FPages[0].Descriptions.size()));
  for (int n = 0; n < rows; ++n)
    SetRow(0, n, Description(n + 1), values[n]);
  return {rows};
}

void SetArcFlashBusbarValues(TArcFlashBusbarValues values) { InstalledArcFlashBusbarValues() = std::move(values); }

// --- Opening ---

namespace {

std::unique_ptr<TViewResultsForm> MakeResultsView(int typecode, int seqNo, TNetDiagWin &window) {
  switch (typecode) {
  case tcBusbar:
    return std::make_unique<TViewResultsBusForm>(window);
  case tcLine:
  case tcCable:
  case tcSeriesElement:
    return std::make_unique<TViewResultsLCSEForm>(window);
  case tcTransformer:
    return std::make_unique<TViewResultsTrForm>(window);
  case tcTapChanger:
    return std::make_unique<TViewResultsTapChangerForm>(window);
  case 41:
  case 42:
  case 43:
  case 44:
    return std::make_unique<TViewResultsTrWdgForm>(window);
  case tcSynchronousMachine: {
    TQuery_ED element(window.NetworkID(), window.DataStateID(), false);
    element.LocateElement(tcSynchronousMachine, seqNo);
    if (element.ElementFound() && element.FieldByName(QStringLiteral("INTVAL4")).AsInteger() == 10)
      return std::make_unique<TViewResultsGridForm>(window);
    return std::make_unique<TViewResultsForm>(window);
  }
  default:
    return std::make_unique<TViewResultsForm>(window);
  }
}

} // namespace

bool OpenElementResultsView(int ATypecode, int ASeqNo, int AEntry, const QString &AName) {
  if (AEntry < 1 || AEntry > PropertyPopupSlots)
    return false;
  TPropertyPopupEntry &entry = PropertyPopupTable()[size_t(AEntry - 1)];
  if (!entry.Owner)
    return false;
  try {
    std::unique_ptr<TViewResultsForm> view = MakeResultsView(ATypecode, ASeqNo, *entry.Owner);
    entry.ResultsView = view.get();
    if (!view->Initialise(ATypecode, ASeqNo, DoubleQuoteStr(AName))) {
      entry.ResultsView = nullptr;
      return false;
    }
    view.release()->show();
    return true;
  } catch (const std::exception &e) {
    entry.ResultsView = nullptr;
    ShowErrorMessage(GetMessageText(2, 13000, 3) + QLatin1Char(' ') + MessageOf(e));
    return false;
  }
}

void InstallElementResultViews() { SetElementResultsOpener(OpenElementResultsView); }
