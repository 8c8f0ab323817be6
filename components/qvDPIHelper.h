#pragma once

#include <QObject>
#include <QProxyStyle>

class QWidget;

// Draws menus with item heights, glyph column and margins scaled from 96 pixels per inch
// to the resolution; separators keep the style's own size.
class TqvDPIMenuStyle : public QProxyStyle {
public:
  explicit TqvDPIMenuStyle(double ADpi);
  // The height of a menu item at the resolution.
  static int MenuItemHeight(double ADpi);

  QSize sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &size,
                         const QWidget *widget) const override;
  int pixelMetric(PixelMetric metric, const QStyleOption *option = nullptr,
                  const QWidget *widget = nullptr) const override;

private:
  double FDpi;
};

// Adapts a form designed at 96 pixels per inch to the screen: its menus take the scaled
// menu style, its toolbars (unless excluded) scaled icons and its list boxes scaled rows.
class TqvDPIHelper : public QObject {
  Q_OBJECT
public:
  explicit TqvDPIHelper(QWidget *AOwner);
  bool ExcludeToolbar = false;
  // Scales the owner's controls at the screen's resolution, or at ADpi when it is given.
  void ScaleOwnerComponents(double ADpi = 0);
  // The style given to the owner's menus; nullptr at 96 pixels per inch.
  QStyle *MenuStyle() const { return FMenuStyle; }

private:
  QWidget *FOwner;
  QStyle *FMenuStyle = nullptr;
};
