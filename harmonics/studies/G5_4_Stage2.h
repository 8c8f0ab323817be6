#pragma once

#include "harmonics/studies/G5_4_Stage1.h"

class TVoltageTableBox;

KAVRO_EXCEPTION(EG5_4_Stage2, Exception)

// The stage 2 results: stage 1's current assessment at 6.6 to 22 kV, and the voltage
// assessment: the measured background distortion at the PCC against the planning levels, the
// distortion the loads' currents cause through the PCC fault level, and their combination.
class TG5_4_Stage2 : public TG5_4_Stage1 {
  Q_OBJECT
public:
  explicit TG5_4_Stage2(QWidget *AOwner);
  ~TG5_4_Stage2() override;

  void LoadWindow() override;
  void LoadResults() override;
  void AssessResults() override;
  void ShowResultValues() override;
  void WriteListing() override;
  void WriteResultFile() override;
  void PrintPage(bool APreview) override;
  void TableContainerChange(int AIndex) override;
  void SelectHarmonicRows() override;
  void FillWordDocument(TMSWordDoc &document) override;
  void CalculateVoltageDistortion();

  QWidget *MeasuredPage = nullptr;
  QWidget *AssessmentPage = nullptr;
  TVoltageTableBox *MeasuredBox = nullptr;
  TVoltageTableBox *AssessmentBox = nullptr;
  QWidget *Pnl_CalculatedDistortion = nullptr;
  QLabel *Lab_CalculatedDistortion = nullptr;
  QWidget *Pnl_MeasuredDistortionLevels = nullptr;
  QLabel *Lab_MeasuredDistortionLevels = nullptr;
  QString KeyName, KeySource, KeyDescription;

private:
  void LoadMeasuredDistortion();
  void WriteMeasuredDistortion();
  void WriteVoltageAssessment();
  QStringList VoltageTableLines(const TVoltageTableBox &box, bool measured) const;
  bool FDistortionCalculated = false;
};
