#pragma once

#include "components/foundation/ColourConversions.h"

#include <QDialog>

#include <vector>

class QAbstractButton;
class QCheckBox;
class QLineEdit;
class QRadioButton;
class TUserOptions;
class TUserRecord;
class TqvIntegerEdit;
class TqvUpDown;
class TzrSelectColourPanel;

// The small dialogs of the Tools menu that show and change the user options and the user's
// details. Each is modal; OK stores what it shows, Cancel changes nothing unless said.

// The six colours of the user options; OK stores and saves them.
class TfrmUserColors : public QDialog {
public:
  TfrmUserColors(QWidget *AOwner, TUserOptions &AOptions);
  // The panel of a colour option, by its registry name ("bgColor", ...).
  TzrSelectColourPanel *Panel(const char *AName) const;
  void But_OKClick();

private:
  TUserOptions &FOptions;
  std::vector<TzrSelectColourPanel *> FPanels;
};

// The grid: snapping, showing, spacings, colour and style. A style button writes the style at
// once; OK refuses a spacing outside the arrow buttons' range.
class TfrmGridSetup : public QDialog {
public:
  static constexpr int LowestSpacing = 5, HighestSpacing = 50;
  static constexpr int LowestArrowSpacing = 4, HighestArrowSpacing = 10;

  TfrmGridSetup(QWidget *AOwner, TUserOptions &AOptions);
  TqvIntegerEdit *HorizontalSpacing() const { return Ed_XSpace; }
  TqvIntegerEdit *VerticalSpacing() const { return Ed_YSpace; }
  void FormShow();
  void But_OKClick();

private:
  TUserOptions &FOptions;
  QCheckBox *cb_SnapToGrid;
  QCheckBox *cb_ShowGrid;
  TqvIntegerEdit *Ed_XSpace;
  TqvIntegerEdit *Ed_YSpace;
  TqvUpDown *ud_XSpace;
  TqvUpDown *ud_YSpace;
  TzrSelectColourPanel *Pan_GridColour;
  QRadioButton *rb_Dot;
  QRadioButton *rb_Solid;
  QRadioButton *rb_Cross;
};

// Which of the four tool panels are shown; OK stores the switches.
class TfrmToolbarSettings : public QDialog {
public:
  TfrmToolbarSettings(QWidget *AOwner, TUserOptions &AOptions);
  void But_OKClick();

private:
  TUserOptions &FOptions;
  std::vector<QCheckBox *> FBoxes;
};

// The user's and the company's details; OK copies them into the record and saves it.
class TfrmUserInfo : public QDialog {
public:
  TfrmUserInfo(QWidget *AOwner, TUserRecord &ARecord);
  void But_OKClick();

private:
  TUserRecord &FRecord;
  std::vector<QLineEdit *> FEdits;
};
