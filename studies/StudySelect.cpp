/*
 * Runs a modal dialog that lists the stored studies of one type and hands back the data state and
 * study number of the one chosen. ShowStudySelection builds and runs the form; showing it leads
 * through FormShow to Chk_ShowAllStudiesClick, which sets the column widths and has FillStudyList
 * read the rows. Each list item carries an index into FStudies, so the two are cleared and filled
 * together, and StudyOf turns an item back into its study for the OK and memo buttons.
 * FDataStateColWidth keeps the second column's width while that column is hidden, and
 * FSettingColumns marks width changes made by code rather than by dragging.
 */
#include "studies/StudySelect.h"

#include "components/FormStatePersist.h"
#include "foundation/ElementTypes.h"
#include "foundation/MessageBoxes.h"
#include "foundation/MessageTable.h"
#include "netdb/WorkingSet.h"
#include "network/forms/NetMemoForm.h"
#include "platform/tables/Database.h"
#include "platform/tables/Field.h"
#include "platform/tables/Query.h"
#include "platform/tables/Table.h"
#include "platform/tables/TableNames.h"

#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <memory>

namespace {
constexpr int StudySelectObjectRole = Qt::UserRole + 1;
const QColor OtherStateColour(192, 192, 192);
} // namespace

TStudySelectForm::TStudySelectForm(QWidget *AOwner, int ANetworkId, int ADataStateId, int AStudyType)
    : QDialog(AOwner), FNetworkId(ANetworkId), FDataStateId(ADataStateId), FStudyType(AStudyType) {
  setObjectName(QStringLiteral("StudySelectForm"));
  // The controls must exist before the state object is set up, since its save callback reads the
  // check box.
  BuildControls();
  FormStatePersist1 = new TFormStatePersist(this);
  FormStatePersist1->AutoCenterInOwner = true;
  // Saved under the same two names that FormShow reads back. The remembered width is written, not
  // the column's present one, which is 0 while the box is unchecked.
  FormStatePersist1->OnSaveExtraData = [this](TFormStatePersist &state) {
    state.WriteValue(QStringLiteral("ShowAllStudies"), Chk_ShowAllStudies->isChecked());
    state.WriteValue(QStringLiteral("DataStateColWidth"), FDataStateColWidth);
  };
  FormStatePersist1->Loaded();
}

// The list widget is a child that QObject's destructor deletes later, so it can still be cleared
// here.
TStudySelectForm::~TStudySelectForm() { ClearStudyList(); }

void TStudySelectForm::BuildControls() {
  setMinimumSize(500, 150);
  resize(492, 206);
  if (parentWidget())
    setWindowIcon(parentWidget()->windowIcon());
  Listview1 = new QTreeWidget(this);
  Listview1->setObjectName(QStringLiteral("Listview1"));
  Listview1->setRootIsDecorated(false);
  Listview1->setSelectionBehavior(QAbstractItemView::SelectRows);
  Listview1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  Listview1->setHeaderLabels({QStringLiteral("Study Name"), QStringLiteral("Data State Name")});
  Listview1->header()->setSectionsClickable(false);
  // With a minimum of 0 a column can be narrowed to nothing, which hiding the data state column
  // relies on.
  Listview1->header()->setMinimumSectionSize(0);
  // The widths are shared out by the handlers below; a stretching last section would be resized by
  // the header as well.
  Listview1->header()->setStretchLastSection(false);
  Listview1->installEventFilter(this);
  // The header signals this for widths set by code too, hence the FSettingColumns guard in the
  // handler.
  connect(Listview1->header(), &QHeaderView::sectionResized, this,
          [this](int column, int, int) { Listview1EndColumnResize(column); });
  connect(Listview1, &QTreeWidget::itemDoubleClicked, this, [this] { Listview1DblClick(); });

  Chk_ShowAllStudies = new QCheckBox(QStringLiteral("Show studies from all data states"), this);
  Chk_ShowAllStudies->setObjectName(QStringLiteral("Chk_ShowAllStudies"));
  // Unlike toggled, clicked is not emitted by setChecked, so restoring the box in FormShow does
  // not fill the list by itself.
  connect(Chk_ShowAllStudies, &QCheckBox::clicked, this, &TStudySelectForm::Chk_ShowAllStudiesClick);
  auto *note = new QLabel(QStringLiteral("(Those not from current data state are italicised)"), this);
  note->setStyleSheet(QStringLiteral("color: maroon"));
  Button_Ok = new QPushButton(QStringLiteral("&OK"), this);
  Button_Ok->setObjectName(QStringLiteral("Button_Ok"));
  Button_Ok->setDefault(true);
  Button_Memo = new QPushButton(QStringLiteral("Show &Memo"), this);
  Button_Memo->setObjectName(QStringLiteral("Button_Memo"));
  Button_Cancel = new QPushButton(QStringLiteral("&Cancel"), this);
  Button_Cancel->setObjectName(QStringLiteral("Button_Cancel"));
  connect(Button_Ok, &QPushButton::clicked, this, &TStudySelectForm::Button_OkClick);
  connect(Button_Memo, &QPushButton::clicked, this, &TStudySelectForm::Button_MemoClick);
  connect(Button_Cancel, &QPushButton::clicked, this, &QDialog::reject);

  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(6, 6, 6, 0);
  layout->addWidget(Listview1, 1);
  auto *bottom = new QHBoxLayout;
  auto *boxes = new QVBoxLayout;
  boxes->addWidget(Chk_ShowAllStudies);
  boxes->addWidget(note);
  bottom->addLayout(boxes, 1);
  bottom->addWidget(Button_Ok);
  bottom->addWidget(Button_Memo);
  bottom->addWidget(Button_Cancel);
  layout->addLayout(bottom);
}

void TStudySelectForm::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  // A spontaneous show comes from the window system, as when a minimised window is restored;
  // reloading then would drop the user's selection and any change to the box.
  if (!event->spontaneous())
    FormShow();
}

void TStudySelectForm::FormShow() {
  setWindowTitle(StudyTypeName(FStudyType) + QLatin1Char(' ') + GetMessageText(5, 8022, 1));
  // The width has to be read before the click handler runs, as the handler divides the list by it.
  FDataStateColWidth = FormStatePersist1->ReadValue(QStringLiteral("DataStateColWidth"), 100);
  Chk_ShowAllStudies->setChecked(FormStatePersist1->ReadValue(QStringLiteral("ShowAllStudies"), false));
  Chk_ShowAllStudiesClick();
}

int TStudySelectForm::ListClientWidth() const { return Listview1->viewport()->width(); }

void TStudySelectForm::Chk_ShowAllStudiesClick() {
  // Keeps Listview1EndColumnResize from taking these widths for a drag and overwriting
  // FDataStateColWidth. With a viewport of 480 and a remembered width of 100, the columns become
  // 380 and 100, or 480 and 0 when the box is unchecked.
  FSettingColumns = true;
  if (Chk_ShowAllStudies->isChecked()) {
    Listview1->setColumnWidth(0, ListClientWidth() - FDataStateColWidth);
    Listview1->setColumnWidth(1, FDataStateColWidth);
  } else {
    Listview1->setColumnWidth(0, ListClientWidth());
    Listview1->setColumnWidth(1, 0);
  }
  FSettingColumns = false;
  FillStudyList();
}

void TStudySelectForm::ClearStudyList() {
  Listview1->clear();
  FStudies.clear();
}

const TStudyListObject *TStudySelectForm::StudyOf(const QTreeWidgetItem *AItem) const {
  if (!AItem)
    return nullptr;
  const int index = AItem->data(0, StudySelectObjectRole).toInt();
  // A null item or an index outside FStudies gives null, which callers take as nothing chosen. The
  // pointer is good until the list is next filled or cleared.
  return index >= 0 && index < int(FStudies.size()) ? FStudies[size_t(index)].get() : nullptr;
}

void TStudySelectForm::FillStudyList() {
  // The network database's table name comes from the user's choice of database: it is
  // checked and quoted, and every value is bound.
  TQuery names(CurrentNetworkDatabase());
  names.SetSQL(QStringList{QStringLiteral("SELECT"), QStringLiteral("  NAME"), QStringLiteral("FROM"),
                           SqlIdentifier(NetworkDatabaseTableName(TNetworkTableKind::NT)),
                           QStringLiteral("WHERE"), QStringLiteral("  (NETID=:NetId) AND"),
                           QStringLiteral("  (STATEID=:DsID) AND"), QStringLiteral("  (RECTYPE=2)")});
  // The network is the same for every study, so it is bound once; DsID is bound anew for each row
  // below.
  names.ParamByName(QStringLiteral("NetId")).SetAsInteger(FNetworkId);
  ClearStudyList();

  const bool allStates = Chk_ShowAllStudies->isChecked();
  TQuery studies(WorkingDBAlias);
  QStringList sql{QStringLiteral("SELECT"), QStringLiteral("  *"), QStringLiteral("FROM"),
                  SqlIdentifier(WorkingTableName(TNetworkTableKind::SS, FNetworkId, FDataStateId)),
                  QStringLiteral("WHERE"), QStringLiteral("  (STUDYSEQ<:Limit) AND"),
                  QStringLiteral("  (STUDYTYPE=:StudyType)")};
  // The StateId parameter is in the statement only when this clause is added, so its binding
  // further down sits under the same test.
  if (!allStates)
    sql << QStringLiteral("AND (STATEID=:StateId)");
  sql << QStringLiteral("ORDER BY") << QStringLiteral("  STATEID,") << QStringLiteral("  STUDY_TITLE");
  studies.SetSQL(sql);
  // Studies numbered 30000 or above are left out of the list.
  studies.ParamByName(QStringLiteral("Limit")).SetAsInteger(30000);
  studies.ParamByName(QStringLiteral("StudyType")).SetAsInteger(FStudyType);
  if (!allStates)
    studies.ParamByName(QStringLiteral("StateId")).SetAsInteger(FDataStateId);
  studies.Open();
  for (; !studies.Eof(); studies.Next()) {
    auto study = std::make_unique<TStudyListObject>();
    study->NetworkId = FNetworkId;
    study->DataStateId = studies.FieldByName(QStringLiteral("STATEID")).AsInteger();
    study->StudySeq = studies.FieldByName(QStringLiteral("STUDYSEQ")).AsInteger();
    names.ParamByName(QStringLiteral("DsID")).SetAsInteger(study->DataStateId);
    names.Open();
    // A data state without a name row leaves the name empty; the study is still listed.
    study->DataStateName = names.IsEmpty() ? QString() : names.Fields(0).AsString();
    // Closed so that the next row's DsID takes effect when the query is opened again.
    names.Close();
    auto *item = new QTreeWidgetItem(
        QStringList{studies.FieldByName(QStringLiteral("STUDY_TITLE")).AsString(), study->DataStateName});
    if (study->DataStateId != FDataStateId) {
      QFont italic = Listview1->font();
      italic.setItalic(true);
      for (int column = 0; column < 2; ++column) {
        item->setFont(column, italic);
        item->setForeground(column, OtherStateColour);
      }
    }
    // The size before the push is the index the study is about to get: the first item holds 0, the
    // second 1. Sorting the items would therefore do no harm, but removing an entry from FStudies
    // would shift the later ones.
    item->setData(0, StudySelectObjectRole, int(FStudies.size()));
    FStudies.push_back(std::move(study));
    Listview1->addTopLevelItem(item);
  }
  const bool any = Listview1->topLevelItemCount() > 0;
  Button_Ok->setEnabled(any);
  Button_Memo->setEnabled(any);
  // Making the first item current also selects it, so OK works at once without a click.
  if (any)
    Listview1->setCurrentItem(Listview1->topLevelItem(0));
}

void TStudySelectForm::Button_OkClick() {
  const TStudyListObject *study = StudyOf(Listview1->currentItem());
  // An item can be current without being selected, for instance after a Ctrl+click that deselects
  // it. An empty list gives a null study, so the second test never meets a null item.
  if (!study || !Listview1->currentItem()->isSelected()) {
    ShowInfoMessage(QStringLiteral("Please select an item in the list"));
    return;
  }
  FSelectedStudySeq = study->StudySeq;
  FSelectedStateId = study->DataStateId;
  accept();
}

// Goes through the OK handler, so a double-click is held to the same selection check.
void TStudySelectForm::Listview1DblClick() {
  if (Listview1->topLevelItemCount() > 0)
    Button_OkClick();
}

void TStudySelectForm::Button_MemoClick() {
  QTreeWidgetItem *item = Listview1->currentItem();
  const TStudyListObject *study = StudyOf(item);
  if (!study)
    return;
  TTable setups(QString(WorkingDBAlias), WorkingTableName(TNetworkTableKind::SS, FNetworkId, FDataStateId));
  setups.SetReadOnly(true);
  setups.Open();
  // The key takes the study's own data state, which differs from the dialog's when studies of all
  // states are shown. When the row is not found, no memo opens.
  if (setups.FindKey({study->NetworkId, study->DataStateId, FStudyType, study->StudySeq, 0}))
    ShowNetMemoForm(QStringLiteral("Memo for study: ") + item->text(0), QStringLiteral("DESCRIPTION"), setups, true);
}

void TStudySelectForm::Listview1EndColumnResize(int AColumn) {
  // Only a drag of the first column, with both columns showing, changes the remembered width.
  if (AColumn != 0 || FSettingColumns || !Chk_ShowAllStudies->isChecked())
    return;
  FSettingColumns = true;
  // The second column takes what the first leaves: in a viewport of 480, dragging the first to 300
  // gives 180, and dragging it to 500 gives 0 rather than -20.
  Listview1->setColumnWidth(1, std::max(0, ListClientWidth() - Listview1->columnWidth(0)));
  FDataStateColWidth = Listview1->columnWidth(1);
  FSettingColumns = false;
}

// Gives the change in width to the second column and leaves FDataStateColWidth alone, so resizing
// the window does not alter the width that is saved.
void TStudySelectForm::Listview1Resize() {
  FSettingColumns = true;
  Listview1->setColumnWidth(1, std::max(0, ListClientWidth() - Listview1->columnWidth(0)));
  FSettingColumns = false;
}

bool TStudySelectForm::eventFilter(QObject *watched, QEvent *event) {
  if (watched == Listview1 && event->type() == QEvent::Resize && Chk_ShowAllStudies->isChecked())
    Listview1Resize();
  // The event is passed on, not consumed, so the list still handles its own resize.
  return QDialog::eventFilter(watched, event);
}

bool ShowStudySelection(QWidget *AOwner, int ANetworkId, int AStudyType, int &ADataStateId, int &AStudySeq) {
  TStudySelectForm form(AOwner, ANetworkId, ADataStateId, AStudyType);
  // On cancel both reference arguments keep the caller's values.
  if (form.exec() != QDialog::Accepted)
    return false;
  ADataStateId = form.SelectedStateId();
  AStudySeq = form.SelectedStudySeq();
  return true;
}
