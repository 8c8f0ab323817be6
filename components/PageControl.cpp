#include "components/PageControl.h"

#include <QEvent>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QStyleOptionTab>
#include <QStylePainter>
#include <QTabBar>
#include <QToolTip>

#include <algorithm>
#include <limits>

// The tab bar of a multi-line page control. Qt's tab bar lays its tabs on one line; multi-line,
// this bar lays them out itself, in rows of the page control's width, and draws and hits them
// by that layout. Single-line everything is the plain bar's.
class TMultiLineTabBar : public QTabBar {
public:
  explicit TMultiLineTabBar(QWidget *parent) : QTabBar(parent) {}

  bool MultiLine() const { return FMultiLine; }
  void SetMultiLine(bool multiLine) {
    if (multiLine == FMultiLine)
      return;
    FMultiLine = multiLine;
    setUsesScrollButtons(!multiLine);
    if (multiLine)
      setElideMode(Qt::ElideNone);
    updateGeometry();
    update();
  }

  // The rows in the order drawn: the row of the current tab comes last, next to the page, and
  // the rows keep their turn around it.
  std::vector<std::vector<int>> Rows() const {
    std::vector<std::vector<int>> rows;
    const int width = LayoutWidth();
    int used = 0;
    for (int i = 0; i < count(); ++i) {
      if (!isTabVisible(i))
        continue;
      const int w = tabSizeHint(i).width();
      if (rows.empty() || (used + w > width && !rows.back().empty())) {
        rows.emplace_back();
        used = 0;
      }
      rows.back().push_back(i);
      used += w;
    }
    const auto current = std::find_if(rows.begin(), rows.end(), [this](const std::vector<int> &row) {
      return std::find(row.begin(), row.end(), currentIndex()) != row.end();
    });
    if (current != rows.end())
      std::rotate(rows.begin(), current + 1, rows.end());
    return rows;
  }

  QRect LineTabRect(int index) const {
    const std::vector<std::vector<int>> rows = Rows();
    const int height = RowHeight();
    for (size_t r = 0; r < rows.size(); ++r) {
      const std::vector<int> &row = rows[r];
      int natural = 0;
      for (int i : row)
        natural += tabSizeHint(i).width();
      // Rows of a wrapped bar are stretched to its width, so that their edges line up.
      const int spare = rows.size() > 1 ? std::max(0, LayoutWidth() - natural) : 0;
      int x = 0;
      for (size_t k = 0; k < row.size(); ++k) {
        const int extra = spare / int(row.size()) + (int(k) < spare % int(row.size()) ? 1 : 0);
        const int w = tabSizeHint(row[k]).width() + extra;
        if (row[k] == index)
          return {x, int(r) * height, w, height};
        x += w;
      }
    }
    return {};
  }

  int LineTabAt(const QPoint &pos) const {
    for (int i = 0; i < count(); ++i)
      if (isTabVisible(i) && LineTabRect(i).contains(pos))
        return i;
    return -1;
  }

protected:
  QSize sizeHint() const override {
    if (!FMultiLine)
      return QTabBar::sizeHint();
    const QWidget *owner = parentWidget();
    int natural = 0;
    for (int i = 0; i < count(); ++i)
      if (isTabVisible(i))
        natural += tabSizeHint(i).width();
    return {owner && owner->isVisible() ? owner->width() : natural, int(Rows().size()) * RowHeight()};
  }
  QSize minimumSizeHint() const override {
    if (!FMultiLine)
      return QTabBar::minimumSizeHint();
    int widest = 0;
    for (int i = 0; i < count(); ++i)
      if (isTabVisible(i))
        widest = std::max(widest, tabSizeHint(i).width());
    return {widest, sizeHint().height()};
  }

  void paintEvent(QPaintEvent *event) override {
    if (!FMultiLine) {
      QTabBar::paintEvent(event);
      return;
    }
    QStylePainter painter(this);
    const auto draw = [&](int index, QStyleOptionTab::TabPosition position) {
      QStyleOptionTab option;
      initStyleOption(&option, index);
      option.rect = LineTabRect(index);
      option.text = tabText(index);
      option.position = position;
      option.state.setFlag(QStyle::State_MouseOver, index == FHover && isTabEnabled(index));
      painter.drawControl(QStyle::CE_TabBarTab, option);
    };
    // The current tab last, so that it stands over its neighbours.
    for (const std::vector<int> &row : Rows())
      for (size_t k = 0; k < row.size(); ++k)
        if (row[k] != currentIndex())
          draw(row[k], Position(k, row.size()));
    for (const std::vector<int> &row : Rows())
      for (size_t k = 0; k < row.size(); ++k)
        if (row[k] == currentIndex())
          draw(row[k], Position(k, row.size()));
  }

  void mousePressEvent(QMouseEvent *event) override {
    if (!FMultiLine) {
      QTabBar::mousePressEvent(event);
      return;
    }
    if (event->button() == Qt::LeftButton) {
      const int index = LineTabAt(event->position().toPoint());
      if (index >= 0 && isTabEnabled(index))
        setCurrentIndex(index);
    }
    event->accept();
  }
  // The plain bar's dragging and release work on its own one-line layout.
  void mouseMoveEvent(QMouseEvent *event) override {
    if (FMultiLine)
      event->accept();
    else
      QTabBar::mouseMoveEvent(event);
  }
  void mouseReleaseEvent(QMouseEvent *event) override {
    if (FMultiLine)
      event->accept();
    else
      QTabBar::mouseReleaseEvent(event);
  }

  bool event(QEvent *event) override {
    if (FMultiLine) {
      switch (event->type()) {
      case QEvent::HoverMove:
      case QEvent::HoverEnter: {
        const int hover = LineTabAt(static_cast<QHoverEvent *>(event)->position().toPoint());
        if (hover != FHover) {
          FHover = hover;
          update();
        }
        break;
      }
      case QEvent::HoverLeave:
        FHover = -1;
        update();
        break;
      case QEvent::ToolTip: {
        auto *help = static_cast<QHelpEvent *>(event);
        const int index = LineTabAt(help->pos());
        if (index >= 0 && !tabToolTip(index).isEmpty())
          QToolTip::showText(help->globalPos(), tabToolTip(index), this);
        else
          QToolTip::hideText();
        return true;
      }
      default:
        break;
      }
    }
    return QTabBar::event(event);
  }

private:
  static QStyleOptionTab::TabPosition Position(size_t k, size_t n) {
    if (n == 1)
      return QStyleOptionTab::OnlyOneTab;
    return k == 0 ? QStyleOptionTab::Beginning : k + 1 == n ? QStyleOptionTab::End : QStyleOptionTab::Middle;
  }
  // The width the rows fill: the page control's once it is shown. Before that its width is not
  // yet laid out, and the tabs stand on one line until the first showing wraps them.
  int LayoutWidth() const {
    const QWidget *owner = parentWidget();
    return owner && owner->isVisible() ? std::max(1, owner->width()) : std::numeric_limits<int>::max() / 4;
  }
  int RowHeight() const {
    int height = 0;
    for (int i = 0; i < count(); ++i)
      if (isTabVisible(i))
        height = std::max(height, tabSizeHint(i).height());
    return height;
  }

  bool FMultiLine = false;
  int FHover = -1;
};

TPageControl::TPageControl(QWidget *parent) : QTabWidget(parent), FBar(new TMultiLineTabBar(this)) {
  FBar->setObjectName(QStringLiteral("qt_tabwidget_tabbar"));
  setTabBar(FBar);
}

void TPageControl::SetMultiLine(bool multiLine) { FBar->SetMultiLine(multiLine); }

bool TPageControl::MultiLine() const { return FBar->MultiLine(); }

std::vector<std::vector<int>> TPageControl::TabRows() const {
  if (FBar->MultiLine())
    return FBar->Rows();
  std::vector<int> row;
  for (int i = 0; i < count(); ++i)
    if (isTabVisible(i))
      row.push_back(i);
  return {row};
}

QRect TPageControl::TabRectangle(int index) const {
  if (index < 0 || index >= count() || !isTabVisible(index))
    return {};
  return FBar->MultiLine() ? FBar->LineTabRect(index) : FBar->tabRect(index);
}
