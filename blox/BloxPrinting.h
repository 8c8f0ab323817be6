#pragma once

class TfrmMainForm;
class TqvPageSetup;

// The main window's printing, picture and about commands, on its current diagram.

// The program's page setup, kept by the main window for as long as it lives.
TqvPageSetup &ProgramPageSetup(TfrmMainForm &AMain);
void PageSetupCommand(TfrmMainForm &AMain);
void PrintPreviewCommand(TfrmMainForm &AMain);
void PrintCommand(TfrmMainForm &AMain);
void CopyAsBitmapCommand(TfrmMainForm &AMain);
void AboutCommand(TfrmMainForm &AMain);
