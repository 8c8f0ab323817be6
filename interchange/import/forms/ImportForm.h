#pragma once

#include "interchange/import/forms/ImportConvertForm.h"

#include <QLocale>

#include <functional>

// Keeps the program's list separator and default locale (whose decimal point the reading of
// reals follows) while an import window may change them, and puts both back when it goes,
// after an exception too.
class TImportSeparatorsScope {
public:
  TImportSeparatorsScope();
  ~TImportSeparatorsScope();
  TImportSeparatorsScope(const TImportSeparatorsScope &) = delete;
  TImportSeparatorsScope &operator=(const TImportSeparatorsScope &) = delete;
  QChar ListSeparator() const { return FListSeparator; }
  QChar DecimalSeparator() const { return FDecimalSeparator; }

private:
  QChar FListSeparator;
  QChar FDecimalSeparator;
  QLocale FLocale;
};
// Makes the default locale's decimal point the character ('.' or ','), keeping the locale when
// its point is that one already.
void SetDecimalSeparator(QChar ASeparator);

// The import window with a destination library and the settings of the import file.
class TFrm_Import : public TFrm_ImportConvert {
public:
  explicit TFrm_Import(QWidget *AParent = nullptr, const QString &AName = QStringLiteral("Frm_Import"));
  ~TFrm_Import() override;

  void But_SelectionClick();
  void But_SettingsClick();
  // True when both tables of the library and their folder may be written and no other
  // program has either table open for writing.
  static bool CheckLibraryWritable(const QString &ALibName, const QString &AFolder);

  // Lets the user choose or create a library: true with its name and folder.
  static std::function<bool(QString &name, QString &folder)> &SelectOrCreateLibrary();

  const QString &LibName() const { return FLibName; }
  const QString &LibFolder() const { return FLibFolder; }
  QPushButton *But_Settings() const { return FBut_Settings; }

protected:
  QPushButton *FBut_Settings;
  QString FLibName;
  QString FLibFolder;

private:
  TImportSeparatorsScope FSeparators;
};
