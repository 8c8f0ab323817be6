#pragma once

// Installs the entry points of the studies that are built, under the names the main window's
// Calculate menu starts them by.
void InstallStudyCommands();
