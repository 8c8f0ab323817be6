#pragma once

#include "platform/base/Exception.h"

#include <QWidget>

#include <memory>
#include <vector>

class QGroupBox;
class QLabel;
class QPushButton;
class QScrollArea;
class QTimer;
class TElementMainForm;
class TSimBlocks;
class TSimExtPar;
class TTable;
class TqvFloatEdit;

KAVRO_EXCEPTION(EVisSimExtPar, Exception)

// The columns of an element row that hold the links a dynamic model's measured signals need:
// the sensed busbar's sequence number, the sensed branch's and machine's type codes and
// sequence numbers.
struct TSimulationLinkFields {
  const char *Busbar;
  const char *BranchType, *BranchSeq;
  const char *MachineType, *MachineSeq;
};
// The controlled shunt's links.
inline constexpr TSimulationLinkFields ShuntSimulationLinks{"BUSBAR2", "INTVAL6", "INTVAL5", "INTVAL8", "INTVAL7"};
// A synchronous machine's AVR and governor links.
inline constexpr TSimulationLinkFields AvrSimulationLinks{"INTVAL8", "INTVAL9", "INTVAL10", "INTVAL19", "INTVAL20"};
inline constexpr TSimulationLinkFields GovernorSimulationLinks{"INTVAL11", "INTVAL12", "INTVAL13", "INTVAL17", "INTVAL18"};

// The edits of a model's named external parameters, one a row in a scroll area, each edit
// "Ed_" + n at the edit column and 8 + 24 n down, its label "Lab_" + n at the label column.
class TVisSimExtPar {
public:
  TVisSimExtPar(QScrollArea *scrollBox, std::function<void()> changed, int editColumn, int labelColumn,
                bool editable);
  ~TVisSimExtPar();

  void ShowParameters(int keyNumber, TTable &elementTable, int networkId);
  void StoreValues(TTable &elementTable);
  bool DiffersFrom(TSimExtPar &other);
  bool Empty() const { return FEdits.empty(); }
  void Clear();
  void NotifyChange();

private:
  QScrollArea *FScrollBox;
  QWidget *FContent;
  std::function<void()> FChanged;
  int FEditColumn, FLabelColumn;
  bool FEditable;
  std::unique_ptr<TSimExtPar> FParameters;
  std::vector<TqvFloatEdit *> FEdits;
};

// The dynamic-model panel of an element form: the model of the element's key, the links its
// measured signals need and its external parameters, filling a panel of the form.
class TElementSimulationInterfaceForm : public QWidget {
public:
  TElementSimulationInterfaceForm(TElementMainForm &form, QWidget *hostPanel, const TSimulationLinkFields &fields,
                                  int keyNumber, QWidget *tabSheet);
  ~TElementSimulationInterfaceForm() override;

  void RefreshModel();
  bool HasChanged();
  // Raises EValidationError, with the panel's page shown, when a link the model uses is missing.
  void ValidateLinks();
  void SaveParameters();
  // Whether the model shows external parameters.
  bool HasParameters() const { return !FParameters->Empty(); }
  // The links checked, a missing one said in an information box; when they hold, the
  // parameters written into the row. Whether they held.
  bool LinksAccepted();
  TSimBlocks &Blocks() const { return *FBlocks; }
  bool UsesDynamicModel() const;

  void But_SelCtrlBusClick();
  void But_SelCtrlBrnClick();
  void But_SelCtrlMachClick();
  // The end of a branch or machine pick: the row takes the element as its link.
  void SetPickedLink(int typecode, int seqNo);
  void Tim_EnableFormTimer();

private:
  struct TLinkRow;
  TTable &Row() const;
  int Int(const char *field) const;
  void ShowLink(TLinkRow &row, bool used);
  QString LinkValues() const;
  void LayOut();

  TElementMainForm &FForm;
  QWidget *FTabSheet;
  TSimulationLinkFields FFields;
  int FKeyNumber;
  QGroupBox *Gb_Ctrls;
  QScrollArea *SBox_ExtParams;
  QWidget *Pan_ErrMsg;
  QLabel *Lab_ErrMsg;
  QTimer *Tim_EnableForm;
  std::unique_ptr<TLinkRow> FBusbarRow, FBranchRow, FMachineRow;
  TLinkRow *FPicking = nullptr;
  std::unique_ptr<TSimBlocks> FBlocks;
  std::unique_ptr<TVisSimExtPar> FParameters;
  std::unique_ptr<TSimExtPar> FInitialParameters;
  QString FInitialLinks;
  bool FUsesBusbar = false, FUsesBranch = false, FUsesMachine = false;
  int FRowSpacing = 25;
};
