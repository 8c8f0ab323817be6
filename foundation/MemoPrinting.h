#pragma once

class QPlainTextEdit;

// Prints the memo's lines on the printer the user picks, a new page when one is full.
void PrintMemoLines(QPlainTextEdit *memo);
