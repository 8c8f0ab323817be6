#pragma once

// Registers the result windows of the harmonic impedance study with the diagram windows: the
// graph window of a single point study, the survey report of a survey, and the drawing of
// each one's graph for printing and copying.
void InstallImpedanceResultForms();
