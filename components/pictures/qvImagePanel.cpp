/*
 * Shows a picture fitted into a sunken frame, with a popup menu to copy, save, load, clear or open
 * it. Three widgets are nested: the panel, an inner panel whose visible edge is the border, and
 * the image control on top of it. FitInnerPanel sizes the inner panel to the picture's
 * proportions, and PlaceImage then sizes the image from the inner panel, so they run in that order
 * after a new picture or a resize. FFileName remembers which file the picture came from and is
 * empty if it came from none.
 */
#include "components/pictures/qvImagePanel.h"

#include "components/pictures/Image.h"
#include "components/pictures/ImageRoutines.h"
#include "components/pictures/qvDialogs.h"
#include "components/pictures/qvMetafile.h"
#include "foundation/Utils.h"
#include "foundation/WindowsInfo.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QTemporaryFile>

#include <cmath>

namespace {

// The picture control inside the frame: drawn stretched over the whole control, its clicks
// passed on to the panel.
class TqvImage : public TImage {
public:
  // The panel is still being constructed when this runs, so the reference may be stored here but
  // not used yet.
  TqvImage(TqvImagePanel &panel, QWidget *parent) : TImage(parent), FPanel(panel) {
    setObjectName(QStringLiteral("Image"));
  }

protected:
  void paintEvent(QPaintEvent *) override {
    QPainter painter(this);
    DrawImagePicture(painter, *this, rect());
  }
  // Qt sends a release both before and after a double-click event, so a double click runs OnClick
  // as well as OnDblClick.
  void mouseReleaseEvent(QMouseEvent *event) override {
    if (event->button() == Qt::LeftButton && FPanel.OnClick)
      FPanel.OnClick();
  }
  void mouseDoubleClickEvent(QMouseEvent *event) override {
    if (event->button() == Qt::LeftButton && FPanel.OnDblClick)
      FPanel.OnDblClick();
  }

private:
  TqvImagePanel &FPanel;
};

// The extension a picture of each kind is written under for another program.
QString KindExtension(TImageKind kind) {
  switch (kind) {
  case ikJpeg:
    return QStringLiteral("jpg");
  case ikBitmap:
    return QStringLiteral("bmp");
  case ikMetafile:
    return QStringLiteral("wmf");
  default:
    return QStringLiteral("emf");
  }
}

void SetBackground(QWidget *widget, const QColor &colour) {
  QPalette palette = widget->palette();
  palette.setColor(QPalette::Window, colour);
  widget->setPalette(palette);
}

} // namespace

TqvImagePanel::TqvImagePanel(QWidget *parent)
    : QFrame(parent), FPopupMenu(new QMenu(this)), FInnerPanel(new QFrame(this)),
      FImage(new TqvImage(*this, FInnerPanel)) {
  setObjectName(QStringLiteral("ImagePanel"));
  setFrameStyle(QFrame::Panel | QFrame::Sunken);
  setAttribute(Qt::WA_OpaquePaintEvent, false);
  FInnerPanel->setObjectName(QStringLiteral("InnerPanel"));
  FInnerPanel->setAutoFillBackground(true);
  SetBackground(FInnerPanel, Qt::black);
  FInnerPanel->setGeometry(2, 2, 20, 20);
  FInnerPanel->hide();
  FImage->move(1, 1);
  ShowFrameColour();
  // MenuItem finds an entry by its position with separators counted: Copy is 0, Save 2, Load 3,
  // Clear 5. Adding or moving a row shifts the indexes that UpdatePopupMenu relies on.
  const std::pair<const char *, std::function<void()>> entries[] = {
      {"&Copy to Clipboard", [this] { CopyToClipboard(); }},
      {"-", nullptr},
      {"&Save to File", [this] { SaveToFile(); }},
      {"&Load from File", [this] { SelectPicture(); }},
      {"-", nullptr},
      {"&Clear", [this] { Clear(); }},
      {"-", nullptr},
      {"Open File Location", [this] { OpenFileLocation(); }},
      {"-", nullptr},
      {"Open with Paint", [this] { OpenWithPaint(); }},
      // Nothing registers that program here: the entry is never shown.
      {"Open with Microsoft Office Picture Manager", nullptr}};
  for (const auto &[caption, handler] : entries) {
    if (QString::fromLatin1(caption) == QStringLiteral("-")) {
      FPopupMenu->addSeparator();
      continue;
    }
    QAction *item = FPopupMenu->addAction(QString::fromLatin1(caption));
    if (handler)
      connect(item, &QAction::triggered, this, handler);
  }
  connect(FPopupMenu, &QMenu::aboutToShow, this, [this] { UpdatePopupMenu(); });
  // A right click can land on any of the three nested widgets, so each one opens the menu, mapping
  // the position from its own coordinates.
  for (QWidget *w : std::initializer_list<QWidget *>{this, FInnerPanel, FImage}) {
    w->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(w, &QWidget::customContextMenuRequested, this,
            [this, w](const QPoint &at) { FPopupMenu->popup(w->mapToGlobal(at)); });
  }
  UpdatePopupMenu();
}

TqvImagePanel::~TqvImagePanel() = default;

QWidget *TqvImagePanel::ImageControl() const { return FImage; }

// An index outside the menu gives a null pointer.
QAction *TqvImagePanel::MenuItem(int index) const { return FPopupMenu->actions().value(index); }

bool TqvImagePanel::Empty() const { return FImage->Empty(); }

// A metafile has no raster of its own, so it is rendered into an image first.
QImage TqvImagePanel::Picture() const {
  if (const TqvMetafile *metafile = FImage->Metafile())
    return RenderScaled(*metafile, 1);
  return FImage->Raster();
}

// A blank name clears the picture. The name already shown, or a file that does not exist, leaves
// the picture as it is. The label is refreshed in each case.
void TqvImagePanel::LoadFromFile(const QString &fileName) {
  if (fileName.trimmed().isEmpty()) {
    FImage->Clear();
    FInnerPanel->hide();
    FFileName.clear();
  } else if (fileName.compare(FFileName, Qt::CaseInsensitive) != 0 && QFileInfo::exists(fileName)) {
    LoadImageFromFile(*FImage, fileName);
    // Set after loading, so that an exception from the load leaves the previous name in place.
    FFileName = fileName;
    PictureChanged();
  }
  if (FFileNameLabel)
    FFileNameLabel->setText(FFileName);
}

void TqvImagePanel::AssignImage(const TImage &image) {
  CopyImagePicture(*FImage, image);
  PictureChanged();
}

void TqvImagePanel::SetPicture(const QImage &picture) {
  FImage->SetBitmap(picture);
  // The picture no longer comes from a file. With the name empty, OpenWithPaint writes a temporary
  // copy, and LoadFromFile will load the earlier file again if asked.
  FFileName.clear();
  PictureChanged();
}

void TqvImagePanel::PictureChanged() {
  FInnerPanel->setVisible(!FImage->Empty());
  FitInnerPanel();
  PlaceImage();
  update();
}

void TqvImagePanel::SelectPicture() {
  TqvOpenDialog dialog(this);
  dialog.SetFilter(QStringLiteral("All (*.jpg;*.jpeg;*.bmp;*.emf;*.wmf)|*.jpg;*.jpeg;*.bmp;*.emf;*.wmf|"
                                  "JPEG Image File (*.jpg;*.jpeg)|*.jpg;*.jpeg|Windows Bitmap (*.bmp)|*.bmp|"
                                  "Windows Enhanced Metafile (*.emf)|*.emf|Windows Metafile (*.wmf)|*.wmf"));
  // Narrows the open dialog's usual multiple choice, since just one name is loaded.
  dialog.setFileMode(QFileDialog::ExistingFile);
  if (dialog.Execute())
    LoadFromFile(dialog.FileName());
}

void TqvImagePanel::SaveToFile() {
  TqvSaveDialog dialog(this);
  dialog.SetFilter(QStringLiteral("Windows Bitmap (*.bmp)|*.BMP|JPEG File (*.jpg)|*.JPG|Windows Metafile "
                                  "(*.wmf)|*.WMF|Windows Enhanced Metafile (*.emf)|*.EMF"));
  // The index counts from 1, so 4 is the enhanced metafile pair; the default extension below has
  // to agree with it.
  dialog.SetFilterIndex(4);
  dialog.SetDefaultExt(QStringLiteral("emf"));
  if (dialog.Execute())
    SaveToFile(dialog.FileName());
}

// The picture is redrawn into a new metafile whatever its kind, so a raster picture is saved by
// way of a metafile too.
void TqvImagePanel::SaveToFile(const QString &fileName) const { MakeMetafile()->SaveToFile(fileName); }

std::unique_ptr<TqvMetafile> TqvImagePanel::MakeMetafile() const {
  auto metafile = std::make_unique<TqvMetafile>();
  const QSize size = FImage->PictureSize();
  metafile->SetWidth(size.width());
  metafile->SetHeight(size.height());
  {
    // The size is set before the canvas is created, and the braces destroy the canvas before the
    // metafile is handed to the caller.
    TMetafileCanvas canvas(*metafile);
    DrawImagePicture(canvas, *FImage, QRect(QPoint(0, 0), size));
  }
  return metafile;
}

void TqvImagePanel::OpenFileLocation() {
  if (!FFileName.isEmpty() && QFileInfo::exists(FFileName))
    ShowInExplorer(FFileName, true);
}

// A picture with a known file is opened from that file. One without is first written to a
// temporary file, whose extension follows the picture's kind; an empty panel does nothing.
void TqvImagePanel::OpenWithPaint() {
  QString name = FFileName;
  if (name.isEmpty() && !FImage->Empty()) {
    // Kept until the program ends, since the program opened on it may still be reading it.
    auto *copy = new QTemporaryFile(QDir(TWindowsInfo().AppTempFolder()).filePath(
                                        QStringLiteral("kavroXXXXXX.") + KindExtension(FImage->Kind())),
                                    qApp);
    if (!copy->open() || copy->write(ImageFileForm(*FImage)) < 0) {
      delete copy;
      return;
    }
    // Closing flushes the buffered bytes so the other program can read the whole file. The file
    // itself stays until the QTemporaryFile object is deleted along with qApp.
    copy->close();
    name = copy->fileName();
  }
  if (!name.isEmpty() && QFileInfo::exists(name))
    OpenWithAssociatedApp(name);
}

void TqvImagePanel::CopyToClipboard() const { CopyImageToClipboard(*FImage); }

void TqvImagePanel::SetExpand(bool value) {
  FExpand = value;
  FitInnerPanel();
  PlaceImage();
}

void TqvImagePanel::SetImageBorder(bool value) {
  FImageBorder = value;
  ShowFrameColour();
}

void TqvImagePanel::SetImageBorderColour(TColor value) {
  FImageBorderColour = value;
  ShowFrameColour();
}

void TqvImagePanel::SetImageBorderWidth(int value) {
  // Widths outside 0 to 8 are ignored and the old one stays. The inner panel's size does not
  // depend on the border, so placing the image again is enough.
  if (value < 0 || value > 8)
    return;
  FImageBorderWidth = value;
  PlaceImage();
}

void TqvImagePanel::SetFileNameLabel(QLabel *label) {
  FFileNameLabel = label;
  if (label)
    label->setText(FFileName);
}

void TqvImagePanel::UpdatePopupMenu() {
  const std::pair<int, TPuOption> entries[] = {{miSave, poSaveToFile}, {miLoad, poLoadFromFile}, {miClear, poClear},
                                               {miOpenLocation, poOpenLocation}, {miOpenInApp, poOpenInApp}};
  // FPopupOptions is a set of bits, and an entry shows when its own bit is set. Copy does not
  // depend on the options.
  for (const auto &[index, option] : entries)
    MenuItem(index)->setVisible((FPopupOptions & option) != 0);
  MenuItem(miCopy)->setVisible(true);
  MenuItem(miPictureManager)->setVisible(false);
}

void TqvImagePanel::FitInnerPanel() {
  const QSize picture = FImage->PictureSize();
  // An empty picture keeps the old geometry, and the division below never meets a zero height.
  if (picture.height() <= 0)
    return;
  const QRect client = contentsRect();
  const double ratio = double(picture.width()) / picture.height();
  int width = 0, height = 0;
  // A picture wider in proportion than the client area is limited by its width, any other by its
  // height, leaving 5 pixels free on each side. In a client area of 210 by 110, a 400 by 100
  // picture has ratio 4 against about 1.9, so it gets 200 by 50.
  if (client.height() > 0 && ratio > double(client.width()) / client.height()) {
    width = client.width() - 10;
    height = int(std::nearbyint(width / ratio));
  } else {
    height = client.height() - 10;
    width = int(std::nearbyint(ratio * height));
  }
  // Without FExpand a small picture is not enlarged: 40 by 10 in that same area would be fitted to
  // 200 by 50 but keeps its own size, centred 85 pixels from the left and 50 from the top.
  if (!FExpand && (picture.width() < width || picture.height() < height)) {
    width = picture.width();
    height = picture.height();
  }
  FInnerPanel->setGeometry(client.left() + (client.width() - width) / 2, client.top() + (client.height() - height) / 2,
                           width, height);
}

void TqvImagePanel::PlaceImage() {
  // The strip left uncovered is the border: an inner panel of 200 by 50 with a border of 2 gives
  // an image of 196 by 46 at (2, 2).
  FImage->setGeometry(FImageBorderWidth, FImageBorderWidth, FInnerPanel->width() - 2 * FImageBorderWidth,
                      FInnerPanel->height() - 2 * FImageBorderWidth);
  FImage->show();
}

void TqvImagePanel::ShowFrameColour() {
  // Switching the border off does not remove the strip around the image; it takes the panel's
  // window colour and blends in.
  SetBackground(FInnerPanel, FImageBorder ? ColourToQColor(FImageBorderColour) : palette().color(QPalette::Window));
}

void TqvImagePanel::resizeEvent(QResizeEvent *event) {
  QFrame::resizeEvent(event);
  FitInnerPanel();
  PlaceImage();
}
