#include "library/manager/CopyLibKeysWizard.h"

#include "foundation/ElementTypes.h"
#include "foundation/FormRoutines.h"
#include "foundation/MessageBoxes.h"
#include "foundation/Utils.h"
#include "library/check/LibSelect.h"
#include "library/manager/LibMan_AsChild.h"

#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListView>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStandardItemModel>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

constexpr const char *OtherLibraryWithNetwork = "A library that is not used by your network";
constexpr const char *OtherLibraryWithoutNetwork = "A library of your choice";
constexpr int TagRole = Qt::UserRole;
enum TWizardPage { wpSource = 0, wpKeys = 1, wpConfirm = 2 };

QString OtherLibraryCaption(bool networkActive) {
  return QString::fromLatin1(networkActive ? OtherLibraryWithNetwork : OtherLibraryWithoutNetwork);
}

bool SameLibrary(const TLibraryPlace &a, const TLibraryPlace &b) {
  return !a.IsEmpty() && a.Name.compare(b.Name, Qt::CaseInsensitive) == 0 &&
         AddTrailingBackslash(a.Folder).compare(AddTrailingBackslash(b.Folder), Qt::CaseInsensitive) == 0;
}

// A group of a caption, a list and its "Select..." button above a path label.
QGroupBox *LibraryGroup(QWidget *owner, const QString &title, const QString &caption, QComboBox *&list,
                        const char *listName, QPushButton *&reselect, const char *reselectName, QLabel *&path,
                        const char *pathName) {
  auto *group = new QGroupBox(title, owner);
  list = new QComboBox(group);
  list->setObjectName(QLatin1String(listName));
  reselect = new QPushButton(QStringLiteral("Select..."), group);
  reselect->setObjectName(QLatin1String(reselectName));
  path = BluePathLabel(group, pathName);
  auto *layout = new QGridLayout(group);
  layout->addWidget(new QLabel(caption, group), 0, 0);
  layout->addWidget(list, 0, 1);
  layout->addWidget(reselect, 0, 2);
  layout->addWidget(path, 1, 0, 1, 3);
  layout->setColumnStretch(1, 1);
  return group;
}

} // namespace

QLabel *BluePathLabel(QWidget *owner, const char *name) {
  auto *label = new QLabel(owner);
  label->setObjectName(QLatin1String(name));
  label->setTextFormat(Qt::PlainText);
  QPalette blue = label->palette();
  blue.setColor(QPalette::WindowText, Qt::blue);
  label->setPalette(blue);
  return label;
}

TLibraryPlace PlaceOfPath(const QString &path) {
  const QString trimmed = path.trimmed();
  if (trimmed.isEmpty())
    return {};
  const QFileInfo file(trimmed);
  return {file.fileName(), AddTrailingBackslash(file.path())};
}

QStringList CopyWizardSourceList(bool networkActive, bool library2Named) {
  QStringList entries{QStringLiteral("KAVRO Reference Library"), OtherLibraryCaption(networkActive)};
  if (networkActive)
    entries << QStringLiteral("Network Library 1");
  if (networkActive && library2Named)
    entries << QStringLiteral("Network Library 2");
  return entries;
}

TCopyTargetList CopyWizardTargetList(bool networkActive, bool library2Named, int sourceEntry) {
  const TCopyTargetEntry network1{QStringLiteral("Network Library 1"), 1};
  const TCopyTargetEntry network2{QStringLiteral("Network Library 2"), 2};
  TCopyTargetList list;
  list.Entries.push_back({OtherLibraryCaption(networkActive), 0});
  switch (sourceEntry) {
  case seReference:
  case seOther:
    if (networkActive) {
      list.Entries.push_back(network1);
      if (library2Named)
        list.Entries.push_back(network2);
    }
    list.Chosen = networkActive ? 1 : 0;
    break;
  case seNetwork1:
    if (networkActive && library2Named)
      list.Entries.push_back(network2);
    list.Chosen = 0;
    break;
  case seNetwork2:
    if (networkActive)
      list.Entries.push_back(network1);
    list.Chosen = 0;
    break;
  default:
    break;
  }
  return list;
}

TFrm_CopyLibKeysWizard::TFrm_CopyLibKeysWizard(QWidget *parent) : TFrm_KavroWizardForm(parent) {
  setObjectName(QStringLiteral("Frm_CopyLibKeysWizard"));
  setWindowTitle(QStringLiteral("Copy Library Keys Wizard"));
  Lab_Step1->setText(QStringLiteral("  Step 1: Select Source Library"));
  Lab_NavStep1->setText(QStringLiteral("Step 1: Select Source Library"));
  Lab_WelcomeTitle->setText(QStringLiteral("Welcome to the Copy Library Keys Wizard"));
  Lab_WelcomeDescription->setText(QStringLiteral(
      "Using this wizard you will be able to copy multiple library keys between KAVRO libraries with ease."));
  QGroupBox *from = LibraryGroup(Tab_Welcome, QStringLiteral("Copy library keys FROM..."),
                                 QStringLiteral("Source Library:"), Cb_SourceLib, "Cb_SourceLib",
                                 But_ReselectSourceLib, "But_ReselectSourceLib", Lab_SourceLib, "Lab_SourceLib");
  static_cast<QVBoxLayout *>(Tab_Welcome->layout())->insertWidget(3, from);

  Tab_ShowKeys = AddStep(2, QStringLiteral("  Step 2: Select Library Keys To Copy"),
                         QStringLiteral("Step 2: Select Library Keys To Copy"));
  Tab_ShowKeys->setObjectName(QStringLiteral("Tab_ShowKeys"));
  Pan_LibManContainer = new QWidget(Tab_ShowKeys);
  Pan_LibManContainer->setObjectName(QStringLiteral("Pan_LibManContainer"));
  auto *keysPage = new QVBoxLayout(Tab_ShowKeys);
  keysPage->setContentsMargins(0, 0, 0, 0);
  keysPage->addWidget(Pan_LibManContainer);

  Tab_Confirm = AddStep(3, QStringLiteral("  Step 3: Select Target Library"),
                        QStringLiteral("Step 3: Select Target Library"));
  Tab_Confirm->setObjectName(QStringLiteral("Tab_Confirm"));
  Gb_SelectedKeys = new QGroupBox(QStringLiteral("Library keys selected for copying..."), Tab_Confirm);
  Gb_SelectedKeys->setObjectName(QStringLiteral("Gb_SelectedKeys"));
  LV_SelectedKeys = new QTreeWidget(Gb_SelectedKeys);
  LV_SelectedKeys->setObjectName(QStringLiteral("LV_SelectedKeys"));
  LV_SelectedKeys->setRootIsDecorated(false);
  LV_SelectedKeys->setHeaderLabels({QStringLiteral("Library Key Name"), QStringLiteral("Element Type")});
  LV_SelectedKeys->header()->setSectionsClickable(false);
  LV_SelectedKeys->setEditTriggers(QAbstractItemView::NoEditTriggers);
  LV_SelectedKeys->setAlternatingRowColors(true);
  QPalette rows = LV_SelectedKeys->palette();
  rows.setColor(QPalette::AlternateBase, rows.color(QPalette::ToolTipBase));
  LV_SelectedKeys->setPalette(rows);
  auto *keysLayout = new QVBoxLayout(Gb_SelectedKeys);
  keysLayout->addWidget(LV_SelectedKeys);
  QGroupBox *to = LibraryGroup(Tab_Confirm, QStringLiteral("Copy above library keys TO..."),
                               QStringLiteral("Target Library:"), Cb_TargetLib, "Cb_TargetLib", But_ReselectTargetLib,
                               "But_ReselectTargetLib", Lab_TargetLib, "Lab_TargetLib");
  auto *confirmPage = new QVBoxLayout(Tab_Confirm);
  confirmPage->addWidget(Gb_SelectedKeys, 1);
  confirmPage->addWidget(to);

  ProgressBar1 = new QProgressBar(Pan_Footer);
  ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
  ProgressBar1->setRange(0, 100);
  ProgressBar1->hide();
  static_cast<QHBoxLayout *>(Pan_Footer->layout())->insertWidget(0, ProgressBar1, 1);

  But_ReselectSourceLib->hide();
  FReference = PlaceOfPath(ReferenceLibraryPath());
  FChild = new TFrm_LibManAsChild(Pan_LibManContainer);
  connect(Cb_SourceLib, &QComboBox::activated, this, &TFrm_CopyLibKeysWizard::Cb_SourceLibChange);
  connect(But_ReselectSourceLib, &QPushButton::clicked, this, &TFrm_CopyLibKeysWizard::Cb_SourceLibChange);
  connect(Cb_TargetLib, &QComboBox::activated, this, &TFrm_CopyLibKeysWizard::Cb_TargetLibChange);
  connect(But_ReselectTargetLib, &QPushButton::clicked, this, &TFrm_CopyLibKeysWizard::Cb_TargetLibChange);
  connect(PCon_Wizard, &QStackedWidget::currentChanged, this, [this](int page) {
    if (page == wpConfirm)
      Tab_ConfirmShow();
  });
  PCon_Wizard->setCurrentIndex(wpSource);
  UpdateButtons();
}

TFrm_CopyLibKeysWizard::~TFrm_CopyLibKeysWizard() = default;

void TFrm_CopyLibKeysWizard::SetNetwork(const QString &library1, const QString &library2) {
  FNetworkActive = true;
  FNetwork1 = PlaceOfPath(library1);
  FNetwork2 = PlaceOfPath(library2);
  FLibrary2Named = !FNetwork2.IsEmpty();
}

void TFrm_CopyLibKeysWizard::showEvent(QShowEvent *event) {
  TFrm_KavroWizardForm::showEvent(event);
  if (!FShown) {
    FShown = true;
    FormShow();
  }
}

void TFrm_CopyLibKeysWizard::FormShow() {
  {
    const QSignalBlocker quiet(Cb_SourceLib);
    Cb_SourceLib->clear();
    Cb_SourceLib->addItems(CopyWizardSourceList(FNetworkActive, FLibrary2Named));
    // The reference library is offered only where it is installed; without it the user
    // chooses the source, and the network's library stays the target.
    const bool reference = ReferenceLibraryExists();
    if (!reference) {
      if (auto *model = qobject_cast<QStandardItemModel *>(Cb_SourceLib->model()))
        model->item(seReference)->setEnabled(false);
      if (auto *view = qobject_cast<QListView *>(Cb_SourceLib->view()))
        view->setRowHidden(seReference, true);
    }
    Cb_SourceLib->setCurrentIndex(reference ? seReference : seOther);
  }
  SetSourceFromList();
  FillTargetList();
}

const TLibraryPlace &TFrm_CopyLibKeysWizard::NetworkLibrary(int libraryNo) const {
  return libraryNo == 2 ? FNetwork2 : FNetwork1;
}

void TFrm_CopyLibKeysWizard::SetSourceFromList() {
  const TLibraryPlace *places[] = {&FReference, &FOther, &FNetwork1, &FNetwork2};
  const int entry = Cb_SourceLib->currentIndex();
  FSource = entry >= 0 && entry < 4 ? *places[entry] : TLibraryPlace();
  Lab_SourceLib->setText(FSource.Folder + FSource.Name);
  FSourceEntry = entry;
  But_ReselectSourceLib->setVisible(entry == seOther);
}

void TFrm_CopyLibKeysWizard::FillTargetList() {
  FTarget = {};
  Lab_TargetLib->clear();
  const TCopyTargetList list = CopyWizardTargetList(FNetworkActive, FLibrary2Named, FSourceEntry);
  {
    const QSignalBlocker quiet(Cb_TargetLib);
    Cb_TargetLib->clear();
    for (const TCopyTargetEntry &entry : list.Entries)
      Cb_TargetLib->addItem(entry.Caption, entry.Tag);
    Cb_TargetLib->setCurrentIndex(list.Chosen);
  }
  SetTargetFromList();
}

void TFrm_CopyLibKeysWizard::SetTargetFromList() {
  const int entry = Cb_TargetLib->currentIndex();
  if (entry == 0)
    FTarget = FOtherTarget;
  else if (entry > 0)
    FTarget = NetworkLibrary(Cb_TargetLib->itemData(entry, TagRole).toInt());
  else
    FTarget = {};
  Lab_TargetLib->setText(FTarget.Folder + FTarget.Name);
  FTargetEntry = entry;
  But_ReselectTargetLib->setVisible(entry == 0);
}

void TFrm_CopyLibKeysWizard::Cb_SourceLibChange() {
  FChild->ClearKeySelection();
  FTarget = {};
  if (Cb_SourceLib->currentIndex() != seOther) {
    SetSourceFromList();
    FillTargetList();
    return;
  }
  if (ChooseLibrary(true)) {
    SetSourceFromList();
    FillTargetList();
    ShowSourceKeys();
    UpdateButtons();
    return;
  }
  {
    const QSignalBlocker quiet(Cb_SourceLib);
    Cb_SourceLib->setCurrentIndex(FSourceEntry);
  }
  SetSourceFromList();
  FillTargetList();
}

void TFrm_CopyLibKeysWizard::Cb_TargetLibChange() {
  FTarget = {};
  if (Cb_TargetLib->currentIndex() != 0 || ChooseLibrary(false)) {
    SetTargetFromList();
    return;
  }
  {
    const QSignalBlocker quiet(Cb_TargetLib);
    Cb_TargetLib->setCurrentIndex(FTargetEntry);
  }
  SetTargetFromList();
}

bool TFrm_CopyLibKeysWizard::ChooseLibrary(bool source) {
  QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  const auto done = [](bool accepted) {
    QGuiApplication::restoreOverrideCursor();
    return accepted;
  };
  QComboBox *list = source ? Cb_SourceLib : Cb_TargetLib;
  for (;;) {
    QString name = source ? FOther.Name : FOtherTarget.Name;
    QString folder = source ? FOther.Folder : FOtherTarget.Folder;
    const bool chosen = !source && LibManCalls().SelectOrCreateLibrary ? LibManCalls().SelectOrCreateLibrary(name, folder)
                                                                       : SelectLibrary(name, folder, false);
    if (!chosen)
      return done(false);
    const TLibraryPlace place{name, AddTrailingBackslash(folder)};
    if (!source) {
      try {
        if (TFrm_LibManAsChild::LibraryIsReadOnly(place.Name, place.Folder)) {
          ShowInfoMessage(QStringLiteral("The target library you selected is read-only. Please select another library."));
          continue;
        }
      } catch (const std::exception &e) {
        ShowErrorMessage(MessageOf(e));
        continue;
      }
    }
    (source ? FOther : FOtherTarget) = place;
    const QSignalBlocker quiet(list);
    if (source && SameLibrary(place, FReference))
      list->setCurrentIndex(seReference);
    else if (FNetworkActive && SameLibrary(place, FNetwork1))
      list->setCurrentIndex(source ? int(seNetwork1) : list->findText(QStringLiteral("Network Library 1")));
    else if (FNetworkActive && FLibrary2Named && SameLibrary(place, FNetwork2))
      list->setCurrentIndex(source ? int(seNetwork2) : list->findText(QStringLiteral("Network Library 2")));
    if (list->currentIndex() < 0)
      list->setCurrentIndex(0);
    if (SameLibrary(place, source ? FTarget : FSource)) {
      const QString question =
          source ? QStringLiteral("You have chosen a source library which is the same as the target library. Would you "
                                  "like to select another?")
                 : QStringLiteral("You have chosen a target library which is the same as the source library. Would you "
                                  "like to select another?");
      if (ConfirmYesNo(question))
        continue;
    }
    return done(true);
  }
}

void TFrm_CopyLibKeysWizard::ShowSourceKeys() {
  try {
    if (!FSource.IsEmpty())
      FChild->OpenLibrary(FSource.Name, FSource.Folder);
    FChild->show();
    FChild->RefreshKeyList();
    PCon_Wizard->setCurrentIndex(wpKeys);
  } catch (const std::exception &e) {
    ShowAdviseIssueError(QStringLiteral("TFrm_CopyLibKeysWizard.ShowSourceKeys"), QString(), MessageOf(e));
  }
}

void TFrm_CopyLibKeysWizard::But_NextClick() {
  switch (PCon_Wizard->currentIndex()) {
  case wpSource:
    SetSourceFromList();
    if (!FSource.IsEmpty() && QFileInfo::exists(Lab_SourceLib->text() + QStringLiteral("_KT.DB"))) {
      ShowSourceKeys();
      UpdateButtons();
    } else
      ShowInfoMessage(QStringLiteral("Unable to locate selected library. Please choose another."));
    break;
  case wpKeys: {
    FChild->UpdateSharedKeySelection();
    const TLibKeyColl &keys = FChild->KeyColl();
    if (keys.Count() < 1) {
      ShowInfoMessage(QStringLiteral("Please select at least one library key to copy."));
      break;
    }
    LV_SelectedKeys->clear();
    for (int i = 0; i < keys.Count(); ++i) {
      const TSelectedLibKey key = keys.GetItem(i);
      new QTreeWidgetItem(LV_SelectedKeys, {key.KeyName, ElementTypeName(key.TypeCode, key.SubClass)});
    }
    Gb_SelectedKeys->setTitle(keys.Count() == 1
                                  ? QStringLiteral("1 library key selected for copying...")
                                  : QString::number(keys.Count()) + QStringLiteral(" library keys selected for copying..."));
    PCon_Wizard->setCurrentIndex(wpConfirm);
    UpdateButtons();
    break;
  }
  case wpConfirm:
    SetTargetFromList();
    if (FTarget.IsEmpty()) {
      ShowInfoMessage(QStringLiteral("Please select a Target Library."));
      break;
    }
    if (FChild->CopyKeysToLibrary(FTarget.Name, FTarget.Folder, ProgressBar1)) {
      ShowInfoMessage(QStringLiteral("Keys successfully copied."));
      accept();
    } else
      ShowInfoMessage(QStringLiteral("Keys were not copied."));
    break;
  default:
    break;
  }
}

void TFrm_CopyLibKeysWizard::UpdateButtons() {
  TFrm_KavroWizardForm::UpdateButtons();
  if (PCon_Wizard->currentIndex() == wpConfirm)
    But_Next->setText(QStringLiteral("Copy &Keys"));
}

void TFrm_CopyLibKeysWizard::Tab_ConfirmShow() {
  LV_SelectedKeys->setColumnWidth(0, 150);
  LV_SelectedKeys->header()->setStretchLastSection(true);
  But_ReselectTargetLib->setVisible(Cb_TargetLib->currentIndex() == 0);
}

void ShowCopyLibKeysWizard() {
  TFrm_CopyLibKeysWizard wizard(FindMainAppWindow());
  const TActiveNetworkLibraries network =
      LibManCalls().ActiveNetworkLibraries ? LibManCalls().ActiveNetworkLibraries() : TActiveNetworkLibraries();
  if (network.Active)
    wizard.SetNetwork(network.Library1, network.Library2);
  wizard.exec();
}
