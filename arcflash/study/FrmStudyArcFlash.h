#pragma once

#include "arcflash/study/ArcFlashStudyRun.h"
#include "studies/Frm_StudyMain.h"

#include <QDialog>

#include <memory>
#include <set>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QStackedWidget;
class QTabWidget;
class QTextBrowser;
class QTimer;
class TArcFlashFaultColl_Main;
class TArcFlashGroundingThresholdGrid;
class TElementStudyContext;
class TNetDiagStudyWindow;
class TProtectionModule;
class TqvGrid;

// The stability check of the protection devices failed while the study opened.
KAVRO_EXCEPTION(EArcFlashStabilityFailed, Exception)

// The arc-flash study (study 9): a three-phase fault at every busbar of its list, run three times
// by the protection engine (bolted, 100 % and reduced arcing current), each outcome handed to
// the busbar's fault, which works out the energies, boundaries and categories. The study has no
// engine of its own: it drives the protection study's module.
class TFrm_StudyArcFlash : public TFrm_StudyMain {
  Q_OBJECT
public:
  static constexpr int ArcFlashStudyType = 9;
  static constexpr int ManualEntry = 31;

  explicit TFrm_StudyArcFlash(QWidget *AOwner);
  ~TFrm_StudyArcFlash() override;

  void InitStudySetupRecord() override;
  void BindToDiagram(TNetDiagWin &ADiagramWindow) override;
  void BindCalculationDll() override {}
  void LoadSetupToControls() override;
  void LoadStudySetup(int ADataStateId, int AStudySeq) override;
  void StoreSetupData() override;
  void ValidateStudy() override;
  void RunCalculation() override;

  void RefreshFaultGrid();
  // After a stored study is loaded: a study of an earlier edition may move to the latest.
  void CheckEdition();
  TArcFlashFaultColl_Main *FaultList() const { return FList.get(); }
  // The notes file, in the installation's arc-flash information folder; empty when missing.
  static QString NotesFileName();

  QTabWidget *PageControl1 = nullptr;
  QWidget *Tab_FaultList = nullptr;
  QWidget *Tab_StudyParams = nullptr;
  QWidget *Tab_Notes = nullptr;
  QLabel *Lab_NumFaults = nullptr;
  QLabel *Lab_NumFaults_Val = nullptr;
  TqvGrid *Sg_FaultList = nullptr;
  QPushButton *But_Add = nullptr;
  QPushButton *But_Delete = nullptr;
  QPushButton *But_View = nullptr;
  QPushButton *But_Clear = nullptr;
  QLabel *Lab_ReacOption = nullptr;
  QComboBox *Cbo_ReacOption = nullptr;
  QLabel *Lab_BoundaryEnergy = nullptr;
  QLineEdit *Ed_BoundaryEnergy = nullptr;
  QCheckBox *Chk_DisconnectShunts = nullptr;
  QCheckBox *Chk_EmployClearanceTime = nullptr;
  QCheckBox *Chk_ApplyReacOpToSimpleModel = nullptr;
  QCheckBox *Chk_IncMotors = nullptr;
  QComboBox *Cbo_NFPAEdition = nullptr;
  QWidget *Pan_GroundingThresholds = nullptr;
  TArcFlashGroundingThresholdGrid *GroundingGrid = nullptr;
  QTextBrowser *Re_Notes = nullptr;
  QPushButton *But_NotesPrint = nullptr;
  QCheckBox *Chk_ShowNotes = nullptr;
  QTimer *Tim_ShowNote = nullptr;

public slots:
  void But_AddClick();
  void But_DeleteClick();
  void But_ViewClick();
  void But_ClearClick();
  void Chk_IncMotorsClick();
  void Chk_DisconnectShuntsClick();
  void Chk_ApplyReacOpToSimpleModelClick();
  void Chk_EmployClearanceTimeClick();
  void Cbo_ReacOptionChange();
  void Cbo_NFPAEditionChange();
  void PageControl1Change(int AIndex);
  void But_NotesPrintClick();
  void Tim_ShowNoteTimer();

private:
  void BuildPages();
  void BuildFaultListPage();
  void BuildParametersPage();
  void BuildNotesPage();
  void LoadNotes();
  void LoadModule();
  void FillEditionCombo();
  bool UsCustomary() const;
  TArcFlashRunSettings RunSettings();

  std::unique_ptr<TNetDiagStudyWindow> FStudyWindow;
  std::unique_ptr<TArcFlashFaultColl_Main> FList;
  std::unique_ptr<TElementStudyContext> FContext;
  std::unique_ptr<TProtectionModule> FModule;
  bool FLoading = false;
};

// The wizard that adds busbars to the study's list: every energised busbar of the network, or
// busbars picked on the diagram. Busbars below the model's lowest voltage are left out with a
// notice.
class TFrm_ArcFlashFaultAdd : public QDialog {
  Q_OBJECT
public:
  // The lowest rated voltage (kV) the arc-flash model covers.
  static constexpr double LowestRatedKV = 0.208;

  TFrm_ArcFlashFaultAdd(TFrm_StudyArcFlash &AStudyForm, TArcFlashFaultColl_Main &AList);
  ~TFrm_ArcFlashFaultAdd() override;

  void AddAllBusbars();
  void AddIfEnergised(int32_t ASeqNo);
  // The diagram pick's callback: a busbar picked is added or, when selected, removed; the end
  // of the pick gives the wizard back. False keeps the pick going.
  bool BusbarPicked(int32_t ATypeCode, int32_t ASeqNo, bool APicked);
  const std::vector<int32_t> &Selection() const { return FSelection; }

  QButtonGroup *RadioGroup_Application = nullptr;
  QStackedWidget *Pages = nullptr;
  TqvGrid *Sg_Selected = nullptr;
  QPushButton *But_SelectFromDiagram = nullptr;
  QPushButton *But_Back = nullptr;
  QPushButton *But_OK = nullptr;
  QPushButton *But_Cancel = nullptr;

public slots:
  void But_OKClick();
  void But_BackClick();
  void But_SelectFromDiagramClick();
  void RadioGroup_ApplicationClick();

private:
  void RefreshSelectionGrid();
  void MarkSelection(int AFlags);
  void RemoveCurrentSelection();
  QString ElementTableName() const;

  TFrm_StudyArcFlash &FStudyForm;
  TArcFlashFaultColl_Main &FList;
  std::vector<int32_t> FSelection;
};

// Opens the study on the diagram window: a new study for NewStudySeq, else the stored one.
void ShowArcFlashForm(TNetDiagWin &ADiagramWindow, int AStudySeq);
// The notes window: the file shown with Print when it exists; false when the user ticked that
// it is not to be shown again.
bool ShowRtfNotes(const QString &AFileName, const QString &ACaption, QWidget *AOwner);
// Installs the menu entry and the queued starter of study 9.
void InstallArcFlashStudy();
