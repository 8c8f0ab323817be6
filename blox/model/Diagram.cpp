#include "blox/model/Diagram.h"

#include "blox/core/RecObj.h"
#include "blox/core/bCreate.h"
#include "blox/core/laColls.h"
#include "blox/model/BlockKinds.h"
#include "blox/model/BloxOptions.h"
#include "blox/model/BloxText.h"
#include "blox/model/LabelEditor.h"
#include "foundation/ElementTypes.h"
#include "foundation/MessageBoxes.h"
#include "office/foundation/DelimitedString.h"
#include "platform/base/CodePage.h"
#include "platform/base/WholeFile.h"

#include <QDate>
#include <QFile>
#include <QPainter>

#include <algorithm>
#include <set>

namespace {

constexpr int MaxDateLength = 10;
constexpr int DescriptionWidth = 32;
constexpr int SignatureWidth = 24;
constexpr int32_t CurrentLayoutVersion = 4;
constexpr int32_t FirstRecordConstant = 1;
constexpr int32_t FirstRecordNext = 2;
constexpr int NoOutputBlock = -70707;
constexpr int TextBlockSeqNo = -20202;
constexpr int MaxBodyRecordsPerBlock = 100000;
constexpr int MaxDeleteScans = 10000;
constexpr int MaxLegacyConnectionPasses = 5;
constexpr int32_t GraphicsHeaderMark = -1;
constexpr int32_t GraphicsFirstVersionDigit = 96;
constexpr int32_t GraphicsSecondVersionDigit = 1;
constexpr int HeadlessPixelsPerInch = 10;
constexpr uint8_t bCodeSaturationCurve = 37;
constexpr uint8_t bCodeSaturation = 38;
constexpr int ExtentMargin = 25;
constexpr int LabelBoxWidth = 110;
constexpr int LabelBoxHeight = 16;
constexpr int ExtentLabelMargin = 5;
// Sequence numbers being renumbered pass through this range, clear of every real one.
constexpr int RenumberBase = 1 << 29;

QString Header(const QString &AText, const QString &AKey, const QString &ADescription) {
  return AText + QStringLiteral(" : ") + AKey + QStringLiteral(" : ") + ADescription;
}

void ShowRaised(const QString &AWhere, const std::exception &AError) {
  ShowErrorMessage(QStringLiteral("Exception raised in ") + AWhere + QStringLiteral(" : ") + MessageOf(AError));
}

int32_t RecordType(const TRecObj &ARecord) { return ARecord.ReadI4(RecObjTypeOffset); }

uint8_t OutputBlockCode() { return BlockKindRows()[size_t(SpecialBlockIndexes().Output)].bCode; }

bool TypesMatch(uint8_t ABlockCode, uint8_t AEntryCode) {
  if (ABlockCode == AEntryCode)
    return true;
  // Old models wrote both saturation kinds' graphics under one code.
  const auto saturation = [](uint8_t c) { return c == bCodeSaturation || c == bCodeSaturationCurve; };
  return saturation(ABlockCode) && saturation(AEntryCode);
}

} // namespace

struct TDiagram::TFirstRecord {
  QString Description, Signature, Key;
  int32_t NumBlocks = 0, Version = 0, FirstValue = 0, Mode = 0, RecordCount = 0, SimType = 0, Next = 0;
  std::array<int32_t, MaxModelOutputs + 1> Outputs{};
};

bool SimTypeNamed(const QString &AName, uint8_t &ASimType) {
  for (int type = 0; type <= LastNamedSimType; ++type)
    if (CastSimType(type) == AName) {
      ASimType = uint8_t(type);
      return true;
    }
  return false;
}

QString BloxDateText() { return QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")); }

TDiagram::TDiagram(TDiagramWindowLink *AWindow)
    : ModelTypeName(QStringLiteral("Not defined")), Key(QStringLiteral("NewSim")),
      Description(QStringLiteral("New Diagram")), Window(AWindow) {
  Captions[0] = Header(CastSimType(SimType), Key, Description);
  DateCreated = DateModified = BloxDateText();
  BloxOptions().ScreenPixelsPerInch = Window ? Window->PixelsPerInch() : HeadlessPixelsPerInch;
}

TDiagram::~TDiagram() = default;

std::unique_ptr<TDiagram> TDiagram::CreateFromFile(TDiagramWindowLink *AWindow, const QString &AFileName) {
  auto diagram = std::make_unique<TDiagram>(AWindow);
  diagram->FileName = AFileName;
  diagram->ModelTypeName = QStringLiteral("AVR");
  diagram->Key = QStringLiteral("DummyKey");
  diagram->DateCreated.clear();
  diagram->DateModified.clear();
  if (LoadFromFile(AFileName))
    diagram->ReadFromCollection(*BloxRecCollection());
  return diagram;
}

void TDiagram::SetCaption() { Captions[0] = Header(ModelTypeName, Key, Description); }

// --- Reading records ---

void TDiagram::ReadFromCollection(TBloxRecCollection &ACollection) {
  struct TLegacyFlagReset {
    ~TLegacyFlagReset() { LegacyReadInProgress = false; }
  } reset;
  ReadDataFromBloxCollection(ACollection);
  Key = Key.left(MaxKeyLength);
  Description = Description.left(MaxDescriptionLength);
  ModelTypeName = CastSimType(SimType);
  SetCaption();
  if (LegacyReadInProgress)
    ReadLegacyDataFromBloxCollection(ACollection);
  LegacyReadInProgress = false;
  ComputeExtent();
  if (Window) {
    Snapshot = std::make_unique<TConnectionColl>();
    Snapshot->Assign(Connections);
    Window->ModelRead(*this);
  }
}

bool TDiagram::ReadFirstBloxRecord(const TRecObj &ARecord, TFirstRecord &AFirst) {
  TRecObj r = ARecord;
  r.ResetCursor();
  r.GetChars(AFirst.Description, DescriptionWidth);
  r.GetI4(AFirst.NumBlocks);
  for (int i = 1; i <= 3; ++i)
    r.GetI4(AFirst.Outputs[size_t(i)]);
  r.GetI4(AFirst.Version);
  r.GetI4(AFirst.FirstValue);
  r.GetChars(AFirst.Signature, SignatureWidth);
  r.GetI4(AFirst.Outputs[4]);
  r.GetI4(AFirst.Outputs[5]);
  r.GetI4(AFirst.Mode);
  r.GetI4(AFirst.RecordCount);
  r.GetChars(AFirst.Key, RecObjKeyNameSize);
  r.GetI4(AFirst.SimType);
  r.GetLastI4(AFirst.Next);
  if (AFirst.Signature != QLatin1String(BloxSignature)) {
    ShowErrorMessage(QStringLiteral("Failed to recognise first record in ReadFirstBloxRecord : "));
    return false;
  }
  const int mode = AFirst.Mode & 0xFF;
  if (mode != ModelModeEdit && mode != ModelModeShowOutputs) {
    ShowErrorMessage(QStringLiteral("Failed to recognise iMode(%1) in first record in ReadFirstBloxRecord ").arg(AFirst.Mode));
    return false;
  }
  return true;
}

void TDiagram::TakeHeader(const TFirstRecord &AFirst) {
  Description = AFirst.Description;
  Key = AFirst.Key;
  SimType = uint8_t(AFirst.SimType);
  for (int i = 1; i <= MaxModelOutputs; ++i)
    OutputSeqNos[size_t(i)] = AFirst.Outputs[size_t(i)];
  FirstRecordValue = AFirst.FirstValue;
  Version = AFirst.Version;
  Mode = AFirst.Mode;
}

void TDiagram::ReadDataFromBloxCollection(TBloxRecCollection &ACollection) {
  try {
    if (ACollection.Count() == 0) {
      ShowErrorMessage(QStringLiteral("Cannot read diagram from empty BloxCollection: "));
      return;
    }
    TFirstRecord first;
    if (!ReadFirstBloxRecord(ACollection.Item(0), first)) {
      ShowErrorMessage(QStringLiteral("Failed to read first record from BloxCollection: "));
      return;
    }
    TakeHeader(first);
    if (first.Version < CurrentLayoutVersion) {
      LegacyReadInProgress = true;
      return;
    }
    ReadCurrentBlocks(ACollection);
    for (const auto &c : Connections)
      if (auto *end = dynamic_cast<TbPlaceholder *>(Blocks.Find(c->EndBlock)))
        end->AssignConnection(c->StartBlock);
    CloseSeqNoGaps();
    SetupOutputCounts();
    SetUpChildrenLinks();
    if ((Mode & 0xFF) == ModelModeShowOutputs)
      BloxOptions().ShowOutputs = true;
  } catch (const std::exception &e) {
    ShowErrorMessage(QStringLiteral("Exception raised in ReadDataFromBloxCollection: ") + MessageOf(e));
  }
}

void TDiagram::ReadCurrentBlocks(TBloxRecCollection &ACollection) {
  const int count = ACollection.Count();
  int i = 1;
  while (i < count) {
    TRecObj head = ACollection.Item(i);
    const int32_t type = RecordType(head);
    if (type == RecObjConnectionType) {
      auto connection = std::make_unique<TConnection>();
      if (connection->ReadInputRec(head))
        InsertConnection(std::move(connection));
      ++i;
      continue;
    }
    const int32_t next = i + 1 < count ? RecordType(ACollection.Item(i + 1)) : 0;
    if (next != RecObjEndType && next != RecObjBodyType) {
      ShowErrorMessage(QStringLiteral("Failed to find end record for block in BloxCollection: "));
      i += 2;
      continue;
    }
    std::unique_ptr<TbMain> block = CreateBlockFromBloxRecord(type, head, NextBlockSeqNo(), SimType, Window);
    ++i;
    for (int number = 1; i < count && RecordType(ACollection.Item(i)) == RecObjBodyType; ++number, ++i)
      if (block)
        block->GetDataFromBodyRecord(number, ACollection.Item(i));
    if (i < count && RecordType(ACollection.Item(i)) == RecObjEndType) {
      if (block)
        block->GetPositionDataFromEndRecord(ACollection.Item(i));
      ++i;
    } else if (block) {
      ShowErrorMessage(QStringLiteral("Serious logic error in ReadDataFromBloxCollection: "));
    }
    if (block)
      Blocks.Insert(std::move(block));
  }
}

void TDiagram::InsertConnection(std::unique_ptr<TConnection> AConnection) {
  Connections.Insert(std::move(AConnection));
  CheckConnectionSeqNos(Connections);
}

void TDiagram::ReadLegacyDataFromBloxCollection(TBloxRecCollection &ACollection) {
  try {
    TFirstRecord first;
    if (!ReadFirstBloxRecord(ACollection.Item(0), first)) {
      ShowErrorMessage(QStringLiteral("Failed to read first record from BloxCollection: "));
      return;
    }
    TakeHeader(first);
    Key = Key.left(MaxKeyLength);
    Description = Description.left(MaxDescriptionLength);
    ModelTypeName = CastSimType(SimType);
    SetCaption();
    const int count = ACollection.Count();
    std::vector<bool> visited(size_t(count), false);
    int graphicsStart = -1;
    // The chain is followed by record numbers; one that leaves the model or returns to a
    // record already read ends it.
    for (int32_t n = first.Next; n > 0;) {
      if (n - 1 >= count || visited[size_t(n - 1)]) {
        ShowErrorMessage(QStringLiteral("The block records of this model are not chained properly: record %1").arg(n));
        break;
      }
      visited[size_t(n - 1)] = true;
      TRecObj record = ACollection.Item(n - 1);
      if (record.IsAGraphicsRecord()) {
        graphicsStart = n - 1;
        break;
      }
      record.ReOrderLegacyRecord();
      if (std::unique_ptr<TbMain> block =
              CreateBlockFromBloxRecord(RecordType(record), record, n - 1, SimType, Window)) {
        block->SetPositionDataFromLegacyRecord(record);
        Blocks.Insert(std::move(block));
      }
      record.GetLastI4(n);
    }
    if (graphicsStart < 0)
      throw EBloxBlock(QStringLiteral("The block records of this model are not followed by its graphics records"));
    ReadLegacyGraphicsDataFromBloxCollection(ACollection, graphicsStart);
  } catch (const std::exception &e) {
    ShowRaised(QStringLiteral("ReadLegacyDataFromBloxCollection"), e);
  }
}

bool TDiagram::CheckFirstGraphicsRecord(const TRecObj &ARecord, int AExpected, QString &AMsg) {
  if (ARecord.ReadI4(0) != GraphicsHeaderMark) {
    AMsg = QStringLiteral("Failed to find FFFF at start of record");
    return false;
  }
  if (const int32_t v = ARecord.ReadI4(8); v != AExpected) {
    AMsg = QStringLiteral("Expected records (%1) <> number indicated in record(%2)").arg(AExpected).arg(v);
    return false;
  }
  if (const int32_t v = ARecord.ReadI4(12); v != GraphicsFirstVersionDigit) {
    AMsg = QStringLiteral("First version digit(%1) <> 6").arg(v);
    return false;
  }
  if (const int32_t v = ARecord.ReadI4(16); v != GraphicsSecondVersionDigit) {
    AMsg = QStringLiteral("Second version digit(%1) <> 1").arg(v);
    return false;
  }
  return true;
}

void TDiagram::ReadLegacyGraphicsDataFromBloxCollection(TBloxRecCollection &ACollection, int AStart) {
  try {
    QString msg;
    if (!CheckFirstGraphicsRecord(ACollection.Item(AStart), ACollection.Count() - AStart - 1, msg)) {
      ShowErrorMessage(QStringLiteral("First graphics record failed test : ") + msg);
      return;
    }
    FLegacyGraphics.clear();
    for (int i = AStart + 1; i < ACollection.Count(); ++i) {
      TRecObj record = ACollection.Item(i);
      if (!record.IsAGraphicsRecord()) {
        ShowErrorMessage(QStringLiteral("Unexpected non-graphics record in ReadLegacyGraphicsDataFromBloxCollection "));
        continue;
      }
      if (record.IsAGraphicsConnection()) {
        TlgGraphics graphics;
        if (graphics.ReadFromRecord(record))
          FLegacyGraphics.push_back(graphics);
        else
          ShowErrorMessage(QStringLiteral("Connection graphics record %1 holds more sections than the %2 it has room for")
                               .arg(i + 1)
                               .arg(TlgGraphics::MaxSections));
        continue;
      }
      if (record.IsAGraphicsOtherRecord())
        continue;
      int32_t blockNo = 0, typeCode = 0, x = 0, y = 0, extra1 = 0, extra2 = 0;
      record.GetBlockGraphicsData(blockNo, typeCode, x, y, extra1, extra2);
      const int entry = IndexFromLegacyTSCode(typeCode);
      if (entry < 0)
        return;
      const uint8_t entryCode = BlockKindRows()[size_t(entry)].bCode;
      for (const auto &block : Blocks) {
        if (block->SeqNo != blockNo)
          continue;
        if (TypesMatch(block->bCode, entryCode)) {
          block->X = std::max(0, int(x));
          block->Y = std::max(0, int(y));
        } else {
          ShowErrorMessage(QStringLiteral("Type code error in ReadLegacyGraphicsDataFromBloxCollection"));
        }
      }
    }
    SetupConnectionsFromLegacyGraphicsData();
  } catch (const std::exception &e) {
    ShowRaised(QStringLiteral("ReadLegacyDataFromBloxCollection"), e);
  }
}

void TDiagram::SetupConnectionsFromLegacyGraphicsData() {
  try {
    bool putOff = true;
    for (int pass = 1; pass <= MaxLegacyConnectionPasses && putOff; ++pass) {
      putOff = false;
      for (TlgGraphics &graphics : FLegacyGraphics) {
        if (graphics.Used)
          continue;
        TbMain *start = nullptr, *end = nullptr;
        if (!GetBlockFromSeqNo(start, graphics.StartBlock) || !GetBlockFromSeqNo(end, graphics.EndBlock))
          continue;
        if (!start->CanSetOutputCoordsAndSecNum(graphics.FirstSection()) && pass < MaxLegacyConnectionPasses) {
          putOff = true;
          continue;
        }
        graphics.Used = true;
        SetupLegacyConnection(graphics, *start, *end);
      }
    }
  } catch (const std::exception &e) {
    ShowRaised(QStringLiteral("SetupConnectionsFromLegacyGraphicsData"), e);
  }
}

void TDiagram::SetupLegacyConnection(TlgGraphics &AGraphics, TbMain &AStart, TbMain &AEnd) {
  TIntPoint endPoint, startPoint;
  if (!AEnd.SetInputCoordsAndSecNum(0, AGraphics.LastSection(), endPoint)) {
    ShowErrorMessage(QStringLiteral("Error in SetInputCoordsAndSecNum for block : %1").arg(AEnd.SeqNo));
    return;
  }
  AEnd.AssignConnection(AStart.SeqNo);
  AStart.SetOutputCoordsAndSecNum(AGraphics.FirstSection(), startPoint);
  auto connection = std::make_unique<TConnection>(startPoint, Key, NextConnectionSeqNo(), AStart.SeqNo,
                                                  NoParentConnection, startPoint.x, startPoint.y, false);
  connection->EndBlock = AEnd.SeqNo;
  if (Connections.IndexOf(*connection) >= 0) {
    ShowErrorMessage(QStringLiteral("Error in SetupConnectionsFromLegacyGraphicsData : Connection already exists"));
    return;
  }
  QString msg;
  if (!AStart.AssignOutput(msg, false)) {
    ShowErrorMessage(QStringLiteral("Error in SetupConnectionsFromLegacyGraphicsData : ") + msg);
    return;
  }
  for (int i = 1; i < AGraphics.NumSections; ++i)
    connection->AddPoint(AGraphics.Xs[size_t(i)], AGraphics.Ys[size_t(i)]);
  connection->AddPoint(endPoint.x, endPoint.y);
  InsertConnection(std::move(connection));
}

void TDiagram::SetupOutputCounts() {
  try {
    for (const auto &b : Blocks)
      for (const auto &other : Blocks)
        if (other->BlockIsAnInput(b->SeqNo))
          b->SetNoOutputs(b->noOutputs() + 1);
  } catch (const std::exception &e) {
    ShowRaised(QStringLiteral("SetupOutputCounts"), e);
  }
}

void TDiagram::SetUpChildrenLinks() {
  try {
    for (const auto &child : Connections) {
      if (!child->IsChild || !child->FirstPoint())
        continue;
      const TConnPoint &p = *child->FirstPoint();
      bool set = false;
      for (const auto &parent : Connections) {
        if (parent->SeqNo != child->ParentSeqNo || !parent->Points)
          continue;
        for (const auto &point : *parent->Points) {
          if (point->X != p.X || point->Y != p.Y)
            continue;
          const auto slot = std::find(point->Children.begin(), point->Children.end(), NoChildConnection);
          if (slot != point->Children.end()) {
            *slot = child->SeqNo;
            set = true;
          }
        }
      }
      if (!set)
        ShowErrorMessage(QStringLiteral("Failed to set Child in SetUpChildrenLinks "));
    }
  } catch (const std::exception &e) {
    ShowRaised(QStringLiteral("SetUpChildrenLinks"), e);
  }
}

// --- Writing records ---

void TDiagram::FillFirstBloxRecord(TRecObj &ARecord, int32_t AMode) {
  ARecord.Clear();
  ARecord.AddChars(Description, DescriptionWidth);
  ARecord.AddI4(Blocks.Count());
  for (int i = 1; i <= 3; ++i)
    ARecord.AddI4(OutputBlockSeqNo(i));
  ARecord.AddI4(CurrentLayoutVersion);
  ARecord.AddI4(FirstRecordConstant);
  ARecord.AddChars(QLatin1String(BloxSignature), SignatureWidth);
  ARecord.AddI4(OutputBlockSeqNo(4));
  ARecord.AddI4(OutputBlockSeqNo(5));
  ARecord.AddI4(AMode);
  ARecord.AddI4(0);
  ARecord.AddChars(Key, RecObjKeyNameSize);
  ARecord.AddI4(SimType);
  ARecord.AddLastI4(FirstRecordNext);
}

bool TDiagram::WriteDataToBloxCollection(int32_t AMode) {
  try {
    if (Blocks.Count() == 0) {
      ShowErrorMessage(QStringLiteral("Cannot write an empty diagram to BloxCollection: "));
      return false;
    }
    CloseSeqNoGaps();
    // The model is built aside and replaces the shared records only once it is whole.
    TBloxRecCollection records;
    TRecObj record;
    FillFirstBloxRecord(record, AMode);
    records.Add(record);
    for (const auto &block : Blocks) {
      record.Clear();
      block->WriteBodyRecords(record);
      records.Add(record);
      for (int written = 0;; ++written) {
        if (written > MaxBodyRecordsPerBlock) {
          ShowErrorMessage(QStringLiteral("Probable error in WriteDataToBloxCollection : LoopLimit exceeded"));
          break;
        }
        record.Clear();
        if (!block->WriteBodyDataRecord(record))
          break;
        records.Add(record);
      }
      block->WritePositionDataToEndRecord(record);
      records.Add(record);
    }
    for (const auto &connection : Connections) {
      connection->PrepareOutputRec(record);
      records.Add(record);
    }
    if (!CreateOrClearBloxRecCollection())
      return false;
    *BloxRecCollection() = std::move(records);
    if (Snapshot)
      Snapshot->Assign(Connections);
    return true;
  } catch (const std::exception &e) {
    ShowRaised(QStringLiteral("WriteDataToBloxCollection"), e);
    return false;
  }
}

bool TDiagram::WriteToModelFile(const QString &AFileName) {
  return WriteDataToBloxCollection(ModelModeEdit) && SaveToFile(*BloxRecCollection(), AFileName);
}

// --- Text form ---

QStringList TDiagram::TextLines() {
  CloseSeqNoGaps();
  DateModified = BloxDateText();
  QStringList lines{JoinBloxTextFields({ModelTypeName, Key, QString::number(HeaderValue1),
                                        QString::number(HeaderValue2), Description, DateCreated, DateModified})};
  for (const auto &block : Blocks) {
    QString line;
    block->WriteParametersAsText(line);
    lines.append(line);
  }
  for (const auto &connection : Connections) {
    QString line;
    connection->ConnectionText(line);
    lines.append(line);
  }
  return lines;
}

void TDiagram::WriteAsText(const QString &AFileName) {
  const QStringList lines = TextLines();
  QString reason;
  if (!WriteWholeFile(AFileName, ToWindows1252(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")), &reason))
    throw EBloxBlock(QStringLiteral("Cannot write the model text file %1 : %2").arg(AFileName, reason));
}

void TDiagram::ReadTextLine(const QString &ALine) {
  try {
    const TDelimitedString line = SplitBloxTextLine(ALine);
    if (line.Count() == 0 || line.Empty())
      return;
    const QString kind = line.GetStrField(0);
    if (kind == QLatin1String("Connection")) {
      InsertConnection(TConnection::CreateConnectionFromText(ALine));
      return;
    }
    if (const int index = FindIndexOfName(kind); index >= 0) {
      if (std::unique_ptr<TbMain> block = CreateBlock(BlockKindRows()[size_t(index)].bCode, TextBlockSeqNo, ALine, Window))
        Blocks.Insert(std::move(block));
      return;
    }
    const QString key = line.GetStrField(1).left(MaxKeyLength);
    const int value1 = line.GetIntField(2), value2 = line.GetIntField(3);
    const QString description = line.GetStrField(4).left(MaxDescriptionLength);
    const QString created = line.GetStrField(5).left(MaxDateLength);
    const QString modified = line.GetStrField(6).left(MaxDateLength);
    ModelTypeName = kind;
    Key = key;
    HeaderValue1 = value1;
    HeaderValue2 = value2;
    Description = description;
    DateCreated = created;
    DateModified = modified;
    SimTypeNamed(kind, SimType);
    SetCaption();
  } catch (const std::exception &e) {
    ShowRaised(QStringLiteral("ReadTextLine"), e);
  }
}

bool TDiagram::ReadTextFile(const QString &AFileName) {
  QFile file(AFileName);
  if (!file.open(QIODevice::ReadOnly)) {
    ShowErrorMessage(QStringLiteral("Cannot read the model text file %1 : %2").arg(AFileName, file.errorString()));
    return false;
  }
  const QString text = FromWindows1252(file.readAll());
  for (const QString &line : text.split(QLatin1Char('\n')))
    if (!line.trimmed().isEmpty())
      ReadTextLine(line);
  return true;
}

// --- Sequence numbers and look-up ---

int TDiagram::NextBlockSeqNo() const {
  const int count = Blocks.Count();
  if (count == 0)
    return 1;
  if (Blocks.At(count - 1)->SeqNo > count)
    for (int i = 0; i < count; ++i)
      if (Blocks.At(i)->SeqNo != i + 1)
        return i + 1;
  return count + 1;
}

int TDiagram::NextConnectionSeqNo() const {
  std::vector<int> numbers;
  for (const auto &c : Connections)
    numbers.push_back(c->SeqNo);
  std::sort(numbers.begin(), numbers.end());
  for (size_t i = 0; i < numbers.size(); ++i)
    if (numbers[i] != int(i) + 1)
      return int(i) + 1;
  return int(numbers.size()) + 1;
}

void TDiagram::CloseSeqNoGaps() {
  try {
    // Each changed number passes through a number clear of all others first, so that a block
    // renumbered onto another's old number is never taken for it.
    std::vector<std::pair<int, int>> changes;
    for (int i = 0; i < Blocks.Count(); ++i)
      if (Blocks.At(i)->SeqNo != i + 1)
        changes.emplace_back(Blocks.At(i)->SeqNo, i + 1);
    if (changes.empty())
      return;
    const auto rename = [this](int AOld, int ANew) {
      for (const auto &b : Blocks)
        b->ReplaceInput(AOld, ANew);
      for (const auto &c : Connections)
        c->UpdateBlockRefs(AOld, ANew);
    };
    std::set<int> renamed;
    for (const auto &[old, fresh] : changes)
      if (renamed.insert(old).second)
        rename(old, RenumberBase + fresh);
    for (const auto &[old, fresh] : changes)
      rename(RenumberBase + fresh, fresh);
    for (int i = 0; i < Blocks.Count(); ++i)
      Blocks.At(i)->SeqNo = i + 1;
    Connections.Reorder();
  } catch (const std::exception &e) {
    ShowRaised(QStringLiteral("TDiagram.CloseSeqNoGaps"), e);
  }
}

bool TDiagram::CheckConnectionSeqNos(const TConnectionColl &AConnections) {
  try {
    int problems = 0;
    std::vector<int> seen;
    for (int i = 0; i < AConnections.Count(); ++i) {
      const int seqNo = AConnections.At(i)->SeqNo;
      const auto at = std::lower_bound(seen.begin(), seen.end(), seqNo);
      if (seqNo < 0) {
        ShowErrorMessage(QStringLiteral("Negative connection SeqNo found. SeqNo %1 at position %2").arg(seqNo).arg(i));
        ++problems;
      } else if (at != seen.end() && *at == seqNo) {
        ShowErrorMessage(QStringLiteral("Duplicate connection SeqNo found. SeqNo %1 at position %2 equals that at position %3")
                             .arg(seqNo)
                             .arg(i)
                             .arg(at - seen.begin()));
        ++problems;
      }
      seen.insert(at, seqNo);
    }
    if (problems > 1)
      ShowErrorMessage(QStringLiteral("%1  Connection SeqNos problems found. ").arg(problems));
    return problems == 0;
  } catch (const std::exception &e) {
    ShowRaised(QStringLiteral("CheckConnectionSeqNos"), e);
    return false;
  }
}

bool TDiagram::GetBlockFromSeqNo(TbMain *&ABlock, int ASeqNo) const {
  for (const auto &b : Blocks)
    if (b->SeqNo == ASeqNo) {
      ABlock = b.get();
      return true;
    }
  return false;
}

TbMain *TDiagram::FindBlock(int ASeqNo) const {
  TbMain *block = Blocks.Find(ASeqNo);
  if (!block)
    ShowErrorMessage(QStringLiteral("Error deleteing a connection : no block has the number %1").arg(ASeqNo));
  return block;
}

int TDiagram::OutputBlockSeqNo(int N) const {
  if (N < 0 || N > MaxModelOutputs) {
    ShowErrorMessage(QStringLiteral("Output number out of range in OutputBlockSeqNo "));
    return NoOutputBlock;
  }
  if (N == 0)
    return NoOutputBlock;
  const uint8_t output = OutputBlockCode();
  int found = 0;
  for (const auto &b : Blocks)
    if (b->bCode == output && ++found == N)
      return b->SeqNo;
  return NoOutputBlock;
}

bool TDiagram::LabelInUse(int ASeqNo, const QString &AText) const {
  return std::any_of(Blocks.begin(), Blocks.end(), [&](const auto &b) {
    return b->SeqNo != ASeqNo && b->Label.compare(AText, Qt::CaseInsensitive) == 0;
  });
}

bool TDiagram::ConnectionsChanged() const {
  return Snapshot ? Connections.Differs(*Snapshot) : Connections.Count() > 0;
}

// --- Editing ---

void TDiagram::DeleteBlock(TbMain *ABlock) {
  if (!ABlock) {
    ShowErrorMessage(QStringLiteral(" Serious error : Block object is set to nil in DeleteBlock"));
    return;
  }
  DeleteConnections(ABlock->SeqNo);
  Blocks.Remove(ABlock);
}

void TDiagram::DeleteConnections(int ASeqNo) {
  for (int scan = 0; scan < MaxDeleteScans; ++scan) {
    const auto at = std::find_if(Connections.begin(), Connections.end(), [&](const auto &c) {
      return c->StartBlock == ASeqNo || c->EndBlock == ASeqNo;
    });
    if (at == Connections.end())
      return;
    TConnection *connection = at->get();
    if (!DeleteConnection(connection)) {
      ShowErrorMessage(QStringLiteral("Error deleteing connection : %1").arg((*at)->SeqNo));
      return;
    }
  }
}

bool TDiagram::DeleteConnection(TConnection *&AConnection) {
  try {
    if (AConnection->IsChild)
      RemoveChildFromParent(*AConnection);
    if (TbMain *start = FindBlock(AConnection->StartBlock))
      start->RemoveOutput();
    if (TbMain *end = FindBlock(AConnection->EndBlock))
      end->RemoveInput(AConnection->StartBlock);
    Connections.FreeItem(AConnection);
    AConnection = nullptr;
    return true;
  } catch (const std::exception &e) {
    ShowErrorMessage(QStringLiteral("Error deleting a connection : ") + MessageOf(e));
    return false;
  }
}

void TDiagram::RemoveChildFromParent(const TConnection &AConnection) {
  try {
    if (!AConnection.IsChild)
      return;
    for (const auto &c : Connections)
      if (c->SeqNo == AConnection.ParentSeqNo)
        c->RemoveChildReference(AConnection.SeqNo);
  } catch (const std::exception &e) {
    ShowRaised(QStringLiteral("RemoveChildReference"), e);
  }
}

void TDiagram::MoveBlockAndConnection(TbMain &ABlock, TIntPoint ADelta, double AScale) {
  try {
    const int oldX = ABlock.X, oldY = ABlock.Y;
    ABlock.MoveBy(ADelta, AScale);
    const TIntPoint moved{ABlock.X - oldX, ABlock.Y - oldY};
    for (const auto &c : Connections) {
      if (!c->IsChild && c->StartBlock == ABlock.SeqNo && c->FirstPoint())
        c->FirstPoint()->MoveBy(moved, 1);
      if (c->EndBlock == ABlock.SeqNo && c->LastPoint())
        c->LastPoint()->MoveBy(moved, 1);
    }
  } catch (const std::exception &e) {
    ShowErrorMessage(QStringLiteral("Error in MoveBlockAndConnection Procedure : ") + MessageOf(e));
  }
}

// --- Drawing ---

void TDiagram::DrawDiagram(QPainter &ACanvas, TIntPoint AOrigin, double AScale) {
  try {
    for (const auto &b : Blocks)
      b->DrawBody(AOrigin, ACanvas, AScale);
    for (const auto &c : Connections)
      c->DrawConnection(AOrigin, ACanvas, AScale);
    ACanvas.setBrush(Qt::NoBrush);
    ComputeExtent();
  } catch (const std::exception &e) {
    ShowRaised(QStringLiteral("TDiagram.DrawDiagram"), e);
  }
}

void TDiagram::DrawScaledToCanvas(QPainter &ACanvas, int AWidth, int AHeight, bool AMonochrome) {
  ComputeExtent();
  double scale = 1;
  int left = 0, top = 0;
  if (Blocks.Count() > 0 && ExtentX > 0 && ExtentY > 0) {
    scale = std::min(double(AWidth) / ExtentX, double(AHeight) / ExtentY);
    left = (AWidth - BloxRound(ExtentX * scale)) / 2;
    top = (AHeight - BloxRound(ExtentY * scale)) / 2;
  }
  ACanvas.save();
  ACanvas.translate(left, top);
  for (const auto &b : Blocks)
    b->DrawOnCanvas(ACanvas, {0, 0}, AMonochrome, scale);
  for (const auto &c : Connections)
    c->DrawConnectionToCanvas(AMonochrome, ACanvas, {0, 0}, scale);
  ACanvas.restore();
}

void TDiagram::ComputeExtent() {
  int x = 0, y = 0;
  for (const auto &b : Blocks) {
    if (x < b->X + b->Width)
      x = b->X + b->Width + ExtentMargin;
    if (y < b->Y + b->Height)
      y = b->Y + b->Height + ExtentMargin;
    if (x < b->X + b->LabelX + LabelBoxWidth)
      x = b->X + b->LabelX + LabelBoxWidth + ExtentLabelMargin;
    if (y < b->Y + b->LabelY + LabelBoxHeight)
      y = b->Y + b->LabelY + LabelBoxHeight + ExtentLabelMargin;
  }
  for (const auto &c : Connections)
    if (c->Points)
      for (const auto &p : *c->Points) {
        if (x < p->X)
          x = p->X + ExtentLabelMargin;
        if (y < p->Y)
          y = p->Y + ExtentLabelMargin;
      }
  ExtentX = x;
  ExtentY = y;
}
