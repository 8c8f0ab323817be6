#pragma once

#include "elementforms/ElementChildren.h"
#include "elementforms/ElementMachine.h"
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
class TElementSimulationInterfaceForm;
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

// Whether a page of the machine's notebook can be chosen: the model data and the controllers
// belong to the Park's-equations model, the synchronising switch to controllers that
// synchronise the machine.
bool SynchronousTabEnabled(int page, bool parksModel, bool synchronising);

// A synchronous motor or generator: its key, the number in parallel, its set-points and
// dynamic model, and the cable, step-up transformer (with a neutral earth on each earthed
// winding) and neutral earth it carries. The children are rows of the machine's chain,
// written with the machine in one transaction at Accept.
class TElementSynchronousForm : public TElementMachineForm {
public:
  // The machine's children: type codes of the cable, the step-up transformer and its windings.
  static constexpr int CableTypecode = 2051, StepUpTypecode = 2052, StepUpWinding1 = 2089, StepUpWinding2 = 2090;
  // The pages of TabSet1's notebook.
  enum : int { PageData, PageSequence, PageModel, PageAvr, PageGovernor, PageSynchronising };
  // The dynamic models of INTVAL6: the controllers run with the Park's equations only.
  enum : int { VoltageBehindReactance = 1, ParksEquations = 2 };

  explicit TElementSynchronousForm(TNetDiagWin *owner);
  ~TElementSynchronousForm() override;

  bool LoadWindow() override;
  void FormShow() override;
  bool SpecificDataOkay() override;
  bool NoteChanges() override;
  void StoreFormValues() override;
  void StoreAppearance(bool &changed) override;
  void ShowAppearance() override;
  void RefreshFormValues() override;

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
  // The children of the machine being pasted, and the busbar its AVR controls; false when the
  // copy failed (already reported).
  bool CopySourceChildren();

  // The controllers: the AVR and governor keys with their model panels, the busbar the AVR
  // and the load flow control, the synchronising bus section and, for a motor, the
  // mechanical load.
  void ShowAVRKey();
  void ShowGovernorKey();
  void ShowAVRControlBusbar();
  void ShowRemoteVoltageControl();
  void RefreshControllerTabs();
  void ShowSynchronisingSwitch();
  void SetSynchronisingSwitch(int seqNo);
  void ShowGeneratorSideBusbar();
  void SetGeneratorSideBusbar(int busbar);
  void UpdateMechLoadLibraryFields(int libraryIndex, int32_t code);
  // The diagram's AVR and governor symbols follow the machine's keys and model.
  void UpdateControllerFlags();
  void Button_AVR_SelectClick();
  void Button_AVR_DeSelectClick();
  void Button_SelectCtrlBusAVRClick();
  void Button_Gov_SelectClick();
  void Button_Gov_DeSelectClick();
  void Chk_CtrlRemoteBusClick(bool checked);
  void But_CtrlRemoteBusSelectClick();
  void But_SelSynchSwClick();
  void But_DeSelSynchSwClick() { SetSynchronisingSwitch(0); }
  void MLoadLibSelectButtonClick();
  void Button_ML_DeSelectClick();
  // Whether either controller's model closes a synchronising switch.
  bool Synchronising() const;
  TElementSimulationInterfaceForm *AvrPanel() const { return FAvr; }
  TElementSimulationInterfaceForm *GovernorPanel() const { return FGovernor; }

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
  void BuildStepUpPage();
  void BuildNeutralPage();
  void BuildVoltageControl(QWidget *page);
  void BuildAvrPage(QWidget *page);
  void BuildGovernorPage(QWidget *page);
  void BuildSynchronisingPage(QWidget *page);
  void BuildMechanicalLoadPage();
  // The controllers' panels and displays, made and shown once the rows are loaded.
  void LoadControllers();
  void ShowControllers();
  // The controllers' checks: codes 21, 22 and 23.
  bool ControllersValidated();
  // A model panel's link check; a missing link shows the panel's page.
  bool LinksValidated(TElementSimulationInterfaceForm &panel, int page);
  // A controller's key chosen into slot n; false when none was.
  bool SelectControllerKey(TFrm_LibKeySel *(*formClass)(QWidget *), int slot);
  // A controller's key of slot 2 or 3 in its labels, its model in its panel.
  void ShowControllerKey(TElementSimulationInterfaceForm &panel, int slot, const char *keyLabel,
                         const char *sourceLabel);
  // The name of a busbar of the network; empty when there is none.
  QString BusbarName(int seqNo);
  int RowInt(const char *field) const;
  void ShowChildPages();
  // A form opened to view: no button, box or radio button of the machine's pages can be used.
  void DisableButtonsForViewing();
  void LoadChildren();
  void LoadStepUp();
  void SetStepUpTransformer(bool present);
  bool RefuseOnSheet(QWidget *sheet, QWidget *control, const QString &message);
  void ShowStepUpWinding(int winding);
  // The step-up key's nameplate page, shown and made current for a key entered from a
  // nameplate (nullptr: hidden, winding 1 current).
  void ShowStepUpNameplate(const TTwoWdgTransformerLibData *nameplate);
  void WriteStepUp(std::vector<std::pair<int, int>> &newRows);
  std::vector<double> ChildSnapshot() const;
  void ShowNeutralMark();
  QWidget *TabSheet4 = nullptr, *TabSheet5 = nullptr;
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
  std::unique_ptr<TNeutralEarth> FNeutral;
  std::array<std::unique_ptr<TNeutralEarth>, 2> FWindingNeutrals;
  TStepUp FStepUp;
  std::vector<double> FChildSnapshot;
  QGroupBox *GroupBox_AVR = nullptr, *GroupBox_Gov = nullptr, *Gb_SynchSw = nullptr;
  QGroupBox *GroupBox_MLInertia = nullptr, *GroupBox_MLTS = nullptr, *RadioGroup_MLConvind = nullptr;
  QWidget *Pan_ControllerAVR = nullptr, *Pan_ControllerGOV = nullptr;
  QCheckBox *Chk_CtrlRemoteBus = nullptr, *Chk_ShowAVRGovSymbol = nullptr;
  QRadioButton *Rb_SynchSwBus1 = nullptr, *Rb_SynchSwBus2 = nullptr;
  QButtonGroup *FSynchSwSides = nullptr, *FMLConvind = nullptr;
  TElementSimulationInterfaceForm *FAvr = nullptr, *FGovernor = nullptr;
  // The busbars either side of the synchronising bus section; 0 without one.
  std::array<int, 2> FSynchSwBusbars{};
};
