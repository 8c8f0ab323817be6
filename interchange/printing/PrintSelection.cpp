#include "interchange/printing/PrintSelection.h"

#include "components/FormStatePersist.h"
#include "components/reports/FrmPrinter.h"
#include "foundation/MessageBoxes.h"
#include "interchange/printing/NetPrinting.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScopeGuard>
#include <QVBoxLayout>

namespace {

struct TKindBox {
  const char *Name;
  const char *Caption;
  int TypeCode;
  int Column;
};
// In the order the dialog holds them: the left column, then the right.
constexpr TKindBox KindBoxes[] = {
    {"Busbar", "Busbar", 1, 0},
    {"Line", "Line", 2, 0},
    {"Cable", "Cable", 3, 0},
    {"Transformer", "Transformer", 4, 0},
    {"TapChanger", "Tap Changer", 5, 0},
    {"Switch", "Switch", 6, 0},
    {"BusSection", "Bus Section", 10, 0},
    {"SynchronousMachine", "Synchronous Machine", 8, 1},
    {"InductionMachine", "Induction Machine", 7, 1},
    {"CheckBox1", "Wind Turbine Generator", 15, 1},
    {"ShuntLoad", "Shunt Load", 9, 1},
    {"ProtectionDevice", "Protection Device", 11, 1},
    {"SeriesElement", "Series Element", 14, 1},
};

QPushButton *Button(const char *name, const char *caption, QWidget *owner) {
  auto *button = new QPushButton(QString::fromLatin1(caption), owner);
  button->setObjectName(QLatin1String(name));
  return button;
}

} // namespace

TPrintSelection::TPrintSelection(TNetDiagWin &window, QWidget *owner) : QDialog(owner), FWindow(window) {
  setObjectName(QStringLiteral("TPrintSelection"));
  setWindowTitle(QStringLiteral("Element Data Print Selection"));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  auto *group = new QGroupBox(QStringLiteral("Print Elements of Type..."), this);
  auto *grid = new QGridLayout(group);
  int rows[2] = {0, 0};
  for (const TKindBox &kind : KindBoxes) {
    auto *box = new QCheckBox(QString::fromLatin1(kind.Caption), group);
    box->setObjectName(QLatin1String(kind.Name));
    box->setProperty("tag", kind.TypeCode);
    box->setChecked(true);
    grid->addWidget(box, rows[kind.Column]++, kind.Column);
    connect(box, &QCheckBox::toggled, this, &TPrintSelection::BusbarClick);
    CheckBoxes.push_back(box);
  }
  But_Print = Button("But_Print", "&Print...", this);
  But_Print->setToolTip(QStringLiteral("Print"));
  But_SelectPrinter = Button("But_SelectPrinter", "&Select Printer", this);
  But_SelectPrinter->setToolTip(QStringLiteral("Print"));
  Button2 = Button("Button2", "Select &All", this);
  Button1 = Button("Button1", "Select &None", this);
  Cancel = Button("Cancel", "&Close", this);
  auto *buttons = new QVBoxLayout;
  for (QPushButton *b : {But_Print, But_SelectPrinter, Button2, Button1, Cancel})
    buttons->addWidget(b);
  buttons->addStretch();
  auto *layout = new QHBoxLayout(this);
  layout->addWidget(group, 1);
  layout->addLayout(buttons);
  connect(But_Print, &QPushButton::clicked, this, &TPrintSelection::But_PrintClick);
  connect(But_SelectPrinter, &QPushButton::clicked, this, &TPrintSelection::But_SelectPrinterClick);
  connect(Button2, &QPushButton::clicked, this, &TPrintSelection::Button2Click);
  connect(Button1, &QPushButton::clicked, this, &TPrintSelection::Button1Click);
  connect(Cancel, &QPushButton::clicked, this, &QDialog::reject);
  RunReport = [](TNetDiagWin &w, const QStringList &selection) { PrintNetworkData(w, selection); };
  FormStatePersist1 = new TFormStatePersist(this);
  FormStatePersist1->AutoCenterInOwner = true;
  FormStatePersist1->Resize = false;
  FormStatePersist1->Loaded();
}

TPrintSelection::~TPrintSelection() = default;

QCheckBox *TPrintSelection::Box(int typeCode) const {
  for (QCheckBox *box : CheckBoxes)
    if (box->property("tag").toInt() == typeCode)
      return box;
  return nullptr;
}

void TPrintSelection::BusbarClick() {
  But_Print->setEnabled(std::any_of(CheckBoxes.begin(), CheckBoxes.end(), [](QCheckBox *b) { return b->isChecked(); }));
}

void TPrintSelection::Button2Click() {
  for (QCheckBox *box : CheckBoxes)
    box->setChecked(true);
}

void TPrintSelection::Button1Click() {
  for (QCheckBox *box : CheckBoxes)
    box->setChecked(false);
}

void TPrintSelection::But_SelectPrinterClick() { ShowSelectPrinter(); }

void TPrintSelection::SetButtonsEnabled(bool enabled) {
  for (QPushButton *b : {But_Print, But_SelectPrinter, Button2, Button1})
    b->setEnabled(enabled);
}

void TPrintSelection::But_PrintClick() {
  Selection.clear();
  for (QCheckBox *box : CheckBoxes)
    if (box->property("tag").toInt() > 0 && box->isChecked())
      Selection << QString::number(box->property("tag").toInt());
  SetButtonsEnabled(false);
  Cancel->setEnabled(false);
  // Close comes back whatever happens; the rest only when the report returned normally.
  const auto close = qScopeGuard([this] { Cancel->setEnabled(true); });
  try {
    RunReport(FWindow, Selection);
  } catch (const std::exception &e) {
    ShowErrorMessage(MessageOf(e));
    return;
  }
  SetButtonsEnabled(true);
}
