#include "interchange/export/ExportFile.h"

#include "foundation/MarkupWriter.h"

#include <QLocale>

#include <algorithm>

TExportFile::TExportFile(const QString &fileName, bool isXml)
    : FFile(std::make_unique<TMarkupLineFile>(fileName, isXml)), FIsXml(isXml) {}

TExportFile::~TExportFile() = default;

void TExportFile::Add(const QString &line) {
  // Blank as trimming tells it, without making the trimmed copy.
  if (!FIsXml && std::all_of(line.cbegin(), line.cend(), [](QChar c) { return c.isSpace(); }))
    FFile->Add(QStringLiteral("!"));
  else
    FFile->Add(line);
}

void TExportFile::AddLines(const QString &block) {
  QStringView rest(block);
  while (!rest.isEmpty()) {
    const qsizetype end = rest.indexOf(u'\n');
    if (end < 0) {
      Add(rest.toString());
      return;
    }
    Add(rest.first(end).toString());
    rest = rest.sliced(end + 1);
  }
}

// A markup line is never blank: it goes to the file as it stands in either form.
void TExportFile::AddTextElement(int level, QStringView name, const QString &value) {
  FFile->AddTextElement(level, name, value);
}

void TExportFile::AddIntegerElement(int level, QStringView name, int value) {
  FFile->AddIntegerElement(level, name, value);
}

void TExportFile::AddRealElement(int level, QStringView name, double value) {
  FFile->AddRealElement(level, name, value);
}

void TExportFile::AddBooleanElement(int level, QStringView name, bool value) {
  FFile->AddBooleanElement(level, name, value);
}

void TExportFile::AddOpenTag(int level, QStringView name) { FFile->AddOpenTag(level, name); }

void TExportFile::AddCloseTag(int level, QStringView name) { FFile->AddCloseTag(level, name); }

void TExportFile::AddEmptyTag(int level, QStringView name) { FFile->AddEmptyTag(level, name); }

void TExportFile::Commit() {
  FFile->Commit();
}

struct TXmlLocaleScope::TSaved {
  QLocale Locale;
};

TXmlLocaleScope::TXmlLocaleScope(const QString &fileName) : FSaved(std::make_unique<TSaved>()) {
  UseDotForXmlFile(fileName, FIsXml, FSaved->Locale);
}

TXmlLocaleScope::~TXmlLocaleScope() {
  QLocale::setDefault(FSaved->Locale);
}
