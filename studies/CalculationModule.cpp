#include "studies/CalculationModule.h"

#include "foundation/qvDllLoader.h"
#include "platform/tables/DataSet.h"
#include "platform/tables/Field.h"

#include <algorithm>
#include <limits>
#include <vector>

TCalculationModule::TCalculationModule() = default;

TCalculationModule::~TCalculationModule() = default;

void TCalculationModule::LoadEngine() {
  // An empty folder is the program folder: engines are never looked for anywhere else.
  FLoader = std::make_unique<TqvDllLoader>(GetDllName());
  BindEntryPoints();
  FLoader->SetAllRoutinesLoaded(true);
}

void *TCalculationModule::ProcAddress(const char *AName) const {
  return FLoader->ProcAddress(QString::fromLatin1(AName));
}

void TCalculationModule::BindEntryPoints() {
  FCleanUpEntry = BindEntry<TCalculationCleanUp>(CalculationCleanUpName);
}

void TCalculationModule::CheckError(int32_t AErrorCode, const QString &AContext) {
  if (AErrorCode == 0)
    return;
  FLastError = AErrorCode;
  throw ECalculationModule(AContext + QStringLiteral(". Error No.") + QString::number(AErrorCode));
}

void TCalculationModule::CleanUp() {
  int32_t errorCode = 0;
  FCleanUpEntry(&errorCode);
}

void TCalculationModule::PassCommonDataToCalculation(TDataSet &ASummaryResults, TPassTDFBlock APassTDFBlock) {
  const TField &field = ASummaryResults.FieldByName(QStringLiteral("TDFDATA"));
  const qint64 size = field.BlobSize();
  if (size > std::numeric_limits<int32_t>::max())
    throw Exception(QStringLiteral("PassCommonDataToCalculation: error reading data."));
  const QByteArray bytes = field.ReadBlob(0, size);
  if (bytes.size() < size)
    throw Exception(QStringLiteral("PassCommonDataToCalculation: error reading data."));
  // One byte more than the block, all zero, so an empty block is still a valid buffer.
  std::vector<uint8_t> buffer(size_t(size) + 1, 0);
  std::copy(bytes.cbegin(), bytes.cend(), buffer.begin());
  int32_t mode = TdfBlockInMemory;
  uint8_t *block = buffer.data();
  const char *fileName = "";
  int32_t blockSize = int32_t(size);
  int32_t errorCode = 0;
  APassTDFBlock(&mode, &block, &fileName, &blockSize, &errorCode);
  if (errorCode != 0)
    throw Exception(QStringLiteral("PassCommonDataToCalculation: error passing data to calculation."));
}
