#pragma once

#include "blox/model/ValueEditor.h"

#include <QString>

#include <memory>

class TDiagram;

// The edit box a block keeps its label in. In a diagram window it is the window's borderless
// edit box; without a window (reading, writing and checking models headless) a plain holder
// of the text.
class TBlockLabelEditor {
public:
  // The box's size in diagram units at scale 1.
  static constexpr int BaseWidth = 110;
  static constexpr int BaseHeight = 14;

  virtual ~TBlockLabelEditor() = default;
  virtual QString Text() const = 0;
  virtual void SetText(const QString &AText) = 0;
  virtual bool Enabled() const = 0;
  virtual void SetEnabled(bool AEnabled) = 0;
  virtual void SetVisible(bool AVisible) = 0;
  virtual void SetFocus() = 0;
  virtual void SelectAll() = 0;
  // Puts the box for a block whose top-left corner lies at (X, Y) from the diagram point
  // shown at the window's corner, at zoom AScale.
  virtual void Place(int X, int Y, double AScale) = 0;
  virtual int Width() const { return BaseWidth; }
  virtual int Height() const { return BaseHeight; }
};

// The editor of a block without a window.
class TLabelTextHolder : public TBlockLabelEditor {
public:
  QString Text() const override { return FText; }
  void SetText(const QString &AText) override { FText = AText; }
  bool Enabled() const override { return FEnabled; }
  void SetEnabled(bool AEnabled) override { FEnabled = AEnabled; }
  void SetVisible(bool AVisible) override { FVisible = AVisible; }
  bool Visible() const { return FVisible; }
  void SetFocus() override {}
  void SelectAll() override {}
  void Place(int X, int Y, double AScale) override {}

private:
  QString FText;
  bool FEnabled = false;
  bool FVisible = false;
};

// What the diagram model asks of the window it belongs to. Without one the model works
// headless: labels live in text holders and nothing is shown.
class TDiagramWindowLink {
public:
  virtual ~TDiagramWindowLink() = default;
  virtual std::unique_ptr<TBlockLabelEditor> CreateLabelEditor() = 0;
  // A parameter box on the window (alignment, tab index and offset as CreateValueEditor takes
  // them); null leaves the block a text holder.
  virtual std::unique_ptr<TBlockValueEditor> CreateValueEditor(uint8_t AAlignment, int ATabIndex, int AOffsetX,
                                                               int AOffsetY) {
    return nullptr;
  }
  // A text box on the window, placed as a parameter box; null leaves the block a text holder.
  virtual std::unique_ptr<TBlockValueEditor> CreateTextEditor(uint8_t AAlignment, int ATabIndex, int AOffsetX,
                                                              int AOffsetY) {
    return nullptr;
  }
  // The vertical pixels per inch of the window's canvas.
  virtual int PixelsPerInch() const = 0;
  // A model has been read into the diagram: the window takes its caption and extent and
  // shows it.
  virtual void ModelRead(TDiagram &ADiagram) {}
};

// The window's editor, or a text holder without a window.
std::unique_ptr<TBlockLabelEditor> CreateLabelEditor(TDiagramWindowLink *AWindow);
