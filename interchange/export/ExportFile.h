#pragma once

#include <QString>

#include <memory>

class TMarkupLineFile;

// The file an export writes, line by line: XML in UTF-8, the text import files in
// Windows-1252. A text file has no blank lines, so a blank line becomes the comment "!" as it
// is added. The file is replaced whole by Commit; an export that fails before leaves the
// earlier file, or none, in place.
class TExportFile {
public:
  TExportFile(const QString &fileName, bool isXml);
  ~TExportFile();
  TExportFile(const TExportFile &) = delete;
  TExportFile &operator=(const TExportFile &) = delete;

  bool IsXml() const { return FIsXml; }
  void Add(const QString &line);
  // Adds each line of a block that a writer made in a string stream; the block's last line
  // end ends no further line.
  void AddLines(const QString &block);
  // The markup lines of one element, or a tag, without attributes: as Add of XmlTextElement,
  // XmlIntegerElement, XmlRealElement, XmlBooleanElement, MarkupOpenTag, MarkupCloseTag and
  // MarkupEmptyTag, without the line made as a text first.
  void AddTextElement(int level, QStringView name, const QString &value);
  void AddIntegerElement(int level, QStringView name, int value);
  void AddRealElement(int level, QStringView name, double value);
  void AddBooleanElement(int level, QStringView name, bool value);
  void AddOpenTag(int level, QStringView name);
  void AddCloseTag(int level, QStringView name);
  void AddEmptyTag(int level, QStringView name);
  void Commit();

private:
  std::unique_ptr<TMarkupLineFile> FFile;
  bool FIsXml;
};

// While it lives, an export to a ".xml" file writes reals with a full stop, whatever the
// default locale; the locale is put back when it goes, also after a failure.
class TXmlLocaleScope {
public:
  explicit TXmlLocaleScope(const QString &fileName);
  ~TXmlLocaleScope();
  TXmlLocaleScope(const TXmlLocaleScope &) = delete;
  TXmlLocaleScope &operator=(const TXmlLocaleScope &) = delete;
  bool IsXml() const { return FIsXml; }

private:
  struct TSaved;
  std::unique_ptr<TSaved> FSaved;
  bool FIsXml = false;
};
