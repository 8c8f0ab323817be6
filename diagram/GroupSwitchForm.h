#pragma once

#include "platform/base/Exception.h"

#include <QDialog>

#include <cstdint>
#include <memory>
#include <vector>

class QButtonGroup;
class QGroupBox;
class QLabel;
class QPushButton;
class TFormStatePersist;
class TGroupComboBox;
class TNetDiagWin;
class TTable;

KAVRO_EXCEPTION(EGroupSwitch, Exception)

// Opens, closes, toggles or highlights every switch and bus section of one group of the
// window's data state in one step; the state changes go to the element table in one apply.
class TGroupSwitchForm : public QDialog {
public:
  enum TAction : int { gsOpen, gsClose, gsToggle, gsHighlight };

  explicit TGroupSwitchForm(QWidget *owner);
  ~TGroupSwitchForm() override;

  // Keeps the window's element table and offers the groups its switches and bus sections use;
  // the first group is chosen.
  void SetupForWindow(TNetDiagWin &window);
  // 1 when switches were changed.
  int ResultFlag() const { return FResultFlag; }
  int SwitchedCount() const { return FSwitchedCount; }

  void GroupChosen();
  void OKButtonClick();

  QLabel *Label_Group_no;
  TGroupComboBox *GroupCombo = nullptr;
  QLabel *Lab_1;
  QGroupBox *RadioGroup1;
  QButtonGroup *Actions;
  QPushButton *OKButton;
  QPushButton *FinishButton;

private:
  // A switch state set in a header, kept until the updates are applied.
  struct TSwitchedHeader {
    int32_t Typecode;
    int32_t SeqNo;
    int32_t Status;
  };
  void SwitchKind(int32_t typeCode, int group, int action);
  void SetState(int32_t typeCode, int32_t seqNo, int32_t state);
  void CancelSwitching();
  void PutHeadersBack();

  TFormStatePersist *FormStatePersist1;
  TNetDiagWin *FWindow = nullptr;
  std::unique_ptr<TTable> FTable;
  std::vector<TSwitchedHeader> FSwitched;
  int FSwitchedCount = 0;
  int FResultFlag = 0;
};

// The group switching form over the window, shown modally; 1 when switches were changed.
int ShowGroupSwitching(TNetDiagWin &window);
