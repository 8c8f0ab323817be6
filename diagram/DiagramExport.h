#pragma once

#include <QRect>
#include <QString>

#include <memory>

class QPainter;
class TNetDiagWin;
class TqvMetafile;
struct TPrintedSummaryBox;

// The diagram of a window as a picture (EMF, PNG, JPEG, bitmap, PDF) or copied at a chosen
// size, and the names its exports are offered under.

// The drawn extent widened by 30 on every side, its left and top not below 0.
QRect ExportRectangle(const TNetDiagWin &window);
QRect ExportRectangle(const QRect &drawnExtent);
// The network database's name (cut so that it and "_" take at most 51 characters), "_",
// the network id, "_", the state id, "." and the extension.
QString DefaultExportFileName(const QString &databaseName, int netId, int stateId, const QString &extension);
// Whether the summary box's texts, at 8 points times the scale rounded half to even, are
// large enough to be drawn (above 5 points).
bool SummaryBoxReadable(double scale);
// The summary box of the window's shown study as a picture at the scale; none when the box is
// hidden, its row is missing or its texts would be too small. A failure is reported at the
// place named and gives none.
std::unique_ptr<TPrintedSummaryBox> RenderSummaryBox(TNetDiagWin &window, double scale, bool monochrome,
                                                     const QString &place);

// The rendering callbacks of the picture forms: the export source (the window and the
// rectangle of the last export) drawn at the scale.
void DrawDiagramPicture(QPainter &canvas, bool monochrome, double scale);
void DrawSummaryBoxPicture(QPainter &canvas, bool monochrome, double scale);

// Edit > Copy to...: the whole diagram; and a framed area of it.
void CopyDiagramTo(TNetDiagWin &window);
void ShowCopyToDialog(TNetDiagWin &window, const QRect &area);
// The picture in the format the file's extension names, at scale 1, in colour.
void SaveDiagramPicture(TNetDiagWin &window, const QString &fileName);
// The picture scaled to fit the desktop, into the metafile (PDF pages, diagram sharing).
void CopyDiagramToMetafile(TNetDiagWin &window, bool monochrome, TqvMetafile &metafile);

// Installs the Export As commands, Copy to... and the frame's copy to a picture.
void InstallDiagramExportCommands();
