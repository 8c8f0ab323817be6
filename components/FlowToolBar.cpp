#include "components/FlowToolBar.h"

#include <QAction>
#include <QActionEvent>
#include <QFrame>
#include <QLayout>
#include <QToolButton>

#include <algorithm>
#include <vector>

// Lays its items out left to right, starting a new row where the next would pass the right
// edge; its height follows from its width.
class TFlowToolBar::TFlowLayout : public QLayout {
public:
  explicit TFlowLayout(QWidget *AParent) : QLayout(AParent) { setContentsMargins(2, 2, 2, 2); }
  ~TFlowLayout() override {
    for (QLayoutItem *item : FItems)
      delete item;
  }
  void addItem(QLayoutItem *AItem) override { FItems.push_back(AItem); }
  void InsertWidget(int AIndex, QWidget *AWidget) {
    addChildWidget(AWidget);
    const auto at = FItems.begin() + std::clamp<qsizetype>(AIndex, 0, qsizetype(FItems.size()));
    FItems.insert(at, new QWidgetItem(AWidget));
    invalidate();
  }
  int count() const override { return int(FItems.size()); }
  QLayoutItem *itemAt(int AIndex) const override {
    return AIndex >= 0 && AIndex < count() ? FItems[size_t(AIndex)] : nullptr;
  }
  QLayoutItem *takeAt(int AIndex) override {
    if (AIndex < 0 || AIndex >= count())
      return nullptr;
    QLayoutItem *item = FItems[size_t(AIndex)];
    FItems.erase(FItems.begin() + AIndex);
    return item;
  }
  Qt::Orientations expandingDirections() const override { return {}; }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int AWidth) const override { return Arrange(QRect(0, 0, AWidth, 0), false); }
  void setGeometry(const QRect &ARect) override {
    QLayout::setGeometry(ARect);
    Arrange(ARect, true);
  }
  QSize sizeHint() const override { return minimumSize(); }
  QSize minimumSize() const override {
    QSize size;
    for (const QLayoutItem *item : FItems)
      size = size.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
  }

private:
  int Arrange(const QRect &ARect, bool APlace) const {
    const QMargins m = contentsMargins();
    const QRect area = ARect.adjusted(m.left(), m.top(), -m.right(), -m.bottom());
    int x = area.x(), y = area.y(), rowHeight = 0;
    for (QLayoutItem *item : FItems) {
      if (item->widget() && item->widget()->isHidden())
        continue;
      const QSize hint = item->sizeHint();
      if (x + hint.width() > area.right() + 1 && x > area.x()) {
        x = area.x();
        y += rowHeight + spacing();
        rowHeight = 0;
      }
      if (APlace)
        item->setGeometry(QRect(QPoint(x, y), hint));
      x += hint.width() + spacing();
      rowHeight = std::max(rowHeight, hint.height());
    }
    return y + rowHeight - ARect.y() + m.bottom();
  }
  std::vector<QLayoutItem *> FItems;
};

TFlowToolBar::TFlowToolBar(QWidget *AParent) : QWidget(AParent), FLayout(new TFlowLayout(this)) {
  FLayout->setSpacing(2);
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
}

QAction *TFlowToolBar::addSeparator() { return insertSeparator(nullptr); }

QAction *TFlowToolBar::insertSeparator(QAction *ABefore) {
  auto *separator = new QAction(this);
  separator->setSeparator(true);
  insertAction(ABefore, separator);
  return separator;
}

QWidget *TFlowToolBar::widgetForAction(QAction *AAction) const {
  for (int i = 0; i < FLayout->count(); ++i)
    if (QWidget *item = FLayout->itemAt(i)->widget(); item && item->property("FlowAction").value<QAction *>() == AAction)
      return item;
  return nullptr;
}

void TFlowToolBar::setToolButtonStyle(Qt::ToolButtonStyle AStyle) {
  FStyle = AStyle;
  for (QToolButton *button : findChildren<QToolButton *>(QString(), Qt::FindDirectChildrenOnly))
    button->setToolButtonStyle(AStyle);
}

QWidget *TFlowToolBar::NewItem(QAction *AAction) {
  QWidget *item = nullptr;
  if (AAction->isSeparator()) {
    auto *line = new QFrame(this);
    line->setFrameShape(QFrame::VLine);
    line->setFrameShadow(QFrame::Sunken);
    line->setFixedWidth(6);
    item = line;
  } else {
    auto *button = new QToolButton(this);
    button->setDefaultAction(AAction);
    button->setToolButtonStyle(FStyle);
    button->setAutoRaise(true);
    item = button;
  }
  item->setProperty("FlowAction", QVariant::fromValue(AAction));
  item->setVisible(AAction->isVisible());
  return item;
}

void TFlowToolBar::actionEvent(QActionEvent *AEvent) {
  QAction *action = AEvent->action();
  switch (AEvent->type()) {
  case QEvent::ActionAdded: {
    QWidget *before = AEvent->before() ? widgetForAction(AEvent->before()) : nullptr;
    const int index = before ? FLayout->indexOf(before) : FLayout->count();
    FLayout->InsertWidget(index, NewItem(action));
    break;
  }
  case QEvent::ActionRemoved:
    if (QWidget *item = widgetForAction(action)) {
      FLayout->removeWidget(item);
      delete item;
    }
    break;
  case QEvent::ActionChanged:
    if (QWidget *item = widgetForAction(action))
      item->setVisible(action->isVisible());
    break;
  default:
    break;
  }
  QWidget::actionEvent(AEvent);
}
