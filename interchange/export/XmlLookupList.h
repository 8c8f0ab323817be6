#pragma once

#include "components/Collections.h"

#include <QString>

class TExportFile;

KAVRO_EXCEPTION(EXmlLookupList, Exception)

// A named list of code and text pairs that an export writes into its XML, so that a reader can
// show the texts of coded columns. Keys are ordered naturally ("2" before "10").
class TXmlLookupList : public TqvSortedColl {
public:
  static constexpr int KeyWidth = 60;
  static constexpr int ValueWidth = 120;

  TXmlLookupList();
  // Both texts are cut to their widths; a key already held raises EXmlLookupList and adds
  // nothing.
  void Add(const QString &key, const QString &value);
  void AddInt(int key, const QString &value);
  void SetListName(const QString &name) { SetXmlElementName(name); }
  QString KeyAt(int index) const;
  QString ValueAt(int index) const;
  // The list as XML lines at the level, into the file.
  void WriteTo(TExportFile &file, int level) const;
  // The list of the messages of type 12 of a context of the catalogue, written under a name.
  void WriteMessageList(int context, const QString &name, TExportFile &file, int level);
  void WriteYesNoList(const QString &name, TExportFile &file, int level);

protected:
  int CompareItems(const void *left, const void *right) const override;
  void CompareItem(int index, const void *otherItem, QStringList &lines) const override;
  void LoadItem(const QByteArray &blob, int position) override;
  void SaveItem(int index, QByteArray &blob, int position) const override;
  void AddItemFromText(int firstFieldIndex, const TDelimitedString &line) override;
  QString ItemToText(int index) const override;
  void WriteItemXml(QTextStream &file, int index, int level) const override;
};
