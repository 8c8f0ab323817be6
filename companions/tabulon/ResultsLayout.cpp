#include "companions/tabulon/ResultsLayout.h"

#include "companions/tabulon/ResultDefinition.h"

TResultsLayout::TResultsLayout(TFormStatePersist *AFormStatePersist, const QString &APrefix)
    : FFormStatePersist(AFormStatePersist), FPrefix(APrefix) {}

TResultsLayout::~TResultsLayout() = default;

void TResultsLayout::CreateDefinitions() {
  const struct {
    TResultDefinition *&Field;
    qint32 TypeCode;
    const char *PageName;
    const char *ElemType;
    const char *WordTemplate;
  } base[] = {
      {fBusbarDefinition, 1, "Busbars", "Bus", "Busbars.dotx"},
      {fLineDefinition, 2, "Lines", "Line", "Lines.dotx"},
      {fCableDefinition, 3, "Cables", "Cable", "Cables.dotx"},
      {fSeriesDefinition, 14, "Series Elements", "Series", "SeriesElements.dotx"},
      // Transformers are shown from the rows of their first winding.
      {fTransformerDefinition, 41, "Transformers", "Transformer", "Transformers.dotx"},
      {fInductionDefinition, 7, "Induction Machines", "Induction", "InductionMachines.dotx"},
      {fSynchronousDefinition, 8, "Synchronous Generators", "Synchronous", "SynchronousMachines.dotx"},
      {fGridInfeedDefinition, 8, "Grid Infeeds", "Grid", "GridInfeeds.dotx"},
      {fShuntDefinition, 9, "Shunts", "Shunt", "Shunts.dotx"},
      {fWindTurbineGeneratorDefinition, 15, "Wind Turbine Generators", "WTG", "WindTurbineGenerators.dotx"},
  };
  qint32 entry = 1;
  for (const auto &table : base)
    table.Field = NewDefinition(table.TypeCode, QString::fromLatin1(table.PageName),
                                QString::fromLatin1(table.ElemType), QString::fromLatin1(table.WordTemplate), entry++);
  // Both read the rows of type code 8; each row goes to one of them.
  fSynchronousDefinition->LinkedDefinitions().push_back(fGridInfeedDefinition);
  fGridInfeedDefinition->LinkedDefinitions().push_back(fSynchronousDefinition);
}

TResultDefinition *TResultsLayout::NewDefinition(qint32 ATypeCode, const QString &APageName, const QString &AElemType,
                                                 const QString &AWordTemplateFile, qint32 AConfigIndex) {
  FDefinitions.push_back(std::make_unique<TResultDefinition>(
      FFormStatePersist, ATypeCode, APageName, FPrefix, AElemType, GetFilePrefix() + AWordTemplateFile,
      GetStudyFolder(), GetFilePrefix() + QStringLiteral("TableHeaderDefinitions.xml"), AConfigIndex));
  return FDefinitions.back().get();
}

std::vector<TResultDefinition *> TResultsLayout::Definitions() const {
  std::vector<TResultDefinition *> list;
  for (const std::unique_ptr<TResultDefinition> &definition : FDefinitions)
    list.push_back(definition.get());
  return list;
}

void TResultsLayout::SetProgressBar(QProgressBar *AProgressBar) {
  for (const std::unique_ptr<TResultDefinition> &definition : FDefinitions)
    definition->SetProgressBar(AProgressBar);
}
