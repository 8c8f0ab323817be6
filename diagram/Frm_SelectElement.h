#pragma once

#include "diagram/ElementKindSet.h"

#include <QDialog>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;
class TElementColl;
class TFormStatePersist;
class TNetDiagWin;
class TqvCheckBox;
class TqvGrid;

// What the calling form is asked about an element ticked in the list (accepted comes in true),
// and what it is told of one unticked.
using TSelectAcceptanceCallback = std::function<void(int32_t code, int32_t seqNo, bool &accepted)>;
using TSelectRemovalCallback = std::function<void(int32_t typeCode, int32_t seqNo)>;

// One element of the list.
struct TElemInfo {
  QString ConnectedTo;
  QString Name;
  QString Description;
  QString KindName;
  int32_t Typecode = 0;
  int32_t SeqNo = 0;
};

// The elements of a diagram in a filtered list with a tick each: ticking offers an element to
// the calling form, unticking tells it of the removal. The chosen set starts as the caller's
// selection; the caller keeps its own list from the callbacks.
class TFrm_SelectElement : public QDialog {
public:
  // The filter grid's rows and the selection grid's columns.
  enum : int { FilterKindRow = 1, FilterNameRow, FilterDescriptionRow, FilterConnectedRow };
  enum : int { ColKind = 0, ColName, ColDescription, ColConnected, ColSelected, ColIndex };

  explicit TFrm_SelectElement(QWidget *owner);
  ~TFrm_SelectElement() override;

  void Setup(TNetDiagWin *window, int maxNumber, bool chooseEnd, bool energisedOnly, TSelectRemovalCallback removal,
             TSelectAcceptanceCallback acceptance, const TElementColl &initial, const TElementKindSet &kinds);
  const TElementColl &Chosen() const { return *FChosen; }
  const std::vector<TElemInfo> &ElementList() const { return FList; }

  void FormShow();
  void FormResize();
  void Timer1Timer();
  // The tick of the cell has already changed.
  void Sg_SelectionTickCellChange(int col, int row);
  void But_FilterApplyClick();
  void But_FilterRemoveClick();
  void BuildElementList();
  void FillSelectionGrid(bool filterOn);
  bool MatchesFilter(int filterRow, const QString &text) const;
  void OfferElement(int32_t typeCode, int32_t seqNo, bool &accepted, bool add);

  QLabel *Label1;
  TqvGrid *Sg_Filter;
  QPushButton *But_FilterApply;
  QPushButton *But_FilterRemove;
  TqvCheckBox *Chk_AutoLoadlist;
  TqvGrid *Sg_Selection;
  QLabel *Lab_SelectedCount;
  QLabel *Lab_TotalCount;
  QProgressBar *ProgBar;
  QPushButton *But_Close;
  QTimer *Timer1;

protected:
  void showEvent(QShowEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;

private:
  void BuildFilterGrid();
  void BuildSelectionGrid();
  void ShowSelectedCount();
  void SizeSelectionColumns(int kindWidth, int nameWidth, int connectedWidth);
  bool PassesFilter(const TElemInfo &entry) const;
  int EntryOfRow(int row) const;
  void FinishSingleChoice(int row);
  void FormStatePersist1RestoreExtraData(TFormStatePersist &sender);
  void FormStatePersist1SaveExtraData(TFormStatePersist &sender);

  TFormStatePersist *FormStatePersist1;
  TNetDiagWin *FWindow = nullptr;
  int FMaxNumber = 0;
  bool FEnergisedOnly = false;
  bool FChooseEnd = false;
  TElementKindSet FKinds{};
  TSelectRemovalCallback FRemoval;
  TSelectAcceptanceCallback FAcceptance;
  std::unique_ptr<TElementColl> FChosen;
  std::vector<TElemInfo> FList;
  bool FListBuilt = false;
};
