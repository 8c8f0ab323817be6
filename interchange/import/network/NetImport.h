#pragma once

#include "interchange/import/LibImport.h"
#include "interchange/import/network/NetImpParts.h"
#include "interchange/import/network/NetImpSettings.h"

#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

class TNetworkStateLoader;

// Turns a network import file and its library import file into a new network of the
// working database: everything is read, linked and checked before anything is written, and
// the network's tables and the library's keys are then written in one commit.
class TNetImport : private TImportReporter {
public:
  static constexpr int DataStateId = 0;
  enum TKind { kBusbar, kLine, kCable, kTx, kInd, kSync, kGrid, kShunt, kSeries, kBusSection, KindCount };

  TNetImport();
  ~TNetImport();
  TNetImport(const TNetImport &) = delete;
  TNetImport &operator=(const TNetImport &) = delete;

  // Reads the file, its library file (into the library libName of libFolder; an empty name
  // reads the library file without a destination) and every record, and links them.
  // Raises ENetImport or ELibImport.
  void Load(const QString &fileName, const QString &databaseName, const TLibImportOutput *output,
            const QString &libFolder, const QString &libName, const QString &databaseFolder);
  void ValidateData();
  void ValidateGraphics();
  // Writes the network into the working tables of a network that exists and the keys into
  // the library, in one commit.
  void Write(int netId);
  // Creates the new network through the loader and writes it; on any failure the new
  // network's working tables are deleted again. Raises ENetImport.
  void CreateAndWrite(TNetworkStateLoader &loader);

  QString GetNetworkName() const { return FHeader.NetName; }
  QString GetStateName() const { return FHeader.StateName; }
  int NetworkId() const { return FNetworkId; }
  const QString &LibraryFilePath() const { return FLibraryFilePath; }
  const QString &FileVersion() const { return FContext.FileVersion; }

  void AddElementToCollection(std::unique_ptr<TNetImp> record);
  TNetImpElm_1 *FindBusbar(const QString &identifier) const;
  TNetImpElm *FindElement(int typeCode, const QString &identifier) const;

  const TNetImpElmColl_1 &Masters() const { return FMaster; }
  const TNetImpElmColl_2 &Kind(TKind kind) const { return *FKinds[size_t(kind)]; }
  const TNetImpElmColl_Text &Texts() const { return FTexts; }
  const TNetImpHeader &Header() const { return FHeader; }
  const TNetImpLoadflowParams &LoadflowParams() const { return FLoadflow; }
  const TNetImpVoltageLevels &VoltageLevels() const { return FVoltageLevels; }
  const TNetImpVoltageLevelKey &VoltageLevelKey() const { return FVoltageLevelKey; }
  const TNetImpViewingOptions &ViewingOptions() const { return FViewingOptions; }
  TNetImpUserDefinedFieldMgr &UserDefinedFields() { return FUserFields; }
  TNetImpElmInfo &ElmInfo() { return FInfo; }
  // What the records of this import share; records made after the load take it too.
  TNetImpContext &Context() { return FContext; }

  // Where the library import file is when the header's name is not beside the network file:
  // the file the user chooses in the folder, or empty to give up. None: the import fails.
  static std::function<QString(const QString &folder, const QString &name)> &AskLibraryFile();

private:
  struct TQueued {
    int Line;
    int Row;
    int SeqNo;
  };
  int FindHeader();
  void LoadNetworkData(int firstLine);
  void MasterPass(int firstLine);
  void ChildPass(const std::vector<TQueued> &queue);
  void LoadUserDefinedValues();
  bool ReadSettingsRecord(const QString &keyword, int lineIndex, const TDelimitedString &line);
  void SetCrossReferences();
  TNetImpElm_1 *FindParent(const TNetImpElm_2 &child) const;
  void IndexParentKeys(TNetImpElm_1 &master);
  void WriteNetworkData(TTable &nt, TTable &ed, TTable &gr, TTable &tx, TTable &vo);
  QString LocateLibraryFile(const QString &fileName) const;
  void Split(TDelimitedString &line, int lineIndex) const;


  QString FDatabaseName;
  QString FDatabaseFolder;
  int FNetworkId = 0;
  QString FLibraryFilePath;
  QString FLibFolder;
  QString FLibName;
  TNetImpElmInfo FInfo;
  TNetImpContext FContext{FInfo};
  TNetImpHeader FHeader{FContext};
  TNetImpLoadflowParams FLoadflow{FContext};
  TNetImpVoltageLevels FVoltageLevels;
  TNetImpVoltageLevelKey FVoltageLevelKey;
  TNetImpViewingOptions FViewingOptions;
  TNetImpUserDefinedFieldMgr FUserFields;
  TNetImpElmColl_1 FMaster;
  std::array<std::unique_ptr<TNetImpElmColl_2>, KindCount> FKinds;
  TNetImpElmColl_Text FTexts;
  std::unique_ptr<TLibImport> FLibImport;
  QStringList FLines;
  bool FErrors = false;
  std::vector<int> FUdfValueLines;
  std::map<std::pair<int, QString>, TNetImpElm_1 *> FMastersByID;
  std::multimap<std::pair<int, QString>, TNetImpElm_1 *> FParentIndex;
};
