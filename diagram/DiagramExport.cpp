#include "diagram/DiagramExport.h"

#include "components/pictures/BitmapSizeForm.h"
#include "components/pictures/ImageRoutines.h"
#include "components/pictures/OperationCompleteForm.h"
#include "components/pictures/qvDialogs.h"
#include "components/pictures/qvMetafile.h"
#include "components/reports/FrmPdfSaveWithOptions.h"
#include "diagram/FrameOps.h"
#include "diagram/MenuCommands.h"
#include "diagram/NetDiagWin.h"
#include "diagram/NetworkPrinting.h"
#include "diagram/SummaryResultsPanel.h"
#include "foundation/MessageBoxes.h"
#include "foundation/ProgramSettings.h"
#include "foundation/QelAppProperty.h"
#include "foundation/Utils.h"
#include "netdb/core/NetworkTableSet.h"
#include "network/DrawingWalks.h"
#include "network/ElementDraw.h"
#include "network/Network.h"
#include "network/NetworkKey.h"
#include "platform/tables/Table.h"
#include "shell/MainAppWin.h"
#include "shell/StudyEntryPoints.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPicture>

#include <cmath>

namespace {

// The window and the rectangle a picture is rendered from: one at a time.
struct TExportSource {
  TNetDiagWin *Window = nullptr;
  QRect Rect;
};
TExportSource ExportSource;

void SetExportSource(TNetDiagWin &window, const QRect &rect) {
  ExportSource = {&window, rect};
}

int RoundEven(double value) {
  return int(std::nearbyint(value));
}

// The drawing's clip culling is off while a picture is rendered, so that labels lying
// outside the canvas are drawn too; it is on again however the rendering ends.
class TNoClipCulling {
public:
  TNoClipCulling() : FWas(ElementDrawState().Clipping) { ElementDrawState().Clipping = false; }
  ~TNoClipCulling() { ElementDrawState().Clipping = FWas; }
  TNoClipCulling(const TNoClipCulling &) = delete;
  TNoClipCulling &operator=(const TNoClipCulling &) = delete;

private:
  bool FWas;
};

// The export commands of the table (Part of the main window's File menu and the Export As
// buttons): the extension, the filter's title and whether the file is data or a picture.
struct TExportFormat {
  const char *Command;
  const char *Extension;
  const char *Title;
  bool Data;
};
constexpr TExportFormat ExportFormats[] = {
    {"ExportCsv", "csv", "Comma Delimited", true},
    {"ExportSvg", "svg", "Scalable Vector Graphics", true},
    {"ExportHtm", "htm", "Web Formatted Data Table", true},
    {"ExportXml", "xml", "XML Document", true},
    {"ExportJson", "json", "JavaScript Object Notation File", true},
    {"ExportDxf", "dxf", "AutoCAD Drawing eXchange Format", true},
    {"ExportEmf", "emf", "Enhanced Metafile", false},
    {"ExportPng", "png", "Portable Network Graphics File", false},
    {"ExportJpg", "jpg", "JPEG File", false},
    {"ExportBmp", "bmp", "Windows Bitmap", false},
};

// The background menu's Export As items by their tag: 1 csv, 2 pdf, 3 svg, 4 htm, 5 xml,
// 6 bmp, 7 emf, 8 jpg, 9 png.
const char *const ExportAsCommands[] = {"ExportCsv", "ExportPdf", "ExportSvg", "ExportHtm", "ExportXml",
                                        "ExportBmp", "ExportEmf", "ExportJpg", "ExportPng"};

void RunExportCommand(TNetDiagWin &window, const QString &command) {
  if (command == QLatin1String("ExportPdf")) {
    window.ExportPdf();
    return;
  }
  for (const TExportFormat &format : ExportFormats)
    if (command == QLatin1String(format.Command)) {
      window.ExportAs(QLatin1String(format.Extension), QLatin1String(format.Title), format.Data);
      return;
    }
}

void InstallEntry(const char *name, std::function<void(TNetDiagWin &)> run) {
  SetStudyEntryPoint(QLatin1String(name), [run = std::move(run)](TShellDiagramWindow &window, int, int) {
    if (auto *diagram = dynamic_cast<TNetDiagWin *>(&window))
      run(*diagram);
  });
}

} // namespace

QRect ExportRectangle(const QRect &drawnExtent) {
  QRect rect = drawnExtent.adjusted(-30, -30, 30, 30);
  rect.setLeft(std::max(0, rect.left()));
  rect.setTop(std::max(0, rect.top()));
  return rect;
}

QRect ExportRectangle(const TNetDiagWin &window) {
  return ExportRectangle(window.GetDrawnExtent());
}

QString DefaultExportFileName(const QString &databaseName, int netId, int stateId, const QString &extension) {
  return databaseName.left(50) + QStringLiteral("_%1_%2.").arg(netId).arg(stateId) + extension;
}

bool SummaryBoxReadable(double scale) {
  return RoundEven(scale * 8) > 5;
}

std::unique_ptr<TPrintedSummaryBox> RenderSummaryBox(TNetDiagWin &window, double scale, bool monochrome,
                                                     const QString &place) {
  if (!window.SummaryBoxShown())
    return nullptr;
  try {
    const int type = window.ShownStudyType(), seq = window.ShownStudySeq(), stage = window.ShownStudyStage();
    std::unique_ptr<TSummaryResultsPanel> panel = SummaryPanelFor(type, window);
    TTable sr(QString(WorkingDBAlias), window.GetSRTableName());
    sr.Open();
    if (!panel || !sr.FindKey({window.NetworkID(), window.DataStateID(), type, seq, stage, 0}) ||
        !panel->LoadPanel(sr, type, seq, stage))
      return nullptr;
    // Below six points the box's texts cannot be read, and it is left out.
    if (!SummaryBoxReadable(scale))
      return nullptr;
    panel->LayoutPanel();
    panel->FillLabels();
    auto box = std::make_unique<TPrintedSummaryBox>();
    panel->RenderToBitmap(box->Bitmap, scale, monochrome);
    box->Position = window.SummaryBoxPos();
    return box;
  } catch (const std::exception &e) {
    ShowAdviseIssueError(place,
                         QStringLiteral("Error occurred whilst drawing the summary panel andtherefore may not be "
                                        "displayed."),
                         MessageOf(e));
    return nullptr;
  }
}

void DrawSummaryBoxPicture(QPainter &canvas, bool monochrome, double scale) {
  TNetDiagWin *window = ExportSource.Window;
  if (!window)
    return;
  const std::unique_ptr<TPrintedSummaryBox> box =
      RenderSummaryBox(*window, scale, monochrome, QStringLiteral("DrawSummaryBoxPicture"));
  const QRect &rect = ExportSource.Rect;
  if (!box || box->Position.x() < rect.left() || box->Position.y() < rect.top())
    return;
  canvas.save();
  canvas.setCompositionMode(QPainter::CompositionMode_Source);
  canvas.drawImage(QPoint(RoundEven(scale * (box->Position.x() - rect.left())),
                          RoundEven(scale * (box->Position.y() - rect.top()))),
                   box->Bitmap);
  canvas.restore();
}

void DrawDiagramPicture(QPainter &canvas, bool monochrome, double scale) {
  TNetDiagWin *window = ExportSource.Window;
  if (!window || !window->Network())
    return;
  const QRect rect = ExportSource.Rect;
  QPicture picture;
  {
    const TNoClipCulling noCulling;
    QPainter recording(&picture);
    TNetwork &network = *window->Network();
    const TNetworkDrawing drawing{*network.DrawRecords, *network.ViewingOptions, network.VoltageLevelKey.get()};
    const TProtLinkColl noLinks;
    DrawNetworkForPrint(drawing, recording, monochrome, rect.topLeft(), 1.0,
                        window->ProtectionLinksShown() ? window->ProtLinks() : noLinks, window->Headers());
    DrawSummaryBoxPicture(recording, monochrome, 1.0);
  }
  canvas.save();
  canvas.setClipRect(QRect(0, 0, RoundEven(rect.width() * scale), RoundEven(rect.height() * scale)));
  canvas.scale(scale, scale);
  canvas.drawPicture(0, 0, picture);
  canvas.restore();
}

void CopyDiagramTo(TNetDiagWin &window) {
  ShowCopyToDialog(window, ExportRectangle(window));
}

void ShowCopyToDialog(TNetDiagWin &window, const QRect &area) {
  SetExportSource(window, area);
  TBitmapSizeForm form(&window);
  form.Setup(DrawDiagramPicture, QStringLiteral("Copy to..."), area);
  form.exec();
}

void SaveDiagramPicture(TNetDiagWin &window, const QString &fileName) {
  const QRect rect = ExportRectangle(window);
  SetExportSource(window, rect);
  CopyImageToMetafileAndSave(DrawDiagramPicture, rect, false, fileName, 1.0, DesktopSize());
}

void CopyDiagramToMetafile(TNetDiagWin &window, bool monochrome, TqvMetafile &metafile) {
  const QRect rect = ExportRectangle(window);
  SetExportSource(window, rect);
  const std::unique_ptr<TqvMetafile> made = CreateMetafileAndCopyImageToIt(rect, monochrome, DrawDiagramPicture, DesktopSize());
  metafile.Assign(*made);
}

void TNetDiagWin::ExportAs(const QString &extension, const QString &title, bool data) {
  if (ChangeFlags() != 0) {
    ShowInfoMessage(QStringLiteral("Please save your changes before exporting."));
    return;
  }
  TqvSaveDialog dialog(this);
  dialog.SetFilter(title + QStringLiteral(" (*.") + extension + QStringLiteral(")|*.") + extension);
  dialog.SetDefaultExt(extension);
  dialog.setDirectory(QString(ProgramSettings.NetDBPath));
  dialog.SetFileName(DefaultExportFileName(ProgramSettings.NetworkDB, NetworkID(), DataStateID(), extension));
  if (!dialog.Execute())
    return;
  if (data)
    WriteExportData(dialog.FileName());
  else
    WriteExportPicture(dialog.FileName());
}

void TNetDiagWin::WriteExportData(const QString &fileName) {
  const QString ext = QFileInfo(fileName).suffix().toLower();
  const bool transformed = ext == QLatin1String("svg") || ext == QLatin1String("htm");
  const auto &write = DiagramWindowHooks().WriteExportData;
  if (!write) {
    ShowNotAvailableYet(QStringLiteral("The network export"));
    return;
  }
  QCoreApplication::processEvents();
  write(*this, fileName, transformed);
}

void TNetDiagWin::WriteExportPicture(const QString &fileName) {
  SaveDiagramPicture(*this, fileName);
  ShowExportComplete(fileName);
}

void TNetDiagWin::ExportPdf() {
  TFrm_PdfSaveWithOptions form(this);
  form.Setup(NetworkName(), [this](bool monochrome) {
    TqvMetafile metafile;
    CopyDiagramToMetafile(*this, monochrome, metafile);
    // The page takes the whole export rectangle: a picture's own bounds leave out its texts.
    auto picture = std::make_unique<QPicture>(metafile.Picture());
    picture->setBoundingRect(QRect(0, 0, metafile.Width(), metafile.Height()));
    return picture;
  });
  TKavroProperty *properties = MainWindow().KavroProperty();
  form.Properties = properties;
  form.Legend = LegendFromProfile(ProgramSettings, properties ? static_cast<const TQelAppProperty &>(*properties)
                                                              : TKavroProperty());
  form.Execute();
}

void InstallDiagramExportCommands() {
  for (const TExportFormat &format : ExportFormats)
    InstallEntry(format.Command, [command = QLatin1String(format.Command)](TNetDiagWin &w) { RunExportCommand(w, command); });
  InstallEntry("ExportPdf", [](TNetDiagWin &w) { w.ExportPdf(); });
  InstallEntry("CopyDiagramTo", [](TNetDiagWin &w) { CopyDiagramTo(w); });
  RegisterMenuCommand(QStringLiteral("ExportAsClick"), [](TNetDiagWin &w, int tag) {
    if (tag >= 1 && tag <= int(std::size(ExportAsCommands)))
      RunExportCommand(w, QLatin1String(ExportAsCommands[tag - 1]));
  });
  FrameOpsHooks().CopyToPicture = [](TNetDiagWin &w, const QRect &area) { ShowCopyToDialog(w, area); };
}
