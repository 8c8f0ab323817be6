#pragma once

#include <cstdint>

// Drawing colours the diagram and the element handlers share (Windows colour values, red
// in the low byte).

// The colour a new element's header record takes.
int32_t ElementColour();
void SetElementColour(int32_t colour);
// The colour of the diagram's frame; printing sets it white for the time of the print.
int32_t FrameColour();
void SetFrameColour(int32_t colour);

// Element colour black, frame colour white: the start-up values.
void ResetDiagramColours();

// The pen for drawing a protection link by exclusive-or: the link colour setting
// exclusive-or the diagram background, so the link shows in its own colour and drawing
// it twice removes it.
int32_t GetProtLinkXorColour();
// The same for given colours.
int32_t ProtLinkXorColour(int32_t linkColour, int32_t background);
