#include "library/manager/LibMan_KeyPicker.h"

#include "foundation/MessageTable.h"

#include <QKeySequence>
#include <QPushButton>
#include <QShortcut>
#include <QTreeWidget>

QString SelectedKeyCountText(int count) {
  return count == 1 ? QStringLiteral("1 library key is currently selected")
                    : QString::number(count) + QStringLiteral(" library keys are currently selected");
}

TLibManKeyPicker::TLibManKeyPicker(int mode, QWidget *owner) : TLibManForm(mode, owner) {
  struct TCaption {
    QPushButton *Button;
    int Number;
    const char *Hint;
  };
  for (const TCaption &c : {TCaption{ButtonFinish, 79, "Select all items of the highlighted type"},
                            TCaption{ButtonEdit, 78, "Select all items in this library"},
                            TCaption{ButtonDuplicate, 77, "Remove all items from the selection list"},
                            TCaption{ButtonDelete, 22, nullptr}}) {
    c.Button->setText(GetMessageText(5, 8001, c.Number));
    if (c.Hint)
      c.Button->setToolTip(QString::fromLatin1(c.Hint));
  }
  Listview1->setSelectionMode(QAbstractItemView::ExtendedSelection);
  for (QWidget *list : {static_cast<QWidget *>(Listview1), static_cast<QWidget *>(ElemTree)}) {
    auto *all = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_A), list);
    all->setContext(Qt::WidgetShortcut);
    connect(all, &QShortcut::activated, this, &TLibManKeyPicker::ListView1KeyDown);
  }
  connect(ButtonMemo, &QPushButton::clicked, this, [this] { ButtonMemoClick(); });
  connect(ButtonFinish, &QPushButton::clicked, this, &TLibManKeyPicker::ButtonFinishClick);
  connect(ButtonEdit, &QPushButton::clicked, this, &TLibManKeyPicker::ButtonEditClick);
  connect(ButtonDuplicate, &QPushButton::clicked, this, [this] { ButtonDuplicateClick(); });
  connect(ButtonDelete, &QPushButton::clicked, this, &TLibManKeyPicker::ButtonDeleteClick);
}

TLibManKeyPicker::~TLibManKeyPicker() { SharedKeySelection().Clear(); }

void TLibManKeyPicker::ButtonFinishClick() { SelectAllListedKeys(); }

void TLibManKeyPicker::ButtonEditClick() { SelectAllKeysInLibrary(); }

void TLibManKeyPicker::ButtonDuplicateClick() { ClearKeySelection(); }

void TLibManKeyPicker::ButtonDeleteClick() { close(); }

void TLibManKeyPicker::ListView1KeyDown() { SelectAllListedKeys(); }
