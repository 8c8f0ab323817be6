#pragma once

#include <QAbstractButton>
#include <QKeySequence>
#include <QLabel>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <map>

// The Alt+letter keys that more than one shown button or labelled control of a window answers
// to, each with the names of its controls: Alt and a shared letter only moves the focus between
// them, so none of them can be pressed from the keyboard.
inline QStringList SharedMnemonics(const QWidget &window) {
  std::map<QString, QStringList> holders;
  const auto add = [&holders](const QWidget &control, const QString &text) {
    const QString key = QKeySequence::mnemonic(text).toString();
    if (!key.isEmpty())
      holders[key] << control.objectName();
  };
  for (const QAbstractButton *button : window.findChildren<QAbstractButton *>())
    if (button->isVisibleTo(&window))
      add(*button, button->text());
  for (const QLabel *label : window.findChildren<QLabel *>())
    if (label->buddy() && label->isVisibleTo(&window))
      add(*label, label->text());
  QStringList shared;
  for (const auto &[key, names] : holders)
    if (names.size() > 1)
      shared << key + ": " + names.join(' ');
  return shared;
}
