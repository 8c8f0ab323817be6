#pragma once

#include <QDialog>
#include <QString>

#include <memory>
#include <vector>

class QCheckBox;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class TFormStatePersist;

// A stored study in the selection list.
struct TStudyListObject {
  QString DataStateName;
  int NetworkId = 0;
  int DataStateId = 0;
  int StudySeq = 0;
};

// The dialog in which the user picks a stored study of one type, from the current data state
// or from every data state of the network, to copy its set-up. Studies of other data states
// are shown in italics, in silver unless selected.
class TStudySelectForm : public QDialog {
  Q_OBJECT
public:
  TStudySelectForm(QWidget *AOwner, int ANetworkId, int ADataStateId, int AStudyType);
  ~TStudySelectForm() override;

  // The results of OK.
  int SelectedStudySeq() const { return FSelectedStudySeq; }
  int SelectedStateId() const { return FSelectedStateId; }
  int DataStateColWidth() const { return FDataStateColWidth; }
  const TStudyListObject *StudyOf(const QTreeWidgetItem *AItem) const;

  QTreeWidget *Listview1 = nullptr;
  QCheckBox *Chk_ShowAllStudies = nullptr;
  QPushButton *Button_Ok = nullptr;
  QPushButton *Button_Memo = nullptr;
  QPushButton *Button_Cancel = nullptr;

public slots:
  void FormShow();
  void Chk_ShowAllStudiesClick();
  void FillStudyList();
  void Button_OkClick();
  void Listview1DblClick();
  void Button_MemoClick();
  void Listview1EndColumnResize(int AColumn);
  void Listview1Resize();

protected:
  void showEvent(QShowEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  void BuildControls();
  void ClearStudyList();
  int ListClientWidth() const;

  int FNetworkId;
  int FDataStateId;
  int FStudyType;
  int FSelectedStudySeq = 0;
  int FSelectedStateId = 0;
  int FDataStateColWidth = 100;
  bool FSettingColumns = false;
  std::vector<std::unique_ptr<TStudyListObject>> FStudies; // the items' objects, by the index each item holds
  TFormStatePersist *FormStatePersist1 = nullptr;
};

// Shows the dialog modally for the network and study type, starting at the data state given;
// on OK returns true with the chosen data state and study number.
bool ShowStudySelection(QWidget *AOwner, int ANetworkId, int AStudyType, int &ADataStateId, int &AStudySeq);
