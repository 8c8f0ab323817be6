#include "network/Simulation.h"

#include "blox/core/RecObj.h"
#include "foundation/BlobRoutines.h"
#include "platform/base/CodePage.h"
#include "platform/tables/DataSet.h"
#include "platform/tables/Field.h"

#include <QByteArray>

#include <cstring>

namespace {

constexpr int SimulationPageSize = 25;
constexpr int SimulationCollPageSize = 3;
constexpr int SimulationCollMaxItems = 5;
constexpr int ModelCountSize = 4;

// Reads one record at AOffset; bytes past the end of the blob read as zero.
TRecObj ReadRecord(const QByteArray &ABlob, int AOffset) {
  TRecObj record;
  ReadBlobBytes(ABlob, record.Data(), RecObjSize, AOffset);
  return record;
}

struct TRowBlob {
  QByteArray Bytes;
  double Version = 0;
};

TRowBlob ReadRowBlob(const QString &ABlobName, TDataSet &ARow) {
  return {ARow.FieldByName(ABlobName).AsBytes(), ARow.FieldByName(QStringLiteral("VERSION")).AsFloat()};
}

} // namespace

// --- TSimulation ---

TSimulation::TSimulation() : FRecords(SimulationPageSize, NoMaximumItems) {}

TSimulation::~TSimulation() = default;

void TSimulation::CopyRecords(const TqvBaseColl &ASource, TqvBaseColl &ADestination) {
  if (&ASource == &ADestination)
    return;
  ADestination.Clear();
  for (int i = 0; i < ASource.Count(); ++i)
    ADestination.AddItem(std::make_unique<TRecObj>(*static_cast<const TRecObj *>(ASource.GetItem(i))));
}

void TSimulation::Assign(const TSimulation &AOther) { CopyRecords(AOther.FRecords, FRecords); }

void TSimulation::SetRecords(const TqvBaseColl &ARecords) { CopyRecords(ARecords, FRecords); }

void TSimulation::CopyTo(TqvBaseColl &ARecords) const { CopyRecords(FRecords, ARecords); }

void TSimulation::AddRecord(const TRecObj &ARecord) { FRecords.AddItem(std::make_unique<TRecObj>(ARecord)); }

void TSimulation::Load(const QString &ABlobName, TDataSet &ARow, int &AOffset) {
  const TRowBlob blob = ReadRowBlob(ABlobName, ARow);
  LoadFromBlob(blob.Bytes, blob.Version, ABlobName, AOffset);
}

void TSimulation::LoadFromBlob(const QByteArray &ABlob, double AVersion, const QString &ABlobName,
                               int &AOffset) {
  FRecords.Clear();
  const QString context = QStringLiteral("TSimulation.Load (%1)").arg(ABlobName);
  int count = 0;
  if (AVersion > SimLastOldFormVersion) {
    TRecObj header = ReadRecord(ABlob, AOffset);
    AOffset += RecObjSize;
    count = header.ReadI4(SimRecordCountOffset);
    if (count < 1)
      throw ESimulation(QStringLiteral("%1: Damaged blob: the model at byte %2 counts %3 records")
                            .arg(context)
                            .arg(AOffset - RecObjSize)
                            .arg(count));
    header.WriteI4(SimRecordCountOffset, 0);
    AddRecord(header);
    --count;
    CheckBlobCount(ABlob, count, RecObjSize, AOffset, context);
  } else {
    if (AOffset != 0)
      throw ESimulation(QStringLiteral("TSimulation.Load: Offset for old simulations must be zero."));
    count = BlobSize(ABlob) / RecObjSize;
  }
  for (int i = 0; i < count; ++i) {
    AddRecord(ReadRecord(ABlob, AOffset));
    AOffset += RecObjSize;
  }
}

void TSimulation::SaveToBlob(QByteArray &ABlob, int &AOffset) const {
  TRecObj header = Header("SaveToBlob");
  header.WriteI4(SimRecordCountOffset, Count());
  WriteBlobBytesAdvance(ABlob, header.Data(), RecObjSize, AOffset);
  for (int i = 1; i < Count(); ++i)
    WriteBlobBytesAdvance(ABlob, GetItem(i).Data(), RecObjSize, AOffset);
}

const TRecObj &TSimulation::GetItem(int AIndex) const {
  if (AIndex < 0 || AIndex >= Count())
    throw ESimulation(QStringLiteral("TSimulation.GetItem: Invalid ItemIndex (%1)").arg(AIndex));
  return *static_cast<const TRecObj *>(FRecords.GetItem(AIndex));
}

TRecObj &TSimulation::Header(const char *AOperation) const {
  if (Count() == 0)
    throw ESimulation(QStringLiteral("TSimulation.%1: Simulation is empty").arg(QLatin1String(AOperation)));
  return *static_cast<TRecObj *>(FRecords.GetItem(0));
}

QString TSimulation::GetIdentifier() const {
  if (Count() == 0)
    return {};
  const char *name = reinterpret_cast<const char *>(GetItem(0).Data() + RecObjKeyNameOffset);
  const auto length = static_cast<qsizetype>(strnlen(name, RecObjKeyNameSize));
  return FromWindows1252(name, length);
}

std::optional<int32_t> TSimulation::GetHeaderValue() const {
  if (Count() == 0)
    return std::nullopt;
  return GetItem(0).ReadI4(SimHeaderValueOffset);
}

int32_t TSimulation::GetHeaderInt(int AOffset) const { return Count() == 0 ? 0 : GetItem(0).ReadI4(AOffset); }

void TSimulation::SetLinkMode(int AMode) { Header("SetLinkMode").WriteI4(RecObjModelModeOffset, AMode & 127); }

int TSimulation::GetSimType() const { return Header("GetSimType").ReadI4(SimTypeOffset) & 0xFF; }

bool TSimulation::Differs(const TSimulation &AOther) const {
  if (Count() != AOther.Count())
    return true;
  for (int i = 0; i < Count(); ++i)
    if (!(GetItem(i) == AOther.GetItem(i)))
      return true;
  return false;
}

// --- TSimulationColl ---

TSimulationColl::TSimulationColl() : TqvBaseColl(SimulationCollPageSize, SimulationCollMaxItems) {
  SetDescription(QStringLiteral("Simulation"));
}

TSimulation *TSimulationColl::GetItem(int AIndex) const {
  return static_cast<TSimulation *>(TqvBaseColl::GetItem(AIndex));
}

void TSimulationColl::AddFromRecords(const TqvBaseColl *ARecords) {
  if (!ARecords)
    return;
  auto model = std::make_unique<TSimulation>();
  model->SetRecords(*ARecords);
  AddItem(std::move(model));
}

void TSimulationColl::Load(const QString &ABlobName, TDataSet &ARow) {
  const TRowBlob blob = ReadRowBlob(ABlobName, ARow);
  LoadFromBlob(blob.Bytes, blob.Version, ABlobName);
}

void TSimulationColl::LoadFromBlob(const QByteArray &ABlob, double AVersion, const QString &ABlobName) {
  Clear();
  std::vector<std::unique_ptr<TSimulation>> models;
  if (AVersion <= SimLastOldFormVersion) {
    // The older form is one model filling the whole blob, without a count before it.
    if (BlobSize(ABlob) >= RecObjSize) {
      int offset = 0;
      models.push_back(std::make_unique<TSimulation>());
      models.back()->LoadFromBlob(ABlob, AVersion, ABlobName, offset);
    }
  } else if (BlobSize(ABlob) > ModelCountSize) {
    int32_t count = 0;
    int offset = ReadIntegerFromBlob(ABlob, count, 0);
    if (count <= MaxStoredSimulations) {
      CheckBlobCount(ABlob, count, RecObjSize, offset,
                     QStringLiteral("TSimulationColl.Load (%1)").arg(ABlobName));
      for (int i = 0; i < count; ++i) {
        models.push_back(std::make_unique<TSimulation>());
        models.back()->LoadFromBlob(ABlob, AVersion, ABlobName, offset);
      }
    }
  }
  // Models are added only once the whole blob has read, so a damaged one adds none.
  for (auto &model : models)
    AddItem(std::move(model));
}

QByteArray TSimulationColl::SaveToBytes() const {
  QByteArray blob;
  if (Count() == 0)
    return blob;
  int offset = WriteIntegerToBlob(blob, Count(), 0);
  for (int i = 0; i < Count(); ++i)
    GetItem(i)->SaveToBlob(blob, offset);
  return blob;
}

void TSimulationColl::Save(TField &AField) const {
  const QByteArray blob = SaveToBytes();
  if (blob.isEmpty())
    AField.Clear();
  else
    AField.SetAsBytes(blob);
}
