/*
 * Keeps the element and frame colours as plain values shared by the whole program, and works out
 * the protection link pen from the current settings at each call.
 */
#include "library/shared/DiagramPenColours.h"

#include "foundation/ProgramSettings.h"

namespace {

constexpr int32_t DiagramBlack = 0;
constexpr int32_t DiagramWhite = 0xFFFFFF;

int32_t DiagramElementColour = DiagramBlack;
int32_t DiagramFrameColour = DiagramWhite;

} // namespace

int32_t ElementColour() { return DiagramElementColour; }
void SetElementColour(int32_t colour) { DiagramElementColour = colour; }
int32_t FrameColour() { return DiagramFrameColour; }
void SetFrameColour(int32_t colour) { DiagramFrameColour = colour; }

void ResetDiagramColours() {
  DiagramElementColour = DiagramBlack;
  DiagramFrameColour = DiagramWhite;
}

// Link 0x0000FF on background 0xFFFFFF gives pen 0xFFFF00, which turns the background into
// 0x0000FF.
int32_t ProtLinkXorColour(int32_t linkColour, int32_t background) { return linkColour ^ background; }

int32_t GetProtLinkXorColour() {
  return ProtLinkXorColour(ProgramSettings.ProtLinkColour, ProgramSettings.WindowColour);
}
