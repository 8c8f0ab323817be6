#include "shell/webservices/WebServicesClient.h"

#include "office/foundation/KavroMonitor.h"

#include <QLocale>

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <stdexcept>

namespace {


QString NameOfLine(const QString &line) { return line.section(QLatin1Char('='), 0, 0); }

QString ValueOfLine(const QString &line) {
  const qsizetype at = line.indexOf(QLatin1Char('='));
  return at < 0 ? QString() : line.mid(at + 1);
}

// Text for XML: markup characters escaped, and characters outside Latin-1 as character
// references, since the body declares ISO-8859-1.
QString XmlText(const QString &text) {
  QString out;
  out.reserve(text.size());
  for (char32_t c : text.toUcs4()) {
    switch (c) {
    case U'<': out += QLatin1String("&lt;"); break;
    case U'>': out += QLatin1String("&gt;"); break;
    case U'&': out += QLatin1String("&amp;"); break;
    case U'"': out += QLatin1String("&quot;"); break;
    case U'\'': out += QLatin1String("&apos;"); break;
    default:
      if (c > 0xFF)
        out += QStringLiteral("&#%1;").arg(uint(c));
      else
        out += QChar(c);
    }
  }
  return out;
}

QString Utf8(const std::string &text) { return QString::fromStdString(text); }

// A member's value as an item's text: scalars as written, nothing for null, arrays and objects.
QString ScalarText(const nlohmann::ordered_json &value) {
  if (value.is_string())
    return Utf8(value.get<std::string>());
  if (value.is_boolean())
    return value.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
  if (value.is_number())
    return Utf8(value.dump());
  return {};
}

struct TXmlDocFree {
  void operator()(xmlDoc *doc) const { xmlFreeDoc(doc); }
};

QString NodeText(xmlNode *node) {
  if (!node)
    return {};
  xmlChar *content = xmlNodeGetContent(node);
  const QString text = content ? QString::fromUtf8(reinterpret_cast<const char *>(content)) : QString();
  xmlFree(content);
  return text;
}

// Every element named "member" under the node, in document order: the text of its first child
// node as the name, of its second as the value.
void AddMembers(xmlNode *node, QStringList &items) {
  for (xmlNode *child = node->children; child; child = child->next) {
    if (child->type != XML_ELEMENT_NODE)
      continue;
    if (xmlStrcmp(child->name, reinterpret_cast<const xmlChar *>("member")) == 0) {
      xmlNode *first = child->children;
      items << NodeText(first) + QLatin1Char('=') + NodeText(first ? first->next : nullptr);
    }
    AddMembers(child, items);
  }
}

} // namespace

// --- Messages ---------------------------------------------------------------------------------

int THttpMessage::FindItem(const QString &name) const {
  for (int i = 0; i < PayloadItems.size(); ++i)
    if (NameOfLine(PayloadItems[i]).compare(name, Qt::CaseInsensitive) == 0)
      return i;
  return -1;
}

int THttpMessage::CheckItem(const QString &name) const {
  if (PayloadItems.isEmpty())
    throw EHttpMessage(QStringLiteral("Payload does not contain any items"));
  const int index = FindItem(name);
  if (index < 0)
    throw EHttpMessage(QStringLiteral("Payload does not contain an item with name: ") + name);
  return index;
}

QString THttpMessage::GetItemAsString(const QString &name) const { return ValueOfLine(PayloadItems[CheckItem(name)]); }

qint64 THttpMessage::GetItemAsInteger(const QString &name) const {
  const QString value = GetItemAsString(name);
  if (value.isEmpty())
    return 0;
  bool ok = false;
  const qint64 number = value.trimmed().toLongLong(&ok);
  if (!ok)
    throw EHttpMessage(QStringLiteral("Error converting value whose name is ") + name +
                       QStringLiteral(": '%1' is not a valid integer value").arg(value));
  return number;
}

QDateTime THttpMessage::GetItemAsDateTime(const QString &name, const QString &dateFormat) const {
  const QString value = GetItemAsString(name).trimmed();
  if (value.isEmpty())
    return {};
  QDateTime read;
  if (!dateFormat.isEmpty()) {
    read = QDateTime::fromString(value, dateFormat + QStringLiteral(" hh:mm:ss"));
    if (!read.isValid())
      read = QDateTime::fromString(value, dateFormat + QStringLiteral(" hh:mm"));
    if (!read.isValid())
      read = QDate::fromString(value, dateFormat).startOfDay();
  } else {
    read = QDateTime::fromString(value, Qt::ISODateWithMs);
    if (!read.isValid())
      read = QLocale().toDateTime(value, QLocale::ShortFormat);
    if (!read.isValid())
      read = QLocale().toDate(value, QLocale::ShortFormat).startOfDay();
  }
  if (!read.isValid())
    throw EHttpMessage(QStringLiteral("Error converting value whose name is ") + name +
                       QStringLiteral(": '%1' is not a valid date and time").arg(value));
  return read;
}

QString THttpMessage::GetItemName(int index) const {
  if (index < 0 || index >= PayloadItems.size())
    throw EHttpMessage(QStringLiteral("Index out of bounds for PayloadItems"));
  return NameOfLine(PayloadItems[index]);
}

QString THttpMessage::GetItemValue(int index) const {
  if (index < 0 || index >= PayloadItems.size())
    throw EHttpMessage(QStringLiteral("Index out of bounds for PayloadItems"));
  return ValueOfLine(PayloadItems[index]);
}

QString THttpMessage::GetContentTypeHeader() const {
  switch (FContentType) {
  case THttpContentType::Json: return QStringLiteral("Content-Type: application/json");
  case THttpContentType::Xml: return QStringLiteral("Content-Type: application/xml");
  case THttpContentType::Text: return QStringLiteral("Content-Type: application/text");
  }
  throw EHttpMessage(QStringLiteral("Content Type for HTTP Request is set to an unknown value: ") +
                     QString::number(int(FContentType)));
}

void THttpMessage::SetAuthorization(const QString &value) {
  FAuthorisation = value;
  // The credential itself never reaches the trace.
  const QString scheme = value.section(QLatin1Char(' '), 0, 0, QString::SectionSkipEmpty);
  KavroMonitor().SendString(QStringLiteral("FAuthorisation: ") +
                                (value.isEmpty() ? QStringLiteral("(none)")
                                                 : QStringLiteral("%1 (%2 characters)").arg(scheme).arg(value.size())),
                            WebTraceLevel);
}

QString THttpMessage::GetHeaders() {
  FHeaders = GetContentTypeHeader();
  if (!FAuthorisation.trimmed().isEmpty())
    FHeaders += QStringLiteral("\r\nAuthorization: ") + FAuthorisation;
  return FHeaders;
}

QString THttpMessage::DoubleText(double value) { return QString::number(value, 'g', QLocale::FloatingPointShortest); }

QString THttpMessage::DateTimeText(const QDateTime &value) {
  return value.toString(QStringLiteral("yyyyMMdd'T'hh:mm:ss"));
}

// --- Requests ---------------------------------------------------------------------------------

THttpRequest::THttpRequest() = default;

QString THttpRequest::HttpVerbAsString() const {
  switch (FVerb) {
  case THttpVerb::Delete: return QStringLiteral("DELETE");
  case THttpVerb::Get: return QStringLiteral("GET");
  case THttpVerb::Patch: return QStringLiteral("PATCH");
  case THttpVerb::Post: return QStringLiteral("POST");
  case THttpVerb::Put: return QStringLiteral("PUT");
  }
  throw EHttpRequest(QStringLiteral("HTTP verb is set to an unknown value: ") + QString::number(int(FVerb)));
}

void THttpRequest::SetHttpVerb(THttpVerb verb) {
  FVerb = verb;
  ClearPayload();
}

void THttpRequest::SetHttpVerbFromText(const QString &text) {
  static const std::pair<const char *, THttpVerb> verbs[] = {
      {"DELETE", THttpVerb::Delete}, {"GET", THttpVerb::Get}, {"PATCH", THttpVerb::Patch},
      {"POST", THttpVerb::Post},     {"PUT", THttpVerb::Put}};
  for (const auto &[name, verb] : verbs)
    if (text == QLatin1String(name)) {
      SetHttpVerb(verb);
      return;
    }
  throw EHttpRequest(QStringLiteral("Unable to match string to HTTP verb: ") + text);
}

void THttpRequest::SetServerScript(const QString &path) {
  ServerScript = path;
  ClearPayload();
}

void THttpRequest::SetUseSSL(bool on) {
  FUseSSL = on;
  HttpOpenRequestFlags = on ? SecureRequestFlags : 0;
  ServerPort = on ? 443 : 80;
}

QString THttpRequest::QueryStringParamsAsString() const {
  if (!QueryStringParams)
    throw EHttpRequest(QStringLiteral("QueryStringParams not assigned"));
  QString text;
  for (const QString &line : *QueryStringParams)
    text += line + QStringLiteral("\r\n");
  return text;
}

TXmlRpcHttpRequest::TXmlRpcHttpRequest() {
  SetContentType(THttpContentType::Xml);
  RootName = QStringLiteral("methodCall");
  SetHttpVerb(THttpVerb::Post);
}

void TXmlRpcHttpRequest::AddMember(const QString &name, const char *type, const QString &value) {
  AddItem(QStringLiteral("<member><name>%1</name><value><%2>%3</%2></value></member>")
              .arg(XmlText(name), QLatin1String(type), XmlText(value)));
}

void TXmlRpcHttpRequest::AddBoolean(const QString &name, bool value) { AddMember(name, "boolean", BooleanText(value)); }
void TXmlRpcHttpRequest::AddDouble(const QString &name, double value) { AddMember(name, "double", DoubleText(value)); }
void TXmlRpcHttpRequest::AddInteger(const QString &name, qint64 value) {
  AddMember(name, "int", QString::number(value));
}
void TXmlRpcHttpRequest::AddString(const QString &name, const QString &value) { AddMember(name, "string", value); }
void TXmlRpcHttpRequest::AddDateTime(const QString &name, const QDateTime &value) {
  AddMember(name, "dateTime.iso8601", DateTimeText(value));
}

void TXmlRpcHttpRequest::AddIntegerParam(qint64 value) {
  AddItem(QStringLiteral("<param><value><int>%1</int></value></param>").arg(value));
}

QByteArray TXmlRpcHttpRequest::GetPayload() const {
  QString body = QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>") + QLatin1Char('<') + RootName +
                 QLatin1Char('>') + QStringLiteral("<methodName>") + XmlText(MethodName) +
                 QStringLiteral("</methodName><params>");
  if (PayloadItems.isEmpty()) {
    body += QStringLiteral("<param/>");
  } else {
    QString lines;
    for (const QString &item : PayloadItems)
      lines += item + QStringLiteral("\r\n");
    body += lines.contains(QLatin1String("<member>"))
                ? QStringLiteral("<param><value><struct>") + lines + QStringLiteral("</struct></value></param>")
                : lines;
  }
  body += QStringLiteral("</params></") + RootName + QLatin1Char('>');
  return body.toLatin1();
}

QByteArray TJsonHttpRequest::GetPayload() const {
  try {
    nlohmann::ordered_json items = nlohmann::ordered_json::object();
    for (const QString &line : PayloadItems) {
      const qsizetype at = line.indexOf(QLatin1Char('='));
      const QByteArray name = (at < 0 ? QStringView(line) : QStringView(line).left(at)).toUtf8();
      const QByteArray value = at < 0 ? QByteArray() : QStringView(line).mid(at + 1).toUtf8();
      items[std::string(name.constData(), size_t(name.size()))] = std::string(value.constData(), size_t(value.size()));
    }
    const QString root = RootName.trimmed();
    nlohmann::ordered_json body = nlohmann::ordered_json::object();
    if (root.isEmpty())
      body = std::move(items);
    else
      body[root.toStdString()] = std::move(items);
    return QByteArray::fromStdString(body.dump());
  } catch (const std::exception &e) {
    throw EJsonHttpRequest(QStringLiteral("Error creating JSON object: ") + MessageOf(e));
  }
}

QByteArray TTextHttpRequest::GetPayload() const {
  QString text;
  for (const QString &line : PayloadItems)
    text += line + QStringLiteral("\r\n");
  return text.toUtf8();
}

// --- Responses --------------------------------------------------------------------------------

// A response is read, never built: adding to it raises.
void THttpResponse::AddBoolean(const QString &, bool) { throw EHttpMessage(QStringLiteral("A response takes no items")); }
void THttpResponse::AddDouble(const QString &, double) { throw EHttpMessage(QStringLiteral("A response takes no items")); }
void THttpResponse::AddInteger(const QString &, qint64) { throw EHttpMessage(QStringLiteral("A response takes no items")); }
void THttpResponse::AddString(const QString &, const QString &) {
  throw EHttpMessage(QStringLiteral("A response takes no items"));
}
void THttpResponse::AddDateTime(const QString &, const QDateTime &) {
  throw EHttpMessage(QStringLiteral("A response takes no items"));
}

void THttpResponse::Reset() {
  THttpMessage::Reset();
  RawResponseString.clear();
  ErrorDescription.clear();
  HttpOk = false;
}

void THttpResponse::SetErrorCode(const QString &statusText) {
  bool ok = false;
  const int status = statusText.trimmed().toInt(&ok);
  ErrorCode = !ok ? UnknownHttpError : status == 200 ? 0 : status;
  HttpOk = ok && status == 200;
}

void THttpResponse::SetRawResponseString(const QString &body) {
  TKavroMonitor &monitor = KavroMonitor();
  monitor.StartSection(QStringLiteral("SetRawResponseString"));
  monitor.SendString(QStringLiteral("AValue: (%1 characters)").arg(body.size()), WebTraceLevel);
  ClearPayload();
  RawResponseString = body.trimmed();
  try {
    if (!RawResponseString.isEmpty())
      ParseResponse();
    if (HasItem(QStringLiteral("faultcode"))) {
      ErrorCode = qint32(GetItemAsInteger(QStringLiteral("faultcode")));
      ErrorDescription = HasItem(QStringLiteral("faultstring"))
                             ? GetItemAsString(QStringLiteral("faultstring"))
                             : QStringLiteral("Response includes this faultcode: ") + QString::number(ErrorCode);
    }
  } catch (const std::exception &) {
    ErrorCode = UnparsedResponseError;
    ErrorDescription = QStringLiteral("Unable to parse response: ") + RawResponseString.left(250) +
                       (RawResponseString.size() > 250 ? QStringLiteral("...") : QString());
  }
  monitor.EndSection();
}

void THttpResponse::SetError(qint32 code, const QString &stepName) {
  ErrorCode = code;
  ErrorDescription = QStringLiteral("Error number ") + QString::number(code) + QStringLiteral(" raised by ") + stepName;
}

void TXmlRpcHttpResponse::ParseResponse() {
  try {
    const QByteArray bytes = RawResponseString.toUtf8();
    xmlResetLastError();
    // No network, no entity substitution, no DTD loading; the text is ours in UTF-8 whatever
    // the declaration says.
    std::unique_ptr<xmlDoc, TXmlDocFree> doc(xmlReadMemory(
        bytes.constData(), int(bytes.size()), nullptr, "UTF-8",
        XML_PARSE_NONET | XML_PARSE_NOBLANKS | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
    if (!doc) {
      const xmlError *error = xmlGetLastError();
      throw std::runtime_error(error && error->message ? QByteArray(error->message).trimmed().toStdString()
                                                       : std::string("the text is not XML"));
    }
    xmlNode *root = xmlDocGetRootElement(doc.get());
    if (!root)
      throw std::runtime_error("No child nodes found");
    ClearPayload();
    AddMembers(root, PayloadItems);
  } catch (const std::exception &e) {
    throw EXmlRpcHttpResponse(QStringLiteral("Error parsing XML: ") + MessageOf(e));
  }
}

void TJsonHttpResponse::ParseResponse() {
  if (RawResponseString == QLatin1String("[]")) {
    ClearPayload();
    return;
  }
  try {
    const nlohmann::ordered_json body = nlohmann::ordered_json::parse(RawResponseString.toStdString());
    if (!body.is_object())
      throw std::runtime_error("the answer is not an object");
    if (body.empty())
      return;
    const auto first = body.begin();
    if (!first.value().is_object())
      throw std::runtime_error("the value of the answer's first member is not an object");
    RootName = Utf8(first.key());
    ClearPayload();
    for (const auto &member : first.value().items()) {
      const QString name = member.key().empty() ? QStringLiteral("Unknown") : Utf8(member.key());
      AddItem(name + QLatin1Char('=') + ScalarText(member.value()));
    }
  } catch (const std::exception &e) {
    throw EJsonHttpResponse(QStringLiteral("Error parsing JSON: ") + MessageOf(e));
  }
}
