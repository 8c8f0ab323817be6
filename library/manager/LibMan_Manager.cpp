#include "library/manager/LibMan_Manager.h"

#include "library/manager/NewNetworkWizard.h"

#include "library/manager/LibKeyCopy.h"

#include "library/manager/LibPrinting.h"
#include "library/manager/LibMan_Reporter.h"

#include "components/dataforms/DBControls.h"
#include "components/dataforms/FrmToolbar.h"
#include "foundation/ElementTypes.h"
#include "foundation/KavroInfo.h"
#include "foundation/LibDBTables.h"
#include "foundation/MessageBoxes.h"
#include "foundation/MessageTable.h"
#include "foundation/ProgramSettings.h"
#include "foundation/Utils.h"
#include "library/check/LibKeyRefresh.h"
#include "library/core/LibraryKeys.h"
#include "library/core/LibraryTables.h"
#include "library/shared/DocList.h"
#include "library/shared/LibraryKeyUses.h"
#include "library/shared/ManufacturerList.h"
#include "library/manager/AcquireLibDataWizard.h"
#include "library/manager/CopyLibKeysWizard.h"
#include "libraryforms/LibKeySel.h"
#include "libraryforms/LibKeySelCable.h"
#include "libraryforms/LibKeySelMachine.h"
#include "libraryforms/LibKeySelNonRelayPD.h"
#include "libraryforms/LibKeySelOther.h"
#include "libraryforms/LibKeySelRelayPD.h"
#include "libraryforms/LibKeySelSubclassSelection.h"
#include "libraryforms/LibRelayModelSelection.h"
#include "library/manager/KeySearch.h"
#include "library/manager/LibSelectionForm.h"
#include "libraryforms/records/ConvertDosLibrary.h"
#include "libraryforms/records/LibraryForm.h"
#include "libraryforms/records/LibraryRecordForms.h"
#include "libraryforms/records/TripUnitAssociatedWithCircuitBreaker.h"
#include "libraryforms/records/LibraryTransformerForm.h"
#include "netdb/forms/ZipDBForm.h"
#include "network/forms/NetMemoForm.h"
#include "platform/tables/Database.h"
#include "platform/tables/Field.h"
#include "platform/tables/Query.h"
#include "platform/tables/Table.h"
#include "platform/tables/TableNames.h"
#include "shell/MainAppWin.h"
#include "shell/ShellDiagramWindow.h"
#include "network/Network.h"

#include <QAction>
#include <algorithm>
#include <QButtonGroup>
#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

namespace {

constexpr const char *ManagerCaption = "Library Key Management";

// The kinds whose record form asks the subclass first, with the dialog that asks it.
struct TSubClassQuestion {
  int TypeCode;
  int First;
  int Last;
  TFrm_LibKeySel_SubclassSelection *(*Make)();
};
template <class T> TFrm_LibKeySel_SubclassSelection *MakeQuestion() { return new T(); }
const TSubClassQuestion SubClassQuestions[] = {
    {tcTransformer, 2, 4, &MakeQuestion<TFrm_LibKeySel_SubclassSelection_Tx>},
    {tcInductionMachine, 1, 2, &MakeQuestion<TFrm_LibKeySel_SubclassSelection_Machine>},
    {tcSynchronousMachine, 1, 2, &MakeQuestion<TFrm_LibKeySel_SubclassSelection_Machine>},
    {tcShunt, 1, 22, &MakeQuestion<TFrm_LibKeySel_SubclassSelection_Shunt>},
    {tcSeriesElement, 0, 2, &MakeQuestion<TFrm_LibKeySel_SubclassSelection_SeriesElement>},
    {tcTimeVariantFunction, 0, 1, &MakeQuestion<TFrm_LibKeySel_SubclassSelection_TimeVariantFunction>},
    {tcWindTurbineModel, 0, 1, &MakeQuestion<TFrm_LibKeySel_SubclassSelection_WindTurbineModel>},
    {tcHarmonicData, 0, 1, &MakeQuestion<TFrm_LibKeySel_SubclassSelection_HarmonicData>},
};

// The kinds whose keys are block models, which the block-model editor may be working on.
bool IsBlockModelKind(int typeCode, int subClass) {
  return (typeCode == tcShunt && subClass == 22) || typeCode == tcAvr || typeCode == tcGovernor || typeCode == 20 ||
         typeCode == tcWindTurbineModel;
}

// The subclass New passes for a protection device node.
struct TDeviceNode {
  int Node;
  int SubClass;
};
constexpr TDeviceNode DeviceNodes[] = {{4, 4},   {-1002, 4},  {11, 11}, {-1001, 11}, {15, 15}, {-1003, 15}, {16, 16},
                                       {-1004, 16}, {17, 17}, {-1006, 17}, {18, 18}, {-1007, 18}, {19, 19}, {-1008, 19}};

// The key selection form Copy hands the acquire wizard for a kind: a subclass of -1 stands
// for every subclass, which is then passed on as it is.
struct TCopyKind {
  int TypeCode;
  int SubClass;
  int Passed; // the subclass passed; -1: the node's
  TLibKeySelClass Class;
};
template <class T> constexpr TLibKeySelClass Sel = &LibKeySelClass<T>;
const TCopyKind CopyKinds[] = {
    {tcLine, -1, 0, Sel<TFrm_LibKeySelOther_Line>},
    {tcCable, -1, 0, Sel<TFrm_LibKeySelCable>},
    {tcTransformer, 2, 2, Sel<TFrm_LibKeySelOther_Transformer2Wdg>},
    {tcTransformer, 3, 3, Sel<TFrm_LibKeySelOther_Transformer3Wdg>},
    {tcTransformer, 4, 4, Sel<TFrm_LibKeySelOther_Transformer4Wdg>},
    {tcTapChanger, -1, 0, Sel<TFrm_LibKeySelOther_TapChanger>},
    {tcSwitch, 1, 1, Sel<TFrm_LibKeySelNonRelayPD_Switch_ACB>},
    {tcSwitch, 2, 2, Sel<TFrm_LibKeySelNonRelayPD_Switch_MCCB>},
    {tcSwitch, 3, 3, Sel<TFrm_LibKeySelNonRelayPD_Switch_VCB>},
    {tcSwitch, 4, 4, Sel<TFrm_LibKeySelNonRelayPD_Switch_OCB>},
    {tcSwitch, 5, 5, Sel<TFrm_LibKeySelNonRelayPD_Switch_SCB>},
    {tcSwitch, 6, 6, Sel<TFrm_LibKeySelNonRelayPD_Switch_RMUCB>},
    {tcInductionMachine, -1, -1, Sel<TFrm_LibKeySelMachine_Induction>},
    {tcSynchronousMachine, -1, -1, Sel<TFrm_LibKeySelMachine_Synchronous>},
    {tcShunt, -1, -1, Sel<TFrm_LibKeySelOther_Shunt>},
    {tcProtectionDevice, 4, 0, Sel<TFrm_LibKeySelRelayPD>},
    {tcProtectionDevice, 11, 11, Sel<TFrm_LibKeySelNonRelayPD_Fuse>},
    {tcProtectionDevice, 12, 12, Sel<TFrm_LibKeySelNonRelayPD_IR>},
    {tcProtectionDevice, 13, 13, Sel<TFrm_LibKeySelNonRelayPD_ARC>},
    {tcProtectionDevice, 14, 14, Sel<TFrm_LibKeySelNonRelayPD_DAR>},
    {tcProtectionDevice, 15, 15, Sel<TFrm_LibKeySelNonRelayPD_MCCB>},
    {tcProtectionDevice, 16, 16, Sel<TFrm_LibKeySelNonRelayPD_MCB>},
    {tcProtectionDevice, 17, 17, Sel<TFrm_LibKeySelTripUnitElectronicPD>},
    {tcProtectionDevice, 18, 18, Sel<TFrm_LibKeySelTripUnitThermalMagneticPD>},
    {tcProtectionDevice, 19, 19, Sel<TFrm_LibKeySelTripUnitMagneticPD>},
    {tcAvr, -1, 0, Sel<TFrm_LibKeySelOther_AVR>},
    {tcGovernor, -1, 0, Sel<TFrm_LibKeySelOther_Governor>},
    {tcSeriesElement, 0, 0, Sel<TFrm_LibKeySelOther_SeriesElementInductor>},
    {tcSeriesElement, 1, 1, Sel<TFrm_LibKeySelOther_SeriesElementCapacitor>},
    {tcSeriesElement, 2, 2, Sel<TFrm_LibKeySelOther_SeriesElementResistor>},
    {tcMechanicalLoad, -1, 0, Sel<TFrm_LibKeySelOther_MechanicalLoad>},
    {tcTimeVariantFunction, 0, 0, Sel<TFrm_LibKeySelOther_TimeVariantFunctionTorque>},
    {tcTimeVariantFunction, 1, 1, Sel<TFrm_LibKeySelOther_TimeVariantFunctionWind>},
    {tcWindTurbineModel, 0, 0, Sel<TFrm_LibKeySelOther_WindTurbineModelDFIG>},
    {tcWindTurbineModel, 1, 1, Sel<TFrm_LibKeySelOther_WindTurbineModelTurbine>},
    {tcHarmonicData, 0, 0, Sel<TFrm_LibKeySelOther_CurrentInjection>},
    {tcHarmonicData, 1, 1, Sel<TFrm_LibKeySelOther_MeasuredVoltageDistortion>},
};

// The subclass a breaker or protection device node stands for; 0 for none.
int DeviceNodeSubClass(int typeCode, int node) {
  if (typeCode == tcSwitch)
    return node >= 1 && node <= 6 ? node : node <= -10001 && node >= -10006 ? -10000 - node : 0;
  if (typeCode == tcProtectionDevice) {
    if (node == 40 || node == 400 || node == 4000)
      return 4;
    for (const TDeviceNode &n : DeviceNodes)
      if (n.Node == node)
        return n.SubClass;
    if (node >= 12 && node <= 14)
      return node;
  }
  return 0;
}

// The subclasses a key New makes on a protection node may have: the one it makes, or those
// the user is asked to choose among. Empty for other kinds, whose own questions decide.
std::vector<int> NewKeySubClasses(int typeCode, int node) {
  if (typeCode != tcProtectionDevice)
    return {};
  if (node == -1005)
    return {17, 18, 19};
  int subClass = node;
  for (const TDeviceNode &n : DeviceNodes)
    if (n.Node == node)
      subClass = n.SubClass;
  if (subClass != 4)
    return {subClass};
  if (HasCommandLineSwitch(QStringLiteral("legacyPD")))
    return {4, 40, 400, 4000};
  return {40};
}

QString LibraryFolderOf(TLibDBTables &library) { return AddTrailingBackslash(library.LibraryFolder()); }

QString LibraryNameOf(TLibDBTables &library) {
  QString name = library.KeyTable().TableName();
  name.chop(int(qstrlen(KeyTableSuffix)));
  return name;
}

} // namespace

TFrm_LibManManager *TFrm_LibManManager::Instance = nullptr;

TManagerButtonStates ManagerButtonStates(bool writable, int keysChosen, bool deleted, int nodeTypeCode,
                                         bool copyAvailable, bool newForm, bool keyForm) {
  TManagerButtonStates s;
  s.Copy = writable && nodeTypeCode != -1 && copyAvailable;
  s.New = writable && nodeTypeCode != -1 && newForm;
  s.EditViews = !writable || deleted;
  s.DeleteRestores = writable && deleted;
  if (keysChosen != 1)
    return s;
  s.Memo = true;
  s.Edit = keyForm;
  s.Delete = writable;
  s.Duplicate = writable && keyForm;
  return s;
}

TFrm_LibManManager::TFrm_LibManManager(QWidget *owner) : TLibManForm(lmManager, owner) {
  setObjectName(QStringLiteral("Frm_LibManManager"));
  setWindowTitle(QString::fromLatin1(ManagerCaption));
  setMinimumWidth(700);
  auto *bar = static_cast<QHBoxLayout *>(Panel3->layout());
  ZipButton = new QPushButton(QStringLiteral("&Zip..."), Panel3);
  ZipButton->setObjectName(QStringLiteral("ZipButton"));
  ZipButton->setToolTip(QStringLiteral("Zip the entire Library."));
  bar->insertWidget(0, ZipButton);
  ButtonNew = new QPushButton(GetMessageText(5, 8001, 65), Panel3);
  ButtonNew->setObjectName(QStringLiteral("ButtonNew"));
  ButtonNew->setToolTip(QStringLiteral("Create a new library key."));
  ButtonCopy = new QPushButton(QStringLiteral("C&opy"), Panel3);
  ButtonCopy->setObjectName(QStringLiteral("ButtonCopy"));
  ButtonCopy->setToolTip(QStringLiteral("Copy a library key from another library."));
  // New and Copy stand just left of Delete.
  const int deleteAt = bar->indexOf(ButtonDelete);
  bar->insertWidget(deleteAt, ButtonCopy);
  bar->insertWidget(deleteAt, ButtonNew);
  ButtonDelete->setText(QStringLiteral("&Delete"));
  ButtonDelete->setToolTip(QStringLiteral("Delete the selected library key"));
  ButtonDuplicate->setText(QStringLiteral("Du&plicate"));
  ButtonDuplicate->setToolTip(QStringLiteral("Duplicate the selected library key"));
  ButtonEdit->setText(QStringLiteral("Edit"));
  ButtonEdit->setToolTip(QStringLiteral("Edit the selected library key"));
  ButtonMemo->setText(QStringLiteral("&Memo"));
  ButtonMemo->setToolTip(QStringLiteral("View the selected library key's memo."));
  ButtonFinish->setText(QStringLiteral("&Close"));
  // The panel takes the list's place in the splitter while the list is empty.
  Pan_EmptyList = new QWidget(Listview1->parentWidget());
  Pan_EmptyList->setObjectName(QStringLiteral("Pan_EmptyList"));
  Lab_EmptyList = new QLabel(Pan_EmptyList);
  Lab_EmptyList->setObjectName(QStringLiteral("Lab_EmptyList"));
  Lab_EmptyList->setWordWrap(true);
  Lab_EmptyList->setFont(QFont(QStringLiteral("Times New Roman"), 12));
  (new QVBoxLayout(Pan_EmptyList))->addWidget(Lab_EmptyList);
  Pan_EmptyList->hide();
  PopupMenu1->addSeparator();
  miShowDeletedKeys = PopupMenu1->addAction(QStringLiteral("Show Deleted Keys"));
  miShowDeletedKeys->setObjectName(QStringLiteral("miShowDeletedKeys"));
  miShowDeletedKeys->setCheckable(true);
  connect(Listview1, &QTreeWidget::itemSelectionChanged, this, &TFrm_LibManManager::ListView1Change);
  connect(Listview1, &QTreeWidget::itemDoubleClicked, this, [this] {
    if (Listview1->selectedItems().size() == 1)
      ButtonEditClick();
  });
  connect(Listview1, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
    if (Writable() && HasDeletedKeys())
      PopupMenu1->popup(Listview1->viewport()->mapToGlobal(at));
  });
  connect(ButtonNew, &QPushButton::clicked, this, &TFrm_LibManManager::ButtonNewClick);
  connect(ButtonCopy, &QPushButton::clicked, this, &TFrm_LibManManager::ButtonCopyClick);
  connect(ButtonEdit, &QPushButton::clicked, this, &TFrm_LibManManager::ButtonEditClick);
  connect(ButtonDuplicate, &QPushButton::clicked, this, &TFrm_LibManManager::ButtonDuplicateClick);
  connect(ButtonDelete, &QPushButton::clicked, this, &TFrm_LibManManager::ButtonDeleteClick);
  connect(ButtonMemo, &QPushButton::clicked, this, &TFrm_LibManManager::ButtonMemoClick);
  connect(ZipButton, &QPushButton::clicked, this, &TFrm_LibManManager::ZipButtonClick);
  connect(ButtonFinish, &QPushButton::clicked, this, &QDialog::accept);
  connect(miShowDeletedKeys, &QAction::triggered, this, &TFrm_LibManManager::miShowDeletedKeysClick);
  Listview1->installEventFilter(this);
  ApplyButtonStates(ManagerButtonStates(false, -1, false, -1, false, false, false));
}

TFrm_LibManManager::~TFrm_LibManManager() = default;

bool TFrm_LibManManager::PrepareWindow(int typeCode, int subClass) {
  const bool loaded = LoadWindow();
  if (loaded) {
    miShowDeletedKeys->setVisible(Writable() && HasDeletedKeys());
    ShowLibraryState();
  }
  FInitialTypeCode = typeCode;
  FInitialSubClass = subClass;
  return loaded;
}

void TFrm_LibManManager::showEvent(QShowEvent *event) {
  TLibManForm::showEvent(event);
  if (FInitialTypeCode == -1)
    return;
  for (QTreeWidgetItemIterator it(ElemTree); *it; ++it) {
    const TNode node = NodeOf(**it);
    if (node.TypeCode == FInitialTypeCode && (FInitialSubClass == -1 || node.SubClass == FInitialSubClass)) {
      ElemTree->setCurrentItem(*it);
      break;
    }
  }
}

void TFrm_LibManManager::OpenLibrary(const QString &name, const QString &folder) {
  TLibManForm::OpenLibrary(name, folder);
  SetShowDeletedKeys(false);
  miShowDeletedKeys->setChecked(false);
  ShowLibraryState();
}

void TFrm_LibManManager::ShowLibraryState() {
  setWindowTitle(QString::fromLatin1(ManagerCaption) + (Writable() ? QString() : QStringLiteral(" (*** READ ONLY ***)")));
  ButtonEdit->setText(GetMessageText(5, 8001, Writable() ? 68 : 69));
  ButtonEdit->setToolTip(GetMessageText(5, 8001, Writable() ? 283 : 284));
}

// Until a kind's record form is registered, its keys cannot be created, edited, viewed or
// duplicated; until the acquire wizard is there, none can be copied in.
TManagerButtonStates TFrm_LibManManager::ButtonStates(int keysChosen, bool deleted) const {
  const auto [typeCode, node] = Node();
  const std::vector<int> made = NewKeySubClasses(typeCode, node);
  const bool newForm = made.empty() ? HasLibraryForm(typeCode)
                                    : std::any_of(made.begin(), made.end(), [t = typeCode](int subClass) {
                                        return HasLibraryForm(t, subClass);
                                      });
  const QTreeWidgetItem *row = keysChosen == 1 ? ChosenRow() : nullptr;
  const bool keyForm = row ? HasLibraryForm(RowData(*row).TypeCode, RowData(*row).SubClass) : newForm;
  return ManagerButtonStates(Writable(), keysChosen, deleted, typeCode,
                             bool(LibraryKeyCalls().AcquireLibraryDataWizard), newForm, keyForm);
}

void TFrm_LibManManager::ApplyButtonStates(const TManagerButtonStates &states) {
  ButtonNew->setEnabled(states.New);
  ButtonCopy->setEnabled(states.Copy);
  ButtonDelete->setEnabled(states.Delete);
  ButtonDuplicate->setEnabled(states.Duplicate);
  ButtonEdit->setEnabled(states.Edit);
  ButtonMemo->setEnabled(states.Memo);
  // The caption follows the state it is given, also when the list is reloaded with no key chosen.
  if (Writable())
    ButtonDelete->setText(states.DeleteRestores ? QStringLiteral("Undelete") : QStringLiteral("&Delete"));
}

void TFrm_LibManManager::LoadListView() {
  TLibManForm::LoadListView();
  const TManagerButtonStates states = ButtonStates(-1, false);
  ApplyButtonStates(states);
  for (int i = 0; i < Listview1->topLevelItemCount(); ++i) {
    QTreeWidgetItem *item = Listview1->topLevelItem(i);
    if (!RowData(*item).Deleted)
      continue;
    QFont font = item->font(0);
    font.setItalic(true);
    for (int c = 0; c < Listview1->columnCount(); ++c) {
      item->setFont(c, font);
      item->setForeground(c, Qt::gray);
      item->setToolTip(c, GetMessageText(5, 8001, 282));
    }
  }
  QString text;
  if (Listview1->topLevelItemCount() == 0 && Node().TypeCode != -1) {
    if (Node().TypeCode == tcWindTurbineModel && Node().SubClass == 0)
      text = QStringLiteral("Models of Wind Turbine + DFIG for GE and RE Power products are available. Please contact the "
                            "KAVRO Team for more details.");
    else if (states.Copy)
      text = QStringLiteral("Additional library keys may be available in our reference library. Please use the Copy "
                            "facilities to transfer keys to this library.");
    else if (Pan_LibList->isVisibleTo(this) && Cbo_LibList->currentIndex() == 0)
      text = QStringLiteral("Sorry, but our reference library does not contain data for this type of element. We will "
                            "endeavour to address this shortly.");
  }
  Lab_EmptyList->setText(text);
  FEmptyListShown = !text.isEmpty();
  Pan_EmptyList->setVisible(FEmptyListShown);
  Listview1->setVisible(!FEmptyListShown);
}

QTreeWidgetItem *TFrm_LibManManager::ChosenRow() const {
  const QList<QTreeWidgetItem *> chosen = Listview1->selectedItems();
  return chosen.isEmpty() ? nullptr : chosen.first();
}

bool TFrm_LibManManager::MoveConnectionToChosenKey() {
  const QTreeWidgetItem *row = ChosenRow();
  if (!row)
    return false;
  const TL_Data data = RowData(*row);
  // The key's current version, which an edit may have moved on since the list was filled.
  if (!Library().KeyTable().FindKey({data.KeyId}) ||
      !Library().DataTable().FindKey(
          {data.KeyId, Library().KeyTable().FieldByName(QStringLiteral("CURRENT_VERSION")).AsInteger(), 0})) {
    ShowInfoMessage(QStringLiteral("Problems"));
    return false;
  }
  return true;
}

void TFrm_LibManManager::ListView1Change() {
  const QList<QTreeWidgetItem *> chosen = Listview1->selectedItems();
  const bool deleted = chosen.size() == 1 && RowData(*chosen.first()).Deleted;
  const TManagerButtonStates states = ButtonStates(int(chosen.size()), deleted);
  ApplyButtonStates(states);
  if (chosen.size() != 1)
    return;
  if (Writable()) {
    ButtonEdit->setText(GetMessageText(5, 8001, deleted ? 69 : 68));
    ButtonEdit->setToolTip(GetMessageText(5, 8001, deleted ? 284 : 283));
  }
  MoveConnectionToChosenKey();
}

int TFrm_LibManManager::AskTransformerDataEntryMethod(int windings) {
  return windings == 2 ? AskTwoWdgDataEntryMethod(this) : TLibraryTransformerForm::emClassic;
}

bool TFrm_LibManManager::AskSubClass(int typeCode, int &subClass) {
  for (const TSubClassQuestion &q : SubClassQuestions) {
    if (q.TypeCode != typeCode)
      continue;
    if (subClass >= q.First && subClass <= q.Last)
      return true;
    std::unique_ptr<TFrm_LibKeySel_SubclassSelection> dialog(q.Make());
    if (dialog->exec() != QDialog::Accepted)
      return false;
    subClass = dialog->GetSubclass();
    return subClass >= q.First && subClass <= q.Last;
  }
  return true;
}

void TFrm_LibManManager::ButtonCopyClick() {
  const auto &wizard = LibraryKeyCalls().AcquireLibraryDataWizard;
  if (!wizard)
    return;
  const auto node = Node();
  const int t = node.TypeCode;
  const int s = node.SubClass;
  int subClass = s;
  if (t == tcSwitch || t == tcProtectionDevice) {
    const bool ask = (t == tcSwitch && s == -10000) || (t == tcProtectionDevice && s == -1005);
    if (ask) {
      std::unique_ptr<TFrm_LibKeySel_SubclassSelection> dialog;
      if (t == tcSwitch)
        dialog = std::make_unique<TFrm_LibKeySel_SubclassSelection_Switch>();
      else
        dialog = std::make_unique<TFrm_LibKeySel_SubclassSelection_TripUnit>();
      if (dialog->exec() != QDialog::Accepted)
        return;
      subClass = dialog->GetSubclass();
    } else
      subClass = DeviceNodeSubClass(t, s);
  } else if (t != tcInductionMachine && t != tcSynchronousMachine && !AskSubClass(t, subClass))
    return;
  const auto kind = std::find_if(std::begin(CopyKinds), std::end(CopyKinds), [t, subClass](const TCopyKind &k) {
    return k.TypeCode == t && (k.SubClass == -1 || k.SubClass == subClass);
  });
  if (kind == std::end(CopyKinds))
    return;
  TLibKeyCreated key;
  if (wizard(kind->Class, LibraryName(), LibraryFolder(), kind->Passed == -1 ? subClass : kind->Passed, t, key))
    LoadListView();
}

void TFrm_LibManManager::ButtonNewClick() {
  const auto [t, s] = Node();
  int subClass = s;
  if (t == tcCable)
    subClass = 0;
  else if (t == tcSwitch) {
    if (s == -10000) {
      TFrm_LibKeySel_SubclassSelection_Switch dialog;
      if (dialog.exec() != QDialog::Accepted)
        return;
      subClass = dialog.GetSubclass();
    } else if (s <= -10001 && s >= -10006)
      subClass = -10000 - s;
    else if (s < 1 || s > 6)
      subClass = 5;
  } else if (t == tcProtectionDevice) {
    for (const TDeviceNode &n : DeviceNodes)
      if (n.Node == s)
        subClass = n.SubClass;
  }
  QString name;
  int32_t code = 0;
  EditLibraryKey(t, subClass, true, Library(), name, code, TLibraryForm::emAdd);
}

void TFrm_LibManManager::OpenChosenKey(bool duplicate) {
  QTreeWidgetItem *row = ChosenRow();
  if (!row || !MoveConnectionToChosenKey())
    return;
  const TL_Data data = RowData(*row);
  QString name = row->text(0);
  int32_t code = NextVersionCode(data.KeyId);
  const int mode = duplicate                        ? TLibraryForm::emDuplicate
                   : Writable() && !data.Deleted ? TLibraryForm::emEdit
                                                 : TLibraryForm::emView;
  EditLibraryKey(data.TypeCode, data.SubClass, true, Library(), name, code, mode);
}

void TFrm_LibManManager::ButtonEditClick() { OpenChosenKey(false); }

void TFrm_LibManManager::ButtonDuplicateClick() { OpenChosenKey(true); }

int32_t TFrm_LibManManager::NextVersionCode(int keyId) { return NextLibraryVersionCode(Library(), keyId); }

int32_t NextLibraryVersionCode(TLibDBTables &library, int keyId) {
  TQuery query{TDatabase(LibraryFolderOf(library))};
  query.SetSQL(QStringList{QStringLiteral("SELECT MAX(KEYVERSION) AS LastVersion"),
                           QStringLiteral("FROM ") + SqlIdentifier(library.DataTable().TableName()),
                           QStringLiteral("WHERE (KEYID=:KeyId)")});
  query.ParamByName(QStringLiteral("KeyId")).SetAsInteger(keyId);
  query.Open();
  return TqvLibCode::Make(keyId, query.FieldByName(QStringLiteral("LastVersion")).AsInteger() + 1);
}

QString TFrm_LibManManager::GetSelectedManufacturer() const {
  const QTreeWidgetItem *item = ElemTree->currentItem();
  if (!item || item->text(0) == QLatin1String(MiscellaneousNodeCaption) || !item->parent())
    return QString();
  const TNode node = NodeOf(*item);
  const TNode parent = NodeOf(*item->parent());
  // A manufacturer node carries the kind of its parent group, which is no manufacturer node.
  const bool makerNode = node.SubClass >= 0 && parent.SubClass < 0 &&
                         ((node.TypeCode == tcCable) || node.TypeCode == tcSwitch || node.TypeCode == tcProtectionDevice);
  return makerNode ? item->text(0) : QString();
}

bool TFrm_LibManManager::HasDeletedKeys() {
  try {
    TQuery query{TDatabase(LibraryFolder())};
    query.SetSQL(QStringList{QStringLiteral("SELECT KEYID"),
                             QStringLiteral("FROM ") + SqlIdentifier(Library().KeyTable().TableName()),
                             QStringLiteral("WHERE (KEYSTATUS=-1)")});
    query.Open();
    return !query.IsEmpty();
  } catch (const std::exception &) {
    return false;
  }
}

bool TFrm_LibManManager::EditLibraryKey(int typeCode, int subClass, bool refreshList, TLibDBTables &library,
                                        QString &keyName, int32_t &libCode, int editMode) {
  if (IsBlockModelKind(typeCode, subClass) && LibManCalls().WarnIfEditorRunning &&
      LibManCalls().WarnIfEditorRunning(QStringLiteral("Please close Blox before accessing ") +
                                        ElementTypeName(typeCode, subClass) + QStringLiteral(" library key.")))
    return false;
  try {
    const QString libraryName = LibraryNameOf(library);
    const QString folder = LibraryFolderOf(library);
    if (!AskSubClass(typeCode, subClass))
      return false;
    if (typeCode == tcProtectionDevice && editMode == TLibraryForm::emAdd) {
      if (subClass == 4) {
        if (HasCommandLineSwitch(QStringLiteral("legacyPD"))) {
          TFrm_LibRelayModelSelection dialog;
          if (dialog.exec() != QDialog::Accepted || dialog.GetRelayModel() == 0)
            return false;
          subClass = dialog.GetRelayModel();
        } else
          subClass = 40;
      } else if (subClass == -1005) {
        TFrm_LibKeySel_SubclassSelection_TripUnit dialog;
        if (dialog.exec() != QDialog::Accepted)
          return false;
        subClass = dialog.GetSubclass();
      }
    }
    std::unique_ptr<TLibraryForm> form = CreateLibraryForm(typeCode, subClass, this);
    if (!form)
      throw Exception(QStringLiteral("No library record form for type code %1, subclass %2").arg(typeCode).arg(subClass));
    if (auto *transformer = dynamic_cast<TLibraryTransformerForm *>(form.get());
        transformer && editMode == TLibraryForm::emAdd)
      transformer->SetEntryMethod(AskTransformerDataEntryMethod(subClass));
    TDocList oldDocs;
    TDocList newDocs;
    TLibDBTables own;
    if (!own.OpenLibraryTables(libraryName, folder, true, false, false, false))
      return false;
    int keyId = -1;
    int32_t oldCode = 0;
    QString oldName;
    QString oldDescription;
    if (editMode != TLibraryForm::emAdd) {
      oldName = library.KeyTable().FieldByName(QStringLiteral("KEYNAME")).AsString();
      oldDescription = library.KeyTable().FieldByName(QStringLiteral("DESCRIPTION")).AsString();
      keyId = library.KeyTable().FieldByName(QStringLiteral("KEYID")).AsInteger();
      if (!own.KeyTable().FindKey({keyId}))
        throw Exception(QStringLiteral("Key %1 not found").arg(keyId));
      const int version = library.DataTable().FieldByName(QStringLiteral("KEYVERSION")).AsInteger();
      oldCode = TqvLibCode::Make(keyId, version);
      if (!own.DataTable().FindKey({keyId, version, 0}))
        throw Exception(QStringLiteral("Data of key %1 version %2 not found").arg(keyId).arg(version));
      oldDocs.LoadFromRecord(own.KeyTable());
    }
    const int nextKeyId = library.FindNextID();
    form->SetLibrary(&own);
    form->LibCode = libCode;
    form->KeyName = keyName;
    form->TypeCode = typeCode;
    form->SubClass = subClass;
    form->EditMode = editMode;
    form->NewKeyId = nextKeyId;
    bool saved = false;
    QString newName = oldName;
    QString newDescription = oldDescription;
    if (form->LoadWindow()) {
      form->exec();
      saved = form->Saved();
      libCode = form->LibCode;
      keyName = form->KeyName;
      newName = form->DBEdit_KeyName->text();
      newDescription = form->DBEdit_KeyDesc->text();
    }
    form.reset();
    if (refreshList) {
      const bool added = saved && (editMode == TLibraryForm::emAdd || editMode == TLibraryForm::emDuplicate);
      const bool reload = FEmptyListShown ? saved && editMode == TLibraryForm::emAdd
                                          : added || (saved && editMode == TLibraryForm::emEdit &&
                                                      (miShowDetails->isChecked() || newName != oldName ||
                                                       newDescription != oldDescription));
      if (reload)
        LoadListView();
      if (editMode == TLibraryForm::emEdit || (editMode == TLibraryForm::emDuplicate && !saved))
        SelectRowsOfKey(keyId);
      if (added)
        SelectRowsOfKey(nextKeyId);
      Listview1->setFocus();
      if (editMode == TLibraryForm::emEdit && own.KeyTable().FindKey({keyId}))
        newDocs.LoadFromRecord(own.KeyTable());
    }
    if (saved && editMode == TLibraryForm::emEdit && (libCode != oldCode || oldDocs.Differs(newDocs)) &&
        MainAppWindow()) {
      TChangedLibraryKey changed;
      changed.CodeChanged = libCode != oldCode;
      changed.DocumentsChanged = oldDocs.Differs(newDocs);
      changed.DocumentLevel = newDocs.GetImportanceLevel();
      changed.Subclass = subClass;
      changed.TypeCode = typeCode;
      changed.KeyName = keyName;
      changed.LibraryFolder = libPathLabel1->text();
      changed.LibraryName = libNameLabel1->text();
      changed.NewCode = libCode;
      UpdateOpenNetworksForKey(*MainAppWindow(), changed);
    }
    return saved;
  } catch (const std::exception &) {
    ShowInfoMessage(QStringLiteral("Library table access error in TLibManForm.EditLibraryKey"));
    return false;
  }
}

void TFrm_LibManManager::SelectRowsOfKey(int keyId) {
  Listview1->clearSelection();
  QTreeWidgetItem *first = nullptr;
  for (int i = 0; i < Listview1->topLevelItemCount(); ++i) {
    QTreeWidgetItem *item = Listview1->topLevelItem(i);
    if (RowData(*item).KeyId != keyId)
      continue;
    item->setSelected(true);
    if (!first)
      first = item;
  }
  if (first) {
    Listview1->scrollToItem(first);
    Listview1->setCurrentItem(first);
    MoveConnectionToChosenKey();
  }
}

bool TFrm_LibManManager::SetKeyStatus(int status) {
  TLibDBTables own;
  try {
    if (!own.OpenLibraryTables(LibraryName(), LibraryFolder(), true, false, false, false))
      return false;
    const int keyId = Library().KeyTable().FieldByName(QStringLiteral("KEYID")).AsInteger();
    if (status == KeyStatusDeleted)
      DeleteLibraryKey(own.KeyTable(), own.DataTable(), keyId);
    else {
      own.KeyTable().FindKey({keyId});
      const QString name = own.KeyTable().FieldByName(QStringLiteral("KEYNAME")).AsString().trimmed();
      const int typeCode = own.KeyTable().FieldByName(QStringLiteral("TYPECODE")).AsInteger();
      // A key is restored only under a name no live key of its kind has taken meanwhile.
      if (FindLibraryKeyByName(own.KeyTable(), typeCode, name, keyId)) {
        own.KeyTable().CancelUpdates();
        int count = 0;
        ShowInfoMessage(FormatMessageText(5, 8001, 94, {name}, count));
        return false;
      }
      RestoreLibraryKey(own.KeyTable(), own.DataTable(), keyId);
    }
    own.ApplyUpdates();
    return true;
  } catch (const std::exception &e) {
    if (own.IsLibraryConnected()) {
      own.KeyTable().CancelUpdates();
      own.DataTable().CancelUpdates();
    }
    ShowAdviseIssueError(QStringLiteral("TFrm_LibManManager.SetKeyStatus"), QString(), MessageOf(e));
    return false;
  }
}

void TFrm_LibManManager::ButtonDeleteClick() {
  QTreeWidgetItem *row = ChosenRow();
  if (!row || !MoveConnectionToChosenKey())
    return;
  const TL_Data data = RowData(*row);
  if (data.Deleted) {
    if (SetKeyStatus(KeyStatusLive))
      LoadListView();
    return;
  }
  // A trip unit that breakers use stays: deleting it would leave them without their unit.
  if (data.TypeCode == tcProtectionDevice && IsTripUnitSubclass(data.SubClass)) {
    try {
      if (ShowBreakersUsingTripUnit(Library(), Library().KeyTable().FieldByName(QStringLiteral("KEYID")).AsInteger(),
                                    row->text(0), this))
        return;
    } catch (const std::exception &e) {
      ShowAdviseIssueError(QStringLiteral("TFrm_LibManManager.ButtonDeleteClick"), QString(), MessageOf(e));
      return;
    }
  }
  int count = 0;
  const QString question = FormatMessageText(
      5, 8001, 86, {GetMessageText(5, 8020, data.TypeCode) + QStringLiteral(": ") + row->text(0)}, count);
  // The elements of the saved networks that use the key are named first: deleting it leaves
  // them pointing at a key that is gone, and the answer then defaults to No.
  std::vector<TLibraryKeyUse> uses;
  try {
    if (!ProgramSettings.NetworkDB.Text().isEmpty())
      uses = LibraryKeyUses(ProgramSettings.NetworkDB.Text(), ProgramSettings.NetDBPath.Text(),
                            AddTrailingBackslash(LibraryFolder()) + LibraryName(), data.KeyId);
  } catch (const std::exception &e) {
    ShowAdviseIssueError(QStringLiteral("TFrm_LibManManager.ButtonDeleteClick"),
                         QStringLiteral("Error finding the elements that use the library key"), MessageOf(e));
    return;
  }
  const bool confirmed =
      uses.empty() ? ConfirmYesNo(question)
                   : MessageDialog(TMessageKind::Confirmation,
                                   QStringLiteral("The library key \"%1\" is used by these elements of database \"%2\":\n")
                                           .arg(row->text(0), ProgramSettings.NetworkDB.Text()) +
                                       KeyUseLines(uses) +
                                       QStringLiteral("\n\nDeleted, it leaves them without their library data until "
                                                      "another key is chosen for them.\n\n") +
                                       question,
                                   mbYes | mbNo, mbNo) == mbYes;
  if (!confirmed)
    return;
  const int index = Listview1->indexOfTopLevelItem(row);
  QString neighbour;
  if (Listview1->topLevelItemCount() > 1)
    neighbour = Listview1->topLevelItem(index == 0 ? 1 : index - 1)->text(0);
  if (!SetKeyStatus(KeyStatusDeleted))
    return;
  LoadListView();
  miShowDeletedKeys->setVisible(true);
  if (neighbour.isEmpty())
    return;
  for (int i = 0; i < Listview1->topLevelItemCount(); ++i) {
    QTreeWidgetItem *item = Listview1->topLevelItem(i);
    if (item->text(0).compare(neighbour, Qt::CaseInsensitive) == 0) {
      Listview1->clearSelection();
      item->setSelected(true);
      Listview1->setCurrentItem(item);
      Listview1->scrollToItem(item);
      Listview1->setFocus();
      break;
    }
  }
}

void TFrm_LibManManager::ButtonMemoClick() {
  const QTreeWidgetItem *row = ChosenRow();
  if (!row || !MoveConnectionToChosenKey())
    return;
  int count = 0;
  ShowNetMemoForm(FormatMessageText(5, 8001, 87, {row->text(0)}, count), QStringLiteral("KEYMEMO"),
                  Library().KeyTable(), true);
}

void TFrm_LibManManager::ZipButtonClick() {
  TZipDBForm form(this);
  form.SetDatabaseKind(QStringLiteral("Library"));
  form.SetDatabaseFolder(LibraryFolder());
  form.SetDatabaseName(LibraryName());
  form.exec();
}

void TFrm_LibManManager::miShowDeletedKeysClick() {
  SetShowDeletedKeys(!ShowDeletedKeys());
  miShowDeletedKeys->setChecked(ShowDeletedKeys());
  LoadListView();
}

bool TFrm_LibManManager::eventFilter(QObject *watched, QEvent *event) {
  if (watched == Listview1 && event->type() == QEvent::KeyRelease &&
      static_cast<QKeyEvent *>(event)->key() == Qt::Key_Delete && ButtonDelete->isEnabled())
    ButtonDeleteClick();
  return TLibManForm::eventFilter(watched, event);
}

void ShowLibraryKeyManagement(const QString &libraryName, const QString &folder, int typeCode, int subClass) {
  TFrm_LibManManager window(MainAppWindow());
  TFrm_LibManManager::Instance = &window;
  window.SetLibraryPath(AddTrailingBackslash(folder) + libraryName);
  if (window.PrepareWindow(typeCode, subClass))
    window.exec();
  TFrm_LibManManager::Instance = nullptr;
}

void ViewLibraryKeyData(int typeCode, int subClass, TLibDBTables &library) {
  TFrm_LibManManager window(MainAppWindow());
  QString name = library.KeyTable().FieldByName(QStringLiteral("KEYNAME")).AsString();
  int32_t code = 0;
  window.EditLibraryKey(typeCode, subClass, false, library, name, code, TLibraryForm::emView);
}

bool CreateLibraryKey(int typeCode, int subClass, const QString &libraryName, const QString &folder,
                      TLibKeyCreated &key) {
  TLibDBTables library;
  if (!library.OpenLibraryTables(libraryName, folder, true, false, false, false))
    return false;
  TFrm_LibManManager window(MainAppWindow());
  QString name;
  int32_t code = 0;
  if (!window.EditLibraryKey(typeCode, subClass, false, library, name, code, TLibraryForm::emAdd))
    return false;
  key.LibCode = code;
  key.KeyId = TqvLibCode::GetKeyId(code);
  key.KeyVersion = TqvLibCode::GetKeyVersion(code);
  key.KeyName = name;
  return true;
}

void InstallLibraryKeyManagement(TMainAppWin &main) {
  InstallLibraryRecordForms();
  InstallLibraryKeyStaging();
  ManagerSelectedManufacturer() = [] {
    return TFrm_LibManManager::Instance ? TFrm_LibManManager::Instance->GetSelectedManufacturer() : QString();
  };
  main.HandOvers.ShowKeySearch = &ShowKeySearch;
  main.HandOvers.ShowLibraryKeyManagement = [](const QString &name, const QString &folder, int t, int s) {
    ShowLibraryKeyManagement(name, folder, t, s);
  };
  TLibraryKeyCalls calls = LibraryKeyCalls();
  calls.CreateLibraryKey = &CreateLibraryKey;
  calls.ViewLibraryKeyData = &ViewLibraryKeyData;
  calls.AcquireLibraryDataWizard = &AcquireLibraryDataWizard;
  SetLibraryKeyCalls(std::move(calls));
  SetLibraryKeysPrinter(&PrintLibraryKeys);
  SetLibraryPrintPreviewCalls({&CloseLibraryPrintPreview, &ResetLibraryPrintEngine});
  // The "Manage..." buttons of the key dialogs and element forms open this window.
  SetLibraryKeyManagement(&ShowLibraryKeyManagement);
  TLibManCalls &lists = LibManCalls();
  lists.ActiveNetworkLibraries = [&main] {
    TActiveNetworkLibraries libraries;
    if (TShellDiagramWindow *window = main.ActiveWindow(); window && window->Network()) {
      libraries.Active = true;
      libraries.Library1 = window->Network()->LibraryName(1);
      libraries.Library2 = window->Network()->LibraryName(2);
    }
    return libraries;
  };
  main.HandOvers.SelectOrCreateLibrary = [](QString &name, QString &folder) {
    return SelectOrCreateLibrary(name, folder, false);
  };
  lists.SelectOrCreateLibrary = main.HandOvers.SelectOrCreateLibrary;
  lists.CloseNetworkLibraries = [&main] { main.CloseNetworkLibraries(); };
  lists.ReferenceLibrariesFolder = [&main] { return main.GetKavroInfo().LibrariesFolder(); };
  main.HandOvers.ShowCopyLibKeysWizard = &ShowCopyLibKeysWizard;
  main.HandOvers.ShowLibManReporter = &ShowLibManReporter;
  main.HandOvers.ShowConvertDosLibrary = [&main] {
    TConvertDosLibraryCalls calls;
    calls.SelectDosLibrary = &SelectDosLibrary;
    calls.SelectOrCreateLibrary = [](QString &name, QString &folder) { return SelectOrCreateLibrary(name, folder, true); };
    calls.Progress.Begin = [&main](const QString &text, int steps) { main.BeginProgress(text, steps); };
    calls.Progress.Step = [&main] { main.StepProgress(); };
    calls.Progress.End = [&main] { main.EndProgress(); };
    ShowConvertDosLibrary(calls);
  };
  main.HandOvers.ShowNewNetworkWizard = [&main] { ShowNewNetworkWizard(main); };
}
