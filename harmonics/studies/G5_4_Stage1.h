#pragma once

#include "harmonics/studies/G5_4_BaseForm.h"

class QCheckBox;
class TCurrentTableBox;

KAVRO_EXCEPTION(EG5_4_Stage1, Exception)

// The stage 1 results: the harmonic currents flowing at the PCC against the emission limits of
// a 400 V supply, scaled by the actual fault level when asked for, or always when it is below
// the default the limits are based on.
class TG5_4_Stage1 : public TG5_4_BaseForm {
  Q_OBJECT
public:
  explicit TG5_4_Stage1(QWidget *AOwner);
  ~TG5_4_Stage1() override;

  void LoadWindow() override;
  void HarmonicChanged() override;
  void AssessResults() override;
  void ShowResultValues() override;
  void WriteListing() override;
  void WriteResultFile() override;
  void PrintPage(bool APreview) override;
  QString WordTemplateName() const override;
  void FillWordDocument(TMSWordDoc &document) override;
  virtual void CheckFaultLevel();
  virtual void LoadResults();
  virtual void TableContainerChange(int AIndex);
  virtual void SelectHarmonicRows();
  void ShowRevisedLimits(bool AOn);

  TCurrentTableBox *CurrentBox = nullptr;
  QWidget *CurrentPage = nullptr;
  QCheckBox *Chk_ScaleLimits = nullptr;
  QLabel *Lab_TotalRating = nullptr;
  QWidget *Pnl_DefaultFaultLevel = nullptr;
  QLabel *Lab_DefaultFaultLevel = nullptr;
  // Names the PCC busbar when its load flow gives it no fault level.
  QLabel *Lab_NoFaultLevel = nullptr;

  float DefaultFaultLevelMVA = 0;
  float ActualFaultLevel = 0;
  bool ForcedScaling = false;

protected:
  TG5_4_Stage1(QWidget *AOwner, int AStage);
  // The note told when the fault level forces scaled limits.
  QString ScalingNote() const;
  QString NoFaultLevelText() const;
  void SetDefaultFaultLevel(float AMVA);
  void WriteCurrentAssessment();
  // The current table's rows as the result file takes them.
  QStringList CurrentTableLines() const;
  // The default fault level's text as the page shows it; empty when hidden.
  QString DefaultFaultLevelText() const;
  void PrintCurrentPage(bool APreview);
  int FStage;

private:
  void LoadHarmonicCurrents();
};

// A value of the result file: fixed, 6 decimals, at most 7 significant digits.
QString G54ResultNumber(double value);
