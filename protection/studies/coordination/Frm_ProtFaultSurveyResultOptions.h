#pragma once

#include <QDialog>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class TFormStatePersist;

// The results window's Word table formats: the standard template, the one with a line for the
// user's comment, or asking each time.
enum TProtSurveyWordFormat { wfStandard = 0, wfWithUserComment = 1, wfAsk = 2 };
// A format as kept in the form state; anything out of range asks.
int ValidProtSurveyWordFormat(int AFormat);
// The template of a format that names one.
QString ProtSurveyWordTemplate(int AFormat);

// "Protection Analyser Results Options": the Word table format.
class TFrm_ProtFaultSurveyResultOptions : public QDialog {
  Q_OBJECT
public:
  TFrm_ProtFaultSurveyResultOptions(QWidget *AOwner, int AFormat);

  int Format() const;

  QComboBox *Cbo_WordTableFormat = nullptr;
};

// "Publish Results Table in Microsoft Word": which template, this time or from now on. The
// choice is remembered for the next time the form shows when it is accepted.
class TFrm_ProtFaultSurveyResultPublishInWord : public QDialog {
  Q_OBJECT
public:
  explicit TFrm_ProtFaultSurveyResultPublishInWord(QWidget *AOwner);

  // The format chosen: standard or with the user's comment.
  int TemplateIndex() const;
  void SetTemplateIndex(int AIndex);
  // The choice becomes the window's format and the form is not asked again.
  bool UseNextTime() const;

  QButtonGroup *Rg_Template = nullptr;
  QCheckBox *Chk_UseNextTime = nullptr;

  void accept() override;

private:
  TFormStatePersist *FState = nullptr;
};
