#include "protection/studies/OpenPictureForm.h"

#include "components/FormStatePersist.h"
#include "components/QelShellTreeView.h"
#include "components/pictures/qvImagePanel.h"
#include "foundation/WindowsInfo.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSortFilterProxyModel>
#include <QSplitter>
#include <QStatusBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString PictureExtensions = QStringLiteral("*.bmp;*.emf;*.jpg;*.jpeg;*.png;*.wmf");

// The list shows folders and pictures only.
class TPictureFilter : public QSortFilterProxyModel {
public:
  using QSortFilterProxyModel::QSortFilterProxyModel;

protected:
  bool filterAcceptsRow(int row, const QModelIndex &parent) const override {
    const auto *model = static_cast<QFileSystemModel *>(sourceModel());
    const QModelIndex index = model->index(row, 0, parent);
    // Only the shown folder's entries are filtered; the folders above them stay so the
    // list can reach its folder.
    if (parent != model->index(model->rootPath()))
      return true;
    return TFrm_OpenPicture::AcceptPictureFile(model->fileInfo(index));
  }
};

// Typing in the list does not jump to names.
class TShellListView : public QListView {
public:
  using QListView::QListView;

protected:
  void keyPressEvent(QKeyEvent *event) override { event->accept(); }
  void keyboardSearch(const QString &) override {}
};

} // namespace

TFrm_OpenPicture::TFrm_OpenPicture(QWidget *owner)
    : QDialog(owner), FModel(new QFileSystemModel(this)), FFilter(new TPictureFilter(this)) {
  setObjectName(QStringLiteral("Frm_OpenPicture"));
  setWindowTitle(QStringLiteral("Open Picture"));
  auto *toolBar = new QHBoxLayout;
  toolBar->addWidget(new QLabel(QStringLiteral("  Look in:"), this));
  Cbo_Folder = new QComboBox(this);
  Cbo_Folder->setObjectName(QStringLiteral("Cbo_Folder"));
  toolBar->addWidget(Cbo_Folder, 1);
  const std::tuple<QAction **, QToolButton **, const char *, const char *> actions[] = {
      {&actUpOneLevel, &But_UpOneLevel, "actUpOneLevel", "Up &One Level"},
      {&actViewLargeIcons, &But_LargeIcons, "actViewLargeIcons", "&Large Icons"},
      {&actViewSmallIcons, &But_SmallIcons, "actViewSmallIcons", "&Small Icons"},
      {&actViewList, &But_List, "actViewList", "&List"},
      {&actViewDetails, &But_Report, "actViewDetails", "&Details"}};
  auto *views = new QActionGroup(this);
  for (const auto &[action, button, name, caption] : actions) {
    *action = new QAction(QString::fromLatin1(caption), this);
    (*action)->setObjectName(QString::fromLatin1(name));
    *button = new QToolButton(this);
    (*button)->setDefaultAction(*action);
    toolBar->addWidget(*button);
    if (*action != actUpOneLevel) {
      (*action)->setCheckable(true);
      views->addAction(*action);
      connect(*action, &QAction::triggered, this, [this, a = *action] { SetViewStyle(a); });
    }
  }
  But_UpOneLevel->setObjectName(QStringLiteral("But_UpOneLevel"));
  But_LargeIcons->setObjectName(QStringLiteral("But_LargeIcons"));
  But_SmallIcons->setObjectName(QStringLiteral("But_SmallIcons"));
  But_List->setObjectName(QStringLiteral("But_List"));
  But_Report->setObjectName(QStringLiteral("But_Report"));
  connect(actUpOneLevel, &QAction::triggered, this, &TFrm_OpenPicture::actUpOneLevelExecute);

  Pan_Left = new QWidget(this);
  Pan_Left->setObjectName(QStringLiteral("Pan_Left"));
  Lv_Shell = new TShellListView(Pan_Left);
  Lv_Shell->setObjectName(QStringLiteral("Lv_Shell"));
  Ed_FileName = new QLineEdit(Pan_Left);
  Ed_FileName->setObjectName(QStringLiteral("Ed_FileName"));
  Ed_FileName->setValidator(
      new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[^\\\\/:*\"?<>|]*")), Ed_FileName));
  Cbo_FileType = new QComboBox(Pan_Left);
  Cbo_FileType->setObjectName(QStringLiteral("Cbo_FileType"));
  But_Open = new QPushButton(QStringLiteral("&Open"), Pan_Left);
  But_Open->setObjectName(QStringLiteral("But_Open"));
  But_Open->setDefault(true);
  But_Cancel = new QPushButton(QStringLiteral("&Cancel"), Pan_Left);
  But_Cancel->setObjectName(QStringLiteral("But_Cancel"));
  auto *names = new QGridLayout;
  names->addWidget(new QLabel(QStringLiteral("File Name:"), Pan_Left), 0, 0);
  names->addWidget(Ed_FileName, 0, 1);
  names->addWidget(But_Open, 0, 2);
  names->addWidget(new QLabel(QStringLiteral("File of Type:"), Pan_Left), 1, 0);
  names->addWidget(Cbo_FileType, 1, 1);
  names->addWidget(But_Cancel, 1, 2);
  auto *left = new QVBoxLayout(Pan_Left);
  left->setContentsMargins(0, 0, 0, 0);
  left->addWidget(Lv_Shell, 1);
  left->addLayout(names);

  Pan_Right = new QWidget(this);
  Pan_Right->setObjectName(QStringLiteral("Pan_Right"));
  new QVBoxLayout(Pan_Right);
  Splitter1 = new QSplitter(this);
  Splitter1->setObjectName(QStringLiteral("Splitter1"));
  Splitter1->addWidget(Pan_Left);
  Splitter1->addWidget(Pan_Right);
  Splitter1->setStretchFactor(0, 2);
  Splitter1->setStretchFactor(1, 1);
  StatusBar1 = new QStatusBar(this);
  StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
  StatusBar1->setSizeGripEnabled(false);
  Lab_Status = new QLabel(StatusBar1);
  StatusBar1->addWidget(Lab_Status, 1);
  auto *layout = new QVBoxLayout(this);
  layout->addLayout(toolBar);
  layout->addWidget(Splitter1, 1);
  layout->addWidget(StatusBar1);
  resize(720, 460);

  connect(But_Open, &QPushButton::clicked, this, &QDialog::accept);
  connect(But_Cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(Lv_Shell, &QAbstractItemView::doubleClicked, this, &TFrm_OpenPicture::Lv_ShellDblClick);
  FormCreate();

  auto *persist = new TFormStatePersist(this);
  persist->OnRestoreExtraData = [this](TFormStatePersist &state) {
    const int width = state.ReadValue(QStringLiteral("PanLeftWidth"), 0);
    if (width > 0)
      Splitter1->setSizes({width, std::max(100, Splitter1->width() - width)});
  };
  persist->OnSaveExtraData = [this](TFormStatePersist &state) {
    state.WriteValue(QStringLiteral("PanLeftWidth"), Pan_Left->width());
    state.WriteValue(QStringLiteral("LastFolder"), ListFolder());
  };
  persist->Loaded();
}

TFrm_OpenPicture::~TFrm_OpenPicture() = default;

void TFrm_OpenPicture::FormCreate() {
  ImagePanel = new TqvImagePanel(Pan_Right);
  ImagePanel->SetExpand(false);
  ImagePanel->SetPopupOptions(poSaveToFile | poLoadFromFile);
  Pan_Right->layout()->addWidget(ImagePanel);
  ShellTree = new TKavroShellTreeView(Pan_Left, Lab_Status, true, false,
                                      [this](const QString &path, bool) { SetListFolder(path); });
  ShellTree->setObjectName(QStringLiteral("ShellTree"));
  static_cast<QVBoxLayout *>(Pan_Left->layout())->insertWidget(0, ShellTree, 1);
  FModel->setFilter(QDir::AllDirs | QDir::Files | QDir::NoDotAndDotDot);
  FFilter->setSourceModel(FModel);
  Lv_Shell->setModel(FFilter);
  connect(Lv_Shell->selectionModel(), &QItemSelectionModel::selectionChanged, this, &TFrm_OpenPicture::Lv_ShellChange);
  But_Open->setEnabled(false);
  actViewLargeIcons->setChecked(true);
  SetViewStyle(actViewLargeIcons);
  Cbo_FileType->addItem(QStringLiteral("All Picture Files (*.bmp;*.emf;*.jpg;*.jpeg;*.png;*.wmf)"));
}

void TFrm_OpenPicture::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  FormShow();
}

void TFrm_OpenPicture::FormShow() {
  if (!FRootFolder.isEmpty())
    return;
  TFormStatePersist state(this);
  state.AutoSaveRestore = false;
  state.Loaded();
  const QString last = state.ReadValue(QStringLiteral("LastFolder"), QString());
  SetListFolder(!last.isEmpty() && QFileInfo(last).isDir() ? last : TWindowsInfo().MyPicturesFolder());
}

bool TFrm_OpenPicture::AcceptPictureFile(const QFileInfo &info) {
  if (info.isDir())
    return true;
  if (!TQelShellTreeView::HideArchiveFiles(info.fileName()))
    return false;
  const QString suffix = info.suffix().toLower();
  return !suffix.isEmpty() && PictureExtensions.split(QLatin1Char(';')).contains(QStringLiteral("*.") + suffix);
}

void TFrm_OpenPicture::SetMultiSelect(bool value) {
  Lv_Shell->setSelectionMode(value ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
}

bool TFrm_OpenPicture::Execute(const QString &folder) {
  const QString root = folder.trimmed();
  if (!root.isEmpty() && QFileInfo(root).isDir())
    SetRootFolder(root);
  FFiles.clear();
  if (exec() != QDialog::Accepted)
    return false;
  QModelIndexList selected = Lv_Shell->selectionModel()->selectedIndexes();
  std::sort(selected.begin(), selected.end(), [](const QModelIndex &a, const QModelIndex &b) { return a.row() < b.row(); });
  for (const QModelIndex &index : selected)
    if (const QFileInfo info = InfoAt(index); info.isFile())
      FFiles << info.absoluteFilePath();
  return true;
}

void TFrm_OpenPicture::SetRootFolder(const QString &folder) {
  FRootFolder = folder;
  ShellTree->SelectFolder(folder);
  SetListFolder(folder);
}

QString TFrm_OpenPicture::ListFolder() const { return FModel->rootPath(); }

void TFrm_OpenPicture::SetListFolder(const QString &folder) {
  if (folder.isEmpty() || !QFileInfo(folder).isDir())
    return;
  const QString path = QDir(folder).absolutePath();
  if (Lv_Shell->selectionModel())
    Lv_Shell->selectionModel()->clearSelection();
  Lv_Shell->setRootIndex(FFilter->mapFromSource(FModel->setRootPath(path)));
  FFilter->invalidate();
  Lv_Shell->setRootIndex(FFilter->mapFromSource(FModel->index(path)));
  Lab_Status->setText(path);
  if (Cbo_Folder->findText(path) < 0)
    Cbo_Folder->insertItem(0, path);
  Cbo_Folder->setCurrentIndex(Cbo_Folder->findText(path));
}

QStringList TFrm_OpenPicture::ListedNames() const {
  QStringList names;
  const QModelIndex root = Lv_Shell->rootIndex();
  for (int row = 0; row < FFilter->rowCount(root); ++row)
    names << FFilter->index(row, 0, root).data().toString();
  return names;
}

QFileInfo TFrm_OpenPicture::InfoAt(const QModelIndex &index) const {
  return FModel->fileInfo(FFilter->mapToSource(index));
}

void TFrm_OpenPicture::Lv_ShellChange() {
  const QModelIndex current = Lv_Shell->currentIndex();
  const QFileInfo info = InfoAt(current);
  if (!current.isValid() || info.isDir()) {
    Ed_FileName->clear();
    But_Open->setEnabled(false);
    ImagePanel->Clear();
    return;
  }
  ImagePanel->LoadFromFile(info.absoluteFilePath());
  QStringList names;
  for (const QModelIndex &index : Lv_Shell->selectionModel()->selectedIndexes())
    names << InfoAt(index).fileName();
  Ed_FileName->setText(names.join(QLatin1Char(';')));
  But_Open->setEnabled(true);
}

void TFrm_OpenPicture::Lv_ShellDblClick(const QModelIndex &index) {
  const QFileInfo info = InfoAt(index);
  if (info.isDir())
    SetListFolder(info.absoluteFilePath());
  else if (info.isFile())
    accept();
}

void TFrm_OpenPicture::actUpOneLevelExecute() {
  QDir folder(ListFolder());
  if (folder.cdUp())
    SetListFolder(folder.absolutePath());
}

void TFrm_OpenPicture::SetViewStyle(QAction *action) {
  action->setChecked(true);
  const bool icons = action == actViewLargeIcons || action == actViewSmallIcons;
  Lv_Shell->setViewMode(icons ? QListView::IconMode : QListView::ListMode);
  Lv_Shell->setIconSize(action == actViewLargeIcons ? QSize(32, 32) : QSize(16, 16));
  Lv_Shell->setFlow(action == actViewList ? QListView::TopToBottom : (icons ? QListView::LeftToRight : QListView::TopToBottom));
  Lv_Shell->setWrapping(action != actViewDetails);
  Lv_Shell->setResizeMode(QListView::Adjust);
}
