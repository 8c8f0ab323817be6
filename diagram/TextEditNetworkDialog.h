#pragma once

#include "protection/studies/textdialog/TextEditor.h"

class QGroupBox;
class QRadioButton;
class TNetDiagWin;
struct TDrawElementRec;
struct TElementHeaderRec;

// The text dialog of diagram texts, with the level a text belongs to: the whole network, one
// data state, or the study results the window shows.
class TTextEditNetworkDialog : public TTextEditDialog {
  Q_OBJECT
public:
  explicit TTextEditNetworkDialog(QWidget *owner = nullptr);
  // 1 network, 2 data state, 3 results.
  int Level() const;
  void SetLevel(int level);
  void SetResultsShown(bool shown);

private:
  QGroupBox *LevelGroup;
  QRadioButton *NetworkLevel;
  QRadioButton *DatastateLevel;
  QRadioButton *ResultsLevel;
};

// The data state a diagram window shows and the stored study results it shows (type 0: none).
struct TTextLevelPlace {
  int StateId = 0;
  int StudyType = 0;
  int StudySeq = 0;
  int StudyStage = 0;
};

// Edits the text and its level key in the dialog; true when it closed with OK, with changed
// telling whether anything differs from before. A changed text is measured again.
bool EditNetworkText(TDrawElementRec &text, TElementHeaderRec &key, QWidget *owner, const TTextLevelPlace &place,
                     bool &changed);
bool EditNetworkText(TDrawElementRec &text, TElementHeaderRec &key, TNetDiagWin &window, bool &changed);
