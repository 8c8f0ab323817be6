#pragma once

#include "interchange/import/forms/ImportForm.h"

class TLibImpKey;
class TMainAppWin;
enum class TReplaceExistingAnswer;
enum class TReplaceNewAnswer;

// "Import Library": fills a library from a library import file, all or nothing.
class TFrm_LibImportCsv : public TFrm_Import {
public:
  explicit TFrm_LibImportCsv(QWidget *AParent = nullptr);
  void But_OKClick() override;
};

void ShowLibImportCsv();

// The questions about a key that differs from the library's, each a dialog with the key's
// differences.
TReplaceExistingAnswer ShowReplaceExistingKey(const TLibImpKey &AKey);
TReplaceNewAnswer ShowReplaceNewKey(const TLibImpKey &AKey);

// The Library menu's import command, its library chooser and Notara, and the two questions.
void InstallLibraryImport(TMainAppWin &AMain);
