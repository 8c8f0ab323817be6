#pragma once

#include "elementforms/ElementChildren.h"
#include "elementforms/ElementMain.h"
#include "elementforms/EmbeddedCable.h"
#include "elementforms/NeutralEarth.h"

#include <array>
#include <memory>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QRadioButton;
class QStackedWidget;
class QTabBar;
class TTwoWdgTransformerLibData;

// The neutral mark a diagram draws beside a machine: 0 none (the setting is off, or the machine
// has no neutral earth), 1 solidly earthed (neither Re nor Xe above 0), 2 through an impedance.
int MachineNeutralMark(bool generatorNeutralsShown, bool earthed, double re, double xe);

// The set-points a machine's two value edits show, by use and generator mode: the caption
// (5/8006/n) and the column of each, 0 for an edit not shown; whether the voltage control is
// shown; the hints (5/8006/n, 0 none).
struct TSetPointFields {
  int Caption1;
  const char *Column1;
  int Caption2;
  const char *Column2;
  bool VoltageControl;
  int Hint1, Hint2;
};
const TSetPointFields &SetPointFields(bool motor, int generatorMode);

// A synchronous motor or generator: its key, the number in parallel, its set-points and
// dynamic model, and the cable, step-up transformer (with a neutral earth on each earthed
// winding) and neutral earth it carries. The children are rows of the machine's chain,
// written with the machine in one transaction at Accept.
class TElementSynchronousForm : public TElementMainForm {
public:
  // The machine's children: type codes of the cable, the step-up transformer and its windings.
  static constexpr int CableTypecode = 2051, StepUpTypecode = 2052, StepUpWinding1 = 2089, StepUpWinding2 = 2090;
  // The pages of TabSet1's notebook.
  enum : int { PageData, PageSequence, PageModel, PageAvr, PageGovernor, PageSynchronising };

  explicit TElementSynchronousForm(TNetDiagWin *owner);
  ~TElementSynchronousForm() override;

  bool LoadWindow() override;
  void FormShow() override;
  bool SpecificDataOkay() override;
  bool NoteChanges() override;
  void StoreFormValues() override;
  void StoreAppearance(bool &changed) override;
  void RefreshFormValues() override;

  bool IsMotor() const { return Subtype() == 1; }
  void Button_SyncLibSelectClick();
  void UpdateSyncLibraryFields(int libraryIndex, int32_t code);
  bool SyncLibraryValidated();
  void ShowGeneratorModeFields();
  void RadioGroup_gTypeClick(int item);
  void Radio_VoltageClick();
  void Radio_ParksClick();
  bool TabEnabled(int page) const;

  // The step-up transformer: ticked or not, its key chosen, its display and check.
  void TransCheckBoxClick();
  void TransLibSelectButtonClick();
  void UpdateTransLibraryFields();
  bool TransLibraryValidated();
  void NECheckBoxClick();
  // The children of the machine being pasted; false when the copy failed (already reported).
  bool CopySourceChildren();

  TEmbeddedCable &Cable() { return *FCable; }
  TNeutralEarth &MachineNeutral() { return *FNeutral; }
  TNeutralEarth &WindingNeutral(int winding) { return *FWindingNeutrals[winding - 1]; }
  TChildState StepUpState() const { return FStepUp.State; }
  int WindingConnection(int winding) const { return FStepUp.Windings[winding - 1].Connection; }

private:
  struct TStepUpWinding {
    int Connection = 0, SequenceData = 0;
    TChildValues Values;
  };
  // The step-up transformer and its two winding rows: they come and go together.
  struct TStepUp {
    TChildState State = TChildState::Absent;
    TChildValues Values;
    int LibraryNo = 0;
    int32_t KeyCode = 0;
    QString KeyName;
    std::array<TStepUpWinding, 2> Windings;
  };

  void BuildGeneralPage();
  void BuildDataPage(QWidget *page);
  void BuildLabelsPage(QWidget *page, const std::vector<std::pair<const char *, int>> &rows, int captionContext);
  void BuildModelPage(QWidget *page);
  void BuildCablePage();
  void BuildStepUpPage();
  void BuildNeutralPage();
  void ShowChildPages();
  // A form opened to view: no button, box or radio button of the machine's pages can be used.
  void DisableButtonsForViewing();
  void LoadChildren();
  void LoadStepUp();
  void SetStepUpTransformer(bool present);
  bool Refuse(int page, QWidget *control, const QString &message);
  bool RefuseOnSheet(QWidget *sheet, QWidget *control, const QString &message);
  void ShowStepUpWinding(int winding);
  // The step-up key's nameplate page, shown and made current for a key entered from a
  // nameplate (nullptr: hidden, winding 1 current).
  void ShowStepUpNameplate(const TTwoWdgTransformerLibData *nameplate);
  void WriteStepUp(std::vector<std::pair<int, int>> &newRows);
  std::vector<double> ChildSnapshot() const;
  void ShowNeutralMark();
  // The busbar's row of the machine, located in the search table.
  bool FindBusbar(double &kV, double &frequency);

  QTabBar *TabSet1 = nullptr;
  QStackedWidget *Notebook1 = nullptr;
  QWidget *TabSheet2 = nullptr, *TabSheet3 = nullptr, *TabSheet4 = nullptr, *TabSheet5 = nullptr;
  QWidget *Tab_Nameplate = nullptr;
  QGroupBox *Group_Model = nullptr, *RadioGroup_gType = nullptr, *SyncGenGroupBox = nullptr, *GroupBox4 = nullptr;
  QGroupBox *GroupBox_VoltageControl = nullptr, *RadioGroup_Rot = nullptr;
  QRadioButton *Radio_Voltage = nullptr, *Radio_Parks = nullptr;
  QButtonGroup *FModes = nullptr, *FRotor = nullptr;
  TDBEdit *DBEdit_NumCcts = nullptr, *DBEdit_Desc1 = nullptr, *DBEdit_Desc2 = nullptr;
  QLabel *Label_Desc1 = nullptr, *Label_Desc2 = nullptr;
  QComboBox *ComboBox_InertiaInd = nullptr;
  QCheckBox *TransCheckBox = nullptr, *NECheckBox = nullptr;
  QLineEdit *DBEdit_TransNumCcts = nullptr;
  QWidget *TransLibSelectButton = nullptr;
  QTabBar *PageControl2 = nullptr;
  QStackedWidget *WindingPages = nullptr;
  std::array<QTabBar *, 2> FWindingTabs{};
  std::array<QStackedWidget *, 2> FWindingNotebooks{};
  std::unique_ptr<TEmbeddedCable> FCable;
  std::unique_ptr<TNeutralEarth> FNeutral;
  std::array<std::unique_ptr<TNeutralEarth>, 2> FWindingNeutrals;
  TStepUp FStepUp;
  std::vector<double> FChildSnapshot;
  bool FLoading = false;
};
