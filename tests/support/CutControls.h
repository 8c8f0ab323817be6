#pragma once

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QStringList>
#include <QWidget>

// The controls of a shown form whose text cannot be read whole: given less room than they need
// (narrower or lower than their size hint, or for a word-wrapped label its least size), or partly
// covered by a control beside them. Each is named by its object name, a covered one as
// "name under other".
inline QStringList CutControls(const QWidget &form) {
  const auto isTextControl = [](const QWidget *w) {
    return qobject_cast<const QLabel *>(w) || qobject_cast<const QAbstractButton *>(w) ||
           qobject_cast<const QLineEdit *>(w) || qobject_cast<const QComboBox *>(w);
  };
  QStringList cut;
  for (const QWidget *w : form.findChildren<QWidget *>()) {
    if (!isTextControl(w) || !w->isVisibleTo(&form))
      continue;
    const auto *label = qobject_cast<const QLabel *>(w);
    if (label && label->text().isEmpty() && !label->pixmap().isNull())
      continue;
    const QSize need = label && label->wordWrap() ? w->minimumSizeHint() : w->sizeHint();
    // Line edits and combo boxes scroll or elide their text by design: only their height counts.
    const bool widthCounts = label || qobject_cast<const QAbstractButton *>(w);
    if ((widthCounts && w->width() < need.width()) || w->height() < w->minimumSizeHint().height()) {
      cut << w->objectName();
      continue;
    }
    for (const QObject *o : w->parent()->children()) {
      const auto *other = qobject_cast<const QWidget *>(o);
      if (!other || other == w || !isTextControl(other) || !other->isVisibleTo(&form))
        continue;
      if (other->geometry().intersects(w->geometry())) {
        cut << w->objectName() + " under " + other->objectName();
        break;
      }
    }
  }
  return cut;
}
