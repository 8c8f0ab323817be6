#pragma once

#include "libraryforms/records/LibraryForm.h"

#include <functional>
#include <memory>
#include <vector>

class TDosLibIndex;
class TDosNetFile;

// The conversion of an old DOS library into a library: the owner of the open DOS library files
// and of the target library, which walks the DOS index kind by kind and hands each key to the
// record form of its type code to convert. Everything converted is applied in one transaction
// at the end, or none of it. The same object serves the conversion of old DOS networks, which
// opens a DOS library through it, finds keys by name and converts single keys, element records
// and generator transformers. It is never shown.
//
// A key of the DOS index is a TDosKeyDescriptor: its printable 4-character name, its type code
// and, in Extra, the number (from 0) of its first record in the data file.
class TLibraryImport : public TLibraryForm {
  Q_OBJECT
public:
  explicit TLibraryImport(QWidget *owner = nullptr);
  ~TLibraryImport() override;

  // The DOS library: its folder and three-character prefix.
  QString DosFolder;
  QString DosLibName;
  // The target library.
  QString TargetName;
  QString TargetFolder;
  std::unique_ptr<TLibDBTables> LibTables;
  QStringList KeyNameList;
  // The status-bar progress of the conversion.
  struct TProgress {
    std::function<void(const QString &text, int steps)> Begin;
    std::function<void()> Step;
    std::function<void()> End;
  } Progress;

  // Reads the index ("<prefix>LIB.INX") and data ("<prefix>LIB.DTA") files of the DOS library,
  // found in any letter case, read-only; false, having said why, when they cannot be.
  bool OpenDosLibrary();
  void CloseDosLibrary();
  bool DosLibraryOpen() const { return FData != nullptr; }
  const TDosLibFile &DataFile() const { return *FData; }

  // The names of the target library's keys, which new keys' names are kept apart from.
  void LoadKeyNames();
  // The key of the type code whose printable name is the name (letter case counts): its first
  // record and that record's number (from 0).
  bool LoadKey(int typeCode, const QString &keyName, int &recordNumber, TDosBytes &record);
  // One key of the DOS library converted by the form of its type code: the key written or
  // found, and the mechanical-load key a machine brought with it (0 and empty: none).
  bool ImportSingleKey(const TDosKeyDescriptor &entry, const TDosBytes &record, QString &secondKeyShortName,
                       QString &keyShortName, int32_t &secondKeyCode, int32_t &keyCode);
  // A DOS network's element record (its type code at byte 6) converted into a key; the
  // record's number and the network's data file are passed on to the form.
  bool ImportDosRec(const TDosBytes &record, int recordIndex, const TDosNetFile &file, QString &secondKeyShortName,
                    QString &keyShortName, int32_t &secondKeyCode, int32_t &keyCode);
  // A generator transformer of a DOS network (its main record and its two windings' records)
  // converted into a transformer key.
  bool ImportGTDosRec(const TDosBytes &main, const TDosBytes &winding1, const TDosBytes &winding2, int32_t &keyCode,
                      QString &keyShortName);
  // Every character below 32 becomes a blank.
  static void MakeDosTextPrintable(QString &text);

  // The usable keys of the type code, in index order (a key whose first record lies beyond the
  // data file is left out); their number, 0 when the index cannot be read.
  int LoadKeyList(int typeCode);
  const std::vector<TDosKeyDescriptor> &KeyList() const { return FKeyList; }
  // Converts the DOS library into the target library: true when every key was converted and
  // the whole was applied.
  bool DoImport();

private:
  bool ImportKey(const TDosKeyDescriptor &entry);
  // The form of the type code's conversion class, made for the target library; the current
  // one is kept while the class stays the same.
  TLibraryForm &RecordForm(int typeCode);
  // The import's state handed to a converting form, and taken back with the form's results
  // when it converted.
  struct TKeyResults {
    QString &SecondKeyShortName;
    QString &KeyShortName;
    int32_t &SecondKeyCode;
    int32_t &KeyCode;
  };
  void HandOver(TLibraryForm &form, const QString &description);
  bool TakeBack(TLibraryForm &form, bool converted, TKeyResults results);

  std::unique_ptr<TDosLibIndex> FIndex;
  std::unique_ptr<TDosLibFile> FData;
  std::vector<TDosKeyDescriptor> FKeyList;
  std::unique_ptr<TLibraryForm> FRecordForm;
  int FRecordFormClass = -1;
  int FNextKeyId = 0;
};

// The conversion command: the DOS library and the target library are chosen, the target
// opened with cached updates, and the DOS library converted into it.
struct TConvertDosLibraryCalls {
  std::function<bool(QString &folder, QString &dosLibName)> SelectDosLibrary;
  std::function<bool(QString &name, QString &folder)> SelectOrCreateLibrary;
  TLibraryImport::TProgress Progress;
};
void ShowConvertDosLibrary(const TConvertDosLibraryCalls &calls);
