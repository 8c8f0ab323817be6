#include "interchange/export/XmlConverters.h"

#include "companions/common/CompanionEntries.h"
#include "foundation/qvDllLoader.h"

#include <QFile>

#include <memory>

namespace {

// One converter library and its entry, bound on first use.
template <class TEntry>
struct TConverter {
  const char *Library;
  const char *Entry;
  std::unique_ptr<TqvDllLoader> Loader;
  TEntry Convert = nullptr;
  TCompanionLastErrorText LastErrorText = nullptr;

  void Bind() {
    if (Convert)
      return;
    auto loader = std::make_unique<TqvDllLoader>(QString::fromLatin1(Library));
    auto convert = reinterpret_cast<TEntry>(loader->ProcAddress(QString::fromLatin1(Entry)));
    auto lastError = reinterpret_cast<TCompanionLastErrorText>(loader->ProcAddress(QStringLiteral("LastErrorText")));
    loader->SetAllRoutinesLoaded(true);
    Loader = std::move(loader);
    Convert = convert;
    LastErrorText = lastError;
  }

  void Run(const QString &from, const QString &to) {
    Bind();
    const int32_t status = Convert(QFile::encodeName(from).constData(), QFile::encodeName(to).constData());
    if (status != CompanionOk)
      throw EXmlConverter(QStringLiteral("%1 could not convert %2: %3")
                              .arg(QString::fromLatin1(Library), from, QString::fromUtf8(LastErrorText())));
  }
};

TConverter<TJorvelConvertXMLDoc2Json> &Jorvel() {
  static TConverter<TJorvelConvertXMLDoc2Json> converter{"libjorvel.so", "ConvertXMLDoc2Json", {}};
  return converter;
}

TConverter<TSkelderConvert2Dxf> &Skelder() {
  static TConverter<TSkelderConvert2Dxf> converter{"libskelder.so", "Convert2Dxf", {}};
  return converter;
}

} // namespace

void ConvertXmlToJson(const QString &xmlFile, const QString &jsonFile, bool deleteXml) {
  Jorvel().Run(xmlFile, jsonFile);
  if (deleteXml)
    QFile::remove(xmlFile);
}

void ConvertXmlToDxf(const QString &xmlFile, const QString &dxfFile) {
  Skelder().Run(xmlFile, dxfFile);
  QFile::remove(xmlFile);
}
