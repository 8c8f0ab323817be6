#include "tools/mensor/Form_configure.h"

#include "foundation/MessageBoxes.h"
#include "tools/mensor/Form_NewUnit.h"
#include "tools/mensor/MensorTables.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

enum TUnitColumn { ucName, ucId };

QPushButton *Button(QWidget *AParent, const char *AName, const QString &ACaption) {
  auto *button = new QPushButton(ACaption, AParent);
  button->setObjectName(QLatin1String(AName));
  return button;
}

} // namespace

TForm_configure::TForm_configure(TMensorTables &ATables, QWidget *AOwner, std::function<void()> AUnitsChanged)
    : QDialog(AOwner), FTables(ATables), FUnitsChanged(std::move(AUnitsChanged)) {
  setObjectName(QStringLiteral("Form_configure"));
  setWindowTitle(QStringLiteral("   Custom Units "));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint);
  ListVUnit = new QTreeWidget(this);
  ListVUnit->setObjectName(QStringLiteral("ListVUnit"));
  ListVUnit->setHeaderLabels({QStringLiteral("      Unit Name"), QStringLiteral("IdNumber")});
  ListVUnit->setRootIsDecorated(false);
  ListVUnit->setColumnWidth(ucName, 115);
  // Each entry carries its unit's number unseen.
  ListVUnit->setColumnHidden(ucId, true);
  But_Add = Button(this, "But_Add", QStringLiteral("&Add"));
  But_Edit = Button(this, "But_Edit", QStringLiteral("&Edit"));
  But_Delete = Button(this, "But_Delete", QStringLiteral("&Delete"));
  But_Close = Button(this, "But_Close", QStringLiteral("&Close"));
  auto *buttons = new QVBoxLayout;
  for (QPushButton *button : {But_Add, But_Edit, But_Delete, But_Close})
    buttons->addWidget(button);
  buttons->addStretch(1);
  auto *layout = new QHBoxLayout(this);
  layout->addWidget(ListVUnit, 1);
  layout->addLayout(buttons);
  connect(But_Add, &QPushButton::clicked, this, [this] { But_AddClick(); });
  connect(But_Edit, &QPushButton::clicked, this, [this] { But_EditClick(); });
  connect(ListVUnit, &QTreeWidget::itemDoubleClicked, this, [this] { But_EditClick(); });
  connect(But_Delete, &QPushButton::clicked, this, [this] { But_DeleteClick(); });
  connect(But_Close, &QPushButton::clicked, this, &QDialog::close);
  FillList();
}

bool TForm_configure::event(QEvent *AEvent) {
  if (AEvent->type() == QEvent::WindowActivate)
    FillList();
  return QDialog::event(AEvent);
}

void TForm_configure::FillList() {
  ListVUnit->clear();
  for (const TMensorUnit &unit : FTables.CustomUnits())
    new QTreeWidgetItem(ListVUnit, {unit.Name, QString::number(unit.Id)});
}

void TForm_configure::OpenUnitDialog(bool AEditMode) {
  const QTreeWidgetItem *item = ListVUnit->currentItem();
  TForm_NewUnit unit(FTables, this, AEditMode && item ? item->text(ucId).toInt() : 0);
  unit.OnUnitsChanged = [this] { FillList(); };
  unit.OnApplied = FUnitsChanged;
  unit.exec();
  FillList();
}

void TForm_configure::But_AddClick() { OpenUnitDialog(false); }

void TForm_configure::But_EditClick() {
  if (!ListVUnit->currentItem()) {
    ShowInfoMessage(QStringLiteral("Please select the Unit to be edited."));
    return;
  }
  OpenUnitDialog(true);
}

void TForm_configure::But_DeleteClick() {
  const QTreeWidgetItem *item = ListVUnit->currentItem();
  if (!item)
    ShowInfoMessage(QStringLiteral("Please select the unit to be deleted."));
  else if (MessageDialog(TMessageKind::Information,
                         QStringLiteral("Are you sure you want to delete the Custom Unit: ") + item->text(ucName),
                         mbYes | mbNo) == mbYes)
    FTables.DeleteUnit(item->text(ucId).toInt());
  FillList();
  if (FUnitsChanged)
    FUnitsChanged();
}
