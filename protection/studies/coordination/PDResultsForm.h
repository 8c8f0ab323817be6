#pragma once

#include <QString>
#include <QWidget>

#include <array>
#include <memory>

class QGroupBox;
class QLabel;
class QPushButton;
class TTable;

// The display format of the window's values: "0" for no decimals, else "0." and a "#" per decimal.
QString PDDisplayFormat(int decimals);
// A value shown in a display format: its decimals at most, trailing zeros dropped.
QString FormatPDValue(const QString &format, double value);
// One half of a catalogue text holding two variants around a backslash: style 1 the first,
// style 2 the second, any other style the whole text.
QString SplitLabelText(const QString &text, int style);

// The stored protection study results of one protection device at one stage: for each of up to
// four groups of the device (its phase and earth elements, or a fuse's phases) the status,
// currents, operating times and whether its current transformer saturates. A small tool window
// that stays on top and hides when closed.
class TPDResultsForm : public QWidget {
  Q_OBJECT
public:
  static constexpr int GroupCount = 4;

  TPDResultsForm();
  ~TPDResultsForm() override;

  // Shows the device's row of the study stage; "Error locating results." when there is none.
  // Kind is the device's kind (4, 40, 400, 4000 relays; 17 to 19 trip units; else fuse-type).
  void Setup(int networkId, int stateId, int studyType, int studySeq, int stage, int typeCode, int seqNo, int kind,
             int decimals);

  // The controls of group n (0 to 3): caption labels and value labels in the order of the rows.
  enum TRow { rPSM, rI, rIpu, rOpTime, rRemTime, rPerOp, rStatus, rCTFlag, RowCount };
  QGroupBox *GroupBoxes[GroupCount] = {};
  QLabel *Captions[GroupCount][RowCount] = {};
  QLabel *Values[GroupCount][RowCount] = {};
  QPushButton *CloseButton = nullptr;

protected:
  void closeEvent(QCloseEvent *event) override;

private:
  void BuildControls();
  void ShowRelayStages(int typeCode, int seqNo);
  void ShowTripUnitStages(int typeCode, int seqNo);
  void ShowValues(TTable &row, int decimals, int labelStyle, bool tripUnit);

  std::unique_ptr<TTable> FERTable;
  std::unique_ptr<TTable> FEDTable;
};

// Opens the relay results window of a device's stage, as the grading window and the protection
// devices' pop-ups ask for it; one window serves every request.
QWidget *ShowPDResultsForm(int networkId, int stateId, int studyType, int studySeq, int stage, int typeCode,
                           int seqNo, int kind, int decimals);
// Makes the window the one the grading window opens.
void InstallPDResultsForm();
