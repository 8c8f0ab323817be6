/*
 * Drives the data window of a circuit breaker and its two integral trip units, phase and earth.
 * The breaker and the trip units are separate rows of one element table, linked breaker to phase
 * to earth through CHILDTC and CHILDSEQ, and OnTripUnitRow moves the shared cursor to a trip unit
 * and back. Loading finds, creates or copies those rows, fills the lists from the library key,
 * then shows the stored choice. The user's choices go into the rows at once, while names,
 * descriptions and margins wait for StoreFormValues. After most changes UpdateTripUnitControls
 * decides again which controls and tabs can be reached.
 */
#include "elementforms/ElementSwitchCB.h"

#include "diagram/NetDiagWin.h"
#include "components/dataforms/FrmToolbar.h"
#include "foundation/ConfigTable.h"
#include "foundation/ElementTypes.h"
#include "foundation/LibDBTables.h"
#include "foundation/MessageBoxes.h"
#include "foundation/MessageTable.h"
#include "foundation/NetLibrary.h"
#include "foundation/Utils.h"
#include "libraryforms/LibKeySelNonRelayPD.h"
#include "netdb/core/NetworkTableSet.h"
#include "network/CbNetData.h"
#include "network/Elements.h"
#include "network/Network.h"
#include "network/core/ElementRecords.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"
#include "protection/models/CbCurrentRatingGrid.h"
#include "protection/models/Frm_MsControlPanel.h"
#include "protection/models/charts/MsNetGraphDevice.h"
#include "protection/models/charts/qvMPGraphBox.h"
#include "protection/models/core/CbLibData.h"
#include "protection/models/core/MsNetDevice.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QDate>
#include <QDoubleValidator>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>
#include <set>

namespace {

constexpr int CbContext = 8033;
// Subclass written to INTVAL1 of a trip unit's row when it is created and whenever its library key
// is cleared.
constexpr int ElectronicTripUnit = 17;
// Nine characters of the breaker's name, a hyphen and a two-letter suffix make 12, the length
// limit of the trip unit's identifier edit.
constexpr int TripUnitNamePrefix = 9;
constexpr double NewDiscriminationMargin = 0.4;

QString CbText(int number) { return GetMessageText(5, CbContext, number); }

QLabel *CbLabel(const QString &name, const QString &text, QWidget *parent) {
  auto *label = new QLabel(text, parent);
  label->setObjectName(name);
  return label;
}

// Both halves of the key must be positive. SetTripUnitKey writes zero to both to switch protection
// off, so this test also tells whether a trip unit is in use.
bool RowHasKey(TDataSet &row) {
  return row.FieldByName(QStringLiteral("KEY1CODE")).AsInteger() > 0 &&
         row.FieldByName(QStringLiteral("KEY1LIB")).AsInteger() > 0;
}

} // namespace

// --- The breaker kinds ---

const std::array<TCircuitBreakerKind, 6> &CircuitBreakerKinds() {
  // A function-local static is built on the first call and lives until the program ends, so
  // references into the table stay valid for the forms made from it.
  static const std::array<TCircuitBreakerKind, 6> kinds{{
      {1, "TElementSwitchCB_ACBForm", &LibKeySelClass<TFrm_LibKeySelNonRelayPD_Switch_ACB>, 2, 3},
      {2, "TElementSwitchCB_MCCBForm", &LibKeySelClass<TFrm_LibKeySelNonRelayPD_Switch_MCCB>, 6, 7},
      {3, "TElementSwitchCB_VCBForm", &LibKeySelClass<TFrm_LibKeySelNonRelayPD_Switch_VCB>, 8, 9},
      {4, "TElementSwitchCB_OCBForm", &LibKeySelClass<TFrm_LibKeySelNonRelayPD_Switch_OCB>, 10, 11},
      {5, "TElementSwitchCB_SCBForm", &LibKeySelClass<TFrm_LibKeySelNonRelayPD_Switch_SCB>, 12, 13},
      {6, "TElementSwitchCB_RMUCBForm", &LibKeySelClass<TFrm_LibKeySelNonRelayPD_Switch_RMUCB>, 14, 15},
  }};
  return kinds;
}

// --- The combination list ---

TTripUnitComboBox::TTripUnitComboBox(QWidget *parent) : TqvOwnerDrawnComboBox(parent) {
  // The plain row is 14 pixels at 96 dpi and grows with the screen: at 144 dpi it is 14 * 144 / 96
  // = 21. With no screen yet, 96 is assumed.
  const double dpi = screen() ? screen()->logicalDotsPerInch() : 96;
  FPlainHeight = int(std::lround(14 * dpi / 96));
}

// Cuts at the first bar, so "A|B|C" gives the name "A" and the description "B|C". Text without a
// bar is all name, and the description comes back empty.
void TTripUnitComboBox::SplitItem(const QString &text, QString &name, QString &description) {
  const int bar = text.indexOf(QLatin1Char('|'));
  name = bar < 0 ? text : text.left(bar);
  description = bar < 0 ? QString() : text.mid(bar + 1);
}

// Leaves out the scroll bar and a margin of 4, so that the height measured in ItemHeight allows
// for a list that scrolls. In a very narrow box the result can be negative, which the caller has
// to clamp.
int TTripUnitComboBox::DescriptionWidth() const {
  const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
  return contentsRect().width() - FColumnSplit - scrollBar - 4;
}

// An item is as tall as its description wrapped to the column. The measure has to use the same
// word wrap as DrawCombination, or long descriptions would be cut or leave gaps.
int TTripUnitComboBox::ItemHeight(int index) const {
  QString name, description;
  SplitItem(itemText(index), name, description);
  if (description.isEmpty())
    return FPlainHeight;
  // The height of 100000 is just a bound too large to matter, so the width alone decides where
  // lines break. The width is kept at 1 or more because DescriptionWidth can go below zero.
  const QRect wrapped = fontMetrics().boundingRect(QRect(0, 0, std::max(DescriptionWidth(), 1), 100000),
                                                   Qt::TextWordWrap, description);
  return wrapped.height();
}

void TTripUnitComboBox::DrawItem(QPainter &canvas, int index, const QRect &rect) const {
  DrawCombination(canvas, index, rect, false);
}

// The closed box cuts the description with an ellipsis where the list wraps it.
void TTripUnitComboBox::DrawClosedItem(QPainter &canvas, int index, const QRect &rect) const {
  DrawCombination(canvas, index, rect, true);
}

// Serves both the list and the closed box, which differ in margin and in how the description is
// fitted. With a split of 100 and the list's margin of 4, the name starts at 4 and is 96 wide, and
// the description starts at 104.
void TTripUnitComboBox::DrawCombination(QPainter &canvas, int index, const QRect &rect, bool editPart) const {
  QString name, description;
  SplitItem(itemText(index), name, description);
  const int margin = editPart ? 2 : 4;
  const QRect nameRect(rect.left() + margin, rect.top(), FColumnSplit - margin, rect.height());
  canvas.drawText(nameRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                  fontMetrics().elidedText(name, Qt::ElideRight, std::max(nameRect.width(), 0)));
  if (description.isEmpty())
    return;
  const QRect descriptionRect(rect.left() + margin + FColumnSplit, rect.top(),
                              rect.right() - (rect.left() + margin + FColumnSplit), rect.height());
  if (editPart)
    canvas.drawText(descriptionRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                    fontMetrics().elidedText(description, Qt::ElideRight, std::max(descriptionRect.width(), 0)));
  else
    canvas.drawText(descriptionRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, description);
}

// --- A trip unit's page ---

struct TElementSwitchCBForm::TTripUnitPage {
  // Key of the trip unit's row together with tcProtectionDevice. It stays 0 until
  // LocateTripUnitRecords or CreateTripUnitRecords sets it, and OnTripUnitRow can't find the row
  // before that.
  int SeqNo = 0;
  QString Suffix;      // "Phase" or "Earth"
  QString IdSuffix;    // of Set Trip Unit Identifier: "OC" or "E"
  QString NewSuffix;   // of a new trip unit's name: "OC" or "EF"
  QWidget *Tab = nullptr;
  // Chk_Protection sits on the breaker's page, since it decides whether this unit's own tab is
  // shown at all. The other two boxes are on the tab.
  QCheckBox *Chk_Protection = nullptr, *Chk_TripUnitActive = nullptr, *Chk_ShowAllCurves = nullptr;
  QPushButton *But_EditSettings = nullptr, *But_EditSettings_1 = nullptr, *But_SetID = nullptr;
  QLineEdit *DBEd_TripUnitID = nullptr, *DBEd_TripUnitDesc = nullptr, *DBEd_TripUnitDiscMarg = nullptr;
  QGroupBox *Gb_Setting = nullptr;
  QWidget *Pan_Setting = nullptr, *Pan_DeviceGraph = nullptr;
  // Declared before GraphDevice, which is built from a reference to it. Members are destroyed in
  // reverse order, so the device outlives its graph wrapper.
  std::unique_ptr<TMsNetDevice_TripUnit> Device;
  std::unique_ptr<TMsNetGraphDevice> GraphDevice;
  // A plain pointer that the form's destructor deletes itself, ahead of the devices.
  TqvMPGraphBox *Graph = nullptr;
  // Gives "Lab_StagePhase" or "Lab_StageEarth". FillStageLabels receives this prefix, so the
  // labels built in BuildTripUnitPage must keep names that start with it.
  QString LabelPrefix() const { return QStringLiteral("Lab_Stage") + Suffix; }
};

TElementSwitchCBForm::TElementSwitchCBForm(TNetDiagWin *owner, const TCircuitBreakerKind &kind)
    : TElementSwitchForm(owner), FKind(kind), FLibData(std::make_unique<TCbLibData>(true)) {
  setObjectName(QStringLiteral("ElementSwitchCBForm"));
  // The group box of the switch form takes the place of the breaker's hidden one.
  FGroupPlace = {8, 20, 80};
  PageControl1->setTabText(0, CbText(9));
  // Has to run before the trip unit pages, because they insert their protection rows behind the
  // library panel and the value grid that are laid out here.
  BuildKindPage();
  for (int unit : {Phase, Earth})
    BuildTripUnitPage(unit);
  Tim_RefreshCurrentSettings = new QTimer(this);
  Tim_RefreshCurrentSettings->setObjectName(QStringLiteral("Tim_RefreshCurrentSettings"));
  // Single shot, so several library loads within 20 ms restart the wait and end in one refresh of
  // the rating grid.
  Tim_RefreshCurrentSettings->setSingleShot(true);
  Tim_RefreshCurrentSettings->setInterval(20);
  connect(Tim_RefreshCurrentSettings, &QTimer::timeout, this, &TElementSwitchCBForm::Tim_RefreshCurrentSettingsTimer);
  // The form watches the breaker's name edit for focus changes, which lets trip unit names follow
  // a renamed breaker.
  DBEdit_Id->installEventFilter(this);
  ConnectLibraryKeyPanel([this] { Button_LibSelectClick(); },
                         [this] {
                           UpdateLibraryFields(TableElementData->FieldByName(QStringLiteral("KEY1LIB")).AsInteger(),
                                               TableElementData->FieldByName(QStringLiteral("KEY1CODE")).AsInteger());
                           ShowBreakerState();
                         });
}

TElementSwitchCBForm::~TElementSwitchCBForm() {
  // The graphs draw the devices: they go first.
  for (auto &page : FUnits)
    if (page) {
      // The pages are members, so they and their devices are destroyed before the base class
      // deletes the child widgets. Without this loop a graph would outlive the device it draws.
      // The test for a page covers a unit that was never built.
      page->Graph->SetMsNetDevice(nullptr);
      delete page->Graph;
      page->Graph = nullptr;
    }
}

// Lays out the breaker's page: the library panel at position 0 and the value grid at 1.
// BuildTripUnitPage counts on this and puts its rows at 2 and 3.
void TElementSwitchCBForm::BuildKindPage() {
  QWidget *page = KindLayout()->parentWidget();
  KindLayout()->insertWidget(0, AddLibraryKeyPanel(page, QString()));
  auto *grid = new QGridLayout;
  int row = 0;
  // Adds one caption and an empty value label spanning two columns, moves on to the next row and
  // returns the value label. The row counter is captured by reference, so the order of the calls
  // is the order on the page.
  const auto valueRow = [&](const QString &caption, const QString &text, const QString &value) {
    grid->addWidget(CbLabel(caption, text, page), row, 0);
    QLabel *shown = CbLabel(value, QString(), page);
    grid->addWidget(shown, row++, 1, 1, 2);
    return shown;
  };
  Lab_Manufacturer_val = valueRow(QStringLiteral("Lab_Manufacturer"), QStringLiteral("Manufacturer:"),
                                  QStringLiteral("Lab_Manufacturer_val"));
  Lab_RatedVoltage_val = valueRow(QStringLiteral("Lab_RatedVoltage"), CbText(1), QStringLiteral("Lab_RatedVoltage_val"));
  Lab_RatedCurrent_val = valueRow(QStringLiteral("Lab_RatedCurrent"), CbText(2), QStringLiteral("Lab_RatedCurrent_val"));
  Lab_NumberPoles_val = valueRow(QStringLiteral("Lab_NumPoles"), CbText(3), QStringLiteral("Lab_NumberPoles_val"));
  Chk_ShuntTrip = new QCheckBox(QStringLiteral("Circuit Breaker has Shunt Trip"), page);
  Chk_ShuntTrip->setObjectName(QStringLiteral("Chk_ShuntTrip"));
  grid->addWidget(Chk_ShuntTrip, row++, 0, 1, 3);
  Lab_ShuntTripOpTime_val =
      valueRow(QStringLiteral("Lab_ShuntTripOpTime"), CbText(5), QStringLiteral("Lab_ShuntTripOpTime_val"));
  // The helper returns just the value label, so the caption is fetched by its object name.
  // UpdateLibraryFields needs it to hide caption and value together.
  Lab_ShuntTripOpTime = findChild<QLabel *>(QStringLiteral("Lab_ShuntTripOpTime"));
  Lab_CurrentRatings = CbLabel(QStringLiteral("Lab_CurrentRatings"), CbText(7) + QLatin1Char(':'), page);
  grid->addWidget(Lab_CurrentRatings, row++, 0, 1, 3);
  Pan_CurrentRatings = new QWidget(page);
  Pan_CurrentRatings->setObjectName(QStringLiteral("Pan_CurrentRatings"));
  Pan_CurrentRatings->setMinimumSize(300, 110);
  auto *ratings = new QVBoxLayout(Pan_CurrentRatings);
  ratings->setContentsMargins(0, 0, 0, 0);
  FRatingGrid = new TCbCurrentRatingGrid(Pan_CurrentRatings);
  FRatingGrid->setObjectName(QStringLiteral("CurrentRatingGrid"));
  // The grid is given a pointer into FLibData, which must therefore exist before this page is
  // built. Whoever changes the ratings has to call SetRatings again, as UpdateLibraryFields does.
  FRatingGrid->SetRatings(&FLibData->CurrentRatings);
  FRatingGrid->SetEditable(false);
  ratings->addWidget(FRatingGrid);
  grid->addWidget(Pan_CurrentRatings, row++, 0, 1, 3);
  // The row isn't advanced here, so that the description heading shares the line with this
  // caption. LoadWindow later reads the heading's position to align the list's second column.
  grid->addWidget(CbLabel(QStringLiteral("Lab_TripUnit"), QStringLiteral("Integral Tripping Unit:"), page), row, 0);
  Lab_TuDesc = CbLabel(QStringLiteral("Lab_TuDesc"), QStringLiteral("Description"), page);
  grid->addWidget(Lab_TuDesc, row++, 2);
  Cbo_TripUnit = new TTripUnitComboBox(page);
  Cbo_TripUnit->setObjectName(QStringLiteral("Cbo_TripUnit"));
  Cbo_TripUnit->setMinimumWidth(420);
  grid->addWidget(Cbo_TripUnit, row++, 0, 1, 3);
  Lab_SensorRatings = CbLabel(QStringLiteral("Lab_SensorRatings"), QString(), page);
  grid->addWidget(Lab_SensorRatings, row, 0);
  Cbo_SensorRating = new QComboBox(page);
  Cbo_SensorRating->setObjectName(QStringLiteral("Cbo_SensorRating"));
  grid->addWidget(Cbo_SensorRating, row++, 1);
  Lab_TypeOfRelease_val =
      valueRow(QStringLiteral("Lab_TypeOfRelease"), QStringLiteral("Type of Release:"), QStringLiteral("Lab_TypeOfRelease_val"));
  Lab_TypeOfRelease = findChild<QLabel *>(QStringLiteral("Lab_TypeOfRelease"));
  KindLayout()->insertLayout(1, grid);
  // The clicked and activated signals report the user's actions, not setChecked or
  // setCurrentIndex. Code that changes these controls itself must call the handler when it wants
  // its effects.
  connect(Chk_ShuntTrip, &QCheckBox::clicked, this, &TElementSwitchCBForm::Chk_ShuntTripClick);
  connect(Cbo_TripUnit, qOverload<int>(&QComboBox::activated), this, &TElementSwitchCBForm::Cbo_TripUnitChange);
  connect(Cbo_SensorRating, qOverload<int>(&QComboBox::activated), this, &TElementSwitchCBForm::Cbo_SensorRatingChange);
}

// The unit number does several jobs: index into FUnits, offset of the layout row and tab, value of
// INTVAL4 in the row and offset of the sequence number. Phase is 0 and Earth is 1, and changing
// these values would break stored rows.
void TElementSwitchCBForm::BuildTripUnitPage(int unit) {
  auto page = std::make_unique<TTripUnitPage>();
  TTripUnitPage &p = *page;
  p.Suffix = unit == Phase ? QStringLiteral("Phase") : QStringLiteral("Earth");
  p.IdSuffix = unit == Phase ? QStringLiteral("OC") : QStringLiteral("E");
  p.NewSuffix = unit == Phase ? QStringLiteral("OC") : QStringLiteral("EF");
  const QString &s = p.Suffix;
  // The protection box and the twin of the page's Edit Settings button on the breaker's page.
  QWidget *kindPage = KindLayout()->parentWidget();
  auto *protectionRow = new QHBoxLayout;
  p.Chk_Protection = new QCheckBox(unit == Phase ? QStringLiteral("Phase Protection") : QStringLiteral("Earth Protection"),
                                   kindPage);
  p.Chk_Protection->setObjectName(QStringLiteral("Chk_Protection") + s);
  p.But_EditSettings_1 = new QPushButton(QStringLiteral("Edit Settings..."), kindPage);
  p.But_EditSettings_1->setObjectName(QStringLiteral("But_EditSettings%1_1").arg(s));
  // In a dialog Qt would otherwise let an auto-default button answer the Enter key pressed in an
  // edit.
  p.But_EditSettings_1->setAutoDefault(false);
  protectionRow->addWidget(p.Chk_Protection);
  protectionRow->addWidget(p.But_EditSettings_1);
  protectionRow->addStretch(1);
  // Phase goes to position 2 and earth to 3, so phase has to be built first.
  KindLayout()->insertLayout(2 + unit, protectionRow);

  p.Tab = new QWidget;
  p.Tab->setObjectName(QStringLiteral("Tab_TripUnitSettings") + s);
  auto *layout = new QHBoxLayout(p.Tab);
  auto *left = new QVBoxLayout;
  auto *ids = new QGridLayout;
  // Makes a caption and an edit on one row. The caption gets its text further down through
  // SetControlText. The textEdited signal fires for typing but not for setText, so filling the
  // page from its row doesn't mark the data as changed.
  const auto edit = [&](const QString &name, int row, const QString &caption) {
    ids->addWidget(CbLabel(caption, QString(), p.Tab), row, 0);
    auto *e = new QLineEdit(p.Tab);
    e->setObjectName(name);
    ids->addWidget(e, row, 1);
    connect(e, &QLineEdit::textEdited, this, [this] { SetDataChanged(true); });
    return e;
  };
  p.DBEd_TripUnitID = edit(QStringLiteral("DBEd_TripUnitID") + s, 0, QStringLiteral("Lab_TripUnitID") + s);
  p.DBEd_TripUnitID->setMaxLength(12);
  p.But_SetID = new QPushButton(QStringLiteral("Set Trip Unit Identifier"), p.Tab);
  p.But_SetID->setObjectName(QStringLiteral("But_SetID") + s);
  p.But_SetID->setAutoDefault(false);
  ids->addWidget(p.But_SetID, 0, 2);
  p.DBEd_TripUnitDesc = edit(QStringLiteral("DBEd_TripUnitDesc") + s, 1, QStringLiteral("Lab_TripUnitDesc") + s);
  p.DBEd_TripUnitDiscMarg = edit(QStringLiteral("DBEd_TripUnitDiscMarg") + s, 2, QStringLiteral("Lab_TripUnitDisc") + s);
  auto *validator = new QDoubleValidator(0, 1e6, 6, p.DBEd_TripUnitDiscMarg);
  validator->setLocale(QLocale::c());
  p.DBEd_TripUnitDiscMarg->setValidator(validator);
  left->addLayout(ids);
  p.Chk_TripUnitActive = new QCheckBox(p.Tab);
  p.Chk_TripUnitActive->setObjectName(QStringLiteral("Chk_TripUnitActive") + s);
  left->addWidget(p.Chk_TripUnitActive);
  p.Gb_Setting = new QGroupBox(QStringLiteral("Settings"), p.Tab);
  p.Gb_Setting->setObjectName(QStringLiteral("Gb_Setting") + s);
  auto *settings = new QVBoxLayout(p.Gb_Setting);
  // Ten labels, numbered 0 to 9 behind the prefix, are made in advance and kept hidden.
  // FillStageLabels is given the prefix and the form to reach them.
  for (int n = 0; n < 10; ++n) {
    QLabel *stage = CbLabel(p.LabelPrefix() + QString::number(n), QString(), p.Gb_Setting);
    stage->hide();
    settings->addWidget(stage);
  }
  QLabel *multiplier = CbLabel(p.LabelPrefix() + QStringLiteral("BCM"), QString(), p.Gb_Setting);
  multiplier->hide();
  settings->addWidget(multiplier);
  p.But_EditSettings = new QPushButton(QStringLiteral("Edit Settings..."), p.Gb_Setting);
  p.But_EditSettings->setObjectName(QStringLiteral("But_EditSettings") + s);
  p.But_EditSettings->setAutoDefault(false);
  settings->addWidget(p.But_EditSettings);
  p.Chk_ShowAllCurves = new QCheckBox(QStringLiteral("Show All Curves"), p.Gb_Setting);
  p.Chk_ShowAllCurves->setObjectName(QStringLiteral("Chk_ShowAllCurves") + s);
  p.Chk_ShowAllCurves->setToolTip(QStringLiteral("Show the complete curves for all stages"));
  settings->addWidget(p.Chk_ShowAllCurves);
  left->addWidget(p.Gb_Setting);
  p.Pan_Setting = new QWidget(p.Tab);
  p.Pan_Setting->setObjectName(QStringLiteral("Pan_Setting") + s);
  p.Pan_Setting->setMinimumWidth(280);
  // Hidden until But_EditSettingsClick swaps it with the settings group. EndSettingsEdit swaps
  // them back.
  p.Pan_Setting->hide();
  left->addWidget(p.Pan_Setting, 1);
  left->addStretch(1);
  layout->addLayout(left);
  p.Pan_DeviceGraph = new QWidget(p.Tab);
  p.Pan_DeviceGraph->setObjectName(QStringLiteral("Pan_DeviceGraph") + s);
  p.Pan_DeviceGraph->setMinimumSize(360, 300);
  layout->addWidget(p.Pan_DeviceGraph, 1);
  // The phase tab goes to index 1 and the earth tab to 2, behind the breaker's page. They start
  // hidden and appear when UpdateTripUnitControls finds protection switched on and a rating
  // chosen.
  PageControl1->insertTab(1 + unit, p.Tab, CbText(10 + unit));
  PageControl1->setTabVisible(PageControl1->indexOf(p.Tab), false);

  // The order matters: the graph wrapper takes a reference to the device. The graph gets no device
  // yet, as ShowTripUnitDevice attaches it once there is something to draw.
  p.Device = std::make_unique<TMsNetDevice_TripUnit>();
  p.GraphDevice = std::make_unique<TMsNetGraphDevice>(*p.Device);
  p.Graph = TqvMPGraphBox::CreateWithAxes(p.Pan_DeviceGraph, GetMessageText(5, 8017, 91), QStringLiteral("Current (A)"));

  // These captions are set by object name, so the labels must already have been created by the
  // edit helper above.
  SetControlText(QStringLiteral("Lab_TripUnitID") + s, GetMessageText(5, 8001, 0));
  SetControlText(QStringLiteral("Lab_TripUnitDesc") + s, GetMessageText(5, 8001, 1));
  SetControlText(QStringLiteral("Lab_TripUnitDisc") + s, GetMessageText(5, 8017, 105));
  p.Chk_TripUnitActive->setText(CbText(8));

  // The lambdas copy the unit number, because the parameter is gone by the time a signal arrives.
  connect(p.Chk_Protection, &QCheckBox::clicked, this, [this, unit] { Chk_ProtectionClick(unit); });
  for (QPushButton *button : {p.But_EditSettings, p.But_EditSettings_1})
    connect(button, &QPushButton::clicked, this, [this, unit] { But_EditSettingsClick(unit); });
  connect(p.Chk_ShowAllCurves, &QCheckBox::clicked, this, [this, unit] { Chk_ShowAllCurvesClick(unit); });
  connect(p.Chk_TripUnitActive, &QCheckBox::clicked, this, [this, unit] { Chk_TripUnitActiveClick(unit); });
  connect(p.But_SetID, &QPushButton::clicked, this, [this, unit] { But_SetIDClick(unit); });
  // The page is handed over last, and Device and the other accessors can't be used for this unit
  // before that. Moving the pointer leaves the page where it is in memory, so p stays valid.
  FUnits[size_t(unit)] = std::move(page);
}

// State index 1 means closed, and any other index draws the open symbol.
int TElementSwitchCBForm::GetSymbolCode() const {
  return SwitchStateIndex() == 1 ? FKind.ClosedSymbol : FKind.OpenSymbol;
}

TMsNetDevice_TripUnit &TElementSwitchCBForm::Device(int unit) const { return *FUnits[size_t(unit)]->Device; }
int TElementSwitchCBForm::TripUnitSeqNo(int unit) const { return FUnits[size_t(unit)]->SeqNo; }
QString TElementSwitchCBForm::TripUnitName(int unit) const { return FUnits[size_t(unit)]->DBEd_TripUnitID->text(); }
bool TElementSwitchCBForm::TripUnitProtected(int unit) const { return FUnits[size_t(unit)]->Chk_Protection->isChecked(); }
bool TElementSwitchCBForm::RatingSelected() const { return Cbo_SensorRating->currentIndex() >= 0; }

// Entry 0 of the list is the blank choice, so list index 3 stands for trip unit 2 in the library
// data. The result is null for the blank choice or no selection. It points into FLibData, so don't
// keep it across UpdateLibraryFields, which clears and reloads that data.
TCbTripUnit *TElementSwitchCBForm::SelectedCombination() const {
  const int index = Cbo_TripUnit->currentIndex();
  return index >= 1 && index <= FLibData->TripUnits.Count() ? FLibData->TripUnits.GetItem(index - 1) : nullptr;
}

// --- The trip units' rows ---

void TElementSwitchCBForm::OnTripUnitRow(int unit, bool write, const std::function<void(TTable &row)> &action) {
  // Runs the action with the table standing on the unit's row, then returns to the row it started
  // from. Breaker and trip units share this table and its cursor. A writing action must not call
  // this method again, since the inner call would post the row still being edited.
  TTable &table = *TableElementData;
  // A pending edit is posted before the cursor moves. Afterwards the breaker's row is no longer in
  // edit state, so code that goes on writing to it must first call EditElementRow.
  if (table.State() != TDataSetState::dsBrowse) {
    table.FieldByName(QStringLiteral("RECDATE")).SetAsDate(QDate::currentDate());
    table.FieldByName(QStringLiteral("CONTROL")).SetAsInteger(1);
    table.Post();
  }
  const qint64 here = table.Bookmark();
  if (!table.FindKey({tcProtectionDevice, TripUnitSeqNo(unit)}))
    throw Exception(QStringLiteral("The %1 trip unit's row was not found.").arg(unit == Phase ? "phase" : "earth"));
  if (write)
    table.Edit();
  action(table);
  if (write) {
    table.FieldByName(QStringLiteral("CONTROL")).SetAsInteger(1);
    table.Post();
  }
  table.GotoBookmark(here);
}

// A trip unit has no symbol of its own on the diagram, so its graphics row has zero coordinates
// and its display flags off. The row must still exist, because LocateTripUnitRecords refuses a
// trip unit without one.
void TElementSwitchCBForm::AppendTripUnitGraphics(int seqNo) {
  TTable &gr = *Tbl_GR;
  gr.Append();
  for (const auto &[field, value] : std::initializer_list<std::pair<const char *, int>>{
           {"NETID", NetworkId()}, {"TYPECODE", tcProtectionDevice}, {"SEQNO", seqNo}, {"PHASE", 0}, {"RECTYPE", 0},
           {"IDXCOORD", 0}, {"IDYCOORD", 0}, {"RESXCOORD", 0}, {"RESYCOORD", 0}, {"RES2XCOORD", 0},
           {"RES2YCOORD", 0}, {"RES3XCOORD", 0}, {"RES3YCOORD", 0}, {"ORIENTATION", 0}, {"CONTROL", 1}})
    gr.FieldByName(QLatin1String(field)).SetAsInteger(value);
  // FindField returns null for a column the table doesn't have, so these flags are optional. The
  // columns above go through FieldByName and are required.
  for (const char *flag : {"SYMBOL_SHOWN", "RESULT_SHOWN", "ShowDocMarker", "ID_SHOWN"})
    if (TField *f = gr.FindField(QLatin1String(flag)))
      f->SetAsBoolean(false);
  gr.FieldByName(QStringLiteral("VERSION")).SetAsFloat(ConfigVersion);
  gr.Post();
}

// Adds the phase and earth rows for a new breaker and links them to it. The breaker's row must be
// the current one and in edit state on entry, and it is current again, but posted, on return.
void TElementSwitchCBForm::CreateTripUnitRecords() {
  TNetwork *network = OwnerWindow()->Network();
  int count = 0;
  // A device row the diagram does not show yet must not be given its number again.
  TTable &search = *SearchTable();
  // The range limits the search to protection devices, so its last row has the highest number in
  // use. An empty range counts as 0.
  search.SetRange({tcProtectionDevice}, {tcProtectionDevice});
  search.Last();
  const int highest = search.IsEmpty() ? 0 : search.FieldByName(QStringLiteral("SEQNO")).AsInteger();
  search.CancelRange();
  // Takes the larger of the two candidates. If the diagram offers 5 but the table already goes up
  // to 7, first becomes 8, the phase unit gets 8 and the earth unit 9.
  const int first =
      std::max(network->NextSequenceNumber(tcProtectionDevice, OwnerWindow()->Headers(), DataStateId(), count),
               highest + 1);
  TTable &table = *TableElementData;
  TTable &gr = *Tbl_GR;
  // The breaker points at the phase unit, which below points at the earth unit. With first at 8
  // the chain reads breaker, 8, 9, and the zeros in the earth row end it. LocateTripUnit follows
  // these links.
  table.FieldByName(QStringLiteral("CHILDTC")).SetAsInteger(tcProtectionDevice);
  table.FieldByName(QStringLiteral("CHILDSEQ")).SetAsInteger(first);
  // Name, number and busbar are read now because Append below moves the table off the breaker's
  // row.
  const QString breakerName = table.FieldByName(QStringLiteral("ELEMENT_NAME")).AsString();
  const int breakerSeqNo = SeqNo();
  const int busbar = Placement().Busbar;
  table.Post();
  if (gr.State() != TDataSetState::dsBrowse)
    gr.Post();
  // The bookmarks are taken after both tables are posted, so they refer to stored rows.
  const qint64 breakerRow = table.Bookmark();
  const qint64 breakerGraphics = gr.Bookmark();
  for (int unit : {Phase, Earth}) {
    const int seqNo = first + unit;
    table.Append();
    InitNewRecord(table, tcProtectionDevice, seqNo);
    // The defaults go in first, so that the values set below replace them.
    ApplyElementDefaults(table, tcProtectionDevice, ElectronicTripUnit, seqNo);
    table.FieldByName(QStringLiteral("ELEMENT_NAME")).SetAsString(breakerName + QLatin1Char('-') + FUnits[size_t(unit)]->NewSuffix);
    // In a trip unit's row INTVAL4 tells phase from earth. In the breaker's row the same column
    // holds the shunt trip flag, so check which row is current before using it.
    table.FieldByName(QStringLiteral("INTVAL4")).SetAsInteger(unit);
    table.FieldByName(QStringLiteral("PARENTTC")).SetAsInteger(tcSwitch);
    table.FieldByName(QStringLiteral("PARENTSEQ")).SetAsInteger(breakerSeqNo);
    table.FieldByName(QStringLiteral("CHILDTC")).SetAsInteger(unit == Phase ? tcProtectionDevice : 0);
    table.FieldByName(QStringLiteral("CHILDSEQ")).SetAsInteger(unit == Phase ? seqNo + 1 : 0);
    table.FieldByName(QStringLiteral("BUSBAR1")).SetAsInteger(busbar);
    // LocateTripUnit checks this subclass when it looks for the row again, so a row without a trip
    // unit subclass would not be found.
    table.FieldByName(QStringLiteral("INTVAL1")).SetAsInteger(ElectronicTripUnit);
    // The unit starts out active, which is what Chk_TripUnitActive shows.
    table.FieldByName(QStringLiteral("INTVAL2")).SetAsInteger(1);
    table.FieldByName(QStringLiteral("REALVAL4")).SetAsFloat(NewDiscriminationMargin);
    table.FieldByName(QStringLiteral("CONTROL")).SetAsInteger(1);
    table.Post();
    AppendTripUnitGraphics(seqNo);
    // From here on OnTripUnitRow can find the new row.
    FUnits[size_t(unit)]->SeqNo = seqNo;
  }
  table.GotoBookmark(breakerRow);
  gr.GotoBookmark(breakerGraphics);
}

// Follows the child links from the breaker until it meets a trip unit of the wanted kind, stepping
// over other children on the way. It returns the sequence number and leaves the table on the row
// found. A missing breaker, a broken link or the end of the chain raises an exception.
int TElementSwitchCBForm::LocateTripUnit(TTable &table, int breakerSeqNo, const QString &kindName, int kind) {
  const QString missing = QStringLiteral("ED:Unable to locate the ") + kindName + QStringLiteral(" trip unit");
  if (!table.FindKey({tcSwitch, breakerSeqNo}))
    throw Exception(missing);
  std::set<std::pair<int, int>> seen;
  for (;;) {
    const int childTc = table.FieldByName(QStringLiteral("CHILDTC")).AsInteger();
    const int childSeq = table.FieldByName(QStringLiteral("CHILDSEQ")).AsInteger();
    // A chain that returns to a row it passed ends here rather than going round for ever.
    if (childTc <= 0 || !seen.insert({childTc, childSeq}).second || !table.FindKey({childTc, childSeq}))
      throw Exception(missing);
    if (childTc == tcProtectionDevice && IsTripUnitSubclass(table.FieldByName(QStringLiteral("INTVAL1")).AsInteger()) &&
        table.FieldByName(QStringLiteral("INTVAL4")).AsInteger() == kind)
      return childSeq;
  }
}

// Sets the sequence numbers of both pages for a breaker that is already stored. It works with the
// search table and a graphics table of its own, so the cursors of the form's tables stay on the
// breaker.
void TElementSwitchCBForm::LocateTripUnitRecords() {
  TTable graphics(WorkingDBAlias, WorkingTableName(TNetworkTableKind::GR, NetworkId()));
  graphics.SetReadOnly(true);
  graphics.Open();
  for (int unit : {Phase, Earth}) {
    const QString kindName = unit == Phase ? QStringLiteral("phase") : QStringLiteral("earth");
    FUnits[size_t(unit)]->SeqNo = LocateTripUnit(*SearchTable(), SeqNo(), kindName, unit);
    if (!graphics.Locate(QStringLiteral("NETID;TYPECODE;SEQNO"),
                         {NetworkId(), tcProtectionDevice, FUnits[size_t(unit)]->SeqNo}))
      throw Exception(QStringLiteral("GR:Unable to locate the ") + kindName + QStringLiteral(" trip unit"));
  }
}

// Gives a pasted breaker new trip unit rows with their own numbers, then carries over the contents
// of the source's units. The source is opened as a separate read-only table, as it can belong to
// another network or data state.
void TElementSwitchCBForm::CopyTripUnitRecords() {
  const TElementCopySource source = ElementCopySource();
  TTable from(WorkingDBAlias, WorkingTableName(TNetworkTableKind::ED, source.NetId, source.StateId));
  from.SetReadOnly(true);
  // FindKey with a type code and a sequence number needs this index.
  from.SetIndexName(QStringLiteral("TCIndex"));
  from.Open();
  if (!from.FindKey({tcSwitch, source.SeqNo}))
    throw Exception(QStringLiteral("TElementSwitchCBForm.CopyTripUnitRecords: Unable to locate source CB"));
  CreateTripUnitRecords();
  for (int unit : {Phase, Earth}) {
    // The returned number isn't needed. The call is made to place the source table on the trip
    // unit's row, which the copy then reads.
    LocateTripUnit(from, source.SeqNo, unit == Phase ? QStringLiteral("phase") : QStringLiteral("earth"), unit);
    CopyTripUnitFromSource(unit, from, source.NetId);
  }
}

void TElementSwitchCBForm::CopyTripUnitFromSource(int unit, TTable &source, int sourceNetId) {
  // A source unit without a key has no protection, so the new row keeps the values it was created
  // with.
  if (!RowHasKey(source))
    return;
  OnTripUnitRow(unit, true, [&](TTable &row) {
    row.FieldByName(QStringLiteral("DESCRIPTION")).SetValue(source.FieldByName(QStringLiteral("DESCRIPTION")).Value());
    row.FieldByName(QStringLiteral("REALVAL2")).SetValue(source.FieldByName(QStringLiteral("REALVAL2")).Value());
    // The keys are transferred before the library is searched, and the search then uses the keys
    // in the new row, not those of the source.
    TransferLibraryKeys(source, row, sourceNetId);
    FNetLibrary->LocateKey(row.FieldByName(QStringLiteral("KEY1LIB")).AsInteger(),
                           row.FieldByName(QStringLiteral("KEY1CODE")).AsInteger(), 0);
    TMsNetDevice_TripUnit &device = Device(unit);
    // The settings are read from the source row and interpreted with the library record just
    // located, then written into the new row. Swapping the two calls would copy whatever the
    // device held before.
    device.LoadFromRecords(source, *FNetLibrary->CurrentKeyTable, *FNetLibrary->CurrentDataTable);
    device.WriteElementData(row);
  });
}

// --- Loading ---

bool TElementSwitchCBForm::LoadWindow() {
  if (!TElementSwitchForm::LoadWindow())
    return false;
  Toolbar()->SetHelpTopic(QStringLiteral("Element_Data_CircuitBreaker"));
  // The split depends on the laid-out position of the heading and is kept at 60 or more, so the
  // name column can't vanish.
  Toolbar()->SetManualPage(tcSwitch);
  // The column split of the combination list follows the description's heading.
  Cbo_TripUnit->SetColumnSplit(std::max(Lab_TuDesc->x() - Cbo_TripUnit->x() - 6, 60));
  try {
    OpenLibraries();
    FNetLibrary = std::make_unique<TNetLibrary>(NetworkId());
    const bool view = EditMode() == ModeView;
    switch (EditMode()) {
    case ModeView:
      LocateTripUnitRecords();
      break;
    case ModeNew:
    case ModePaste:
      // These parent fields must be set before CreateTripUnitRecords, which posts the breaker's
      // row.
      TableElementData->FieldByName(QStringLiteral("PARENTTC")).SetAsInteger(Placement().Value2);
      TableElementData->FieldByName(QStringLiteral("PARENTSEQ")).SetAsInteger(Placement().Value3);
      if (EditMode() == ModeNew) {
        CreateTripUnitRecords();
        // A new breaker has no library key yet, so the selection is offered to the user, but not
        // from inside the load.
        ShowLibKeySelFormLater([this] { Button_LibSelectClick(); });
      } else {
        CopyTripUnitRecords();
      }
      break;
    default:
      LocateTripUnitRecords();
    }
    Cbo_SensorRating->setEnabled(!view);
    Cbo_TripUnit->setEnabled(!view);
    for (auto &page : FUnits) {
      for (QLineEdit *edit : {page->DBEd_TripUnitID, page->DBEd_TripUnitDesc, page->DBEd_TripUnitDiscMarg})
        edit->setReadOnly(view);
      page->Chk_TripUnitActive->setEnabled(!view);
      page->But_SetID->setEnabled(!view);
    }
    TTable &row = *TableElementData;
    // The lists must be filled before ShowBreakerState, which selects entries in them by the ids
    // and ratings stored in the row.
    UpdateLibraryFields(row.FieldByName(QStringLiteral("KEY1LIB")).AsInteger(),
                        row.FieldByName(QStringLiteral("KEY1CODE")).AsInteger());
    ShowBreakerState();
    for (int unit : {Phase, Earth})
      AddDocTable(
          [this, unit](TDocTableRow &row) {
            // The row is read through OnTripUnitRow, so the callback returns the stored trip unit
            // and leaves the breaker's row current.
            OnTripUnitRow(unit, false, [&row](TTable &tripUnit) { row = DocTableRowOf(tripUnit); });
            return true;
          },
          tcProtectionDevice, unit == Phase ? QStringLiteral("Phase Trip Unit") : QStringLiteral("Earth Trip Unit"));
    // StoreAppearance compares against these two values. They are taken before the check below can
    // reset the choice, so saving after a reset counts as a change on the diagram.
    FShuntTripAtLoad = Chk_ShuntTrip->isChecked();
    FTripUnitFlagAtLoad = TripUnitProtected(Phase) || TripUnitProtected(Earth);
    if (view || EditMode() == ModeEdit) {
      TCbNetData breaker(NetworkId(), DataStateId());
      try {
        breaker.LocateElement(SeqNo());
        // A mismatch between the rows and the library doesn't stop the window from opening. The
        // user is told, and the choice shown is cleared.
        breaker.CheckTripUnits();
      } catch (const ECbNetData &e) {
        ShowInfoMessage(e.Message());
        ResetShownChoice();
      }
    }
    return true;
  } catch (const EMsDivisorZero &e) {
    // No close is requested here, because returning false already reports that the load failed.
    OfferLibraryHealthCheck(QStringLiteral("LoadWindow"), e.Message(), false);
  } catch (const std::exception &e) {
    ShowAdviseIssueError(QStringLiteral("TElementSwitchCBForm.LoadWindow"), QString(), MessageOf(e));
  }
  return false;
}

// The trip units disagree with the library: the choice shown goes back to none; the rows
// change only when the user saves.
void TElementSwitchCBForm::ResetShownChoice() {
  Cbo_TripUnit->setCurrentIndex(0);
  Cbo_SensorRating->setCurrentIndex(-1);
  for (int unit : {Phase, Earth}) {
    FUnits[size_t(unit)]->Chk_Protection->setChecked(false);
    // The click handler writes to the trip unit's row, so in view mode just the box is cleared.
    if (EditMode() != ModeView)
      Chk_ProtectionClick(unit);
  }
  UpdateTripUnitControls();
}

// Shows the breaker behind a library key. Everything is emptied first, so nothing of an earlier
// breaker remains when the key yields no data. The lists come back with no choice made, and the
// caller must restore or reset it.
void TElementSwitchCBForm::UpdateLibraryFields(int libraryIndex, int32_t code) {
  for (QLabel *label : {Lab_Manufacturer_val, Lab_RatedVoltage_val, Lab_RatedCurrent_val, Lab_NumberPoles_val,
                        Lab_ShuntTripOpTime_val})
    label->clear();
  Lab_ShuntTripOpTime->hide();
  Lab_ShuntTripOpTime_val->hide();
  Chk_ShuntTrip->setEnabled(false);
  Cbo_SensorRating->clear();
  Cbo_TripUnit->clear();
  // This splits into an empty name and an empty description and serves as the blank choice.
  // SelectedCombination relies on it being entry 0.
  Cbo_TripUnit->addItem(QStringLiteral("|"));
  Cbo_TripUnit->setCurrentIndex(0);
  FLibData->Clear();
  FRatingGrid->SetRatings(&FLibData->CurrentRatings);
  ShowLibraryKeyValues(QStringLiteral("TElementSwitchCBForm.UpdateLibraryFields"), libraryIndex, code, {},
                       [&](TTable &data, const QColor &colour) {
                         TLibDBTables &tables = *LibraryTables(libraryIndex);
                         // The code packs two numbers: the key's id in the upper 16 bits and its
                         // version in the lower 16. For 327683 the id is 5 and the version 3.
                         // SetTripUnitKey packs them the same way.
                         FLibData->LoadFromLibrary(tables.KeyTable(), data, code >> 16, code & 0xFFFF,
                                                   tables.LibraryFolder());
                         Tim_RefreshCurrentSettings->start();
                         ShowText(Lab_Manufacturer_val, FLibData->Manufacturer, colour);
                         ShowValue(Lab_RatedVoltage_val, colour, FLibData->RatedVoltage);
                         ShowValue(Lab_RatedCurrent_val, colour, FLibData->RatedCurrent);
                         ShowText(Lab_NumberPoles_val, QString::number(FLibData->NumberOfPoles), colour);
                         if (FLibData->ShuntTripAllowed) {
                           // The shunt trip box can be used just for breakers that allow one. It
                           // was disabled above for the others.
                           Chk_ShuntTrip->setEnabled(EditMode() != ModeView);
                           Lab_ShuntTripOpTime->show();
                           Lab_ShuntTripOpTime_val->show();
                           ShowValue(Lab_ShuntTripOpTime_val, colour, FLibData->ShuntTripOperateTime);
                         }
                         for (int i = 0; i < FLibData->TripUnits.Count(); ++i) {
                           const TCbTripUnit &combination = *FLibData->TripUnits.GetItem(i);
                           Cbo_TripUnit->addItem(combination.Name() + QLatin1Char('|') + combination.Description());
                         }
                       });
  // Two entries mean the blank one plus at least one real combination.
  Cbo_TripUnit->setEnabled(Cbo_TripUnit->count() >= 2 && EditMode() != ModeView);
  UpdateTripUnitControls();
}

void TElementSwitchCBForm::Tim_RefreshCurrentSettingsTimer() {
  FRatingGrid->SetRatings(&FLibData->CurrentRatings);
  FRatingGrid->MoveTo(0, FRatingGrid->RowCount() - 1);
}

// Puts the choices stored in the breaker's row into the controls, then shows both trip units.
// UpdateLibraryFields must have run for the same key, or the lists hold nothing to select.
void TElementSwitchCBForm::ShowBreakerState() {
  TTable &row = *TableElementData;
  {
    const QSignalBlocker quiet(Chk_ShuntTrip);
    Chk_ShuntTrip->setChecked(row.FieldByName(QStringLiteral("INTVAL4")).AsInteger() == 1);
  }
  const int combinationId = row.FieldByName(QStringLiteral("INTVAL5")).AsInteger();
  // Null and -1 both mean no combination. Otherwise the index is moved up by one for the blank
  // entry, so combination 2 becomes list entry 3.
  Cbo_TripUnit->setCurrentIndex(row.FieldByName(QStringLiteral("INTVAL5")).IsNull() || combinationId == -1
                                    ? 0
                                    : FLibData->TripUnits.IndexOfId(combinationId) + 1);
  if (SelectedCombination()) {
    FillSensorRatings();
    const TTuRatingColl *ratings = SelectedCombination()->GetRatingColl();
    // The stored value of the rating is looked up, not its position, and without a rating list
    // nothing is selected.
    Cbo_SensorRating->setCurrentIndex(
        ratings ? ratings->IndexOfValue(row.FieldByName(QStringLiteral("REALVAL1")).AsFloat()) : -1);
  }
  for (int unit : {Phase, Earth})
    ShowTripUnitPage(unit);
  UpdateTripUnitControls();
}

// The page's values from the trip unit's row, then its device when protection is on.
void TElementSwitchCBForm::ShowTripUnitPage(int unit) {
  TTripUnitPage &p = *FUnits[size_t(unit)];
  bool keyed = false;
  OnTripUnitRow(unit, false, [&](TTable &row) {
    keyed = RowHasKey(row);
    p.DBEd_TripUnitID->setText(row.FieldByName(QStringLiteral("ELEMENT_NAME")).AsString());
    p.DBEd_TripUnitDesc->setText(row.FieldByName(QStringLiteral("DESCRIPTION")).AsString());
    p.DBEd_TripUnitDiscMarg->setText(FormValueText(row.FieldByName(QStringLiteral("REALVAL4")).AsFloat()));
  });
  // Whether protection is on isn't stored separately: it follows from the row having a library
  // key. The blocker lasts to the end of the method, so showing the state isn't taken for a user's
  // choice.
  const QSignalBlocker quiet(p.Chk_Protection);
  p.Chk_Protection->setChecked(keyed);
  ShowTripUnitDevice(unit);
}

// Reloads the unit's device from its row and the library and puts it on the graph. The key must
// already be in the row, so after a change SetTripUnitKey has to come first.
void TElementSwitchCBForm::ShowTripUnitDevice(int unit) {
  TTripUnitPage &p = *FUnits[size_t(unit)];
  // Detached before the device is reloaded, so the graph can't draw it half filled. With
  // protection off the graph simply stays empty.
  p.Graph->SetMsNetDevice(nullptr);
  if (!p.Chk_Protection->isChecked())
    return;
  OnTripUnitRow(unit, false, [&](TTable &row) {
    FNetLibrary->LocateKey(row.FieldByName(QStringLiteral("KEY1LIB")).AsInteger(),
                           row.FieldByName(QStringLiteral("KEY1CODE")).AsInteger(), 0);
    p.Device->LoadFromRecords(row, *FNetLibrary->CurrentKeyTable, *FNetLibrary->CurrentDataTable);
    const QSignalBlocker quiet(p.Chk_TripUnitActive);
    p.Chk_TripUnitActive->setChecked(row.FieldByName(QStringLiteral("INTVAL2")).AsInteger() == 1);
  });
  // Comes before the labels and the graph. LoadWindow and Chk_ProtectionClick catch EMsDivisorZero
  // around this call, and at this point the graph still has no device to draw.
  p.Device->CheckPickupDivisors();
  p.Device->FillStageLabels(p.LabelPrefix(), *this);
  // With a single stage there is nothing more to show, so the box is hidden.
  p.Chk_ShowAllCurves->setVisible(p.Device->StageCount() > 1);
  p.Graph->SetMsNetDevice(p.GraphDevice.get());
  p.Graph->Refresh();
}

// The curve is recalculated even when protection is off, but repainted just when it is on, as the
// graph has no device otherwise.
void TElementSwitchCBForm::RefreshGraph(int unit) {
  TTripUnitPage &p = *FUnits[size_t(unit)];
  p.Device->CalculateCharacteristic2();
  if (p.Chk_Protection->isChecked())
    p.Graph->Refresh();
}

// Brings controls and tabs in line with the combination, the rating, the protection boxes and the
// edit mode. Call it after changing any of these, since the controls don't update one another.
void TElementSwitchCBForm::UpdateTripUnitControls() {
  TCbTripUnit *combination = SelectedCombination();
  const bool choosing = combination && EditMode() != ModeView;
  for (QWidget *control : std::initializer_list<QWidget *>{Lab_SensorRatings, Lab_TypeOfRelease, Cbo_SensorRating})
    control->setEnabled(choosing);
  for (int unit : {Phase, Earth}) {
    TTripUnitPage &p = *FUnits[size_t(unit)];
    // A combination need not have both units. The box can be used just for a unit that has a key
    // in the library.
    const bool fitted = combination && (unit == Phase ? combination->Phase.HasKey() : combination->Earth.HasKey());
    p.Chk_Protection->setEnabled(choosing && fitted);
    // A tab needs protection switched on and a rating chosen. It also opens in view mode, while
    // the settings button additionally requires that editing is allowed.
    const bool reachable = p.Chk_Protection->isChecked() && RatingSelected();
    p.But_EditSettings_1->setEnabled(choosing && reachable);
    PageControl1->setTabVisible(PageControl1->indexOf(p.Tab), reachable);
  }
  if (combination) {
    Lab_SensorRatings->setText(combination->GetRatingLabel());
    Lab_TypeOfRelease_val->setText(combination->GetReleaseTypeText());
    Cbo_TripUnit->setToolTip(combination->Description());
  } else {
    Lab_SensorRatings->setText(CbText(6));
    Lab_TypeOfRelease_val->clear();
    Cbo_TripUnit->setToolTip(QString());
  }
  // SpecificDataOkay cuts this exact ending off again for its message, so the two places must be
  // changed together.
  Lab_SensorRatings->setText(Lab_SensorRatings->text() + QStringLiteral(" (A):"));
}

void TElementSwitchCBForm::FillSensorRatings() {
  Cbo_SensorRating->clear();
  TCbTripUnit *combination = SelectedCombination();
  const TTuRatingColl *ratings = combination ? combination->GetRatingColl() : nullptr;
  if (!ratings)
    return;
  for (int i = 0; i < ratings->Count(); ++i)
    Cbo_SensorRating->addItem(FormValueText(ratings->GetValue(i)));
  // A combo box selects the first item added to it. Setting -1 makes the user choose a rating
  // rather than take over the first one unnoticed.
  Cbo_SensorRating->setCurrentIndex(-1);
}

// --- The user's choices ---

void TElementSwitchCBForm::Button_LibSelectClick() {
  SelectLibraryKeyClick(FKind.Selection, [this](int libraryNo, int32_t code) {
    UpdateLibraryFields(libraryNo, code);
    // The trip unit keys belonged to the previous breaker, so both units are switched off. The
    // handler is called directly because setChecked doesn't raise clicked, and it is the handler
    // that clears the key in the row.
    for (int unit : {Phase, Earth}) {
      FUnits[size_t(unit)]->Chk_Protection->setChecked(false);
      Chk_ProtectionClick(unit);
    }
  });
}

void TElementSwitchCBForm::Cbo_TripUnitChange() {
  SetDataChanged(true);
  // Protection is dropped before the ratings are refilled, because the old keys come from the
  // combination just left.
  for (int unit : {Phase, Earth}) {
    FUnits[size_t(unit)]->Chk_Protection->setChecked(false);
    Chk_ProtectionClick(unit);
  }
  FillSensorRatings();
  // With just one rating there is nothing to choose. The handler is called as well, since setting
  // the index doesn't raise activated and the rating would not reach the rows.
  if (Cbo_SensorRating->count() == 1) {
    Cbo_SensorRating->setCurrentIndex(0);
    Cbo_SensorRatingChange();
  }
  UpdateTripUnitControls();
}

void TElementSwitchCBForm::Cbo_SensorRatingChange() {
  TCbTripUnit *combination = SelectedCombination();
  const TTuRatingColl *ratings = combination ? combination->GetRatingColl() : nullptr;
  const int index = Cbo_SensorRating->currentIndex();
  // Covers the state right after FillSensorRatings, when no rating is selected, as well as a
  // combination without ratings.
  if (!ratings || index < 0 || index >= ratings->Count())
    return;
  const double rating = ratings->GetValue(index);
  SetDataChanged(true);
  for (int unit : {Phase, Earth}) {
    // The rating is kept in three places: REALVAL2 of both trip unit rows and REALVAL1 of the
    // breaker's row. Both units get it, even one with protection off, so that the value is there
    // when it is switched on.
    OnTripUnitRow(unit, true, [rating](TTable &row) { row.FieldByName(QStringLiteral("REALVAL2")).SetAsFloat(rating); });
    Device(unit).SetRating(float(rating));
    RefreshGraph(unit);
  }
  // Written after the loop, because OnTripUnitRow posts the breaker's row and takes it out of edit
  // state.
  EditElementRow().FieldByName(QStringLiteral("REALVAL1")).SetAsFloat(rating);
  UpdateTripUnitControls();
}

void TElementSwitchCBForm::Chk_ProtectionClick(int unit) {
  try {
    SetDataChanged(true);
    TCbTripUnit *combination = SelectedCombination();
    TTripUnitPage &p = *FUnits[size_t(unit)];
    // A ticked box stores the key of the matching unit of the combination. An unticked box, or no
    // combination, clears it. The device is then reloaded from what was stored.
    if (combination && p.Chk_Protection->isChecked())
      SetTripUnitKey(unit, unit == Phase ? &combination->Phase : &combination->Earth);
    else
      SetTripUnitKey(unit, nullptr);
    UpdateTripUnitControls();
    ShowTripUnitDevice(unit);
  } catch (const EMsDivisorZero &e) {
    // Here the window is asked to close, as the device can't be shown with this library data.
    OfferLibraryHealthCheck(unit == Phase ? QStringLiteral("Chk_ProtectionPhaseClick")
                                          : QStringLiteral("Chk_ProtectionEarthClick"),
                            e.Message(), true);
  }
}

// Stores the latest library version of a trip unit in its row, or clears the key when given null.
// The trip unit is looked up in the breaker's own library, so the breaker's key has to be set
// first.
void TElementSwitchCBForm::SetTripUnitKey(int unit, TTripUnit *tripUnit) {
  const int breakerLibrary = TableElementData->FieldByName(QStringLiteral("KEY1LIB")).AsInteger();
  int32_t code = 0;
  QString keyName;
  int subclass = ElectronicTripUnit;
  if (tripUnit) {
    FNetLibrary->LocateLatestKey(breakerLibrary, tripUnit->KeyId());
    const int version = FNetLibrary->CurrentKeyTable->FieldByName(QStringLiteral("CURRENT_VERSION")).AsInteger();
    // Id 12 and version 3 give 12 * 65536 + 3 = 786435. The shift is done unsigned, so an id that
    // reaches the top bit doesn't overflow a signed number.
    code = int32_t((uint32_t(tripUnit->KeyId()) << 16) | uint32_t(version & 0xFFFF));
    keyName = FNetLibrary->CurrentKeyTable->FieldByName(QStringLiteral("KEYNAME")).AsString();
    subclass = tripUnit->GetDeviceSubclass();
  }
  // Library, code, name and subclass are written in one edit, so the row doesn't hold the key of
  // one unit with the name of another.
  OnTripUnitRow(unit, true, [&](TTable &row) {
    row.FieldByName(QStringLiteral("KEY1LIB")).SetAsInteger(tripUnit ? breakerLibrary : 0);
    row.FieldByName(QStringLiteral("KEY1CODE")).SetAsInteger(code);
    row.FieldByName(QStringLiteral("LIBKEY1")).SetAsString(keyName);
    row.FieldByName(QStringLiteral("INTVAL1")).SetAsInteger(subclass);
  });
}

void TElementSwitchCBForm::Chk_TripUnitActiveClick(int unit) {
  const bool active = FUnits[size_t(unit)]->Chk_TripUnitActive->isChecked();
  // Goes into the row at once, whereas the texts on the same page wait for StoreFormValues.
  OnTripUnitRow(unit, true, [active](TTable &row) { row.FieldByName(QStringLiteral("INTVAL2")).SetAsInteger(active ? 1 : 0); });
  SetDataChanged(true);
}

void TElementSwitchCBForm::SetTripUnitIdentifier(int unit, const QString &suffix) {
  // Breaker "MAINBREAKER1" with "OC" gives "MAINBREAK-OC", exactly 12 characters. The change is
  // marked by hand below, because setText doesn't raise textEdited.
  FUnits[size_t(unit)]->DBEd_TripUnitID->setText(DBEdit_Id->text().left(TripUnitNamePrefix) + QLatin1Char('-') + suffix);
  SetDataChanged(true);
}

void TElementSwitchCBForm::But_SetIDClick(int unit) { SetTripUnitIdentifier(unit, FUnits[size_t(unit)]->IdSuffix); }

void TElementSwitchCBForm::DBEdit_IdEnter() { FIdOnEnter = DBEdit_Id->text(); }

// A trip unit still named after the breaker follows its new name; one renamed by hand keeps
// its own.
void TElementSwitchCBForm::DBEdit_IdExit() {
  // If the breaker goes from "CB1" to "CB2", a trip unit "CB1-OC" starts with the old name and
  // becomes "CB2-OC", while "FEEDER" stays. Case is ignored. An empty old name is a prefix of
  // everything, so both units are then named after the breaker.
  const QString now = DBEdit_Id->text();
  if (now == FIdOnEnter || EditMode() == ModeView)
    return;
  for (int unit : {Phase, Earth})
    if (TripUnitName(unit).left(FIdOnEnter.size()).compare(FIdOnEnter, Qt::CaseInsensitive) == 0)
      SetTripUnitIdentifier(unit, FUnits[size_t(unit)]->IdSuffix);
  // The new name becomes the base for the next comparison.
  FIdOnEnter = now;
}

bool TElementSwitchCBForm::eventFilter(QObject *watched, QEvent *event) {
  if (watched == DBEdit_Id) {
    if (event->type() == QEvent::FocusIn)
      DBEdit_IdEnter();
    else if (event->type() == QEvent::FocusOut)
      DBEdit_IdExit();
  }
  // The focus events are just watched, not consumed, so the edit still handles them itself.
  return TElementSwitchForm::eventFilter(watched, event);
}

void TElementSwitchCBForm::Chk_ShowAllCurvesClick(int unit) {
  const bool shown = FUnits[size_t(unit)]->Chk_ShowAllCurves->isChecked();
  // Both tabs have this box but share one setting, so the click is mirrored to the other with
  // signals blocked.
  for (auto &page : FUnits) {
    const QSignalBlocker quiet(page->Chk_ShowAllCurves);
    page->Chk_ShowAllCurves->setChecked(shown);
  }
  SyncShowAllCurves();
}

void TElementSwitchCBForm::SyncShowAllCurves() {
  // Reading the phase box is enough because the caller has already made both boxes equal.
  const bool shown = FUnits[Phase]->Chk_ShowAllCurves->isChecked();
  for (int unit : {Phase, Earth}) {
    Device(unit).SetShowAllCurves(shown);
    RefreshGraph(unit);
  }
}

// Opens the settings panel in place of the settings group. Until EndSettingsEdit runs, the other
// tabs, the toolbar and the closing buttons are out of reach, so the window can't be accepted from
// them halfway through an edit.
void TElementSwitchCBForm::But_EditSettingsClick(int unit) {
  TTripUnitPage &p = *FUnits[size_t(unit)];
  TTripUnitPage &other = *FUnits[size_t(1 - unit)];
  // Made current before the other tabs are hidden, so that the tab widget doesn't have to pick
  // another page itself.
  PageControl1->setCurrentWidget(p.Tab);
  p.Gb_Setting->hide();
  for (QWidget *page : {other.Tab, Tab_Appearance, TabSheet1})
    PageControl1->setTabVisible(PageControl1->indexOf(page), false);
  for (QWidget *button : {Button_Accept, Button_Cancel, Button_Finish})
    button->hide();
  Toolbar()->setEnabled(false);
  p.Pan_Setting->show();
  // The panel works directly on this unit's device. The first callback restores the window at the
  // end, the second redraws the curve.
  ShowSettingsPanel(*p.Device, p.Pan_Setting, false, [this, unit] { EndSettingsEdit(unit); },
                    [this, unit] { RefreshGraph(unit); });
}

void TElementSwitchCBForm::EndSettingsEdit(int unit) {
  TTripUnitPage &p = *FUnits[size_t(unit)];
  TTripUnitPage &other = *FUnits[size_t(1 - unit)];
  p.Pan_Setting->hide();
  p.Gb_Setting->show();
  for (QWidget *page : {Tab_Appearance, TabSheet1})
    PageControl1->setTabVisible(PageControl1->indexOf(page), true);
  for (QWidget *button : {Button_Accept, Button_Cancel, Button_Finish})
    button->show();
  Toolbar()->setEnabled(true);
  // An enabled Accept button means something was already changed, so that state is kept even when
  // the settings themselves were not touched.
  SetDataChanged(Button_Accept->isEnabled() || p.Device->SettingsChanged());
  p.Device->FillStageLabels(p.LabelPrefix(), *this);
  {
    const QSignalBlocker quiet(p.Chk_ShowAllCurves);
    p.Chk_ShowAllCurves->setChecked(p.Device->ShowAllCurves());
  }
  // The other unit's tab returns under the same condition as in UpdateTripUnitControls. Showing it
  // regardless would open a page with no device behind it.
  PageControl1->setTabVisible(PageControl1->indexOf(other.Tab), other.Chk_Protection->isChecked() && RatingSelected());
}

// On yes, the check is queued for the breaker's library. On no, the error is reported with the
// method it came from. With close set, the window is then closed without a result in either case.
void TElementSwitchCBForm::OfferLibraryHealthCheck(const QString &place, const QString &errorText, bool close) {
  if (ConfirmYesNo(QStringLiteral("An issue has been detected with the circuit breaker data, which might be corrected by "
                                  "performing a Library Health Check.\r\n\r\nWould you like to perform a Library "
                                  "Health Check?")))
    OwnerWindow()->QueueStudyRun(-15, TableElementData->FieldByName(QStringLiteral("KEY1LIB")).AsInteger());
  else
    ShowAdviseIssueError(QStringLiteral("TElementSwitchCBForm.") + place, QString(), errorText);
  // Closed from the message loop: the click that found the fault is still running.
  if (close)
    QTimer::singleShot(0, this, [this] {
      // The pending edits are dropped before closing. The form is the context of the timer, so the
      // call is discarded if the form is destroyed first.
      CancelEdits();
      CloseWithResult(false);
    });
}

// --- Checking, saving, reverting ---

bool TElementSwitchCBForm::SpecificDataOkay() {
  if (!TElementSwitchForm::SpecificDataOkay())
    return false;
  QWidget *select = findChild<QWidget *>(QStringLiteral("Button_LibSelect"));
  TTable &row = *TableElementData;
  if (row.FieldByName(QStringLiteral("LIBKEY1")).AsString().trimmed().isEmpty())
    return RefuseOnPage(TabSheet1, select, QStringLiteral("Please ensure that a library key has been selected"));
  TTable &search = *SearchTable();
  // A busbar that isn't found skips the voltage check. Otherwise the breaker must be rated for at
  // least the busbar's voltage: 11 on an 11 kV busbar passes, 11 on a 33 kV one is refused.
  if (search.FindKey({tcBusbar, row.FieldByName(QStringLiteral("BUSBAR1")).AsInteger()})) {
    const double busbarKV = float(search.FieldByName(QStringLiteral("REALVAL1")).AsFloat());
    if (!FloatGreaterOrEqual(FLibData->RatedVoltage, busbarKV))
      return RefuseOnPage(TabSheet1, select,
                          QStringLiteral("The voltage rating of the circuit breaker you have selected is less than that "
                                         "of the network section it is attached to. Please select another circuit "
                                         "breaker."));
  }
  // A breaker without an integral trip unit is valid as it is. Once a combination is chosen, a
  // rating and at least one of the two protections are required.
  if (SelectedCombination()) {
    if (!RatingSelected()) {
      QString caption = Lab_SensorRatings->text();
      // Removes the ending added by UpdateTripUnitControls, so that a label "Rating (A):" appears
      // as "Rating" within the sentence.
      caption.chop(QStringLiteral(" (A):").size());
      return RefuseOnPage(TabSheet1, Cbo_SensorRating,
                          QStringLiteral("You have selected an integral tripping unit and therefore a ") + caption +
                              QStringLiteral(" must be selected."));
    }
    if (!TripUnitProtected(Phase) && !TripUnitProtected(Earth))
      return RefuseOnPage(TabSheet1, Cbo_TripUnit,
                          QStringLiteral("You have selected an integral tripping unit, please select whether phase or "
                                         "earth protection is required."));
  }
  return true;
}

void TElementSwitchCBForm::StoreFormValues() {
  TElementSwitchForm::StoreFormValues();
  TCbTripUnit *combination = SelectedCombination();
  // The first pass through OnTripUnitRow posts what the base class has just put into the breaker's
  // row.
  for (int unit : {Phase, Earth}) {
    TTripUnitPage &p = *FUnits[size_t(unit)];
    OnTripUnitRow(unit, true, [&](TTable &row) {
      row.FieldByName(QStringLiteral("ELEMENT_NAME")).SetAsString(p.DBEd_TripUnitID->text());
      row.FieldByName(QStringLiteral("DESCRIPTION")).SetAsString(p.DBEd_TripUnitDesc->text());
      row.FieldByName(QStringLiteral("REALVAL4")).SetAsFloat(p.DBEd_TripUnitDiscMarg->text().toDouble());
      row.FieldByName(QStringLiteral("RECDATE")).SetAsDate(QDate::currentDate());
      // With protection off the device may still hold the settings of an earlier key, so they are
      // kept out of the row.
      if (p.Chk_Protection->isChecked())
        p.Device->WriteElementData(row);
    });
  }
  // Fetched again here because the breaker's row was posted in the loop.
  TTable &row = EditElementRow();
  row.FieldByName(QStringLiteral("INTVAL4")).SetAsInteger(Chk_ShuntTrip->isChecked() ? 1 : 0);
  // ShowBreakerState reads -1 as no combination.
  row.FieldByName(QStringLiteral("INTVAL5")).SetAsInteger(combination ? combination->Id : -1);
}

bool TElementSwitchCBForm::NoteChanges() {
  // The base class decides the answer. The protection change is noted whatever that answer is.
  const bool answer = TElementSwitchForm::NoteChanges();
  NoteProtectionChange();
  return answer;
}

// After the rows are applied: the diagram learns new trip units, the trip units' records their
// protection and the breaker's its decorations.
void TElementSwitchCBForm::StoreAppearance(bool &changed) {
  TElementSwitchForm::StoreAppearance(changed);
  TNetwork *network = OwnerWindow()->Network();
  if (!network || !network->DrawRecords)
    return;
  // The records of new trip units must be loaded into the diagram first, or the search for them in
  // the next loop would find nothing.
  if (IsNewRecord())
    for (int unit : {Phase, Earth})
      OnTripUnitRow(unit, false, [&](TTable &row) {
        TTable graphics(WorkingDBAlias, WorkingTableName(TNetworkTableKind::GR, NetworkId()));
        graphics.SetReadOnly(true);
        graphics.Open();
        if (graphics.Locate(QStringLiteral("NETID;TYPECODE;SEQNO"), {NetworkId(), tcProtectionDevice, TripUnitSeqNo(unit)}))
          OwnerWindow()->LoadElementRows(row, graphics);
      });
  // The same record field has two uses: on a trip unit AvrFlag means protection is on, on the
  // breaker it means a shunt trip is fitted. The breaker's GovernorFlag tells that at least one
  // trip unit is in use.
  for (int unit : {Phase, Earth})
    if (TDrawElementRec *rec = network->DrawRecords->FindElement(tcProtectionDevice, TripUnitSeqNo(unit)))
      rec->AvrFlag = TripUnitProtected(unit) ? 1 : 0;
  const bool shuntTrip = Chk_ShuntTrip->isChecked();
  const bool tripUnit = TripUnitProtected(Phase) || TripUnitProtected(Earth);
  if (TDrawElementRec *breaker = DrawnRecord()) {
    breaker->AvrFlag = shuntTrip ? 1 : 0;
    breaker->GovernorFlag = tripUnit ? 1 : 0;
    // Reports a change just for an existing breaker whose decorations differ from those at load or
    // at the last save.
    if (EditMode() == ModeEdit && (shuntTrip != FShuntTripAtLoad || tripUnit != FTripUnitFlagAtLoad)) {
      OwnerWindow()->UpdateHotSpots(*breaker);
      breaker->Changed = 1;
      changed = true;
    }
  }
  // The saved state becomes the new base, so a second save without changes doesn't report one
  // again.
  FShuntTripAtLoad = shuntTrip;
  FTripUnitFlagAtLoad = tripUnit;
}

void TElementSwitchCBForm::RefreshFormValues() {
  TElementSwitchForm::RefreshFormValues();
  if (EditMode() != ModeEdit)
    return;
  // Remembered because reloading empties the rating list, which hides the trip unit tabs until
  // ShowBreakerState finds protection and a rating again.
  QWidget *active = PageControl1->currentWidget();
  TTable &row = *TableElementData;
  UpdateLibraryFields(row.FieldByName(QStringLiteral("KEY1LIB")).AsInteger(),
                      row.FieldByName(QStringLiteral("KEY1CODE")).AsInteger());
  ShowBreakerState();
  // If the restored rows no longer allow the page the user was on, the breaker's page is shown
  // instead.
  if (!PageControl1->isTabVisible(PageControl1->indexOf(active)))
    PageControl1->setCurrentWidget(TabSheet1);
}
