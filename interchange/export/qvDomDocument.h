#pragma once

#include "platform/base/Exception.h"

#include <QString>

#include <memory>

// The message of a failure is "TqvDomDocument." + the operation + ": " + what went wrong.
KAVRO_EXCEPTION(EqvDomDocument, Exception)

// Where and why an XML file did not parse.
struct TqvDomDocParseErrorInfo {
  int ErrorCode = 0;
  QString Reason;
  int LineNumber = 0;
  int LinePosition = 0;
  int FilePosition = 0;
};

// An XML document read from a file, and the XSL transformation of it by a style sheet. Files
// are parsed without reaching the network, without entities and without DTDs. A style sheet's
// document() reads only files in the folder of the document being transformed; a style sheet
// never writes a file or reaches the network.
class TqvDomDocument {
public:
  TqvDomDocument();
  ~TqvDomDocument();
  TqvDomDocument(const TqvDomDocument &) = delete;
  TqvDomDocument &operator=(const TqvDomDocument &) = delete;

  void LoadFile(const QString &fileName);
  // The document of the XML file transformed by the style sheet.
  QString Transform(const QString &xmlFile, const QString &xslFile);
  // The transformation written to the file in UTF-8 after a byte-order mark; the file is
  // replaced only when the transformation succeeded.
  void TransformToFile(const QString &xmlFile, const QString &xslFile, const QString &outFile);

  const TqvDomDocParseErrorInfo &ParseErrorInfo() const { return FParseErrorInfo; }

private:
  struct TDocument;
  std::unique_ptr<TDocument> FDocument;
  QString FFolder;
  TqvDomDocParseErrorInfo FParseErrorInfo;
};
