#pragma once

#include "engines/humbrel/HumbrelRecords.h"
#include "studies/Frm_StudyMain.h"
#include "studies/model/StudySettings.h"

#include <memory>

class QButtonGroup;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class TFundamental;
class THarmonicWaveformInterface;
class TInjSrcColl;
class TInjectionEngine;
class TStudyDiagramWindow;
class TqvGrid;
struct TInjSourceRec;

// The frame of the studies that inject harmonic currents (study 3, and the G5/4 assessment
// built on it): the list of injection sources with its grid, the engine's binding, the run and
// the storing of every result.
class TFrm_StudyMainInjection : public TFrm_StudyMain {
  Q_OBJECT
public:
  static constexpr int RunSteps = 17;
  static constexpr int GridRows = 50;

  explicit TFrm_StudyMainInjection(QWidget *AOwner);
  ~TFrm_StudyMainInjection() override;

  void InitStudySetupRecord() override;
  void BindToDiagram(TNetDiagWin &ADiagramWindow) override;
  void BindCalculationDll() override;
  void LoadSetupToControls() override;
  void RunCalculation() override;
  void StoreSetupData() override;
  void ValidateStudy() override;

  // Fills the source grid; the set-up's source count follows the list.
  virtual void RefreshSourceGrid();
  // The engine's set-up record of the study; the set-up row's settings and the study's texts.
  virtual TInjectionSetupRec BuildSetupRecord();

  TInjSrcColl &Sources() const { return *FSources; }
  // Adds the element as a source through the source dialog, unless it is one already (the user
  // is told). True when it was added.
  bool AddSourceElement(int ATypeCode, int ASeqNo);
  // The selected grid row (1 for the first source).
  int SelectedRow() const { return FSelectedRow; }
  void SelectRow(int ARow);
  // H of the last run.
  int32_t HarmonicCount = 0;

  QTabWidget *PageControl1 = nullptr;
  QWidget *Tab_InjSum = nullptr;
  TqvGrid *Sg_InjSum = nullptr;
  QPushButton *But_Add = nullptr;
  QPushButton *But_Edit = nullptr;
  QPushButton *But_Delete = nullptr;
  QPushButton *But_View = nullptr;
  QGroupBox *RadioGroup_Tripind = nullptr;
  QButtonGroup *TripindItems = nullptr;

public slots:
  void But_AddClick();
  void But_EditClick();
  void But_DeleteClick();
  void But_ViewClick();
  void RadioGroup_TripindClick();

protected:
  // The set-up row put into edit when it is only being browsed; false when it is not open.
  bool EditSetupRow();
  // The text of injection study message n (type 5, context 8026).
  static QString InjectionText(int ANumber);
  bool FLoading = false;

private:
  void BuildControls();
  void SetCaptions();
  void MarkSources(int AFlags);
  // The source's current from the load flow when it asks for it.
  void TakeLoadFlowCurrent(TInjSourceRec &ASource);
  TInjSourceRec *SelectedSource();

  std::unique_ptr<TStudyDiagramWindow> FStudyWindow;
  std::unique_ptr<TInjSrcColl> FSources;
  std::unique_ptr<TFundamental> FFundamental;
  std::unique_ptr<TInjectionEngine> FEngine;
  int FSelectedRow = 1;
};

// The harmonic injection study (study 3): output option, thresholds, TIF weighting, harmonic
// offset and the elements whose waveforms are wanted.
class TFrm_StudyInjection : public TFrm_StudyMainInjection {
  Q_OBJECT
public:
  static constexpr int ManualPage = 21;
  static constexpr double OffsetLimit = 10;
  static constexpr double ThresholdLimit = 200;

  explicit TFrm_StudyInjection(QWidget *AOwner);
  ~TFrm_StudyInjection() override;

  void BindToDiagram(TNetDiagWin &ADiagramWindow) override;
  void LoadSetupToControls() override;
  void StoreSetupData() override;
  void ValidateStudy() override;

  THarmonicWaveformInterface &Waveforms() const { return *FWaveforms; }
  void RefreshWaveformGrid();

  QGroupBox *RadioGroup_OutputOption = nullptr;
  QButtonGroup *OutputOptionItems = nullptr;
  QGroupBox *Rg_TIF = nullptr;
  QButtonGroup *TifItems = nullptr;
  QGroupBox *Gb_Thresholds = nullptr;
  QLabel *Label_HarmOff = nullptr;
  QLabel *Label_cLimit = nullptr;
  QLabel *Label_vLimit = nullptr;
  QLineEdit *DBEdit_HarmOff = nullptr;
  QLineEdit *DBEdit_cLimit = nullptr;
  QLineEdit *DBEdit_vLimit = nullptr;
  QWidget *Tab_AddData = nullptr;
  TqvGrid *Sg_HarmWave = nullptr;
  QPushButton *But_AddHarmWave = nullptr;
  QPushButton *But_DeleteHarmWave = nullptr;

public slots:
  void RadioGroup_OutputOptionClick();
  void Rg_TIFClick();
  void But_AddHarmWaveClick();
  void But_DeleteHarmWaveClick();

private:
  void BuildControls();
  void SetCaptions();
  // The number typed into an edit; raises EStudyValidationError naming its label otherwise.
  double EditValue(QLineEdit &AEdit, QLabel &ALabel);
  void CheckRange(QLineEdit &AEdit, QLabel &ALabel, double ALow, double AHigh, const QString &ALowText,
                  const QString &AHighText);
  void ShowEdits(const TInjectionSettings &ASettings);

  std::unique_ptr<THarmonicWaveformInterface> FWaveforms;
};

// Opens the harmonic injection study on the diagram window (a new study for NewStudySeq).
void ShowInjectionStudy(TNetDiagWin &ADiagramWindow, int AStudySeq);
// Installs the "ShowInjectionStudy" entry and the starter of queued injection studies.
void InstallInjectionStudyCommands();
