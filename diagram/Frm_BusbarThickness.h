#pragma once

#include <QDialog>

#include <cstdint>
#include <vector>

class QBoxLayout;
class QLabel;
class QPushButton;
class TBusbarResize;
class TFormStatePersist;
class TNetDiagWin;

// One thickness for a list of busbars of a diagram window: every busbar of the network from
// the Edit menu, the busbars inside a frame from the block operations.
class TFrm_BusbarThickness : public QDialog {
public:
  explicit TFrm_BusbarThickness(QWidget *owner);
  ~TFrm_BusbarThickness() override;

  void SetTarget(TNetDiagWin &window, std::vector<int32_t> busbars);
  // Every listed busbar takes the chosen thickness; the caller redraws the diagram.
  void OKButtonClick();

  QLabel *Label1;
  QLabel *Label2;
  TBusbarResize *BusbarSize;
  QLabel *Lab_Size;
  QPushButton *OKButton;
  QPushButton *CancelButton;

protected:
  TFormStatePersist *FormStatePersist1;
  // The texts above the control, and the buttons' row.
  QBoxLayout *FTexts;
  QBoxLayout *FButtons;

private:
  TNetDiagWin *FWindow = nullptr;
  std::vector<int32_t> FBusbars;
};

// The block operations' form: the busbars that flash take the thickness, and No goes back to
// change the frame.
class TFrm_BusbarThicknessFrameOp : public TFrm_BusbarThickness {
public:
  explicit TFrm_BusbarThicknessFrameOp(QWidget *owner);

  QPushButton *But_No;
  QLabel *Label3;
  QLabel *Label4;
  QLabel *Label5;
};

// The forms shown modally over the window; the answer is the message-box result of the button
// that closed them (OK, No or Cancel).
int ShowBusbarThickness(TNetDiagWin &window, const std::vector<int32_t> &busbars);
int ShowBusbarThicknessFrameOp(TNetDiagWin &window, const std::vector<int32_t> &busbars);
