/*
 * Converts DOS library files into the keys and data records of a library, either as a whole or one
 * record at a time. The DOS type code selects a record form class from a table, and that form does
 * the conversion. HandOver gives a form the tables, the known key names and the next key id, and
 * the updated names and id are taken back afterwards so that the next conversion continues from
 * them. DoImport needs an opened DOS library and open target tables, and it applies its cached
 * changes only when the whole walk has succeeded.
 */
#include "libraryforms/records/ConvertDosLibrary.h"

#include "foundation/LibDBTables.h"
#include "foundation/MessageBoxes.h"
#include "foundation/Utils.h"
#include "library/core/DosLibRecords.h"
#include "libraryforms/records/DosTransformerRecords.h"
#include "libraryforms/records/LibraryAVRsAndGovernors.h"
#include "libraryforms/records/LibraryGenerators.h"
#include "libraryforms/records/LibraryLine.h"
#include "libraryforms/records/LibraryMotors.h"
#include "libraryforms/records/LibraryProtectionDevices.h"
#include "libraryforms/records/LibraryShunts.h"
#include "libraryforms/records/LibraryTapChangers.h"
#include "libraryforms/records/LibraryTransformerForm.h"
#include "platform/base/CodePage.h"
#include "platform/base/Exception.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"

#include <QCoreApplication>

#include <algorithm>

namespace {

// Binds constructor arguments at compile time, so that each table entry has the same plain
// function type. Make<TLibraryTransformerForm, 2>, for example, builds TLibraryTransformerForm(2,
// owner).
template <class TForm, auto... Args> std::unique_ptr<TLibraryForm> Make(QWidget *owner) {
  return std::make_unique<TForm>(Args..., owner);
}

// The form class that converts the keys and element records of each DOS type code.
struct TConversionClass {
  // A code should stand in one entry only, because the search stops at the first match.
  std::initializer_list<int> TypeCodes;
  std::unique_ptr<TLibraryForm> (*Create)(QWidget *owner);
};
// The position of an entry serves as its class number in ConversionClass and RecordForm.
const TConversionClass ConversionClasses[] = {
    {{0, 1, 6, 10, 14, 15, 16, 17}, &Make<TLibraryForm>},
    {{2, 3}, &Make<TLibraryLineForm>},
    {{4}, &Make<TLibraryTransformerForm, 2>},
    {{5}, &Make<TLibraryTapChangerForm>},
    {{7}, &Make<TLibraryMotorForm, 1>},
    {{8}, &Make<TLibraryGeneratorForm, 2>},
    {{9}, &Make<TLibraryShuntForm>},
    {{11}, &Make<TLibraryProtectionForm>},
    {{12, 13}, &Make<TLibraryAVRForm>},
};

// The kinds the conversion of a DOS library walks, in order.
constexpr int ConvertedTypeCodes[] = {2, 3, 4, 7, 8, 9, 11, 12, 13};
// The kinds whose keys the progress counts.
constexpr int FirstCountedTypeCode = 2;
constexpr int LastCountedTypeCode = 13;

// Returns the index into the table, for example 1 for type codes 2 and 3. A code found in no entry
// throws, which the import methods catch and report.
int ConversionClass(int typeCode) {
  for (std::size_t n = 0; n < std::size(ConversionClasses); ++n)
    if (std::find(ConversionClasses[n].TypeCodes.begin(), ConversionClasses[n].TypeCodes.end(), typeCode) !=
        ConversionClasses[n].TypeCodes.end())
      return int(n);
  throw EDosLibRecord(QStringLiteral("No library record form converts keys of type code %1.").arg(typeCode));
}

QString TypeCodeText(const char *what, int typeCode) { return QString::fromLatin1(what) + QString::number(typeCode); }

// The file of the DOS library's folder whose name is the prefix and the ending, in any case.
QString DosLibraryFile(const QString &folder, const QString &name) {
  const QString path = DosFileInAnyCase(folder, name);
  if (path.isEmpty())
    throw EDosLibRecord(QStringLiteral("%1 was not found in %2.").arg(name, folder));
  return path;
}

} // namespace

TLibraryImport::TLibraryImport(QWidget *owner) : TLibraryForm(owner) { setObjectName(QStringLiteral("LibraryImport")); }

TLibraryImport::~TLibraryImport() = default;

// Each control character becomes one space, so the length of the text is kept. LoadKey and
// LoadKeyList both apply this, which lets a listed name be found again.
void TLibraryImport::MakeDosTextPrintable(QString &text) {
  for (QChar &c : text)
    if (c.unicode() < 32)
      c = QLatin1Char(' ');
}

// Opens both files or neither. For a DosLibName of "ABC" they are ABCLIB.INX and ABCLIB.DTA.
bool TLibraryImport::OpenDosLibrary() {
  try {
    FIndex =
        std::make_unique<TDosLibIndex>(ReadDosFile(DosLibraryFile(DosFolder, DosLibName + QStringLiteral("LIB.INX"))));
    const QString dataPath = DosLibraryFile(DosFolder, DosLibName + QStringLiteral("LIB.DTA"));
    FData = std::make_unique<TDosLibFile>(ReadDosFile(dataPath), dataPath);
    return true;
  } catch (const std::exception &e) {
    // The index may already be loaded when the data file fails, so both are dropped.
    CloseDosLibrary();
    ShowAdviseIssueError(QStringLiteral("TLibraryImport.OpenDosLibrary"),
                         QStringLiteral("Error opening DOS library files"), MessageOf(e));
    return false;
  }
}

void TLibraryImport::CloseDosLibrary() {
  FIndex.reset();
  FData.reset();
}

void TLibraryImport::LoadKeyNames() {
  // Rebuilt from the key table, so names left from an earlier run don't remain.
  KeyNameList.clear();
  TTable &keys = LibTables->KeyTable();
  for (keys.First(); !keys.Eof(); keys.Next())
    KeyNameList << keys.FieldByName(QStringLiteral("KEYNAME")).AsString();
  KeyNameList.sort(Qt::CaseInsensitive);
}

bool TLibraryImport::LoadKey(int typeCode, const QString &keyName, int &recordNumber, TDosBytes &record) {
  try {
    // The stored name is decoded and made printable before it is compared, so keyName must be in
    // that form too. The comparison is case-sensitive.
    const std::optional<int> found = FIndex->FindKey(typeCode, [&keyName](const QByteArray &name) {
      QString text = FromWindows1252(name);
      MakeDosTextPrintable(text);
      return text == keyName;
    });
    if (!found)
      return false;
    // The record is read before recordNumber is set, so a failed read leaves both outputs
    // unchanged. A key that isn't found returns false without a message.
    record = FData->Record(*found);
    recordNumber = *found;
    return true;
  } catch (const std::exception &e) {
    ShowAdviseIssueError(QStringLiteral("TLibraryImport.LoadKey"),
                         TypeCodeText("Error loading library keys for typecode ", typeCode), MessageOf(e));
    return false;
  }
}

int TLibraryImport::LoadKeyList(int typeCode) {
  FKeyList.clear();
  try {
    for (const TDosIndexEntry &entry : FIndex->Entries(typeCode)) {
      // Index entries count data records from 1. Entries pointing outside the data file are passed
      // over: with 200 records, 0 and 201 are skipped.
      if (entry.DataRecord < 1 || entry.DataRecord > FData->RecordCount())
        continue;
      TDosKeyDescriptor key;
      key.Name = FromWindows1252(entry.Name);
      MakeDosTextPrintable(key.Name);
      key.TypeCode = typeCode;
      // Holds the record number counted from 0, as FData->Record expects it in ImportKey; entry 1
      // becomes 0 and entry 200 becomes 199.
      key.Extra = entry.DataRecord - 1;
      FKeyList.push_back(key);
    }
    return int(FKeyList.size());
  } catch (const std::exception &e) {
    // Drops the entries gathered before the error, so a partial list is never handed on.
    FKeyList.clear();
    ShowAdviseIssueError(QStringLiteral("TLibraryImport.LoadKeyList"),
                         TypeCodeText("Error loading library keys for typecode ", typeCode), MessageOf(e));
    return 0;
  }
}

// Must run before each conversion, also on a form that is reused, because names and next id change
// from key to key.
void TLibraryImport::HandOver(TLibraryForm &form, const QString &description) {
  form.SetLibrary(LibTables.get());
  form.KeyNames = KeyNameList;
  form.NewKeyId = FNextKeyId;
  form.DosDescription = description;
}

bool TLibraryImport::TakeBack(TLibraryForm &form, bool converted, TKeyResults results) {
  // Names and next id are taken back even if the conversion returned false. The key results are
  // filled only on success.
  KeyNameList = form.KeyNames;
  FNextKeyId = form.NewKeyId;
  if (converted) {
    results.KeyCode = form.LibCode;
    results.KeyShortName = form.KeyName;
    results.SecondKeyCode = form.SecondKeyCode;
    results.SecondKeyShortName = form.SecondKeyShortName;
  }
  return converted;
}

// Keeps the last form and reuses it while the class stays the same, which spares building a form
// for each key. The returned reference is valid until a type code of another class is asked for.
TLibraryForm &TLibraryImport::RecordForm(int typeCode) {
  const int kind = ConversionClass(typeCode);
  if (!FRecordForm || FRecordFormClass != kind) {
    // Destroys the old form before the new one is built, so that two never exist side by side.
    FRecordForm.reset();
    FRecordForm = ConversionClasses[kind].Create(this);
    FRecordFormClass = kind;
  }
  // Set on each call because one form class serves several codes; 12 and 13, for example, share
  // TLibraryAVRForm without a rebuild.
  FRecordForm->TypeCode = typeCode;
  return *FRecordForm;
}

bool TLibraryImport::ImportKey(const TDosKeyDescriptor &entry) {
  try {
    const TDosBytes record = FData->Record(entry.Extra);
    TLibraryForm &form = RecordForm(entry.TypeCode);
    HandOver(form, DosRecordDescription(record));
    const bool converted = form.ConvertDosLibRecord(entry, record, *FData, DosLibName);
    // Taken back whatever the outcome, but skipped if the conversion throws.
    KeyNameList = form.KeyNames;
    FNextKeyId = form.NewKeyId;
    return converted;
  } catch (const std::exception &e) {
    ShowAdviseIssueError(QStringLiteral("TLibraryImport.ImportKey"),
                         TypeCodeText("Error loading library key for typecode ", entry.TypeCode), MessageOf(e));
    return false;
  }
}

bool TLibraryImport::ImportSingleKey(const TDosKeyDescriptor &entry, const TDosBytes &record,
                                     QString &secondKeyShortName, QString &keyShortName, int32_t &secondKeyCode,
                                     int32_t &keyCode) {
  try {
    // This method can be called without a preceding OpenDosLibrary, and the conversion below
    // dereferences FData.
    if (!FData)
      throw EDosLibRecord(QStringLiteral("No DOS library is open."));
    // Uses a form of its own that lives for this call, leaving the cached form of the library walk
    // alone.
    std::unique_ptr<TLibraryForm> form = ConversionClasses[ConversionClass(entry.TypeCode)].Create(this);
    form->TypeCode = entry.TypeCode;
    HandOver(*form, DosRecordDescription(record));
    return TakeBack(*form, form->ConvertDosLibRecord(entry, record, *FData, DosLibName),
                    {secondKeyShortName, keyShortName, secondKeyCode, keyCode});
  } catch (const std::exception &e) {
    ShowAdviseIssueError(QStringLiteral("TLibraryImport.ImportSingleKey"),
                         TypeCodeText("Error loading library key for typecode ", entry.TypeCode), MessageOf(e));
    return false;
  }
}

bool TLibraryImport::ImportDosRec(const TDosBytes &record, int recordIndex, const TDosNetFile &file,
                                  QString &secondKeyShortName, QString &keyShortName, int32_t &secondKeyCode,
                                  int32_t &keyCode) {
  // Declared outside the try block so that the error message can name it; it is still 0 if reading
  // the code itself fails.
  int typeCode = 0;
  try {
    typeCode = record.Int16(DosElementTypeOffset);
    std::unique_ptr<TLibraryForm> form = ConversionClasses[ConversionClass(typeCode)].Create(this);
    form->TypeCode = typeCode;
    // The description passed for an element record is empty, unlike for a library key, where it is
    // taken from the record.
    HandOver(*form, QString());
    return TakeBack(*form, form->ConvertDosDataRecord(record, recordIndex, file),
                    {secondKeyShortName, keyShortName, secondKeyCode, keyCode});
  } catch (const std::exception &e) {
    ShowAdviseIssueError(QStringLiteral("TLibraryImport.ImportDosRec"),
                         TypeCodeText("Error adding library entry for typecode ", typeCode), MessageOf(e));
    return false;
  }
}

bool TLibraryImport::ImportGTDosRec(const TDosBytes &main, const TDosBytes &winding1, const TDosBytes &winding2,
                                    int32_t &keyCode, QString &keyShortName) {
  try {
    TLibraryTransformerForm form(2, this);
    HandOver(form, QString());
    // The conversion also reports a second key, which this method's caller has no place for, so it
    // ends in these locals.
    QString secondName;
    int32_t secondCode = 0;
    // A refusal is turned into an exception so that it reaches the same error message as other
    // failures.
    if (!TakeBack(form, form.ConvertDosGeneratorTransformer(main, winding1, winding2),
                  {secondName, keyShortName, secondCode, keyCode}))
      throw EDosLibRecord(QStringLiteral("The generator transformer was not converted."));
    return true;
  } catch (const std::exception &e) {
    ShowAdviseIssueError(QStringLiteral("TLibraryImport.ImportGTDosRec"),
                         QStringLiteral("Error adding library entry for generator transformer"), MessageOf(e));
    return false;
  }
}

// Converts the whole library or nothing: the first key that fails ends the walk and discards what
// was cached. True is returned only after the updates were applied.
bool TLibraryImport::DoImport() {
  TWaitCursor hourglass;
  int steps = 0;
  for (int typeCode = FirstCountedTypeCode; typeCode <= LastCountedTypeCode; ++typeCode)
    steps += FIndex->KeyCount(typeCode);
  if (Progress.Begin)
    Progress.Begin(QStringLiteral("Converting library ") + DosLibName, steps);
  TTable &keys = LibTables->KeyTable();
  TTable &data = LibTables->DataTable();
  // For both tables the row still being edited is abandoned first, then the cached updates are
  // dropped.
  const auto cancel = [&] {
    for (TTable *table : {&keys, &data}) {
      CancelPendingRow(*table);
      table->CancelUpdates();
    }
  };
  bool applied = false;
  try {
    // Loaded before the first key, because HandOver passes this list to each form.
    LoadKeyNames();
    LibTables->CacheMechanicalLoadKeys();
    bool failed = false;
    for (int typeCode : ConvertedTypeCodes) {
      LoadKeyList(typeCode);
      // The list is moved into a temporary that lives as long as the loop, so the loop doesn't
      // depend on FKeyList while the forms work.
      for (const TDosKeyDescriptor &entry : std::vector<TDosKeyDescriptor>(std::move(FKeyList))) {
        if (!ImportKey(entry)) {
          failed = true;
          break;
        }
        if (Progress.Step)
          Progress.Step();
      }
      // Gives the moved-from list a defined, empty state before the next kind.
      FKeyList.clear();
      if (failed)
        break;
    }
    if (failed)
      cancel();
    else {
      // Reached only when no key failed. If applying throws, the handler below cancels both tables
      // and the result stays false.
      LibTables->ApplyUpdates();
      applied = true;
    }
  } catch (const std::exception &e) {
    cancel();
    ShowAdviseIssueError(QStringLiteral("TLibraryImport.DoImport"), QStringLiteral("Error applying cached updates"),
                         MessageOf(e));
  }
  FKeyList.clear();
  KeyNameList.clear();
  // The cached form was given the table set by plain pointer, so it is released here, before the
  // caller frees the tables. Class -1 matches no table index and goes with having no form.
  FRecordForm.reset();
  FRecordFormClass = -1;
  // Runs after success and failure alike, so a progress display that was begun is also ended. Each
  // of the three callbacks may be left unset.
  if (Progress.End)
    Progress.End();
  return applied;
}

// Runs the conversion from choosing the files to closing them. Cancelling either selection ends it
// before anything has been opened.
void ShowConvertDosLibrary(const TConvertDosLibraryCalls &calls) {
  TLibraryImport import;
  if (!calls.SelectDosLibrary(import.DosFolder, import.DosLibName))
    return;
  // Handles pending events so that the closed selection dialog can vanish from the screen before
  // the next step.
  QCoreApplication::processEvents();
  if (!calls.SelectOrCreateLibrary(import.TargetName, import.TargetFolder))
    return;
  QCoreApplication::processEvents();
  import.Progress = calls.Progress;
  import.LibTables = std::make_unique<TLibDBTables>();
  import.SetLibrary(import.LibTables.get());
  // The target tables are opened only if the DOS files were, and the import runs only if both
  // succeeded. The closing steps after it run in each of these cases.
  if (import.OpenDosLibrary() &&
      import.LibTables->OpenLibraryTables(import.TargetName, import.TargetFolder, true, false, false, false))
    import.DoImport();
  import.CloseDosLibrary();
  import.LibTables.reset();
}
