#include "libraryforms/DocListForm.h"

#include "foundation/MessageBoxes.h"
#include "library/shared/DocList.h"
#include "platform/base/Exception.h"
#include "platform/tables/DataSet.h"
#include "platform/tables/Table.h"

#include <QAction>
#include <QActionGroup>
#include <QDateTime>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLocale>
#include <QMenu>
#include <QMimeDatabase>
#include <QPainter>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// The view style of the last list closed: a new list starts in it.
bool GDocListDetails = true;

TDocumentOpener &DocumentOpenerSlot() {
  static TDocumentOpener opener;
  return opener;
}

const QString DocMissingText = QStringLiteral("?????");

// The red exclamation mark of a document of high importance, on the window colour.
QPixmap DocImportanceMark() {
  QImage image(16, 16, QImage::Format_RGB32);
  image.fill(QPalette().color(QPalette::Base));
  const QRgb red = qRgb(255, 0, 0);
  for (int y = 2; y <= 5; ++y)
    for (int x : {6, 9})
      image.setPixel(x, y, red);
  for (int y = 1; y <= 8; ++y)
    for (int x : {7, 8})
      image.setPixel(x, y, red);
  for (int y = 11; y <= 13; ++y)
    for (int x = 7; x <= 8; ++x)
      image.setPixel(x, y, red);
  return QPixmap::fromImage(image);
}

// An item that sorts by the values its column stands for.
class TDocListItem : public QTreeWidgetItem {
public:
  TDoc *Doc = nullptr;
  qint64 Size = 0;
  QDateTime Date;
  bool operator<(const QTreeWidgetItem &other) const override {
    const auto &o = static_cast<const TDocListItem &>(other);
    switch (treeWidget()->sortColumn()) {
    case TLv_DocList::colSize:
      return Size < o.Size;
    case TLv_DocList::colDate:
      return Date < o.Date;
    default: {
      const int column = treeWidget()->sortColumn();
      return text(column).compare(o.text(column), Qt::CaseInsensitive) < 0;
    }
    }
  }
};

} // namespace

QString DocSizeText(qint64 bytes) {
  if (bytes == 0)
    return QStringLiteral("0KB");
  if (bytes < 1024)
    return QStringLiteral("1KB");
  return QLocale().toString(qRound64(double(bytes) / 1024)) + QStringLiteral("KB");
}

void SetDocumentOpener(TDocumentOpener opener) { DocumentOpenerSlot() = std::move(opener); }

TLv_DocList::TLv_DocList(QWidget *parent, bool editable)
    : QTreeWidget(parent), FDocs(std::make_unique<TDocList>()), FEditable(editable) {
  setObjectName(QStringLiteral("Lv_DocList"));
  setRootIsDecorated(false);
  setColumnCount(7);
  setHeaderLabels({QStringLiteral("Display Name"), QString(), QStringLiteral("File Name"), QStringLiteral("Size"),
                   QStringLiteral("Type"), QStringLiteral("Date Modified"), QString()});
  const int widths[] = {125, 18, 150, 50, 120, 100, 0};
  for (int c = 0; c < 7; ++c)
    setColumnWidth(c, widths[c]);
  header()->setSectionResizeMode(colImportance, QHeaderView::Fixed);
  header()->setSectionResizeMode(colEmpty, QHeaderView::Fixed);
  headerItem()->setTextAlignment(colSize, Qt::AlignRight);
  header()->setSectionsClickable(true);
  connect(header(), &QHeaderView::sectionClicked, this, &TLv_DocList::HeaderClicked);
  connect(this, &QTreeWidget::itemDoubleClicked, this, [this] { OpenSelected(); });
  SetDetails(GDocListDetails);
}

TLv_DocList::~TLv_DocList() { GDocListDetails = Details(); }

void TLv_DocList::SetModified(bool modified) {
  FModified = modified;
  if (modified && OnModified)
    OnModified();
}

void TLv_DocList::SetDetails(bool details) {
  setHeaderHidden(!details);
  for (int c = 1; c < columnCount(); ++c)
    setColumnHidden(c, !details);
}

void TLv_DocList::FillItem(QTreeWidgetItem &item, TDoc &doc) {
  auto &docItem = static_cast<TDocListItem &>(item);
  const QString full = doc.GetFullName();
  const QFileInfo info(full);
  docItem.Doc = &doc;
  if (doc.Exists() && info.exists()) {
    static QFileIconProvider icons;
    docItem.setText(colDisplayName, info.fileName());
    docItem.setIcon(colDisplayName, icons.icon(info));
    docItem.Size = info.size();
    docItem.Date = info.lastModified();
    docItem.setText(colSize, DocSizeText(docItem.Size));
    docItem.setText(colType, QMimeDatabase().mimeTypeForFile(info).comment());
    docItem.setText(colDate, QLocale().toString(docItem.Date.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
                                 QLocale().toString(docItem.Date.time(), QLocale::ShortFormat));
  } else {
    docItem.setText(colDisplayName, full);
    docItem.setText(colSize, DocMissingText);
    docItem.setText(colType, QStringLiteral("FILE NOT FOUND"));
    docItem.setText(colDate, DocMissingText);
  }
  docItem.setText(colFileName, full);
  docItem.setTextAlignment(colSize, Qt::AlignRight | Qt::AlignVCenter);
  docItem.setIcon(colImportance, doc.Importance() == 1 ? QIcon(DocImportanceMark()) : QIcon());
}

void TLv_DocList::ShowDoc(TDoc &doc) {
  auto *item = new TDocListItem;
  FillItem(*item, doc);
  addTopLevelItem(item);
  sortItems(FSortColumn, FSortOrder);
}

void TLv_DocList::LoadFromRecord(TDataSet &row) {
  clear();
  FDocs->LoadFromRecord(row);
  for (int i = 0; i < FDocs->Count(); ++i)
    ShowDoc(FDocs->GetItem(i));
  FModified = false;
}

void TLv_DocList::SaveToRecord(TTable &row) {
  if (!FModified)
    return;
  FDocs->SaveToRecord(row);
  FModified = false;
}

int TLv_DocList::AddFiles(const QStringList &fileNames) {
  if (!FEditable)
    return 0;
  int added = 0;
  for (const QString &name : fileNames)
    if (TDoc *doc = FDocs->AddFile(name)) {
      ShowDoc(*doc);
      ++added;
    }
  if (added)
    SetModified(true);
  return added;
}

TDoc *TLv_DocList::SelectedDoc() const {
  const auto *item = static_cast<TDocListItem *>(currentItem());
  return item && item->isSelected() ? item->Doc : nullptr;
}

void TLv_DocList::RemoveSelected() {
  TDoc *doc = SelectedDoc();
  if (!FEditable || !doc)
    return;
  delete currentItem();
  FDocs->Remove(doc);
  SetModified(true);
}

void TLv_DocList::ClearAll() {
  if (!FEditable || FDocs->Count() == 0)
    return;
  clear();
  FDocs->Clear();
  SetModified(true);
}

void TLv_DocList::ToggleImportance() {
  TDoc *doc = SelectedDoc();
  if (!doc)
    return;
  doc->SetImportance(doc->Importance() == 1 ? 0 : 1);
  FillItem(*currentItem(), *doc);
  SetModified(true);
}

void TLv_DocList::OpenSelected() {
  TDoc *doc = SelectedDoc();
  if (!doc || !doc->Exists())
    return;
  // Lists arrive inside libraries from other parties: a program, a script or a desktop entry
  // is never started from one, whatever its name, and anything else is opened only when asked.
  const QString file = doc->GetFullName();
  if (TDocList::IsExecutable(file) || QFileInfo(file).suffix().compare(QLatin1String("desktop"), Qt::CaseInsensitive) == 0) {
    ShowErrorMessage(QStringLiteral("%1 is a program or a script and is not opened from a document list.").arg(file));
    return;
  }
  if (MessageDialog(TMessageKind::Confirmation, QStringLiteral("Open %1?").arg(file), mbYes | mbNo) != mbYes)
    return;
  if (DocumentOpenerSlot())
    DocumentOpenerSlot()(file);
  else
    QDesktopServices::openUrl(QUrl::fromLocalFile(file));
}

void TLv_DocList::HeaderClicked(int column) {
  if (column == colImportance || column == colEmpty)
    return;
  FSortOrder = column == FSortColumn && FSortOrder == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
  FSortColumn = column;
  sortItems(FSortColumn, FSortOrder);
}

void TLv_DocList::keyPressEvent(QKeyEvent *event) {
  if (event->key() == Qt::Key_Delete) {
    RemoveSelected();
    return;
  }
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    OpenSelected();
    return;
  }
  QTreeWidget::keyPressEvent(event);
}

// --- The page ---

TFrm_DocList::TFrm_DocList(QWidget *tabPage, bool readOnly, TDataSet &row) : QWidget(tabPage) {
  setObjectName(QStringLiteral("Frm_DocList"));
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  FToolBar = new QToolBar(this);
  layout->addWidget(FToolBar);
  FListView = new TLv_DocList(this, !readOnly);
  layout->addWidget(FListView);
  if (!tabPage->layout())
    (new QVBoxLayout(tabPage))->addWidget(this);
  else
    tabPage->layout()->addWidget(this);

  QAction *actAdd = MakeAction("actAdd", QStringLiteral("&Add Document..."), QStringLiteral("Add a document to the list"));
  QAction *actRemove = MakeAction("actRemove", QStringLiteral("&Remove"), QStringLiteral("Remove selected item from list"));
  QAction *actClear = MakeAction("actClear", QStringLiteral("&Clear"), QStringLiteral("Clear list"));
  QAction *actOpen = MakeAction("actOpen", QStringLiteral("&Open..."), QStringLiteral("Open selected item"));
  QAction *actImportanceHi = MakeAction("actImportanceHi", QStringLiteral("Importance: &Hi"), QStringLiteral("Importance: High"));
  actImportanceHi->setCheckable(true);
  QAction *actList = MakeAction("actList", QStringLiteral("&List"), QString());
  QAction *actDetails = MakeAction("actDetails", QStringLiteral("&Details"), QString());
  QAction *hyperlink = MakeAction("actAddHyperlink", QStringLiteral("Add &Hyperlink"), QStringLiteral("Add a Hyperlink to the list"));
  hyperlink->setVisible(false);
  auto *style = new QActionGroup(this);
  for (QAction *a : {actList, actDetails}) {
    a->setCheckable(true);
    style->addAction(a);
  }
  for (QAction *a : {actAdd, actRemove, actClear, actOpen, actImportanceHi})
    FToolBar->addAction(a);
  FToolBar->addSeparator();
  FToolBar->addAction(actList);
  FToolBar->addAction(actDetails);
  PopupMenu1 = new QMenu(this);
  for (QAction *a : {actAdd, actRemove, actClear, actOpen, actList, actDetails})
    PopupMenu1->addAction(a);
  FListView->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(FListView, &QWidget::customContextMenuRequested, this,
          [this](const QPoint &at) { PopupMenu1->popup(FListView->viewport()->mapToGlobal(at)); });

  connect(actAdd, &QAction::triggered, this, &TFrm_DocList::actAddExecute);
  connect(actRemove, &QAction::triggered, this, &TFrm_DocList::actRemoveExecute);
  connect(actClear, &QAction::triggered, this, &TFrm_DocList::actClearExecute);
  connect(actOpen, &QAction::triggered, this, &TFrm_DocList::actOpenExecute);
  connect(actImportanceHi, &QAction::triggered, this, &TFrm_DocList::actImportanceHiExecute);
  connect(actList, &QAction::triggered, this, &TFrm_DocList::actListExecute);
  connect(actDetails, &QAction::triggered, this, &TFrm_DocList::actDetailsExecute);
  connect(FListView, &QTreeWidget::itemSelectionChanged, this, &TFrm_DocList::UpdateActions);

  LoadFromRecord(row);
  (FListView->Details() ? actDetails : actList)->setChecked(true);
  show();
}

TFrm_DocList::~TFrm_DocList() = default;

QAction *TFrm_DocList::MakeAction(const char *name, const QString &caption, const QString &hint) {
  auto *action = new QAction(caption, this);
  action->setObjectName(QLatin1String(name));
  action->setToolTip(hint);
  return action;
}

QAction *TFrm_DocList::Action(const char *name) const { return findChild<QAction *>(QLatin1String(name)); }

void TFrm_DocList::LoadFromRecord(TDataSet &row) {
  FListView->LoadFromRecord(row);
  UpdateActions();
}

void TFrm_DocList::UpdateActions() {
  const bool editable = FListView->Editable() && FListView->Docs().Loaded();
  for (const char *name : {"actAdd", "actRemove", "actClear", "actImportanceHi"})
    Action(name)->setEnabled(editable);
  const TDoc *doc = FListView->SelectedDoc();
  QAction *importance = Action("actImportanceHi");
  importance->setChecked(doc && doc->Importance() == 1);
  importance->setEnabled(doc && doc->Exists() && editable);
  Action("actOpen")->setEnabled(doc && doc->Exists());
  Action("actRemove")->setEnabled(doc && editable);
}

void TFrm_DocList::actAddExecute() {
  if (!FListView->Editable())
    return;
  QFileDialog dialog(this, QStringLiteral("Add Document"));
  dialog.setFileMode(QFileDialog::ExistingFiles);
  dialog.setLabelText(QFileDialog::Accept, QStringLiteral("&Add"));
  if (dialog.exec() == QDialog::Accepted)
    FListView->AddFiles(dialog.selectedFiles());
  UpdateActions();
}

void TFrm_DocList::actRemoveExecute() {
  if (MessageDialog(TMessageKind::Confirmation, QStringLiteral("Are you sure you want to delete this item?"),
                    mbYes | mbNo) != mbYes)
    return;
  FListView->RemoveSelected();
  UpdateActions();
}

void TFrm_DocList::actClearExecute() {
  if (MessageDialog(TMessageKind::Confirmation, QStringLiteral("Are you sure you want to clear the list?"),
                    mbYes | mbNo) != mbYes)
    return;
  FListView->ClearAll();
  UpdateActions();
}

void TFrm_DocList::actOpenExecute() { FListView->OpenSelected(); }

void TFrm_DocList::actListExecute() { FListView->SetDetails(false); }

void TFrm_DocList::actDetailsExecute() { FListView->SetDetails(true); }

void TFrm_DocList::ReplaceListInLayout(QWidget *replacement) {
  layout()->replaceWidget(FListView, replacement);
}

void TFrm_DocList::actImportanceHiExecute() {
  FListView->ToggleImportance();
  UpdateActions();
}
