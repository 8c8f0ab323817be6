#include "protection/studies/TextEditorGraph.h"

#include <QAction>
#include <QLineEdit>
#include <QToolButton>

TTextEditorGraphDialog::TTextEditorGraphDialog(QWidget *owner) : TTextEditDialog(owner) {
  setObjectName(QStringLiteral("TextEditorGraphDialog"));
  Edit1->setMaxLength(80);
  FRotateSeparator->setVisible(false);
  tBut_Rotate->setVisible(false);
}
