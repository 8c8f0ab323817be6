/*
 * Edits one network element in a modeless dialog: it opens the working tables, finds or appends
 * the element's row and its graphics row, and writes both back on Accept. Except in view mode the
 * two tables cache their updates, so edits, child rows and chain links stay pending until
 * ApplyCachedUpdates writes them together or CancelCachedUpdates drops them.
 * TableElementDataSearch is a second cursor for lookups that must not move the edited row.
 * SetElementKey has to run before LoadWindow, and OpenLibraries before library keys are looked up.
 * Effects on the diagram are queued with MarkOnceWritten and run only after a successful write.
 * Closing passes through CloseTables, and the caller is notified at most once.
 */
#include "elementforms/ElementMain.h"
#include "elementforms/DocListMultiForm.h"

#include "diagram/ElementKindSet.h"
#include "diagram/NetDiagWin.h"
#include "diagram/PropertyPopups.h"
#include "diagram/ResultsInvalidation.h"
#include "foundation/ElementNameDefaults.h"
#include "components/dataforms/FrmToolbar.h"
#include "elementforms/ShowElementData.h"
#include "engines/common/UnitDictionary.h"
#include "foundation/ConfigTable.h"
#include "foundation/ElementTypes.h"
#include "foundation/FormRoutines.h"
#include "foundation/LibDBTables.h"
#include "foundation/MessageBoxes.h"
#include "foundation/MessageTable.h"
#include "foundation/NetLibrary.h"
#include "foundation/ProgramSettings.h"
#include "foundation/Utils.h"
#include "components/ValidatedEdits.h"
#include "network/UserDefinedFields.h"
#include "network/core/ElementRecords.h"
#include "shell/MainAppWin.h"
#include "libraryforms/LibKeySel.h"
#include "netdb/WorkingSet.h"
#include "netdb/core/NetworkTableSet.h"
#include "network/Network.h"
#include "platform/tables/Database.h"
#include "platform/tables/Field.h"
#include "platform/tables/Query.h"
#include "platform/tables/Table.h"
#include "platform/tables/TableNames.h"
#include "protection/models/charts/MultiPointGraphBox.h"
#include "protection/models/core/WithstandCurve.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDate>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QWindow>
#include <QTextDocument>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>
#include <set>
#include <utility>

namespace {

// A type of its own lets the loading code tell a deliberate stop, raised by Abort, from an
// unexpected error that still needs a message.
KAVRO_EXCEPTION(EElementFormAbort, Exception)

constexpr int ElementNameWidth = 12;

// A null table counts as not being edited, so callers may pass a table that was never opened.
bool TableEditing(const TTable *table) {
  return table && (table->State() == TDataSetState::dsEdit || table->State() == TDataSetState::dsInsert);
}

// The limit itself passes: a value that FloatsEqual takes as equal to NegligibleImpedance is not
// negligible.
bool ImpedanceNotNegligible(double value) {
  return value > NegligibleImpedance || FloatsEqual(value, NegligibleImpedance, 0);
}

// A chain of child rows ends at CHILDTC 0; a link to a missing row, to the row itself or back
// to a row already visited ends it too, since a damaged chain must never be walked for ever.
enum class TChainEnd { End, Missing, Loop };

// Walks the chain from the current row of the table; visit sees every row reached and may
// stop the walk by returning true. The table stands on the last row reached.
TChainEnd WalkElementChain(TTable &table, const std::function<bool(TTable &)> &visit) {
  // Rows are remembered as type and sequence pairs, the same pair the links use. If row 5/1 links
  // to 8/2 and 8/2 links back to 5/1, the second step finds 5/1 in the set and returns Loop with
  // the table still on 8/2.
  std::set<std::pair<int, int>> seen;
  for (;;) {
    const int tc = table.FieldByName(QStringLiteral("TYPECODE")).AsInteger();
    const int seq = table.FieldByName(QStringLiteral("SEQNO")).AsInteger();
    seen.insert({tc, seq});
    // A walk stopped by visit also returns End, so a caller that needs to know why it ended must
    // record that in its own variable, as LinkIntoParentChain does.
    if (visit && visit(table))
      return TChainEnd::End;
    const int childTc = table.FieldByName(QStringLiteral("CHILDTC")).AsInteger();
    const int childSeq = table.FieldByName(QStringLiteral("CHILDSEQ")).AsInteger();
    if (childTc == 0)
      return TChainEnd::End;
    if (seen.count({childTc, childSeq}))
      return TChainEnd::Loop;
    // The bookmark brings the table back to the row holding the broken link after a failed search;
    // RepairElementChain relies on this to edit that very row.
    const qint64 here = table.Bookmark();
    if (!table.FindKey({childTc, childSeq})) {
      table.GotoBookmark(here);
      return TChainEnd::Missing;
    }
  }
}

} // namespace

namespace {

// Holds the one key selector shared by the element forms. While it is empty, ChooseLibraryKey
// falls back to SelectLibraryKeyOfKind.
TElementKeySelector &ElementKeySelectorSlot() {
  static TElementKeySelector selector;
  return selector;
}

} // namespace

void SetElementKeySelector(TElementKeySelector selector) { ElementKeySelectorSlot() = std::move(selector); }

// Returns the shared record itself, so an assignment through the reference sets what the next
// paste reads. The paste steps take a copy of it before they use it.
TElementCopySource &ElementCopySource() {
  static TElementCopySource source;
  return source;
}

EValidationError::EValidationError(const QString &message, QWidget *control, QWidget *tabSheet)
    : Exception(message) {
  // QTabWidget keeps its pages inside an inner stacked widget, so the page's direct parent is not
  // the tab widget and the search has to climb. It stops at the nearest tab widget, and a null
  // tabSheet skips it. The page is shown before the control is focused, since a control on a
  // hidden page cannot take the focus.
  for (QWidget *w = tabSheet ? tabSheet->parentWidget() : nullptr; w; w = w->parentWidget())
    if (auto *pages = qobject_cast<QTabWidget *>(w)) {
      pages->setCurrentWidget(tabSheet);
      break;
    }
  if (control)
    control->setFocus();
}

TElementMainForm::TElementMainForm(TNetDiagWin *owner, TWithstandCurveClass withstandCurveClass)
    : QDialog(nullptr), FOwner(owner) {
  // The form deletes itself once it has closed, so a pointer to it must not be used after close()
  // has been accepted, unless it is a QPointer.
  setAttribute(Qt::WA_DeleteOnClose);
  setModal(false);
  auto *main = new QVBoxLayout(this);
  main->setContentsMargins(0, 0, 0, 0);
  // The layout's minimum size becomes the form's, so the minimum width and height that FitKindPage
  // sets on the scroll area also limit how far the user can shrink the window.
  main->setSizeConstraint(QLayout::SetMinimumSize);

  Panel_Tbar = new QWidget(this);
  Panel_Tbar->setObjectName(QStringLiteral("Panel_Tbar"));
  Panel_Tbar->setMinimumWidth(420);
  main->addWidget(Panel_Tbar);

  Panel_Top = new QWidget(this);
  Panel_Top->setObjectName(QStringLiteral("Panel_Top"));
  auto *top = new QHBoxLayout(Panel_Top);
  GroupBox_ID = new QGroupBox(Panel_Top);
  GroupBox_ID->setObjectName(QStringLiteral("GroupBox_ID"));
  auto *id = new QGridLayout(GroupBox_ID);
  Label_ElementID = new QLabel(GroupBox_ID);
  Label_ElementID->setObjectName(QStringLiteral("Label_ElementID"));
  DBEdit_Id = new TDBEdit(GroupBox_ID);
  DBEdit_Id->setObjectName(QStringLiteral("DBEdit_Id"));
  Label_ElementDescription = new QLabel(GroupBox_ID);
  Label_ElementDescription->setObjectName(QStringLiteral("Label_ElementDescription"));
  DBEdit_Nt = new TDBEdit(GroupBox_ID);
  DBEdit_Nt->setObjectName(QStringLiteral("DBEdit_Nt"));
  id->addWidget(Label_ElementID, 0, 0);
  id->addWidget(DBEdit_Id, 0, 1);
  id->addWidget(Label_ElementDescription, 1, 0);
  id->addWidget(DBEdit_Nt, 1, 1);
  top->addWidget(GroupBox_ID, 1);
  main->addWidget(Panel_Top);

  PageControl1 = new QTabWidget(this);
  PageControl1->setObjectName(QStringLiteral("PageControl1"));
  TabSheet1 = new QWidget;
  TabSheet1->setObjectName(QStringLiteral("TabSheet1"));
  auto *sheet = new QVBoxLayout(TabSheet1);
  ScrollBox1 = new QScrollArea(TabSheet1);
  ScrollBox1->setObjectName(QStringLiteral("ScrollBox1"));
  ScrollBox1->setWidgetResizable(true);
  ScrollBox1->setFrameShape(QFrame::NoFrame);
  auto *content = new QWidget;
  FKindLayout = new QVBoxLayout(content);
  ScrollBox1->setWidget(content);
  sheet->addWidget(ScrollBox1);
  PageControl1->addTab(TabSheet1, QString());
  // Each entry pairs the address of a page member with its object name, so that the loop can
  // create the page and store it in one pass. The captions array is read with the same index and
  // must keep the same order.
  const std::pair<QWidget **, const char *> pages[] = {{&Tab_Withstand, "Tab_Withstand"},
                                                      {&Tab_UserDefinedField, "Tab_UserDefinedField"},
                                                      {&Tab_Appearance, "Tab_Appearance"},
                                                      {&Tab_Documents, "Tab_Documents"}};
  const char *captions[] = {"Circuit Withstand Curve", "User Defined Fields", "Appearance", "Documents"};
  for (int i = 0; i < 4; ++i) {
    *pages[i].first = new QWidget;
    (*pages[i].first)->setObjectName(QLatin1String(pages[i].second));
    PageControl1->addTab(*pages[i].first, QLatin1String(captions[i]));
  }
  main->addWidget(PageControl1);
  // The keys' documents are listed as the keys stand whenever the page is shown.
  connect(PageControl1, &QTabWidget::currentChanged, this, [this] {
    // The document list is created in LoadWindow, while the notebook can change pages before that,
    // hence the null test.
    if (FDocList && PageControl1->currentWidget() == Tab_Documents)
      FDocList->RefreshKeyTabs();
  });
  // The withstand page starts hidden; CreateWithstandCurve shows it for the kinds that have a
  // curve.
  PageControl1->setTabVisible(PageControl1->indexOf(Tab_Withstand), false);
  Pan_WithstandGraph = new QWidget(Tab_Withstand);
  Pan_WithstandGraph->setObjectName(QStringLiteral("Pan_WithstandGraph"));
  Pan_WithstandGraph->setMinimumSize(400, 260);
  (new QVBoxLayout(Tab_Withstand))->addWidget(Pan_WithstandGraph);

  auto *udfPage = new QVBoxLayout(Tab_UserDefinedField);
  SBox_UserDefinedField = new QScrollArea(Tab_UserDefinedField);
  SBox_UserDefinedField->setObjectName(QStringLiteral("SBox_UserDefinedField"));
  FUdfContent = new QWidget;
  FUdfContent->setMinimumSize(400, 260);
  // The page's content takes the page's width, and scrolls only where it needs more.
  SBox_UserDefinedField->setWidgetResizable(true);
  SBox_UserDefinedField->setWidget(FUdfContent);
  udfPage->addWidget(SBox_UserDefinedField);
  // The content widget has no layout, so these labels are placed by position.
  // BuildUserDefinedFieldsPage moves them again once the wrapped height of the first one is known.
  const auto udfLabel = [this](const char *name, const char *text, int top) {
    auto *label = new QLabel(QLatin1String(text), FUdfContent);
    label->setObjectName(QLatin1String(name));
    label->move(8, top);
    return label;
  };
  Lab_udf1 = udfLabel("Lab_udf1",
                      "KAVRO enables 10 user-defined fields to be setup for each type of element. Those fields are "
                      "configured using the facilities available in the User Defined Fields page in the Network "
                      "Properties window.",
                      8);
  Lab_udf1->setWordWrap(true);
  Lab_udf1->setStyleSheet(QStringLiteral("color: maroon"));
  Lab_udf2 = udfLabel("Lab_udf2", "No user defined fields have been setup for this type of element.", 80);
  QFont bold = Lab_udf2->font();
  bold.setBold(true);
  Lab_udf2->setFont(bold);
  Lab_udf3 = udfLabel("Lab_udf3", "If you wish, you can define fields", 110);
  Lab_udf4 = udfLabel("Lab_udf4", "here", 110);
  Lab_udf4->setStyleSheet(QStringLiteral("color: blue; text-decoration: underline"));
  Lab_udf4->setCursor(Qt::PointingHandCursor);
  Lab_udf4->move(Lab_udf3->x() + Lab_udf3->sizeHint().width() + 4, 110);
  // A QLabel has no clicked signal, so eventFilter turns a mouse release on this label into
  // Lab_udf4Click.
  Lab_udf4->installEventFilter(this);
  Lab_udf5 = udfLabel("Lab_udf5", " or you can...", 110);
  Lab_udf5->move(Lab_udf4->x() + Lab_udf4->sizeHint().width(), 110);
  Chk_HideUserDefinedFieldPage = new QCheckBox(
      QStringLiteral("hide this page when no user-defined fields exist for an element."), FUdfContent);
  Chk_HideUserDefinedFieldPage->setObjectName(QStringLiteral("Chk_HideUserDefinedFieldPage"));
  Chk_HideUserDefinedFieldPage->move(8, 140);
  connect(Chk_HideUserDefinedFieldPage, &QCheckBox::clicked, this,
          &TElementMainForm::Chk_HideUserDefinedFieldPageClick);

  auto *appearancePage = new QVBoxLayout(Tab_Appearance);
  Gb_Appearance = new QGroupBox(QStringLiteral("Show these on the Single Line Diagram..."), Tab_Appearance);
  Gb_Appearance->setObjectName(QStringLiteral("Gb_Appearance"));
  auto *appearance = new QVBoxLayout(Gb_Appearance);
  Chk_ShowResults = new QCheckBox(QStringLiteral("Results / Data"), Gb_Appearance);
  Chk_ShowResults->setObjectName(QStringLiteral("Chk_ShowResults"));
  Chk_ShowDocumentMarker = new QCheckBox(QStringLiteral("Document Marker"), Gb_Appearance);
  Chk_ShowDocumentMarker->setObjectName(QStringLiteral("Chk_ShowDocumentMarker"));
  for (QCheckBox *box : {Chk_ShowResults, Chk_ShowDocumentMarker}) {
    appearance->addWidget(box);
    // The clicked signal comes from the user's action and not from setChecked, so loading the
    // boxes does not count as an edit.
    connect(box, &QCheckBox::clicked, this, [this] { SetDataChanged(true); });
  }
  appearancePage->addWidget(Gb_Appearance);
  appearancePage->addStretch(1);

  Panel_Button = new QWidget(this);
  Panel_Button->setObjectName(QStringLiteral("Panel_Button"));
  auto *buttons = new QHBoxLayout(Panel_Button);
  buttons->setContentsMargins(0, 4, 6, 4);
  buttons->setSpacing(4);
  buttons->addStretch(1);
  Button_Accept = new QPushButton(Panel_Button);
  Button_Accept->setObjectName(QStringLiteral("Button_Accept"));
  Button_Cancel = new QPushButton(Panel_Button);
  Button_Cancel->setObjectName(QStringLiteral("Button_Cancel"));
  Button_Finish = new QPushButton(Panel_Button);
  Button_Finish->setObjectName(QStringLiteral("Button_Finish"));
  for (QPushButton *b : {Button_Accept, Button_Cancel, Button_Finish}) {
    // Without this, Return pressed in an edit field could press one of these buttons, as QDialog
    // makes its push buttons auto-default.
    b->setAutoDefault(false);
    buttons->addWidget(b);
  }
  main->addWidget(Panel_Button);

  connect(Button_Accept, &QPushButton::clicked, this, &TElementMainForm::Button_AcceptClick);
  connect(Button_Cancel, &QPushButton::clicked, this, [this] { Button_CancelClick(); });
  connect(Button_Finish, &QPushButton::clicked, this, &TElementMainForm::Button_FinishClick);

  DBEdit_Id->SetDataSource(&DataSource1);
  DBEdit_Id->SetDataField(QStringLiteral("ELEMENT_NAME"));
  DBEdit_Nt->SetDataSource(&DataSource1);
  DBEdit_Nt->SetDataField(QStringLiteral("DESCRIPTION"));
  DataSource1.OnDataChange = [this] { SetDataChanged(true); };
  connect(DBEdit_Id, &QLineEdit::textChanged, this, &TElementMainForm::DBEdit_IdChange);
  Tim_ShowLibKeySelForm = new QTimer(this);
  Tim_ShowLibKeySelForm->setObjectName(QStringLiteral("Tim_ShowLibKeySelForm"));
  Tim_ShowLibKeySelForm->setSingleShot(true);
  Tim_ShowLibKeySelForm->setInterval(150);
  // The handler is taken out of the member before it runs, so a handler that calls
  // ShowLibKeySelFormLater again does not have its new request wiped afterwards.
  connect(Tim_ShowLibKeySelForm, &QTimer::timeout, this, [this] {
    if (const auto handler = std::exchange(FKeySelectionHandler, {}))
      handler();
  });
  // The curve comes last because it needs the graph panel and the notebook page created above.
  CreateWithstandCurve(withstandCurveClass);
}

TElementMainForm::~TElementMainForm() {
  // The edits are child widgets, which the QWidget base destroys after this class's members are
  // gone. Detaching them here keeps them from reaching the DataSource1 member once it no longer
  // exists.
  DBEdit_Id->SetDataSource(nullptr);
  DBEdit_Nt->SetDataSource(nullptr);
  // The graph goes with the page after the characteristic, which it must not draw meanwhile.
  if (FWithstandGraph)
    FWithstandGraph->DetachCurve(FWithstandCurve.get());
  // closeEvent has normally done this already; a form destroyed without being closed would
  // otherwise leave other windows disabled.
  ReleaseOtherForms();
}

// A null class leaves both the curve and the graph unset and the page hidden, which is why
// DBEdit_IdChange, StoreAppearance and FormShow test the curve before using it. The form keeps the
// curve, and the graph holds only a plain pointer to it.
void TElementMainForm::CreateWithstandCurve(TWithstandCurveClass curveClass) {
  if (!curveClass)
    return;
  FWithstandCurve = curveClass();
  FWithstandGraph = new TMultiPointGraphBox(Pan_WithstandGraph);
  FWithstandGraph->setObjectName(QStringLiteral("WithstandGraph"));
  FWithstandGraph->AttachCurve(FWithstandCurve.get());
  PageControl1->setTabVisible(PageControl1->indexOf(Tab_Withstand), true);
}

// Only stores the values. LoadWindow uses the network and state numbers to name the working
// tables, the type and sequence numbers to find the row, and the mode to choose between locating
// and appending, so this call must come first.
void TElementMainForm::SetElementKey(int popupSlot, int netId, int stateId, int typecode, int subtype, int seqNo,
                                     uint8_t mode, const TElementPlacement &placement) {
  FPopupSlot = popupSlot;
  FNetId = netId;
  FStateId = stateId;
  FTypecode = typecode;
  FSubtype = subtype;
  FSeqNo = seqNo;
  FEditMode = mode;
  FPlacement = placement;
}

// The notification runs at most once, on closing, and not at all in view mode. userData is handed
// back to it as given.
void TElementMainForm::SetCloseNotification(void *userData, TElementCloseNotification notification) {
  FUserData = userData;
  FNotification = std::move(notification);
}

// Does not return. The code picks LoadWindow's message: 0 and 1 each have a text of their own,
// while 2 stays silent because the step that stopped has already told the user.
void TElementMainForm::Abort(int code) {
  FAbortCode = code;
  throw EElementFormAbort(QStringLiteral("Element form loading aborted"));
}

// --- Loading ---

bool TElementMainForm::LoadKindData(const std::function<void()> &steps) {
  // Runs a kind's own loading steps under the same rules as LoadWindow: a step may call Abort or
  // let an exception out, and both end as false instead of escaping into the event loop.
  try {
    steps();
    return true;
  } catch (const EElementFormAbort &) {
    // The step that stopped the loading has said why.
    return false;
  } catch (const std::exception &e) {
    ShowMessageTextExtra(5, 8001, 54, QString(), QString(), MessageOf(e));
    return false;
  }
}

TTable &TElementMainForm::EditElementRow() {
  // A row just appended is already in insert state and must stay so; only a row being browsed is
  // switched to editing. Callers can therefore set fields on the result whatever the mode, except
  // in view mode, where the table is read-only.
  if (TableElementData->State() == TDataSetState::dsBrowse)
    TableElementData->Edit();
  return *TableElementData;
}

// The steps depend on their order. The tables open before rows are sought, ReadNetworkRow supplies
// the library names that a paste compares, and the tool bar, document list and data source come
// only once the tables stand on the element's rows. On failure the result is false and the tables
// may still be open; closing the form closes them.
bool TElementMainForm::LoadWindow() {
  try {
    PlaceOnOwnerScreen();
    FSourceDeleted = false;
    FDataChanged = false;
    FAbortCode = 0;
    InitLibraryKeyPanel(QString());
    setWindowTitle(ElementTypeName(FTypecode, FSubtype) + QStringLiteral(" in network: ") + FOwner->NetworkName() +
                   QStringLiteral(", data state: ") + FOwner->DataStateName());
    DBEdit_Id->setReadOnly(FEditMode == ModeView);
    DBEdit_Nt->setReadOnly(FEditMode == ModeView);
    Button_Accept->setText(GetMessageText(5, 8001, 20));
    Button_Cancel->setText(GetMessageText(5, 8001, 21));
    Button_Finish->setText(GetMessageText(5, 8001, 22));
    LoadTables();
    Label_ElementID->setText(GetMessageText(5, 8001, 0));
    Label_ElementDescription->setText(GetMessageText(5, 8001, 1));
    ReadNetworkRow();
    LoadRowsByMode();
    BuildUserDefinedFieldsPage();
    FToolbar = new TFrm_Toolbar(
        Panel_Tbar, [this] { PrintReport(2); }, [this] { PrintReport(1); }, [this] { PrintReport(0); });
    // LoadRowsByMode set the button state before the tool bar existed. Repeating the same state
    // now carries it to the tool bar's print buttons.
    SetDataChanged(Button_Accept->isEnabled());
    FDocList = new TFrm_DocListMulti(*this, Tab_Documents, FEditMode == ModeView, *Tbl_GR, *TableElementData);
    // Attached only after the row has been found or appended, so the bound edits start on the
    // element's row and not on whichever row the table opened at.
    DataSource1.SetDataSet(TableElementData.get());
    if (TNetwork *network = FOwner->Network(); network && network->DrawRecords)
      FDrawRec = network->DrawRecords->FindElement(FTypecode, FSeqNo);
    FHeaderRec = FOwner->Headers().FindElement(FTypecode, FSeqNo);
    ShowAppearance();
    ShowUserDefinedFieldValues();
    // The call above loads the field collection from the row, so the snapshot must follow it;
    // taken earlier it would record values that were not yet loaded.
    SnapshotUserDefinedFields();
    return true;
  } catch (const EElementFormAbort &) {
    switch (FAbortCode) {
    case 0:
      BeepAndShowMessage(5, 8001, 55);
      break;
    case 1:
      BeepAndShowMessage(5, 8001, 56);
      break;
    case 2:
      break;
    default:
      ShowErrorMessage(QStringLiteral("Unrecognised abort code in ElementMain.FormShow"));
    }
  } catch (const std::exception &e) {
    ShowMessageTextExtra(5, 8001, 54, QString(), QString(), QStringLiteral("TElementMainForm.LoadWindow: ") + MessageOf(e));
  }
  return false;
}

// Centres the form on its diagram window and then pushes it inside the screen. Right is corrected
// before left and bottom before top, so a form larger than the screen keeps its top left corner
// visible. On a screen from 0 to 1919, a form 2000 wide is first moved to a left edge of -80 and
// then back to 0.
void TElementMainForm::PlaceOnOwnerScreen() {
  adjustSize();
  QRect frame(QPoint(), size());
  frame.moveCenter(FOwner->frameGeometry().center());
  const QScreen *screen = FOwner->screen();
  if (!screen)
    return;
  const QRect area = screen->availableGeometry();
  if (frame.right() > area.right())
    frame.moveRight(area.right());
  if (frame.left() < area.left())
    frame.moveLeft(area.left());
  if (frame.bottom() > area.bottom())
    frame.moveBottom(area.bottom());
  if (frame.top() < area.top())
    frame.moveTop(area.top());
  move(frame.topLeft());
}

void TElementMainForm::LoadTables() {
  TableElementData = std::make_unique<TTable>(WorkingDBAlias, WorkingTableName(TNetworkTableKind::ED, FNetId, FStateId));
  TableElementData->SetIndexName(QStringLiteral("TCIndex"));
  TableElementData->SetReadOnly(FEditMode == ModeView);
  // Cached updates let Cancel drop the changes without touching the working tables. View mode
  // needs none, as its tables are read-only.
  TableElementData->SetCachedUpdates(FEditMode != ModeView);
  TableElementData->Open();
  // This second cursor stands on the same table with the same index, so lookups can move it freely
  // while TableElementData stays on the edited row.
  OpenSearchTable(TableElementData->TableName());
  Tbl_GR = std::make_unique<TTable>(WorkingDBAlias, WorkingTableName(TNetworkTableKind::GR, FNetId));
  Tbl_GR->SetReadOnly(FEditMode == ModeView);
  Tbl_GR->SetCachedUpdates(FEditMode != ModeView);
  Tbl_GR->Open();
}

// Replaces the previous search table, so a reference taken from the old one is dead after this
// call. A paste uses this to aim the cursor at the source's table and then back at its own.
void TElementMainForm::OpenSearchTable(const QString &tableName) {
  TableElementDataSearch = std::make_unique<TTable>(WorkingDBAlias, tableName);
  TableElementDataSearch->SetIndexName(QStringLiteral("TCIndex"));
  TableElementDataSearch->Open();
}

void TElementMainForm::ReadNetworkRow() {
  TTable network(WorkingDBAlias, WorkingTableName(TNetworkTableKind::NT, FNetId));
  network.SetReadOnly(true);
  network.Open();
  const TLibraryNames libraries(FNetId);
  FLibrary1 = libraries.GetFullName(1);
  // An empty name means there is no second library; OpenLibraries and TransferLibraryKey both test
  // for that.
  FLibrary2 = libraries.Count() > 1 ? libraries.GetFullName(2) : QString();
  // The base power and frequency used by the impedance checks come from this row. Without it the
  // form cannot work, so loading stops with code 0.
  if (!network.Locate(QStringLiteral("NETID;STATEID;RECTYPE"), {FNetId, FStateId, 2}))
    Abort(0);
  FBaseMVA = DataStateBaseOr(network.FieldByName(QStringLiteral("BASE")).AsFloat(), DefaultBaseMVA);
  FFrequency = DataStateBaseOr(network.FieldByName(QStringLiteral("FREQ")).AsFloat(), DefaultFrequency);
}

void TElementMainForm::LoadRowsByMode() {
  switch (FEditMode) {
  case ModeView:
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    Button_Cancel->hide();
    Button_Accept->hide();
    LocateOwnRows();
    break;
  case ModeNew:
    // InitNewRecord must write the key fields before the defaults are applied, because the row is
    // otherwise blank. The graphics row is appended alongside, so that both are written by the
    // same Accept.
    TableElementData->Append();
    InitNewRecord(*TableElementData, FTypecode, FSeqNo);
    ApplyElementDefaults(*TableElementData, FTypecode, FSubtype, FSeqNo);
    AppendGraphicsRecord();
    SetDataChanged(true);
    break;
  case ModePaste:
    TableElementData->Append();
    InitNewRecord(*TableElementData, FTypecode, FSeqNo);
    // The order matters: the name is made from the one copied here, and the documents go into the
    // graphics row that AppendGraphicsRecord has just left in insert state.
    CopySourceRecord();
    MakeUniqueName();
    AppendGraphicsRecord();
    CopySourceDocuments();
    SetDataChanged(true);
    break;
  default:
    LocateOwnRows();
  }
}

// Both the element's row and its graphics row must exist; if either is missing, loading stops with
// code 1. The form then opens as unchanged, with Finish enabled.
void TElementMainForm::LocateOwnRows() {
  if (!TableElementData->FindKey({FTypecode, FSeqNo, 0, 0}))
    Abort(1);
  RepairElementChain();
  if (!Tbl_GR->Locate(QStringLiteral("NETID;TYPECODE;SEQNO"), {FNetId, FTypecode, FSeqNo}))
    Abort(1);
  SetDataChanged(false);
}

// Fills the identity of a freshly appended row, which must be in insert state. Library key 1 is
// set to its three "no key" values: an empty name, library 0 and code 0. The type and sequence
// number are parameters, so the row need not be the form's own element.
void TElementMainForm::InitNewRecord(TTable &row, int typecode, int seqNo) {
  const QDate today = QDate::currentDate();
  row.FieldByName(QStringLiteral("NETID")).SetAsInteger(FNetId);
  row.FieldByName(QStringLiteral("STATEID")).SetAsInteger(FStateId);
  row.FieldByName(QStringLiteral("TYPECODE")).SetAsInteger(typecode);
  row.FieldByName(QStringLiteral("SEQNO")).SetAsInteger(seqNo);
  row.FieldByName(QStringLiteral("PHASE")).SetAsInteger(0);
  row.FieldByName(QStringLiteral("RECTYPE")).SetAsInteger(0);
  row.FieldByName(QStringLiteral("VERSION")).SetAsFloat(ConfigVersion);
  row.FieldByName(QStringLiteral("CHANGE_ID")).SetAsString(CurrentUserId());
  row.FieldByName(QStringLiteral("STARTDATE")).SetAsDate(today);
  row.FieldByName(QStringLiteral("RECDATE")).SetAsDate(today);
  row.FieldByName(QStringLiteral("LIBKEY1")).SetAsString(QString());
  row.FieldByName(QStringLiteral("KEY1LIB")).SetAsInteger(0);
  row.FieldByName(QStringLiteral("KEY1CODE")).SetAsInteger(0);
}

// Leaves the new row current and unposted: CopySourceDocuments may still add to it, and
// PostRecords posts it. No STATEID is written, since this table is opened by network number alone.
void TElementMainForm::AppendGraphicsRecord() {
  const QDate today = QDate::currentDate();
  Tbl_GR->Append();
  Tbl_GR->FieldByName(QStringLiteral("NETID")).SetAsInteger(FNetId);
  Tbl_GR->FieldByName(QStringLiteral("TYPECODE")).SetAsInteger(FTypecode);
  Tbl_GR->FieldByName(QStringLiteral("SEQNO")).SetAsInteger(FSeqNo);
  Tbl_GR->FieldByName(QStringLiteral("PHASE")).SetAsInteger(0);
  Tbl_GR->FieldByName(QStringLiteral("RECTYPE")).SetAsInteger(0);
  Tbl_GR->FieldByName(QStringLiteral("VERSION")).SetAsFloat(ConfigVersion);
  Tbl_GR->FieldByName(QStringLiteral("CHANGE_ID")).SetAsString(CurrentUserId());
  Tbl_GR->FieldByName(QStringLiteral("STARTDATE")).SetAsDate(today);
  Tbl_GR->FieldByName(QStringLiteral("RECDATE")).SetAsDate(today);
}

void TElementMainForm::ApplyElementDefaults(TTable &row, int typecode, int subtype, int seqNo) {
  if (TTable *defaults = LocateElementDefaults(typecode, subtype); defaults && CopyDefaultValues(*defaults, row))
    MakeUniqueName();
  // The pointer returned by LocateElementDefaults belongs to this table and is no longer valid
  // after the reset.
  ElementDefaultsTable.reset();
}

// Gives the defaults row for a type and subtype, or null. A missing or unreadable table is
// reported to the user, while a table that merely lacks the row returns null in silence. The
// result stays owned by ElementDefaultsTable and lasts until the next call or reset.
TTable *TElementMainForm::LocateElementDefaults(int typecode, int subtype) {
  ElementDefaultsTable.reset();
  const QString folder = AddTrailingBackslash(GetConfigurationFolder());
  if (!QFileInfo::exists(folder + QLatin1String(ElementDefaultsTableName))) {
    BeepAndShowMessage(5, 8001, 50);
    return nullptr;
  }
  try {
    ElementDefaultsTable = std::make_unique<TTable>(TDatabase(folder), QLatin1String(ElementDefaultsTableName));
    ElementDefaultsTable->SetReadOnly(true);
    ElementDefaultsTable->Open();
  } catch (const std::exception &e) {
    ElementDefaultsTable.reset();
    ShowMessageTextExtra(5, 8001, 50, QString(), QString(), MessageOf(e));
    return nullptr;
  }
  if (!ElementDefaultsTable->Locate(QStringLiteral("TYPECODE;SEQNO"), {typecode, GetDefaultsSeqNo(typecode, subtype)}))
    return nullptr;
  return ElementDefaultsTable.get();
}

// Needs the document list that LoadWindow creates, so a derived form may call this only after the
// common loading has succeeded.
void TElementMainForm::AddDocTable(TDocTable table, int typecode, const QString &caption) {
  FDocList->AddDocTable(std::move(table), typecode, caption);
}

// Copies ten real and eight integer columns by position, counted from the first column of each
// group. If REALVAL1 is at index 20 in the source, columns 20 to 29 are copied to 20 to 29 of the
// target, so both tables must have these groups at the same positions. An error partway leaves the
// columns copied so far in the target.
bool TElementMainForm::CopyDefaultValues(TDataSet &source, TTable &target) {
  try {
    for (const auto &[first, count] : {std::pair{"REALVAL1", 10}, {"INTVAL1", 8}}) {
      const TField *start = source.FindField(QLatin1String(first));
      // A group that starts at index 0 is refused just like a missing column.
      if (!start || start->Index() == 0) {
        BeepAndShowMessage(5, 8001, 52);
        return false;
      }
      for (int i = start->Index(); i < start->Index() + count; ++i)
        target.Fields(i).SetValue(source.Fields(i).Value());
    }
    return true;
  } catch (const std::exception &e) {
    ShowMessageTextExtra(5, 8001, 53, QString(), QString(), MessageOf(e));
    return false;
  }
}

void TElementMainForm::MakeUniqueName() {
  // The copy of a deleted source keeps the name it was given by CopySourceRecord.
  if (FSourceDeleted)
    return;
  TField &nameField = TableElementData->FieldByName(QStringLiteral("ELEMENT_NAME"));
  const QString copied = nameField.AsString();
  QString name;
  // A paste may build on the source's name: FEEDER-NORTH pasted as number 7 gives FEEDER-N-007,
  // eight characters plus a dash and three digits. Otherwise the kind's default name gets the
  // number in four digits, such as 0007.
  if (FEditMode == ModePaste && ProgramSettings.UseSourceNamesForCopy && !copied.trimmed().isEmpty())
    name = copied.left(8) + QLatin1Char('-') + QStringLiteral("%1").arg(FSeqNo, 3, 10, QLatin1Char('0'));
  else
    name = GetDefaultElementName(FTypecode, FSubtype) + QStringLiteral("%1").arg(FSeqNo, 4, 10, QLatin1Char('0'));
  TQuery query(TableElementData->Database());
  // Names of rows with RECTYPE -1 are left out of the query, so a deleted element's name can be
  // used again.
  query.SetSQL(QStringList{QStringLiteral("SELECT ELEMENT_NAME FROM ") +
                               SqlIdentifier(TableElementData->TableName()),
                           QStringLiteral("WHERE (TYPECODE=:TypeCode)"), QStringLiteral("  AND (RECTYPE<>-1)")});
  query.ParamByName(QStringLiteral("TypeCode")).SetAsInteger(FTypecode);
  query.Open();
  QSet<QString> used;
  for (query.First(); !query.Eof(); query.Next())
    used.insert(query.Fields(0).AsString());
  // A counter rather than one fixed mark, so that every clash gets a name of its own.
  const QString stem = name.left(ElementNameWidth);
  // The stem is cut to the twelve characters allowed: FEEDER-N-1234, made from a four-digit
  // number, becomes FEEDER-N-123.
  name = stem;
  for (int n = 1; used.contains(name); ++n) {
    const QString suffix = QLatin1Char('-') + QString::number(n);
    // The stem gives way to the suffix so that the length stays within twelve. If FEEDER-N-007 is
    // taken, the first try is FEEDER-N-0-1 and the tenth FEEDER-N--10. The comparison is
    // case-sensitive.
    name = stem.left(ElementNameWidth - suffix.size()) + suffix;
  }
  nameField.SetAsString(name);
}

void TElementMainForm::CopySourceRecord() {
  // Taken by value, so the paste works with one source from start to end even if the shared record
  // is set again.
  const TElementCopySource source = ElementCopySource();
  try {
    // The search cursor is borrowed for the source's table, which may belong to another network or
    // state, and is returned to this element's table at the end.
    OpenSearchTable(WorkingTableName(TNetworkTableKind::ED, source.NetId, source.StateId));
    TTable &from = *TableElementDataSearch;
    if (!from.FindKey({source.Typecode, source.SeqNo})) {
      BeepAndShowMessage(5, 8001, 58);
      Abort(2);
    }
    TTable &row = *TableElementData;
    for (const char *name : {"ELEMENT_NAME", "DESCRIPTION", "MEMO", "TEXTVAL1", "TEXTVAL2"})
      row.FieldByName(QLatin1String(name)).SetValue(from.FieldByName(QLatin1String(name)).Value());
    // Remembered for MakeUniqueName, which runs after this method and then leaves the name alone.
    FSourceDeleted = from.FieldByName(QStringLiteral("RECTYPE")).AsInteger() == -1;
    bool copyExtra = true;
    // A protection device takes its subtype from the source row, and only subtypes 11 to 15 and 40
    // bring their extra data along: 12 copies it, 20 does not. For other element types it is
    // copied as a matter of course.
    if (FTypecode == tcProtectionDevice) {
      FSubtype = from.FieldByName(QStringLiteral("INTVAL1")).AsInteger();
      copyExtra = (FSubtype >= 11 && FSubtype <= 15) || FSubtype == 40;
    }
    if (copyExtra)
      row.FieldByName(QStringLiteral("EXTRADATA")).SetAsBytes(from.FieldByName(QStringLiteral("EXTRADATA")).AsBytes());
    if (!CopyDefaultValues(from, row))
      Abort(2);
    row.FieldByName(QStringLiteral("RECDATE")).SetAsDate(QDate::currentDate());
    row.FieldByName(QStringLiteral("CONTROL")).SetAsInteger(1);
    // Must come before the search table is reopened, because from refers to the table that the
    // reopening destroys.
    TransferLibraryKeys(from, row, source.NetId);
    OpenSearchTable(TableElementData->TableName());
  } catch (const EElementFormAbort &) {
    // Passed on unchanged, since the message has already been shown; the handler below would add a
    // second one.
    throw;
  } catch (const std::exception &e) {
    QApplication::beep();
    ShowMessageTextExtra(5, 8001, 59, QString(), QString(), MessageOf(e));
    Abort(2);
  }
}

// Copies the list of documents from the source's graphics row into the new one. The new row must
// already be in insert state. A missing source row throws, which LoadWindow reports as a failed
// load.
void TElementMainForm::CopySourceDocuments() {
  const TElementCopySource source = ElementCopySource();
  TTable graphics(WorkingDBAlias, WorkingTableName(TNetworkTableKind::GR, source.NetId));
  graphics.SetReadOnly(true);
  graphics.Open();
  if (!graphics.Locate(QStringLiteral("NETID;TYPECODE;SEQNO"), {source.NetId, source.Typecode, source.SeqNo}))
    throw Exception(QStringLiteral("CopyClipboardGraphicsData: unable to locate source."));
  Tbl_GR->FieldByName(QStringLiteral("DocList")).SetAsBytes(graphics.FieldByName(QStringLiteral("DocList")).AsBytes());
}

// --- The element chain ---

void TElementMainForm::RepairElementChain() {
  // Walks through the search cursor, which does not cache its updates, so a repair is written at
  // once and Cancel does not take it back.
  TTable &chain = *TableElementDataSearch;
  if (!chain.FindKey({FTypecode, FSeqNo}))
    return;
  if (WalkElementChain(chain, {}) == TChainEnd::End)
    return;
  // The walk has left the cursor on the last row that could be reached, and cutting the link there
  // ends the chain. In a chain A, B, missing C, it is B's link that is cleared, and rows that hung
  // behind C are no longer reached.
  chain.Edit();
  chain.FieldByName(QStringLiteral("CHILDTC")).SetAsInteger(0);
  chain.FieldByName(QStringLiteral("CHILDSEQ")).SetAsInteger(0);
  chain.Post();
  // The edited cursor may still hold the row as it was before the repair, so it has to read it
  // again.
  TableElementData->Refresh();
  ShowInfoMessage(QStringLiteral("An error has been found in the element chain and corrected. This may result in the "
                                 "loss of element connectivity."));
  FOwner->SetChangeFlag(FOwner->ChangeFlags() | 1);
}

bool TElementMainForm::AppendChild(TTable &child) {
  try {
    // The links are written through the element table's own cursor, so that they join its
    // cached updates: a second cursor could not write the file while those are pending.
    TTable &chain = *TableElementData;
    const int childTc = child.FieldByName(QStringLiteral("TYPECODE")).AsInteger();
    const int childSeq = child.FieldByName(QStringLiteral("SEQNO")).AsInteger();
    child.FieldByName(QStringLiteral("CONTROL")).SetAsInteger(1);
    // The child has to be posted before it is linked, or the chain would point at a row that is
    // not there yet.
    if (TableEditing(&child))
      child.Post();
    const qint64 here = chain.Bookmark();
    bool found = false;
    // After the first child the end of the chain is known, so the next one is hung on the last
    // child directly. With element 5/1 and new children 8/2 and 8/3, the first call walks from 5/1
    // and links 8/2; the second looks up 8/2 and links 8/3.
    if (FChildAppended)
      found = chain.FindKey({FLastChildTypecode, FLastChildSeqNo});
    else if (chain.FindKey({FTypecode, FSeqNo})) {
      WalkElementChain(chain, {});
      found = true;
    }
    if (!found)
      throw Exception(QStringLiteral("The end of the element chain was not found."));
    chain.Edit();
    chain.FieldByName(QStringLiteral("CHILDTC")).SetAsInteger(childTc);
    chain.FieldByName(QStringLiteral("CHILDSEQ")).SetAsInteger(childSeq);
    chain.FieldByName(QStringLiteral("CONTROL")).SetAsInteger(1);
    chain.Post();
    // Back to the row the cursor stood on, since the bound edits follow this same table.
    chain.GotoBookmark(here);
    FChildAppended = true;
    FLastChildTypecode = childTc;
    FLastChildSeqNo = childSeq;
    return true;
  } catch (const std::exception &e) {
    ShowAdviseIssueError(QStringLiteral("TElementMainForm.AppendChild"), QString(), MessageOf(e));
    return false;
  }
}

// Lets a kind write its child rows through the element table's cursor and then links the new ones.
// The callback lists in newRows the rows that need a link and may leave the cursor anywhere,
// because the position is restored after it.
void TElementMainForm::WriteChildRows(
    const std::function<void(TTable &table, std::vector<std::pair<int, int>> &newRows)> &write) {
  TTable &table = *TableElementData;
  // If applying the updates failed, the children are still pending and a second Accept must not
  // write them again. Once the updates have been cancelled nothing is pending, so they are written
  // afresh.
  if (FChildrenWritten && table.UpdatesPending())
    return;
  // The element's own row is posted first because the callback moves the cursor, which must not
  // happen in the middle of an edit.
  if (table.State() != TDataSetState::dsBrowse) {
    table.FieldByName(QStringLiteral("RECDATE")).SetAsDate(QDate::currentDate());
    table.FieldByName(QStringLiteral("CONTROL")).SetAsInteger(1);
    table.Post();
  }
  const qint64 here = table.Bookmark();
  std::vector<std::pair<int, int>> newRows;
  write(table, newRows);
  table.GotoBookmark(here);
  LinkChildRows(newRows);
  table.GotoBookmark(here);
  FChildrenWritten = true;
}

// Hangs the given rows, in their order, on the end of the element's chain. A chain that is broken
// or loops is refused with an exception, as its true end is unknown. With a chain 5/1, 8/2 and the
// rows 8/2 and 8/3, the first is skipped and 8/3 is linked behind 8/2.
void TElementMainForm::LinkChildRows(const std::vector<std::pair<int, int>> &rows) {
  TTable &chain = *TableElementData;
  if (!chain.FindKey({FTypecode, FSeqNo}))
    throw Exception(QStringLiteral("The element's own row was not found."));
  std::set<std::pair<int, int>> linked;
  // The visitor returns false for each row, so the walk goes to the end and leaves the cursor on
  // the last row, where the loop below adds its first link.
  const TChainEnd end = WalkElementChain(chain, [&linked](TTable &row) {
    linked.insert({row.FieldByName(QStringLiteral("TYPECODE")).AsInteger(),
                   row.FieldByName(QStringLiteral("SEQNO")).AsInteger()});
    return false;
  });
  if (end != TChainEnd::End)
    throw Exception(QStringLiteral("The end of the element chain was not found."));
  for (const auto &[typecode, seqNo] : rows) {
    if (linked.count({typecode, seqNo}))
      continue;
    chain.Edit();
    chain.FieldByName(QStringLiteral("CHILDTC")).SetAsInteger(typecode);
    chain.FieldByName(QStringLiteral("CHILDSEQ")).SetAsInteger(seqNo);
    chain.FieldByName(QStringLiteral("CONTROL")).SetAsInteger(1);
    chain.Post();
    // Moving to the row just linked makes it the new end of the chain, so the next link is written
    // there.
    if (!chain.FindKey({typecode, seqNo}))
      throw Exception(QStringLiteral("The row %1 %2 to link was not found.").arg(typecode).arg(seqNo));
    // Also makes a row listed twice be linked only once, which would otherwise make the chain
    // point back into itself.
    linked.insert({typecode, seqNo});
  }
}

// Joins this form's element to the chain of another element, for kinds that belong to a parent.
// Calling it again is harmless to the chain, because an element already in it is found and left as
// it is.
void TElementMainForm::LinkIntoParentChain(int parentTypecode, int parentSeqNo) {
  TTable &chain = *TableElementData;
  if (chain.State() != TDataSetState::dsBrowse) {
    chain.FieldByName(QStringLiteral("RECDATE")).SetAsDate(QDate::currentDate());
    chain.FieldByName(QStringLiteral("CONTROL")).SetAsInteger(1);
    chain.Post();
  }
  const qint64 here = chain.Bookmark();
  if (!chain.FindKey({parentTypecode, parentSeqNo}))
    throw Exception(QStringLiteral("The parent element %1 %2 was not found.").arg(parentTypecode).arg(parentSeqNo));
  bool linked = false;
  const TChainEnd end = WalkElementChain(chain, [this, &linked](TTable &row) {
    // The flag describes the row visited last. The walk returns End both when it stops at this
    // element and when it runs out of rows, so the flag is what tells the two apart.
    linked = row.FieldByName(QStringLiteral("TYPECODE")).AsInteger() == FTypecode &&
             row.FieldByName(QStringLiteral("SEQNO")).AsInteger() == FSeqNo;
    return linked;
  });
  if (end != TChainEnd::End)
    throw Exception(QStringLiteral("The end of the parent's element chain was not found."));
  if (!linked) {
    // The cursor now stands on the last row of the parent's chain, which is the row to extend.
    chain.Edit();
    chain.FieldByName(QStringLiteral("CHILDTC")).SetAsInteger(FTypecode);
    chain.FieldByName(QStringLiteral("CHILDSEQ")).SetAsInteger(FSeqNo);
    chain.FieldByName(QStringLiteral("CONTROL")).SetAsInteger(1);
    chain.Post();
  }
  chain.GotoBookmark(here);
}

// Queued and not done at once, so that protection results are kept if the user's changes are never
// written.
void TElementMainForm::NoteProtectionChange() {
  MarkOnceWritten([this] {
    FOwner->SetChangeFlag(FOwner->ChangeFlags() | 4);
    InvalidateProtectionResults(*FOwner);
  });
}

// Searches the element's chain for the first neutral earth whose PARENTTC matches, which separates
// it from one belonging to another kind of parent in the same chain. When none is found, or on an
// error, neutralSeqNo is 0 and the result false.
bool TElementMainForm::FindNeutralEarth(int typecode, int seqNo, int parentTypecode, int &neutralSeqNo) {
  neutralSeqNo = 0;
  try {
    TTable &chain = *TableElementDataSearch;
    if (!chain.FindKey({typecode, seqNo}))
      return false;
    WalkElementChain(chain, [&](TTable &row) {
      if (row.FieldByName(QStringLiteral("TYPECODE")).AsInteger() == tcNeutralEarth &&
          row.FieldByName(QStringLiteral("PARENTTC")).AsInteger() == parentTypecode)
        neutralSeqNo = row.FieldByName(QStringLiteral("SEQNO")).AsInteger();
      return neutralSeqNo != 0;
    });
    return neutralSeqNo != 0;
  } catch (const std::exception &e) {
    ShowAdviseIssueError(QStringLiteral("TElementMainForm.FindNeutralEarth"), QString(), MessageOf(e));
    return false;
  }
}

int TElementMainForm::NextNeutralEarthSeqNo() {
  TTable neutrals(WorkingDBAlias, TableElementData->TableName());
  neutrals.SetReadOnly(true);
  neutrals.SetIndexName(QStringLiteral("TCIndex"));
  neutrals.Open();
  // The range keeps only neutral earths, and the last row in index order carries the highest
  // sequence number.
  neutrals.SetRange({tcNeutralEarth}, {tcNeutralEarth});
  neutrals.Last();
  const int highest = neutrals.IsEmpty() ? 0 : neutrals.FieldByName(QStringLiteral("SEQNO")).AsInteger();
  // Numbers handed out earlier may belong to rows still in the cache, which this separate cursor
  // need not show. If the table's highest is 7, the first call gives 8; a second call before
  // anything is written still reads 7 but gives 9.
  FLastNeutralEarthSeqNo = std::max(highest, FLastNeutralEarthSeqNo) + 1;
  return FLastNeutralEarthSeqNo;
}

// --- Accept, Cancel, Finish and closing ---

void TElementMainForm::SetDataChanged(bool changed) {
  // The buttons are also the form's record of unsaved changes: closeEvent reads Cancel, while
  // LoadWindow and Lab_udf4Click read Accept. Enabling one of them elsewhere would change how the
  // form closes.
  Button_Accept->setEnabled(changed);
  Button_Cancel->setEnabled(changed);
  Button_Finish->setEnabled(!changed);
  // Reports are printed only from a form without unsaved changes. The tool bar is still null when
  // loading first calls this.
  if (FToolbar)
    for (const char *name : {"SBut_Print", "SBut_PrintPreview", "SBut_pdf"})
      if (auto *button = FToolbar->findChild<QToolButton *>(QLatin1String(name)))
        button->setEnabled(!changed);
}

// The user-defined fields go first, and a failure there skips the kind's own check, so the user
// sees one message at a time. That first check also moves the editors' contents into the field
// collection, from which they are later saved.
bool TElementMainForm::DataOkay() { return UserDefinedFieldsOkay() && SpecificDataOkay(); }

// Validates, asks about consequences, posts, writes, and only then marks the diagram. A failure
// before the write is complete leaves the form open with its edits. A refused change in
// NoteChanges cancels the edits instead. After success an element being edited stays open, while a
// new or pasted one closes.
void TElementMainForm::Button_AcceptClick() {
  // Marks left from an attempt that failed must not run with this one.
  FMarksOnceWritten.clear();
  try {
    if (!EditsReadable(*this))
      return;
    // Moves the text of the bound edits into the row, so that the name read next and the checks
    // see what the user typed last.
    DataSource1.UpdateRecord();
    if (IsNewRecord())
      FElementName = TableElementData->FieldByName(QStringLiteral("ELEMENT_NAME")).AsString();
    if (!DataOkay())
      return;
    if (FEditMode == ModeEdit && !NoteChanges()) {
      FMarksOnceWritten.clear();
      Button_CancelClick();
      return;
    }
    PostRecords();
    if (!ApplyCachedUpdates()) {
      FMarksOnceWritten.clear();
      return;
    }
    // The list is emptied before the marks run, so a mark that queues another does not change the
    // list being walked.
    for (const auto &mark : std::exchange(FMarksOnceWritten, {}))
      mark();
    SetDataChanged(false);
    UpdateDiagram();
    if (IsNewRecord())
      CloseWithResult(true);
  } catch (const std::exception &e) {
    FMarksOnceWritten.clear();
    ShowAdviseIssueError(QStringLiteral("TElementMainForm.Button_AcceptClick"), QString(), MessageOf(e));
  }
}

// Queues an effect that is valid only if the data reaches the tables. The marks run in the order
// they were added, after ApplyCachedUpdates succeeds, and are dropped if Accept fails or is
// refused.
void TElementMainForm::MarkOnceWritten(std::function<void()> mark) { FMarksOnceWritten.push_back(std::move(mark)); }

void TElementMainForm::PostRecords() {
  DataSource1.UpdateRecord();
  // Values that are not bound to the data source, such as the user-defined fields, and the
  // document list must be put into the rows before these are posted below.
  StoreFormValues();
  if (FDocList)
    FDocList->SaveToRecord(*Tbl_GR);
  const QDate today = QDate::currentDate();
  for (TTable *table : {TableElementData.get(), Tbl_GR.get()})
    if (TableEditing(table)) {
      table->FieldByName(QStringLiteral("RECDATE")).SetAsDate(today);
      table->FieldByName(QStringLiteral("CONTROL")).SetAsInteger(1);
      table->Post();
    }
}

// Lists the tables that can hold pending changes, leaving out those never created or already
// closed. This lets cancelling run again after the tables have been closed.
std::vector<TTable *> TElementMainForm::ActiveTables() const {
  std::vector<TTable *> tables;
  for (TTable *table : {TableElementData.get(), Tbl_GR.get(), AppendTable.get()})
    if (table && table->Active())
      tables.push_back(table);
  return tables;
}

// Hands the tables with pending changes to one ApplyUpdates call, not table by table. Having
// nothing to write counts as success. On an error the user is told, and the changes are left as
// they are for another try or a Cancel.
bool TElementMainForm::ApplyCachedUpdates() {
  std::vector<TTable *> pending;
  for (TTable *table : ActiveTables())
    if (table->CachedUpdates() && table->UpdatesPending())
      pending.push_back(table);
  if (pending.empty())
    return true;
  try {
    ::ApplyUpdates(pending);
    return true;
  } catch (const std::exception &e) {
    ShowAdviseIssueError(QStringLiteral("TElementMainForm.ApplyCachedUpdates"),
                         QStringLiteral("Error applying cached updates"), MessageOf(e));
    return false;
  }
}

void TElementMainForm::CancelCachedUpdates() {
  for (TTable *table : ActiveTables()) {
    // A row still being edited is not yet part of the cached updates, so its edit is cancelled
    // first and the posted changes after it.
    if (TableEditing(table))
      table->Cancel();
    if (table->CachedUpdates() && table->UpdatesPending())
      table->CancelUpdates();
  }
}

// Stores the appearance choices and repaints only if one of them differs from before, so an Accept
// that changed nothing but data causes no repaint here.
void TElementMainForm::UpdateDiagram() {
  bool changed = false;
  StoreAppearance(changed);
  if (!changed)
    return;
  // The result labels and the document marker come and go with their hot spots.
  if (FDrawRec) {
    FOwner->UpdateHotSpots(*FDrawRec);
    FDrawRec->Changed = 1;
  }
  FOwner->SetChangeFlag(FOwner->ChangeFlags() | 1);
  FOwner->FormPaint();
}

// An existing element goes back to its stored values and the form stays open; for a new or pasted
// one there is nothing to go back to, so the form closes and reports no change.
void TElementMainForm::Button_CancelClick() {
  CancelEdits();
  if (IsNewRecord())
    CloseWithResult(false);
}

void TElementMainForm::CancelEdits() {
  CancelCachedUpdates();
  // The list on the documents page must match the restored graphics row again; this is possible
  // only while that table is open.
  if (FDocList && Tbl_GR && Tbl_GR->Active())
    FDocList->ReloadElementList();
  SetDataChanged(false);
  // Only an element that is already stored can be read again. For a new or pasted one the appended
  // row went with the cancelled updates.
  if (FEditMode == ModeView || FEditMode == ModeEdit) {
    TableElementData->Refresh();
    DataSource1.DataChanged();
    RefreshFormValues();
    ShowAppearance();
  }
}

void TElementMainForm::Button_FinishClick() {
  // The name must be read while the table is still open, because CloseWithResult closes it before
  // passing the name on.
  if (TableElementData && TableElementData->Active())
    FElementName = TableElementData->FieldByName(QStringLiteral("ELEMENT_NAME")).AsString();
  if (FEditMode == ModeView)
    close();
  else
    CloseWithResult(FDataChanged);
}

// The tables are closed before the notification, so its receiver no longer finds this form's
// cursors open. Setting FClosingByForm then keeps closeEvent from cancelling again. As close() may
// end in the form's deletion, nothing should follow it.
void TElementMainForm::CloseWithResult(bool changed) {
  CloseTables();
  RunCloseNotification(changed);
  FClosingByForm = true;
  close();
}

void TElementMainForm::RunCloseNotification(bool changed) {
  if (FNotified || FEditMode == ModeView)
    return;
  // Set before the call, so that a close triggered from inside the notification does not notify
  // again.
  FNotified = true;
  if (FNotification)
    FNotification(FUserData, changed, FElementName);
}

// Runs from CloseWithResult and again from closeEvent, so each step has to tolerate a second pass.
// Changes not applied by now are dropped.
void TElementMainForm::CloseTables() {
  // A key selection still waiting on the timer must not open over closed tables.
  Tim_ShowLibKeySelForm->stop();
  CloseLibraries();
  CancelCachedUpdates();
  for (auto *table : {&TableElementData, &TableElementDataSearch, &AppendTable, &Tbl_GR, &ElementDefaultsTable})
    if (*table)
      (*table)->Close();
}

// Escape reaches a dialog through reject, which by default only hides it. Calling close() sends it
// through closeEvent, where the tables are closed and the other windows released.
void TElementMainForm::reject() { close(); }

void TElementMainForm::closeEvent(QCloseEvent *event) {
  // The report reads this form while it prints, so the form must not disappear until PrintReport
  // has finished.
  if (FPrinting) {
    event->ignore();
    return;
  }
  // Handles a new element whose window is closed from its frame, without a button: the appended
  // rows are cancelled and the caller learns that nothing was added.
  if (!FClosingByForm && FEditMode == ModeNew) {
    CancelEdits();
    CloseTables();
    RunCloseNotification(false);
  }
  // An enabled Cancel means there are edits that were not accepted. CloseTables discards them, so
  // the caller is told of no change below; if it has been notified already, that call does
  // nothing.
  const bool pending = Button_Cancel->isEnabled();
  CloseTables();
  if (FEditMode == ModeView) {
    // The popup table would otherwise keep pointing at a form that is about to be deleted.
    for (TPropertyPopupEntry &entry : PropertyPopupTable())
      if (entry.DataForm == this)
        entry.DataForm = nullptr;
  } else {
    if (pending)
      RunCloseNotification(false);
    ReleaseOtherForms();
    // Slots count from 1, so slot 1 is entry 0 of the table. A slot of 0 or beyond the table means
    // no popup, and the diagram window is activated instead.
    QWidget *popup = FPopupSlot >= 1 && FPopupSlot <= PropertyPopupSlots ? PropertyPopupTable()[FPopupSlot - 1].Popup.data()
                                                                        : nullptr;
    if (popup)
      popup->activateWindow();
    else if (FOwner)
      FOwner->activateWindow();
  }
  event->accept();
}

// The guarded pointers become null if a window was destroyed meanwhile. Clearing the list makes
// the later call from the destructor do nothing.
void TElementMainForm::ReleaseOtherForms() {
  for (const QPointer<QWidget> &form : FDisabledForms)
    if (form)
      form->setEnabled(true);
  FDisabledForms.clear();
}

// The form stays above its diagram window, which a click would otherwise bring over it while the
// form holds the program's other windows disabled.
void TElementMainForm::showEvent(QShowEvent *event) {
  // Runs before the handles are used, because the native window of the form is needed to tie it to
  // its owner's window.
  QDialog::showEvent(event);
  if (QWindow *handle = windowHandle(); handle && FOwner)
    if (QWindow *owner = FOwner->window()->windowHandle(); owner && owner != handle)
      handle->setTransientParent(owner);
  FormShow();
}

namespace {

// The first control after a label in the layout that holds it, which its accelerator reaches.
QWidget *ControlAfter(const QLabel *label, const QList<QLayout *> &layouts) {
  // The first layout that holds the label decides. Items follow in the order they were added, so a
  // label at index 2 takes the control at 3, or a later one if that cannot take the focus. If none
  // follows, the result is null.
  for (const QLayout *layout : layouts) {
    const int at = layout->indexOf(const_cast<QLabel *>(label));
    if (at < 0)
      continue;
    for (int i = at + 1; i < layout->count(); ++i)
      if (QWidget *w = layout->itemAt(i)->widget(); w && w->focusPolicy() != Qt::NoFocus)
        return w;
    return nullptr;
  }
  return nullptr;
}

// A catalogue caption's accelerator underlines its letter and reaches the control beside the
// label; a label beside no control shows its caption without the sign.
void ConnectLabelAccelerators(QWidget &form) {
  const QList<QLayout *> layouts = form.findChildren<QLayout *>();
  // Matches an ampersand that is not followed by another, which is the sign of an accelerator.
  static const QRegularExpression accelerator(QStringLiteral("&(?!&)"));
  for (QLabel *label : form.findChildren<QLabel *>()) {
    // Labels that already have a buddy are left as set, and rich text is skipped because an
    // ampersand there may begin an entity.
    if (label->buddy() || !label->text().contains(QLatin1Char('&')) || Qt::mightBeRichText(label->text()))
      continue;
    if (QWidget *control = ControlAfter(label, layouts))
      label->setBuddy(control);
    else
      label->setText(label->text().remove(accelerator).replace(QStringLiteral("&&"), QStringLiteral("&")));
  }
}

} // namespace

// The kind's page opens wide enough for its contents, never scrolling sideways, at most half the
// screen high; the form may be made larger.
void TElementMainForm::FitKindPage() {
  const QWidget *content = ScrollBox1->widget();
  ScrollBox1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  const int frame = 2 * ScrollBox1->frameWidth();
  // The vertical bar's width is reserved even when it is not shown, because with the horizontal
  // bar off anything it covered could not be scrolled into view.
  ScrollBox1->setMinimumWidth(content->sizeHint().width() + ScrollBox1->verticalScrollBar()->sizeHint().width() + frame);
  const QScreen *shown = screen() ? screen() : QGuiApplication::primaryScreen();
  // Contents 700 high on a screen with 1000 available open at 500 and scroll; contents 300 high
  // open in full. Without a screen the limit is 400.
  const int half = shown ? shown->availableGeometry().height() / 2 : 400;
  ScrollBox1->setMinimumHeight(std::min(content->sizeHint().height() + frame, half));
  adjustSize();
}

// Every page's tab shows in one row, the form as wide as the row needs; only a row wider than the
// screen leaves tabs behind scroll arrows.
void TElementMainForm::FitTabRow() {
  QTabBar *tabs = PageControl1->tabBar();
  tabs->setElideMode(Qt::ElideNone);
  // With neither shortened captions nor scroll arrows, the tab bar asks for the full width of its
  // tabs, and the form grows to it.
  PageControl1->setUsesScrollButtons(false);
  const QScreen *shown = screen() ? screen() : QGuiApplication::primaryScreen();
  // The room for tabs is the screen's width less what the form needs around the notebook: 1920
  // available, a frame 520 wide and a notebook 500 wide leave 1900.
  const int room = shown ? shown->availableGeometry().width() - (frameGeometry().width() - PageControl1->width()) : 0;
  if (shown && tabs->sizeHint().width() > room)
    PageControl1->setUsesScrollButtons(true);
  adjustSize();
}

void TElementMainForm::FormShow() {
  // Comes first because removing accelerator signs changes label widths, which FitKindPage
  // measures next. The pages are arranged before the tab row is fitted, and only now, when a kind
  // has had the chance to insert its own.
  ConnectLabelAccelerators(*this);
  FitKindPage();
  ArrangeCommonPages();
  FitTabRow();
  if (FToolbar)
    FToolbar->setEnabled(true);
  DBEdit_Id->setFocus();
  // Opened from a marker beside the element, the form shows what the marker stands for.
  const TDiagramItemRef *opener = FOwner ? FOwner->HitItem() : nullptr;
  if (!opener)
    return;
  if (FWithstandCurve && opener->HotspotKind == hkWithstandSymbol)
    PageControl1->setCurrentWidget(Tab_Withstand);
  else if (opener->HotspotKind == hkDocumentMarker)
    PageControl1->setCurrentWidget(Tab_Documents);
}

// --- The change check ---

void TElementMainForm::FillLibraryFields(int a, int b, int c) {
  // Takes the snapshot that SnapshotUnchanged compares with: the name, the first a INTVAL columns,
  // the first b REALVAL columns and the first c key codes. A call with 2, 1, 1 keeps INTVAL1,
  // INTVAL2, REALVAL1 and KEY1CODE. Each call replaces the former snapshot.
  TTable &row = *TableElementData;
  FRefName = row.FieldByName(QStringLiteral("ELEMENT_NAME")).AsString();
  FRefInts.clear();
  FRefReals.clear();
  FRefKeyCodes.clear();
  for (int i = 1; i <= a; ++i)
    FRefInts.push_back(row.FieldByName(QStringLiteral("INTVAL%1").arg(i)).AsInteger());
  for (int i = 1; i <= b; ++i)
    FRefReals.push_back(row.FieldByName(QStringLiteral("REALVAL%1").arg(i)).AsFloat());
  for (int i = 1; i <= c; ++i)
    FRefKeyCodes.push_back(row.FieldByName(QStringLiteral("KEY%1CODE").arg(i)).AsInteger());
}

// Compares the row with the snapshot from FillLibraryFields. Columns beyond those in the snapshot
// are not compared, so both calls should be given the same counts.
bool TElementMainForm::SnapshotUnchanged(int a, int b, int c) {
  TTable &row = *TableElementData;
  // A name that differs only in upper and lower case does not count as changed.
  if (row.FieldByName(QStringLiteral("ELEMENT_NAME")).AsString().compare(FRefName, Qt::CaseInsensitive) != 0)
    return false;
  for (int i = 1; i <= a && i <= int(FRefInts.size()); ++i)
    if (row.FieldByName(QStringLiteral("INTVAL%1").arg(i)).AsInteger() != FRefInts[size_t(i - 1)])
      return false;
  // Reals are compared with FloatsEqual, so that rounding on the way through a field is not taken
  // for an edit.
  for (int i = 1; i <= b && i <= int(FRefReals.size()); ++i)
    if (!FloatsEqual(row.FieldByName(QStringLiteral("REALVAL%1").arg(i)).AsFloat(), FRefReals[size_t(i - 1)], 0))
      return false;
  for (int i = 1; i <= c && i <= int(FRefKeyCodes.size()); ++i)
    if (row.FieldByName(QStringLiteral("KEY%1CODE").arg(i)).AsInteger() != FRefKeyCodes[size_t(i - 1)])
      return false;
  return true;
}

// When other data states depend on this one, the user is asked first, and agreement queues change
// flag 8; without dependants flag 1 is queued with no question. The flags are set only once the
// data has been written. Answering No queues nothing.
bool TElementMainForm::ConfirmStateChange() {
  if (FOwner->StateHasDependants(FStateId)) {
    if (MessageDialog(TMessageKind::Confirmation, GetMessageText(5, 2000, 208), mbYes | mbNo) == mbYes) {
      MarkOnceWritten([this] { FOwner->SetChangeFlag(FOwner->ChangeFlags() | 8); });
      FDataChanged = true;
    }
  } else {
    MarkOnceWritten([this] { FOwner->SetChangeFlag(FOwner->ChangeFlags() | 1); });
    FDataChanged = true;
  }
  return FDataChanged;
}

// The base form has nothing to refuse, so it returns true. A kind that overrides this can return
// false, which makes Accept cancel the edits, and should call this version so that changed
// user-defined fields are still flagged.
bool TElementMainForm::NoteChanges() {
  if (UserDefinedFieldsChanged())
    MarkOnceWritten([this] { FOwner->SetChangeFlag(FOwner->ChangeFlags() | 8); });
  return true;
}

// --- The common pages ---

void TElementMainForm::StoreAppearance(bool &changed) {
  // Reached once the rows are applied: the next Accept writes the children afresh.
  FChildrenWritten = false;
  changed = false;
  const uint8_t withstand = FWithstandCurve && FWithstandCurve->Shown ? 1 : 0;
  // Each setting is written only where it differs, since the changed result decides whether the
  // diagram is repainted.
  if (FDrawRec && FDrawRec->Withstand != withstand) {
    FDrawRec->Withstand = withstand;
    changed = true;
  }
  if (!FHeaderRec)
    return;
  // The record stores the opposite of what the box says: a ticked box means ResultsHidden is 0.
  const uint8_t resultsHidden = Chk_ShowResults->isChecked() ? 0 : 1;
  if (FHeaderRec->ResultsHidden != resultsHidden) {
    FHeaderRec->ResultsHidden = resultsHidden;
    changed = true;
  }
  const uint8_t marker = Chk_ShowDocumentMarker->isChecked() ? 1 : 0;
  if (FHeaderRec->DocMarkerShown != marker) {
    FHeaderRec->DocMarkerShown = marker;
    changed = true;
  }
}

void TElementMainForm::ShowAppearance() {
  // Showing the records' state marks nothing changed.
  const QSignalBlocker results(Chk_ShowResults);
  const QSignalBlocker marker(Chk_ShowDocumentMarker);
  // Without a header record both boxes are shown unticked and the group is disabled, as
  // StoreAppearance would have nowhere to keep the choice.
  Chk_ShowResults->setChecked(FHeaderRec && FHeaderRec->ResultsHidden == 0);
  Chk_ShowDocumentMarker->setChecked(FHeaderRec && FHeaderRec->DocMarkerShown != 0);
  Gb_Appearance->setEnabled(FHeaderRec && FEditMode != ModeView);
}

// PostRecords calls this just before posting. An override must call it too, or the user-defined
// values are not put into the row.
void TElementMainForm::StoreFormValues() { StoreUserDefinedFieldValues(); }
// Called after a cancelled edit to show the stored values again; an override extends it with the
// kind's own unbound controls.
void TElementMainForm::RefreshFormValues() { ShowUserDefinedFieldValues(); }

void TElementMainForm::ArrangeCommonPages() {
  // Places the common pages from the end backwards, so pages added by a kind keep their order in
  // front. With seven tabs, Documents goes to 6, Appearance to 5, User Defined Fields to 4 and the
  // withstand page to 3, a hidden page still taking its place.
  int last = PageControl1->count() - 1;
  for (QWidget *page : {Tab_Documents, Tab_Appearance, Tab_UserDefinedField, Tab_Withstand}) {
    const int at = PageControl1->indexOf(page);
    if (at != last)
      PageControl1->tabBar()->moveTab(at, last);
    --last;
  }
}

void TElementMainForm::BuildUserDefinedFieldsPage() {
  FUdfFields = std::make_unique<TUserDefinedFieldColl>();
  if (TNetwork *network = FOwner->Network(); network && network->UserDefinedFields)
    FUdfFields->Assign(network->UserDefinedFields->GetFieldsOfType(GetTypeCode()));
  const int page = PageControl1->indexOf(Tab_UserDefinedField);
  if (FUdfFields->Count() == 0) {
    // With no fields set up for this type, the page holds only an explanation, and the user's
    // setting decides whether it is shown at all.
    PageControl1->setTabVisible(page, ProgramSettings.AlwaysShowUDFPage);
    Chk_HideUserDefinedFieldPage->setChecked(!ProgramSettings.AlwaysShowUDFPage);
    // The viewport may not have its final size before the form is shown, so the content's minimum
    // width serves as the lower limit.
    const int clientWidth = std::max(SBox_UserDefinedField->viewport()->width(), FUdfContent->minimumWidth());
    // The width has to be fixed first, because the height of the wrapped text is worked out from
    // it.
    Lab_udf1->setFixedWidth(clientWidth - Lab_udf1->x() - 20);
    Lab_udf1->setFixedHeight(Lab_udf1->heightForWidth(Lab_udf1->width()));
    // The lines below the explanation follow it, however many lines its text wraps into.
    int top = Lab_udf1->geometry().bottom() + 12;
    Lab_udf2->adjustSize();
    Lab_udf2->move(Lab_udf2->x(), top);
    top = Lab_udf2->geometry().bottom() + 10;
    for (QLabel *label : {Lab_udf3, Lab_udf4, Lab_udf5}) {
      label->adjustSize();
      label->move(label->x(), top);
    }
    top = Lab_udf3->geometry().bottom() + 10;
    Chk_HideUserDefinedFieldPage->adjustSize();
    Chk_HideUserDefinedFieldPage->move(Chk_HideUserDefinedFieldPage->x(), top);
    // As wide as its longest line: the bold line and the check box are not cut at the right.
    int right = 0;
    for (const QWidget *w : std::initializer_list<const QWidget *>{Lab_udf1, Lab_udf2, Lab_udf5,
                                                                    Chk_HideUserDefinedFieldPage})
      right = std::max(right, w->geometry().right());
    FUdfContent->setMinimumSize(std::max(400, right + 8),
                                top + Chk_HideUserDefinedFieldPage->sizeHint().height() + 8);
    return;
  }
  for (QWidget *w : std::initializer_list<QWidget *>{Lab_udf1, Lab_udf2, Lab_udf3, Lab_udf4, Lab_udf5,
                                                      Chk_HideUserDefinedFieldPage})
    w->hide();
  PageControl1->setTabVisible(page, true);
  int widest = 0;
  {
    // An unshown label measures each caption, so that the editors can start in one column to the
    // right of the widest one.
    QLabel measure;
    for (int i = 0; i < FUdfFields->Count(); ++i) {
      measure.setText(FUdfFields->GetItem(i)->GetCaptionWithUnits(true).remove(QLatin1Char('&')));
      widest = std::max(widest, measure.sizeHint().width());
    }
  }
  const int clientWidth = std::max(SBox_UserDefinedField->viewport()->width(), FUdfContent->minimumWidth());
  for (int i = 0; i < FUdfFields->Count() && i < MaxUserDefinedFields; ++i) {
    const TUserDefinedField &field = *FUdfFields->GetItem(i);
    const QString name = QStringLiteral("UDF%1").arg(field.Number());
    QLineEdit *editor = nullptr;
    // Rows are 24 pixels apart: the first three editors are at 8, 32 and 56.
    const int top = 8 + 24 * i;
    if (field.FieldType == ftUdfString) {
      editor = new QLineEdit(FUdfContent);
      // Text editors fill the rest of the width with a margin. With a client width of 500 and a
      // widest caption of 120, the editor starts at 140, is 340 wide and ends at 480.
      editor->setGeometry(widest + 20, top, clientWidth - widest - 40, 21);
      if (field.MaxChars > 0)
        editor->setMaxLength(field.MaxChars);
      editor->setToolTip(QStringLiteral("Enter a string of up to %1 characters.").arg(field.MaxChars));
    } else {
      TqvNumericEdit *number = nullptr;
      if (field.FieldType == ftUdfFloat)
        number = new TqvFloatEdit(FUdfContent);
      else
        number = new TqvIntegerEdit(FUdfContent);
      number->SetRightToLeftJustify(true);
      number->setAlignment(Qt::AlignRight);
      // UdfNotSet stands for a field without a value, which the editor shows as blank, so that
      // unset and zero remain different.
      number->SetBlankValue(UdfNotSet);
      number->SetHasBlankValue(true);
      number->SetAllowNegative(field.AllowNegative);
      number->setGeometry(widest + 20, top, 68, 21);
      editor = number;
    }
    editor->setObjectName(QStringLiteral("Ed_") + name);
    editor->setReadOnly(FEditMode == ModeView);
    // textEdited reports only what the user types, so filling the editors from the row does not
    // mark the form as changed.
    connect(editor, &QLineEdit::textEdited, this, &TElementMainForm::MarkChanged);
    auto *label = new QLabel(field.GetCaptionWithUnits(true).remove(QLatin1Char('&')), FUdfContent);
    label->setObjectName(QStringLiteral("Lab_") + name);
    label->adjustSize();
    label->move(8, top + (editor->height() - label->height()) / 2 + 1);
    // The editor's position in this list equals its field's position in the collection; showing
    // and checking the values both rely on that.
    FUdfEditors.push_back(editor);
  }
  // Three fields need 8 + 72 + 8, that is 88 pixels; the scroll area scrolls when the page offers
  // less.
  FUdfContent->setMinimumHeight(8 + 24 * int(FUdfEditors.size()) + 8);
}

// Reads the values from the current row into the collection and from there into the editors. It
// does nothing when the type has no fields or the table is not open.
void TElementMainForm::ShowUserDefinedFieldValues() {
  if (!FUdfFields || FUdfEditors.empty() || !TableElementData || !TableElementData->Active())
    return;
  FUdfFields->LoadValues(*TableElementData);
  for (size_t i = 0; i < FUdfEditors.size(); ++i) {
    TUserDefinedField &field = *FUdfFields->GetItem(int(i));
    const QSignalBlocker detached(FUdfEditors[i]);
    // The editor's class tells the kind of value. A plain line edit matches neither numeric class
    // and takes the text.
    if (auto *real = dynamic_cast<TqvFloatEdit *>(FUdfEditors[i]))
      real->SetValue(field.GetValueAsFloat());
    else if (auto *integer = dynamic_cast<TqvIntegerEdit *>(FUdfEditors[i]))
      integer->SetValue(field.GetValueAsInteger());
    else
      FUdfEditors[i]->setText(field.GetValueText());
  }
}

void TElementMainForm::SnapshotUserDefinedFields() {
  // The list always has the maximum length, with empty texts behind the last field, so the
  // comparison can index it by field.
  FUdfReference.assign(MaxUserDefinedFields, QString());
  for (int i = 0; FUdfFields && i < FUdfFields->Count() && i < MaxUserDefinedFields; ++i)
    FUdfReference[size_t(i)] = FUdfFields->GetItem(i)->GetValueText();
}

// Copies each editor into its field and then validates the field. This is the only step that
// brings typed values into the collection, so it must run before they are saved or compared. It
// stops at the first invalid field, shows the reason and puts the user in that editor.
bool TElementMainForm::UserDefinedFieldsOkay() {
  for (size_t i = 0; i < FUdfEditors.size(); ++i) {
    TUserDefinedField &field = *FUdfFields->GetItem(int(i));
    QLineEdit *editor = FUdfEditors[i];
    // An empty editor or the blank value is stored as empty text, which leaves the field unset;
    // converting it would store a number the user never entered.
    if (auto *real = dynamic_cast<TqvFloatEdit *>(editor))
      editor->text().trimmed().isEmpty() || real->IsBlankValue(real->Value()) ? field.SetValueText(QString())
                                                                               : field.SetValueFromFloat(real->Value());
    else if (auto *integer = dynamic_cast<TqvIntegerEdit *>(editor))
      editor->text().trimmed().isEmpty() || integer->IsBlankValue(integer->Value())
          ? field.SetValueText(QString())
          : field.SetValueFromInteger(integer->Value());
    else
      field.SetValueText(editor->text().trimmed());
    try {
      field.ValidateValue();
    } catch (const std::exception &e) {
      ShowInfoMessage(MessageOf(e));
      PageControl1->setCurrentWidget(Tab_UserDefinedField);
      editor->setFocus();
      return false;
    }
  }
  return true;
}

void TElementMainForm::StoreUserDefinedFieldValues() {
  if (FUdfEditors.empty())
    return;
  // Saves what UserDefinedFieldsOkay last took from the editors, not the editors themselves.
  FUdfFields->SaveValues(*TableElementData);
}

// Compares the fields as text with the snapshot taken at loading, so one test serves texts, reals
// and integers, and clearing a field counts as a change.
bool TElementMainForm::UserDefinedFieldsChanged() const {
  for (int i = 0; FUdfFields && i < FUdfFields->Count() && i < int(FUdfReference.size()); ++i)
    if (FUdfFields->GetItem(i)->GetValueText() != FUdfReference[size_t(i)])
      return true;
  return false;
}

void TElementMainForm::DBEdit_IdChange() {
  // Keeps the curve's name in step with the identifier while it is typed. The graph is created
  // together with the curve, so one test covers both.
  if (!FWithstandCurve)
    return;
  FWithstandCurve->SetCurveName(DBEdit_Id->text());
  FWithstandGraph->RefreshCurves();
}

void TElementMainForm::Chk_HideUserDefinedFieldPageClick() {
  // The box says "hide" while the setting says "show", hence the negation. The setting is shared
  // by the program's element forms and takes effect when a form next builds the page.
  ProgramSettings.AlwaysShowUDFPage = !Chk_HideUserDefinedFieldPage->isChecked();
}

void TElementMainForm::Lab_udf4Click() {
  TMainAppWin *main = MainAppWindow();
  // A disabled Accept means there is nothing to save, so the form can simply finish.
  if (!Button_Accept->isEnabled()) {
    if (main)
      main->SetActionTimerEnabled(3);
    Button_FinishClick();
    return;
  }
  if (!DataOkay())
    return;
  // Read beforehand, because Accept closes a new element's form by itself and Finish must not
  // follow. An edited element is finished only if Accept went through, which shows in the button
  // being disabled again.
  const bool isNew = IsNewRecord();
  Button_AcceptClick();
  if (!isNew && !Button_Accept->isEnabled())
    Button_FinishClick();
  if (main)
    main->SetActionTimerEnabled(3);
}

bool TElementMainForm::eventFilter(QObject *watched, QEvent *event) {
  // The event is consumed, so the label does no handling of its own on the release.
  if (watched == Lab_udf4 && event->type() == QEvent::MouseButtonRelease) {
    Lab_udf4Click();
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

// --- Printing ---

void TElementMainForm::PrintReport(int mode) {
  const char *buttons[] = {"SBut_SelectPrinter", "SBut_PrintPreview", "SBut_Print", "SBut_pdf", "SBut_Help"};
  // The help button comes back only if the tool bar has a help topic; the others follow the flag.
  const auto enableButtons = [&](bool enabled) {
    Button_Finish->setEnabled(enabled);
    for (const char *name : buttons)
      if (auto *b = FToolbar ? FToolbar->findChild<QToolButton *>(QLatin1String(name)) : nullptr)
        b->setEnabled(enabled && (QLatin1String(name) != QLatin1String("SBut_Help") || !FToolbar->HelpTopic().isEmpty()));
  };
  enableButtons(false);
  // While this is set closeEvent ignores a close. Exceptions are caught below, so the flag is
  // cleared and the buttons return even when the report fails.
  FPrinting = true;
  try {
    // The report is reached through a replaceable function; when none is installed, the user gets
    // a message instead of a call to an empty function.
    if (!ElementReportPrinter())
      throw Exception(QStringLiteral("The element data report is not available."));
    ElementReportPrinter()(*this, mode);
  } catch (const std::exception &e) {
    ShowErrorMessage(MessageOf(e));
  }
  FPrinting = false;
  enableButtons(true);
}

// --- Controls by name, labels and checks ---

void TElementMainForm::SetControlText(const QString &name, const QString &text) {
  // Finds the control by its object name and sets the text in the way its class needs. A name that
  // matches nothing is ignored, so common code can address controls that only some forms have.
  QWidget *w = findChild<QWidget *>(name);
  if (auto *label = qobject_cast<QLabel *>(w))
    label->setText(text);
  else if (auto *edit = qobject_cast<QLineEdit *>(w))
    edit->setText(text);
  else if (auto *button = qobject_cast<QAbstractButton *>(w))
    button->setText(text);
  else if (auto *group = qobject_cast<QGroupBox *>(w))
    group->setTitle(text);
}

void TElementMainForm::SetControlEnabled(const QString &name, bool enabled) {
  if (QWidget *w = findChild<QWidget *>(name))
    w->setEnabled(enabled);
}

void TElementMainForm::SetControlVisible(const QString &name, bool visible) {
  if (QWidget *w = findChild<QWidget *>(name))
    w->setVisible(visible);
}

// Five significant digits are shown: 0.0123456 appears as 0.012346 and 1234567 as 1.2346e+06.
void TElementMainForm::ShowValue(QLabel *label, const QColor &colour, double value) {
  ShowText(label, QString::number(value, 'g', 5), colour);
}

void TElementMainForm::ShowText(QLabel *label, const QString &text, const QColor &colour) {
  label->setText(text);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, colour);
  label->setPalette(palette);
}

void TElementMainForm::ClearLabelsByTag(int tag) {
  // A label without the property would read as 0, so the validity test keeps a call with tag 0
  // from clearing ordinary labels.
  for (QLabel *label : findChildren<QLabel *>())
    if (label->property("Tag").isValid() && label->property("Tag").toInt() == tag)
      label->clear();
}

bool TElementMainForm::BranchImpedanceOkay(int impedanceForm, int circuits, double r, double x, double kV,
                                           double length) const {
  // A key of any other form is read as per cent, the last form.
  const int form = LineImpedanceFormValid(impedanceForm) ? impedanceForm : LineImpedanceFormCount;
  // Values per unit of length are multiplied by the length and divided among the parallel
  // circuits: 0.2 over a length of 5 in 2 circuits gives 0.5. The number of circuits must not be
  // 0.
  const double rTotal = r * length / circuits;
  const double xTotal = x * length / circuits;
  // Magnitudes are added, so a negative reactance cannot cancel the resistance and make a real
  // branch look negligible.
  return ImpedanceNotNegligible(std::abs(rTotal) * LineValueToPerUnit(form, TLineValue::R, kV, FBaseMVA, FFrequency) +
                                std::abs(xTotal) * LineValueToPerUnit(form, TLineValue::X, kV, FBaseMVA, FFrequency));
}

bool TElementMainForm::ImpedanceOkay(int impedanceForm, double r, double x, double kV, double baseMVA,
                                     double ratedMVA) {
  // Common numerator for bringing the impedance to the network's base power. Only x is taken as a
  // magnitude, since it may be negative.
  const double s = (r + std::abs(x)) * baseMVA;
  double z = 0;
  switch (impedanceForm) {
  case 1:
    // Values given per unit on the equipment's own rating: r 0.01 and x 0.05 with a base of 100
    // and a rating of 20 give 6 / 20 = 0.3. The next form is the same in per cent, hence the
    // further division by 100. The rating must not be 0.
    z = s / ratedMVA;
    break;
  case 2:
    z = s / ratedMVA / 100;
    break;
  case 3:
  case 4:
    // These two forms are not tested: twice the limit is put in so that the check below passes.
    z = 2 * NegligibleImpedance;
    break;
  default:
    // Other forms are read as ohms and divided by the square of the voltage: r 0.1 and x 0.3 at 10
    // kV on a base of 100 give 40 / 100 = 0.4.
    z = s / (kV * kV);
  }
  return ImpedanceNotNegligible(z);
}

// --- The library-key panel ---

QGroupBox *TElementMainForm::AddLibraryKeyPanel(QWidget *parent, const QString &suffix) {
  auto *panel = new QGroupBox(parent);
  // The object names made here are how the other panel methods find these controls. Changing a
  // name or the suffix would make them skip the control without an error.
  panel->setObjectName(QStringLiteral("GroupBox_LibKey") + suffix);
  auto *grid = new QGridLayout(panel);
  const char *rows[][2] = {{"Label_LibKey", "Label_LibKey_val"},
                           {"Label_LibDesc", "Label_LibDesc_val"},
                           {"Label_LibSource", "Label_LibSource_val"}};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 2; ++c) {
      auto *label = new QLabel(panel);
      label->setObjectName(QLatin1String(rows[r][c]) + suffix);
      grid->addWidget(label, r, c);
    }
  auto *buttons = new QHBoxLayout;
  for (const char *name : {"Button_LibSelect", "Button_LibCreate", "Button_LibDeselect", "Button_LibView"}) {
    auto *button = new QPushButton(panel);
    button->setObjectName(QLatin1String(name) + suffix);
    button->setAutoDefault(false);
    buttons->addWidget(button);
  }
  grid->addLayout(buttons, 3, 0, 1, 2);
  return panel;
}

void TElementMainForm::InitLibraryKeyPanel(const QString &suffix) {
  // Sets the captions from the message table, including the "no key" text in the value label.
  // Controls that the form lacks are skipped, so LoadWindow can call this for kinds without a key
  // panel.
  const struct {
    const char *Name;
    int Message;
  } captions[] = {{"Label_LibKey", 15},       {"Label_LibDesc", 16},     {"Label_LibSource", 275},
                  {"Button_LibSelect", 25},   {"Button_LibCreate", 26},  {"Button_LibDeselect", 274},
                  {"Button_LibView", 281},    {"Label_LibKey_val", 38}};
  for (const auto &c : captions)
    SetControlText(QLatin1String(c.Name) + suffix, GetMessageText(5, 8001, c.Message));
  if (QWidget *create = findChild<QWidget *>(QStringLiteral("Button_LibCreate") + suffix))
    create->setToolTip(GetMessageText(5, 8001, 276));
  SetControlText(QStringLiteral("Label_LibDesc_val") + suffix, QString());
  SetControlText(QStringLiteral("Label_LibSource_val") + suffix, QString());
  const bool editable = FEditMode != ModeView;
  SetControlEnabled(QStringLiteral("Button_LibSelect") + suffix, editable);
  // Creating a key needs the library manager, which is reached through a function that may not be
  // installed.
  SetControlEnabled(QStringLiteral("Button_LibCreate") + suffix, editable && bool(LibraryKeyManagement()));
  SetControlEnabled(QStringLiteral("Button_LibDeselect") + suffix, editable);
}

// Shows a key's name, description and library, and returns in colour the colour its values should
// have. Code 0 shows the "no key" text and disables viewing. A key that cannot be found throws, so
// callers must be ready for ELibraryKeyMissing.
void TElementMainForm::ShowLibraryKey(const QString &suffix, int libraryIndex, QColor &colour, int32_t code) {
  QLabel *name = findChild<QLabel *>(QStringLiteral("Label_LibKey_val") + suffix);
  QLabel *description = findChild<QLabel *>(QStringLiteral("Label_LibDesc_val") + suffix);
  QLabel *library = findChild<QLabel *>(QStringLiteral("Label_LibSource_val") + suffix);
  colour = Qt::blue;
  if (code == 0) {
    for (QLabel *label : {description, library})
      if (label)
        ShowText(label, QString(), colour);
    if (name)
      ShowText(name, GetMessageText(5, 8001, 38), colour);
    SetControlEnabled(QStringLiteral("Button_LibView") + suffix, false);
    return;
  }
  TLibDBTables &tables = LocateLibraryKey(libraryIndex, code);
  colour = LibraryKeyColour(tables.KeyTable(), tables.DataTable());
  const auto shown = [](const QString &text) { return QString(text).replace(QLatin1String("&"), QLatin1String("&&")); };
  if (library)
    ShowText(library, tables.LibraryName(), colour);
  if (name)
    ShowText(name, shown(tables.KeyTable().FieldByName(QStringLiteral("KEYNAME")).AsString()), colour);
  if (description)
    ShowText(description, shown(tables.KeyTable().FieldByName(QStringLiteral("DESCRIPTION")).AsString()), colour);
  SetControlEnabled(QStringLiteral("Button_LibView") + suffix, true);
}

bool TElementMainForm::ShowLibraryKeyValues(const QString &where, int libraryIndex, int32_t code,
                                            const std::vector<TKeyValueLabel> &values,
                                            const std::function<void(TTable &data, const QColor &colour)> &shown) {
  try {
    // Cleared before the lookup, so that after a failure the previous key's values do not stay on
    // show beside the new one.
    for (const TKeyValueLabel &value : values)
      value.Label->clear();
    QColor colour;
    // Library number 0 also counts as no key, whatever the code says, and is passed on as code 0.
    ShowLibraryKey(QString(), libraryIndex, colour, libraryIndex != 0 ? code : 0);
    if (libraryIndex == 0 || code == 0)
      return false;
    // ShowLibraryKey has just placed these tables on the key, so the data row can be read without
    // another search.
    TTable &data = LibraryTables(libraryIndex)->DataTable();
    for (const TKeyValueLabel &value : values)
      ShowValue(value.Label, colour, data.FieldByName(QLatin1String(value.Column)).AsFloat());
    if (shown)
      shown(data, colour);
    return true;
  } catch (const ELibraryKeyMissing &) {
    ShowInfoMessage(GetMessageText(5, 8001, 35));
  } catch (const std::exception &e) {
    ShowAdviseIssueError(where, QString(), MessageOf(e));
  }
  return false;
}

void TElementMainForm::SelectLibraryKeyClick(TFrm_LibKeySel *(*formClass)(QWidget *),
                                            const std::function<void(int libraryNo, int32_t code)> &chosen,
                                            const QString &keySlot) {
  int libraryNo = 0;
  int32_t code = 0;
  try {
    // A selection the user abandons returns here with the row and the display as they were.
    if (!SelectLibraryKey(formClass, keySlot, libraryNo, code))
      return;
    // The key was written straight into the row and not through a bound edit, so the data source
    // has to be told of the change.
    DataSource1.Changed();
    chosen(libraryNo, code);
  } catch (const ELibraryKeyMissing &) {
    ShowInfoMessage(GetMessageText(5, 8001, 35));
  } catch (const std::exception &e) {
    ShowErrorMessage(MessageOf(e));
  }
}

// Blue marks a key in its current version that has not been withdrawn; anything else is red. A row
// of version 2 under a key whose current version is 3 is red, as is a key with status -1.
QColor TElementMainForm::LibraryKeyColour(TDataSet &keyRow, TDataSet &dataRow) {
  const bool current = keyRow.FieldByName(QStringLiteral("CURRENT_VERSION")).AsInteger() ==
                       dataRow.FieldByName(QStringLiteral("KEYVERSION")).AsInteger();
  const bool withdrawn = keyRow.FieldByName(QStringLiteral("KEYSTATUS")).AsInteger() == -1;
  return current && !withdrawn ? QColor(Qt::blue) : QColor(Qt::red);
}

// Libraries are numbered 1 and 2. Other numbers give null, and so does a library that has not been
// opened.
TLibDBTables *TElementMainForm::LibraryTables(int libraryIndex) const {
  return libraryIndex == 1 ? FLibTables1.get() : libraryIndex == 2 ? FLibTables2.get() : nullptr;
}

// A key code holds the key's number in its upper 16 bits and the version in the lower 16: 131075
// is 2 x 65536 + 3, key 2 in version 3. Throws if the library is not open or lacks the key. The
// tables returned stand on the record and remain valid until the libraries are closed.
TLibDBTables &TElementMainForm::LocateLibraryKey(int libraryIndex, int32_t code) {
  TLibDBTables *tables = LibraryTables(libraryIndex);
  if (!tables)
    throw Exception(QStringLiteral("The network has no library %1.").arg(libraryIndex));
  if (!tables->LocateKeyRecord(code >> 16, code & 0xFFFF, 0))
    throw ELibraryKeyMissing(QStringLiteral("The library key %1, version %2, is not in library %3.")
                        .arg(code >> 16)
                        .arg(code & 0xFFFF)
                        .arg(tables->LibraryName()));
  return *tables;
}

// The same lookup as LocateLibraryKey for a chosen record of the key, but a missing library, key
// or record gives null instead of an exception.
TTable *TElementMainForm::LibraryKeyRecord(int libraryIndex, int32_t code, int recNumber) {
  TLibDBTables *tables = LibraryTables(libraryIndex);
  if (!tables || !tables->LocateKeyRecord(code >> 16, code & 0xFFFF, recNumber))
    return nullptr;
  return &tables->DataTable();
}

// Fills the controls of one winding from a key record. The prefix completes the control names: HV
// leads to Label_HV_MVA_val. Controls a form does not have are skipped. The winding's connection
// number is returned for the caller's use.
int TElementMainForm::ShowWindingLibraryValues(const QString &prefix, TTable &record, const QColor &colour) {
  static constexpr std::pair<const char *, const char *> values[] = {{"MVA", "REALVAL1"}, {"kV", "REALVAL2"},
                                                                     {"R", "REALVAL4"},   {"X", "REALVAL5"},
                                                                     {"Rz", "REALVAL6"},  {"Xz", "REALVAL7"}};
  for (const auto &[part, column] : values)
    if (auto *label = findChild<QLabel *>(QStringLiteral("Label_%1_%2_val").arg(prefix, QLatin1String(part))))
      ShowValue(label, colour, record.FieldByName(QLatin1String(column)).AsFloat());
  const int connection = record.FieldByName(QStringLiteral("INTVAL1")).AsInteger();
  if (auto *type = findChild<QComboBox *>(QStringLiteral("ComboBox_%1_wType").arg(prefix)))
    type->setCurrentIndex(connection - 1);
  if (auto *angle = findChild<QComboBox *>(QStringLiteral("ComboBox_%1_Angle").arg(prefix)))
    FillPhaseShiftCombo(angle, connection, record.FieldByName(QStringLiteral("REALVAL3")).AsFloat());
  return connection;
}

void TElementMainForm::ClearLibraryKey(const QString &keyNumber) {
  // The three columns are cleared together because different readers test different ones:
  // HasLibraryKey the name, ShowLibraryKey the code and ShowLibraryKeyValues the library number.
  TTable &row = EditElementRow();
  row.FieldByName(QStringLiteral("KEY%1CODE").arg(keyNumber)).SetAsInteger(0);
  row.FieldByName(QStringLiteral("LIBKEY%1").arg(keyNumber)).SetAsString(QString());
  row.FieldByName(QStringLiteral("KEY%1LIB").arg(keyNumber)).SetAsInteger(0);
  DataSource1.Changed();
}

// Wires the panel for library key 1. The buttons are looked up by name, so the panel must have
// been built before this is called. showKey redraws the kind's values after the key may have
// changed.
void TElementMainForm::ConnectLibraryKeyPanel(std::function<void()> select, std::function<void()> showKey) {
  const auto button = [this](const char *name) { return findChild<QPushButton *>(QLatin1String(name)); };
  connect(button("Button_LibSelect"), &QPushButton::clicked, this, std::move(select));
  connect(button("Button_LibCreate"), &QPushButton::clicked, this, [this, showKey] {
    int libraryIndex = 0;
    int32_t code = 0;
    // The numbers returned are not needed here, since showKey takes the key from the form's own
    // state; the result only says that the element has a key to show.
    if (OpenLibraryManager(libraryIndex, code))
      showKey();
  });
  connect(button("Button_LibDeselect"), &QPushButton::clicked, this, [this, showKey] {
    ClearLibraryKey(QStringLiteral("1"));
    showKey();
  });
  connect(button("Button_LibView"), &QPushButton::clicked, this, [this] {
    try {
      ViewLibraryKey(QStringLiteral("1"));
    } catch (const std::exception &e) {
      ShowErrorMessage(MessageOf(e));
    }
  });
}

// For callers that can do without a key: no key, a key missing from its library and a library that
// is not open all give null, without a message.
TLibDBTables *TElementMainForm::ElementKey() {
  TTable &row = *TableElementData;
  if (!HasLibraryKey(row))
    return nullptr;
  try {
    return &LocateLibraryKey(row.FieldByName(QStringLiteral("KEY1LIB")).AsInteger(),
                             row.FieldByName(QStringLiteral("KEY1CODE")).AsInteger());
  } catch (const std::exception &) {
    return nullptr;
  }
}

// Tells whether a key's rated voltage is too low for the busbar: 6.6 at an 11 kV busbar is below,
// 11 at 11 is not, nor is a difference that FloatsEqual ignores. When the busbar is missing the
// result is false as well, so found must be checked first.
bool TElementMainForm::KeyBelowBusbarVoltage(double keyKV, int busbar, bool &found) {
  found = TableElementDataSearch->FindKey({tcBusbar, busbar});
  if (!found)
    return false;
  const double busbarKV = TableElementDataSearch->FieldByName(QStringLiteral("REALVAL1")).AsFloat();
  return keyKV < busbarKV && !FloatsEqual(keyKV, busbarKV, 0);
}

// On false both outputs keep the values they had, so the caller must not use them. The search
// cursor is left on the busbar.
bool TElementMainForm::FindBusbarRatings(int busbar, double &kV, double &frequency) {
  TTable &search = *TableElementDataSearch;
  if (!search.FindKey({tcBusbar, busbar}))
    return false;
  kV = search.FieldByName(QStringLiteral("REALVAL1")).AsFloat();
  frequency = search.FieldByName(QStringLiteral("REALVAL2")).AsFloat();
  return true;
}

// Returns false on purpose, so a check can refuse and leave in one statement. The page is shown
// first, as a control on a hidden page cannot be focused, and the message comes last, so the user
// returns to the right field.
bool TElementMainForm::RefuseOnPage(QWidget *page, QWidget *control, const QString &message) {
  if (page && PageControl1->indexOf(page) >= 0)
    PageControl1->setCurrentWidget(page);
  if (control && control->isEnabled())
    control->setFocus();
  ShowInfoMessage(message);
  return false;
}

// The key's name alone decides whether the element has a key, not the code or the library number.
bool TElementMainForm::HasLibraryKey(TDataSet &row) {
  return !row.FieldByName(QStringLiteral("LIBKEY1")).AsString().trimmed().isEmpty();
}

void TElementMainForm::OpenLibraries() {
  // Opening again replaces both sets of tables, so references obtained earlier end here.
  CloseLibraries();
  const auto open = [](const QString &fullName) {
    auto tables = std::make_unique<TLibDBTables>();
    // A bare name lies in the network database folder.
    QString folder = LibraryPathPart(fullName);
    if (folder.isEmpty())
      folder = ProgramSettings.NetDBPath;
    if (!tables->OpenLibraryTables(LibraryFilePart(fullName), folder, false, true, false, false))
      throw Exception(QStringLiteral("The library %1 cannot be opened.").arg(fullName));
    return tables;
  };
  // The first library must open, or the exception goes to the caller. The second is tried only if
  // the network names one.
  FLibTables1 = open(FLibrary1);
  if (!FLibrary2.trimmed().isEmpty())
    FLibTables2 = open(FLibrary2);
}

// Wraps OpenLibraries for a form being loaded: the cause is replaced by one general message, and
// the false result tells the kind to stop loading.
bool TElementMainForm::OpenLibrariesForLoading() {
  try {
    OpenLibraries();
    return true;
  } catch (const std::exception &) {
    ShowInfoMessage(GetMessageText(5, 8001, 48));
    return false;
  }
}

// Tables handed out by LocateLibraryKey, LibraryKeyRecord or LibraryTables are destroyed here and
// must not be used afterwards.
void TElementMainForm::CloseLibraries() {
  FLibTables1.reset();
  FLibTables2.reset();
}

void TElementMainForm::ViewLibraryKey(const QString &keyNumber) {
  TTable &row = *TableElementData;
  const int libraryIndex = row.FieldByName(QStringLiteral("KEY%1LIB").arg(keyNumber)).AsInteger();
  const int32_t code = row.FieldByName(QStringLiteral("KEY%1CODE").arg(keyNumber)).AsInteger();
  // Throws when the row has no valid key in this slot, so callers need a handler, as
  // ConnectLibraryKeyPanel has.
  TLibDBTables &tables = LocateLibraryKey(libraryIndex, code);
  if (!LibraryKeyCalls().ViewLibraryKeyData) {
    ShowInfoMessage(QStringLiteral("The library record form is not available."));
    return;
  }
  LibraryKeyCalls().ViewLibraryKeyData(tables.KeyTable().FieldByName(QStringLiteral("TYPECODE")).AsInteger(),
                                       tables.KeyTable().FieldByName(QStringLiteral("SUBCLASS")).AsInteger(), tables);
  // The record form was given the same tables and may have moved them, so they are placed on the
  // element's key again.
  LocateLibraryKey(libraryIndex, code);
}

bool TElementMainForm::LibraryManagerAvailable() { return bool(LibraryKeyManagement()); }

void TElementMainForm::LibCreateClick() {
  // The manager is opened on the network's first library only, with the element's type and
  // subtype. Nothing happens when no manager is installed.
  if (LibraryKeyManagement())
    LibraryKeyManagement()(LibraryFilePart(FLibrary1), LibraryPathPart(FLibrary1), FTypecode, FSubtype);
}

// Opens the library manager and then reports the element's key. Without a key the result is false
// and both outputs stay as they were.
bool TElementMainForm::OpenLibraryManager(int &libraryIndex, int32_t &code) {
  LibCreateClick();
  TTable &row = *TableElementData;
  if (!HasLibraryKey(row))
    return false;
  libraryIndex = row.FieldByName(QStringLiteral("KEY1LIB")).AsInteger();
  // The code is read through the search cursor, not from the row being edited. An element that
  // this cursor does not find yields 0.
  code = TableElementDataSearch->FindKey({FTypecode, FSeqNo})
             ? TableElementDataSearch->FieldByName(QStringLiteral("KEY1CODE")).AsInteger()
             : 0;
  return true;
}

// Puts the selection off until the timer fires, so the current event can finish first. A second
// request before then replaces the first and starts the delay again.
void TElementMainForm::ShowLibKeySelFormLater(std::function<void()> handler) {
  FKeySelectionHandler = std::move(handler);
  Tim_ShowLibKeySelForm->start();
}

bool TElementMainForm::SelectLibraryKey(TFrm_LibKeySel *(*formClass)(QWidget *), const QString &keySlot,
                                        int &libraryNo, int32_t &code) {
  TLibKeyRef key;
  if (!ChooseLibraryKey(formClass, key))
    return false;
  // Stores the chosen key in the slot's columns of the element row before its numbers are
  // returned. If the choice was abandoned, neither the row nor the outputs change.
  StoreLibraryKeyInRecord(*TableElementData, key.LibCode, key.LibraryNo, key.KeyName, keySlot);
  libraryNo = key.LibraryNo;
  code = key.LibCode;
  return true;
}

// An installed selector takes the place of the usual selection form; both return false when no key
// was chosen.
bool TElementMainForm::ChooseLibraryKey(TFrm_LibKeySel *(*formClass)(QWidget *), TLibKeyRef &key) {
  if (ElementKeySelectorSlot())
    return ElementKeySelectorSlot()(formClass, FNetId, key);
  return SelectLibraryKeyOfKind(formClass, TLibraryNames(FNetId), key);
}

// Carries the four key slots of a pasted element into this network. A library number means a place
// in one network's own list, so it has to be translated: a key from the source's library 2 gets
// number 1 here if that same library is the first one of this network. A slot without a key is
// left alone.
void TElementMainForm::TransferLibraryKeys(TTable &source, TTable &target, int sourceNetId) {
  for (int n = 1; n <= 4; ++n) {
    TLibKeyRef key;
    if (!TransferLibraryKey(source, n, sourceNetId, key))
      continue;
    target.FieldByName(QStringLiteral("KEY%1CODE").arg(n)).SetAsInteger(key.LibCode);
    target.FieldByName(QStringLiteral("LIBKEY%1").arg(n)).SetAsString(key.KeyName);
    target.FieldByName(QStringLiteral("KEY%1LIB").arg(n)).SetAsInteger(key.LibraryNo);
  }
}

bool TElementMainForm::TransferLibraryKey(TDataSet &source, int slot, int sourceNetId, TLibKeyRef &key) {
  const int32_t code = source.FieldByName(QStringLiteral("KEY%1CODE").arg(slot)).AsInteger();
  // A code below 1 means the slot holds no key.
  if (code < 1)
    return false;
  const TLibraryNames sourceNames(sourceNetId);
  const int sourceLibrary = source.FieldByName(QStringLiteral("KEY%1LIB").arg(slot)).AsInteger();
  // Only number 2, with a second library present, means the second library; any other number is
  // read as the first.
  const QString sourceName = sourceNames.GetFullName(sourceLibrary == 2 && sourceNames.Count() > 1 ? 2 : 1);
  key.LibCode = code;
  key.KeyName = source.FieldByName(QStringLiteral("LIBKEY%1").arg(slot)).AsString();
  // The same library in both networks needs no new key, only the right number. Names are compared
  // without regard to case.
  if (sourceName.compare(FLibrary1, Qt::CaseInsensitive) == 0) {
    key.LibraryNo = 1;
    return true;
  }
  if (!FLibrary2.isEmpty() && sourceName.compare(FLibrary2, Qt::CaseInsensitive) == 0) {
    key.LibraryNo = 2;
    return true;
  }
  TNetLibrary sourceLibraries(sourceNetId);
  TNetLibrary ownLibraries(FNetId);
  // The libraries differ, so the source's key is located first and then looked for in this
  // network's libraries.
  sourceLibraries.LocateKey(sourceLibrary, code, 0);
  TLibDBTables *from = sourceLibraries.GetDBTable(sourceLibrary);
  // Acquiring the key into this network's library is the library manager's; until it is
  // there a key found in neither library ends the paste as an abandoned acquisition would.
  if (!from || !ownLibraries.KeyExists(*from, true))
    throw Exception(QStringLiteral("The library key copy operation was abandoned. The paste operation will not "
                                   "proceed."));
  // The matching key here may have another code and name than the source's, so all three values
  // are taken from the one that was found.
  key.LibraryNo = ownLibraries.CurrentLibrary;
  key.LibCode = ownLibraries.KeyCode;
  key.KeyName = ownLibraries.KeyName;
  return true;
}

// --- The control-busbar panel ---

void TElementMainForm::InitControlBusbarPanel(const QString &suffix, int messageContext, int messageNumber) {
  // The button's caption is common to the forms, while the label's comes from the message context
  // of the kind that calls.
  SetControlText(QStringLiteral("Button_SelectCtrlBus") + suffix, GetMessageText(5, 8001, 25));
  SetControlText(QStringLiteral("Label_CtrlBus") + suffix, GetMessageText(5, messageContext, messageNumber));
  SetControlText(QStringLiteral("Label_CtrlBus_val") + suffix, QString());
  SetControlEnabled(QStringLiteral("Button_SelectCtrlBus") + suffix, FEditMode != ModeView);
}

// Looks up the busbar number held in the given column. A number with no busbar row, such as 0 for
// none chosen, shows the same text as a missing library key.
void TElementMainForm::ShowControlBusbarName(const QString &suffix, const QString &fieldName) {
  const int busbar = TableElementData->FieldByName(fieldName).AsInteger();
  const bool found = TableElementDataSearch->FindKey({tcBusbar, busbar});
  SetControlText(QStringLiteral("Label_CtrlBus_val") + suffix,
                 found ? TableElementDataSearch->FieldByName(QStringLiteral("ELEMENT_NAME")).AsString()
                       : GetMessageText(5, 8001, 38));
}

void TElementMainForm::PickElements(std::initializer_list<int32_t> typecodes, TFormPick picked) {
  // The pick ends at some later click, when the form or the diagram window may already be gone;
  // the guarded pointers are then null and the callback leaves them alone.
  QPointer<TElementMainForm> self(this);
  QPointer<TNetDiagWin> window(FOwner);
  FOwner->StartElementPick(
      this,
      [self, window, picked](int32_t code, int32_t seqNo, bool isPick) -> uint8_t {
        // An abandoned pick also comes here, with isPick false, and must not change the element.
        if (isPick && self && picked)
          picked(code, seqNo);
        // The form stays modal over the window once the pick is over.
        if (window)
          DisableDiagramWindow(*window);
        return 1;
      },
      false, false, MakeKindSet(typecodes));
}

void TElementMainForm::PickControlBusbar(const QString &fieldName, const QString &suffix,
                                         std::function<void()> notification) {
  // The lambda may use the form directly, because PickElements calls it only while the form still
  // exists.
  PickElements({tcBusbar}, [this, fieldName, suffix, notification](int32_t, int32_t seqNo) {
    // The column is written first, since ShowControlBusbarName reads the number back from the row.
    // The notification runs last and so sees both the row and the label up to date.
    EditElementRow().FieldByName(fieldName).SetAsInteger(seqNo);
    ShowControlBusbarName(suffix, fieldName);
    if (notification)
      notification();
  });
}
