#pragma once

#include "arcflash/ArcFlashFilterOptions.h"
#include "arcflash/FrmArcFlashResult.h"

// The arc-flash results window over a fault list in memory, without a diagram window: its
// highlighting options are its own, Apply refills the table.
class TListResultWindow : public TFrm_ArcFlashResult {
public:
  explicit TListResultWindow(TArcFlashFaultColl &AFaults, QString ATemplatesFolder = {})
      : TFrm_ArcFlashResult(nullptr), FTemplatesFolder(std::move(ATemplatesFolder)) {
    SetFaults(AFaults);
    SetHighlightingOptions(Options);
    CreateBase();
  }
  TArcFlashFilterOptions_Main Options;
  QString GetSoftwareCredit() const override { return {}; }
  QString GetStudyName() const override { return QStringLiteral("Study 1"); }
  QString GetUserShortName() const override { return {}; }
  QString GetStudyRunDate() const override { return {}; }
  QString GetDataChangedBy() const override { return {}; }
  QString GetDataChangeDate() const override { return {}; }
  void ShowHelp() override {}
  void ApplyHighlighting() override { FillResultsGrid(); }
  void ConfigureStudyOptions() override {}

protected:
  QString ProgramFolder() const override { return {}; }
  QString TemplatesFolder() const override { return FTemplatesFolder; }

private:
  QString FTemplatesFolder;
};
