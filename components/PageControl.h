#pragma once

#include <QTabWidget>

#include <vector>

class TMultiLineTabBar;

// A tab widget whose tabs, when it is multi-line, wrap into as many rows as its width needs
// instead of scrolling; the row of the current tab stands next to the page, as a card index
// does. Single-line it is a plain tab widget.
class TPageControl : public QTabWidget {
public:
  explicit TPageControl(QWidget *parent = nullptr);

  void SetMultiLine(bool multiLine);
  bool MultiLine() const;
  // The rows of visible tab indexes, top row first, as the tabs are drawn now.
  std::vector<std::vector<int>> TabRows() const;
  // Where the tab of index is drawn, in the tab bar's coordinates; empty for a hidden tab.
  QRect TabRectangle(int index) const;

private:
  TMultiLineTabBar *FBar;
};
