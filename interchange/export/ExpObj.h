#pragma once

#include "interchange/export/XmlLookupList.h"

#include <QString>

class TDataSet;
class TExportFile;

// A writer of one kind of record of the network or library export: a line of the delimited
// text file or an element of the XML document, and the kind's table description in the XML's
// table_info block.
class TExpObj {
public:
  explicit TExpObj(bool isXml);
  virtual ~TExpObj();
  TExpObj(const TExpObj &) = delete;
  TExpObj &operator=(const TExpObj &) = delete;

  bool IsXml() const { return FIsXml; }
  // The kind's table description: its title, its lookup lists and its column captions.
  virtual void WriteDocumentHead(TExportFile &file, int level);

  virtual void WriteColumnCaptions(TExportFile &file, int level);
  virtual void WriteLookupLists(TExportFile &file, int level);
  virtual bool HasLookupLists() const;
  virtual bool HasTitle() const;
  virtual QString GetTitle() const;
  virtual QString GetTableTag() const;

  QString Title;
  QString Keyword;
  QString FormatColumns;
  QString Line;
  QString TableTag;

protected:
  bool FIsXml;
  bool SectionHeadPending = true;
  // Scratch list, refilled for each lookup list the kind writes.
  TXmlLookupList LookupList;
};

// A writer of element records of the network export. Its text section head is written once,
// before its first record, and never when it writes none.
class TNetExpObj : public TExpObj {
public:
  using TExpObj::TExpObj;

  // Writes the section head to the file when it is still pending.
  virtual void WriteTextSectionHead(TExportFile &file);
  virtual QString GetTextFormat() const = 0;
  virtual int GetMaxX() const = 0;
  virtual int GetMaxY() const = 0;
};
