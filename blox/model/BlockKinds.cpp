#include "blox/model/BlockKinds.h"

#include "blox/core/RecObj.h"
#include "blox/core/bCreate.h"
#include "blox/model/BlockKindsI.h"
#include "blox/model/BlockKindsII.h"
#include "blox/model/BloxText.h"
#include "foundation/MessageBoxes.h"
#include "office/foundation/DelimitedString.h"
#include "platform/base/Folders.h"

#include <QDir>
#include <QPainter>

#include <array>

namespace {

std::array<TBlockConstructor, LastBlockCode + 1> &Constructors() {
  static std::array<TBlockConstructor, LastBlockCode + 1> constructors = [] {
    std::array<TBlockConstructor, LastBlockCode + 1> built{};
    AddBlockKindsI(built);
    AddBlockKindsII(built);
    return built;
  }();
  return constructors;
}

std::array<QImage, BlockKindCount> &Bitmaps() {
  static std::array<QImage, BlockKindCount> bitmaps;
  return bitmaps;
}

// The class of the registry row, or the placeholder while the kind has none.
std::unique_ptr<TbMain> Construct(int AIndex, TDiagramWindowLink *AWindow) {
  const TBlockKindRow &row = BlockKindRows()[size_t(AIndex)];
  const TBlockConstructor &constructor = Constructors()[row.bCode];
  if (constructor)
    return constructor(row.bCode, AWindow, row.Width, row.Height);
  return std::make_unique<TbPlaceholder>(row.bCode, AWindow, row.Width, row.Height);
}

} // namespace

TBlockConstructor RegisterBlockKind(uint8_t AbCode, TBlockConstructor AConstructor) {
  if (FindIndexOfbCode(AbCode) < 0)
    throw EBloxBlock(QStringLiteral("No block kind has the block code %1").arg(AbCode));
  std::swap(Constructors()[AbCode], AConstructor);
  return AConstructor;
}

bool BlockKindRegistered(uint8_t AbCode) { return AbCode <= LastBlockCode && Constructors()[AbCode]; }

std::unique_ptr<TbMain> CreateBlock(uint8_t AbCode, int ASeqNo, const QString &AText, TDiagramWindowLink *AWindow) {
  try {
    const int index = IndexFrombCode(AbCode);
    if (index < 0)
      throw EBloxBlock(QStringLiteral("No block kind has the block code %1").arg(AbCode));
    std::unique_ptr<TbMain> block = Construct(index, AWindow);
    if (AText.isEmpty()) {
      block->SeqNo = ASeqNo;
    } else {
      block->ReadParametersFromText(SplitBloxTextLine(AText));
    }
    return block;
  } catch (const std::exception &e) {
    ShowErrorMessage(QStringLiteral("Error in ubCreate : ") + MessageOf(e));
    return nullptr;
  }
}

std::unique_ptr<TbMain> CreateBlockFromBloxRecord(int32_t ATSCode, TRecObj &AHeadRecord, int ASeqNo, uint8_t ASimType,
                                                  TDiagramWindowLink *AWindow) {
  try {
    const int index = IndexFromTSCode(ATSCode);
    if (index < 0)
      return nullptr;
    std::unique_ptr<TbMain> block = Construct(index, AWindow);
    block->SeqNo = ASeqNo;
    block->ReadBodyRecord(AHeadRecord);
    block->SetSimType(ASimType);
    return block;
  } catch (const std::exception &e) {
    ShowErrorMessage(QStringLiteral("Error in CreateBlockFromBloxRecord: ") + MessageOf(e));
    return nullptr;
  }
}

QString BlockBitmapFolder() { return QDir(Folders::InstallDataFolder()).filePath(QStringLiteral("Configuration/Blox/")); }

void InitBlockRegistry(bool ALoadBitmaps) {
  SpecialBlockIndexes();
  if (!ALoadBitmaps)
    return;
  const QDir folder(BlockBitmapFolder());
  for (int i = 0; i < BlockKindCount; ++i) {
    const QString file = folder.filePath(QLatin1String(BlockKindRows()[size_t(i)].Name) + QStringLiteral(".bmp"));
    QImage picture;
    if (!picture.load(file))
      throw EBloxBlock(QStringLiteral("The block picture %1 cannot be read").arg(QDir::toNativeSeparators(file)));
    Bitmaps()[size_t(i)] = std::move(picture);
  }
}

const QImage &BlockBitmap(int AIndex) {
  static const QImage none;
  return AIndex >= 0 && AIndex < BlockKindCount ? Bitmaps()[size_t(AIndex)] : none;
}

// --- Placeholder ---

TbPlaceholder::TbPlaceholder(uint8_t AbCode, TDiagramWindowLink *AOwner, int AWidth, int AHeight)
    : TbMain(AbCode, AOwner, std::max(AWidth, MinimumSize), std::max(AHeight, MinimumSize)) {
  MaxInputs = MaxBlockInputs;
}

bool TbPlaceholder::AssignConnection(int ASourceSeqNo) {
  for (int i = 1; i <= MaxBlockInputs; ++i)
    if (Inputs[size_t(i)].SourceSeqNo == NoSourceBlock) {
      Inputs[size_t(i)].SourceSeqNo = ASourceSeqNo;
      SetNoInputs(noInputs() + 1);
      return true;
    }
  ShowErrorMessage(QStringLiteral("All inputs of block %1 are already assigned").arg(SeqNo));
  return false;
}

void TbPlaceholder::RefuseText() const {
  throw EBloxBlock(QStringLiteral("Blocks of the kind %1 cannot be read or written as text yet").arg(TypeName));
}

void TbPlaceholder::ReadParametersFromText(const TDelimitedString &ALine) { RefuseText(); }

void TbPlaceholder::WriteParametersAsText(QString &ALine) { RefuseText(); }

void TbPlaceholder::WriteBodyRecords(TRecObj &ARec) {
  FBodyWritten = 0;
  if (FHead)
    ARec = *FHead;
  else
    TbMain::WriteBodyRecords(ARec);
}

void TbPlaceholder::ReadBodyRecord(TRecObj &ARec) { FHead = std::make_unique<TRecObj>(ARec); }

bool TbPlaceholder::WriteBodyDataRecord(TRecObj &ARec) {
  if (FBodyWritten >= FBody.size())
    return false;
  ARec = FBody[FBodyWritten++];
  return true;
}

void TbPlaceholder::GetDataFromBodyRecord(int ANumber, TRecObj &ARec) { FBody.push_back(ARec); }

void TbPlaceholder::DrawBody(TIntPoint AOrigin, QPainter &ACanvas, double AScale) {
  TbMain::DrawBody(AOrigin, ACanvas, AScale);
  DrawFrame(ACanvas, AScale);
  if (AScale <= 0.2)
    return;
  TIntRect r;
  scaleRect({ScreenX, ScreenY, ScreenX + Width, ScreenY + Height}, r, AScale);
  ACanvas.save();
  SetLabelFont(ACanvas, AScale);
  ACanvas.setPen(ColourToQColor(TextColour()));
  ACanvas.drawText(QRect(QPoint(r.Left, r.Top), QPoint(r.Right, r.Bottom)), Qt::AlignCenter | Qt::TextDontClip,
                   BodyText);
  ACanvas.restore();
  DrawSeqNoAndOutput(ACanvas, AScale);
}
