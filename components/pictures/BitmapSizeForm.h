#pragma once

#include "components/pictures/ImageRoutines.h"

#include <QDialog>
#include <QRect>

class QCheckBox;
class QLabel;
class QSlider;

// The image-size dialog through which diagrams and graphs are copied to the clipboard or
// saved as pictures; the track bar scales the raster files from 0.1 to 2.0 times.
class TBitmapSizeForm : public QDialog {
  Q_OBJECT
public:
  explicit TBitmapSizeForm(QWidget *AOwner = nullptr);

  void Setup(const TDrawImageProc &ADrawProc, const QString &ACaption, const QRect &AImageRect);
  double Ratio() const { return FRatio; }

public slots:
  void TrackBarChange(int APosition);
  void But_CopyClick();
  void But_SaveClick();

private:
  void UpdateLabels();
  QLabel *AddLabel(const QString &AName, const QString &AText);

  TDrawImageProc FDrawProc;
  QRect FImageRect;
  double FRatio = 1;
  double FRatioStep = 0.1;
  QSlider *FTrackBar;
  QCheckBox *FChk_Monochrome;
  QLabel *FLab_Width;
  QLabel *FLab_Height;
  QLabel *FLab_Ratio;
};
