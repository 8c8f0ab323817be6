#pragma once

#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>

class TNetDiagWin;
class TTable;

// Turns the element rows of one stored study (or the element data of a state) into labels of a
// diagram window: it walks the table it is given, already ranged on the shown study, and calls
// SetElementResults once per element.
class TResultsLoader {
public:
  virtual ~TResultsLoader() = default;
  virtual void LoadResults(TTable &rows) = 0;
  // The summary box's lines and title from the study's summary row; a study without summary
  // lines leaves them empty and shows no box.
  virtual void LoadSummary(TTable & /*summaryRow*/, QStringList & /*labels*/, QStringList & /*values*/,
                           QString & /*title*/) {}
};

using TResultsLoaderMaker = std::function<std::unique_ptr<TResultsLoader>(TNetDiagWin &window)>;

// The studies register their loaders by study type as they are linked in (the element-data
// loader, every element's data rather than results, under study type 0); a maker given for a
// type already held replaces it, an empty maker removes it.
void RegisterResultsLoader(int studyType, TResultsLoaderMaker maker);
// nullptr for a study type without a loader.
std::unique_ptr<TResultsLoader> CreateResultsLoader(int studyType, TNetDiagWin &window);

// packedFlags: the highlight flags in the low byte, the label number less one (0 to 2) in the
// second byte, the label's style in the third. lines may be absent (the flags alone change).
void SetElementResults(TNetDiagWin &window, int32_t typeCode, int32_t seqNo, const QStringList *lines,
                       int32_t packedFlags);
constexpr int32_t PackResultFlags(int highlightFlags, int label, int style) {
  return (highlightFlags & 0xFF) | ((label - 1) & 0xFF) << 8 | (style & 0xFF) << 16;
}
