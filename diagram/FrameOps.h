#pragma once

#include <QByteArray>
#include <QColor>
#include <QPoint>
#include <QRect>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_set>
#include <vector>

class TMainAppWin;
class TNetDiagWin;
class TTable;
class TFrameHotspotBatch;
class TPlacementBackup;
class TLibDBTables;
class TNetLibrary;
struct TDrawElementRec;
struct TElementKeyRec;
struct TPasteContext;
struct TPasteRun;
struct TRenumberEntry;

// The elements a frame takes, ordered by type code then sequence number. Entries point at the
// network's drawn records, which they do not own; a neutral earth has no drawn record of its own
// and its entry holds none. Entries are added in any order and put in order by Sort; look-ups by
// key work in between.
class TFrameSelection {
public:
  struct TEntry {
    int32_t Typecode = 0;
    int32_t SeqNo = 0;
    TDrawElementRec *Rec = nullptr;
  };

  int Count() const { return int(FEntries.size()); }
  const TEntry &GetItem(int index) const { return FEntries.at(size_t(index)); }
  bool Contains(int32_t typecode, int32_t seqNo) const { return FKeys.count(Key(typecode, seqNo)) > 0; }
  // An element already held is not added again.
  void Add(int32_t typecode, int32_t seqNo, TDrawElementRec *rec);
  void Remove(int32_t typecode, int32_t seqNo);
  // Drops every entry the test picks, in one pass.
  void RemoveIf(const std::function<bool(const TEntry &)> &drop);
  void Sort();
  void Clear();

private:
  static uint64_t Key(int32_t typecode, int32_t seqNo) { return (uint64_t(uint32_t(typecode)) << 32) | uint32_t(seqNo); }
  std::vector<TEntry> FEntries;
  std::unordered_set<uint64_t> FKeys;
};

// The block clipboard record: a little-endian header of seven 32-bit integers (network, data
// state, frame top, left, width and height in diagram units, entry count) followed by one
// (type code, sequence number) pair per entry.
struct TDiagramBlockClip {
  static constexpr int HeaderSize = 28;
  static constexpr int EntrySize = 8;
  // Far more than any diagram holds; a count above it is not a block of ours.
  static constexpr int32_t MaxCount = 10000000;

  int32_t NetId = 0;
  int32_t StateId = 0;
  int32_t Top = 0;
  int32_t Left = 0;
  int32_t Width = 0;
  int32_t Height = 0;
  std::vector<std::pair<int32_t, int32_t>> Entries;

  QByteArray ToBytes() const;
  // False, with nothing filled, unless the data is exactly one header and as many entries as
  // it counts (a negative or oversized count included).
  bool FromBytes(const QByteArray &bytes);
};

// What later parts of the editor do from the frame menu: the picture and the print of the framed area (a rectangle in diagram units), and the busbar
// thickness form over the busbars the frame holds (returns the form's modal result; No keeps
// the frame). Without one its menu item is shown disabled.
struct TFrameOpsHooks {
  std::function<void(TNetDiagWin &, const QRect &area)> CopyToPicture;
  std::function<void(TNetDiagWin &, const QRect &area)> PrintArea;
  std::function<int(TNetDiagWin &, const std::vector<int32_t> &busbars)> BusbarThickness;
};
TFrameOpsHooks &FrameOpsHooks();

// The windows of the main window, other than this one, that show the same network.
std::vector<TNetDiagWin *> OtherWindowsOfNetwork(TNetDiagWin &window, TMainAppWin &owner);

// One block operation on a diagram window: the frame the user drags over the diagram, its grips
// and menu, and the commands on the elements it takes. The frame's edges are zoomed diagram
// co-ordinates (diagram units times the zoom factor); it is drawn by exclusive-or on the
// window's raster image, so drawing it twice erases it. The window creates the object when a
// frame starts and frees it when the operation ends, which a command that ends it does last.
class TFrameOps {
public:
  enum : int {
    StateDrawing = 2,
    StatePlaced = 3,
    StateTopLeft = 4,
    StateTopMiddle = 5,
    StateTopRight = 6,
    StateRightMiddle = 7,
    StateBottomRight = 8,
    StateBottomMiddle = 9,
    StateBottomLeft = 10,
    StateLeftMiddle = 11,
    StateWholeFrame = 12
  };
  // What the elements are selected for.
  enum : int { SelectForCopy = 0, SelectForDelete = 1, SelectForCut = 2, SelectForMove = 3 };
  static constexpr int MinimumSize = 24;
  // The frame keeps this far from the diagram's top and left edges.
  static constexpr int EdgeMargin = 4;
  static constexpr int GripSize = 8;

  explicit TFrameOps(TNetDiagWin &window);
  ~TFrameOps();
  TFrameOps(const TFrameOps &) = delete;
  TFrameOps &operator=(const TFrameOps &) = delete;

  TNetDiagWin &Window() const { return FWindow; }
  TNetDiagWin *SourceWindow() const { return FSourceWindow; }
  int State() const { return FState; }
  int Left() const { return FLeft; }
  int Top() const { return FTop; }
  int Right() const { return FRight; }
  int Bottom() const { return FBottom; }
  bool Moving() const { return FMoving; }
  bool Pasting() const { return FPasting; }
  QPoint MoveOrigin() const { return FMoveOrigin; }
  const QString &MenuCaption(int n) const { return FMenuCaptions.at(size_t(n - 1)); }
  const TFrameSelection &Selection() const { return FSelection; }
  // The block read by StartPaste.
  const TDiagramBlockClip &Block() const { return FBlock; }
  void SetFrame(int left, int top, int right, int bottom);
  // A release ends every drag with the frame placed.
  void SetPlaced() { FState = StatePlaced; }

  // Editing the frame (points in zoomed co-ordinates, steps in diagram units).
  void StartFrame(int x, int y);
  // False when the press lies outside the frame and its grips: the operation is to end.
  bool MouseDownAt(int x, int y);
  QPoint LimitFrameMovement(QPoint step) const;
  void DragBy(QPoint step);
  void TrackHover(int x, int y);
  // The grip State whose box holds the point; 0 for none, and always 0 while Moving or Pasting.
  int GripAt(int x, int y) const;
  // False when a newly drawn frame is too small to keep (the window then ends the operation).
  bool CheckFrameSize() const;
  void DrawGrips();
  void DrawFrame(bool withOverview);
  void DrawOverviewFrame();
  void RedrawAfterPaint();
  void SelectWholeDiagram();
  void BuildFrameMenu();
  void ShowFrameMenu(QPoint client);
  // The frame in diagram units, each edge divided by the zoom factor and rounded.
  QRect FrameInDiagramUnits() const;

  // The frame menu's commands. Those that end the operation free this object last.
  void AdjustFrameClick();
  void MoveFrameClick();
  void CutFrameClick();
  void CopyFrameClick();
  void DeleteFrameClick();
  void CopyToFrameClick();
  void PrintFrameClick();
  void BusbarThicknessFrameClick();
  void CompleteMoveClick();
  void PasteFrameClick();
  void CancelFrameClick();

  // The elements the frame takes, by the selection rule of each kind.
  void SelectElementsInFrame(int mode);
  // The checks of a delete or a cut on the selection; they may ask the user.
  void CheckDeletion(int mode);
  // The block of the selection, and the block with its text line put on the clipboard.
  TDiagramBlockClip MakeBlock() const;
  QString BlockTextLine(const TDiagramBlockClip &block) const;
  void CopyBlockToClipboard();
  // Deletes the selection in one apply of the state's tables; a failure at any stage leaves
  // the tables and the window's collections as they were. True when the elements went.
  bool DeleteBlock();
  // Moves the selection by the offset in diagram units, dragging along the near ends of the
  // branches that join it to the rest; all or nothing like DeleteBlock.
  bool MoveBlock(QPoint offset);
  // Reads the block on the clipboard and places the paste frame at the zoomed pointer (or in
  // the middle of the visible part when the pointer lies outside the window). False, with
  // message 2/5000/28, when the clipboard holds no usable block.
  bool StartPaste(QPoint pointer);
  // Pastes the block read by StartPaste at the frame as new elements of this window's network
  // and data state, with new numbers, their references translated, their library keys moved
  // to the network's libraries (keys it lacks copied into its first library) and clashing
  // names corrected by the user. One transaction over the working tables and that library: a
  // failure, or the user's Cancel, leaves them and the diagram as they were. True when pasted.
  bool PasteBlock();

private:
  void OpenPasteTables(TPasteRun &run);
  void ReadHighestSequenceNumbers(TPasteRun &run);
  void ClosePasteTables(TPasteRun &run);
  void MapLibraries(TPasteRun &run);
  bool PasteElements(TPasteRun &run);
  bool PasteOneElement(TPasteRun &run, TPasteContext &context, int32_t typecode, int32_t seqNo);
  void UpdateParentNeutralStyle(TPasteRun &run, int32_t seqNo);
  bool ResolvePasteNames(TPasteRun &run);
  bool CopyMissingLibraryKeys(TPasteRun &run);
  void OpenSourceLibrary(TPasteRun &run, int list, TLibDBTables &library);
  void FindExistingLibraryKeys(TPasteRun &run);
  void CheckForExistingLibraryKeys(TPasteRun &run, int list, TNetLibrary &libraries);
  bool RemapPastedLibraryKeys(TPasteRun &run);
  bool RemapRowKeys(TPasteRun &run, const TRenumberEntry &entry);
  void CopyDocumentMarkers(TPasteRun &run);
  void FinishPaste();

  QPoint ScreenOffset() const;
  QPoint GripPoint(int state) const;
  void Normalise();
  void XorGrips();
  void SetCursorFor(int state);
  void FlashSelection(int code);
  void EndOperation();
  // Neutral earths hung below the element in the data state's element table.
  void AddNeutralEarths(TTable &elements, int32_t typecode, int32_t seqNo);
  void TakeElement(TDrawElementRec &rec, const QRect &frame, int mode, TTable *elements);
  void DropOrphanedAttachments();
  void CheckSwitchesLinkedFromOutside();
  void CheckBusbarsUsedFromOutside();
  void KeepBusbarsUsedOutside();
  void GrowFrameToSelection();
  bool ConfirmOtherStates();
  bool MoveBranchEnds(QPoint offset, std::vector<TElementKeyRec> &changed, TFrameHotspotBatch &hotspots,
                      TPlacementBackup &backup);
  void RemoveDeletedHeaders(TNetDiagWin &other, const std::vector<TElementKeyRec> &deleted) const;
  int AskWarning(const QString &text) const;
  // Asks the question about the selection with its elements flashing; false, after a beep and
  // message 2/7000/emptyMessage, when the frame took nothing. The flashing stops with the answer
  // unless the caller keeps it.
  bool AskAboutSelection(int emptyMessage, const QString &question, int &answer, bool keepFlashing = false);

  TNetDiagWin &FWindow;
  // The program's frame colour when the operation began, drawn by exclusive-or: white inverts.
  QColor FFrameColour;
  TNetDiagWin *FSourceWindow = nullptr;
  int FState = 0;
  int FLeft = 0, FTop = 0, FRight = 0, FBottom = 0;
  bool FMoving = false;
  bool FPasting = false;
  QPoint FMoveOrigin;
  std::array<QString, 11> FMenuCaptions;
  TFrameSelection FSelection;
  TDiagramBlockClip FBlock;
};
