#include "tools/mensor/FrmMain.h"

#include "components/FormStatePersist.h"
#include "components/ValidatedEdits.h"
#include "foundation/MessageBoxes.h"
#include "foundation/WindowsInfo.h"
#include "tools/mensor/Form_configure.h"
#include "tools/mensor/FrmKavroAboutMensor.h"
#include "tools/mensor/MensorTables.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>

namespace {

// The categories the box can hold: a position outside them is no choice.
constexpr int CategoryPositions = 10;

QListWidget *UnitList(QWidget *AParent, const char *AName) {
  auto *list = new QListWidget(AParent);
  list->setObjectName(QLatin1String(AName));
  list->setViewMode(QListView::ListMode);
  list->setFlow(QListView::TopToBottom);
  list->setWrapping(true);
  list->setSelectionMode(QAbstractItemView::SingleSelection);
  list->setMinimumSize(200, 150);
  return list;
}

TqvFloatEdit *ValueBox(QWidget *AParent, const char *AName) {
  auto *edit = new TqvFloatEdit(AParent);
  edit->setObjectName(QLatin1String(AName));
  edit->SetAllowNegative(true);
  edit->SetHasBlankValue(true);
  edit->SetBlankValue(DefaultBlankValue);
  edit->SetDecimalPlaces(6);
  edit->clear();
  return edit;
}

} // namespace

TFrm_Main::TFrm_Main(const QString &AInstallationFolder, const QString &AUserFolder, QWidget *AParent)
    : QMainWindow(AParent), FTables(std::make_unique<TMensorTables>(AInstallationFolder, AUserFolder)) {
  setObjectName(QStringLiteral("Frm_Main"));
  setWindowTitle(QStringLiteral("Mensor"));
  auto *client = new QWidget(this);
  Cbo_Category = new QComboBox(client);
  Cbo_Category->setObjectName(QStringLiteral("Cbo_Category"));
  Cbo_Category->setEditable(true);
  Cbo_Category->setInsertPolicy(QComboBox::NoInsert);
  Cbo_Category->setEditText(QStringLiteral("   "));
  ListVunit = UnitList(client, "ListVunit");
  ListVUnit2 = UnitList(client, "ListVUnit2");
  Lab_input = new QLabel(QStringLiteral("Input:"), client);
  Lab_input->setObjectName(QStringLiteral("Lab_input"));
  Lab_Output = new QLabel(QStringLiteral("Output:"), client);
  Lab_Output->setObjectName(QStringLiteral("Lab_Output"));
  Ed_Input = ValueBox(client, "Ed_Input");
  Ed_Output = ValueBox(client, "Ed_Output");
  Ed_Output->setReadOnly(true);
  Ed_Output->setFocusPolicy(Qt::ClickFocus);
  QPalette grey = Ed_Output->palette();
  grey.setColor(QPalette::Base, palette().color(QPalette::Window));
  Ed_Output->setPalette(grey);

  auto *grid = new QGridLayout(client);
  grid->addWidget(new QLabel(QStringLiteral("Category:"), client), 0, 0, 1, 2);
  grid->addWidget(Cbo_Category, 1, 0, 1, 2);
  grid->addWidget(new QLabel(QStringLiteral("From:"), client), 2, 0);
  grid->addWidget(new QLabel(QStringLiteral("To:"), client), 2, 1);
  grid->addWidget(ListVunit, 3, 0);
  grid->addWidget(ListVUnit2, 3, 1);
  grid->addWidget(Lab_input, 4, 0);
  grid->addWidget(Lab_Output, 4, 1);
  grid->addWidget(Ed_Input, 5, 0);
  grid->addWidget(Ed_Output, 5, 1);
  setCentralWidget(client);

  QMenu *file = menuBar()->addMenu(QStringLiteral("&File"));
  Exit1 = file->addAction(QStringLiteral("E&xit"));
  Exit1->setObjectName(QStringLiteral("Exit1"));
  Configuration1 = menuBar()->addAction(QStringLiteral("&Configuration"));
  Configuration1->setObjectName(QStringLiteral("Configuration1"));
  QMenu *help = menuBar()->addMenu(QStringLiteral("&Help"));
  Help2 = help->addAction(QStringLiteral("&Help"));
  Help2->setObjectName(QStringLiteral("Help2"));
  // The help file is a Windows help file, which only the systems that read it are offered.
  const TOperatingSystem os = TWindowsInfo().OperatingSystem();
  Help2->setVisible(os == os2000 || os == osXP || os == osXP64);
  About1 = help->addAction(QStringLiteral("&About Mensor..."));
  About1->setObjectName(QStringLiteral("About1"));

  connect(Exit1, &QAction::triggered, this, &QWidget::close);
  connect(Configuration1, &QAction::triggered, this, [this] { ConfigurationClick(); });
  connect(About1, &QAction::triggered, this, [this] { About1Click(); });
  connect(Cbo_Category, &QComboBox::activated, this, [this] { dbCbo_CategoryClick(); });
  connect(ListVunit, &QListWidget::itemClicked, this, [this] { ListVunitClick(); });
  connect(ListVUnit2, &QListWidget::itemClicked, this, [this] { ListVUnit2Click(); });
  connect(Ed_Input, &QLineEdit::textChanged, this, [this] { Ed_InputChange(); });
  Cbo_Category->installEventFilter(this);
  Ed_Input->installEventFilter(this);

  auto *persist = new TFormStatePersist(this);
  persist->Resize = false;
  persist->Loaded();
  layout()->setSizeConstraint(QLayout::SetFixedSize);
}

TFrm_Main::~TFrm_Main() = default;

bool TFrm_Main::eventFilter(QObject *AWatched, QEvent *AEvent) {
  if (AEvent->type() == QEvent::FocusIn) {
    if (AWatched == Cbo_Category && Cbo_Category->count() == 0)
      LoadCategories();
    else if (AWatched == Ed_Input)
      Ed_InputEnter();
  }
  return QMainWindow::eventFilter(AWatched, AEvent);
}

int TFrm_Main::CategoryPosition() const {
  const int position = Cbo_Category->currentIndex();
  return position >= 0 && position < CategoryPositions ? position : -1;
}

int TFrm_Main::SelectedId(const QListWidget &AList) {
  const QListWidgetItem *item = AList.currentItem();
  return item ? item->data(Qt::UserRole).toInt() : 0;
}

void TFrm_Main::LoadCategories() {
  Cbo_Category->addItems(FTables->Categories());
  // Filling the list chooses nothing: the box still asks for a category.
  Cbo_Category->setCurrentIndex(-1);
  Cbo_Category->setEditText(QStringLiteral("   "));
}

void TFrm_Main::FillUnitLists() {
  ListVunit->clear();
  ListVUnit2->clear();
  const int position = CategoryPosition();
  if (position < 0)
    return;
  for (const TMensorUnit &unit : FTables->Units(position))
    for (QListWidget *list : {ListVunit, ListVUnit2}) {
      auto *item = new QListWidgetItem(unit.Name, list);
      item->setData(Qt::UserRole, unit.Id);
    }
}

void TFrm_Main::dbCbo_CategoryClick() {
  FillUnitLists();
  if (ListVunit->count() == 0) {
    Lab_input->setText(QStringLiteral("Input:"));
    Lab_Output->setText(QStringLiteral("Output:"));
    Ed_Input->clear();
    Ed_Output->clear();
    return;
  }
  ListVunit->setCurrentRow(0);
  ListVUnit2->setCurrentRow(0);
  Lab_input->setText(ListVunit->currentItem()->text() + QLatin1Char(':'));
  Lab_Output->setText(ListVUnit2->currentItem()->text() + QLatin1Char(':'));
  Ed_Input->setFocus();
  FindConversion();
}

void TFrm_Main::ListVunitClick() { UnitClicked(*ListVunit, *Lab_input); }

void TFrm_Main::ListVUnit2Click() { UnitClicked(*ListVUnit2, *Lab_Output); }

void TFrm_Main::UnitClicked(const QListWidget &AList, QLabel &ACaption) {
  if (!AList.currentItem())
    return;
  ACaption.setText(AList.currentItem()->text() + QLatin1Char(':'));
  Ed_Input->setFocus();
  FindConversion();
}

void TFrm_Main::FindConversion() {
  const int a = SelectedId(*ListVunit), b = SelectedId(*ListVUnit2);
  FConverts = true;
  if (a == b) {
    FFactor = 1;
    FOffset = 0;
  } else if (const auto stored = FTables->FindConversion(CategoryPosition(), a, b)) {
    const TMensorConversion conversion = DirectedConversion(*stored, a);
    FFactor = conversion.Factor;
    FOffset = conversion.Offset;
  } else {
    FConverts = false;
    MessageDialog(TMessageKind::Error,
                  CategoryPosition() == CustomCategoryPosition
                      ? QStringLiteral("The relationship does not exist. Please use the Configuration option to "
                                       "create the relationship.")
                      : QStringLiteral("The relationship does not exits. Please inform KAVRO Support."),
                  mbOK);
  }
  if (!Ed_Input->text().isEmpty())
    Ed_InputChange();
}

void TFrm_Main::Ed_InputChange() {
  const QString text = Ed_Input->text();
  if (text.isEmpty() || text == QLatin1String("-") || !FConverts) {
    Ed_Output->clear();
    return;
  }
  Ed_Output->SetValue(Ed_Input->Value() * FFactor + FOffset);
}

bool TFrm_Main::Ed_InputEnter() {
  if (CategoryPosition() >= 0)
    return true;
  ShowInfoMessage(QStringLiteral(" Please select the Category "));
  Cbo_Category->setFocus();
  return false;
}

void TFrm_Main::ConfigurationClick() {
  TForm_configure configure(*FTables, this, [this] { FillUnitLists(); });
  configure.exec();
}

void TFrm_Main::About1Click() { ShowToolAboutBox<TFrm_KavroAboutMensor>(this); }
