#pragma once

#include <QString>

#include <memory>
#include <vector>

class QProgressBar;
class TFormStatePersist;
class TResultDefinition;

// The fixed set of results tables of one study. A study's layout names its folder under the
// results-table template folder and the prefix of its file names, and may add tables after
// the ten every study has. Made through Create, which builds the tables once the layout's
// folder and prefix can be asked.
class TResultsLayout {
public:
  virtual ~TResultsLayout();
  TResultsLayout(const TResultsLayout &) = delete;
  TResultsLayout &operator=(const TResultsLayout &) = delete;

  template <class TLayout, class... TArgs>
  static std::unique_ptr<TLayout> Create(TFormStatePersist *AFormStatePersist, const QString &APrefix,
                                         TArgs &&...AArgs) {
    std::unique_ptr<TLayout> layout(new TLayout(AFormStatePersist, APrefix, std::forward<TArgs>(AArgs)...));
    // Through the base, where the layout's own override is reachable.
    static_cast<TResultsLayout *>(layout.get())->CreateDefinitions();
    return layout;
  }

  virtual QString GetStudyFolder() const = 0;
  virtual QString GetFilePrefix() const = 0;
  // Every table of the layout in order: the ten base ones, then the study's own.
  std::vector<TResultDefinition *> Definitions() const;
  void SetProgressBar(QProgressBar *AProgressBar);

  TResultDefinition *BusbarResultDefinition() const { return fBusbarDefinition; }
  TResultDefinition *LineResultDefinition() const { return fLineDefinition; }
  TResultDefinition *CableResultDefinition() const { return fCableDefinition; }
  TResultDefinition *SeriesResultDefinition() const { return fSeriesDefinition; }
  TResultDefinition *TransformerResultDefinition() const { return fTransformerDefinition; }
  TResultDefinition *InductionMachineResultDefinition() const { return fInductionDefinition; }
  TResultDefinition *SynchronousMachineResultDefinition() const { return fSynchronousDefinition; }
  TResultDefinition *GridInfeedResultDefinition() const { return fGridInfeedDefinition; }
  TResultDefinition *ShuntResultDefinition() const { return fShuntDefinition; }
  TResultDefinition *WindTurbineGeneratorResultDefinition() const { return fWindTurbineGeneratorDefinition; }

protected:
  TResultsLayout(TFormStatePersist *AFormStatePersist, const QString &APrefix);
  // Makes the ten base tables; a study's layout adds its own after calling this.
  virtual void CreateDefinitions();
  // A table of this layout, kept after those made before it.
  TResultDefinition *NewDefinition(qint32 ATypeCode, const QString &APageName, const QString &AElemType,
                                   const QString &AWordTemplateFile, qint32 AConfigIndex);

  TFormStatePersist *FormStatePersist() const { return FFormStatePersist; }
  const QString &Prefix() const { return FPrefix; }

private:
  TFormStatePersist *FFormStatePersist; // not owned
  QString FPrefix;
  std::vector<std::unique_ptr<TResultDefinition>> FDefinitions;
  TResultDefinition *fBusbarDefinition = nullptr;
  TResultDefinition *fLineDefinition = nullptr;
  TResultDefinition *fCableDefinition = nullptr;
  TResultDefinition *fSeriesDefinition = nullptr;
  TResultDefinition *fTransformerDefinition = nullptr;
  TResultDefinition *fInductionDefinition = nullptr;
  TResultDefinition *fSynchronousDefinition = nullptr;
  TResultDefinition *fGridInfeedDefinition = nullptr;
  TResultDefinition *fShuntDefinition = nullptr;
  TResultDefinition *fWindTurbineGeneratorDefinition = nullptr;
};
