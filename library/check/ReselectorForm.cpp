#include "library/check/ReselectorForm.h"

#include "library/check/LibSelect.h"

#include "components/FormStatePersist.h"
#include "components/reports/FrmPrinter.h"
#include "foundation/ElementTypes.h"
#include "foundation/MessageBoxes.h"
#include "foundation/Utils.h"
#include "library/core/LibraryTables.h"
#include "netdb/forms/DBForm.h"
#include "network/Network.h"
#include "platform/base/Exception.h"
#include "platform/reports/PrintSystem.h"
#include "platform/tables/DataSet.h"
#include "platform/tables/Database.h"
#include "platform/tables/Field.h"
#include "platform/tables/Query.h"
#include "platform/tables/Session.h"
#include "platform/tables/Table.h"
#include "platform/tables/TableNames.h"

#include <QAction>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace {

// The element kinds that hold no library key.
constexpr int32_t KeylessKinds[] = {tcBusbar, tcBusSection, tcNeutralEarth, 41, 42, 43, 44, tcText};

using TSlot = std::pair<int32_t, int32_t>; // library type code, subclass

// The kind and variant each key slot of the element row must hold, from slot 1 on; false for
// a type code that holds no keys this form knows.
bool SlotsOfRow(TDataSet &row, int32_t typecode, std::vector<TSlot> &keySlots) {
  const auto value = [&row](const char *field) { return int32_t(row.FieldByName(QLatin1String(field)).AsInteger()); };
  switch (typecode) {
  case tcLine:
  case tcCable:
  case tcTapChanger:
    keySlots = {{typecode, 0}};
    return true;
  case tcTransformer:
    keySlots = {{tcTransformer, value("INTVAL2")}};
    return true;
  case tcSwitch: {
    const int32_t kind = value("INTVAL3");
    keySlots.clear();
    if (kind >= 1 && kind <= 6)
      keySlots = {{tcSwitch, kind}};
    return true;
  }
  case tcInductionMachine:
    keySlots = {{tcInductionMachine, 0}, {tcMechanicalLoad, 0}};
    return true;
  case tcSynchronousMachine:
    keySlots = {{tcSynchronousMachine, 0}, {tcAvr, 0}, {tcGovernor, 0}};
    return true;
  case tcShunt:
    keySlots = {{tcShunt, value("INTVAL3")}};
    return true;
  case tcProtectionDevice:
  case tcSeriesElement:
    keySlots = {{typecode, value("INTVAL1")}};
    return true;
  case tcWindTurbineGenerator: {
    const int32_t model = value("INTVAL1");
    if (model == 1)
      keySlots = {{tcTimeVariantFunction, 1}, {tcWindTurbineModel, 1}, {tcInductionMachine, 0}};
    else if (model == 2)
      keySlots = {{tcTimeVariantFunction, 1}, {tcWindTurbineModel, 1}, {tcSynchronousMachine, 0}, {tcAvr, 0}};
    else
      keySlots = {{tcTimeVariantFunction, 1}, {tcWindTurbineModel, 0}};
    return true;
  }
  case 1795:
  case 2051:
  case 10499:
  case 10755:
  case 11011:
  case 11267:
    keySlots = {{tcCable, 0}};
    return true;
  case 2052:
    keySlots = {{tcTransformer, 2}};
    return true;
  default:
    return false;
  }
}

bool SubclassMatters(int32_t subclass) { return subclass != 0 && !IsTripUnitSubclass(subclass); }

bool KeyLess(const TKeyToFind &a, const TKeyToFind &b) {
  return std::tie(a.LibraryTypeCode, a.Subclass, a.KeyId) < std::tie(b.LibraryTypeCode, b.Subclass, b.KeyId);
}

} // namespace

bool LibraryKeyServes(const TLibraryKeyRow &row, const TKeyToFind &key) {
  return row.KeyId == key.KeyId && row.CurrentVersion >= key.KeyVersion && row.TypeCode == key.LibraryTypeCode &&
         (!SubclassMatters(key.Subclass) || row.Subclass == key.Subclass);
}

TReselectorForm::TReselectorForm(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("ReselectorForm"));
  setWindowTitle(QStringLiteral("Select Alternative Library"));
  setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  setMinimumSize(275, 300);
  resize(275, 300);
  ToolBar1 = new QToolBar(this);
  ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
  TBut_Print = ToolBar1->addAction(style()->standardIcon(QStyle::SP_FileIcon), QStringLiteral("Print"));
  TBut_Print->setObjectName(QStringLiteral("TBut_Print"));
  TBut_Print->setToolTip(QStringLiteral("Print"));
  TBut_SelectPrinter = ToolBar1->addAction(style()->standardIcon(QStyle::SP_ComputerIcon), QStringLiteral("Select printer"));
  TBut_SelectPrinter->setObjectName(QStringLiteral("TBut_SelectPrinter"));
  TBut_SelectPrinter->setToolTip(QStringLiteral("Select printer"));
  label1 = new QLabel(QStringLiteral("Alternative Library:"), this);
  label1->setObjectName(QStringLiteral("label1"));
  lib_path_edit_box = new QLineEdit(this);
  lib_path_edit_box->setObjectName(QStringLiteral("lib_path_edit_box"));
  lib_path_edit_box->setReadOnly(true);
  browse_button = new QPushButton(QStringLiteral("B&rowse..."), this);
  browse_button->setObjectName(QStringLiteral("browse_button"));
  label2 = new QLabel(QStringLiteral("Performing Checks:"), this);
  label2->setObjectName(QStringLiteral("label2"));
  progress_bar = new QProgressBar(this);
  progress_bar->setObjectName(QStringLiteral("progress_bar"));
  progress_bar->setValue(0);
  label3 = new QLabel(QStringLiteral("Messages:"), this);
  label3->setObjectName(QStringLiteral("label3"));
  output_memo_box = new QPlainTextEdit(this);
  output_memo_box->setObjectName(QStringLiteral("output_memo_box"));
  output_memo_box->setReadOnly(true);
  output_memo_box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  But_OK = new QPushButton(QStringLiteral("&OK"), this);
  But_OK->setObjectName(QStringLiteral("But_OK"));
  But_Close = new QPushButton(QStringLiteral("&Close"), this);
  But_Close->setObjectName(QStringLiteral("But_Close"));
  Timer1 = new QTimer(this);
  Timer1->setObjectName(QStringLiteral("Timer1"));
  Timer1->setInterval(50);
  auto *path = new QHBoxLayout;
  path->addWidget(lib_path_edit_box, 1);
  path->addWidget(browse_button);
  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(But_OK);
  buttons->addWidget(But_Close);
  auto *layout = new QVBoxLayout(this);
  layout->addWidget(ToolBar1);
  layout->addWidget(label1);
  layout->addLayout(path);
  layout->addWidget(label2);
  layout->addWidget(progress_bar);
  layout->addWidget(label3);
  layout->addWidget(output_memo_box, 1);
  layout->addLayout(buttons);
  FormStatePersist1 = new TFormStatePersist(this);
  FormStatePersist1->Loaded();
  But_OK->setEnabled(false);
  TBut_Print->setEnabled(false);
  connect(browse_button, &QPushButton::clicked, this, &TReselectorForm::browse_buttonClick);
  connect(But_OK, &QPushButton::clicked, this, &TReselectorForm::But_OKClick);
  connect(But_Close, &QPushButton::clicked, this, &QDialog::reject);
  connect(lib_path_edit_box, &QLineEdit::textChanged, this, &TReselectorForm::lib_path_edit_boxChange);
  connect(Timer1, &QTimer::timeout, this, &TReselectorForm::Timer1Timer);
  connect(TBut_Print, &QAction::triggered, this, &TReselectorForm::TBut_PrintClick);
  connect(TBut_SelectPrinter, &QAction::triggered, this, &TReselectorForm::TBut_SelectPrinterClick);
}

TReselectorForm::~TReselectorForm() = default;

void TReselectorForm::AddKey(const TKeyToFind &key) {
  const auto at = std::lower_bound(FKeys.begin(), FKeys.end(), key, KeyLess);
  if (at == FKeys.end() || KeyLess(key, *at))
    FKeys.insert(at, key);
  else
    // One key used at several versions: the library must hold the highest of them.
    at->KeyVersion = std::max(at->KeyVersion, key.KeyVersion);
}

void TReselectorForm::LoadKeys(const QString &database, const QString &elementTable, int libraryNumber) {
  FKeys.clear();
  try {
    TQuery query(database);
    QStringList sql{QStringLiteral("SELECT *"),
                    QStringLiteral("FROM ") + SqlIdentifier(TSession::Default().Database(database), elementTable),
                    QStringLiteral("WHERE ( TypeCode NOT IN (1,10,17,41,42,43,44,128) )"),
                    QStringLiteral("  AND ( RecType = 0 )"),
                    QStringLiteral("ORDER BY TypeCode, SeqNo, Phase, RecType")};
    query.SetSQL(sql);
    query.Open();
    std::vector<TSlot> keySlots;
    for (query.First(); !query.Eof(); query.Next()) {
      if (query.FieldByName(QStringLiteral("LIBKEY1")).AsString().isEmpty())
        continue;
      const int32_t typecode = query.FieldByName(QStringLiteral("TYPECODE")).AsInteger();
      if (!SlotsOfRow(query, typecode, keySlots)) {
        ShowInfoMessage(QStringLiteral("TTReselectorForm.LoadKeys: Unknown typecode - ") + QString::number(typecode));
        continue;
      }
      for (size_t n = 1; n <= keySlots.size(); ++n) {
        const int32_t code = query.FieldByName(QStringLiteral("KEY%1CODE").arg(n)).AsInteger();
        if (code <= 0 || query.FieldByName(QStringLiteral("KEY%1LIB").arg(n)).AsInteger() != libraryNumber)
          continue;
        AddKey({keySlots[n - 1].first, keySlots[n - 1].second, TqvLibCode::GetKeyId(code), TqvLibCode::GetKeyVersion(code),
                query.FieldByName(QStringLiteral("LIBKEY%1").arg(n)).AsString().left(12)});
      }
    }
    query.Close();
  } catch (const std::exception &e) {
    ShowAdviseIssueError(QStringLiteral("TTReselectorForm.LoadKeys"), QString(), MessageOf(e));
    throw;
  }
}

void TReselectorForm::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  if (!FShown) {
    FShown = true;
    QTimer::singleShot(0, this, &TReselectorForm::FormShow);
  }
}

void TReselectorForm::FormShow() { browse_buttonClick(); }

void TReselectorForm::ChooseLibrary(const QString &name, const QString &folder) {
  FLibraryName = name;
  FLibraryFolder = AddTrailingBackslash(folder);
  lib_path_edit_box->setText(FLibraryFolder + FLibraryName);
  But_OK->setEnabled(true);
}

void TReselectorForm::browse_buttonClick() {
  QString name, folder;
  if (!SelectLibrary(name, folder, false))
    return;
  ChooseLibrary(name, folder);
  Timer1->start();
}

void TReselectorForm::lib_path_edit_boxChange() { progress_bar->setValue(0); }

void TReselectorForm::Timer1Timer() {
  Timer1->stop();
  But_OKClick();
}

void TReselectorForm::But_OKClick() {
  output_memo_box->clear();
  const QString base = FLibraryFolder + FLibraryName;
  if (IsReadOnlyFile(base + QLatin1String(DataTableSuffix)) || IsReadOnlyFile(base + QLatin1String(KeyTableSuffix)))
    ShowInfoMessage(QStringLiteral("The selected library is marked as read-only. You will not be able to make any "
                                   "changes to it."));
  if (TestLibrary())
    accept();
}

bool TReselectorForm::TestLibrary() {
  std::vector<TLibraryKeyRow> rows;
  try {
    TTable keys(TDatabase(FLibraryFolder), FLibraryName + QLatin1String(KeyTableSuffix));
    keys.SetReadOnly(true);
    keys.Open();
    keys.ScanIntegers({QStringLiteral("KEYID"), QStringLiteral("CURRENT_VERSION"), QStringLiteral("TYPECODE"),
                       QStringLiteral("SUBCLASS")},
                      [&rows](qint64, const std::vector<int> &v) { rows.push_back({v[0], v[1], v[2], v[3]}); });
    keys.Close();
  } catch (const std::exception &e) {
    output_memo_box->appendPlainText(MessageOf(e));
    output_memo_box->appendPlainText(QString());
    output_memo_box->appendPlainText(QStringLiteral("The library is not compatible with this network."));
    output_memo_box->appendPlainText(QStringLiteral("Please select an alternative library."));
    TBut_Print->setEnabled(true);
    return false;
  }
  progress_bar->setMaximum(std::max(Count(), 1));
  bool allFound = true;
  for (const TKeyToFind &key : FKeys) {
    progress_bar->setValue(progress_bar->value() + 1);
    const bool found =
        std::any_of(rows.begin(), rows.end(), [&key](const TLibraryKeyRow &row) { return LibraryKeyServes(row, key); });
    if (!found) {
      output_memo_box->appendPlainText(QStringLiteral("Key not found: ") + key.KeyName);
      allFound = false;
    }
  }
  TBut_Print->setEnabled(true);
  if (!allFound) {
    output_memo_box->appendPlainText(QString());
    output_memo_box->appendPlainText(QStringLiteral("The library is not compatible with this network."));
    output_memo_box->appendPlainText(QStringLiteral("Please select an alternative library."));
  }
  return allFound;
}

void TReselectorForm::TBut_PrintClick() {
  if (Printer().PrinterName().isEmpty() && QPrinterInfo::availablePrinterNames().isEmpty()) {
    ShowErrorMessage(QStringLiteral("The list could not be printed: no printer is installed."));
    return;
  }
  QPrinter printer;
  if (!Printer().PrinterName().isEmpty())
    printer.setPrinterName(Printer().PrinterName());
  printer.setDocName(windowTitle());
  QPainter painter;
  if (!painter.begin(&printer)) {
    ShowErrorMessage(QStringLiteral("The list could not be printed: the printer cannot be opened."));
    return;
  }
  QFont font = output_memo_box->font();
  font.setPointSize(10);
  painter.setFont(font);
  const int lineHeight = painter.fontMetrics().lineSpacing();
  const QRect page = painter.viewport();
  int y = lineHeight;
  for (const QString &line : output_memo_box->toPlainText().split(QLatin1Char('\n'))) {
    if (y > page.height() - lineHeight) {
      printer.newPage();
      y = lineHeight;
    }
    painter.drawText(0, y, line);
    y += lineHeight;
  }
  painter.end();
}

void TReselectorForm::TBut_SelectPrinterClick() {
  try {
    ShowSelectPrinter();
  } catch (const std::exception &e) {
    ShowErrorMessage(MessageOf(e));
  }
}

void InstallLibrarySelection() {
  SetLibraryReselector([](const QString &database, const QString &, const QString &elementTable, int number,
                          QString &folder, QString &fileName) {
    TReselectorForm form;
    try {
      form.LoadKeys(database, elementTable, number);
    } catch (const std::exception &) {
      // Shown by the form; the network is not loaded.
      return false;
    }
    if (form.Count() == 0)
      return SelectLibrary(fileName, folder, false);
    if (form.exec() != QDialog::Accepted)
      return false;
    fileName = form.LibraryName();
    folder = form.LibraryFolder();
    return true;
  });
  DatabaseChoosers().SelectLibrary = [](bool allowUnusable, QString &folder, QString &name) {
    return SelectLibrary(name, folder, allowUnusable);
  };
}
