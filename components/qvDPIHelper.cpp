#include "components/qvDPIHelper.h"

#include "foundation/Utils.h"

#include <QGuiApplication>
#include <QListWidget>
#include <QMenu>
#include <QScreen>
#include <QStyleOptionMenuItem>
#include <QToolBar>

namespace {

constexpr int DesignedMenuItemHeight = 20;
constexpr int DesignedGlyphColumn = 20;
constexpr int DesignedListRowHeight = 16;

} // namespace

TqvDPIMenuStyle::TqvDPIMenuStyle(double ADpi) : FDpi(ADpi) {}

int TqvDPIMenuStyle::MenuItemHeight(double ADpi) { return ScaleToDpi(DesignedMenuItemHeight, ADpi); }

QSize TqvDPIMenuStyle::sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &size,
                                        const QWidget *widget) const {
  QSize result = QProxyStyle::sizeFromContents(type, option, size, widget);
  const auto *item = qstyleoption_cast<const QStyleOptionMenuItem *>(option);
  if (type == CT_MenuItem && item && item->menuItemType != QStyleOptionMenuItem::Separator)
    result.setHeight(MenuItemHeight(FDpi));
  return result;
}

int TqvDPIMenuStyle::pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const {
  if (metric == PM_SmallIconSize && qobject_cast<const QMenu *>(widget))
    return ScaleToDpi(DesignedGlyphColumn, FDpi) - 4;
  return QProxyStyle::pixelMetric(metric, option, widget);
}

TqvDPIHelper::TqvDPIHelper(QWidget *AOwner) : QObject(AOwner), FOwner(AOwner) {}

void TqvDPIHelper::ScaleOwnerComponents(double ADpi) {
  if (ADpi <= 0) {
    const QScreen *screen = QGuiApplication::primaryScreen();
    ADpi = screen ? screen->logicalDotsPerInch() : 96.0;
  }
  if (ADpi == 96.0)
    return;
  if (!FMenuStyle) {
    auto *style = new TqvDPIMenuStyle(ADpi);
    style->setParent(this);
    FMenuStyle = style;
  }
  for (QMenu *menu : FOwner->findChildren<QMenu *>())
    menu->setStyle(FMenuStyle);
  if (!ExcludeToolbar)
    for (QToolBar *bar : FOwner->findChildren<QToolBar *>()) {
      const QSize icons = bar->iconSize();
      bar->setIconSize(QSize(ScaleToDpi(icons.width(), ADpi), ScaleToDpi(icons.height(), ADpi)));
    }
  for (QListWidget *list : FOwner->findChildren<QListWidget *>()) {
    list->setUniformItemSizes(true);
    for (int i = 0; i < list->count(); ++i)
      list->item(i)->setSizeHint(QSize(-1, ScaleToDpi(DesignedListRowHeight, ADpi)));
  }
}
