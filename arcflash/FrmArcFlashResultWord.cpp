// The results window's documents in Word: the report, the hazard labels and every label field.
#include "arcflash/FrmArcFlashResult.h"

#include "arcflash/ArcFlashFaultColl.h"
#include "arcflash/ArcFlashFilterOptions.h"
#include "arcflash/ArcFlashLabelBookmarkNames.h"
#include "arcflash/ArcFlashLabelData.h"
#include "arcflash/FrmArcFlashResultPrint.h"
#include "arcflash/common/ArcFlashCommonMessages.h"
#include "components/foundation/ColourConversions.h"
#include "foundation/ProgramSettings.h"
#include "foundation/Utils.h"
#include "office/MSWord.h"
#include "office/qvTableGrid.h"

#include <QDate>
#include <QLocale>
#include <QProgressBar>

namespace {

constexpr const char *LabelLayoutTemplate = "ArcFlashHazardLabels_Layout.dotx";
constexpr TColor AnsiWarningOrange = 30440; // red E8, green 76, blue 0

// The progress bar shown while a document is written, hidden however it ends.
class TShownBar {
public:
  TShownBar(QProgressBar *ABar, int AMaximum) : FBar(ABar) {
    if (!FBar)
      return;
    FBar->setRange(0, std::max(1, AMaximum));
    FBar->setValue(0);
    FBar->show();
  }
  ~TShownBar() {
    if (FBar)
      FBar->hide();
  }
  void Step() {
    if (FBar)
      FBar->setValue(FBar->value() + 1);
  }

private:
  QProgressBar *FBar;
};

int TemplateEdition(int AEdition) { return AEdition == 0 ? 3 : AEdition; }

// The place of the i-th label in the layout table: four labels to each pair of rows, down
// the left column and then down the right.
QPoint LabelCell(int AIndex) {
  const int pair = AIndex / 4, within = AIndex % 4;
  return {1 + within / 2, 2 * pair + 1 + within % 2}; // (column, row)
}

// The symbols and colours of a label's table for the location's category: format 0
// (European) and 1 (American); format 2 has none.
void AddLabelSymbols(TMSWordTable &ALabel, int AFormat, QChar ACategory, int AEdition, const QString &AFolder) {
  const bool prohibited = ACategory == QLatin1Char('X');
  if (AFormat == 1) {
    ALabel.InsertImage(1, 1, AFolder + (prohibited ? "Symbol_AnsiDanger.png" : "Symbol_AnsiWarning.png"));
    const TColor colour = prohibited ? clRed : AnsiWarningOrange;
    ALabel.SetCellColour(1, 1, colour);
    ALabel.SetCellColour(1, 2, colour);
    for (int col = 1; col <= ALabel.ColumnCount(); ++col)
      ALabel.SetCellFontColour(1, col, prohibited ? clWhite : clBlack);
  } else if (AFormat == 0) {
    if (prohibited) {
      if (AEdition >= 2)
        ALabel.SetCellColour(2, 1, clRed);
      else
        ALabel.InsertImage(2, 1, AFolder + "Symbol_EuroProhibited.png");
      ALabel.SetCellColour(2, 2, clRed);
    } else {
      ALabel.InsertImage(2, 1, AFolder + "Symbol_EuroMandatory.png");
      ALabel.SetCellColour(2, 2, clBlue);
    }
  }
}

} // namespace

TArcFlashLabelSource TFrm_ArcFlashResult::LabelSource() const {
  return {GetNetworkName(),
          GetDataStateName(),
          FStudyName,
          FUserShortName,
          ProgramSettings.FullName.Text().trimmed(),
          FStudyRunDate,
          QLocale().toString(QDate::currentDate(), QLocale::ShortFormat),
          GetLabelFormat()};
}

void TFrm_ArcFlashResult::FillLabelBookmarks(TMSWordDoc &ADocument, const TArcFlashFault &AFault) const {
  const TArcFlashLabelBookmarkNames_Main names(FFaults->Edition());
  const QStringList values = ArcFlashLabelValues(AFault, LabelSource());
  for (qsizetype i = 0; i < names.size(); ++i)
    ADocument.FillBookmark(names[i], values.value(i), false);
}

QString TFrm_ArcFlashResult::PublishReportInWord() {
  const TWaitCursor wait;
  TShownBar bar(PBar, FGrid ? FGrid->NumberOfRows() : 1);
  bar.Step();
  const int edition = FFaults->Edition();
  TMSWord::TakeHandedOverFiles();
  {
    TMSWord word;
    if (!word.OpenDoc(AddTrailingBackslash(TemplatesFolder()) +
                      GetArcFlashCommonMessage(7, TemplateEdition(edition))))
      return {};
    TMSWordDoc &document = word.ActiveDoc();
    QString key = QStringLiteral("\n");
    if (edition < 2)
      key += QStringLiteral("HRC   Hazard / Risk Category\n");
    const std::pair<const char *, QString> bookmarks[] = {{"CompanyName", QStringLiteral("Quarnel")},
                                                           {"StudyName", FStudyName},
                                                           {"ProductName", QStringLiteral("KAVRO")},
                                                           {"NetworkName", GetNetworkName()},
                                                           {"DataStateName", GetDataStateName()}};
    for (const auto &[bookmark, text] : bookmarks)
      document.FillBookmark(QLatin1String(bookmark), text, false);
    word.CloseHeaderFooterPane();
    for (size_t k = 0; k < FKeyFlags.size(); ++k)
      if (FKeyFlags[k])
        key += FKeyTexts[k] + QLatin1Char('\n');
    document.FillBookmark(QStringLiteral("SymbolsExplanation"), key, false);
    if (FGrid && document.Tables().Count() >= 1) {
      // The headings as the table heads its columns, the shown ones only.
      TMSWordTable &table = *document.Tables().Items(1);
      const int first = FGrid->Config().Title.Visible ? 1 : 0;
      int cell = 1;
      for (int col = 0; col < FGrid->ColCount() && cell <= table.ColumnCount(); ++col) {
        if (FGrid->Config().ColumnInfo(col).Width <= 0)
          continue;
        const bool spanned = !FGrid->HeaderCellInfo(col, first).IsDrawn;
        if (!spanned)
          table.SetCellValue(1, cell, FGrid->GetCellAsString(col, first));
        table.SetCellValue(2, cell, FGrid->GetCellAsString(col, first + 1));
        ++cell;
      }
      FGrid->WriteToWordTable(table);
    }
    if (document.Tables().Count() >= 2) {
      QList<int> exceeded;
      for (int k = 0; k < TArcFlashFilterOptions::FilterCount; ++k)
        if (FOptions && FOptions->Exceeded(k))
          exceeded << k;
      if (exceeded.isEmpty()) {
        document.Tables().Delete(2);
      } else {
        TMSWordTable &keyTable = *document.Tables().Items(2);
        if (exceeded.size() > 1)
          keyTable.InsertRowsBelow(3, int(exceeded.size()) - 1);
        keyTable.FormatTopBorder(3, 1, 4, clBlack);
        int row = 3;
        for (int k : exceeded) {
          keyTable.SetCellColour(row, 1, FOptions->Colour(k));
          keyTable.SetCellValue(row, 2, ArcFlashCriterionKeyText(*FOptions, k));
          ++row;
        }
      }
    }
    document.GoToStart();
    word.SetShowOnDestroy(true);
    word.SetVisible(true);
  }
  const QStringList written = TMSWord::TakeHandedOverFiles();
  return written.isEmpty() ? QString() : written.last();
}

QString TFrm_ArcFlashResult::PublishLabelsInWord(const TArcFlashFault *AFault, int APosition) {
  const TWaitCursor wait;
  QList<const TArcFlashFault *> faults;
  if (AFault)
    faults << AFault;
  else
    for (int i = 0; i < FFaults->Count(); ++i)
      faults << &FFaults->GetItem(i);
  TShownBar bar(PBar, int(faults.size()) + 1);
  const QString folder = AddTrailingBackslash(TemplatesFolder());
  const int format = GetLabelFormat();
  const int edition = FFaults->Edition();
  TMSWord::TakeHandedOverFiles();
  {
    TMSWord word;
    word.SetScreenUpdating(false);
    bar.Step();
    // The source label, as the format shows it, opened first; the layout page then.
    if (!word.OpenDoc(GetLabelTemplate()))
      return {};
    // The source label is closed without saving however the command ends.
    struct TSourceClosed {
      TMSWord &Word;
      TWordDocument *Source;
      ~TSourceClosed() { Word.CloseDocument(Source); }
    } sourceClosed{word, word.ActiveDoc().Document()};
    if (word.ActiveDoc().Tables().Count() < 1)
      return {};
    TMSWordTable &source = *word.ActiveDoc().Tables().Items(1);
    if (format == 0) {
      source.InsertImage(1, 1, folder + "Symbol_EuroWarningElectricity.png");
      for (int col = 1; col <= source.ColumnCount(); ++col) {
        source.SetCellFontColour(1, col, clBlack);
        source.SetCellFontColour(2, col, clWhite);
      }
      source.SetCellColour(1, 1, clYellow);
      source.SetCellColour(1, 2, clYellow);
      source.SetCellColour(2, 1, clWhite);
    } else if (format == 1) {
      source.SetCellColour(2, 1, clWhite);
    }
    source.Copy();
    if (!word.OpenDoc(folder + QLatin1String(LabelLayoutTemplate)))
      return {};
    TMSWordDoc &layout = word.ActiveDoc();
    if (layout.Tables().Count() >= 1) {
      TMSWordTable &page = *layout.Tables().Items(1);
      const int added = AFault ? 0 : 2 * ((int(faults.size()) + 3) / 4) - 2;
      if (added > 0)
        page.InsertRowsBelow(page.RowCount(), added);
      QList<QPoint> pasted;
      for (int i = 0; i < faults.size(); ++i) {
        const QPoint cell = LabelCell(AFault ? APosition : i);
        page.SelectCell(cell.y(), cell.x());
        layout.Paste();
        // The pasted label follows the page's table and the labels of the cells before its
        // own in reading order: its symbols, then its fields, filled before the next paste
        // so that each bookmark name stays unique.
        int before = 1;
        for (const QPoint &p : pasted)
          before += p.y() < cell.y() || (p.y() == cell.y() && p.x() < cell.x()) ? 1 : 0;
        pasted << cell;
        TMSWordTable &label = *layout.Tables().Add(&word, before + 1);
        AddLabelSymbols(label, format, faults[i]->Category(), edition, folder);
        bar.Step();
        FillLabelBookmarks(layout, *faults[i]);
      }
    }
    layout.GoToStart();
    word.SetShowOnDestroy(true);
    word.SetVisible(true);
  }
  const QStringList written = TMSWord::TakeHandedOverFiles();
  return written.isEmpty() ? QString() : written.last();
}

QString TFrm_ArcFlashResult::PublishAllLabelFields(const TArcFlashFault &AFault) {
  TMSWord::TakeHandedOverFiles();
  {
    TMSWord word;
    if (!word.OpenDoc(AddTrailingBackslash(TemplatesFolder()) +
                      GetArcFlashCommonMessage(8, TemplateEdition(FFaults->Edition()))))
      return {};
    FillLabelBookmarks(word.ActiveDoc(), AFault);
    word.ActiveDoc().GoToStart();
    word.SetShowOnDestroy(true);
    word.SetVisible(true);
  }
  const QStringList written = TMSWord::TakeHandedOverFiles();
  return written.isEmpty() ? QString() : written.last();
}
