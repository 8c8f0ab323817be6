#pragma once

#include <QDialog>

#include <cstdint>

class QLabel;
class QRadioButton;
class QPushButton;
class TFormStatePersist;

// Asks which end of a line, cable or series element the user means, naming the busbar at
// each end.
class TFrm_SelectElementEnd : public QDialog {
public:
  explicit TFrm_SelectElementEnd(QWidget *owner);
  ~TFrm_SelectElementEnd() override;

  // Reads the element and its busbars from the data state's element rows; a missing row
  // raises the query's error.
  void Setup(int networkId, int stateId, int32_t typeCode, int32_t seqNo);
  // The type code x 100 + the end chosen.
  int32_t GetBranchEndCode() const;
  void Lab_Bus1Click();
  void Lab_Bus2Click();

  QLabel *Label1;
  QRadioButton *Rb_FirstEnd;
  QRadioButton *Rb_SecondEnd;
  QLabel *Lab_Bus1;
  QLabel *Lab_Bus2;
  QPushButton *But_Ok;

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  TFormStatePersist *FormStatePersist1;
  int32_t FTypeCode = 0;
};
