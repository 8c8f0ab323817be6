#pragma once

#include "protection/studies/grading/SelCurve.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class QCheckBox;
class QLabel;
class QMenu;
class QAction;
class TTable;

// The curve selection of a protection study's stage: the devices of the chosen statuses and
// cable withstand characteristics, each with its current at the stage, drawn referred either to
// a listed row's current or to one of the stage's fault currents.
class TFrm_SelCurvePostProt : public TSelCurveForm {
  Q_OBJECT
public:
  static constexpr int CurrentColumn = 5, ReferenceColumn = 6;

  explicit TFrm_SelCurvePostProt(QWidget *owner);
  ~TFrm_SelCurvePostProt() override;

  void Bind(TNetDiagWin &window) override;
  void RefreshList() override;
  int BuildGraph(TSelCurveGraph &graph) override;
  bool AcceptPick(int32_t typeCode, int32_t seqNo) override;

  // The devices of the chosen statuses: marked on the diagram, and listed with pre-select.
  void SetChosenDevices(const std::vector<int32_t> &devices, bool preSelect);
  // Show Graph: a reference must be chosen and every row must have a current.
  void ShowGraphClick();
  // A click on the reference column of a row (from 1).
  void ReferenceTickClick(int row);
  void FaultCurrentBoxClick(bool ticked);
  // Chooses fault current 0 to 3 (phase L1, L2, L3, residual).
  void ChooseFaultCurrent(int index);
  // A cable's largest stage-1 current (A); raises for any other element.
  double GetWithstandCurveCurrent(int32_t typeCode, int32_t seqNo);
  // The voltage (kV) of the busbar of the study's faulted element.
  double FaultedBusbarVoltage();

  int ReferenceRow() const { return FReferenceRow; }
  int FaultCurrentChoice() const { return FFaultChoice; }
  const std::array<double, 4> &FaultCurrents() const { return FFaultCurrents; }
  const std::vector<double> &RowCurrents() const { return FRowCurrents; }
  bool ReferenceTicked(int row) const;

  QCheckBox *Chk_FaultCurrent = nullptr;
  QWidget *Pan_FaultCurrent = nullptr;
  QLabel *Lab_RefCurrent = nullptr;
  QLabel *Lab_RefCurrentValue = nullptr;
  QMenu *FaultCurrentMenu = nullptr;
  std::array<QAction *, 4> FaultCurrentItems{};

protected:
  void done(int result) override;
  void closeEvent(QCloseEvent *event) override;

private:
  void SetReference(int row);
  void PopUpFaultCurrentMenu();
  void FinishSelection();

  bool FBound = false;
  bool FFinished = false;
  int FStudySeq = 0;
  std::unique_ptr<TTable> FElementResults;
  std::array<double, 4> FFaultCurrents{};
  int FFaultChoice = -1;
  int FReferenceRow = 0;
  std::vector<double> FRowCurrents;
  std::vector<int32_t> FChosen;
  QPointer<QWidget> FStudyListing;
};

// Opens the curve selection over the post-protection study's chosen devices; with show at once
// and no more than ten of them the graph opens straight away.
void ShowSelCurvePostProt(TNetDiagWin &window, const std::vector<int32_t> &chosen, bool preSelect, bool showAtOnce);
