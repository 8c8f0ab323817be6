#pragma once

#include "arcflash/ArcFlashFilterOptions.h"

#include <QDialog>

#include <array>
#include <memory>

class QGridLayout;
class QLabel;
class QPushButton;
class TFormStatePersist;
class TFrm_ArcFlashResult;
class TqvFloatEdit;
class TqvIntegerEdit;
class TqvNumericEdit;
class TzrSelectColourPanel;

// The highlighting criteria of the arc-flash results window: a threshold and a colour for
// each of the eight criteria, worked on a copy of the window's options and handed back on
// Apply or OK. The colours are the user's, kept in the form state file for every study; the
// thresholds travel with the study.
class TFrm_ArcFlashResultFilterOptions : public QDialog {
  Q_OBJECT
public:
  // AOwner must be the results window (Exception otherwise).
  explicit TFrm_ArcFlashResultFilterOptions(QWidget *AOwner);
  ~TFrm_ArcFlashResultFilterOptions() override;

  // Takes the values shown into the options, keeps the colours for the user and hands the
  // options to the results window, which refills its table and stores them with the study.
  void Apply();
  // Shows the shipped thresholds and colours; nothing reaches the window or the stored
  // colours until Apply or OK.
  void Defaults();
  void But_OKClick();

  const TArcFlashFilterOptions &Options() const { return FOptions; }
  bool DefaultsInUse() const { return FDefaultsInUse; }

  std::array<TzrSelectColourPanel *, TArcFlashFilterOptions::FilterCount> Pan{};
  std::array<QLabel *, TArcFlashFilterOptions::FilterCount> Lab{};
  std::array<TqvNumericEdit *, TArcFlashFilterOptions::FilterCount> Ed{};
  QPushButton *But_OK = nullptr;
  QPushButton *But_Cancel = nullptr;
  QPushButton *But_Apply = nullptr;
  QPushButton *But_Defaults = nullptr;

private:
  void BuildRows(bool AImperial);
  void ShowOptions();
  void Changed();
  void RestoreColours();
  void SaveColours();

  TFrm_ArcFlashResult &FOwner;
  TArcFlashFilterOptions FOptions;
  bool FDefaultsInUse = true;
  QGridLayout *FRows = nullptr;
  std::array<QString, TArcFlashFilterOptions::FilterCount> FShownTexts;
};

// Hands the options to the results window: its table is refilled by them and they are kept
// with the study.
void ApplyArcFlashHighlightingOptions(TFrm_ArcFlashResult &AWindow, const TArcFlashFilterOptions &AOptions);
// The highlighting form over the window, modal.
void ShowArcFlashHighlightingOptions(TFrm_ArcFlashResult &AWindow);
