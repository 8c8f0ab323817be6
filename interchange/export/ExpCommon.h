#pragma once

#include <QString>
#include <QStringList>

#include <memory>

class TExportFile;
class TXmlLookupList;

// The lookup lists and grouped captions that the library and the network exporter of one
// kind of equipment both write.

// "Yes" or "No", as the text files write a flag.
QString ExportYesNo(bool value);
// The catalogue caption (type 5) of a context and number, without the colon that ends it.
QString ExportCaption(int context, int number);
std::unique_ptr<TXmlLookupList> NewLookupList(const QString &name);
// The key with the shunt caption of the number, or an empty value for a number below 1.
void AddCaptionItem(TXmlLookupList &list, int key, int number);

void WriteLineCableLookupLists(TXmlLookupList &list, TExportFile &file, int level);
void WriteInductionMachineLookupLists(TXmlLookupList &list, TExportFile &file, int level);
void WriteSeriesElementLookupLists(TXmlLookupList &list, TExportFile &file, int level);
void WriteSyncMachineLookupLists(TXmlLookupList &list, TExportFile &file, int level);
void WriteTransformerLookupLists(TXmlLookupList &list, TExportFile &file, int level);
// The library's shunt keys have no multipliers: it writes the lists without r1 and r2.
void WriteShuntLookupLists(TXmlLookupList &list, TExportFile &file, int level, bool withRatios);

// A column of the table description with one caption: col<column>.
void WriteColumnCaption(TExportFile &file, int level, int column, const QString &caption);
// A column of the table description captioned in two rows: a top caption over the captions
// botcol1, botcol2, ...
void WriteCaptionGroup(const QString &name, const QString &top, const QStringList &bottoms, TExportFile &file,
                       int level);
void WriteElementIndicatorCaptions(const QString &name, TExportFile &file, int level);
void WriteDirectionalCaptions(const QString &name, TExportFile &file, int level);
