#pragma once

#include "netdb/KavroZipper.h"

class QPlainTextEdit;
class QProgressBar;

// The zipper's progress in a progress bar and its report in a memo; either may be none.
TZipperView ZipperViewOf(QProgressBar *progressBar, QPlainTextEdit *memo);
