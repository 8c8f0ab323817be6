#pragma once

#include "components/foundation/ColourConversions.h"

#include <QFrame>
#include <QImage>
#include <QPointer>

#include <functional>
#include <memory>

class QAction;
class QLabel;
class QMenu;
class TImage;
class TqvMetafile;

// What the panel's right-button menu offers beside copying.
enum TPuOption : unsigned { poClear = 1, poSaveToFile = 2, poLoadFromFile = 4, poOpenInApp = 8, poOpenLocation = 16 };
using SPuOptions = unsigned;
constexpr SPuOptions AllPuOptions = poClear | poSaveToFile | poLoadFromFile | poOpenInApp | poOpenLocation;

// A panel that shows one picture scaled into a frame in its middle, keeping the picture's
// proportions; its menu copies, saves, loads, clears and opens the picture. The company
// logo of the options and the preview of the picture chooser are ones.
class TqvImagePanel : public QFrame {
public:
  // The menu's entries by index; the separators count.
  enum : int { miCopy = 0, miSave = 2, miLoad = 3, miClear = 5, miOpenLocation = 7, miOpenInApp = 9, miPictureManager = 10 };

  explicit TqvImagePanel(QWidget *parent = nullptr);
  ~TqvImagePanel() override;

  // An empty name clears the picture; the name shown already, or a missing file, loads
  // nothing. EPictureFile for a file that is no picture.
  void LoadFromFile(const QString &fileName);
  // Shows a copy of the control's picture; a control without one hides the frame.
  void AssignImage(const TImage &image);
  void SetPicture(const QImage &picture);
  void SelectPicture();
  void Clear() { LoadFromFile(QString()); }
  // Saves the picture as a metafile under the name chosen, whatever its extension.
  void SaveToFile();
  void SaveToFile(const QString &fileName) const;
  std::unique_ptr<TqvMetafile> MakeMetafile() const;
  void OpenFileLocation();
  // The current file, or the picture written to a file of the private work folder first,
  // opened with the desktop's program for its kind.
  void OpenWithPaint();
  void CopyToClipboard() const;

  const TImage &Image() const { return *FImage; }
  // The picture as a bitmap (a metafile drawn at its size); null without a picture.
  QImage Picture() const;
  bool Empty() const;
  const QString &FileName() const { return FFileName; }
  QWidget *InnerPanel() const { return FInnerPanel; }
  QWidget *ImageControl() const;
  QMenu *PopupMenu() const { return FPopupMenu; }
  QAction *MenuItem(int index) const;

  bool Expand() const { return FExpand; }
  void SetExpand(bool value);
  bool ImageBorder() const { return FImageBorder; }
  void SetImageBorder(bool value);
  TColor ImageBorderColour() const { return FImageBorderColour; }
  void SetImageBorderColour(TColor value);
  int ImageBorderWidth() const { return FImageBorderWidth; }
  // 0 to 8; other widths are ignored.
  void SetImageBorderWidth(int value);
  void SetFileNameLabel(QLabel *label);
  SPuOptions PopupOptions() const { return FPopupOptions; }
  void SetPopupOptions(SPuOptions value) { FPopupOptions = value; }
  void UpdatePopupMenu();

  std::function<void()> OnClick, OnDblClick;

protected:
  void resizeEvent(QResizeEvent *event) override;

private:
  void PictureChanged();
  void FitInnerPanel();
  void PlaceImage();
  // The frame shows around the picture in the border's colour, or in the panel's without
  // a border.
  void ShowFrameColour();

  bool FExpand = true;
  bool FImageBorder = true;
  TColor FImageBorderColour = clBlack;
  int FImageBorderWidth = 1;
  QPointer<QLabel> FFileNameLabel;
  SPuOptions FPopupOptions = AllPuOptions;
  QMenu *FPopupMenu;
  QFrame *FInnerPanel;
  TImage *FImage;
  QString FFileName;
};
