#pragma once

#include <QDialog>

#include <cstdint>
#include <vector>

class QTabWidget;
class QToolButton;
class TFormStatePersist;
class TfrmMainForm;
class TzrHeaderPanel;
class TzrNavigationPane;

// One page of the block palette: its name, caption, the kinds it holds (each a button) and the
// model types it is offered for.
struct TPalettePage {
  const char *Name;
  const char *Caption;
  std::vector<const char *> Kinds;
  // Bit n: offered for model type n; every model type offers the pages marked Always.
  uint16_t SimTypes;
  static constexpr uint16_t Always = 0xFFFF;
};
// The pages in page order.
const std::vector<TPalettePage> &PalettePages();
bool PalettePageOffered(const TPalettePage &APage, uint8_t ASimType);
// Whether the kind's button is shown for the model type: the signal kinds only when their
// table offers a signal for it, the two-dimensional lookup only for the wind and shunt models.
bool PaletteButtonShown(const QString &AKind, uint8_t ASimType);
// "sp" and the kind's name; the piecewise-linear kinds and the lookup are named by number.
QString PaletteButtonName(const QString &AKind);

// The block palette: the kinds that suit the current diagram's model type, one button per
// kind, in pages reached through the navigation pane. Pressing a button starts placing a new
// block of its kind in the current diagram window and closes the palette.
class TFrm_BlockPallete : public QDialog {
public:
  // The main window must have a current diagram window.
  explicit TFrm_BlockPallete(TfrmMainForm &AMain);
  ~TFrm_BlockPallete() override;

  TzrNavigationPane *NavigationPane() const { return zrNavigationPane1; }
  QTabWidget *PageControl() const { return PageControl1; }
  TzrHeaderPanel *HeaderPanel() const { return zrHeaderPanel1; }

  void FormShow();
  void sp_AddBlockClick(QToolButton *ASender);
  void done(int AResult) override;

protected:
  void showEvent(QShowEvent *AEvent) override;

private:
  void FormCreate();
  QWidget *AddPage(const TPalettePage &APage);

  TfrmMainForm &FMain;
  uint8_t FSimType = 0;
  int FLastButtonSelected = 0;
  QTabWidget *PageControl1;
  TzrNavigationPane *zrNavigationPane1;
  TzrHeaderPanel *zrHeaderPanel1;
  TFormStatePersist *FormStatePersist1;
};
