#pragma once

#include "platform/base/Exception.h"

#include <QDialog>

#include <functional>
#include <memory>

class QCheckBox;
class QGroupBox;
class QPushButton;
class QWidget;
class TFormStatePersist;
class TzrSelectColourPanel;

KAVRO_EXCEPTION(EGridHighlightOptions, Exception)

// The criteria by which a table-grid report highlights its rows. A report keeps one, its
// dialog a copy; each reads and writes its values under keys of its own in the report
// window's form state.
class TGridHighlightOptions {
public:
  virtual ~TGridHighlightOptions() = default;
  // Refuses options of another class with EGridHighlightOptions.
  virtual void Assign(const TGridHighlightOptions &ASource) = 0;
  virtual void LoadFromFormState(TFormStatePersist &AState) = 0;
  virtual void SaveToFormState(TFormStatePersist &AState) const = 0;
  virtual void SetDefaults() = 0;
  virtual bool IsDefault() const = 0;
};

// Makes options of a class; a report names its class by one of these.
using TGridHighlightOptionsClass = std::function<std::unique_ptr<TGridHighlightOptions>()>;
// Options of the class with their defaults set.
std::unique_ptr<TGridHighlightOptions> CreateFilterOptions(const TGridHighlightOptionsClass &AClass);

class TFrm_GridHighlightingOptions;
// What the dialog calls with itself whenever options are applied.
using TApplyHighlightOptions = std::function<void(TFrm_GridHighlightingOptions &ADialog)>;

// The modal dialog that edits a report's highlight options: a subclass places its criteria
// controls in Gb_Criteria and moves values between them and the options. Every change of a
// check box, colour panel or number edit marks the options as changed.
class TFrm_GridHighlightingOptions : public QDialog {
  Q_OBJECT
public:
  explicit TFrm_GridHighlightingOptions(QWidget *AOwner);
  ~TFrm_GridHighlightingOptions() override;

  // A subclass calls this at the end of its constructor, once its options class is known.
  void CreateOptions();
  // Takes a copy of the report's options and the callback that applies them.
  void Assign(const TGridHighlightOptions &AOptions, TApplyHighlightOptions ACallback);
  TGridHighlightOptions &Options() const { return *FOptions; }

  virtual void ControlsToOptions() = 0;
  virtual void OptionsToControls() = 0;
  virtual TGridHighlightOptionsClass GetOptionsClass() const = 0;
  virtual bool ValidateOptions() { return true; }

  // Applies the controls' options: false when they fail validation.
  bool ApplyOptions();
  void RefreshControls();

  QWidget *Pnl_Criteria = nullptr;
  QGroupBox *Gb_Criteria = nullptr;
  QWidget *Pnl_Buttons = nullptr;
  QPushButton *But_Defaults = nullptr;
  QPushButton *But_OK = nullptr;
  QPushButton *But_Cancel = nullptr;
  QPushButton *But_Apply = nullptr;
  TFormStatePersist *FormStatePersist1 = nullptr;

public slots:
  void FormShow();
  void ControlChanged();
  void But_ApplyClick();
  void But_OKClick();
  void But_CancelClick();
  void But_DefaultsClick();

protected:
  void showEvent(QShowEvent *AEvent) override;
  // One criterion's row in Gb_Criteria: its colour panel, its check box, the edit given (none
  // for a criterion without a threshold) and a unit text after it when there is one.
  void AddCriterion(TzrSelectColourPanel *&APanel, const char *APanelName, QCheckBox *&ACheck, const char *ACheckName,
                    const QString &ACaption, QWidget *AEdit, const QString &AUnit = {});

private:
  // Connects (or, without a handler, disconnects) the change signals of the criteria controls.
  void HookChangeEvents(bool AHook);

  std::unique_ptr<TGridHighlightOptions> FOptions;
  TApplyHighlightOptions FCallback;
};

// Makes the dialog of a report, owned by the report.
using TGridHighlightingOptionsFormClass = std::function<TFrm_GridHighlightingOptions *(QWidget *AOwner)>;
