/*
 * Builds the button row shared by the curve dialogs and routes its clicks to the handlers that
 * subclasses implement.
 */
#include "protection/models/MPCurveDialog.h"

#include <QBoxLayout>
#include <QPushButton>

namespace {

// The owner becomes the button's parent and deletes it; the row only places it.
QPushButton *MPCurveButton(QWidget *owner, QBoxLayout *row, const char *name, const char *caption) {
  auto *button = new QPushButton(QString::fromLatin1(caption), owner);
  button->setObjectName(QString::fromLatin1(name));
  row->addWidget(button);
  return button;
}

} // namespace

// Subclasses call this themselves; the button pointers are null until then.
void TMPCurveDialog::AddCurveButtons(QBoxLayout *row) {
  But_OK = MPCurveButton(this, row, "But_OK", "&OK");
  But_Clear = MPCurveButton(this, row, "But_Clear", "&Clear");
  But_Export = MPCurveButton(this, row, "But_Export", "&Export");
  But_Load = MPCurveButton(this, row, "But_Load", "&Load");
  But_Cancel = MPCurveButton(this, row, "But_Cancel", "&Cancel");
  But_Export->setToolTip(QStringLiteral("Export data to csv file"));
  But_Load->setToolTip(QStringLiteral("Load data from csv file"));
  // The handler is virtual, so the click runs the subclass's version.
  connect(But_OK, &QPushButton::clicked, this, [this] { But_OKClick(); });
  connect(But_Clear, &QPushButton::clicked, this, [this] { But_ClearClick(); });
  connect(But_Load, &QPushButton::clicked, this, [this] { But_LoadClick(); });
  connect(But_Export, &QPushButton::clicked, this, [this] { But_ExportClick(); });
  connect(But_Cancel, &QPushButton::clicked, this, &QDialog::reject);
}
