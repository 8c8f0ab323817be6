#pragma once

#include <QDialog>

class QCheckBox;
class QPushButton;
class TqvIntegerEdit;
class TShellDiagramWindow;
class TqvUpDown;

// Asks by how much, in percent of its present height and width, the diagram is to be
// stretched. Scaling cannot be undone, so OK asks once more before it closes.
class TForm_ScaleDiagram : public QDialog {
public:
  explicit TForm_ScaleDiagram(QWidget *owner);

  // The chosen positions as factors (100 % is 1).
  float HeightFactor() const;
  float WidthFactor() const;

  void FormShow();
  void Chk_LockClick();
  void Chk_KeepToGridClick();
  void Ed_HeightExit();
  void Ed_WidthExit();
  void UpDown_HeightClick();
  void UpDown_WidthClick();
  void But_OKClick();

protected:
  void showEvent(QShowEvent *event) override;

private:
  void FormCreate();
  // With the ratio locked, the side just changed carries the other along.
  void FollowLockedSide(bool heightChanged);
  // Each edit shows its up-down's position.
  void ShowPositions();
  void SetPositions(int height, int width);

  QCheckBox *Chk_Lock;
  QCheckBox *Chk_KeepToGrid;
  TqvIntegerEdit *Ed_Height;
  TqvUpDown *UpDown_Height;
  TqvIntegerEdit *Ed_Width;
  TqvUpDown *UpDown_Width;
  QPushButton *But_OK;
  QPushButton *But_Cancel;
};

// The Edit menu's diagram scaling: the dialog owned by the window and, when confirmed, the
// window's diagram stretched by its factors. Nothing without a window.
void ScaleDiagramClick(TShellDiagramWindow *window);
