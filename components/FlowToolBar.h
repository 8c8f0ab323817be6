#pragma once

#include <QWidget>

class QAction;
class QActionEvent;
class QToolButton;

// A tool bar that wraps: its commands run on in rows as wide as the bar, so that every
// command shows whatever the window's width. Actions are added, inserted and removed as on
// a QToolBar; a separator action shows as a short vertical line.
class TFlowToolBar : public QWidget {
  Q_OBJECT
public:
  explicit TFlowToolBar(QWidget *AParent = nullptr);

  QAction *addSeparator();
  QAction *insertSeparator(QAction *ABefore);
  // The button or line that shows the action; null for an action not on the bar.
  QWidget *widgetForAction(QAction *AAction) const;
  void setToolButtonStyle(Qt::ToolButtonStyle AStyle);

protected:
  void actionEvent(QActionEvent *AEvent) override;

private:
  QWidget *NewItem(QAction *AAction);
  class TFlowLayout;
  TFlowLayout *FLayout;
  Qt::ToolButtonStyle FStyle = Qt::ToolButtonTextOnly;
};
