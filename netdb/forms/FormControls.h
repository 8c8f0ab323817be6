#pragma once

#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

// Controls made with their established names, which tests find them by.
inline QPushButton *NamedButton(QWidget *owner, const char *name, const char *caption) {
  auto *button = new QPushButton(QLatin1String(caption), owner);
  button->setObjectName(QLatin1String(name));
  return button;
}

inline QLineEdit *ReadOnlyEdit(QWidget *owner, const char *name) {
  auto *edit = new QLineEdit(owner);
  edit->setObjectName(QLatin1String(name));
  edit->setReadOnly(true);
  return edit;
}

// A bar from 0 to 100, at 0.
inline QProgressBar *PercentBar(QWidget *owner, const char *name) {
  auto *bar = new QProgressBar(owner);
  bar->setObjectName(QLatin1String(name));
  bar->setRange(0, 100);
  bar->setValue(0);
  return bar;
}
