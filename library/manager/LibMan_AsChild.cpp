#include "library/manager/LibMan_AsChild.h"

#include "foundation/LibDBTables.h"
#include "foundation/MessageTable.h"
#include "foundation/ProgramSettings.h"
#include "foundation/Utils.h"
#include "library/check/LibSelect.h"
#include "library/core/LibraryTables.h"
#include "library/manager/FrmRenameDuplicateKeys.h"
#include "library/manager/LibKeyCopy.h"
#include "library/manager/LibMan_KeyPicker.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

int TLibKeyColl::Count() const { return SharedKeySelection().Count(); }

TSelectedLibKey TLibKeyColl::GetItem(int index) const {
  const std::vector<TSelectedLibKey> entries = SharedKeySelection().Entries();
  if (index < 0 || index >= int(entries.size()))
    throw Exception(QStringLiteral("TLibKeyColl.GetItem: Invalid item index: ") + QString::number(index));
  return entries[size_t(index)];
}

TFrm_LibManAsChild::TFrm_LibManAsChild(QWidget *panel) : TLibManForm(lmAsChild, panel) {
  setObjectName(QStringLiteral("LibMan_AsChild"));
  if (LibManCalls().CloseNetworkLibraries)
    LibManCalls().CloseNetworkLibraries();
  Pan_LibManButtons = new QWidget(this);
  Pan_LibManButtons->setObjectName(QStringLiteral("Pan_LibManButtons"));
  const auto button = [this](const char *name, const char *caption) {
    auto *b = new QPushButton(QString::fromLatin1(caption), Pan_LibManButtons);
    b->setObjectName(QString::fromLatin1(name));
    return b;
  };
  But_SelectAllElement = button("But_SelectAllElement", "Select All Keys for this Element");
  But_SelectAllLibrary = button("But_SelectAllLibrary", "Select All Keys in Library");
  But_ClearSelection = button("But_ClearSelection", "Clear Selection");
  Lab_SelectedKeyCount = new QLabel(Pan_LibManButtons);
  Lab_SelectedKeyCount->setObjectName(QStringLiteral("Lab_SelectedKeyCount"));
  Lab_SelectedKeyCount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  // The count wraps rather than squeezing the buttons in a narrow wizard page.
  Lab_SelectedKeyCount->setWordWrap(true);
  QPalette blue = Lab_SelectedKeyCount->palette();
  blue.setColor(QPalette::WindowText, Qt::blue);
  Lab_SelectedKeyCount->setPalette(blue);
  auto *buttons = new QHBoxLayout(Pan_LibManButtons);
  buttons->addWidget(But_SelectAllElement);
  buttons->addWidget(But_SelectAllLibrary);
  buttons->addWidget(But_ClearSelection);
  buttons->addWidget(Lab_SelectedKeyCount, 1);
  layout()->addWidget(Pan_LibManButtons);
  Timer_KeyCount = new QTimer(this);
  Timer_KeyCount->setInterval(500);

  LibNameLabel->setText(GetMessageText(5, 8001, 84));
  LibPathLabel->setText(GetMessageText(5, 8001, 85));
  SharedKeySelection().Clear();
  Pan_LibList->hide();
  Panel3->hide();
  ButtonLibMemo->hide();
  ButtonChange->hide();
  {
    // The first kind is chosen, so the keys show as soon as a library is opened.
    const QSignalBlocker quiet(ElemTree);
    BuildTree();
    if (ElemTree->topLevelItemCount() > 0)
      ElemTree->setCurrentItem(ElemTree->topLevelItem(0));
  }
  Listview1->installEventFilter(this);
  connect(But_SelectAllElement, &QPushButton::clicked, this, &TLibManForm::SelectAllListedKeys);
  connect(But_SelectAllLibrary, &QPushButton::clicked, this, &TLibManForm::SelectAllKeysInLibrary);
  connect(But_ClearSelection, &QPushButton::clicked, this, &TLibManForm::ClearKeySelection);
  connect(Timer_KeyCount, &QTimer::timeout, this, &TFrm_LibManAsChild::Timer_KeyCountTimer);
  if (panel) {
    // A child widget filling the panel, which the panel's layout keeps sized.
    setWindowFlags(Qt::Widget);
    if (!panel->layout()) {
      auto *panelLayout = new QVBoxLayout(panel);
      panelLayout->setContentsMargins(0, 0, 0, 0);
    }
    panel->layout()->addWidget(this);
    show();
    Timer_KeyCount->start();
  }
}

TFrm_LibManAsChild::~TFrm_LibManAsChild() { SharedKeySelection().Clear(); }

void TFrm_LibManAsChild::Timer_KeyCountTimer() {
  UpdateSharedKeySelection();
  const int count = SharedKeySelection().Count();
  Lab_SelectedKeyCount->setText(SelectedKeyCountText(count));
}

bool TFrm_LibManAsChild::eventFilter(QObject *watched, QEvent *event) {
  if (watched == Listview1 && event->type() == QEvent::KeyPress) {
    const auto *key = static_cast<QKeyEvent *>(event);
    if (key->key() == Qt::Key_A && key->modifiers() == Qt::ControlModifier) {
      SelectAllListedKeys();
      return true;
    }
  }
  return TLibManForm::eventFilter(watched, event);
}

void TFrm_LibManAsChild::RefreshKeyList() {
  if (ElemTree->currentItem())
    ElemTreeChange();
}

bool TFrm_LibManAsChild::CheckDuplicateNames(const QString &targetName, const QString &targetFolder) {
  return CheckDuplicateKeyNames(Library(), SharedKeySelection(), targetName, targetFolder);
}

bool TFrm_LibManAsChild::CopyKeysToLibrary(const QString &targetName, const QString &targetFolder,
                                           QProgressBar *progress) {
  UpdateSharedKeySelection();
  // The count's timer would put the list's selection back over the names given meanwhile.
  const bool ticking = Timer_KeyCount->isActive();
  Timer_KeyCount->stop();
  const bool copied = CheckDuplicateNames(targetName, targetFolder) && CopyKeys(targetName, targetFolder, progress);
  if (copied)
    ClearKeySelection();
  if (ticking)
    Timer_KeyCount->start();
  return copied;
}

bool TFrm_LibManAsChild::LibraryIsReadOnly(const QString &name, const QString &folder) {
  const QString path = AddTrailingBackslash(folder) + name;
  if (!LibraryFilesExist(path))
    throw Exception(QStringLiteral("TFrm_LibManAsChild.LibraryIsReadOnly: unable to open: ") + path);
  return IsReadOnlyFile(path + QString::fromLatin1(KeyTableSuffix)) ||
         IsReadOnlyFile(path + QString::fromLatin1(DataTableSuffix));
}

bool CheckDuplicateKeyNames(TLibDBTables &source, TSharedKeySelection &keys, const QString &targetName,
                            const QString &targetFolder) {
  bool rename = false;
  {
    TLibDBTables target;
    if (!target.OpenLibraryTables(targetName, targetFolder, false, true, false, false))
      return false;
    TLibKeyCopy(source, target, TLibraryWriter()).AddTripUnits(keys);
    rename = MarkTakenKeyNames(keys, target.KeyTable()) > 0;
  }
  return !rename || RenameDuplicateKeys(keys, targetName, targetFolder);
}

TAcquiredKey AcquireLibraryKey(const QString &sourceName, const QString &sourceFolder, const QString &targetName,
                               const QString &targetFolder, int typeCode, int subClass, int keyId, int keyVersion,
                               const QString &keyName) {
  TAcquiredKey acquired;
  if (LibManCalls().CloseNetworkLibraries)
    LibManCalls().CloseNetworkLibraries();
  TLibDBTables source;
  if (!source.OpenLibraryTables(sourceName, sourceFolder, false, false, false, false))
    return acquired;
  // The kind may stand for several subclasses: the key's own tells whether it is a breaker
  // that brings its trip units.
  if (source.KeyTable().FindKey({keyId}))
    subClass = source.KeyTable().FieldByName(QStringLiteral("SUBCLASS")).AsInteger();
  TSharedKeySelection keys;
  keys.Add({typeCode, subClass, keyId, keyVersion, keyName.left(12), false, 0});
  if (!CheckDuplicateKeyNames(source, keys, targetName, targetFolder) ||
      !CopyLibraryKeys(source, keys, targetName, targetFolder, nullptr))
    return acquired;
  const TSelectedLibKey *key = keys.Find({typeCode, subClass, keyId});
  acquired.Copied = true;
  acquired.KeyId = key->NewKeyId;
  acquired.LibCode = TqvLibCode::Make(key->NewKeyId, 1);
  acquired.KeyName = key->Rename ? key->KeyName : keyName;
  return acquired;
}
