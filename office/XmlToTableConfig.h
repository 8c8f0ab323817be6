#pragma once

#include "platform/base/Exception.h"

#include <QByteArray>

#include <memory>

class TqvTableGridConfig;
typedef struct _xmlDoc xmlDoc;

KAVRO_EXCEPTION(ETableConfigXml, Exception)

// Builds table-grid configurations from their stored form: TableConfiguration elements under
// a HeaderDefinitions element, picked by position counting from 1.
class TXmlToTableConfig {
public:
  // Replaces AConfig with the configuration of the AIndex-th definition.
  static void Parse(std::unique_ptr<TqvTableGridConfig> &AConfig, xmlDoc *AXmlDoc, int AIndex);
  static std::unique_ptr<TqvTableGridConfig> Parse(xmlDoc *AXmlDoc, int AIndex);
  // The same from the text of a definitions file. The text is read without network access,
  // without loading or substituting entities, and one declaring a document type is refused.
  static std::unique_ptr<TqvTableGridConfig> ParseText(const QByteArray &AXml, int AIndex);
};
