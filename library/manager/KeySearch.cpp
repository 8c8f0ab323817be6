#include "library/manager/KeySearch.h"

#include "components/FormStatePersist.h"
#include "foundation/LibDBTables.h"
#include "foundation/MessageBoxes.h"
#include "foundation/NetLibrary.h"
#include "foundation/Utils.h"
#include "library/check/LibSelect.h"
#include "library/core/LibraryKeys.h"
#include "library/core/LibraryTables.h"
#include "library/manager/LibMan_Manager.h"
#include "libraryforms/records/LibraryForm.h"
#include "platform/base/Exception.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"
#include "shell/MainAppWin.h"

#include <QCloseEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

constexpr int NameColumn = 0;
constexpr int DescriptionColumn = 1;
constexpr int KeyIdColumn = 2;

QLabel *ValueLabel(QWidget *parent, const char *name) {
  auto *label = new QLabel(parent);
  label->setObjectName(QString::fromLatin1(name));
  label->setTextFormat(Qt::PlainText);
  label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  return label;
}

void SetElidedText(QLabel *label, const QString &text) {
  label->setToolTip(text);
  label->setText(QFontMetrics(label->font()).elidedText(text, Qt::ElideMiddle, std::max(label->width(), 200)));
}

} // namespace

TKeySearchForm::TKeySearchForm(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("KeySearchForm"));
  setWindowTitle(QStringLiteral("Find Library Keys"));
  setMinimumSize(360, 375);
  Label1 = new QLabel(QStringLiteral("Enter the name of the library key you are looking for:"), this);
  Label1->setObjectName(QStringLiteral("Label1"));
  KeyEdit = new QLineEdit(this);
  KeyEdit->setObjectName(QStringLiteral("KeyEdit"));
  Label1->setBuddy(KeyEdit);
  GroupBox1 = new QGroupBox(this);
  GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
  LibNameLabel = new QLabel(QStringLiteral("Library Name:"), GroupBox1);
  LibNameLabel->setObjectName(QStringLiteral("LibNameLabel"));
  LibPathLabel = new QLabel(QStringLiteral("Library Path:"), GroupBox1);
  LibPathLabel->setObjectName(QStringLiteral("LibPathLabel"));
  LibNameLabel1 = ValueLabel(GroupBox1, "LibNameLabel1");
  LibPathLabel1 = ValueLabel(GroupBox1, "LibPathLabel1");
  ChangeBtn = new QPushButton(QStringLiteral("&Select..."), GroupBox1);
  ChangeBtn->setObjectName(QStringLiteral("ChangeBtn"));
  auto *group = new QGridLayout(GroupBox1);
  group->addWidget(LibNameLabel, 0, 0);
  group->addWidget(LibNameLabel1, 0, 1);
  group->addWidget(ChangeBtn, 0, 2);
  group->addWidget(LibPathLabel, 1, 0);
  group->addWidget(LibPathLabel1, 1, 1, 1, 2);
  group->setColumnStretch(1, 1);
  StringGrid1 = new QTableWidget(0, 3, this);
  StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
  StringGrid1->setHorizontalHeaderLabels({QStringLiteral("Key Name"), QStringLiteral("Description"), QString()});
  StringGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
  StringGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
  StringGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  StringGrid1->verticalHeader()->hide();
  StringGrid1->setColumnHidden(KeyIdColumn, true);
  StringGrid1->verticalHeader()->setDefaultSectionSize(QFontMetrics(StringGrid1->font()).height() + 4);
  FinishBtn = new QPushButton(QStringLiteral("&Close"), this);
  FinishBtn->setObjectName(QStringLiteral("FinishBtn"));
  EditBtn = new QPushButton(QStringLiteral("&Edit"), this);
  EditBtn->setObjectName(QStringLiteral("EditBtn"));
  DuplicateBtn = new QPushButton(QStringLiteral("&Duplicate"), this);
  DuplicateBtn->setObjectName(QStringLiteral("DuplicateBtn"));
  auto *buttons = new QHBoxLayout;
  buttons->addWidget(EditBtn);
  buttons->addWidget(DuplicateBtn);
  buttons->addStretch();
  buttons->addWidget(FinishBtn);
  auto *layout = new QVBoxLayout(this);
  layout->addWidget(Label1);
  layout->addWidget(KeyEdit);
  layout->addWidget(GroupBox1);
  layout->addWidget(StringGrid1, 1);
  layout->addLayout(buttons);
  FormStatePersist1 = new TFormStatePersist(this);
  FormStatePersist1->Loaded();
  connect(KeyEdit, &QLineEdit::textChanged, this, &TKeySearchForm::KeyEditChange);
  connect(StringGrid1, &QTableWidget::currentCellChanged, this, [this](int row) { StringGrid1SelectCell(row); });
  connect(StringGrid1, &QTableWidget::cellDoubleClicked, this, [this] {
    if (EditBtn->isEnabled())
      EditBtnClick();
  });
  connect(EditBtn, &QPushButton::clicked, this, &TKeySearchForm::EditBtnClick);
  connect(DuplicateBtn, &QPushButton::clicked, this, &TKeySearchForm::DuplicateBtnClick);
  connect(ChangeBtn, &QPushButton::clicked, this, &TKeySearchForm::ChangeBtnClick);
  connect(FinishBtn, &QPushButton::clicked, this, &QDialog::accept);
}

TKeySearchForm::~TKeySearchForm() = default;

void TKeySearchForm::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  FormShow();
}

void TKeySearchForm::closeEvent(QCloseEvent *event) {
  FormClose();
  QDialog::closeEvent(event);
}

void TKeySearchForm::resizeEvent(QResizeEvent *event) {
  QDialog::resizeEvent(event);
  FitColumns();
}

void TKeySearchForm::FormShow() {
  KeyEdit->setFocus();
  KeyEdit->clear();
  EditBtn->setEnabled(false);
  DuplicateBtn->setEnabled(false);
  OpenLibrary();
}

void TKeySearchForm::FormClose() { FLibrary.reset(); }

bool TKeySearchForm::OpenLibrary() {
  const QString name = LibraryFilePart(FLibraryPath);
  const QString folder = AddTrailingBackslash(LibraryPathPart(FLibraryPath));
  SetElidedText(LibNameLabel1, name);
  SetElidedText(LibPathLabel1, folder);
  // A library can be written only when both its tables and their folder can.
  const bool writable = !IsReadOnlyFile(folder + name + QLatin1String(KeyTableSuffix)) &&
                        !IsReadOnlyFile(folder + name + QLatin1String(DataTableSuffix));
  auto library = std::make_unique<TLibDBTables>();
  bool opened = false;
  try {
    opened = LibraryFilesExist(folder + name) && library->OpenLibraryTables(name, folder, false, !writable, false, false);
  } catch (const std::exception &) {
    opened = false;
  }
  if (!opened) {
    ShowInfoMessage(QStringLiteral("Unable to open the library"));
    return false;
  }
  FLibrary = std::move(library);
  FWritable = writable;
  const QString colour = FWritable ? QStringLiteral("color: blue") : QStringLiteral("color: red");
  for (QLabel *label : {LibNameLabel1, LibPathLabel1})
    label->setStyleSheet(colour);
  EditBtn->setText(FWritable ? QStringLiteral("&Edit") : QStringLiteral("&View"));
  FillGrid();
  return true;
}

void TKeySearchForm::FillGrid() {
  FFilling = true;
  StringGrid1->setRowCount(0);
  struct TRow {
    QString Name, Description;
    int KeyId;
  };
  std::vector<TRow> rows;
  TTable &keys = FLibrary->KeyTable();
  for (keys.First(); !keys.Eof(); keys.Next()) {
    const QString name = keys.FieldByName(QStringLiteral("KEYNAME")).AsString();
    if (keys.FieldByName(QStringLiteral("KEYSTATUS")).AsInteger() == KeyStatusDeleted || name.isEmpty())
      continue;
    rows.push_back({name, keys.FieldByName(QStringLiteral("DESCRIPTION")).AsString(),
                    keys.FieldByName(QStringLiteral("KEYID")).AsInteger()});
  }
  // The order of the key-name index, in which the typed start of a name is looked for.
  std::stable_sort(rows.begin(), rows.end(), [](const TRow &a, const TRow &b) { return a.Name.toUpper() < b.Name.toUpper(); });
  StringGrid1->setRowCount(int(rows.size()));
  for (int r = 0; r < int(rows.size()); ++r) {
    StringGrid1->setItem(r, NameColumn, new QTableWidgetItem(rows[size_t(r)].Name));
    StringGrid1->setItem(r, DescriptionColumn, new QTableWidgetItem(rows[size_t(r)].Description));
    StringGrid1->setItem(r, KeyIdColumn, new QTableWidgetItem(QString::number(rows[size_t(r)].KeyId)));
  }
  FitColumns();
  FFilling = false;
}

void TKeySearchForm::FitColumns() {
  int widest = 0;
  const QFontMetrics metrics(StringGrid1->font());
  for (int r = 0; r < StringGrid1->rowCount(); ++r)
    widest = std::max(widest, metrics.horizontalAdvance(StringGrid1->item(r, NameColumn)->text()));
  StringGrid1->setColumnWidth(NameColumn, widest + 8);
  StringGrid1->setColumnWidth(DescriptionColumn,
                              std::max(0, StringGrid1->viewport()->width() - StringGrid1->columnWidth(NameColumn) - 2));
}

void TKeySearchForm::KeyEditChange() {
  const int count = StringGrid1->rowCount();
  if (count == 0)
    return;
  const QString typed = KeyEdit->text().toUpper();
  int row = count - 1;
  for (int r = 0; r < count; ++r)
    if (StringGrid1->item(r, NameColumn)->text().toUpper() >= typed) {
      row = r;
      break;
    }
  StringGrid1->setCurrentCell(row, NameColumn);
}

void TKeySearchForm::StringGrid1SelectCell(int row) {
  if (FFilling || row < 0 || !FLibrary)
    return;
  const int keyId = StringGrid1->item(row, KeyIdColumn)->text().toInt();
  if (!FLibrary->KeyTable().FindKey({keyId}))
    return;
  EditBtn->setEnabled(true);
  DuplicateBtn->setEnabled(FWritable);
}

void TKeySearchForm::OpenKey(int mode) {
  if (!FLibrary)
    return;
  try {
    TTable &keys = FLibrary->KeyTable();
    const int keyId = keys.FieldByName(QStringLiteral("KEYID")).AsInteger();
    const int typeCode = keys.FieldByName(QStringLiteral("TYPECODE")).AsInteger();
    const int subClass = keys.FieldByName(QStringLiteral("SUBCLASS")).AsInteger();
    const int version = keys.FieldByName(QStringLiteral("CURRENT_VERSION")).AsInteger();
    if (!FLibrary->DataTable().FindKey({keyId, version, 0})) {
      ShowInfoMessage(QStringLiteral("Operation aborted"));
      return;
    }
    QString name = keys.FieldByName(QStringLiteral("KEYNAME")).AsString();
    int32_t code = mode == TLibraryForm::emEdit ? NextLibraryVersionCode(*FLibrary, keyId) : TqvLibCode::Make(keyId, version);
    TFrm_LibManManager opener(this);
    if (opener.EditLibraryKey(typeCode, subClass, false, *FLibrary, name, code, mode)) {
      FLibrary->KeyTable().Refresh();
      FillGrid();
    }
    for (int r = 0; r < StringGrid1->rowCount(); ++r)
      if (StringGrid1->item(r, KeyIdColumn)->text().toInt() == keyId) {
        StringGrid1->setCurrentCell(r, NameColumn);
        FLibrary->KeyTable().FindKey({keyId});
        break;
      }
  } catch (const std::exception &e) {
    ShowAdviseIssueError(QStringLiteral("TKeySearchForm.OpenKey"), QStringLiteral("Error opening the library key"),
                         MessageOf(e));
  }
}

void TKeySearchForm::EditBtnClick() { OpenKey(FWritable ? TLibraryForm::emEdit : TLibraryForm::emView); }

void TKeySearchForm::DuplicateBtnClick() { OpenKey(TLibraryForm::emDuplicate); }

void TKeySearchForm::ChangeBtnClick() {
  QString name, folder;
  if (!SelectLibrary(name, folder, false))
    return;
  FLibraryPath = AddTrailingBackslash(folder) + name;
  FLibrary.reset();
  EditBtn->setEnabled(false);
  DuplicateBtn->setEnabled(false);
  OpenLibrary();
}

void ShowKeySearch(const QString &libraryPath) {
  TKeySearchForm form(MainAppWindow());
  form.SetLibraryPath(libraryPath);
  form.exec();
}
