#pragma once

#include <QDialog>

class QPushButton;
class QSpinBox;
class TqvIntegerEdit;
class TqvLineWidthComboBox;
class TTimelineKey;
class TTimelineStageColl;
class TzrSelectColourPanel;

// The timeline's options: the key's colours, the stage line's length and width and the time
// axis's width.
class TFrm_TimelineOptions : public QDialog {
public:
  explicit TFrm_TimelineOptions(QWidget *AOwner);

  // Shows the present options.
  void Configure(const TTimelineStageColl &ATimelineStageColl, const TTimelineKey &ATimelineKey,
                 int ATimelineWidth);

  TzrSelectColourPanel *ColPan_Applied;
  TzrSelectColourPanel *ColPan_Active;
  TzrSelectColourPanel *ColPan_Stage;
  TzrSelectColourPanel *ColPan_Cleared;
  TqvIntegerEdit *Ed_StageLineLength;
  QSpinBox *Ud_StageLineLength;
  TqvLineWidthComboBox *Cbo_StageLineWidth;
  TqvLineWidthComboBox *Cbo_TimeLineWidth;
  QPushButton *But_OK;
  QPushButton *But_Cancel;
};
