#pragma once

#include <QRect>
#include <QWidget>

#include <vector>

class QToolButton;
class TMainAppWin;

// One button of the element-addition toolbar: its tag, its top in the column, the element
// it adds (type code, variant) and the variant bar it opens instead (0: none).
struct TAdditionButtonDef {
  const char *Name;
  const char *Caption;
  int Tag;
  int Top;
  int TypeCode;
  int Variant;
  int VariantBar;
};
const std::vector<TAdditionButtonDef> &AdditionButtonDefs();

// A variant bar: how many of the first buttons it shows, the element type they add, the
// variant of each in tag order and how far below the toolbar's top it opens.
struct TVariantBarDef {
  int Kind;
  int TypeCode;
  std::vector<int> Variants;
  int TopOffset;
};
// Kind 7 without the "legacyPD" switch gives kind 9; null for an unknown kind.
const TVariantBarDef *VariantBarDef(int kind, bool legacyProtectionBar);

// Where a variant bar of that height opens beside the toolbar (frame rectangles): to its
// right, or to its left when it would reach beyond the desktop's width; moved up so that its
// bottom stays on the work area.
QRect VariantBarPlace(const QRect &toolbar, int kind, const QSize &barSize, int desktopWidth, const QRect &workArea,
                      bool legacyProtectionBar);

// The floating tool window from which new elements are dragged onto a diagram: pressing a
// button starts element-addition mode in the main window, whose event filter carries the drag
// into the diagram window under the cursor; buttons that stand for a family of variants open
// the variant bar instead, from which the variant is dragged the same way.
class TAdditionToolbar : public QWidget {
public:
  static constexpr int ButtonSize = 28;

  explicit TAdditionToolbar(TMainAppWin &mainWindow) : TAdditionToolbar(mainWindow, false) {}
  ~TAdditionToolbar() override;

  // Frees an open variant bar and opens a new one for the kind.
  void ShowVariantBar(int kind);
  // Unless the variant bar is the active form: closes the variant bar and puts every
  // button up.
  virtual void ReleaseButtons();
  QToolButton *Button(int tag) const;

  // The open toolbar and the open variant bar (null when closed).
  static TAdditionToolbar *Open();
  static class TAdditionToolbar2 *OpenVariantBar();

protected:
  TAdditionToolbar(TMainAppWin &mainWindow, bool variantBar);
  bool eventFilter(QObject *watched, QEvent *event) override;
  void changeEvent(QEvent *event) override;
  void closeEvent(QCloseEvent *event) override;
  // Pressing the left button on one of the column's buttons.
  virtual void ButtonPressed(QToolButton *button);
  // The release and click handlers of the buttons that have them.
  void ButtonReleased();
  bool HasReleaseHandler(const QToolButton *button) const;

  TMainAppWin &FMainWindow;
  std::vector<QToolButton *> FButtons;
};

// The variant bar: the toolbar's column with only the kind's first buttons shown.
class TAdditionToolbar2 : public TAdditionToolbar {
public:
  TAdditionToolbar2(TMainAppWin &mainWindow, TAdditionToolbar &toolbar);
  ~TAdditionToolbar2() override;

  void SetUp(int kind);
  int Kind() const { return FKind; }
  // Acts on the variant bar itself: closes it unless it is the active form.
  void ReleaseButtons() override;
  // The bar counts as the active form while it or the toolbar beside it is the active window:
  // the window system activates the toolbar under the press that opened the bar, and may never
  // activate the bar itself. A bar just opened counts as active until the window system has
  // activated a window or the user has pressed one of its buttons.
  bool IsActiveForm() const;

protected:
  void changeEvent(QEvent *event) override;
  void closeEvent(QCloseEvent *event) override;
  void ButtonPressed(QToolButton *button) override;

private:
  TAdditionToolbar &FToolbar;
  int FKind = 0;
  const TVariantBarDef *FDef = nullptr;
  bool FAwaitingActivation = true;
};
