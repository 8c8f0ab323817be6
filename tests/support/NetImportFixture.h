#pragma once

#include "foundation/LibDBTables.h"
#include "foundation/ProgramSettings.h"
#include "interchange/import/LibImport.h"
#include "interchange/import/network/NetImport.h"
#include "library/core/LibraryTables.h"
#include "netdb/NetworkStateLoader.h"
#include "netdb/WorkingSet.h"
#include "office/foundation/DelimitedString.h"
#include "platform/tables/Database.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"
#include "tests/support/MainWindowFixture.h"
#include "tests/support/TableRows.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QVariant>

#include <map>
#include <memory>

// A master element of the tests' own kind: identifier, description, result label, a library
// key and circuits at 5 and 6, then its line points from NumSection at 7 (the symbol section in
// STYLE when it has one); it takes up to ten children by their parent names.
class TTestNetImpMaster : public TNetImpElm_1_1 {
public:
  TTestNetImpMaster(TNetImpContext &context, int seqNo, int fieldCount, int typeCode, int maxSections, bool symbol,
                    bool grid)
      : TNetImpElm_1_1(context, seqNo, fieldCount, typeCode), FGrid(grid) {
    LinePoints = std::make_unique<TNetImpLinePoints>(context, maxSections, symbol ? QStringLiteral("STYLE") : QString());
  }
  bool IsGridInfeed() const override { return FGrid; }
  void LoadChild(std::unique_ptr<TNetImpElm> &child) override { Children.Add(child, *this, LineNumber); }
  TNetImpElm *FindChild(int typeCode, const QString &identifier) override {
    TNetImpElm *child = Children.FindByID(identifier);
    return child && child->Typecode == typeCode ? child : nullptr;
  }
  bool ValidData() override {
    TNetImpElm_1_1::ValidData();
    Children.ValidData(*this);
    return !CheckError;
  }
  void WriteRecords(TTable &data, TTable &graphics, int netId, int stateId) override {
    Children.ChainChildren();
    ChildLink = Children.GetItem(0);
    TNetImpElm_1_1::WriteRecords(data, graphics, netId, stateId);
    Children.WriteRecords(data, graphics, netId, stateId);
  }
  TNetImpChildProt Children{QStringLiteral("protection device"), 10};

protected:
  void ReadFields(const TDelimitedString &line) override {
    TNetImpElm_1_1::ReadFields(line);
    LinePoints->Read(line, LineNumber, *this, 7);
  }

private:
  bool FGrid;
};

// A child of the tests: keyword, identifier, parent kind and parent identifier; a data row only.
class TTestNetImpChild : public TNetImpElm_2 {
public:
  using TNetImpElm_2::TNetImpElm_2;
  QString GetID() const override { return Name; }
  bool HasGraphicsRow() const override { return false; }
  void WriteFields(TTable &data, TTable &graphics) override {
    TNetImpElm_2::WriteFields(data, graphics);
    data.FieldByName(QStringLiteral("ELEMENT_NAME")).SetAsString(Name);
  }
  QString Name;

protected:
  void ReadFields(const TDelimitedString &line) override {
    Name = line.GetStrField(1);
    Parent.SetParent(line.GetStrField(3), line.GetStrField(2), *this, {1, 8, 14}, Context.Info);
  }
};

// Registers the tests' kinds in place of the element readers for as long as it lives: busbars
// (50 sections), grid infeeds and synchronous machines (one section), series elements (a symbol
// section), texts, and circuit breakers ("CB") as children.
class TNetImpTestKinds {
public:
  TNetImpTestKinds() {
    const auto master = [](int maxSections, bool symbol, bool grid) {
      return [=](TNetImpContext &c, int seq, int, int tc) -> std::unique_ptr<TNetImp> {
        return std::make_unique<TTestNetImpMaster>(c, seq, 8, tc, maxSections, symbol, grid);
      };
    };
    TNetImpElmInfo::RegisterClass("Busbar", master(50, false, false));
    TNetImpElmInfo::RegisterClass("Grid", master(1, false, true));
    TNetImpElmInfo::RegisterClass("SyncMachine", master(1, false, false));
    TNetImpElmInfo::RegisterClass("Series", master(50, true, false));
    TNetImpElmInfo::RegisterClass("CB", [](TNetImpContext &c, int seq, int, int tc) -> std::unique_ptr<TNetImp> {
      return std::make_unique<TTestNetImpChild>(c, seq, 4, tc);
    });
  }
  ~TNetImpTestKinds() {
    for (const char *keyword : {"Busbar", "Grid", "SyncMachine", "Series", "CB"})
      TNetImpElmInfo::RegisterClass(keyword, nullptr);
  }
  TNetImpTestKinds(const TNetImpTestKinds &) = delete;
  TNetImpTestKinds &operator=(const TNetImpTestKinds &) = delete;
};

// The main window in a folder of its own with the network database "Grid" (holding a network
// called "Existing O'Net"), the library "Lib" to import keys into and the test kinds; network
// and library import files are written beside each other.
class NetImportTest : public MainAppWinTest {
protected:
  void SetUp() override {
    MainAppWinTest::SetUp();
    FSeparator = ListSeparator();
    SetListSeparator(QLatin1Char(','));
    FLocale = QLocale();
    QLocale::setDefault(QLocale::c());
    WriteLibraryTemplates(Root() + "/templates");
    ProgramSettings.TemplateFolder = Root() + "/templates/";
    ProgramSettings.WorkFolder = WorkDir();
    ProgramSettings.UserName = QStringLiteral("tester");
    SetCurrentDataVersion(13);
    LibFolder = Root() + "/libs";
    QDir().mkpath(LibFolder);
    CreateLibraryDatabase(QStringLiteral("Lib"), LibFolder + "/", QStringLiteral("Import keys"), 13);
    QDir().mkpath(NetFolder());
    CreateNetworkDatabase(NetFolder(), QStringLiteral("Grid"));
    AppendTableRow(TDatabase(NetFolder()), QStringLiteral("Grid_NT.DB"),
                   {{"NETID", 3}, {"STATEID", 0}, {"RECTYPE", 1}, {"NAME", "Existing O'Net"}});
    ProgramSettings.NetworkDB = QStringLiteral("Grid");
    ProgramSettings.NetDBPath = NetFolder();
    QDir().mkpath(FilesFolder());
    Output.AddLine = [this](const QString &line) { Memo << line; };
    Output.ClearLines = [this] { Memo.clear(); };
    Output.SetCaption = [](const QString &) {};
    Output.SetMax = [](int) {};
    Output.SetPosition = [](int) {};
  }
  void TearDown() override {
    Importer.reset();
    TNetImport::AskLibraryFile() = nullptr;
    SetListSeparator(FSeparator);
    QLocale::setDefault(FLocale);
    SetCurrentDataVersion(0);
    for (TShortText *text : {&ProgramSettings.TemplateFolder, &ProgramSettings.WorkFolder, &ProgramSettings.NetDBPath,
                             &ProgramSettings.NetworkDB})
      *text = QString();
    MainAppWinTest::TearDown();
  }

public:
  static QString Header(const QString &version = QStringLiteral("3.9.10"), const QString &name = QStringLiteral("Imported"),
                        const QString &extra = QStringLiteral(",1")) {
    return QStringLiteral("\"KAVRO NETWORK IMPORT FILE\",\"%1\",\"Base\",100,50,\"lib.csv\",\"KAVRO V%2\"")
               .arg(name, version) +
           extra;
  }
  // A master of the test kinds: Kind,ID,desc,resX,resY,key,circuits,NumSection,points...
  static QString Master(const QString &kind, const QString &id, const QString &points = QStringLiteral("1,10,10,50,10"),
                        const QString &key = QString()) {
    return QStringLiteral("%1,%2,desc,20,30,%3,1,%4").arg(kind, id, key, points);
  }
  static QString Child(const QString &id, const QString &parentKind, const QString &parentId) {
    return QStringLiteral("CB,%1,%2,%3").arg(id, parentKind, parentId);
  }

protected:
  QString NetFolder() const { return Root() + "/nets"; }
  QString FilesFolder() const { return Root() + "/files"; }
  QString NetFile() const { return FilesFolder() + "/net.csv"; }

  static void WriteLines(const QString &path, const QStringList &lines) {
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(lines.join(QStringLiteral("\r\n")).toLatin1() + (lines.isEmpty() ? "" : "\r\n"));
  }
  // The network file and a library file beside it (a header and the given key records).
  QString WriteNet(const QStringList &lines, const QStringList &keys = {}) {
    WriteLines(FilesFolder() + "/lib.csv", QStringList{QStringLiteral("\"KAVRO LIBRARY IMPORT FILE\",\"KAVRO V3.9.10\",x")} + keys);
    WriteLines(NetFile(), lines);
    return NetFile();
  }

  enum TStage { Loaded, Validated, GraphicsValidated, Written };
  // Runs the import to a stage, as the window does; the message of the exception that ended it
  // early, empty when it got there.
  QString Import(const QString &file, TStage upTo = Written, const QString &libName = QStringLiteral("Lib")) {
    Importer = std::make_unique<TNetImport>();
    try {
      Importer->Load(file, ProgramSettings.NetworkDB.Text(), &Output, LibFolder, libName, NetFolder());
      if (upTo >= Validated)
        Importer->ValidateData();
      if (upTo >= GraphicsValidated)
        Importer->ValidateGraphics();
      if (upTo >= Written) {
        TNetworkStateLoader loader;
        Importer->CreateAndWrite(loader);
      }
    } catch (const Exception &e) {
      return e.Message();
    }
    return QString();
  }
  bool MemoHas(const QString &line) const { return Memo.contains(line); }

  // A working table's row by its key, column by column; empty when there is none.
  std::map<QString, QVariant> Row(const QString &table, const QVariantList &key) const {
    std::map<QString, QVariant> row;
    TTable t(WorkingDatabase(), table);
    t.Open();
    if (t.FindKey(key))
      for (const TFieldDef &field : t.Schema().Fields)
        row[field.Name.toUpper()] = t.FieldByName(field.Name).Value();
    return row;
  }
  // The working tables of networks made from 900000 up.
  QStringList NewNetworkTables() const {
    QStringList left;
    for (const QString &file : QDir(WorkDir()).entryList(QDir::Files))
      if (file.mid(2, 6).toInt() >= TMainAppWin::FirstUnsavedId)
        left << file;
    return left;
  }
  int LibraryKeyCount() const {
    TTable keys(TDatabase(LibFolder), QStringLiteral("Lib_KT.DB"));
    keys.Open();
    return keys.RecordCount();
  }

  TNetImpTestKinds Kinds;
  TLibImportOutput Output;
  QStringList Memo;
  QString LibFolder;
  std::unique_ptr<TNetImport> Importer;

private:
  QChar FSeparator;
  QLocale FLocale;
};
