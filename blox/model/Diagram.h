#pragma once

#include "blox/model/Connection.h"
#include "blox/model/Legacy.h"
#include "blox/model/bMain.h"

#include <QString>
#include <QStringList>

#include <array>
#include <memory>
#include <vector>

class QPainter;
class TBloxRecCollection;
class TDiagramWindowLink;
class TRecObj;

// The model types a diagram can be.
constexpr uint8_t SimTypeAVR = 0;
constexpr uint8_t LastNamedSimType = 5;
// Output blocks a model's first record names.
constexpr int MaxModelOutputs = 5;
// The first record's marker of a model.
inline constexpr const char *BloxSignature = "This is a simulation----";
// The first record's Mode: a model to edit, a model whose end records carry outputs to show.
constexpr int32_t ModelModeEdit = 1;
constexpr int32_t ModelModeShowOutputs = 2;

// The model of one open diagram: its header, its blocks in SeqNo order and its connections.
// It reads and writes the model's records (current and legacy layouts) and text form, keeps
// sequence numbers dense, deletes and moves blocks with their connections, and draws itself
// on any painter. Without a window it works headless.
class TDiagram {
public:
  static constexpr int MaxKeyLength = 12;
  static constexpr int MaxDescriptionLength = 32;

  // A new, empty diagram.
  explicit TDiagram(TDiagramWindowLink *AWindow = nullptr);
  ~TDiagram();
  TDiagram(const TDiagram &) = delete;
  TDiagram &operator=(const TDiagram &) = delete;
  // A diagram read from a model file; a file that does not load leaves it empty after the
  // error box.
  static std::unique_ptr<TDiagram> CreateFromFile(TDiagramWindowLink *AWindow, const QString &AFileName);

  QString ModelTypeName;
  uint8_t SimType = SimTypeAVR;
  QString Key;
  int HeaderValue1 = 12;
  int HeaderValue2 = 1;
  QString Description;
  std::array<int, MaxModelOutputs + 1> OutputSeqNos{}; // 1 to 5
  int FirstRecordValue = 0;
  int Version = 0;
  QString DateCreated, DateModified;
  std::array<QString, 8> Captions;
  int32_t Mode = 0;
  TDiagramWindowLink *Window = nullptr;
  std::unique_ptr<TConnectionColl> Snapshot;
  TBlockColl Blocks;
  TConnectionColl Connections;
  QString FileName;
  int ExtentX = 0, ExtentY = 0;

  // Reading and writing the model's records.
  void ReadFromCollection(TBloxRecCollection &ACollection);
  void ReadDataFromBloxCollection(TBloxRecCollection &ACollection);
  void ReadLegacyDataFromBloxCollection(TBloxRecCollection &ACollection);
  void ReadLegacyGraphicsDataFromBloxCollection(TBloxRecCollection &ACollection, int AStart);
  static bool CheckFirstGraphicsRecord(const TRecObj &ARecord, int AExpected, QString &AMsg);
  void SetupConnectionsFromLegacyGraphicsData();
  void SetupOutputCounts();
  void SetUpChildrenLinks();
  // Writes the model into the shared record collection with the first record's Mode: 0 for
  // the host program, which sets its own; false when nothing was written.
  bool WriteDataToBloxCollection(int32_t AMode = 0);
  void FillFirstBloxRecord(TRecObj &ARecord, int32_t AMode = 0);
  // Writes the model as a model file that reopens for editing; false after the error box.
  bool WriteToModelFile(const QString &AFileName);

  // The text form. WriteAsText writes the whole file or nothing and raises on failure: a
  // block of a kind without a text form, or a file that cannot be written.
  QStringList TextLines();
  void WriteAsText(const QString &AFileName);
  // Reads one line; a line that does not read is refused in an error box and adds nothing.
  void ReadTextLine(const QString &ALine);
  // Reads every line of a model text file; false after the error box when the file cannot
  // be read.
  bool ReadTextFile(const QString &AFileName);

  // Sequence numbers and look-up.
  int NextBlockSeqNo() const;
  int NextConnectionSeqNo() const;
  void CloseSeqNoGaps();
  static bool CheckConnectionSeqNos(const TConnectionColl &AConnections);
  bool GetBlockFromSeqNo(TbMain *&ABlock, int ASeqNo) const;
  // By binary search; null after the error box when no block has the number.
  TbMain *FindBlock(int ASeqNo) const;
  int OutputBlockSeqNo(int N) const;
  bool LabelInUse(int ASeqNo, const QString &AText) const;
  bool ConnectionsChanged() const;

  // Editing.
  void DeleteBlock(TbMain *ABlock);
  void DeleteConnections(int ASeqNo);
  bool DeleteConnection(TConnection *&AConnection);
  void RemoveChildFromParent(const TConnection &AConnection);
  void MoveBlockAndConnection(TbMain &ABlock, TIntPoint ADelta, double AScale);

  // Drawing.
  void DrawDiagram(QPainter &ACanvas, TIntPoint AOrigin, double AScale);
  void DrawScaledToCanvas(QPainter &ACanvas, int AWidth, int AHeight, bool AMonochrome);
  void ComputeExtent();

private:
  struct TFirstRecord;
  bool ReadFirstBloxRecord(const TRecObj &ARecord, TFirstRecord &AFirst);
  void TakeHeader(const TFirstRecord &AFirst);
  void ReadCurrentBlocks(TBloxRecCollection &ACollection);
  void InsertConnection(std::unique_ptr<TConnection> AConnection);
  void PlaceLegacyBlock(const TRecObj &ARecord);
  void SetupLegacyConnection(TlgGraphics &AGraphics, TbMain &AStart, TbMain &AEnd);
  void SetCaption();

  std::vector<TlgGraphics> FLegacyGraphics;
};

// The model type a type name names (as CastSimType names them); false, leaving ASimType, for a
// name no model type has.
bool SimTypeNamed(const QString &AName, uint8_t &ASimType);
// Today as "dd/mm/yyyy".
QString BloxDateText();
