#pragma once

#include "platform/base/Exception.h"

#include <QByteArray>
#include <QStringList>

#include <memory>
#include <vector>

class TqvTableGridConfig;
class TValueSetters;
typedef struct _xmlDoc xmlDoc;

KAVRO_EXCEPTION(ETableConfigXml, Exception)

// Builds table-grid configurations from their stored form: TableConfiguration elements under
// a HeaderDefinitions root, picked by position counting from 1.
//
// One reader exists while the library is loaded; it holds only the walk in progress, which
// is at rest (-1, -1, -1, nothing collected) between calls. Parse is the way to use it.
class TXmlToTableConfig {
public:
  // Raises ETableConfigXml when the reader exists already.
  TXmlToTableConfig();
  ~TXmlToTableConfig();
  TXmlToTableConfig(const TXmlToTableConfig &) = delete;
  TXmlToTableConfig &operator=(const TXmlToTableConfig &) = delete;

  // Replaces AConfig with the configuration of the AIndex-th definition.
  static void Parse(std::unique_ptr<TqvTableGridConfig> &AConfig, xmlDoc *AXmlDoc, int AIndex);
  static std::unique_ptr<TqvTableGridConfig> Parse(xmlDoc *AXmlDoc, int AIndex);
  // The same from the text of a definitions file. The text is read without network access,
  // without loading or substituting entities, and one declaring a document type is refused.
  static std::unique_ptr<TqvTableGridConfig> ParseText(const QByteArray &AXml, int AIndex);

  using TXmlDocument = std::unique_ptr<xmlDoc, void (*)(xmlDoc *)>;
  // A definitions file's text as a document, read as ParseText reads it.
  static TXmlDocument ReadDocument(const QByteArray &AXml);
  // The texts of the elements a path selects, in document order ("HeaderDefinitions/
  // TableConfiguration[1]/KeysString"); an element's text is that of its first child node.
  static QStringList SelectTexts(xmlDoc *AXmlDoc, const QString &APath);

  static const TXmlToTableConfig &Reader();
  int CurrentRow() const { return FCurrentRow; }
  int CurrentColumn() const { return FCurrentColumn; }
  int HighestColumn() const { return FHighestColumn; }
  const TValueSetters &AllSetters() const { return *FAllSetters; }

private:
  friend class TTableConfigWalk;
  void Rest();

  int FCurrentRow = -1;
  int FCurrentColumn = -1;
  int FHighestColumn = -1;
  std::unique_ptr<TValueSetters> FAllSetters;
};

// Values found in a walk, each applied to its member once the walk is over.
class TValueSetters {
public:
  TValueSetters();
  ~TValueSetters();
  int Count() const;
  void Clear();

private:
  friend class TTableConfigWalk;
  struct TEntry;
  std::vector<TEntry> FSetters;
};
