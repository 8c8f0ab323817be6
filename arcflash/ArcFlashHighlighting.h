#pragma once

#include <QString>

#include <array>

class TArcFlashFault;
class TArcFlashFilterOptions;

// The threshold that switches a highlighting criterion off.
inline constexpr float ArcFlashCriterionOff = -999999;

// A metric distance text (a boundary or approach distance as the table writes it) read as
// mm: the number before the first blank, 0 when there is none or it does not read, metres
// when the unit is "m" rather than "mm".
double ArcFlashDistanceTextMm(const QString &AText);

// Which of the eight criteria the fault exceeds; the later editions have no category and no
// prohibited approach, so criteria 3 and 7 are never exceeded there.
std::array<bool, 8> ArcFlashExceededCriteria(const TArcFlashFault &AFault, const TArcFlashFilterOptions &AOptions,
                                             int AEdition);

// The colours of the criteria as the user keeps them (the highlighting colours section of the
// form state file), the shipped colours where none is kept.
void RestoreArcFlashHighlightingColours(TArcFlashFilterOptions &AOptions);
// The shipped colour of a criterion (Windows colour value).
int ArcFlashDefaultHighlightingColour(int ACriterion);
