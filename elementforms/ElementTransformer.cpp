/*
 * Runs the edit form of a transformer, whose data are spread over a main row, a row for each
 * winding, and the rows of each winding's neutral earth and embedded cable. The main row is edited
 * in TableElementData, while the winding data wait in FWindings, FControls, FNeutrals and FCables
 * until StoreFormValues writes them. The library key drives the form: it supplies the ratings
 * shown and each winding's connection, and the connection decides whether there is a neutral
 * earth. Methods and control names count windings from 1, the arrays from 0.
 */
#include "elementforms/ElementTransformer.h"

#include "components/dataforms/FrmToolbar.h"
#include "foundation/ElementTypes.h"
#include "foundation/FormRoutines.h"
#include "foundation/LibDBTables.h"
#include "foundation/MessageBoxes.h"
#include "foundation/MessageTable.h"
#include "foundation/Utils.h"
#include "library/shared/TwoWdgTransformerLibData.h"
#include "libraryforms/LibKeySelOther.h"
#include "netdb/core/NetworkTableSet.h"
#include "network/NetUtils.h"
#include "network/Network.h"
#include "network/Transformer.h"
#include "network/TrWinding.h"
#include "network/core/DiagramCollections.h"
#include "network/core/ElementRecords.h"
#include "diagram/NetDiagWin.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"

#include <QCheckBox>
#include <QComboBox>
#include <QScopeGuard>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <set>

namespace {

constexpr int TransformerContext = 8012;
constexpr int TransformerManualPage = 4;
// The tabs of a winding's notebook.
enum : int { TabWindingData, TabZeroSequence, TabNeutralEarth, TabCable, TabCableZeroSequence };

// A winding's embedded cable row: the winding's type code times 256 plus the cable's.
int WindingCableTypecode(int winding) { return (tcWinding1 + winding - 1) * 256 + tcCable; }

QString TransformerText(int number) { return GetMessageText(5, TransformerContext, number); }

// The key selection of a transformer of each winding count.
TFrm_LibKeySel *(*TransformerKeySelection(int windings))(QWidget *) {
  switch (windings) {
  case 2:
    return &LibKeySelClass<TFrm_LibKeySelOther_Transformer2Wdg>;
  case 3:
    return &LibKeySelClass<TFrm_LibKeySelOther_Transformer3Wdg>;
  // Any count other than 2 or 3 ends up here, so the caller must have set a valid winding count
  // first.
  default:
    return &LibKeySelClass<TFrm_LibKeySelOther_Transformer4Wdg>;
  }
}

} // namespace

// Both limits are exclusive. On an 11 kV busbar a 10 kV winding fits and a 13.5 kV one does not. A
// busbar voltage of zero fits no winding, since nothing is both above and below zero.
bool WindingVoltageFits(double windingKV, double busbarKV) {
  return windingKV > 0.8 * busbarKV && windingKV < 1.2 * busbarKV;
}

// The test is made in single precision: 99.9999999 is below 100 as a double but rounds to 100.0f,
// and is therefore refused. NaN fails both comparisons.
bool TapPositionOkay(double position) {
  const float stored = float(position);
  return stored > -100.0f && stored < 100.0f;
}

// Decides three things that have to agree: whether the neutral earth tab can be opened, whether a
// neutral earth is present, and whether the winding's row refers to one.
bool WindingEarthed(int connection) { return connection == WdgYN || connection == WdgZN; }

// Each caption label carries the name from the table and its value label the same name with _val
// added. ShowNameplateValues finds them by these names, so a renamed row would silently stay
// empty.
void BuildNameplatePage(QWidget *page) {
  auto *grid = new QGridLayout(page);
  const struct {
    const char *Name;
    int Caption;
  } rows[] = {{"Lab_VectorGroup", 269}, {"Lab_Rating", 267}, {"Lab_HV_Rating", 265}, {"Lab_LV_Rating", 266},
              {"Lab_Z1", 270},          {"Lab_X2R1", 271},   {"Lab_Z0", 272},         {"Lab_X2R0", 273},
              {"Lab_ZHV2LV", 242}};
  int row = 0;
  for (const auto &r : rows) {
    auto *caption = new QLabel(TransformerText(r.Caption), page);
    caption->setObjectName(QLatin1String(r.Name));
    auto *value = new QLabel(page);
    value->setObjectName(QLatin1String(r.Name) + QStringLiteral("_val"));
    grid->addWidget(caption, row, 0);
    grid->addWidget(value, row++, 1);
  }
  // This row is built and later filled like the others but is kept out of sight.
  for (const char *name : {"Lab_ZHV2LV", "Lab_ZHV2LV_val"})
    page->findChild<QLabel *>(QLatin1String(name))->setVisible(false);
  grid->setRowStretch(row, 1);
}

void ShowNameplateValues(QWidget &page, const TTwoWdgTransformerLibData &nameplate) {
  const auto show = [&page](const char *name, const QString &text) {
    // A label missing from the page is skipped without an error.
    if (auto *label = page.findChild<QLabel *>(QLatin1String(name)))
      label->setText(text);
  };
  // Rating units of 2 select captions 232 to 234; anything else selects the ones the page was
  // built with. They are set on each call because the page is reused when another key is chosen.
  const bool kva = nameplate.RatingUnits() == 2;
  show("Lab_Rating", TransformerText(kva ? 232 : 267));
  show("Lab_HV_Rating", TransformerText(kva ? 233 : 265));
  show("Lab_LV_Rating", TransformerText(kva ? 234 : 266));
  const std::pair<const char *, QString> values[] = {
      {"Lab_VectorGroup_val", nameplate.GetVectorGroup()},  {"Lab_Rating_val", nameplate.RatingText()},
      {"Lab_HV_Rating_val", nameplate.HVVoltageText()},     {"Lab_LV_Rating_val", nameplate.LVVoltageText()},
      {"Lab_Z1_val", FormValueText(nameplate.PosSeqZ())},   {"Lab_X2R1_val", FormValueText(nameplate.PosSeqXToR())},
      {"Lab_Z0_val", FormValueText(nameplate.ZeroSeqZ())},  {"Lab_X2R0_val", FormValueText(nameplate.ZeroSeqXToR())},
      {"Lab_ZHV2LV_val", FormValueText(nameplate.GetZRatioHVtoLV())}};
  for (const auto &[name, text] : values)
    show(name, text);
}

TElementTransformerForm::TElementTransformerForm(TNetDiagWin *owner) : TElementMainForm(owner) {
  setObjectName(QStringLiteral("ElementTransformerForm"));
  setWindowTitle(QStringLiteral("Transformer"));
  PageControl1->setTabText(0, GetMessageText(5, 8020, 4));
  QWidget *page = KindLayout()->parentWidget();
  auto *top = new QGridLayout;
  auto *circuits = new QLabel(TransformerText(1), page);
  circuits->setObjectName(QStringLiteral("Label_NumCcts"));
  DBEdit_NumCcts = new TDBEdit(page);
  DBEdit_NumCcts->setObjectName(QStringLiteral("DBEdit_NumCcts"));
  DBEdit_NumCcts->SetDataSource(&DataSource1);
  DBEdit_NumCcts->SetDataField(QStringLiteral("INTVAL1"));
  circuits->setBuddy(DBEdit_NumCcts);
  top->addWidget(circuits, 0, 0);
  top->addWidget(DBEdit_NumCcts, 0, 1);
  auto *convind = new QLabel(TransformerText(2), page);
  convind->setObjectName(QStringLiteral("Label_Convind"));
  ComboBox_Convind = new QComboBox(page);
  ComboBox_Convind->setObjectName(QStringLiteral("ComboBox_Convind"));
  // Five items, messages 3 to 7, at positions 0 to 4. UpdateTransLibraryFields selects position
  // units - 1, so unit 1 shows message 3.
  for (int item = 3; item <= 7; ++item)
    ComboBox_Convind->addItem(TransformerText(item));
  // The units belong to the library key, so they can be seen here but not changed.
  ComboBox_Convind->setEnabled(false);
  top->addWidget(convind, 1, 0);
  top->addWidget(ComboBox_Convind, 1, 1);
  KindLayout()->addLayout(top);
  KindLayout()->addWidget(AddLibraryKeyPanel(page, QString()));
  KindLayout()->addStretch(1);
  // The builders insert their tabs at fixed positions: General at 1, Core at 2 and the windings
  // from 3 on. They must therefore run in this order.
  BuildGeneralPage();
  BuildCorePage();
  for (int winding = 1; winding <= MaxWindings; ++winding)
    BuildWindingPage(winding);
  BuildWindingResultBoxes();
  ConnectLibraryKeyPanel([this] { Button_LibSelectClick(); }, [this] {
    UpdateTransLibraryFields(TableElementData->FieldByName(QStringLiteral("KEY1LIB")).AsInteger(),
                             TableElementData->FieldByName(QStringLiteral("KEY1CODE")).AsInteger());
  });
}

TElementTransformerForm::~TElementTransformerForm() = default;

void TElementTransformerForm::BuildGeneralPage() {
  Tab_Nameplate = new QWidget;
  Tab_Nameplate->setObjectName(QStringLiteral("Tab_Nameplate"));
  PageControl1->insertTab(1, Tab_Nameplate, QStringLiteral("General"));
  BuildNameplatePage(Tab_Nameplate);
  // A hidden tab keeps its index, so the positions of the later tabs hold. Its visibility is also
  // used as state: TabEnabled reads it to learn whether a nameplate is shown.
  PageControl1->setTabVisible(PageControl1->indexOf(Tab_Nameplate), false);
}

void TElementTransformerForm::BuildCorePage() {
  Tab_Core = new QWidget;
  Tab_Core->setObjectName(QStringLiteral("Tab_Core"));
  PageControl1->insertTab(2, Tab_Core, TransformerText(110));
  auto *grid = new QGridLayout(Tab_Core);
  auto *core = new QCheckBox(TransformerText(111), Tab_Core);
  core->setObjectName(QStringLiteral("Chk_CoreConst"));
  core->setEnabled(false);
  grid->addWidget(core, 0, 0, 1, 2);
  int row = 1;
  for (const char *name : {"Lab_CoreInfo", "Lab_PseudoZ", "Lab_PseudoR", "Lab_PseudoX"}) {
    auto *label = new QLabel(Tab_Core);
    label->setObjectName(QLatin1String(name));
    grid->addWidget(label, row, 0);
    // Only Lab_PseudoR and Lab_PseudoX pass this test and get a value label beside them. Their
    // captions stay empty here because ShowCore chooses them by the key's units.
    if (QByteArray(name).endsWith('R') || QByteArray(name).endsWith('X')) {
      auto *value = new QLabel(Tab_Core);
      value->setObjectName(QLatin1String(name) + QStringLiteral("_val"));
      grid->addWidget(value, row, 1);
    }
    ++row;
  }
  SetControlText(QStringLiteral("Lab_CoreInfo"), TransformerText(112));
  SetControlText(QStringLiteral("Lab_PseudoZ"), TransformerText(113));
  grid->setRowStretch(row, 1);
  PageControl1->setTabVisible(PageControl1->indexOf(Tab_Core), false);
}

// Joins a tab bar to a stacked widget by index. The notebook pages must be added in the order of
// the tab enum, since the same number selects the tab, its page and its case in TabEnabled.
void TElementTransformerForm::BuildWindingPage(int winding) {
  TWindingControls &c = FControls[winding - 1];
  c.Sheet = new QWidget;
  c.Sheet->setObjectName(QStringLiteral("TabSheet_W%1").arg(winding));
  // Winding 1 goes to position 3, behind the first page, General and Core.
  PageControl1->insertTab(2 + winding, c.Sheet, TransformerText(39 + winding));
  auto *layout = new QVBoxLayout(c.Sheet);
  c.TabSet = new QTabBar(c.Sheet);
  c.TabSet->setObjectName(QStringLiteral("TabSet_W%1").arg(winding));
  for (const auto &[context, number] :
       {std::pair{8001, 2}, std::pair{8001, 9}, std::pair{8012, 0}, std::pair{8012, 16}, std::pair{8012, 17}})
    c.TabSet->addTab(GetMessageText(5, context, number));
  layout->addWidget(c.TabSet);
  c.Notebook = new QStackedWidget(c.Sheet);
  c.Notebook->setObjectName(QStringLiteral("Notebook_W%1").arg(winding));
  layout->addWidget(c.Notebook);
  // Adds the page to the notebook at once, so the order of the calls fixes the page indexes.
  const auto pageGrid = [&] {
    auto *p = new QWidget;
    c.Notebook->addWidget(p);
    return std::pair{p, new QGridLayout(p)};
  };
  const auto label = [&](QWidget *p, QGridLayout *grid, const QString &name, const QString &text, int row, int col) {
    auto *l = new QLabel(text, p);
    l->setObjectName(name);
    grid->addWidget(l, row, col);
    return l;
  };
  const auto edit = [&](QWidget *p, QGridLayout *grid, const QString &name, QLabel *caption, int row) {
    auto *e = new QLineEdit(p);
    e->setObjectName(name);
    caption->setBuddy(e);
    grid->addWidget(e, row, 1);
    return e;
  };
  const QString w = QString::number(winding);
  auto [data, dataGrid] = pageGrid();
  c.TapPos = edit(data, dataGrid, QStringLiteral("DBEdit_TapPos") + w,
                  label(data, dataGrid, QStringLiteral("Label_W%1_TapPos").arg(w), TransformerText(11), 0, 0), 0);
  int row = 1;
  for (const auto &[part, caption] : {std::pair{"MVA", 12}, std::pair{"kV", 13}}) {
    label(data, dataGrid, QStringLiteral("Label_W%1_%2").arg(w, QLatin1String(part)), TransformerText(caption), row, 0);
    // Tag 100 marks values that come from the key; ClearLabelsByTag(100) empties them before
    // another key is shown.
    label(data, dataGrid, QStringLiteral("Label_W%1_%2_val").arg(w, QLatin1String(part)), QString(), row++, 1)
        ->setProperty("Tag", 100);
  }
  // Created before the page is finished because the cable supplies the check box placed at the
  // bottom of the winding data page.
  FCables[winding - 1] =
      std::make_unique<TEmbeddedCable>(*this, QStringLiteral("W") + w, WindingCableTypecode(winding), tcWinding1 + winding - 1);
  TEmbeddedCable &cable = *FCables[winding - 1];
  label(data, dataGrid, QStringLiteral("Label_W%1_wType").arg(w), TransformerText(14), row, 0);
  c.Type = new QComboBox(data);
  c.Type->setObjectName(QStringLiteral("ComboBox_W%1_wType").arg(w));
  for (int caption : WindingConnectionCaptions)
    c.Type->addItem(TransformerText(caption));
  // The connection and the angle follow from the library key and cannot be edited here.
  c.Type->setEnabled(false);
  dataGrid->addWidget(c.Type, row++, 1);
  label(data, dataGrid, QStringLiteral("Label_W%1_Angle").arg(w), TransformerText(15), row, 0);
  c.Angle = new QComboBox(data);
  c.Angle->setObjectName(QStringLiteral("ComboBox_W%1_Angle").arg(w));
  c.Angle->setEnabled(false);
  dataGrid->addWidget(c.Angle, row++, 1);
  // The captions are left empty because their wording depends on the key's impedance units;
  // UpdateTransLibraryFields sets them.
  for (const char *part : {"R", "X"}) {
    label(data, dataGrid, QStringLiteral("Label_W%1_%2").arg(w, QLatin1String(part)), QString(), row, 0);
    label(data, dataGrid, QStringLiteral("Label_W%1_%2_val").arg(w, QLatin1String(part)), QString(), row++, 1)
        ->setProperty("Tag", 100);
  }
  dataGrid->addWidget(cable.MakeCheckBox(data), row++, 0, 1, 2);
  dataGrid->setRowStretch(row, 1);
  auto [zero, zeroGrid] = pageGrid();
  row = 0;
  for (const char *part : {"Rz", "Xz"}) {
    label(zero, zeroGrid, QStringLiteral("Label_W%1_%2").arg(w, QLatin1String(part)), QString(), row, 0);
    label(zero, zeroGrid, QStringLiteral("Label_W%1_%2_val").arg(w, QLatin1String(part)), QString(), row++, 1)
        ->setProperty("Tag", 100);
  }
  zeroGrid->setRowStretch(row, 1);
  // The neutral earth page is the third one added and so gets index 2, matching TabNeutralEarth.
  FNeutrals[winding - 1] = std::make_unique<TNeutralEarth>(*this, QStringLiteral("W") + w, tcWinding1 + winding - 1);
  auto *neutral = new QWidget;
  c.Notebook->addWidget(neutral);
  FNeutrals[winding - 1]->BuildPage(neutral);
  FNeutrals[winding - 1]->OnShowPage = [this, winding] { ShowNeutralEarthPage(winding); };
  auto *cablePage = new QWidget, *cableZero = new QWidget;
  c.Notebook->addWidget(cablePage);
  c.Notebook->addWidget(cableZero);
  cable.BuildPages(cablePage, cableZero);
  cable.OnShowPage = [this, winding] { ShowCablePage(winding); };
  // Adding or removing the cable changes which tabs can be opened, so the tabs have to be coloured
  // again and a page that is no longer available left.
  cable.OnChanged = [this] { ShowWindings(); };
  // textEdited reports typing only, not setText, so filling in a stored tap position does not mark
  // the form as changed.
  connect(c.TapPos, &QLineEdit::textEdited, this, [this] {
    if (!FLoading)
      MarkChanged();
  });
  // A click is reported even on the tab that is already current, which brings the notebook back in
  // line with the bar. A click beside the tabs gives -1, which TabEnabled refuses.
  connect(c.TabSet, &QTabBar::tabBarClicked, this, [this, winding](int tab) {
    TWindingControls &controls = FControls[winding - 1];
    if (TabEnabled(winding, tab))
      controls.Notebook->setCurrentIndex(tab);
  });
  // Also catches changes made by keyboard or by code. An unavailable tab is undone by returning
  // the bar to the page still shown, with signals blocked so that the correction does not call
  // this handler again.
  connect(c.TabSet, &QTabBar::currentChanged, this, [this, winding](int tab) {
    TWindingControls &controls = FControls[winding - 1];
    if (!TabEnabled(winding, tab)) {
      const QSignalBlocker quiet(controls.TabSet);
      controls.TabSet->setCurrentIndex(controls.Notebook->currentIndex());
      return;
    }
    controls.Notebook->setCurrentIndex(tab);
  });
}

void TElementTransformerForm::BuildWindingResultBoxes() {
  Chk_ShowResults->setText(QStringLiteral("Show Transformer Results/Data on Single Line Diagram"));
  for (int n = 1; n <= MaxWindings; ++n) {
    auto *box = new QCheckBox(QStringLiteral("Show Winding %1 Results/Data on Single Line Diagram").arg(n), Gb_Appearance);
    box->setObjectName(QStringLiteral("Chk_ShowResults_Wdg%1").arg(n));
    Gb_Appearance->layout()->addWidget(box);
    // clicked comes from the user only, so ShowAppearance can set the box without marking the data
    // as changed.
    connect(box, &QCheckBox::clicked, this, [this] { SetDataChanged(true); });
    FControls[n - 1].ShowResults = box;
  }
}

// Works out availability from the current state each time and stores nothing. After a change of
// connection, cable or nameplate, ShowWindings must be called to bring the tabs up to date.
bool TElementTransformerForm::TabEnabled(int winding, int tab) const {
  switch (tab) {
  case TabWindingData:
    return true;
  case TabZeroSequence:
    // The zero sequence figures are on the General page when a nameplate is shown, so the
    // winding's own page is closed then.
    return !PageControl1->isTabVisible(PageControl1->indexOf(Tab_Nameplate));
  case TabNeutralEarth:
    return WindingEarthed(FWindings[winding - 1].Connection);
  case TabCable:
  case TabCableZeroSequence:
    return FCables[winding - 1]->Present();
  default:
    return false;
  }
}

bool TElementTransformerForm::LoadWindow() {
  if (!TElementMainForm::LoadWindow())
    return false;
  for (int n = 1; n <= MaxWindings; ++n)
    AddDocTable([this, n](TDocTableRow &row) { return Cable(n).DocRow(row); }, WindingCableTypecode(n));
  Toolbar()->SetHelpTopic(QStringLiteral("Element_Data_Transformer"));
  Toolbar()->SetManualPage(TransformerManualPage);
  FLoading = true;
  // Clears the flag on each way out, whether by a return or by an exception.
  const auto loaded = qScopeGuard([this] { FLoading = false; });
  if (!OpenLibrariesForLoading())
    return false;
  return LoadKindData([this] {
    TTable &row = *TableElementData;
    // Goes through all windings, not just those in use, so nothing is left over from earlier data.
    for (int n = 1; n <= MaxWindings; ++n) {
      FNeutrals[n - 1]->Reset();
      FCables[n - 1]->Reset();
    }
    if (IsNewRecord()) {
      FWindingCount = Subtype();
      // The count limits the loops over the per-winding arrays, so a wrong subtype is stopped
      // before it is stored or used.
      if (FWindingCount < 2 || FWindingCount > MaxWindings)
        throw Exception(QStringLiteral("Invalid subclass in ElementTransformer.FormShow"));
      EditElementRow().FieldByName(QStringLiteral("INTVAL2")).SetAsInteger(FWindingCount);
      // Gives a blank row one circuit, while a pasted row keeps a count that is already positive.
      if (row.FieldByName(QStringLiteral("INTVAL1")).AsInteger() <= 0)
        EditElementRow().FieldByName(QStringLiteral("INTVAL1")).SetAsInteger(1);
      // The four placement values in winding order: winding 1 takes Busbar, winding 2 Value2,
      // winding 3 Value3 and winding 4 Spare.
      const int busbars[] = {Placement().Busbar, Placement().Value2, Placement().Value3, Placement().Spare};
      for (int n = 0; n < MaxWindings; ++n) {
        FWindings[n].Busbar = busbars[n];
        FControls[n].TapPos->setText(QStringLiteral("0"));
      }
      // A pasted transformer takes its winding data from the source element. The first winding
      // that cannot be copied aborts the load.
      if (EditMode() == ModePaste)
        for (int n = 1; n <= FWindingCount; ++n)
          if (!CopyWindingAndChildRecords(tcWinding1 + n - 1))
            Abort(2);
    } else {
      // Must be read before LoadWindings, which loops up to this count.
      FWindingCount = row.FieldByName(QStringLiteral("INTVAL2")).AsInteger();
      LoadWindings();
      LoadCables();
    }
    // Both branches above have filled in the winding busbars by now, so the cables can be given
    // theirs.
    for (int n = 1; n <= MaxWindings; ++n)
      FCables[n - 1]->SetBusbar(FWindings[n - 1].Busbar);
    if (FWindingCount == 3)
      Toolbar()->AddWindingCalculator();
    const bool view = EditMode() == ModeView;
    DBEdit_NumCcts->setReadOnly(view);
    for (int n = 1; n <= MaxWindings; ++n) {
      TWindingControls &c = FControls[n - 1];
      c.TapPos->setReadOnly(view);
      FNeutrals[n - 1]->SetReadOnly(view);
      FCables[n - 1]->SetReadOnly(view);
      PageControl1->setTabVisible(PageControl1->indexOf(c.Sheet), n <= FWindingCount);
    }
    if (EditMode() == ModeNew) {
      // Nothing can be entered until a key is chosen; Button_LibSelectClick enables the pages
      // again.
      PageControl1->setEnabled(false);
      ShowLibKeySelFormLater([this] { Button_LibSelectClick(); });
    }
    UpdateTransLibraryFields(row.FieldByName(QStringLiteral("KEY1LIB")).AsInteger(),
                             row.FieldByName(QStringLiteral("KEY1CODE")).AsInteger());
    // In view mode the stored connections are shown as they are; only an element that can be saved
    // takes over the key's. This comes before ShowWindings because the neutral earth tab depends
    // on the connection.
    if (EditMode() == ModeEdit || EditMode() == ModePaste)
      ApplyWindingTypes();
    for (int n = 1; n <= MaxWindings; ++n)
      FCables[n - 1]->ShowKey();
    ShowWindings();
    DataSource1.DataChanged();
    FillLibraryFields(1, 0, 1);
    // Taken after ApplyWindingTypes, so connections adopted from the key while loading do not look
    // like edits when NoteChanges compares.
    FChildSnapshot = ChildSnapshot();
    for (int n = 1; n <= MaxWindings; ++n)
      FControls[n - 1].ShowResults->setVisible(n <= FWindingCount);
    ShowAppearance();
  });
}

// A winding's row shares the transformer's sequence number and differs by type code: winding 2 is
// found under tcWinding1 + 1. A missing row throws, since the form cannot show a transformer with
// a winding absent.
void TElementTransformerForm::LoadWindings() {
  TTable &search = *SearchTable();
  for (int n = 1; n <= FWindingCount; ++n) {
    if (!search.FindKey({tcWinding1 + n - 1, SeqNo(), 0, 0})) {
      int count = 0;
      throw Exception(FormatMessageText(5, 8001, 36, {GetMessageText(5, 8020, 40 + n)}, count));
    }
    TWinding &w = FWindings[n - 1];
    w.Connection = search.FieldByName(QStringLiteral("INTVAL1")).AsInteger();
    w.SequenceData = search.FieldByName(QStringLiteral("INTVAL2")).AsInteger();
    w.Busbar = search.FieldByName(QStringLiteral("BUSBAR1")).AsInteger();
    FControls[n - 1].TapPos->setText(FormValueText(search.FieldByName(QStringLiteral("REALVAL1")).AsFloat()));
  }
  FindNeutralEarthRecords();
}

void TElementTransformerForm::LoadCables() {
  for (int n = 1; n <= MaxWindings; ++n)
    FCables[n - 1]->Load(*SearchTable(), SeqNo());
}

// The search goes by the transformer's type code and sequence number, not the winding's, and
// covers unused windings too.
void TElementTransformerForm::FindNeutralEarthRecords() {
  for (int n = 1; n <= MaxWindings; ++n)
    FNeutrals[n - 1]->Find(tcTransformer, SeqNo());
}

// Reads one winding of the source element, then follows its chain of child records to the cable
// and the neutral earth. The search table is shared by the whole form and is pointed at the
// source's table meanwhile, so each way out has to reopen the element's own table.
bool TElementTransformerForm::CopyWindingAndChildRecords(int windingTypecode) {
  const TElementCopySource source = ElementCopySource();
  const int n = windingTypecode - tcWinding1 + 1;
  // Reports the message, restores the search table and yields false, so that a failing step can
  // return its result directly.
  const auto failed = [this](int number) {
    BeepAndShowMessage(5, TransformerContext, number);
    OpenSearchTable(TableElementData->TableName());
    return false;
  };
  try {
    if (n < 1 || n > MaxWindings)
      throw Exception(QStringLiteral("TElementTransformerForm.CopyWindingAndChildRecords: invalid windingNumber: %1")
                          .arg(n));
    // The source can lie in another network or state, so the table name is built from its ids and
    // not from this form's.
    OpenSearchTable(WorkingTableName(TNetworkTableKind::ED, source.NetId, source.StateId));
    TTable &from = *SearchTable();
    if (!from.FindKey({windingTypecode, source.SeqNo}))
      return failed(100);
    TWinding &w = FWindings[n - 1];
    TChildValues values;
    values.Read(from);
    // The whole row is kept because it holds fields the form does not show; WriteWindingRows
    // writes them into the new row.
    w.Copied = values;
    w.Connection = values.IntValue(1);
    w.SequenceData = values.IntValue(2);
    FControls[n - 1].TapPos->setText(FormValueText(values.RealValue(1)));
    // A chain that comes back on itself is broken: it is followed once round.
    std::set<std::pair<int, int>> visited;
    // CHILDTC and CHILDSEQ name the next record, and a CHILDTC of 0 ends the chain. FindKey moves
    // the table to that record, so the next test of the condition reads the new position.
    while (from.FieldByName(QStringLiteral("CHILDTC")).AsInteger() != 0) {
      const int childTc = from.FieldByName(QStringLiteral("CHILDTC")).AsInteger();
      const int childSeq = from.FieldByName(QStringLiteral("CHILDSEQ")).AsInteger();
      // Refuses a record met for the second time as well as one that is not in the table; without
      // the first test a circular chain would never end.
      if (!visited.insert({childTc, childSeq}).second || !from.FindKey({childTc, childSeq}))
        return failed(102);
      // Undoes WindingCableTypecode: with a winding code of 42, a cable record's code is 42 * 256
      // plus the cable's, and the division returns 42. A neutral earth's code names no winding, so
      // its parent is compared instead; other records are passed over.
      if (childTc / 256 == windingTypecode)
        FCables[n - 1]->Copy(from, source.NetId);
      else if (childTc == tcNeutralEarth && from.FieldByName(QStringLiteral("PARENTTC")).AsInteger() == windingTypecode)
        FNeutrals[n - 1]->Copy(from);
    }
    OpenSearchTable(TableElementData->TableName());
    return true;
  } catch (const std::exception &e) {
    ShowMessageTextExtra(5, TransformerContext, 105, QString(), QString(), QLatin1Char(' ') + MessageOf(e));
    OpenSearchTable(TableElementData->TableName());
    return false;
  }
}

// Called after a change to a connection, a cable or the nameplate. It keeps the previous FLoading
// value, so it can also run in the middle of a load.
void TElementTransformerForm::ShowWindings() {
  const bool quiet = std::exchange(FLoading, true);
  for (int n = 1; n <= MaxWindings; ++n) {
    TWindingControls &c = FControls[n - 1];
    // The page on view may just have become unavailable. Moving the bar is enough, as its
    // currentChanged handler switches the notebook.
    if (!TabEnabled(n, c.Notebook->currentIndex()))
      c.TabSet->setCurrentIndex(TabWindingData);
    // The tabs are only coloured as disabled and still take clicks; the handlers made in
    // BuildWindingPage do the refusing.
    for (int tab = 0; tab < c.TabSet->count(); ++tab)
      c.TabSet->setTabTextColor(tab, TabEnabled(n, tab) ? palette().color(QPalette::WindowText)
                                                        : palette().color(QPalette::Disabled, QPalette::Text));
  }
  FLoading = quiet;
}


// First removes what the previous key showed, then fills in the new key through the callback. It
// is used for loading, refreshing and a new selection alike, so it must not assume that the row is
// being edited.
void TElementTransformerForm::UpdateTransLibraryFields(int libraryIndex, int32_t code) {
  PageControl1->setTabVisible(PageControl1->indexOf(Tab_Core), false);
  SetControlText(QStringLiteral("Lab_PseudoR_val"), QString());
  SetControlText(QStringLiteral("Lab_PseudoX_val"), QString());
  ClearLabelsByTag(100);
  const bool shown = ShowLibraryKeyValues(
      QStringLiteral("TElementTransformerForm.UpdateTransLibraryFields"), libraryIndex, code, {},
      [&](TTable &data, const QColor &colour) {
        const int units = data.FieldByName(QStringLiteral("INTVAL1")).AsInteger();
        ComboBox_Convind->setCurrentIndex(units - 1);
        // Merely showing a key while the table is in browse state must leave the row alone, so the
        // key's value is copied only during an edit or insert.
        if (TableElementData->State() != TDataSetState::dsBrowse)
          TableElementData->FieldByName(QStringLiteral("INTVAL3"))
              .SetAsInteger(data.FieldByName(QStringLiteral("INTVAL3")).AsInteger());
        TTable &key = LibraryTables(libraryIndex)->KeyTable();
        // The pointer stays null unless there are two windings, and ShowNameplate then hides the
        // General page.
        std::unique_ptr<TTwoWdgTransformerLibData> nameplate =
            FWindingCount == 2 ? LoadTwoWdgTransformerLibData(key, data, data.TableName()) : nullptr;
        int connections[MaxWindings] = {};
        for (int n = 1; n <= FWindingCount; ++n) {
          TTable *record = LibraryKeyRecord(libraryIndex, code, n);
          if (!record) {
            int count = 0;
            ShowInfoMessage(FormatMessageText(5, 8001, 37, {GetMessageText(5, 8020, 4)}, count));
            return;
          }
          connections[n - 1] = ShowWindingLibraryValues(QStringLiteral("W%1").arg(n), *record, colour);
          // Picks one of three wordings. Units 1 give captions 50, 60, 70 and 80, units 2 give 51,
          // 61, 71 and 81, and anything else gives 52, 62, 72 and 82.
          const int suffix = units == 1 ? 0 : units == 2 ? 1 : 2;
          SetControlText(QStringLiteral("Label_W%1_R").arg(n), TransformerText(50 + suffix));
          SetControlText(QStringLiteral("Label_W%1_X").arg(n), TransformerText(60 + suffix));
          SetControlText(QStringLiteral("Label_W%1_Rz").arg(n), TransformerText(70 + suffix));
          SetControlText(QStringLiteral("Label_W%1_Xz").arg(n), TransformerText(80 + suffix));
        }
        // The Core page applies only to two windings where one is Y and the other YN, in either
        // order. For other pairs it stays hidden, as set at the start.
        if (FWindingCount == 2 && ((connections[0] == WdgY && connections[1] == WdgYN) ||
                                   (connections[0] == WdgYN && connections[1] == WdgY))) {
          if (TTable *main = LibraryKeyRecord(libraryIndex, code, 0))
            ShowCore(*main, units);
        }
        ShowNameplate(nameplate.get());
      });
  // With no key to show, the General page is hidden and the combos return to their first item, so
  // no earlier key's connection or angle remains on view.
  if (!shown) {
    ShowNameplate(nullptr);
    for (TWindingControls &c : FControls) {
      c.Type->setCurrentIndex(0);
      c.Angle->setCurrentIndex(0);
    }
  }
}

// Record 0 of the key holds the core data; the winding records start at 1.
void TElementTransformerForm::ShowCore(TTable &mainRecord, int units) {
  PageControl1->setTabVisible(PageControl1->indexOf(Tab_Core), true);
  const bool core = mainRecord.FieldByName(QStringLiteral("INTVAL3")).AsInteger() == 1;
  findChild<QCheckBox *>(QStringLiteral("Chk_CoreConst"))->setChecked(core);
  for (const char *name : {"Lab_PseudoZ", "Lab_PseudoR", "Lab_PseudoX", "Lab_PseudoR_val", "Lab_PseudoX_val"})
    SetControlEnabled(QLatin1String(name), core);
  // Groups the units differently from the winding captions: 1 and 3 share captions 85 and 75, 2
  // and 4 share 86 and 76, and anything else gets 87 and 77.
  const int u = units == 1 || units == 3 ? 0 : units == 2 || units == 4 ? 1 : 2;
  SetControlText(QStringLiteral("Lab_PseudoR"), TransformerText(85 + u));
  SetControlText(QStringLiteral("Lab_PseudoX"), TransformerText(75 + u));
  // Without core data the two values stay blank, because UpdateTransLibraryFields emptied them
  // beforehand.
  if (core) {
    SetControlText(QStringLiteral("Lab_PseudoR_val"), FormValueText(mainRecord.FieldByName(QStringLiteral("REALVAL3")).AsFloat()));
    SetControlText(QStringLiteral("Lab_PseudoX_val"), FormValueText(mainRecord.FieldByName(QStringLiteral("REALVAL4")).AsFloat()));
  }
}

// Swaps between two ways of showing the same key: with a nameplate the General page appears and
// the angle, R and X of windings 1 and 2 disappear; without one it is the reverse. It also changes
// the page in front.
void TElementTransformerForm::ShowNameplate(const TTwoWdgTransformerLibData *nameplate) {
  PageControl1->setTabVisible(PageControl1->indexOf(Tab_Nameplate), nameplate != nullptr);
  for (int n = 1; n <= 2; ++n)
    for (const char *part : {"Angle", "R", "X"}) {
      // The angle is shown in a combo box and R and X in labels ending in _val, so the control's
      // name is formed differently.
      const bool combo = QByteArray(part) == "Angle";
      SetControlVisible(QStringLiteral("Label_W%1_%2").arg(n).arg(QLatin1String(part)), !nameplate);
      SetControlVisible(combo ? QStringLiteral("ComboBox_W%1_Angle").arg(n)
                              : QStringLiteral("Label_W%1_%2_val").arg(n).arg(QLatin1String(part)),
                        !nameplate);
    }
  if (!nameplate) {
    PageControl1->setCurrentWidget(TabSheet1);
    return;
  }
  ShowNameplateValues(*Tab_Nameplate, *nameplate);
  PageControl1->setCurrentWidget(Tab_Nameplate);
}

void TElementTransformerForm::Button_LibSelectClick() {
  SelectLibraryKeyClick(TransformerKeySelection(FWindingCount), [this](int libraryNo, int32_t code) {
    // Undoes the lock that LoadWindow places on a new transformer.
    PageControl1->setEnabled(true);
    UpdateTransLibraryFields(libraryNo, code);
    for (int n = 1; n <= FWindingCount; ++n) {
      TTable *record = LibraryKeyRecord(libraryNo, code, n);
      if (!record)
        throw ELibraryKeyMissing(QStringLiteral("The key's winding record %1 is missing.").arg(n));
      TWinding &w = FWindings[n - 1];
      w.Connection = record->FieldByName(QStringLiteral("INTVAL1")).AsInteger();
      w.SequenceData = record->FieldByName(QStringLiteral("INTVAL2")).AsInteger();
      // Connections are treated as a range with WdgYN and WdgZN at its ends, so a new connection
      // type has to fit between them or this test has to change.
      if (w.Connection < WdgYN || w.Connection > WdgZN)
        ShowInfoMessage(QStringLiteral("Invalid wType in TElementTransformerForm.Button_LibSelectClick"));
      else
        SetNeutralEarth(n, WindingEarthed(w.Connection));
    }
    // Comes after the loop because the tabs' availability depends on the connections just copied.
    ShowWindings();
    // The result is not used: the user hears of a poor match at once but keeps the key.
    // SpecificDataOkay repeats the check, and there a failure counts.
    TransLibraryValidated();
  });
}

// Brings the stored connections into line with the key, which may have been edited since the
// transformer was saved. The loop ends at the first missing key record, leaving that winding and
// the later ones as stored.
void TElementTransformerForm::ApplyWindingTypes() {
  TTable &row = *TableElementData;
  const int library = row.FieldByName(QStringLiteral("KEY1LIB")).AsInteger();
  const int32_t code = row.FieldByName(QStringLiteral("KEY1CODE")).AsInteger();
  for (int n = 1; n <= FWindingCount; ++n) {
    // The key's connection, when the key is there, is the winding's.
    TTable *record = LibraryKeyRecord(library, code, n);
    if (!record)
      return;
    TWinding &w = FWindings[n - 1];
    const int connection = record->FieldByName(QStringLiteral("INTVAL1")).AsInteger();
    // Only a real difference marks the form as changed here, so opening an element whose
    // connections already agree does not do so.
    if (connection != w.Connection) {
      w.Connection = connection;
      MarkChanged();
    }
    SetNeutralEarth(n, WindingEarthed(connection));
  }
}

// The result of SetPresent, not the request itself, decides whether the form counts as changed.
void TElementTransformerForm::SetNeutralEarth(int winding, bool on) {
  if (FNeutrals[winding - 1]->SetPresent(on))
    MarkChanged();
}

void TElementTransformerForm::ShowNotebookPage(int winding, int tab) {
  TWindingControls &c = FControls[winding - 1];
  PageControl1->setCurrentWidget(c.Sheet);
  c.TabSet->setCurrentIndex(tab);
  // Set directly as well, because the bar emits no signal when the tab is already its current one.
  c.Notebook->setCurrentIndex(tab);
}

void TElementTransformerForm::ShowNeutralEarthPage(int winding) { ShowNotebookPage(winding, TabNeutralEarth); }
void TElementTransformerForm::ShowCablePage(int winding) { ShowNotebookPage(winding, TabCable); }

bool TElementTransformerForm::Refuse(QWidget *page, QWidget *control, const QString &message) {
  return RefuseOnPage(page, control, message);
}

// Checks the key recorded in the row against the busbars of this transformer, stopping at the
// first problem. It runs after a key is chosen and again from SpecificDataOkay.
bool TElementTransformerForm::TransLibraryValidated() {
  TTable &row = *TableElementData;
  const int library = row.FieldByName(QStringLiteral("KEY1LIB")).AsInteger();
  const int32_t code = row.FieldByName(QStringLiteral("KEY1CODE")).AsInteger();
  QWidget *select = findChild<QWidget *>(QStringLiteral("Button_LibSelect"));
  int count = 0;
  const QString keyMissing = FormatMessageText(5, 8001, 37, {GetMessageText(5, 8020, 4)}, count);
  TTable *main = LibraryKeyRecord(library, code, 0);
  if (!main)
    return Refuse(TabSheet1, select, keyMissing);
  const int units = main->FieldByName(QStringLiteral("INTVAL1")).AsInteger();
  // The units must be known before the loop, because ImpedanceOkay needs them to judge R and X.
  if (units < 1 || units > 5)
    return Refuse(TabSheet1, select,
                  QStringLiteral("The Impedance Units have not been set for the selected library key. Please use the "
                                 "library management facilities to edit the key and choose the appropriate Impedance "
                                 "Units."));
  // Busbars are looked up here, so the search table must stand on this element's own table;
  // CopyWindingAndChildRecords sees to that after a paste.
  TTable &search = *SearchTable();
  for (int n = 1; n <= FWindingCount; ++n) {
    QWidget *sheet = FControls[n - 1].Sheet;
    TTable *record = LibraryKeyRecord(library, code, n);
    if (!record)
      return Refuse(sheet, select, keyMissing);
    const double kv = record->FieldByName(QStringLiteral("REALVAL2")).AsFloat();
    const double mva = record->FieldByName(QStringLiteral("REALVAL1")).AsFloat();
    const double r = record->FieldByName(QStringLiteral("REALVAL4")).AsFloat();
    const double x = record->FieldByName(QStringLiteral("REALVAL5")).AsFloat();
    // The rated voltage is read from the busbar's own row, where it is REALVAL1.
    if (!search.FindKey({tcBusbar, FWindings[n - 1].Busbar, 0, 0}))
      return Refuse(sheet, select, FormatMessageText(5, 8001, 36, {GetMessageText(5, 8020, 1)}, count));
    const double busbarKV = search.FieldByName(QStringLiteral("REALVAL1")).AsFloat();
    if (!WindingVoltageFits(kv, busbarKV))
      return Refuse(sheet, select,
                    QStringLiteral("The voltage rating (%1 kV) for winding number %2 must be between 0.8 and 1.2 times "
                                   "the busbar voltage rating (%3 kV).")
                        .arg(FormValueText(kv))
                        .arg(n)
                        .arg(FormValueText(busbarKV)));
    // R and X are passed with their units, the winding's kV and MVA and the base MVA, because the
    // limit applies to per unit values and not to the figures as stored.
    if (!ImpedanceOkay(units, r, x, kv, BaseMVA(), mva))
      return Refuse(sheet, select,
                    QStringLiteral("The sum of R and X, in per unit terms, for winding number %1 must be greater than "
                                   "or equal to %2")
                        .arg(n)
                        .arg(FormValueText(NegligibleImpedance)));
  }
  return true;
}

// Goes from the main row to the key, the windings, the cables and the neutral earths, and ends at
// the first failure, so the user gets one problem at a time.
bool TElementTransformerForm::SpecificDataOkay() {
  TTable &row = *TableElementData;
  int count = 0;
  // Despite the variable's name this is the number of circuits edited in DBEdit_NumCcts, not the
  // impedance units. 1 to 999 is accepted.
  const int units = row.FieldByName(QStringLiteral("INTVAL1")).AsInteger();
  if (units <= 0 || units >= 1000)
    return Refuse(TabSheet1, DBEdit_NumCcts,
                  FormatMessageText(5, 8001, 18, {StripAmpersands(TransformerText(1)), QStringLiteral("0"), QStringLiteral("1000")},
                                    count));
  if (!HasLibraryKey(row))
    return Refuse(TabSheet1, findChild<QWidget *>(QStringLiteral("Button_LibSelect")),
                  FormatMessageText(5, 8001, 30, {GetMessageText(5, 8020, 4)}, count));
  if (!TransLibraryValidated())
    return false;
  for (int n = 1; n <= FWindingCount; ++n) {
    const TWindingControls &c = FControls[n - 1];
    bool readable = false;
    const double tap = c.TapPos->text().toDouble(&readable);
    if (!readable || !TapPositionOkay(tap)) {
      // Done by hand because the winding's own tab bar must also be moved to the data page;
      // otherwise the edit could stay hidden behind another tab.
      PageControl1->setCurrentWidget(c.Sheet);
      c.TabSet->setCurrentIndex(TabWindingData);
      c.TapPos->setFocus();
      ShowInfoMessage(FormatMessageText(5, 8001, 18, {StripAmpersands(TransformerText(11)), QStringLiteral("-100"),
                                                      QStringLiteral("100")},
                                        count));
      return false;
    }
  }
  // A cable or neutral earth that is not there is skipped, so leftover entries in its controls
  // cannot block saving.
  for (int n = 1; n <= MaxWindings; ++n)
    if (FCables[n - 1]->Present() && !FCables[n - 1]->Validated())
      return false;
  for (int n = 1; n <= MaxWindings; ++n)
    if (FNeutrals[n - 1]->Earthed() && !FNeutrals[n - 1]->Validated())
      return false;
  return true;
}

// Flattens the winding data and their children into one list, so a single comparison finds a
// changed value as well as an added or removed one. The tap position goes in as a number: changing
// 1 to 1.0 is no change.
std::vector<double> TElementTransformerForm::ChildSnapshot() const {
  std::vector<double> values;
  for (int n = 1; n <= FWindingCount; ++n) {
    const TWinding &w = FWindings[n - 1];
    values.insert(values.end(),
                  {double(w.Connection), double(w.SequenceData), FControls[n - 1].TapPos->text().toDouble()});
    for (const std::vector<double> &child : {FNeutrals[n - 1]->Snapshot(), FCables[n - 1]->Snapshot()})
      values.insert(values.end(), child.begin(), child.end());
  }
  return values;
}

// The base class compares only the main row's values, so the child data need their own comparison
// with the list taken at the end of loading.
bool TElementTransformerForm::NoteChanges() {
  if ((!SnapshotUnchanged(1, 0, 1) || ChildSnapshot() != FChildSnapshot) && !ConfirmStateChange())
    return false;
  return TElementMainForm::NoteChanges();
}

void TElementTransformerForm::StoreFormValues() {
  TElementMainForm::StoreFormValues();
  // newRows gathers the type code and sequence number of rows added. Winding rows are written
  // first, then the cables, then the neutral earths.
  WriteChildRows([this](TTable &table, std::vector<std::pair<int, int>> &newRows) {
    WriteWindingRows(newRows);
    for (int n = 1; n <= FWindingCount; ++n)
      FCables[n - 1]->Write(table, SeqNo(), newRows);
    for (int n = 1; n <= FWindingCount; ++n)
      FNeutrals[n - 1]->Write(table, SeqNo(), newRows);
  });
}

void TElementTransformerForm::StoreAppearance(bool &changed) {
  TElementMainForm::StoreAppearance(changed);
  for (int n = 1; n <= FWindingCount; ++n) {
    TDrawElementRec *rec = nullptr;
    TElementHeaderRec *header = nullptr;
    // A winding without a drawn symbol or header has nothing to hide and is passed over.
    if (!WindingRecords(n, rec, header))
      continue;
    // The box says show and the record says hidden, so the value is inverted: a ticked box stores
    // 0.
    const uint8_t hidden = FControls[n - 1].ShowResults->isChecked() ? 0 : 1;
    if (header->ResultsHidden == hidden)
      continue;
    header->ResultsHidden = hidden;
    rec->Changed = 1;
    // The winding's result labels come and go with their hot spots.
    OwnerWindow()->UpdateHotSpots(*rec);
    changed = true;
  }
  // The call stands on the left of the || so that it runs even when changed is already true; the
  // other way round the symbols would not be updated.
  changed = ShowWindingSymbols() || changed;
}

void TElementTransformerForm::ShowAppearance() {
  TElementMainForm::ShowAppearance();
  for (int n = 1; n <= MaxWindings; ++n) {
    QCheckBox *box = FControls[n - 1].ShowResults;
    TDrawElementRec *rec = nullptr;
    TElementHeaderRec *header = nullptr;
    // The count is tested first, and header is read below only when drawn is true, so the null
    // pointers of an undrawn winding are never followed.
    const bool drawn = n <= FWindingCount && WindingRecords(n, rec, header);
    const QSignalBlocker quiet(box);
    box->setChecked(drawn && header->ResultsHidden == 0);
    box->setEnabled(drawn && EditMode() != ModeView);
  }
}

// Gives true only when both records exist. The pointers lead into the diagram's own collections,
// so callers may change the records but must not delete them. On an early return neither pointer
// is set, which is why callers start them at null.
bool TElementTransformerForm::WindingRecords(int winding, TDrawElementRec *&rec, TElementHeaderRec *&header) const {
  TNetwork *network = OwnerWindow()->Network();
  if (!network || !network->DrawRecords)
    return false;
  rec = network->DrawRecords->FindElement(tcWinding1 + winding - 1, SeqNo());
  header = OwnerWindow()->Headers().FindElement(tcWinding1 + winding - 1, SeqNo());
  return rec && header;
}

bool TElementTransformerForm::ShowWindingSymbols() {
  TNetwork *network = OwnerWindow()->Network();
  if (!network || !network->DrawRecords)
    return false;
  bool shown = false;
  for (int n = 1; n <= FWindingCount; ++n) {
    // Goes by network and state ids and comes before the test for a drawn record, so it is done
    // for each winding in use.
    SetDashedConnectionInWindows(NetworkId(), DataStateId(), tcWinding1 + n - 1, SeqNo(), FCables[n - 1]->Present());
    TDrawElementRec *rec = nullptr;
    TElementHeaderRec *header = nullptr;
    if (!WindingRecords(n, rec, header))
      continue;
    header->SymbolVariant = FWindings[n - 1].Connection;
    // Worked out with the search table, so it goes by stored rows and not by values still held
    // only in the form.
    header->NeutralEarthing =
        TTrWinding::UpdateNeutralEarthingStyle(*SearchTable(), rec->WindingCount, rec->Orientation, *header);
    shown = true;
  }
  // The check box keeps its last state when the Core page is hidden, so a tick left from an
  // earlier key counts only while the page is visible.
  const bool core = findChild<QCheckBox *>(QStringLiteral("Chk_CoreConst"))->isChecked() &&
                    PageControl1->isTabVisible(PageControl1->indexOf(Tab_Core));
  TTransformer::SetTransformerCoreConstFlag(SeqNo(), core ? 1 : 0, *network->DrawRecords);
  return shown;
}

void TElementTransformerForm::WriteWindingRows(std::vector<std::pair<int, int>> &newRows) {
  TTable &table = *TableElementData;
  for (int n = 1; n <= FWindingCount; ++n) {
    const TWinding &w = FWindings[n - 1];
    const int typecode = tcWinding1 + n - 1;
    // An existing row is edited in place; a missing one, as for a new or pasted transformer, is
    // added and reported in newRows.
    if (table.FindKey({typecode, SeqNo(), 0, 0})) {
      table.Edit();
    } else {
      table.Append();
      InitNewRecord(table, typecode, SeqNo());
      // The copied values go in first, so the parent, the busbar and the fields set after the
      // branch overwrite those of the source element.
      if (w.Copied)
        w.Copied->Write(table);
      table.FieldByName(QStringLiteral("PARENTTC")).SetAsInteger(tcTransformer);
      table.FieldByName(QStringLiteral("PARENTSEQ")).SetAsInteger(SeqNo());
      table.FieldByName(QStringLiteral("BUSBAR1")).SetAsInteger(w.Busbar);
      newRows.emplace_back(typecode, SeqNo());
    }
    table.FieldByName(QStringLiteral("INTVAL1")).SetAsInteger(w.Connection);
    table.FieldByName(QStringLiteral("INTVAL2")).SetAsInteger(w.SequenceData);
    // An unearthed winding stores 0, so it keeps no reference to a neutral earth it no longer has.
    table.FieldByName(QStringLiteral("INTVAL3"))
        .SetAsInteger(WindingEarthed(w.Connection) ? FNeutrals[n - 1]->SeqNo() : 0);
    table.FieldByName(QStringLiteral("REALVAL1")).SetAsFloat(FControls[n - 1].TapPos->text().toDouble());
    table.FieldByName(QStringLiteral("CONTROL")).SetAsInteger(1);
    table.Post();
  }
}

void TElementTransformerForm::RefreshFormValues() {
  TElementMainForm::RefreshFormValues();
  TTable &row = *TableElementData;
  // A new or pasted transformer may have no winding rows stored yet, and LoadWindings throws when
  // one is missing.
  if (EditMode() == ModeView || EditMode() == ModeEdit) {
    FLoading = true;
    // Cleared before LoadWindings looks the neutral earths up again, so one that has since been
    // removed does not linger.
    for (int n = 1; n <= MaxWindings; ++n)
      FNeutrals[n - 1]->Reset();
    LoadWindings();
    LoadCables();
    for (int n = 1; n <= MaxWindings; ++n)
      FCables[n - 1]->ShowKey();
    FLoading = false;
    UpdateTransLibraryFields(row.FieldByName(QStringLiteral("KEY1LIB")).AsInteger(),
                             row.FieldByName(QStringLiteral("KEY1CODE")).AsInteger());
  }
  // Must follow the key update, since the zero sequence tab depends on whether the General page is
  // visible.
  ShowWindings();
  // Last, because the steps before it may have marked the form as changed although the user edited
  // nothing.
  SetDataChanged(false);
}
