#pragma once

#include "studies/LoadflowModule.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class TNetLibrary;
class TQuery;
class TStudyMainForm;
class TTable;

// Catalogue context of the load-flow element messages (message type 5).
constexpr int LfMessageContext = 11001;

// What the element adapters use of the load-flow study they run in: its engine, and through the
// study's form the cursors on the data state's element table, the network's libraries, the
// result key and the diagram it runs on. The form is keyed to its network and data state.
class TLfStudyContext {
public:
  TLfStudyContext(TLoadflowModule &module, TStudyMainForm &form);
  ~TLfStudyContext();
  TLfStudyContext(const TLfStudyContext &) = delete;
  TLfStudyContext &operator=(const TLfStudyContext &) = delete;

  TLoadflowModule &Module() const { return FModule; }
  int NetworkId() const;
  int DataStateId() const;
  QString ElementTableName() const;

  // The data state's line rating selection (1 winter, 2 spring and autumn, 3 summer).
  int RatingSel = 1;
  // The run's AUTOTAP: 2 fixes every tap changer at its position in the parent state's load flow.
  int AutoTapMode = 0;
  // Brings an element into view on the diagram and highlights it; none in a run without one.
  std::function<void(int typeCode, int seqNo)> FocusElement;
  // Creates the working data set of a data state of the network, true when it was created; none
  // where the working tables cannot be loaded.
  std::function<bool(int networkId, int stateId)> LoadWorkingDataSet;

  // The form's cursors on the element table in TCIndex order, opened on first use.
  TTable &ElementDataTable();
  TTable &ElementLookupTable();
  TTable &SubElementTable();
  TTable &EmbeddedElementTable();
  TNetLibrary &Libraries();

  // Whether the latest state's row of the element is live (not deleted).
  bool LatestRowLive(int typeCode, int seqNo);
  // The data row of a library key (key id high 16 bits, version low 16 bits) and record number;
  // raises EElementLFlow naming the key when the library lacks it.
  TTable &LocateLibraryKey(int library, int32_t keyCode, int recNumber = 0);
  // The KEYNAME of the library's current key.
  QString KeyName(int library);
  // The neutral-earth element of a parent, latest state first.
  TQuery &NeutralQuery();

  // Writes one result of the engine into its element-result row of the study, appended when the
  // row is not there yet; the caller posts. False, after the message, when the row cannot be
  // written: the caller cancels it.
  bool StoreElementResult(TTable &er, const void *record, int typeCode, int seqNo, TLfResultSlots slotTable);

  // Shows load-flow catalogue message `number` with its placeholders filled and the extra text
  // appended as it stands.
  void ShowMessage(int number, const QStringList &args = {}, const QString &extra = {}) const;

private:
  TStudyMainForm &ElementTables();

  TLoadflowModule &FModule;
  TStudyMainForm &FForm;
  std::unique_ptr<TNetLibrary> FLibraries;
  std::unique_ptr<TQuery> FLookupQuery;
};
