#pragma once

#include "components/Collections.h"
#include "platform/base/Exception.h"
#include "transient/core/TransientChangeRec.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class TDataSet;
class TFundamental;
class THarmonicData_MV;
class TNetLibrary;
class TQuery_ED;

// The lists of network elements that three study set-ups keep in the blobs of their study
// set-up row: the sources of the harmonic injection study, the change events of the transient
// stability study and the busbars of the G5/4 assessment. A count that the blob cannot hold
// is a damaged blob: it raises EStudyData and the list is left empty.
KAVRO_EXCEPTION(EStudyData, Exception)
KAVRO_EXCEPTION(EInjSrcColl, EStudyData)

// What the injection sources need of the diagram window they are bound to.
class TStudyDiagramWindow {
public:
  virtual ~TStudyDiagramWindow() = default;
  virtual int NetworkID() const = 0;
  virtual int DataStateID() const = 0;
  // True when the element is energised in the window's data state.
  virtual bool IsElementEnergised(int typeCode, int seqNo) = 0;
  virtual bool IsolatedAreasShown() const = 0;
  virtual void SetIsolatedAreasShown(bool value) = 0;
};

// --- Harmonic injection sources ---

// One injection source: the injecting element and the library key of its spectrum.
struct TInjSourceRec {
  int32_t TypeCode = 0;
  int32_t SeqNo = 0;
  QString Name;        // up to 12 characters
  QString KeyName;     // up to 12 characters
  QString Description; // up to 40 characters
  int32_t FormFlag = 0; // 1 when the key's data row has INTVAL1 0
  float BaseValue = 0;  // REALVAL1 of the key's data row
  float Setting = 0;
  int32_t HarmonicCount = 0;
  int32_t LibraryNumber = 0;
  int32_t KeyCode = 0; // key id in the high 16 bits, key version in the low 16 bits
  bool KeyFound = false;
  bool ScaleByFundamental = false;
  float Value = 0; // the element's fundamental value when ScaleByFundamental is set
  QByteArray Spectrum; // HarmonicCount entries of 12 bytes, from the key's harmonic data
  QString ElementKind; // up to 40 characters
};

// The sources of a harmonic injection study, ordered by type code, then sequence number; an
// element appears once. Bound to a diagram window, a source is kept only when its element
// exists and is energised there, and its key data come from the network's libraries.
class TInjSrcColl {
public:
  // The size of a source in the study row's blob.
  static constexpr int EntrySize = 32;

  TInjSrcColl();
  // The window's network and data state give the library accessor, the element query and
  // the fundamental values; the window must outlive the list.
  explicit TInjSrcColl(TStudyDiagramWindow &window);
  ~TInjSrcColl();
  TInjSrcColl(const TInjSrcColl &) = delete;
  TInjSrcColl &operator=(const TInjSrcColl &) = delete;

  int Count() const { return int(FItems.size()); }
  // Raises EInjSrcColl for an index out of range.
  void CheckIndex(int index) const;
  TInjSourceRec &GetItem(int index);
  void DeleteItem(int index);
  void RemoveSource(int typeCode, int seqNo);
  bool Contains(int typeCode, int seqNo) const;
  bool HasWindow() const { return FWindow != nullptr; }

  // Adds a source; returns it, or nullptr when it was not added (the element is listed
  // already or, with a window, does not exist or is not energised).
  TInjSourceRec *AddSource(int typeCode, int seqNo, bool scaleByFundamental, float value, float setting,
                           int32_t keyCode, int libraryNumber);
  // With a library accessor: the key's name, description, base value, form flag and
  // spectrum; while UseLatestKeys is set the latest version of the key id stands in for
  // the stored one. A key that cannot be found leaves KeyFound false and no spectrum.
  void LoadKeyData(TInjSourceRec &rec);

  // Reads the sources of the study row (count INTVAL2, blob EXTRADATA1). With ask, a list
  // bound to a window offers to read again with the latest keys when a key was not found.
  void LoadFromRecord(TDataSet &studyRow, bool ask);
  // Writes the sources into EXTRADATA1; the caller writes INTVAL2 and posts.
  void SaveToRecord(TDataSet &studyRow) const;

  bool UseLatestKeys = false;

private:
  TInjSourceRec *Add(std::unique_ptr<TInjSourceRec> rec);
  void ReadSources(const QByteArray &blob, int count);
  std::vector<std::unique_ptr<TInjSourceRec>> FItems;
  TStudyDiagramWindow *FWindow = nullptr;
  std::unique_ptr<TNetLibrary> FLibrary;
  std::unique_ptr<TQuery_ED> FElementQuery;
  std::unique_ptr<TFundamental> FFundamental;
};

// --- Harmonic waveform selections ---

// The elements whose waveforms a harmonic injection study shows, as its set-up row keeps them:
// a 32-bit count, then a type code and a sequence number per element, in order of selection.
struct TWaveformElement {
  int32_t TypeCode = 0;
  int32_t SeqNo = 0;
  bool operator==(const TWaveformElement &) const = default;
};
// A blob of 4 bytes or less is an empty selection; a count the blob cannot hold raises
// EStudyData.
std::vector<TWaveformElement> ReadWaveformSelection(const QByteArray &blob);
QByteArray WriteWaveformSelection(const std::vector<TWaveformElement> &elements);

// --- Transient change events ---

// A list of fixed-size records of a transient study, kept in EXTRADATA1 of its set-up row
// with their number in a count column. Equal records keep the order they were added in.
class TTransientColl {
public:
  virtual ~TTransientColl();
  int Count() const { return int(FItems.size()); }
  bool IsValidIndex(int index) const { return index >= 0 && index < Count(); }
  // An invalid index is ignored.
  void DeleteItem(int index);
  void Clear() { FItems.clear(); }
  // Sets the count column, and writes the records back to back into EXTRADATA1.
  void SaveToRecord(TDataSet &studyRow) const;
  // Reads the records the count column says EXTRADATA1 holds.
  void LoadFromRecord(TDataSet &studyRow);

protected:
  TTransientColl() = default;
  virtual void WriteItem(QByteArray &blob, int index, int offset) const = 0;
  virtual QString CountColumn() const = 0;
  virtual int ItemSize() const = 0;
  virtual bool ItemLess(const QByteArray &a, const QByteArray &b) const = 0;
  // The item as a list read from a row keeps it; the stored bytes unless a list says otherwise.
  virtual QByteArray ItemRead(const QByteArray &stored) const { return stored; }
  // Inserts after every record that does not order after it; returns its index.
  int InsertOrdered(const QByteArray &item);
  std::vector<QByteArray> FItems;
};

// The change events of a transient stability study, in order of time, then type code, event
// kind and sequence number.
class TTransientChangeColl : public TTransientColl {
public:
  // nullopt for an invalid index.
  std::optional<TTransientChangeRec> GetItem(int index) const;
  // Inserts the event in order and returns its index.
  int Add(const TTransientChangeRec &event);

protected:
  void WriteItem(QByteArray &blob, int index, int offset) const override;
  QString CountColumn() const override;
  int ItemSize() const override;
  bool ItemLess(const QByteArray &a, const QByteArray &b) const override;
};

// The order of two change events: below 0, 0 or above 0.
int CompareChangeEvents(const TTransientChangeRec &a, const TTransientChangeRec &b);

// --- Transient plots ---

// One plot of a transient stability study: 82 bytes in the plot-parameters row, little-endian,
// names length-prefixed. The offset and multiplier map the plot's range onto the common Y axis;
// the engine gives them for each run.
struct TTransientPlotRec {
  static constexpr int Size = 82;
  static constexpr int ElementNameMax = 12;
  static constexpr int QuantityNameMax = 40;
  int32_t SeqNo = 0;         // 0 for the fault-current plots
  int32_t TypeCode = 0;      // 100 asymmetrical, 101 symmetrical fault current
  QString ElementName;
  int32_t QuantityCode = 0;  // the quantity's place in its kind's list; 1000 x (model kind + 1) + block ordinal
  QString QuantityName;
  float RangeMax = 0;
  float RangeMin = 0;
  float Offset = 0;
  float Multiplier = 0;

  // Raises EStudyData unless bytes holds exactly one item; longer names are cut on writing.
  static TTransientPlotRec FromBytes(const QByteArray &bytes);
  QByteArray ToBytes() const;
};

// The plots of a transient stability study, in order of type code, element name without regard
// to case, then quantity code; kept with their count in INTVAL6. Read back from a row, a plot's
// offset and multiplier are 0 until the engine gives them again.
class TTransientPlotColl : public TTransientColl {
public:
  // nullopt for an invalid index.
  std::optional<TTransientPlotRec> GetItem(int index) const;
  // Inserts a plot with these fields, the rest zero; returns its index.
  int AddPlot(int32_t typeCode, int32_t seqNo, int32_t quantityCode, const QString &elementName,
              const QString &quantityName, float rangeMin, float rangeMax);
  int Add(const TTransientPlotRec &plot);
  // Keeps the engine's mapping of an item's range onto the Y axis; an invalid index is ignored.
  void SetOffsetAndMultiplier(int index, float offset, float multiplier);

protected:
  void WriteItem(QByteArray &blob, int index, int offset) const override;
  QString CountColumn() const override;
  int ItemSize() const override;
  bool ItemLess(const QByteArray &a, const QByteArray &b) const override;
  QByteArray ItemRead(const QByteArray &stored) const override;
};

// --- G5/4 assessment busbars ---

// One busbar of a G5/4 assessment with the harmonic limit data of its library key.
struct TG54AssessBusbar {
  TG54AssessBusbar(int32_t busbarSeqNo, int32_t keyCode, int libraryNumber);
  ~TG54AssessBusbar();
  std::unique_ptr<THarmonicData_MV> HarmonicData;
  QString BusbarName;
  int32_t KeyCode = 0;
  QString KeyName;
  QString KeyDescription;
  int32_t LibraryNumber = 0;
  bool KeyFound = false;
  float NominalVoltage = 0; // REALVAL1 of the busbar's row
  int32_t BusbarSeqNo = 0;
};

class TG54AssessBusbarColl : public TqvBaseColl {
public:
  static constexpr int EntrySize = 12;

  TG54AssessBusbarColl();
  // With the network's library accessor and an element query of the data state.
  TG54AssessBusbarColl(int networkId, int stateId);
  ~TG54AssessBusbarColl() override;

  TG54AssessBusbar *GetItem(int index) const;
  int IndexOfBusbar(int seqNo) const;
  // With a library accessor the busbar must exist in the data state (else nullptr) and its
  // entry takes the key's data; without one the entry is added as given.
  TG54AssessBusbar *AddBusbar(int32_t seqNo, int32_t keyCode, int libraryNumber);
  // Reads the busbars of EXTRADATA2; with a library accessor, offers to read again with the
  // latest keys when a key was not found.
  void LoadFromRecord(TDataSet &studyRow);
  // Writes the busbars into EXTRADATA2 and sets VERSION to 13.
  void SaveToRecord(TDataSet &studyRow) const;

  bool UseLatestKeys = false;

private:
  void ReadBusbars(const QByteArray &blob);
  std::unique_ptr<TNetLibrary> FLibrary;
  std::unique_ptr<TQuery_ED> FElementQuery;
};
