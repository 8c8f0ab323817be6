#pragma once

#include "blox/model/bMain.h"

#include <QImage>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class TDiagramWindowLink;
class TRecObj;

// The block registry's factory: each block kind registers the constructor of its class under
// its block code, and blocks are made through it. A kind that has not registered is made as a
// placeholder block, so every model reads, draws and writes back whole whichever kinds are
// there.

// Makes a block of the kind with its registry code, the window whose label editor it takes
// and the kind's default size.
using TBlockConstructor = std::function<std::unique_ptr<TbMain>(uint8_t AbCode, TDiagramWindowLink *AOwner,
                                                                 int AWidth, int AHeight)>;

// The constructor of a kind's class T.
template <class T> TBlockConstructor BlockConstructorOf() {
  return [](uint8_t AbCode, TDiagramWindowLink *AOwner, int AWidth, int AHeight) -> std::unique_ptr<TbMain> {
    return std::make_unique<T>(AbCode, AOwner, AWidth, AHeight);
  };
}

// Registers the kind's constructor (an empty one withdraws it) and gives back the one it
// replaces. A code no registry row has raises EBloxBlock.
TBlockConstructor RegisterBlockKind(uint8_t AbCode, TBlockConstructor AConstructor);
bool BlockKindRegistered(uint8_t AbCode);

// A new block of the kind, or null after the error box. With a text line of the block's text
// form the block reads its parameters (and its SeqNo) from it, else it takes ASeqNo.
std::unique_ptr<TbMain> CreateBlock(uint8_t AbCode, int ASeqNo, const QString &AText, TDiagramWindowLink *AWindow);
// A block read from its head record, or null (after the error box) for a TS code no kind has.
std::unique_ptr<TbMain> CreateBlockFromBloxRecord(int32_t ATSCode, TRecObj &AHeadRecord, int ASeqNo, uint8_t ASimType,
                                                  TDiagramWindowLink *AWindow);

// Looks up the kinds the program finds by name and, with ALoadBitmaps, loads each kind's
// palette picture from the bitmap folder; a picture that does not load raises EBloxBlock
// naming its file.
void InitBlockRegistry(bool ALoadBitmaps);
// "Configuration/Blox/" of the installation data folder.
QString BlockBitmapFolder();
// The palette picture of the kind at a registry index; a null image before it is loaded.
const QImage &BlockBitmap(int AIndex);

// A block of a kind whose class is not registered. It keeps its head and body records byte
// for byte and writes them back unchanged, and draws its frame and its kind's name; it has
// no text form, which it refuses naming the kind.
class TbPlaceholder : public TbMain {
public:
  // The smallest side drawn, for kinds that size themselves.
  static constexpr int MinimumSize = 30;

  TbPlaceholder(uint8_t AbCode, TDiagramWindowLink *AOwner, int AWidth, int AHeight);

  // Its inputs are in records only its kind can read, so the connections that enter it
  // assign them, each the first free input.
  bool AssignConnection(int ASourceSeqNo) override;
  void ReadParametersFromText(const TDelimitedString &ALine) override;
  void WriteParametersAsText(QString &ALine) override;
  void WriteBodyRecords(TRecObj &ARec) override;
  void ReadBodyRecord(TRecObj &ARec) override;
  bool WriteBodyDataRecord(TRecObj &ARec) override;
  void GetDataFromBodyRecord(int ANumber, TRecObj &ARec) override;
  void DrawBody(TIntPoint AOrigin, QPainter &ACanvas, double AScale) override;

private:
  [[noreturn]] void RefuseText() const;

  std::unique_ptr<TRecObj> FHead;
  std::vector<TRecObj> FBody;
  size_t FBodyWritten = 0;
};
