#include "interchange/export/qvDomDocument.h"

#include "office/foundation/KavroMonitor.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <cstdarg>
#include <cstdio>

#include <libxml/parser.h>
#include <libxml/xmlerror.h>
#include <libxslt/security.h>
#include <libxslt/documents.h>
#include <libxslt/transform.h>
#include <libxslt/xsltInternals.h>
#include <libxslt/xsltutils.h>

namespace {

// No network, no entity expansion, no DTD loaded or checked.
constexpr int SafeParseOptions = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;

[[noreturn]] void Fail(const QString &operation, const QString &text) {
  throw EqvDomDocument(QStringLiteral("TqvDomDocument.") + operation + QStringLiteral(": ") + text);
}

struct TDocFree {
  void operator()(xmlDoc *doc) const { xmlFreeDoc(doc); }
};
using TDocPtr = std::unique_ptr<xmlDoc, TDocFree>;

// The folder a transformation may read from, and what went wrong, while one runs.
thread_local QString ReadableFolder;
thread_local QString TransformErrors;

void CollectError(void *, const char *format, ...) {
  char text[1024];
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(text, sizeof text, format, arguments);
  va_end(arguments);
  TransformErrors += QString::fromUtf8(text);
}

// The library's messages go to the failure's text, not to the error output, while it lives.
class TCollectedErrors {
public:
  TCollectedErrors() {
    TransformErrors.clear();
    xmlSetGenericErrorFunc(nullptr, CollectError);
    xsltSetGenericErrorFunc(nullptr, CollectError);
  }
  ~TCollectedErrors() {
    xmlSetGenericErrorFunc(nullptr, nullptr);
    xsltSetGenericErrorFunc(nullptr, nullptr);
  }
  TCollectedErrors(const TCollectedErrors &) = delete;
  TCollectedErrors &operator=(const TCollectedErrors &) = delete;
  static QString Text() { return TransformErrors.simplified(); }
};

bool InReadableFolder(const char *value) {
  if (!value || ReadableFolder.isEmpty())
    return false;
  QString path = QString::fromUtf8(value);
  if (path.startsWith(QLatin1String("file://")))
    path = path.mid(7);
  if (path.contains(QLatin1String("://")))
    return false;
  const QFileInfo file(path);
  return QFileInfo(file.absolutePath()).canonicalFilePath() == ReadableFolder;
}

int CheckRead(xsltSecurityPrefsPtr, xsltTransformContextPtr, const char *value) {
  return InReadableFolder(value) ? 1 : 0;
}

// Documents that a style sheet includes or reads with document() are parsed as safely as
// the document itself.
xmlDocPtr SafeLoader(const xmlChar *uri, xmlDictPtr dict, int, void *, xsltLoadType) {
  xmlParserCtxtPtr parser = xmlNewParserCtxt();
  if (!parser)
    return nullptr;
  if (dict) {
    xmlDictFree(parser->dict);
    parser->dict = dict;
    xmlDictReference(dict);
  }
  xmlDocPtr doc = xmlCtxtReadFile(parser, reinterpret_cast<const char *>(uri), nullptr, SafeParseOptions);
  xmlFreeParserCtxt(parser);
  return doc;
}

struct TSecurity {
  xsltSecurityPrefsPtr Prefs = xsltNewSecurityPrefs();
  TSecurity() {
    xsltSetSecurityPrefs(Prefs, XSLT_SECPREF_READ_FILE, CheckRead);
    for (xsltSecurityOption option : {XSLT_SECPREF_WRITE_FILE, XSLT_SECPREF_CREATE_DIRECTORY,
                                      XSLT_SECPREF_READ_NETWORK, XSLT_SECPREF_WRITE_NETWORK})
      xsltSetSecurityPrefs(Prefs, option, xsltSecurityForbid);
  }
  ~TSecurity() { xsltFreeSecurityPrefs(Prefs); }
  TSecurity(const TSecurity &) = delete;
  TSecurity &operator=(const TSecurity &) = delete;
};

} // namespace

struct TqvDomDocument::TDocument {
  TDocPtr Doc;
};

TqvDomDocument::TqvDomDocument() : FDocument(std::make_unique<TDocument>()) {
  xsltSetLoaderFunc(SafeLoader);
}

TqvDomDocument::~TqvDomDocument() = default;

void TqvDomDocument::LoadFile(const QString &fileName) {
  if (!QFileInfo(fileName).isFile())
    Fail(QStringLiteral("LoadFile"), QStringLiteral("file does not exist: ") + fileName);
  xmlResetLastError();
  TDocPtr doc(xmlReadFile(QFile::encodeName(fileName).constData(), nullptr, SafeParseOptions));
  const xmlError *error = xmlGetLastError();
  if (!doc || (error && error->level >= XML_ERR_ERROR)) {
    FParseErrorInfo = {};
    if (error) {
      FParseErrorInfo.ErrorCode = error->code;
      FParseErrorInfo.Reason = QString::fromUtf8(error->message).trimmed();
      FParseErrorInfo.LineNumber = error->line;
      FParseErrorInfo.LinePosition = error->int2;
    }
    TKavroMonitor &trace = KavroMonitor();
    trace.StartSection(QStringLiteral("TqvDomDocParseErrorInfo.Load"));
    trace.SendString(QStringLiteral("Reason: ") + FParseErrorInfo.Reason, 0);
    trace.SendInteger(QStringLiteral("Error Code"), FParseErrorInfo.ErrorCode, 0);
    trace.SendInteger(QStringLiteral("Line Number"), FParseErrorInfo.LineNumber, 0);
    trace.SendInteger(QStringLiteral("Line Position"), FParseErrorInfo.LinePosition, 0);
    trace.SendInteger(QStringLiteral("File Position"), FParseErrorInfo.FilePosition, 0);
    trace.EndSection();
    Fail(QStringLiteral("LoadFile"), FParseErrorInfo.Reason.isEmpty() ? fileName : FParseErrorInfo.Reason);
  }
  FDocument->Doc = std::move(doc);
  FFolder = QFileInfo(QFileInfo(fileName).absolutePath()).canonicalFilePath();
}

QString TqvDomDocument::Transform(const QString &xmlFile, const QString &xslFile) {
  LoadFile(xmlFile);
  TqvDomDocument sheetDocument;
  sheetDocument.LoadFile(xslFile);
  const TCollectedErrors errors;
  xsltStylesheetPtr sheet = xsltParseStylesheetDoc(sheetDocument.FDocument->Doc.get());
  if (!sheet)
    Fail(QStringLiteral("Transform"), QStringLiteral("not a style sheet: %1: %2").arg(xslFile, TCollectedErrors::Text()));
  // The style sheet owns its document from here on.
  sheetDocument.FDocument->Doc.release();
  const TSecurity security;
  xsltTransformContextPtr context = xsltNewTransformContext(sheet, FDocument->Doc.get());
  xsltSetTransformErrorFunc(context, nullptr, CollectError);
  xsltSetCtxtSecurityPrefs(security.Prefs, context);
  ReadableFolder = FFolder;
  TDocPtr result(xsltApplyStylesheetUser(sheet, FDocument->Doc.get(), nullptr, nullptr, nullptr, context));
  ReadableFolder.clear();
  const bool failed = !result || context->state != XSLT_STATE_OK;
  xsltFreeTransformContext(context);
  QString text;
  if (!failed) {
    xmlChar *bytes = nullptr;
    int size = 0;
    if (xsltSaveResultToString(&bytes, &size, result.get(), sheet) == 0 && bytes) {
      text = QString::fromUtf8(reinterpret_cast<const char *>(bytes), size);
      xmlFree(bytes);
    }
  }
  xsltFreeStylesheet(sheet);
  if (failed)
    Fail(QStringLiteral("Transform"), QStringLiteral("the style sheet %1 could not transform %2: %3")
                                          .arg(QFileInfo(xslFile).fileName(), QFileInfo(xmlFile).fileName(),
                                               TCollectedErrors::Text()));
  return text;
}

void TqvDomDocument::TransformToFile(const QString &xmlFile, const QString &xslFile, const QString &outFile) {
  const QByteArray text = Transform(xmlFile, xslFile).toUtf8();
  QSaveFile file(outFile);
  if (!file.open(QIODevice::WriteOnly) || file.write("\xEF\xBB\xBF", 3) != 3 || file.write(text) != text.size() ||
      !file.commit())
    Fail(QStringLiteral("TransformToFile"), QStringLiteral("unable to write ") + outFile);
}
