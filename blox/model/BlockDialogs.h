#pragma once

#include "blox/model/bLookup2D.h"

#include <QString>

#include <cstdint>

class TbMain;

// The dialogs some block kinds open while they are placed or edited: the summer's polarity
// pop-up, the signal dialog of the signal kinds and the selector's dialog. Blox installs its
// windows; without them (headless) every dialog answers as cancelled.
class TBlockDialogs {
public:
  virtual ~TBlockDialogs() = default;

  // +1 positive, -1 negative, 0 cancelled.
  virtual int ChooseInputSign() { return 0; }

  struct TSignalChoice {
    uint8_t Category = 0; // the signal table, as TBloxSignalCategory numbers them
    int SignalNo = 0;
    QString Code;  // the block's BodyText
    QString Label; // the label editor's text
    QString Title;
  };
  // False when cancelled; on OK ASignal holds the signal and label chosen.
  virtual bool ChooseSignal(TSignalChoice &ASignal) { return false; }

  // False when cancelled; on OK the method (0 none chosen), the threshold and the label.
  virtual bool ChooseSelector(int &AMethod, float &AThreshold, QString &ALabel) { return false; }

  struct TLookupTableChoice {
    QString Label;
    QString Caption;
    QString TableName;
    const T2DTable *BlockTable = nullptr; // the block's table, read only
    T2DTable NewTable;                    // on OK: the table loaded, or none
  };
  // The two-dimensional table's dialog: false when cancelled.
  virtual bool ChooseLookupTable(TLookupTableChoice &AChoice) { return false; }

  // The wind-speed converter's dialog: false when cancelled; on OK the curve (1 to 5) and label.
  virtual bool ChooseConversionMethod(int &ASelector, QString &ALabel) { return false; }

  // Whether another block of the block's diagram bears the label, without regard to case.
  virtual bool OtherBlockLabelled(const TbMain &ABlock, const QString &ALabel) { return false; }

  // A kind whose edit is a dialog has finished it: the diagram window keeps the block and ends
  // its edit as after a click, or removes it (a new block left without its choice).
  virtual void EditDialogClosed(TbMain &ABlock, bool AKeep) {}
};

// The dialogs installed, or the headless ones.
TBlockDialogs &BlockDialogs();
// Installs the dialogs (null: the headless ones again) and gives back the previous ones.
TBlockDialogs *SetBlockDialogs(TBlockDialogs *ADialogs);
