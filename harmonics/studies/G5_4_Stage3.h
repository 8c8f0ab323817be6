#pragma once

#include "harmonics/studies/G5_4_BaseForm.h"

#include <vector>

struct TG54AssessBusbar;
class TVoltageTableBox;

KAVRO_EXCEPTION(EG5_4_Stage3, Exception)

// The stage 3 results: at the PCC busbar and each assessment busbar, the measured background
// distortion of its key, the distortion the study calculated there and their total, against
// the planning levels of the busbar's voltage.
class TG5_4_Stage3 : public TG5_4_BaseForm {
  Q_OBJECT
public:
  explicit TG5_4_Stage3(QWidget *AOwner);
  ~TG5_4_Stage3() override;

  void LoadWindow() override;
  void HarmonicChanged() override;
  void AssessResults() override;
  void ShowResultValues() override;
  void WriteListing() override;
  void WriteResultFile() override;
  void PrintPage(bool APreview) override;
  QString WordTemplateName() const override { return QStringLiteral("G54_Stage3.dotx"); }
  // The busbar tables, each on a page, chosen in a dialog when there are more than four.
  QString actPublishInWordExecute() override;
  void CalculateTotalDistortion();

  // Index 0 the PCC busbar, then the assessment busbars in set-up order.
  std::vector<TVoltageTableBox *> Boxes;
  std::vector<QWidget *> Pages;
  // The explanatory text of each busbar whose voltage has no planning levels, by box.
  std::vector<QString> UnsupportedTexts;
  TAdditionalMVDDataArray AdditionalData;
  QString KeyName, KeySource, KeyDescription;
  float PccFaultLevel = 0;

private:
  void LoadBusbars();
  TVoltageTableBox *AddBox(const QString &caption, bool pcc);
  void LoadMeasuredDistortion(const TG54AssessBusbar &busbar, TVoltageTableBox &box);
  void LoadCalculatedDistortion(int busbar, TVoltageTableBox &box);
  void WriteVoltageAssessment(size_t index);
};
