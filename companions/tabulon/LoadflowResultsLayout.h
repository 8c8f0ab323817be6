#pragma once

#include "companions/tabulon/ResultsLayout.h"

#include <functional>

class TDataSet;
class TElementRows;
class TResultsControl;

// The load-flow study's tables: the ten of every study, then tap changers (entry 12) and bus
// sections (entry 11) of the "Loadflow" folder's "LF" files.
class TLoadflowResultsLayout : public TResultsLayout {
public:
  TLoadflowResultsLayout(TFormStatePersist *AFormStatePersist, const QString &APrefix);
  QString GetStudyFolder() const override { return QStringLiteral("Loadflow"); }
  QString GetFilePrefix() const override { return QStringLiteral("LF"); }

  TResultDefinition *TapResultDefinition() const { return fTapDefinition; }
  TResultDefinition *BusSectionResultDefinition() const { return fBusSectionDefinition; }

  // One element-results row of the study into its table: the result object of the row's type
  // code, with the element's name, its outermost parent's name and its two busbars' names.
  // AQueryED gives the outermost parent's element-data row, asked only by the kinds that read it.
  // Raises ETabulon ("Result type not supported") for a type code the load flow has no table for.
  void AddResultRow(TResultsControl &AControl, TElementRows &ARows, const std::function<TDataSet &()> &AQueryED,
                    const QString &AID, const QString &AParentID, const QString &ABusbar1ID, const QString &ABusbar2ID,
                    TDataSet &AQuery);

protected:
  void CreateDefinitions() override;

private:
  TResultDefinition *fTapDefinition = nullptr;
  TResultDefinition *fBusSectionDefinition = nullptr;
};
