#include "harmonics/studies/InjectionFacade.h"

#include "network/StudyData.h"
#include "platform/base/Exception.h"
#include "studies/ElementStudyContext.h"

#include <bit>
#include <cstring>

static_assert(std::endian::native == std::endian::little, "the blocks are stored as the engine hands them out");

void PackInjectionSettings(const TInjectionSettings &settings, TInjectionSetupRec &setup) {
  setup.SourceCount = settings.SourceCount;
  setup.Offset = float(settings.OffsetPercent);
  setup.Tripind = settings.Tripind;
  setup.OutputOption = settings.OutputOption;
  setup.CurrentThreshold = float(settings.CurrentThreshold);
  setup.VoltageThreshold = float(settings.VoltageThreshold);
  setup.TifWeighting = settings.TifWeighting;
  setup.StudyType = InjectionStudyType;
}

TTxHarmonicRec PackTransformerFactorK(const TStudyTransformerFactorK &transformer) {
  return {transformer.SeqNo, transformer.Q, transformer.E, transformer.CoreConstruction};
}

TInjectionLoadRec PackInjectionSource(const TInjSourceRec &source) {
  TInjectionLoadRec r{};
  r.Seqno = source.SeqNo;
  r.TypeCode = source.TypeCode;
  LfSetText(r.KeyName, source.KeyName);
  LfSetText(r.KeyDescription, source.Description);
  r.Kind = source.FormFlag == 1 ? InjectionScaled : InjectionRelative;
  r.Value = r.Kind == InjectionScaled ? source.Setting : source.Value;
  r.Count = int32_t(source.Spectrum.size() / qsizetype(sizeof(TInjectionSpectrumEntry)));
  r.Spectrum = reinterpret_cast<const TInjectionSpectrumEntry *>(source.Spectrum.constData());
  return r;
}

namespace {

void CheckBlock(const void *block, int h) {
  if (h > 0 && !block)
    throw Exception(QStringLiteral("The engine's result record lacks its harmonics."));
}

} // namespace

QByteArray PackPairs(const TInjectionPair *pairs, int h) {
  CheckBlock(pairs, h);
  return h > 0 ? QByteArray(reinterpret_cast<const char *>(pairs), qsizetype(h) * qsizetype(sizeof(TInjectionPair)))
               : QByteArray();
}

QByteArray PackBranchPairs(const TInjectionPair *end1, const TInjectionPair *end2, int h) {
  CheckBlock(end1, h);
  CheckBlock(end2, h);
  QByteArray bytes(qsizetype(h) * 2 * qsizetype(sizeof(TInjectionPair)), Qt::Uninitialized);
  char *at = bytes.data();
  for (int i = 0; i < h; ++i) {
    std::memcpy(at, &end1[i], sizeof(TInjectionPair));
    std::memcpy(at + sizeof(TInjectionPair), &end2[i], sizeof(TInjectionPair));
    at += 2 * sizeof(TInjectionPair);
  }
  return bytes;
}

QByteArray PackBusbarItems(const TInjectionBusbarItem *items, int h) {
  CheckBlock(items, h);
  return h > 0 ? QByteArray(reinterpret_cast<const char *>(items), qsizetype(h) * qsizetype(sizeof(TInjectionBusbarItem)))
               : QByteArray();
}
