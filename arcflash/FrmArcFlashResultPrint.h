#pragma once

#include "studies/reports/Frm_ColumnReportPrint.h"

#include <array>

class TArcFlashFilterOptions;
class TFrm_ArcFlashResult;
class TqvTableGrid;

// The text of a highlighting criterion in the printed and published keys: its name with its
// threshold in the options' display units.
QString ArcFlashCriterionKeyText(const TArcFlashFilterOptions &AOptions, int ACriterion);

// Where the printed results break their pages: 22 rows a page; the key (its title band and one
// band per exceeded criterion) starts a new page when it does not fit the space left under the
// last page's rows and notes; a page that begins after the last row has the short header.
struct TArcFlashPrintPages {
  static constexpr int RowsPerPage = 22;
  static constexpr double KeySpace = 445, DetailHeight = 20, NoteHeight = 19, KeyTitleHeight = 32,
                          CriterionHeight = 20, HeaderHeight = 193, ShortHeaderHeight = 114;
  static bool KeyOnNewPage(int ARows, int ANotes, int ACriteria);
  static bool ShortHeaderAfterRows(int ARows, bool AKeyOnNewPage);
};

// The printed results table of an arc-flash study of the first edition, landscape: a row per
// location in the table's colours (bold on a printer without colour), the notes of the markers
// met and the key of the exceeded highlighting criteria.
class TFrm_ArcFlashResultPrint : public TFrm_ColumnReportPrint {
  Q_OBJECT
public:
  enum TNote { nHRC, nFNC, nSeveralDevices, nCurrentLimiting, nTimeCapped, NoteCount };
  static constexpr int CriterionCount = 8;

  TFrm_ArcFlashResultPrint();
  ~TFrm_ArcFlashResultPrint() override;

  // The window's table, title, study texts and highlighting options, for a printer with or
  // without colour.
  void LoadWindow(TFrm_ArcFlashResult &AWindow, bool AColour);
  void FillRecord() override;
  void ResetRecords() override;

  bool Colour() const { return FColour; }
  TQRBand *NoteBand(TNote ANote) const { return FNotes[size_t(ANote)]; }
  TQRBand *KeyBand() const { return FKeyBand; }
  TQRLabel *KeyTitle() const { return FKeyTitle; }
  TQRBand *CriterionBand(int ACriterion) const { return FCriteria[size_t(ACriterion)]; }
  TQRLabel *CriterionLabel(int ACriterion) const { return FCriterionLabels[size_t(ACriterion)]; }
  TQRShape *CriterionSwatch(int ACriterion) const { return FSwatches[size_t(ACriterion)]; }
  int EnabledCriteria() const;
  int EnabledNotes() const;

protected:
  explicit TFrm_ArcFlashResultPrint(bool ALaterEdition);

private:
  void BuildNotesAndKey();
  void SetHeadingsVisible(bool AVisible);
  void PlaceHeadings(TqvTableGrid *AGrid);
  // Whether the edition's report has the criterion's key band (not the category's or the
  // prohibited approach's in the later editions).
  bool HasCriterion(int ACriterion) const;

  bool FLater;
  bool FColour = true;
  bool FRowsDone = false;
  bool FKeyOnNewPage = false;
  const TArcFlashFilterOptions *FOptions = nullptr;
  std::array<TQRBand *, NoteCount> FNotes{};
  std::array<TQRLabel *, NoteCount> FNoteTexts{};
  TQRBand *FKeyBand = nullptr;
  TQRLabel *FKeyTitle = nullptr;
  std::array<TQRBand *, CriterionCount> FCriteria{};
  std::array<TQRLabel *, CriterionCount> FCriterionLabels{};
  std::array<TQRShape *, CriterionCount> FSwatches{};
  std::vector<TQRLabel *> FGroups;
};

// The later editions' report: no category and no prohibited approach.
class TFrm_ArcFlashResultPrint_2015 : public TFrm_ArcFlashResultPrint {
  Q_OBJECT
public:
  TFrm_ArcFlashResultPrint_2015() : TFrm_ArcFlashResultPrint(true) {}
};

// The report of the window's study's edition, loaded and previewed or printed.
void PrintArcFlashResults(TFrm_ArcFlashResult &AWindow, bool APreview);
