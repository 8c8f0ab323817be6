#include "companions/tabulon/ResultDefinition.h"

#include "companions/tabulon/KavroResult.h"
#include "companions/tabulon/Threshold.h"
#include "components/FormStatePersist.h"
#include "foundation/KavroInfo.h"
#include "office/qvTableGrid.h"

#include <QFileInfo>

#include <algorithm>

namespace {

const QString ResultDefinitionSequenceHeading = QStringLiteral("sequencenumber");
const QString ResultDefinitionLessThan = QStringLiteral("Less Than");
const QString ResultDefinitionGreaterThan = QStringLiteral("Greater Than");

// The text after the last dot; the whole text when it has none.
QString ResultDefinitionLastPart(const QString &AKey) { return AKey.mid(AKey.lastIndexOf(QLatin1Char('.')) + 1); }

QStringList ResultDefinitionItems(const QString &AText) { return AText.split(QLatin1Char(',')); }

bool ResultDefinitionIs(const QString &ACondition, const QString &AName) {
  return ACondition.compare(AName, Qt::CaseInsensitive) == 0;
}

// The other rule of a band: same colour, same key (with case) and the opposite direction; the
// last such in the list.
const TThreshold *ResultDefinitionBandPartner(const std::vector<std::unique_ptr<TThreshold>> &AThresholds,
                                              const TThreshold &AThreshold) {
  const bool greater = ResultDefinitionIs(AThreshold.Condition(), ResultDefinitionGreaterThan);
  const bool less = ResultDefinitionIs(AThreshold.Condition(), ResultDefinitionLessThan);
  if (!greater && !less)
    return nullptr;
  const QString &opposite = greater ? ResultDefinitionLessThan : ResultDefinitionGreaterThan;
  const TThreshold *partner = nullptr;
  for (const std::unique_ptr<TThreshold> &other : AThresholds)
    if (other.get() != &AThreshold && other->Color() == AThreshold.Color() && other->Key() == AThreshold.Key() &&
        ResultDefinitionIs(other->Condition(), opposite))
      partner = other.get();
  return partner;
}

QString ResultDefinitionFolder(const QString &ASubfolder) {
  QString folder = TKavroInfo(false).TabulonTemplateFolder() + ASubfolder;
  if (!folder.endsWith(QLatin1Char('/')))
    folder += QLatin1Char('/');
  return folder;
}

void ResultDefinitionRequireFile(const QString &APath) {
  if (!QFileInfo(APath).isFile())
    throw ETabulon(QStringLiteral("Unable to locate ") + APath);
}

} // namespace

TResultDefinition::TResultDefinition(TFormStatePersist *AFormStatePersist, qint32 ATypeCode, const QString &APageName,
                                     const QString &APrefix, const QString &AElemType, const QString &AWordTemplate,
                                     const QString &ASubfolder, const QString &AConfigFile, qint32 AConfigIndex)
    : FormStatePersist(AFormStatePersist), fTypeCode(ATypeCode), fPageName(APageName), fPrefix(APrefix),
      fElemType(AElemType), fConfigIndex(AConfigIndex) {
  const QString folder = ResultDefinitionFolder(ASubfolder);
  fWordTemplate = folder + AWordTemplate;
  fConfigPath = folder + AConfigFile;
  ResultDefinitionRequireFile(fWordTemplate);
  ResultDefinitionRequireFile(fConfigPath);
}

TResultDefinition::~TResultDefinition() {
  // Storing may fail on a settings file that cannot be written; a definition going away
  // loses its rules rather than failing.
  try {
    ClearAll();
  } catch (const std::exception &) {
  }
}

void TResultDefinition::AddKeys(const QString &AValue) {
  QStringList keys = ResultDefinitionItems(AValue);
  for (QString &key : keys)
    key = key.trimmed();
  if (fKeys.empty())
    for (int col = 0; col < keys.size(); ++col) {
      std::vector<int> &columns = fColumns[ResultDefinitionLastPart(keys.at(col))];
      if (std::find(columns.begin(), columns.end(), col) == columns.end())
        columns.push_back(col);
    }
  fKeys.push_back(std::move(keys));
}

void TResultDefinition::AddThresholdKeys(const QString &AKeys, const QString &ADescriptions) {
  fThresholdKeys = ResultDefinitionItems(AKeys);
  QStringList descriptions = ResultDefinitionItems(ADescriptions);
  if (fThresholdKeys.size() != descriptions.size())
    throw ETabulon(fElemType + QStringLiteral(": Number of highlightable descriptions does not match number of "
                                              "highlightable options in the XML Configuration file"));
  for (int i = 0; i < fThresholdKeys.size(); ++i) {
    fThresholdKeys[i] = fThresholdKeys[i].trimmed();
    descriptions[i] = descriptions[i].trimmed();
    const QString &key = fThresholdKeys[i];
    const bool known = std::any_of(fKeyDescLookup.begin(), fKeyDescLookup.end(),
                                   [&](const std::pair<QString, QString> &entry) { return entry.first == key; });
    if (!known)
      fKeyDescLookup.emplace_back(key, descriptions[i]);
  }
  LoadThresholds();
}

QString TResultDefinition::StoredName(const QString &AKey, int APosition) const {
  return fPrefix + fElemType + AKey + QString::number(APosition);
}

QString TResultDefinition::DescriptionOf(const QString &AKey) const {
  for (const auto &[key, description] : fKeyDescLookup)
    if (key == AKey)
      return description;
  return QString();
}

void TResultDefinition::LoadThresholds() {
  if (!FormStatePersist)
    return;
  int n = 0;
  for (const QString &key : fThresholdKeys)
    for (int i = 0; i <= MaxStoredThresholdPosition; ++i) {
      const QString name = StoredName(key, i);
      const double value = FormStatePersist->ReadValue(name + QStringLiteral("Value"), -1.0);
      const QString condition = FormStatePersist->ReadValue(name + QStringLiteral("Condition"), QString());
      const TColor colour = FormStatePersist->ReadValue(name + QStringLiteral("Color"), int(clBlue));
      if (condition.isEmpty())
        break;
      TThreshold *threshold = nullptr;
      GetThreshold(n, threshold, true);
      threshold->Update(key, DescriptionOf(key), colour, value, condition);
      ++n;
    }
}

void TResultDefinition::StoreThresholds() {
  if (!FormStatePersist)
    return;
  FormStatePersist->WriteValue(fPrefix + fElemType, true);
  for (const QString &key : fThresholdKeys) {
    std::vector<TThreshold *> withKey;
    GetThresholdsWithKey(key, withKey);
    for (int i = 0; i <= MaxStoredThresholdPosition; ++i) {
      const QString name = StoredName(key, i);
      const TThreshold *threshold = i < static_cast<int>(withKey.size()) ? withKey[i] : nullptr;
      const QString stored = FormStatePersist->ReadValue(name + QStringLiteral("Condition"), QString());
      if (stored.isEmpty() && !threshold)
        break;
      if (threshold) {
        FormStatePersist->WriteValue(name + QStringLiteral("Value"), threshold->ThresValue());
        FormStatePersist->WriteValue(name + QStringLiteral("Condition"), threshold->Condition());
        FormStatePersist->WriteValue(name + QStringLiteral("Color"), int(threshold->Color()));
      } else {
        // A rule removed since it was stored.
        FormStatePersist->DeleteValue(name + QStringLiteral("Value"));
        FormStatePersist->DeleteValue(name + QStringLiteral("Condition"));
        FormStatePersist->DeleteValue(name + QStringLiteral("Color"));
      }
    }
  }
}

void TResultDefinition::ClearAll() {
  StoreThresholds();
  fKeys.clear();
  fColumns.clear();
  fThresholdKeys.clear();
  fThresholds.clear();
  fKeyDescLookup.clear();
  delete fGrid.data();
  fGrid = nullptr;
}

void TResultDefinition::SetGrid(TqvTableGrid *AGrid) {
  if (fGrid != AGrid)
    delete fGrid.data();
  fGrid = AGrid;
}

void TResultDefinition::SetLoaded(bool Value) {
  fLoaded = Value;
  for (TResultDefinition *linked : fLinkedDefinitions)
    if (linked->fLoaded != Value)
      linked->SetLoaded(Value);
}

void TResultDefinition::SetProgressBar(QProgressBar *AProgressBar) {
  if (fGrid)
    fGrid->ProgressBar = AProgressBar;
}

bool TResultDefinition::GetThreshold(int AIndex, TThreshold *&AThreshold, bool ACreateIfNonExistant) {
  AThreshold = nullptr;
  if (AIndex < 0)
    return false;
  if (AIndex >= static_cast<int>(fThresholds.size())) {
    if (!ACreateIfNonExistant)
      return false;
    while (static_cast<int>(fThresholds.size()) <= AIndex)
      if (fThresholds.empty())
        fThresholds.push_back(std::make_unique<TThreshold>(QString(), QString(), ResultDefinitionLessThan, 0, clBlue));
      else
        fThresholds.push_back(std::make_unique<TThreshold>(*fThresholds.front()));
  }
  AThreshold = fThresholds[AIndex].get();
  return true;
}

bool TResultDefinition::GetThreshold(const QString &AKey, TThreshold *&AThreshold) const {
  const QString key = ResultDefinitionLastPart(AKey);
  AThreshold = nullptr;
  for (const std::unique_ptr<TThreshold> &threshold : fThresholds)
    if (threshold->Key().compare(key, Qt::CaseInsensitive) == 0)
      AThreshold = threshold.get();
  return AThreshold != nullptr;
}

void TResultDefinition::RefreshKeyDescLookup() {
  for (const std::unique_ptr<TThreshold> &threshold : fThresholds) {
    auto entry = std::find_if(fKeyDescLookup.begin(), fKeyDescLookup.end(),
                              [&](const std::pair<QString, QString> &e) { return e.first == threshold->Key(); });
    if (entry == fKeyDescLookup.end())
      fKeyDescLookup.emplace_back(threshold->Key(), threshold->Description());
    else
      entry->second = threshold->Description();
  }
}

void TResultDefinition::UpdateThreshold(TThreshold *AThreshold, const QString &ADescription, TColor AColor,
                                        double AValue, const QString &ACondition) {
  QString key = ADescription;
  for (const auto &[mapKey, description] : fKeyDescLookup)
    if (description.compare(ADescription, Qt::CaseInsensitive) == 0)
      key = mapKey;
  AThreshold->Update(key, ADescription, AColor, AValue, ACondition);
  RefreshKeyDescLookup();
}

void TResultDefinition::AddThresholdToList(const QString &AKey, const QString &ADescription, const QString &ACondition,
                                           double AThresValue, TColor AColor) {
  fThresholds.push_back(std::make_unique<TThreshold>(AKey, ADescription, ACondition, AThresValue, AColor));
  RefreshKeyDescLookup();
}

void TResultDefinition::DeleteThresholdFromList(int AIndex) {
  if (AIndex < 0 || AIndex >= static_cast<int>(fThresholds.size()))
    throw ETabulon(QStringLiteral("List index out of bounds (%1)").arg(AIndex));
  fThresholds.erase(fThresholds.begin() + AIndex);
}

void TResultDefinition::ClearThresholds() { fThresholds.clear(); }

void TResultDefinition::ResetThresholds() { fThresholds.clear(); }

int TResultDefinition::GetThresholdsWithKey(const QString &AKey, std::vector<TThreshold *> &AList) const {
  AList.clear();
  for (const std::unique_ptr<TThreshold> &threshold : fThresholds)
    if (threshold->Key().compare(AKey, Qt::CaseInsensitive) == 0)
      AList.push_back(threshold.get());
  return static_cast<int>(AList.size());
}

QStringList TResultDefinition::GetThresholdKeys() const {
  QStringList keys;
  for (const auto &entry : fKeyDescLookup)
    keys.append(entry.first);
  return keys;
}

std::vector<TThreshold *> TResultDefinition::Thresholds() const {
  std::vector<TThreshold *> list;
  for (const std::unique_ptr<TThreshold> &threshold : fThresholds)
    list.push_back(threshold.get());
  return list;
}

int TResultDefinition::SequenceNumberColumn() const {
  if (!fGrid)
    return -1;
  const int headingRow = fGrid->FirstConfiguredHeadingRow() + 1;
  if (headingRow >= fGrid->FixedRows())
    return -1;
  for (int col = 0; col < fGrid->ColCount(); ++col)
    if (fGrid->GetCellAsString(col, headingRow).compare(ResultDefinitionSequenceHeading, Qt::CaseInsensitive) == 0)
      return col;
  return -1;
}

bool TResultDefinition::SameSequenceNumber(int ASeqCol, int ARow) const {
  // The first data row has no data row above it.
  if (ASeqCol < 0 || ARow <= fGrid->FixedRows() || ARow >= fGrid->RowCount())
    return false;
  return fGrid->GetCellAsInteger(ASeqCol, ARow) == fGrid->GetCellAsInteger(ASeqCol, ARow - 1);
}

bool TResultDefinition::RowRepresentsSameAsLast(int ARow) const {
  return fGrid && SameSequenceNumber(SequenceNumberColumn(), ARow);
}

void TResultDefinition::RefreshColours() {
  if (!fGrid)
    return;
  RefreshBanding(SequenceNumberColumn());
  RefreshThresholdColours();
}

void TResultDefinition::RefreshBanding(int ASeqCol) {
  const TqvTableGridConfig &config = fGrid->Config();
  TColor colour = config.OddRowColour;
  for (int row = fGrid->FixedRows(); row < fGrid->RowCount(); ++row) {
    if (row > fGrid->FixedRows() && !SameSequenceNumber(ASeqCol, row))
      colour = colour == config.OddRowColour ? config.EvenRowColour : config.OddRowColour;
    for (int col = 0; col < fGrid->ColCount(); ++col)
      fGrid->SetCellColour(col, row, fGrid->GetCellAsString(col, row).isEmpty() ? EmptyCellColour : colour);
  }
}

void TResultDefinition::RefreshThresholdColours() {
  for (const std::unique_ptr<TThreshold> &threshold : fThresholds) {
    // A rule on a result the table has no column for colours nothing.
    const auto columns = fColumns.find(threshold->Key().trimmed());
    if (columns == fColumns.end())
      continue;
    const TThreshold *partner = ResultDefinitionBandPartner(fThresholds, *threshold);
    for (int col : columns->second)
      for (int row = fGrid->FixedRows(); row < fGrid->RowCount(); ++row) {
        if (fGrid->GetCellAsString(col, row).isEmpty())
          continue;
        const double value = fGrid->GetCellAsFloat(col, row);
        if (threshold->Compare(value) && (!partner || partner->Compare(value)))
          fGrid->SetCellColour(col, row, threshold->Color());
      }
  }
}
