#include "harmonics/forms/HarmonicDataEdit.h"

#include "foundation/LibDBTables.h"
#include "foundation/MessageBoxes.h"
#include "foundation/MessageTable.h"
#include "foundation/NetLibrary.h"
#include "harmonics/controls/HarmonicControls.h"
#include "harmonics/controls/HarmonicGrid.h"
#include "libraryforms/LibKeySel.h"
#include "platform/tables/Table.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

constexpr int HarmonicDataTypeCode = 102;
constexpr int CurrentInjectionSubclass = 0;

QString Text(int context, int number) { return GetMessageText(5, context, number); }

} // namespace

TFrm_HarmonicDataEdit::TFrm_HarmonicDataEdit(QWidget *owner) : QDialog(owner) {
  setWindowTitle(QStringLiteral("Harmonic - "));
  resize(386, 286);
  auto *layout = new QVBoxLayout(this);
  PageControl1 = new QTabWidget(this);
  PageControl1->setObjectName(QStringLiteral("PageControl1"));
  layout->addWidget(PageControl1, 1);
  TabSheet1 = new QWidget;
  TabSheet1->setObjectName(QStringLiteral("TabSheet1"));
  TabSheet2 = new QWidget;
  TabSheet2->setObjectName(QStringLiteral("TabSheet2"));
  PageControl1->addTab(TabSheet1, QString());
  PageControl1->addTab(TabSheet2, QString());

  TabSheet1Layout = new QVBoxLayout(TabSheet1);
  GroupBox1 = new QGroupBox(TabSheet1);
  GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
  auto *keyGrid = new QGridLayout(GroupBox1);
  const auto label = [this](const char *name) {
    auto *l = new QLabel(GroupBox1);
    l->setObjectName(QLatin1String(name));
    return l;
  };
  Label_LibKey = label("Label_LibKey");
  Label_LibDesc = label("Label_LibDesc");
  Label_LibKey_val = label("Label_LibKey_val");
  Label_LibDesc_val = label("Label_LibDesc_val");
  for (QLabel *value : {Label_LibKey_val, Label_LibDesc_val})
    value->setStyleSheet(QStringLiteral("color: blue"));
  But_LibSelect = new QPushButton(GroupBox1);
  But_LibSelect->setObjectName(QStringLiteral("But_LibSelect"));
  But_LibCreate = new QPushButton(GroupBox1);
  But_LibCreate->setObjectName(QStringLiteral("But_LibCreate"));
  keyGrid->addWidget(Label_LibKey, 0, 0);
  keyGrid->addWidget(Label_LibKey_val, 0, 1);
  keyGrid->addWidget(Label_LibDesc, 1, 0);
  keyGrid->addWidget(Label_LibDesc_val, 1, 1);
  keyGrid->setColumnStretch(1, 1);
  auto *keyButtons = new QHBoxLayout;
  keyButtons->addStretch(1);
  keyButtons->addWidget(But_LibSelect);
  keyButtons->addWidget(But_LibCreate);
  keyGrid->addLayout(keyButtons, 2, 0, 1, 2);
  TabSheet1Layout->addWidget(GroupBox1);

  auto *bottom = new QHBoxLayout;
  bottom->addStretch(1);
  But_OK = new QPushButton(this);
  But_OK->setObjectName(QStringLiteral("But_OK"));
  But_OK->setDefault(true);
  But_Cancel = new QPushButton(this);
  But_Cancel->setObjectName(QStringLiteral("But_Cancel"));
  bottom->addWidget(But_OK);
  bottom->addWidget(But_Cancel);
  layout->addLayout(bottom);

  connect(But_LibSelect, &QPushButton::clicked, this, [this] { Guarded(&TFrm_HarmonicDataEdit::But_LibSelectClick); });
  connect(But_LibCreate, &QPushButton::clicked, this, [this] { Guarded(&TFrm_HarmonicDataEdit::But_LibCreateClick); });
  connect(But_OK, &QPushButton::clicked, this, &TFrm_HarmonicDataEdit::But_OKClick);
  connect(But_Cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(PageControl1, &QTabWidget::currentChanged, this, [this](int index) {
    if (PageControl1->widget(index) == TabSheet2)
      TabSheet2Show();
  });
}

// The libraries and the spectrum controls close with the dialog.
TFrm_HarmonicDataEdit::~TFrm_HarmonicDataEdit() = default;

void TFrm_HarmonicDataEdit::Guarded(void (TFrm_HarmonicDataEdit::*handler)()) {
  try {
    (this->*handler)();
  } catch (const std::exception &e) {
    ShowErrorMessage(MessageOf(e));
  }
}

void TFrm_HarmonicDataEdit::Setup(int mode, int networkId, int32_t keyCode, int libraryNo) {
  FSpectrumTabFirstShow = true;
  Label_LibKey->setText(Text(8001, 15));
  Label_LibDesc->setText(Text(8001, 16));
  But_LibSelect->setText(Text(8001, 25));
  But_LibCreate->setText(Text(8001, 26));
  But_LibCreate->setToolTip(Text(8001, 276));
  But_OK->setText(Text(8026, 44));
  But_Cancel->setText(Text(8026, 45));
  PageControl1->setTabText(PageControl1->indexOf(TabSheet1), Text(8026, 46));
  PageControl1->setTabText(PageControl1->indexOf(TabSheet2), Text(8026, 47));

  FMode = mode;
  FLibraryNo = libraryNo;
  FKeyCode = keyCode;
  FControls->SetEditable(false);
  PageControl1->setCurrentWidget(TabSheet1);
  FNetLibrary = std::make_unique<TNetLibrary>(networkId);
  FLibraryNames = std::make_unique<TLibraryNames>(networkId);
  But_LibCreate->setEnabled(bool(LibraryKeyManagement()));

  switch (mode) {
  case ModeView:
    ShowKey();
    for (QWidget *button : {But_LibSelect, But_LibCreate, But_OK})
      button->hide();
    But_Cancel->setText(QStringLiteral("&Close"));
    break;
  case ModeAdd:
    PageControl1->setTabVisible(PageControl1->indexOf(TabSheet2), false);
    Label_LibKey_val->clear();
    Label_LibDesc_val->clear();
    break;
  default:
    ShowKey();
  }
}

void TFrm_HarmonicDataEdit::ShowKey() {
  FNetLibrary->LocateKey(FLibraryNo, FKeyCode, 0);
  Label_LibKey_val->setText(FNetLibrary->KeyName);
  Label_LibDesc_val->setText(FNetLibrary->Description);
  PageControl1->setTabVisible(PageControl1->indexOf(TabSheet2), true);
  FControls->LoadFromRecord(*FNetLibrary->CurrentDataTable);
}

void TFrm_HarmonicDataEdit::But_LibSelectClick() {
  TLibKeyRef key;
  if (!SelectLibraryKeyOfKind(FKeySelClass, *FLibraryNames, key))
    return;
  FLibraryNo = key.LibraryNo;
  FKeyCode = key.LibCode;
  ShowKey();
}

void TFrm_HarmonicDataEdit::But_LibCreateClick() {
  const TLibraryKeyManagement &manage = LibraryKeyManagement();
  TLibDBTables *library = FNetLibrary->GetDBTable(1);
  if (manage && library)
    manage(library->LibraryName(), library->LibraryFolder(), HarmonicDataTypeCode, CurrentInjectionSubclass);
}

bool TFrm_HarmonicDataEdit::EntriesComplete() {
  if (!Label_LibKey_val->text().isEmpty())
    return true;
  ShowInfoMessage(QStringLiteral("Please select a library key."));
  return false;
}

void TFrm_HarmonicDataEdit::But_OKClick() {
  if (EntriesComplete())
    accept();
}

void TFrm_HarmonicDataEdit::TabSheet2Show() {
  if (!FSpectrumTabFirstShow)
    return;
  FSpectrumTabFirstShow = false;
  FControls->Grid().ClickFirstCell();
}
