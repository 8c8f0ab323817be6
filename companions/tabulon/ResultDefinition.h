#pragma once

#include "components/foundation/ColourConversions.h"
#include "office/qvTableGrid.h"

#include <QPointer>
#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <utility>
#include <vector>

class QProgressBar;
class TFormStatePersist;
class TThreshold;

// One results table: the element kind and type code it shows, its page, Word template and
// layout-file entry, the keys that feed its columns, and the highlighting rules that colour
// its cells. The rules are kept in the results window's settings between study loads.
class TResultDefinition {
public:
  // The layout file and the Word template lie in ASubfolder of the installation's results-table
  // template folder; raises ETabulon ("Unable to locate ...") when either is missing.
  TResultDefinition(TFormStatePersist *AFormStatePersist, qint32 ATypeCode, const QString &APageName,
                    const QString &APrefix, const QString &AElemType, const QString &AWordTemplate,
                    const QString &ASubfolder, const QString &AConfigFile, qint32 AConfigIndex);
  ~TResultDefinition();
  TResultDefinition(const TResultDefinition &) = delete;
  TResultDefinition &operator=(const TResultDefinition &) = delete;

  // One KeysString of the layout entry; the first gives the columns.
  void AddKeys(const QString &AValue);
  // The highlightable field names and their descriptions, then the rules stored for them.
  void AddThresholdKeys(const QString &AKeys, const QString &ADescriptions);
  // Row banding, then every rule in list order over the columns of its result.
  void RefreshColours();
  // Whether the grid row shows the same element as the row above (same sequence number).
  bool RowRepresentsSameAsLast(int ARow) const;
  void SetLoaded(bool Value);
  void SetProgressBar(QProgressBar *AProgressBar);
  // Stores the rules, then lets go of the table: keys, columns, rules, descriptions and grid.
  void ClearAll();

  // The rule at that position; with ACreateIfNonExistant the list is first filled up to it.
  bool GetThreshold(int AIndex, TThreshold *&AThreshold, bool ACreateIfNonExistant);
  // The last rule on the result named by the last part of AKey (letter case ignored).
  bool GetThreshold(const QString &AKey, TThreshold *&AThreshold) const;
  void UpdateThreshold(TThreshold *AThreshold, const QString &ADescription, TColor AColor, double AValue,
                       const QString &ACondition);
  void AddThresholdToList(const QString &AKey, const QString &ADescription, const QString &ACondition,
                          double AThresValue, TColor AColor);
  // Raises ETabulon for a position outside the list.
  void DeleteThresholdFromList(int AIndex);
  void ClearThresholds();
  void ResetThresholds();
  int GetThresholdsWithKey(const QString &AKey, std::vector<TThreshold *> &AList) const;
  QStringList GetThresholdKeys() const;

  std::map<QString, QString> &AdditionalSqlParameters() { return fAdditionalSqlParameters; }
  qint32 TypeCode() const { return fTypeCode; }
  const QString &PageName() const { return fPageName; }
  bool First() const { return fFirst; }
  void SetFirst(bool AValue) { fFirst = AValue; }
  bool Loaded() const { return fLoaded; }
  std::vector<TResultDefinition *> &LinkedDefinitions() { return fLinkedDefinitions; }
  TqvTableGrid *Grid() const { return fGrid; }
  // The grid becomes the definition's to free.
  void SetGrid(TqvTableGrid *AGrid);
  const QString &Prefix() const { return fPrefix; }
  const QString &ElemType() const { return fElemType; }
  const std::vector<QStringList> &Keys() const { return fKeys; }
  const QStringList &ThresholdKeys() const { return fThresholdKeys; }
  // The columns that show each field named by the last part of a first-list key.
  const std::map<QString, std::vector<int>> &Columns() const { return fColumns; }
  qint32 ConfigIndex() const { return fConfigIndex; }
  const QString &ConfigPath() const { return fConfigPath; }
  const QString &WordTemplate() const { return fWordTemplate; }
  std::vector<TThreshold *> Thresholds() const;
  const std::vector<std::pair<QString, QString>> &KeyDescLookup() const { return fKeyDescLookup; }

  // The colour of an empty data cell.
  static constexpr TColor EmptyCellColour = 0x00FCF7F4;
  // Rules stored per result beyond this position are neither read nor written.
  static constexpr int MaxStoredThresholdPosition = 20;

private:
  void StoreThresholds();
  void LoadThresholds();
  QString StoredName(const QString &AKey, int APosition) const;
  QString DescriptionOf(const QString &AKey) const;
  void RefreshKeyDescLookup();
  int SequenceNumberColumn() const;
  bool SameSequenceNumber(int ASeqCol, int ARow) const;
  void RefreshBanding(int ASeqCol);
  void RefreshThresholdColours();

  TFormStatePersist *FormStatePersist; // not owned
  bool fFirst = true;
  bool fLoaded = false;
  std::vector<TResultDefinition *> fLinkedDefinitions; // not owned
  qint32 fTypeCode;
  std::map<QString, QString> fAdditionalSqlParameters;
  QString fPageName;
  QPointer<TqvTableGrid> fGrid;
  QString fPrefix;
  QString fElemType;
  std::vector<QStringList> fKeys;
  std::map<QString, std::vector<int>> fColumns;
  qint32 fConfigIndex;
  QString fConfigPath;
  QString fWordTemplate;
  QStringList fThresholdKeys;
  std::vector<std::unique_ptr<TThreshold>> fThresholds;
  std::vector<std::pair<QString, QString>> fKeyDescLookup; // in the order the keys came
};
