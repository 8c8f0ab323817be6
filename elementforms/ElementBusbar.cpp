/*
 * Edits a busbar's row in the element table: ratings, measured voltage distortion key, arc-flash
 * data and appearance. The constructor builds the pages, then LoadWindow fills them from the row
 * and keeps the loaded values as references. Handlers write into the row as the user works, except
 * typed distances, which stay as text until StoreDistance converts them to mm. NoteChanges
 * compares the row with the references to choose the study results to invalidate. On Finish,
 * CarryOverValues uses the same references to decide whether to offer the ratings to the busbars,
 * switches and sections connected through bus sections.
 */
#include "elementforms/ElementBusbar.h"

#include "arcflash/common/ArcFlashCommonMessages.h"
#include "arcflash/common/ArcFlashRoutines.h"
#include "arcflash/common/ArcFlashTypical.h"
#include "diagram/NetDiagWin.h"
#include "diagram/ResultsInvalidation.h"
#include "components/dataforms/FrmToolbar.h"
#include "foundation/ElementTypes.h"
#include "foundation/MessageBoxes.h"
#include "foundation/MessageTable.h"
#include "foundation/MessagesLookupList.h"
#include "foundation/ProgramSettings.h"
#include "foundation/QelAppRegistry.h"
#include "foundation/Utils.h"
#include "harmonics/controls/HarmonicControls.h"
#include "harmonics/controls/HarmonicGrid.h"
#include "libraryforms/LibKeySelOther.h"
#include "network/forms/BusbarResize.h"
#include "network/Element.h"
#include "network/Elements.h"
#include "network/Network.h"
#include "network/ViewingOptions.h"
#include "network/core/ElementRecords.h"
#include "platform/tables/Database.h"
#include "platform/tables/Field.h"
#include "platform/tables/Query.h"
#include "platform/tables/Table.h"
#include "platform/tables/TableNames.h"
#include "platform/tables/Transaction.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QIntValidator>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <cmath>
#include <utility>

namespace {

constexpr int BusbarContext = 8003;
constexpr int EquipmentTypeContext = 10;
// An exclusive limit: SpecificDataOkay refuses 2000 itself and accepts 1999.9.
constexpr double MaxBusbarKV = 2000;
// The two factors are not exact reciprocals, and inches are shown to two decimals, so a trip
// through the edit changes a value: 455 mm shows as 17.91 and reads back as 454.914 mm.
constexpr double MmPerInch = 25.4;
constexpr double InchPerMm = 0.0393700787;

// The default fault ratings by rated voltage: the first row not below the voltage.
struct TDefaultRatingRow {
  double UpToKV;
  double MVA;
};
// Must stay in ascending order of voltage, because the lookup takes the first row that fits. The
// one MVA figure serves for both the three-phase and the single-phase rating.
constexpr TDefaultRatingRow DefaultRatings[] = {{0.415, 36}, {3.3, 72},  {6.6, 150},   {11, 250},   {33, 1000},
                                                {66, 2400},  {132, 4500}, {275, 15000}, {400, 35000}};

// The gap bands by voltage: which equipment type may enter a gap there. Bounds belong to the
// lower band.
struct TGapBand {
  double UpToKV;
  int EditableType;
};
// Must stay in ascending order. The last band's bound is also the upper limit of the whole range,
// which ConductorGapAvailability reads by its index, so a further band means changing that index
// too.
constexpr TGapBand GapBands[] = {{1, ArcFlashOpenAir}, {5, ArcFlashSwitchgear}, {15, ArcFlashOpenAir}};
constexpr double LowestGapKV = 0.208;

// Study codes whose stored results a busbar's data feeds.
constexpr int StudyG54 = 8;
// The hotspot of a busbar's measured-voltage-distortion symbol on the diagram.
constexpr int32_t hkMeasuredVoltageDistortionSymbol = 308;
constexpr int StudyArcFlash = 9;
constexpr int StudyMakeAndBreak = 103;

// MissingRealValue stands for a distance without a number: StoreDistance writes it when the typed
// text is not a number, and ShowDistance shows it as a blank edit.
bool IsMissing(double value) { return FloatsEqual(value, MissingRealValue, 0); }

QString BusbarText(int number) { return GetMessageText(5, BusbarContext, number); }
// Captions carry an ampersand to mark their shortcut key, which must not appear when the caption
// is quoted inside a message.
QString Plain(QString text) { return text.remove(QLatin1Char('&')); }
QString Significant(double value) { return QString::number(value, 'g', 5); }

// The note on the approach boundaries, from the arc-flash texts; a caption, so a missing
// table of those texts leaves it blank rather than the form unopened.
QString ApproachNote() {
  try {
    return GetArcFlashCommonMessage(1, 114);
  } catch (const EArcFlashCommonMessages &) {
    return {};
  }
}

QLabel *NamedLabel(const char *name, const QString &text, QWidget *parent) {
  auto *label = new QLabel(text, parent);
  label->setObjectName(QLatin1String(name));
  return label;
}

QPushButton *NamedButton(const char *name, const QString &text, QWidget *parent) {
  auto *button = new QPushButton(text, parent);
  button->setObjectName(QLatin1String(name));
  // In a dialog, Enter pressed in an edit clicks an auto-default button, and the buttons made here
  // overwrite the user's values.
  button->setAutoDefault(false);
  return button;
}

double RealOf(TDataSet &row, const char *field) { return row.FieldByName(QLatin1String(field)).AsFloat(); }
int IntOf(TDataSet &row, const char *field) { return row.FieldByName(QLatin1String(field)).AsInteger(); }

// Writes the ratings into the current row of the element table: a busbar keeps them in
// REALVAL1, 3 and 4, a bus section or breaker in REALVAL4, 1 and 2.
void WriteRatings(TTable &elements, const TBusbarRatings &ratings, bool busbar) {
  // Works on whatever row the table stands on, so the caller must have moved it to the right one
  // and the typecode must agree with the busbar argument; otherwise the ratings land in the wrong
  // fields.
  elements.Edit();
  const auto set = [&](const char *field, double value) { elements.FieldByName(QLatin1String(field)).SetAsFloat(value); };
  set(busbar ? "REALVAL1" : "REALVAL4", ratings.KV);
  set(busbar ? "REALVAL3" : "REALVAL1", ratings.ThreePhaseMVA);
  set(busbar ? "REALVAL4" : "REALVAL2", ratings.SinglePhaseMVA);
  elements.FieldByName(QStringLiteral("CONTROL")).SetAsInteger(1);
  elements.Post();
}

} // namespace

// Walks the table for the first voltage not below kV: 11 gives 250 MVA, while 11.5 falls to the 33
// kV row and gives 1000. FloatsEqual keeps a voltage that differs from a bound by rounding in that
// bound's row. Above 400 kV the last row applies, and zero gets the first.
double DefaultBusbarFaultRating(double kV) {
  for (const TDefaultRatingRow &row : DefaultRatings)
    if (row.UpToKV > kV || FloatsEqual(row.UpToKV, kV, 0))
      return row.MVA;
  return std::end(DefaultRatings)[-1].MVA;
}

// Decides whether the gap edit is shown, whether it can be typed into, and which note replaces it.
// At 3.3 kV the 5 kV band applies, so switchgear may enter a gap while open air sees the edit
// disabled; at 11 kV it is the other way round. Viewing disables it in every band.
TConductorGapAvailability ConductorGapAvailability(double kV, int equipmentType, bool viewOnly) {
  // Tested before the voltage, so this equipment type gets note 20 even where the voltage is out
  // of range as well.
  if (equipmentType == ArcFlashOtherEquipment)
    return {false, false, 20};
  // Both ends belong to the range: 0.208 and 15 kV still have a gap, 0.2 and 15.5 do not.
  if (kV < LowestGapKV || !FloatLessOrEqual(kV, GapBands[2].UpToKV))
    return {false, false, 21};
  for (const TGapBand &band : GapBands)
    if (FloatLessOrEqual(kV, band.UpToKV))
      return {true, !viewOnly && equipmentType == band.EditableType, 0};
  return {false, false, 21};
}

// Spreads the ratings from one busbar through bus sections to the busbars beyond, writing the
// busbars, their switches and the sections on the way. With 1-2 and 2-3 joined by sections,
// starting at 1 writes all three and returns {1, 2, 3}. The result holds the busbar numbers
// followed, and a far end is followed without first checking that it has a row.
std::set<int> CarryOverBusbarRatings(TTable &elements, int busbar, const TBusbarRatings &ratings,
                                     const std::function<void(int, int)> &written) {
  // One transaction spans the whole walk, and Commit comes after the last write, so an exception
  // on the way leaves before anything is committed.
  TTransaction transaction(elements);
  std::set<int> reached;
  // A section is found again from its other end, so its number is kept to write it, and report it
  // through the callback, just once.
  std::set<int> sectionsWritten;
  std::vector<int> pending{busbar};
  // Moves the table to the row before writing, and calls back after the row is posted, so the
  // callback hears of rows already written.
  const auto write = [&](qint64 bookmark, int typecode, int seqNo) {
    elements.GotoBookmark(bookmark);
    WriteRatings(elements, ratings, typecode == tcBusbar);
    if (written)
      written(typecode, seqNo);
  };
  while (!pending.empty()) {
    const int current = pending.back();
    pending.pop_back();
    // Ends the walk in a ring or when stepping back over a section: a busbar reached before is
    // dropped here instead of being scanned again.
    if (!reached.insert(current).second)
      continue;
    struct TFound {
      qint64 Bookmark;
      int Typecode, SeqNo, Far;
    };
    // Matches are collected first and written after the scan, because writing moves the table and
    // posts rows, which would disturb a scan in progress.
    std::vector<TFound> found;
    elements.ScanIntegers({QStringLiteral("TYPECODE"), QStringLiteral("SEQNO"), QStringLiteral("RECTYPE"),
                           QStringLiteral("BUSBAR1"), QStringLiteral("BUSBAR2"), QStringLiteral("INTVAL3")},
                          [&](qint64 bookmark, const std::vector<int> &v) {
                            // The positions in v follow the order of the field names passed to
                            // ScanIntegers; a field added in the middle shifts the ones after it.
                            const int tc = v[0], seq = v[1], rectype = v[2], b1 = v[3], b2 = v[4];
                            if (rectype == -1)
                              return;
                            // A switch counts from its BUSBAR1 side and with INTVAL3 at 0, so it
                            // is written with one busbar at most. A section counts from either
                            // side, and Far is the busbar at its other end.
                            if (tc == tcBusbar && seq == current)
                              found.push_back({bookmark, tc, seq, 0});
                            else if (tc == tcSwitch && b1 == current && v[5] == 0)
                              found.push_back({bookmark, tc, seq, 0});
                            else if (tc == tcBusSection && (b1 == current || b2 == current))
                              found.push_back({bookmark, tc, seq, b1 == current ? b2 : b1});
                          });
    for (const TFound &f : found) {
      if (f.Typecode == tcBusSection) {
        if (sectionsWritten.insert(f.SeqNo).second)
          write(f.Bookmark, f.Typecode, f.SeqNo);
        // Pushed even when the section was written before; the check on reached discards the
        // repeats.
        pending.push_back(f.Far);
      } else {
        write(f.Bookmark, f.Typecode, f.SeqNo);
      }
    }
  }
  transaction.Commit();
  return reached;
}

// An arc-flash distance edit: stored in mm, shown in the network's units. What the form put
// into the edit is kept, so that a value the user never touched is written back as it was
// stored rather than as its rounded text.
struct TElementBusbarForm::TDistanceEdit {
  QLineEdit *Edit = nullptr;
  // Kept as a bare pointer, so it must point to text that outlives the form, as the string
  // literals passed by BuildArcFlashPage do.
  const char *Field = "";
  QString Shown;
  // Compares text, so typing a value and then restoring the shown one counts as untouched, and the
  // stored mm stay exact.
  bool Touched() const { return Edit->text() != Shown; }
};

// The two distance edits are created before the body runs because BuildArcFlashPage fills them in.
// The distortion page must be built before the arc-flash page, since they are inserted as tabs 1
// and 2.
TElementBusbarForm::TElementBusbarForm(TNetDiagWin *owner)
    : TElementMainForm(owner), FWorkingDistance(std::make_unique<TDistanceEdit>()),
      FConductorGap(std::make_unique<TDistanceEdit>()) {
  setObjectName(QStringLiteral("ElementBusbarForm"));
  PageControl1->setTabText(0, BusbarText(0));
  BuildDataPage();
  BuildDistortionPage();
  BuildArcFlashPage();
  BuildAppearanceAdditions();
  PageControl1->setCurrentWidget(TabSheet1);
  // Finish carries the edited values over before the form closes.
  disconnect(Button_Finish, &QPushButton::clicked, this, &TElementMainForm::Button_FinishClick);
  connect(Button_Finish, &QPushButton::clicked, this, &TElementBusbarForm::Button_FinishClick);
}

// Defined here, where TDistanceEdit is complete, because the unique pointers to it cannot be
// destroyed on a mere declaration.
TElementBusbarForm::~TElementBusbarForm() = default;

void TElementBusbarForm::BuildDataPage() {
  QWidget *page = KindLayout()->parentWidget();
  // Makes a label and an edit bound to a field of the row. One message number supplies both the
  // label, whose ampersand works through the buddy, and the plain caption the edit keeps for
  // itself.
  const auto edit = [&](QGridLayout *grid, int row, const char *label, int caption, const char *name,
                        const char *field) {
    auto *l = NamedLabel(label, BusbarText(caption), page);
    auto *e = new TDBEdit(page);
    e->setObjectName(QLatin1String(name));
    e->SetDataSource(&DataSource1);
    e->SetDataField(QLatin1String(field));
    e->SetCaption(Plain(BusbarText(caption)));
    l->setBuddy(e);
    grid->addWidget(l, row, 0);
    grid->addWidget(e, row, 1);
    return e;
  };
  auto *group1 = new QGroupBox(page);
  group1->setObjectName(QStringLiteral("GroupBox1"));
  auto *grid1 = new QGridLayout(group1);
  DBEdit_kV = edit(grid1, 0, "Label_kV", 1, "DBEdit_kV", "REALVAL1");
  DBEdit_Freq = edit(grid1, 1, "Label_Freq", 2, "DBEdit_Freq", "REALVAL2");
  KindLayout()->addWidget(group1);
  auto *group2 = new QGroupBox(page);
  group2->setObjectName(QStringLiteral("GroupBox2"));
  auto *grid2 = new QGridLayout(group2);
  DBEdit_TphMVA = edit(grid2, 0, "Label_TphMVA", 3, "DBEdit_TphMVA", "REALVAL3");
  DBEdit_SphMVA = edit(grid2, 1, "Label_SphMVA", 4, "DBEdit_SphMVA", "REALVAL4");
  But_DefaultRating = NamedButton("But_DefaultRating", QStringLiteral("Defaults"), group2);
  But_DefaultRating->setToolTip(QStringLiteral("Set fault ratings to default values."));
  grid2->addWidget(But_DefaultRating, 2, 1, Qt::AlignRight);
  KindLayout()->addWidget(group2);
  KindLayout()->addStretch(1);
  connect(DBEdit_kV, &QLineEdit::editingFinished, this, &TElementBusbarForm::DBEdit_kVExit);
  connect(But_DefaultRating, &QPushButton::clicked, this, &TElementBusbarForm::But_DefaultRatingClick);
}

void TElementBusbarForm::BuildDistortionPage() {
  Tab_G54 = new QWidget;
  Tab_G54->setObjectName(QStringLiteral("Tab_G54"));
  PageControl1->insertTab(1, Tab_G54, QStringLiteral("G5/4 Data"));
  auto *inner = new QTabWidget(Tab_G54);
  inner->setObjectName(QStringLiteral("PageControl_G54"));
  (new QVBoxLayout(Tab_G54))->addWidget(inner);
  auto *data = new QWidget;
  data->setObjectName(QStringLiteral("TabSheet2"));
  inner->addTab(data, QStringLiteral("Data"));
  auto *layout = new QVBoxLayout(data);
  auto *mvd = new QGroupBox(data);
  mvd->setObjectName(QStringLiteral("Gb_MVD"));
  auto *mvdLayout = new QVBoxLayout(mvd);
  auto *note = NamedLabel("Lab_MVDNote",
                          QStringLiteral("Use the controls below to select the library key that describes the measured "
                                         "voltage distortion at this busbar. The selection is optional."),
                          mvd);
  note->setWordWrap(true);
  note->setStyleSheet(QStringLiteral("color: maroon"));
  mvdLayout->addWidget(note);
  mvdLayout->addWidget(AddLibraryKeyPanel(mvd, QString()));
  layout->addWidget(mvd);
  layout->addStretch(1);
  Tab_MVD_Waveform = new QWidget;
  Tab_MVD_Waveform->setObjectName(QStringLiteral("Tab_MVD_Waveform"));
  inner->addTab(Tab_MVD_Waveform, GetMessageText(5, 8026, 68));
  Tab_MVD_Table = new QWidget;
  Tab_MVD_Table->setObjectName(QStringLiteral("Tab_MVD_Table"));
  inner->addTab(Tab_MVD_Table, GetMessageText(5, 8026, 47));
  PageControl_G54 = inner;
  // Needs both pages to exist already, as it puts the spectrum's table and chart into them. It is
  // not editable because the values belong to the library key, not to the busbar.
  FDistortion = std::make_unique<THarmonicControls_MV>(Tab_MVD_Table, Tab_MVD_Waveform);
  FDistortion->SetEditable(false);
  // The pages' layouts size the spectrum's grid and chart.
  inner->setCurrentWidget(Tab_MVD_Waveform);
  ConnectLibraryKeyPanel([this] { Button_LibSelectClick(); }, [this] { ShowDistortionKey(); });
}

void TElementBusbarForm::BuildArcFlashPage() {
  Tab_ArcFlash = new QWidget;
  Tab_ArcFlash->setObjectName(QStringLiteral("Tab_ArcFlash"));
  PageControl1->insertTab(2, Tab_ArcFlash, QStringLiteral("Arc Flash Data"));
  auto *layout = new QVBoxLayout(Tab_ArcFlash);
  auto *ieee = new QGroupBox(QStringLiteral("IEEE 1584 Parameters"), Tab_ArcFlash);
  ieee->setObjectName(QStringLiteral("GroupBox3"));
  auto *grid = new QGridLayout(ieee);
  grid->addWidget(NamedLabel("Lab_EquipType", BusbarText(10), ieee), 0, 0);
  Cbo_EquipmentType = new QComboBox(ieee);
  Cbo_EquipmentType->setObjectName(QStringLiteral("Cbo_EquipmentType"));
  grid->addWidget(Cbo_EquipmentType, 0, 1, 1, 2);
  // Builds a plain edit, not a data-bound one, because the row holds mm while the text may be in
  // inches. ShowDistance and StoreDistance do the conversion, and the unit label is returned so
  // that LoadWindow can set its text.
  const auto distance = [&](TDistanceEdit &d, const char *label, int caption, const char *name, const char *field,
                            const char *units, int row) {
    grid->addWidget(NamedLabel(label, BusbarText(caption), ieee), row, 0);
    d.Edit = new QLineEdit(ieee);
    d.Edit->setObjectName(QLatin1String(name));
    d.Field = field;
    grid->addWidget(d.Edit, row, 1);
    QLabel *unit = NamedLabel(units, QString(), ieee);
    grid->addWidget(unit, row, 2);
    // textEdited fires for typing but not for setText, so values shown by ShowDistance do not mark
    // the form as changed.
    connect(d.Edit, &QLineEdit::textEdited, this, &TElementMainForm::MarkChanged);
    return unit;
  };
  Lab_WorkDistUnits = distance(*FWorkingDistance, "Lab_WorkDist", 11, "Ed_WorkingDistance", "REALVAL5",
                               "Lab_WorkDistUnits", 1);
  Lab_ConductorGapUnits = distance(*FConductorGap, "Lab_ConductorGap", 12, "Ed_ConductorGap", "REALVAL6",
                                   "Lab_ConductorGapUnits", 2);
  // Takes the gap edit's place when no gap applies; SetGapAvailability shows one or the other.
  Lab_ConductorGap_NotDefined = NamedLabel("Lab_ConductorGap_NotDefined", QString(), ieee);
  grid->addWidget(Lab_ConductorGap_NotDefined, 3, 1, 1, 2);
  But_DefaultArcFlash = NamedButton("But_DefaultArcFlash", QStringLiteral("Defaults"), ieee);
  But_DefaultArcFlash->setToolTip(QStringLiteral("Set Arc Flash data to default values."));
  grid->addWidget(But_DefaultArcFlash, 4, 2);
  layout->addWidget(ieee);

  auto *nfpa = new QGroupBox(QStringLiteral("NFPA 70E Parameters"), Tab_ArcFlash);
  nfpa->setObjectName(QStringLiteral("GroupBox4"));
  auto *approach = new QGridLayout(nfpa);
  auto *text = NamedLabel("Lab_LimitedApproachText", ApproachNote(), nfpa);
  text->setWordWrap(true);
  approach->addWidget(text, 0, 0, 1, 3);
  approach->addWidget(NamedLabel("Lab_LimitedApproach", BusbarText(13), nfpa), 1, 0, 1, 3);
  const struct {
    const char *Label, *Value;
    int Caption;
  } rows[] = {{"Lab_LimitedApproachMovable", "Lab_LimitedApproachMovable_Val", 14},
              {"Lab_LimitedApproachFixed", "Lab_LimitedApproachFixed_Val", 15},
              {"Lab_RestrictedApproach", "Lab_RestrictedApproach_Val", 16},
              {"Lab_ProhibitedApproach", "Lab_ProhibitedApproach_Val", 17}};
  int row = 2;
  // The value labels start empty and are found again by object name in Tab_ArcFlashShow, so a name
  // changed here must be changed there too.
  for (const auto &r : rows) {
    approach->addWidget(NamedLabel(r.Label, BusbarText(r.Caption), nfpa), row, 0);
    approach->addWidget(NamedLabel(r.Value, QString(), nfpa), row, 1);
    ++row;
  }
  Rb_LimitedApproachMovable = NamedButton("Rb_LimitedApproachMovable", QString(), nfpa);
  Rb_LimitedApproachFixed = NamedButton("Rb_LimitedApproachFixed", QString(), nfpa);
  for (QPushButton *b : {Rb_LimitedApproachMovable, Rb_LimitedApproachFixed})
    b->setFixedWidth(32);
  approach->addWidget(Rb_LimitedApproachMovable, 2, 2);
  approach->addWidget(Rb_LimitedApproachFixed, 3, 2);
  // The prohibited approach boundary is not used by the standard's later editions.
  for (const char *name : {"Lab_ProhibitedApproach", "Lab_ProhibitedApproach_Val"})
    nfpa->findChild<QWidget *>(QLatin1String(name))->hide();
  layout->addWidget(nfpa);
  layout->addStretch(1);

  // activated fires when the user picks an item, not when the code selects one, so loading a
  // busbar does not raise the working distance question.
  connect(Cbo_EquipmentType, &QComboBox::activated, this, &TElementBusbarForm::Cbo_EquipmentTypeChange);
  connect(But_DefaultArcFlash, &QPushButton::clicked, this, &TElementBusbarForm::But_DefaultArcFlashClick);
  connect(Rb_LimitedApproachMovable, &QPushButton::clicked, this, &TElementBusbarForm::Rb_LimitedApproachMovableClick);
  connect(Rb_LimitedApproachFixed, &QPushButton::clicked, this, &TElementBusbarForm::Rb_LimitedApproachFixedClick);
  // The boundaries depend on the rated voltage, which may have been edited on the first page, so
  // they are worked out afresh when this page is opened.
  connect(PageControl1, &QTabWidget::currentChanged, this, [this](int index) {
    if (PageControl1->widget(index) == Tab_ArcFlash)
      Tab_ArcFlashShow();
  });
}

void TElementBusbarForm::BuildAppearanceAdditions() {
  Chk_ShowID = new QCheckBox(QStringLiteral("Identifier"), Gb_Appearance);
  Chk_ShowID->setObjectName(QStringLiteral("Chk_ShowID"));
  Chk_ShowMeasuredVoltageDistortionSymbol = new QCheckBox(QStringLiteral("Measured Voltage Distortion Symbol"), Gb_Appearance);
  Chk_ShowMeasuredVoltageDistortionSymbol->setObjectName(QStringLiteral("Chk_ShowMeasuredVoltageDistortionSymbol"));
  // Relies on the base form giving this group a vertical box layout; the cast is unchecked, so
  // another kind of layout there would break it.
  auto *appearance = static_cast<QVBoxLayout *>(Gb_Appearance->layout());
  appearance->insertWidget(0, Chk_ShowID);
  appearance->addWidget(Chk_ShowMeasuredVoltageDistortionSymbol);
  // clicked, unlike toggled, is not emitted by setChecked, so filling the boxes in ShowAppearance
  // does not count as an edit.
  for (QCheckBox *box : {Chk_ShowID, Chk_ShowMeasuredVoltageDistortionSymbol})
    connect(box, &QCheckBox::clicked, this, &TElementMainForm::MarkChanged);
  auto *thickness = new QHBoxLayout;
  BusbarResize1 = new TBusbarResize(Gb_Appearance);
  BusbarResize1->setObjectName(QStringLiteral("BusbarResize1"));
  BusbarResize1->SetResizeOption(broThickness);
  Lab_BusSize = NamedLabel("Lab_BusSize", QString(), Gb_Appearance);
  BusbarResize1->SetSizeLabel(Lab_BusSize);
  thickness->addWidget(BusbarResize1);
  thickness->addWidget(Lab_BusSize);
  thickness->addStretch(1);
  appearance->addLayout(thickness);
  connect(BusbarResize1, &TBusbarResize::Change, this, &TElementMainForm::MarkChanged);

  Gb_Coordinates = new QGroupBox(QStringLiteral("Top Left..."), Tab_Appearance);
  Gb_Coordinates->setObjectName(QStringLiteral("Gb_Coordinates"));
  auto *coordinates = new QGridLayout(Gb_Coordinates);
  const auto coordinate = [&](const char *label, const char *caption, QLineEdit *&edit, const char *name, int row) {
    coordinates->addWidget(NamedLabel(label, QLatin1String(caption), Gb_Coordinates), row, 0);
    edit = new QLineEdit(Gb_Coordinates);
    edit->setObjectName(QLatin1String(name));
    edit->setValidator(new QIntValidator(edit));
    coordinates->addWidget(edit, row, 1);
    connect(edit, &QLineEdit::textEdited, this, &TElementMainForm::MarkChanged);
  };
  coordinate("Lab_X", "X Co-ordinate:", Ed_X, "Ed_X", 0);
  coordinate("Lab_Y", "Y Co-ordinate:", Ed_Y, "Ed_Y", 1);
  static_cast<QVBoxLayout *>(Tab_Appearance->layout())->insertWidget(1, Gb_Coordinates);
}

// Metric is the fallback when there is no window, network or viewing options.
bool TElementBusbarForm::Imperial() const {
  const TNetwork *network = OwnerWindow() ? OwnerWindow()->Network() : nullptr;
  return network && network->ViewingOptions && network->ViewingOptions->ArcFlashUnits == 1;
}

// Reads the row, not the edit. A voltage still being typed is not seen until
// DataSource1.UpdateRecord has run, which is why the handlers call that first.
double TElementBusbarForm::RatedKV() const { return RealOf(*TableElementData, "REALVAL1"); }

// Until an item is selected the combo box has no data, and the type stored in the row is used
// instead.
int TElementBusbarForm::EquipmentType() const {
  const QVariant data = Cbo_EquipmentType->currentData();
  return data.isValid() ? data.toInt() : IntOf(*TableElementData, "INTVAL1");
}

void TElementBusbarForm::SetEquipmentType(int type) {
  int at = Cbo_EquipmentType->findData(type);
  // A stored code missing from the list is added under its number, so the busbar keeps it rather
  // than silently taking another type.
  if (at < 0) {
    Cbo_EquipmentType->addItem(QString::number(type), type);
    at = Cbo_EquipmentType->count() - 1;
  }
  const QSignalBlocker quiet(Cbo_EquipmentType);
  Cbo_EquipmentType->setCurrentIndex(at);
}

// Shows whole mm or inches to two decimals: 455 mm appears as 455 or 17.91. Recording the text in
// Shown makes the edit untouched, so a caller with a new value must also write it to the row, or
// it will not be stored.
void TElementBusbarForm::ShowDistance(TDistanceEdit &edit, double mm) {
  if (IsMissing(mm))
    edit.Shown.clear();
  else
    edit.Shown = Imperial() ? QString::number(mm * InchPerMm, 'f', 2) : QString::number(mm, 'f', 0);
  edit.Edit->setText(edit.Shown);
}

// Converts typed text to mm and writes it: 18 inches becomes 457.2. Since Shown is left as it was,
// calling this again, as StoreFormValues and NoteChanges may, writes the same value once more and
// does no harm.
void TElementBusbarForm::StoreDistance(TDistanceEdit &edit) {
  if (!edit.Touched())
    return;
  bool ok = false;
  const double shown = edit.Edit->text().trimmed().toDouble(&ok);
  const double mm = !ok ? MissingRealValue : Imperial() ? shown * MmPerInch : shown;
  EditElementRow().FieldByName(QLatin1String(edit.Field)).SetAsFloat(mm);
}

bool TElementBusbarForm::LoadWindow() {
  if (!TElementMainForm::LoadWindow())
    return false;
  Toolbar()->SetHelpTopic(QStringLiteral("Element_Data_Busbar"));
  Toolbar()->SetManualPage(tcBusbar);
  try {
    OpenLibraries();
  } catch (const std::exception &) {
    // Without its libraries the form does not open: the exception becomes a plain refusal to the
    // caller.
    return false;
  }
  return LoadKindData([this] {
    const bool view = EditMode() == ModeView;
    const QString units = BusbarText(Imperial() ? 18 : 19);
    Lab_WorkDistUnits->setText(units);
    Lab_ConductorGapUnits->setText(units);
    // The coordinates can be edited just when the program was started with this switch.
    Gb_Coordinates->setVisible(HasCommandLineSwitch(QStringLiteral("busCoords")));
    const TqvMessagesLookupList types(EquipmentTypeContext, QString::fromLatin1(TKavroRegistry::ProductKeyName));
    // Must be filled before a type is selected, or SetEquipmentType would add the code as a bare
    // number.
    for (int i = 0; i < types.Count(); ++i)
      Cbo_EquipmentType->addItem(types.GetItem(i).Text, types.GetItem(i).ID);
    for (TDBEdit *e : {DBEdit_kV, DBEdit_Freq, DBEdit_TphMVA, DBEdit_SphMVA})
      e->setReadOnly(view);
    // A first setting for the gap edit: SetGapAvailability runs later and has the last word on
    // whether it is enabled.
    for (QWidget *w : std::initializer_list<QWidget *>{But_DefaultRating, But_DefaultArcFlash, Rb_LimitedApproachMovable,
                                                        Rb_LimitedApproachFixed, FWorkingDistance->Edit,
                                                        FConductorGap->Edit, Ed_X, Ed_Y, Cbo_EquipmentType})
      w->setEnabled(!view);
    TTable &row = *TableElementData;
    // A new busbar gets its frequency, ratings and arc-flash data written into the row; an
    // existing one just has its stored values shown.
    if (EditMode() == ModeNew) {
      EditElementRow().FieldByName(QStringLiteral("REALVAL2")).SetAsFloat(Frequency());
      ApplyDefaultRatings();
      But_DefaultArcFlashClick();
    } else {
      SetEquipmentType(IntOf(row, "INTVAL1"));
      FApproachChoice = IntOf(row, "INTVAL2");
      ShowDistance(*FWorkingDistance, RealOf(row, "REALVAL5"));
      ShowDistance(*FConductorGap, RealOf(row, "REALVAL6"));
      SetGapAvailability();
    }
    // Taken after the defaults above, so on a new busbar the defaults themselves are the
    // reference. DBEdit_kVExit relies on this to tell values the user left alone from those typed.
    FRefKV = RealOf(row, "REALVAL1");
    FRefFreq = RealOf(row, "REALVAL2");
    FRefTph = RealOf(row, "REALVAL3");
    FRefSph = RealOf(row, "REALVAL4");
    FRefDistance = RealOf(row, "REALVAL5");
    FRefGap = RealOf(row, "REALVAL6");
    FRefKeyCode = IntOf(row, "KEY1CODE");
    FRefEquipmentType = EquipmentType();
    FRefApproach = FApproachChoice;
    DataSource1.DataChanged();
    FillLibraryFields(2, 6, 0);
    ShowDistortionKey();
    ShowApproachChoice(FApproachChoice);
    // The corner of the drawn bounding box is kept as the starting point from which
    // StoreAppearance works out how far the busbar is to move.
    if (const TDrawElementRec *rec = DrawnRecord())
      if (const TElement *handler = ElementHandler(tcBusbar)) {
        FShownTopLeft = handler->GetBoundingRect(*rec).topLeft();
        const QSignalBlocker x(Ed_X), y(Ed_Y);
        Ed_X->setText(QString::number(FShownTopLeft.x()));
        Ed_Y->setText(QString::number(FShownTopLeft.y()));
      }
    // Comes last because filling the form can call MarkChanged, as the arc-flash defaults do; an
    // existing busbar must start out unchanged.
    SetDataChanged(IsNewRecord());
  });
}

void TElementBusbarForm::ApplyDefaultRatings() {
  // The voltage comes from the row, so a caller reacting to the user must first flush the edits.
  // At 11 kV both ratings become 250 MVA, replacing whatever was there.
  const double mva = DefaultBusbarFaultRating(RatedKV());
  TTable &row = EditElementRow();
  row.FieldByName(QStringLiteral("REALVAL3")).SetAsFloat(mva);
  row.FieldByName(QStringLiteral("REALVAL4")).SetAsFloat(mva);
  DataSource1.DataChanged();
}

void TElementBusbarForm::But_DefaultRatingClick() {
  DataSource1.UpdateRecord();
  ApplyDefaultRatings();
  MarkChanged();
}

// Also run by LoadWindow for a new busbar, so it must work before the user has touched the form.
void TElementBusbarForm::But_DefaultArcFlashClick() {
  DataSource1.UpdateRecord();
  const TBusbarArcFlashDefaults defaults = GetBusbarArcFlashDefaults(RatedKV());
  SetEquipmentType(defaults.EquipmentType);
  ShowApproachChoice(defaults.ApproachChoice);
  TTable &row = EditElementRow();
  // Written here at once, in mm, because ShowDistance below marks the edits untouched and
  // StoreDistance would then skip them.
  row.FieldByName(QStringLiteral("REALVAL5")).SetAsFloat(defaults.WorkingDistance);
  row.FieldByName(QStringLiteral("REALVAL6")).SetAsFloat(defaults.Gap);
  ShowDistance(*FWorkingDistance, defaults.WorkingDistance);
  ShowDistance(*FConductorGap, defaults.Gap);
  // Follows the new equipment type and voltage, since both decide whether the gap applies.
  SetGapAvailability();
  MarkChanged();
}

// Must run after a change of voltage, equipment type or edit mode, the three things it depends on;
// the edit and its note are shown in turn, not together.
void TElementBusbarForm::SetGapAvailability() {
  const TConductorGapAvailability gap = ConductorGapAvailability(RatedKV(), EquipmentType(), EditMode() == ModeView);
  FConductorGap->Edit->setVisible(gap.Visible);
  FConductorGap->Edit->setEnabled(gap.Enabled);
  Lab_ConductorGapUnits->setVisible(gap.Visible);
  Lab_ConductorGap_NotDefined->setVisible(!gap.Visible);
  Lab_ConductorGap_NotDefined->setText(gap.Visible ? QString() : BusbarText(gap.NoteMessage));
}

// editingFinished also fires when the user leaves the edit without typing, hence the test of the
// modified flag, which is cleared so that one edit is handled once.
void TElementBusbarForm::DBEdit_kVExit() {
  if (!DBEdit_kV->isModified())
    return;
  DBEdit_kV->setModified(false);
  // A voltage that cannot be used changes nothing else here, so the ratings and distances keep
  // their values while the user corrects it.
  if (!DBEdit_kV->ValueProblem().isEmpty())
    return;
  DataSource1.UpdateRecord();
  TTable &row = EditElementRow();
  const double kV = RatedKV();
  if (IsNewRecord()) {
    // On a new busbar, ratings still at their reference follow the voltage: going from 11 to 33 kV
    // turns 250 into 1000. If either was typed over, both stay. The reference moves along, so a
    // further change of voltage is followed as well.
    if (FloatsEqual(RealOf(row, "REALVAL3"), FRefTph, 0) && FloatsEqual(RealOf(row, "REALVAL4"), FRefSph, 0)) {
      ApplyDefaultRatings();
      FRefTph = FRefSph = DefaultBusbarFaultRating(kV);
    }
    // The same rule for the working distance, which must be untouched both as text and in the row.
    if (!FWorkingDistance->Touched() && FloatsEqual(RealOf(row, "REALVAL5"), FRefDistance, 0)) {
      FRefDistance = GetTypicalWorkingDistance(EquipmentType(), kV);
      row.FieldByName(QStringLiteral("REALVAL5")).SetAsFloat(FRefDistance);
      ShowDistance(*FWorkingDistance, FRefDistance);
    }
  }
  // Unlike the values above, the gap is reset to the typical one on existing busbars too, even if
  // it had been typed in.
  const double gap = GetTypicalConductorGap(EquipmentType(), kV);
  row.FieldByName(QStringLiteral("REALVAL6")).SetAsFloat(gap);
  ShowDistance(*FConductorGap, gap);
  SetGapAvailability();
  DataSource1.DataChanged();
}

void TElementBusbarForm::Cbo_EquipmentTypeChange() {
  DataSource1.UpdateRecord();
  TTable &row = EditElementRow();
  const double kV = RatedKV();
  int type = EquipmentType();
  // Captures type by reference, so when the type is replaced below, the distance is that of the
  // replacement.
  const auto setDistance = [&] {
    const double mm = GetTypicalWorkingDistance(type, kV);
    row.FieldByName(QStringLiteral("REALVAL5")).SetAsFloat(mm);
    ShowDistance(*FWorkingDistance, mm);
  };
  // Above 1 kV these two types are refused and replaced, and the distance is then updated without
  // asking. At 0.4 kV the choice stands and the user is asked.
  if ((type == 3 || type == 4) && kV > 1) {
    ShowInfoMessage(QStringLiteral("An equipment type of \"") + Cbo_EquipmentType->currentText() +
                    QStringLiteral("\" is only applicable for a rated voltage of 1kV or less."));
    type = ArcFlashOtherEquipment;
    SetEquipmentType(type);
    setDistance();
  } else if (ConfirmYesNo(QStringLiteral("Would you like to update the working distance to the typical value for "
                                         "this equipment class?"))) {
    setDistance();
  }
  // The gap is taken afresh whatever the answer about the working distance, since the old one
  // belonged to the previous type.
  const double gap = GetTypicalConductorGap(type, kV);
  row.FieldByName(QStringLiteral("REALVAL6")).SetAsFloat(gap);
  ShowDistance(*FConductorGap, gap);
  SetGapAvailability();
  MarkChanged();
}

void TElementBusbarForm::ShowApproachChoice(int choice) {
  // Any stored value other than 0 is treated as 1, so exactly one of the two buttons shows the
  // arrow.
  FApproachChoice = choice == 0 ? 0 : 1;
  Rb_LimitedApproachMovable->setText(FApproachChoice == 0 ? QStringLiteral("<<") : QString());
  Rb_LimitedApproachFixed->setText(FApproachChoice == 1 ? QStringLiteral("<<") : QString());
}

void TElementBusbarForm::Rb_LimitedApproachMovableClick() {
  ShowApproachChoice(0);
  MarkChanged();
}

void TElementBusbarForm::Rb_LimitedApproachFixedClick() {
  ShowApproachChoice(1);
  MarkChanged();
}

void TElementBusbarForm::Tab_ArcFlashShow() {
  const TArcFlashApproachBoundaries boundaries = GetArcFlashApproachBoundaries(RatedKV(), Imperial());
  SetControlText(QStringLiteral("Lab_LimitedApproachMovable_Val"), boundaries.LimitedMovable);
  SetControlText(QStringLiteral("Lab_LimitedApproachFixed_Val"), boundaries.LimitedFixed);
  SetControlText(QStringLiteral("Lab_RestrictedApproach_Val"), boundaries.Restricted);
  SetControlText(QStringLiteral("Lab_ProhibitedApproach_Val"), boundaries.Prohibited);
}

void TElementBusbarForm::ShowDistortionKey() {
  TTable &row = *TableElementData;
  // Cleared first, so that a busbar without a key, or with one that cannot be shown, does not keep
  // the previous key's spectrum.
  FDistortion->Clear();
  const bool shown = ShowLibraryKeyValues(QStringLiteral("TElementBusbarForm.ShowDistortionKey"), IntOf(row, "KEY1LIB"),
                                          IntOf(row, "KEY1CODE"), {},
                                          [this](TTable &data, const QColor &) { FDistortion->LoadFromRecord(data); });
  FDistortion->UpdateChart();
  // The waveform and table tabs appear just when there were values to show.
  for (QWidget *page : {Tab_MVD_Waveform, Tab_MVD_Table})
    PageControl_G54->setTabVisible(PageControl_G54->indexOf(page), shown);
  // With no key the page is still needed for selecting one, so it is hidden just when viewing.
  const bool hasKey = IntOf(row, "KEY1CODE") > 0;
  PageControl1->setTabVisible(PageControl1->indexOf(Tab_G54), hasKey || EditMode() != ModeView);
}

void TElementBusbarForm::showEvent(QShowEvent *event) {
  TElementMainForm::showEvent(event);
  // When the form was opened by clicking the distortion symbol on the diagram, it starts on the
  // page that symbol belongs to.
  const TDiagramItemRef *opener = OwnerWindow() ? OwnerWindow()->HitItem() : nullptr;
  if (opener && opener->HotspotKind == hkMeasuredVoltageDistortionSymbol)
    PageControl1->setCurrentWidget(Tab_G54);
}

void TElementBusbarForm::Button_LibSelectClick() {
  SelectLibraryKeyClick(&LibKeySelClass<TFrm_LibKeySelOther_MeasuredVoltageDistortion>,
                        [this](int, int32_t) { ShowDistortionKey(); });
}

// Reloads the controls that are not bound to the row, in step with StoreFormValues; a control of
// that kind added to one needs adding to the other.
void TElementBusbarForm::RefreshFormValues() {
  TElementMainForm::RefreshFormValues();
  TTable &row = *TableElementData;
  SetEquipmentType(IntOf(row, "INTVAL1"));
  ShowApproachChoice(IntOf(row, "INTVAL2"));
  ShowDistance(*FWorkingDistance, RealOf(row, "REALVAL5"));
  ShowDistance(*FConductorGap, RealOf(row, "REALVAL6"));
  SetGapAvailability();
  ShowDistortionKey();
}

void TElementBusbarForm::StoreFormValues() {
  TElementMainForm::StoreFormValues();
  StoreDistance(*FWorkingDistance);
  StoreDistance(*FConductorGap);
  TTable &row = EditElementRow();
  row.FieldByName(QStringLiteral("INTVAL1")).SetAsInteger(EquipmentType());
  row.FieldByName(QStringLiteral("INTVAL2")).SetAsInteger(FApproachChoice);
}

// Checks in order and stops at the first problem, taking the user to its page and control. The
// drawn element is updated at the end, once no check has refused, so a refusal leaves the diagram
// as it was.
bool TElementBusbarForm::SpecificDataOkay() {
  TTable &row = *TableElementData;
  int count = 0;
  const QString name = row.FieldByName(QStringLiteral("ELEMENT_NAME")).AsString().trimmed();
  if (name.isEmpty())
    return RefuseOnPage(TabSheet1, DBEdit_Id, BusbarText(6));
  // Looks for another busbar row with RECTYPE 0 and the same name, leaving out this busbar by its
  // SEQNO. The comparison ignores case and outer spaces, so "Bus A" and " BUS A" clash.
  TQuery names(TableElementData->Database());
  names.SetSQL(QStringList{QStringLiteral("SELECT ELEMENT_NAME FROM ") + SqlIdentifier(TableElementData->TableName()),
                           QStringLiteral("WHERE (TYPECODE=:TypeCode) AND (SEQNO<>:SeqNo) AND (RECTYPE=0)")});
  names.ParamByName(QStringLiteral("TypeCode")).SetAsInteger(tcBusbar);
  names.ParamByName(QStringLiteral("SeqNo")).SetAsInteger(SeqNo());
  names.Open();
  for (names.First(); !names.Eof(); names.Next())
    if (names.Fields(0).AsString().trimmed().toUpper() == name.toUpper())
      return RefuseOnPage(TabSheet1, DBEdit_Id, BusbarText(5));
  const double kV = RealOf(row, "REALVAL1");
  // Written as a negated range so that a value that is not a number fails too; both 0 and the
  // maximum are refused.
  if (!(kV > 0 && kV < MaxBusbarKV))
    return RefuseOnPage(TabSheet1, DBEdit_kV,
                  FormatMessageText(5, 8001, 18, {Plain(BusbarText(1)), Significant(0), Significant(MaxBusbarKV)}, count));
  const std::pair<TDBEdit *, int> positive[] = {{DBEdit_Freq, 2}, {DBEdit_TphMVA, 3}, {DBEdit_SphMVA, 4}};
  for (const auto &[edit, caption] : positive)
    if (!(RealOf(row, caption == 2 ? "REALVAL2" : caption == 3 ? "REALVAL3" : "REALVAL4") > 0))
      return RefuseOnPage(TabSheet1, edit, FormatMessageText(5, 8001, 17, {Plain(BusbarText(caption)), Significant(0)}, count));
  // Gives the text as typed, in the units shown, which is why Imperial() goes to the checks with
  // it. Text that is not a number becomes NaN, leaving the refusal and its wording to the check.
  const auto typed = [](const TDistanceEdit &d) {
    bool ok = false;
    const double value = d.Edit->text().trimmed().toDouble(&ok);
    return ok ? value : std::nan("");
  };
  const TArcFlashCheck distance = CheckWorkingDistance(Imperial(), typed(*FWorkingDistance));
  if (!distance.Ok)
    return RefuseOnPage(Tab_ArcFlash, FWorkingDistance->Edit, distance.Message);
  // Asks whether the edit would show on its page, not whether it is on screen: isVisible would be
  // false while another tab is in front, and the check would be skipped.
  if (FConductorGap->Edit->isVisibleTo(Tab_ArcFlash)) {
    const TArcFlashCheck gap = CheckConductorGap(Imperial(), EquipmentType(), kV, typed(*FConductorGap));
    if (!gap.Ok)
      return RefuseOnPage(Tab_ArcFlash, FConductorGap->Edit, gap.Message);
  }
  const TArcFlashCheck type =
      CheckEquipmentTypeVoltage(EquipmentType(), QString::fromLatin1(TKavroRegistry::ProductKeyName), kV);
  if (!type.Ok)
    return RefuseOnPage(Tab_ArcFlash, Cbo_EquipmentType, type.Message);
  if (TDrawElementRec *rec = DrawnRecord()) {
    // The drawn record keeps 12 characters of the name at most; the row keeps the full one.
    // AvrFlag tells the diagram record whether the busbar has a distortion key.
    rec->Name = name.left(12);
    rec->AvrFlag = IntOf(row, "KEY1CODE") > 0 ? 1 : 0;
  }
  return true;
}

bool TElementBusbarForm::NoteChanges() {
  // A No to the dependent-states question discards the edit, as it does on every other form.
  bool changed = false;
  if (!SnapshotUnchanged(2, 6, 0)) {
    if (!ConfirmStateChange())
      return false;
    changed = true;
  }
  TTable &row = *TableElementData;
  TNetDiagWin &window = *OwnerWindow();
  if (IntOf(row, "KEY1CODE") != FRefKeyCode) {
    // The lambda holds the window's address and no local of this method, so it can be kept and run
    // after the method has returned.
    MarkOnceWritten([w = &window] { InvalidateStudyResults(*w, {StudyG54}); });
    changed = true;
  }
  // The distances must be in the row before they are compared. Untouched ones are not rewritten,
  // so 455 mm shown as 17.91 inches still equals its reference and does not cost the arc-flash
  // results.
  StoreDistance(*FWorkingDistance);
  StoreDistance(*FConductorGap);
  if (!FloatsEqual(RealOf(row, "REALVAL5"), FRefDistance, 0) || !FloatsEqual(RealOf(row, "REALVAL6"), FRefGap, 0) ||
      EquipmentType() != FRefEquipmentType || FApproachChoice != FRefApproach) {
    MarkOnceWritten([w = &window] { InvalidateStudyResults(*w, {StudyArcFlash}); });
    changed = true;
  }
  // Just the fault ratings are compared here; a change in voltage alone does not enter this test.
  if (!FloatsEqual(RealOf(row, "REALVAL3"), FRefTph, 0) || !FloatsEqual(RealOf(row, "REALVAL4"), FRefSph, 0)) {
    MarkOnceWritten([w = &window] { InvalidateStudyResults(*w, {StudyMakeAndBreak}); });
    changed = true;
  }
  // The base form's check is reached when nothing was found above; once something has changed it
  // is not called.
  return changed || TElementMainForm::NoteChanges();
}

void TElementBusbarForm::ShowAppearance() {
  TElementMainForm::ShowAppearance();
  const TElementHeaderRec *header = HeaderRecord();
  const TDrawElementRec *rec = DrawnRecord();
  // Signals are held back while the controls are filled, so that showing the stored appearance is
  // not taken for an edit.
  const QSignalBlocker id(Chk_ShowID), symbol(Chk_ShowMeasuredVoltageDistortionSymbol), size(BusbarResize1);
  // The sense is reversed: the record stores whether the identifier is hidden, the box whether it
  // is shown. StoreAppearance turns it back.
  Chk_ShowID->setChecked(header && header->IdentifierHidden == 0);
  Chk_ShowMeasuredVoltageDistortionSymbol->setChecked(header && header->AdditionalSymbolsShown != 0);
  BusbarResize1->SetBackgroundColour(ProgramSettings.WindowColour);
  if (header)
    BusbarResize1->SetBusbarColour(header->Colour);
  // A busbar is drawn as a rectangle, and its thickness is the shorter side: 100 by 6 gives 6,
  // whichever way it lies. Zero means there is nothing drawn to measure.
  FShownThickness = rec ? std::min(rec->Width, rec->Height) : 0;
  if (FShownThickness > 0)
    BusbarResize1->SetThickness(FShownThickness);
  BusbarResize1->setEnabled(rec && EditMode() != ModeView);
}

void TElementBusbarForm::StoreAppearance(bool &changed) {
  TElementMainForm::StoreAppearance(changed);
  TElementHeaderRec *header = HeaderRecord();
  TDrawElementRec *rec = DrawnRecord();
  if (header) {
    const uint8_t hidden = Chk_ShowID->isChecked() ? 0 : 1;
    const uint8_t symbol = Chk_ShowMeasuredVoltageDistortionSymbol->isChecked() ? 1 : 0;
    // Compared before the record is overwritten below, and combined with what the base form found
    // rather than replacing it.
    changed = changed || header->IdentifierHidden != hidden || header->AdditionalSymbolsShown != symbol;
    header->IdentifierHidden = hidden;
    header->AdditionalSymbolsShown = symbol;
  }
  if (!rec)
    return;
  const int thickness = BusbarResize1->GetThickness();
  if (thickness != FShownThickness && thickness > 0) {
    changed = true;
    // A new busbar's drawn record is altered directly, on its shorter side. A square one has no
    // shorter side, so both are set and SymbolY drops by half the growth to keep it centred: from
    // 6 to 10 it drops by 2.
    if (EditMode() == ModeNew) {
      if (rec->Width == rec->Height) {
        rec->SymbolY -= (thickness - rec->Height) / 2;
        rec->Width = rec->Height = thickness;
      } else if (rec->Width < rec->Height) {
        rec->Width = thickness;
      } else {
        rec->Height = thickness;
      }
    } else {
      // An existing busbar is resized by the diagram window, which is given its sequence number.
      OwnerWindow()->SetBusbarThicknessBySeq(thickness, SeqNo());
    }
    // Becomes the new starting value, so storing again without a further change does nothing.
    FShownThickness = thickness;
  }
  if (Gb_Coordinates->isVisible()) {
    // Text that is not a number reads as 0. The move is the difference from the corner shown: from
    // (100, 50) to (120, 50) it is 20 across and 0 down.
    const QPoint typed(Ed_X->text().toInt(), Ed_Y->text().toInt());
    if (typed != FShownTopLeft) {
      OwnerWindow()->MoveBusbarBy(SeqNo(), typed.x() - FShownTopLeft.x(), typed.y() - FShownTopLeft.y());
      // Without this a second store would move the busbar by the same distance again.
      FShownTopLeft = typed;
      changed = true;
    }
  }
}

void TElementBusbarForm::Button_FinishClick() {
  // Applies to an existing busbar with its table open; a new or viewed one goes straight to the
  // base form's Finish.
  if (EditMode() == ModeEdit && TableElementData && TableElementData->Active()) {
    try {
      CarryOverValues();
    } catch (const std::exception &e) {
      ShowErrorMessage(MessageOf(e));
      // Leaves before the base form's handler, so after a failure the form stays open with the
      // message shown.
      return;
    }
  }
  TElementMainForm::Button_FinishClick();
}

void TElementBusbarForm::CarryOverValues() {
  // A separate table on the same data, so that the scan and the writes below do not move the
  // form's own table off its row.
  TTable search(TableElementData->Database(), TableElementData->TableName());
  search.SetIndexName(QStringLiteral("TCIndex"));
  search.Open();
  if (!search.FindKey({tcBusbar, SeqNo(), 0, 0}))
    return;
  const TBusbarRatings ratings{RealOf(search, "REALVAL1"), RealOf(search, "REALVAL3"), RealOf(search, "REALVAL4")};
  const double frequency = RealOf(search, "REALVAL2");
  // One scan gathers what the questions below need: whether anything is connected, and whether
  // that includes a machine or a bus section.
  bool connected = false, machine = false, section = false;
  search.ScanIntegers({QStringLiteral("TYPECODE"), QStringLiteral("RECTYPE"), QStringLiteral("BUSBAR1"),
                       QStringLiteral("BUSBAR2")},
                      [&](qint64, const std::vector<int> &v) {
                        // v[1] is RECTYPE, -1 marking a deleted row; v[2] and v[3] are the two
                        // busbars. Busbar rows are left out, and an element counts when either end
                        // is this busbar.
                        if (v[1] == -1 || v[0] == tcBusbar || (v[2] != SeqNo() && v[3] != SeqNo()))
                          return;
                        connected = true;
                        machine = machine || v[0] == tcInductionMachine || v[0] == tcSynchronousMachine;
                        section = section || v[0] == tcBusSection;
                      });
  // Measured against the values from when the form was loaded, so this covers the whole session
  // and not just the last edit.
  const bool kVChanged = !FloatsEqual(ratings.KV, FRefKV, 0);
  if (kVChanged) {
    if (connected)
      ShowInfoMessage(BusbarText(7));
    // Needed even if the ratings are not carried over, because this busbar's own voltage has
    // changed.
    OwnerWindow()->RecolourByVoltage();
  }
  // A change of frequency is reported just when an induction or synchronous machine is connected.
  if (!FloatsEqual(frequency, FRefFreq, 0) && machine)
    ShowInfoMessage(BusbarText(9));
  const bool ratingsChanged =
      kVChanged || !FloatsEqual(ratings.ThreePhaseMVA, FRefTph, 0) || !FloatsEqual(ratings.SinglePhaseMVA, FRefSph, 0);
  // The order matters: the user is asked last, once it is known that a rating changed and that a
  // bus section could carry it further.
  if (!ratingsChanged || !section || !ConfirmYesNo(BusbarText(8)))
    return;
  CarryOverBusbarRatings(search, SeqNo(), ratings);
  // Colours again, since the walk may have given other busbars a new voltage after the first
  // recolouring.
  OwnerWindow()->RecolourByVoltage();
  // Adds bit 1 to the window's change flags and keeps the others that are already set.
  OwnerWindow()->SetChangeFlag(OwnerWindow()->ChangeFlags() | 1);
  OwnerWindow()->FormPaint();
}
