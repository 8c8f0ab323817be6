#include "elementforms/ElementShunt.h"

#include "components/Collections.h"
#include "diagram/NetDiagWin.h"
#include "elementforms/ElementSimulationInterface.h"
#include "components/dataforms/FrmToolbar.h"
#include "foundation/ElementTypes.h"
#include "foundation/LibDBTables.h"
#include "foundation/MessageBoxes.h"
#include "foundation/MessageTable.h"
#include "foundation/Utils.h"
#include "libraryforms/LibKeySelOther.h"
#include "network/Network.h"
#include "network/core/ElementRecords.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"
#include "transient/models/SimBlocks.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <array>

namespace {

constexpr int ShuntContext = 8014;
constexpr int ShuntManualPage = 9;
constexpr int MVACaption = 31;
// INTVAL1 of a key's data row holding this marks a key whose P multiplier is a target power.
constexpr int TargetPowerMarker = 19012006;
// The output signals a controlled shunt's model must drive.
constexpr std::array<int32_t, 2> ControlledShuntOutputs{5, 6};

// The type list's items: types 1 to 18, then 19 to 22.
constexpr std::array<int, ShuntKindCount> TypeItemMessages{10, 11, 12, 13, 14, 15, 16, 17, 18, 19,  20,
                                                           21, 22, 23, 24, 25, 26, 27, 86, 87, 89, 107};

QString ShuntText(int number) { return GetMessageText(5, ShuntContext, number); }

} // namespace

bool ShuntImpedancePageAvailable(int shuntType) { return shuntType >= 9 && shuntType <= 18; }

TElementShuntForm::TElementShuntForm(TNetDiagWin *owner) : TElementMainForm(owner) {
  setObjectName(QStringLiteral("ElementShuntForm"));
  PageControl1->setTabText(0, ShuntText(0));
  QWidget *page = KindLayout()->parentWidget();
  KindLayout()->addWidget(AddLibraryKeyPanel(page, QString()));
  const auto named = [](QWidget *w, const char *name) {
    w->setObjectName(QLatin1String(name));
    return w;
  };
  const auto label = [&](QWidget *parent, const char *name, const QString &text) {
    return static_cast<QLabel *>(named(new QLabel(text, parent), name));
  };
  const auto edit = [&](QWidget *parent, const char *name, const char *field) {
    auto *e = static_cast<TDBEdit *>(named(new TDBEdit(parent), name));
    e->SetDataSource(&DataSource1);
    e->SetDataField(QLatin1String(field));
    return e;
  };

  Gb_Circuits = named(new QGroupBox(page), "Gb_Circuits");
  auto *circuits = new QGridLayout(Gb_Circuits);
  circuits->addWidget(label(Gb_Circuits, "Label_NumCcts", ShuntText(1)), 0, 0);
  DBEdit_NumCcts = edit(Gb_Circuits, "DBEdit_NumCcts", "INTVAL1");
  circuits->addWidget(DBEdit_NumCcts, 0, 1);
  circuits->addWidget(label(Gb_Circuits, "Label_sType", ShuntText(2)), 1, 0);
  ComboBox_sType = static_cast<QComboBox *>(named(new QComboBox(Gb_Circuits), "ComboBox_sType"));
  for (int message : TypeItemMessages)
    ComboBox_sType->addItem(ShuntText(message));
  circuits->addWidget(ComboBox_sType, 1, 1);
  KindLayout()->addWidget(Gb_Circuits);

  Gb_Multipliers = named(new QGroupBox(page), "Gb_Multipliers");
  auto *multipliers = new QGridLayout(Gb_Multipliers);
  multipliers->addWidget(label(Gb_Multipliers, "Label_PMult", QString()), 0, 0);
  DBEdit_PMult = edit(Gb_Multipliers, "DBEdit_PMult", "REALVAL1");
  multipliers->addWidget(DBEdit_PMult, 0, 1);
  multipliers->addWidget(label(Gb_Multipliers, "Label_QMult", QString()), 1, 0);
  DBEdit_QMult = edit(Gb_Multipliers, "DBEdit_QMult", "REALVAL2");
  multipliers->addWidget(DBEdit_QMult, 1, 1);
  KindLayout()->addWidget(Gb_Multipliers);

  GroupBox_LibValues = named(new QGroupBox(page), "GroupBox_LibValues");
  auto *values = new QVBoxLayout(GroupBox_LibValues);
  TabSet1 = static_cast<QTabBar *>(named(new QTabBar(GroupBox_LibValues), "TabSet1"));
  TabSet1->addTab(GetMessageText(5, 8001, 2));
  TabSet1->addTab(GetMessageText(5, 8001, 9));
  values->addWidget(TabSet1);
  Notebook1 = static_cast<QStackedWidget *>(named(new QStackedWidget(GroupBox_LibValues), "Notebook1"));
  const auto valuePage = [&](std::initializer_list<std::pair<const char *, QString>> rows) {
    auto *p = new QWidget;
    auto *grid = new QGridLayout(p);
    int r = 0;
    for (const auto &[name, caption] : rows) {
      grid->addWidget(label(p, name, caption), r, 0);
      grid->addWidget(label(p, qPrintable(QLatin1String(name) + QStringLiteral("_val")), QString()), r++, 1);
    }
    grid->setRowStretch(r, 1);
    Notebook1->addWidget(p);
  };
  valuePage({{"Label_MVA", ShuntText(MVACaption)},
             {"Label_kV", ShuntText(3)},
             {"Label_ValP1", QString()},
             {"Label_ValP2", QString()}});
  valuePage({{"Label_ValZ1", ShuntText(60)}, {"Label_ValZ2", ShuntText(70)}});
  values->addWidget(Notebook1);
  KindLayout()->addWidget(GroupBox_LibValues);
  KindLayout()->addStretch(1);

  Tab_Controller = new QWidget;
  Tab_Controller->setObjectName(QStringLiteral("Tab_Controller"));
  PageControl1->insertTab(1, Tab_Controller, GetMessageText(5, 8001, 107));
  Pan_Controller = named(new QWidget(Tab_Controller), "Pan_Controller");
  (new QVBoxLayout(Tab_Controller))->addWidget(Pan_Controller);
  PageControl1->setTabVisible(PageControl1->indexOf(Tab_Controller), false);

  ConnectLibraryKeyPanel([this] { Button_LibSelectClick(); }, [this] {
    ShowKeyValues();
    ShowController();
  });
  connect(ComboBox_sType, &QComboBox::activated, this, &TElementShuntForm::ComboBox_sTypeChange);
  connect(TabSet1, &QTabBar::currentChanged, this, &TElementShuntForm::TabSet1Change);
}

TElementShuntForm::~TElementShuntForm() = default;

int TElementShuntForm::ShuntType() const { return ComboBox_sType->currentIndex() + 1; }

bool TElementShuntForm::LoadWindow() {
  if (!TElementMainForm::LoadWindow())
    return false;
  Toolbar()->SetHelpTopic(QStringLiteral("Element_Data_Shunt"));
  Toolbar()->SetManualPage(ShuntManualPage);
  if (!OpenLibrariesForLoading())
    return false;
  return LoadKindData([this] {
    TTable &row = *TableElementData;
    if (IsNewRecord()) {
      TTable &edited = EditElementRow();
      edited.FieldByName(QStringLiteral("BUSBAR1")).SetAsInteger(Placement().Busbar);
      // A copied controlled shunt keeps the busbar it senses unless that was its own.
      const int sensed = edited.FieldByName(QStringLiteral("BUSBAR2")).AsInteger();
      if (EditMode() == ModePaste && edited.FieldByName(QStringLiteral("INTVAL3")).AsInteger() == ControlledShuntType &&
          (sensed == 0 || sensed == edited.FieldByName(QStringLiteral("BUSBAR1")).AsInteger()))
        edited.FieldByName(QStringLiteral("BUSBAR2")).SetAsInteger(Placement().Busbar);
    }
    FController = new TElementSimulationInterfaceForm(*this, Pan_Controller, ShuntSimulationLinks, 1, Tab_Controller);
    ShowKeyValues();
    ComboBox_sType->setCurrentIndex(std::clamp(row.FieldByName(QStringLiteral("INTVAL3")).AsInteger(), 1, 22) - 1);
    ApplyLabels();
    const bool view = EditMode() == ModeView;
    for (TDBEdit *e : {DBEdit_NumCcts, DBEdit_PMult, DBEdit_QMult})
      e->setReadOnly(view);
    ComboBox_sType->setEnabled(!view && ShuntType() != ControlledShuntType);
    if (EditMode() == ModeNew) {
      Gb_Circuits->setEnabled(false);
      Gb_Multipliers->setEnabled(false);
      ShowLibKeySelFormLater([this] { Button_LibSelectClick(); });
    } else {
      ApplyTargetRule();
    }
    DataSource1.DataChanged();
    FillLibraryFields(6, 2, 1);
    ShowController();
  });
}

void TElementShuntForm::CloseTables() {
  // The panel reads the element table, which goes now.
  delete std::exchange(FController, nullptr);
  TElementMainForm::CloseTables();
}

void TElementShuntForm::ApplyLabels() {
  const int type = ShuntType();
  const TShuntTypeLabels &labels = ShuntTypeLabels(type);
  const auto caption = [this](const char *name, int message) {
    SetControlVisible(QLatin1String(name), message != 0);
    if (message != 0)
      SetControlText(QLatin1String(name), ShuntText(message));
  };
  caption("Label_ValP1", labels.ValP1);
  caption("Label_ValP2", labels.ValP2);
  caption("Label_ValZ1", labels.ValZ1);
  caption("Label_ValZ2", labels.ValZ2);
  caption("Label_PMult", labels.PMult);
  caption("Label_QMult", labels.QMult);
  SetControlVisible(QStringLiteral("Label_ValP1_val"), labels.ValP1 != 0);
  DBEdit_QMult->setVisible(labels.QMult != 0);
  SetControlVisible(QStringLiteral("Label_MVA"), labels.MVAShown);
  SetControlVisible(QStringLiteral("Label_MVA_val"), labels.MVAShown);
  GroupBox_LibValues->setVisible(labels.ValuesShown);
  TabSet1->setTabEnabled(1, ShuntImpedancePageAvailable(type));
  if (!ShuntImpedancePageAvailable(type))
    TabSet1->setCurrentIndex(0);
}

// A key that drives a target power names its P multiplier so, and has no first value.
void TElementShuntForm::ApplyTargetRule() {
  TTable &row = *TableElementData;
  const int library = row.FieldByName(QStringLiteral("KEY1LIB")).AsInteger();
  const int32_t code = row.FieldByName(QStringLiteral("KEY1CODE")).AsInteger();
  bool target = false;
  if ((library == 1 || library == 2) && code > 0) {
    try {
      target = LocateLibraryKey(library, code).DataTable().FieldByName(QStringLiteral("INTVAL1")).AsInteger() ==
               TargetPowerMarker;
    } catch (const ELibraryKeyMissing &) {
    }
  }
  if (!target)
    return;
  SetControlText(QStringLiteral("Label_PMult"), QStringLiteral("Target MW:"));
  SetControlVisible(QStringLiteral("Label_ValP1"), false);
  SetControlVisible(QStringLiteral("Label_ValP1_val"), false);
}

void TElementShuntForm::ShowKeyValues() {
  const std::pair<const char *, const char *> shown[] = {
      {"Label_MVA_val", "REALVAL1"},   {"Label_kV_val", "REALVAL2"},    {"Label_ValP1_val", "REALVAL3"},
      {"Label_ValP2_val", "REALVAL4"}, {"Label_ValZ1_val", "REALVAL5"}, {"Label_ValZ2_val", "REALVAL6"}};
  std::vector<TKeyValueLabel> values;
  for (const auto &[name, column] : shown)
    values.push_back({findChild<QLabel *>(QLatin1String(name)), column});
  TTable &row = *TableElementData;
  ShowLibraryKeyValues(QStringLiteral("TElementShuntForm.ShowKeyValues"),
                       row.FieldByName(QStringLiteral("KEY1LIB")).AsInteger(),
                       row.FieldByName(QStringLiteral("KEY1CODE")).AsInteger(), values);
}

void TElementShuntForm::ShowController() {
  const bool controlled = ShuntType() == ControlledShuntType;
  PageControl1->setTabVisible(PageControl1->indexOf(Tab_Controller), controlled);
  if (controlled && FController)
    FController->RefreshModel();
}

void TElementShuntForm::TabSet1Change(int index) {
  if (index == 1 && !ShuntImpedancePageAvailable(ShuntType())) {
    TabSet1->setCurrentIndex(0);
    return;
  }
  Notebook1->setCurrentIndex(index);
}

void TElementShuntForm::ComboBox_sTypeChange() {
  ApplyLabels();
  TTable &row = EditElementRow();
  const int type = ShuntType();
  row.FieldByName(QStringLiteral("INTVAL3")).SetAsInteger(type);
  if (type != ControlledShuntType) {
    row.FieldByName(QStringLiteral("BUSBAR2")).SetAsInteger(0);
    DBEdit_NumCcts->setEnabled(true);
    PageControl1->setTabVisible(PageControl1->indexOf(Tab_Controller), false);
    ApplyTargetRule();
    DataSource1.DataChanged();
    LibraryKeyValidated();
  } else {
    DBEdit_NumCcts->setEnabled(false);
    row.FieldByName(QStringLiteral("INTVAL1")).SetAsInteger(1);
    if (row.FieldByName(QStringLiteral("BUSBAR2")).AsInteger() == 0)
      row.FieldByName(QStringLiteral("BUSBAR2")).SetAsInteger(row.FieldByName(QStringLiteral("BUSBAR1")).AsInteger());
    DataSource1.DataChanged();
    if (LibraryKeyValidated())
      ShowController();
  }
  MarkChanged();
}

bool TElementShuntForm::RefuseKey(const QString &message) {
  TabSet1->setCurrentIndex(0);
  return RefuseOnPage(TabSheet1, findChild<QWidget *>(QStringLiteral("Button_LibSelect")), message);
}

bool TElementShuntForm::LibraryKeyValidated() {
  TTable &row = *TableElementData;
  if (!HasLibraryKey(row))
    return RefuseKey(GetMessageText(5, 8001, 34));
  TLibDBTables *key = ElementKey();
  if (!key)
    return RefuseKey(GetMessageText(5, 8001, 35));
  const int type = row.FieldByName(QStringLiteral("INTVAL3")).AsInteger();
  if (type != key->KeyTable().FieldByName(QStringLiteral("SUBCLASS")).AsInteger())
    return RefuseKey(ShuntText(76));
  if (type == ControlledShuntType)
    return true;
  int count = 0;
  bool busbarFound = false;
  const bool below = KeyBelowBusbarVoltage(key->DataTable().FieldByName(QStringLiteral("REALVAL2")).AsFloat(),
                                           row.FieldByName(QStringLiteral("BUSBAR1")).AsInteger(), busbarFound);
  if (!busbarFound)
    return RefuseKey(FormatMessageText(5, 8001, 36, {GetMessageText(5, 8020, 1)}, count));
  if (below)
    return RefuseKey(FormatMessageText(5, 8001, 31, {GetMessageText(5, 8020, 9)}, count));
  return true;
}

void TElementShuntForm::Button_LibSelectClick() {
  SelectLibraryKeyClick(&LibKeySelClass<TFrm_LibKeySelOther_Shunt>, [this](int libraryNo, int32_t code) {
    Gb_Circuits->setEnabled(EditMode() != ModeView);
    Gb_Multipliers->setEnabled(EditMode() != ModeView);
    ShowKeyValues();
    const int subclass = LocateLibraryKey(libraryNo, code).KeyTable().FieldByName(QStringLiteral("SUBCLASS")).AsInteger();
    ComboBox_sType->setCurrentIndex(std::clamp(subclass, 1, ShuntKindCount) - 1);
    ComboBox_sTypeChange();
    if (!LibraryKeyValidated())
      return;
    ShowController();
    ApplyTargetRule();
    if (ShuntType() == ControlledShuntType && FController) {
      try {
        FController->Blocks().CheckRequiredOutputs(ControlledShuntOutputs);
      } catch (const std::exception &e) {
        ShowAdviseIssueError(QStringLiteral("TElementShuntForm.Button_LibSelectClick"), QString(), MessageOf(e));
        ClearLibraryKey(QStringLiteral("1"));
        ShowKeyValues();
        ShowController();
      }
    }
  });
}

void TElementShuntForm::RefreshFormValues() {
  TElementMainForm::RefreshFormValues();
  TTable &row = *TableElementData;
  ComboBox_sType->setCurrentIndex(std::clamp(row.FieldByName(QStringLiteral("INTVAL3")).AsInteger(), 1, 22) - 1);
  ShowKeyValues();
  ApplyLabels();
  if (EditMode() == ModeEdit)
    ApplyTargetRule();
  ShowController();
}

bool TElementShuntForm::SpecificDataOkay() {
  TTable &row = *TableElementData;
  int count = 0;
  const int circuits = row.FieldByName(QStringLiteral("INTVAL1")).AsInteger();
  if (circuits <= 0 || circuits >= 1000) {
    PageControl1->setCurrentWidget(TabSheet1);
    TabSet1->setCurrentIndex(0);
    DBEdit_NumCcts->setFocus();
    ShowInfoMessage(FormatMessageText(
        5, 8001, 18, {ShuntText(1).remove(QLatin1Char('&')), QStringLiteral("0"), QStringLiteral("1000")}, count));
    return false;
  }
  if (!LibraryKeyValidated())
    return false;
  TTable &data = LocateLibraryKey(row.FieldByName(QStringLiteral("KEY1LIB")).AsInteger(),
                                  row.FieldByName(QStringLiteral("KEY1CODE")).AsInteger())
                     .DataTable();
  const int type = row.FieldByName(QStringLiteral("INTVAL3")).AsInteger();
  EditElementRow().FieldByName(QStringLiteral("INTVAL2"))
      .SetAsInteger(ShuntCategoryFromPowers(type, data.FieldByName(QStringLiteral("REALVAL3")).AsFloat(),
                                            data.FieldByName(QStringLiteral("REALVAL4")).AsFloat()));
  if (type >= 14 && type <= 18 && !(row.FieldByName(QStringLiteral("REALVAL1")).AsFloat() > 0)) {
    PageControl1->setCurrentWidget(TabSheet1);
    DBEdit_PMult->setFocus();
    ShowInfoMessage(QStringLiteral("The R/X Multiplier must be greater than zero."));
    return false;
  }
  if (type == ControlledShuntType && FController && !FController->LinksAccepted())
    return false;
  const uint8_t controlled = type == ControlledShuntType ? 1 : 0;
  if (TNetwork *network = OwnerWindow()->Network(); network && network->DrawRecords)
    if (TDrawElementRec *rec = network->DrawRecords->FindElement(tcShunt, SeqNo()))
      rec->ModelKind = type;
  if (TElementHeaderRec *header = HeaderRecord()) {
    header->Subtype = type;
    header->Controlled = controlled;
  }
  OwnerWindow()->FormPaint();
  return true;
}

bool TElementShuntForm::NoteChanges() {
  const bool controllerChanged = ShuntType() == ControlledShuntType && FController && FController->HasChanged();
  if ((!SnapshotUnchanged(6, 2, 1) || controllerChanged) && !ConfirmStateChange())
    return false;
  return TElementMainForm::NoteChanges();
}
