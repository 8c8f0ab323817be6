#include "protection/studies/coordination/ProtectionDataFile.h"

#include "engines/galdric/GaldricRecordFields.h"
#include "foundation/ElementTypes.h"
#include "netdb/WorkingSet.h"
#include "protection/studies/coordination/ProtectionEngine.h"

#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int32_t EndTag = -TProtectionDataFile::HeaderTag;
constexpr int HeaderSize = 8;
constexpr size_t FlushSize = 1 << 16;


// Each record kind: its tag in the file and the context its refusal is told under.
struct TKindEntry {
  int32_t Tag;
  TProtectionDataFile::TKind Kind;
  const char *Context;
};
constexpr TKindEntry KindEntries[] = {
    {4, TProtectionDataFile::pkStdRelay, "LoadStdRelayData"},
    {400, TProtectionDataFile::pkEquRelay, "LoadEquRelayData"},
    {4000, TProtectionDataFile::pkMpRelay, "LoadMPRelayData"},
    {40, TProtectionDataFile::pkMsRelay, "LoadMsRelayData"},
    {17, TProtectionDataFile::pkTripUnit, "LoadTripUnitData"},
    {11, TProtectionDataFile::pkFuse, "LoadFuseData"},
    {15, TProtectionDataFile::pkMccb, "LoadMccbData"},
    {16, TProtectionDataFile::pkMcb, "LoadMcbData"},
    {12, TProtectionDataFile::pkCbWithIntRelay, "LoadCbWithIntRelayData"},
    {14, TProtectionDataFile::pkCbWithDirectRelease, "LoadCbWithDirectReleaseData"},
    {13, TProtectionDataFile::pkArc, "LoadArcData"},
};

const TKindEntry *EntryOfTag(int32_t tag) {
  for (const TKindEntry &e : KindEntries)
    if (e.Tag == tag)
      return &e;
  return nullptr;
}

void PutInt(std::vector<uint8_t> &out, int32_t value) {
  uint8_t bytes[4];
  galdric::detail::PutWord(bytes, uint32_t(value));
  out.insert(out.end(), bytes, bytes + 4);
}

QString DeviceName(const char (&name)[galdric::NameWidth]) {
  return QString::fromLatin1(name, galdric::NameWidth).trimmed();
}

// Opens a file of the user without following a link: a regular file owned by the user, or -1.
int OpenOwnFile(const QString &name) {
  const int fd = ::open(QFile::encodeName(name).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0)
    return -1;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
    ::close(fd);
    return -1;
  }
  return fd;
}

bool ReadAt(int fd, void *to, size_t size, off_t at) {
  auto *bytes = static_cast<uint8_t *>(to);
  while (size > 0) {
    const ssize_t got = ::pread(fd, bytes, size, at);
    if (got <= 0)
      return false;
    bytes += got;
    size -= size_t(got);
    at += got;
  }
  return true;
}

int32_t GetInt(const uint8_t *at) { return int32_t(galdric::detail::GetWord(at)); }

// The entries of a file's bytes read one by one, each checked against the bytes left.
class TDataReader {
public:
  TDataReader(const std::vector<uint8_t> &bytes, size_t at) : FBytes(bytes), FAt(at) {}

  int32_t Int(const char *what) {
    Need(4, what);
    const int32_t value = GetInt(FBytes.data() + FAt);
    FAt += 4;
    return value;
  }
  template <class T> uint32_t Record(T &record, const char *what) {
    const uint32_t follows = galdric::ReadRecord(FBytes.data() + FAt, FBytes.size() - FAt, record, what);
    FAt += size_t(galdric::TRecordLayout<T>::StoredSize);
    return follows;
  }
  galdric::TMpCurveRec Curve(const char *what) {
    galdric::TMpCurveRec curve{};
    galdric::ReadCurveRecord(FBytes.data() + FAt, FBytes.size() - FAt, curve, what);
    FAt += size_t(galdric::TRecordLayout<galdric::TMpCurveRec>::StoredSize);
    return curve;
  }
  // A link block: its count is checked against the bytes left before anything is allocated.
  std::vector<galdric::TProtLinkRec> Links(const char *what) {
    const int32_t count = Int(what);
    const size_t size = size_t(galdric::TRecordLayout<galdric::TProtLinkRec>::StoredSize);
    if (count < 0 || size_t(count) > (FBytes.size() - FAt) / size)
      throw EProtectionDataFile(QStringLiteral("%1: a link block of %2 links in %3 bytes")
                                    .arg(QLatin1String(what))
                                    .arg(count)
                                    .arg(FBytes.size() - FAt));
    std::vector<galdric::TProtLinkRec> links(static_cast<size_t>(count));
    for (galdric::TProtLinkRec &link : links)
      Record(link, what);
    return links;
  }

private:
  void Need(size_t size, const char *what) const {
    if (FBytes.size() - FAt < size)
      throw EProtectionDataFile(QStringLiteral("%1: the file ends early").arg(QLatin1String(what)));
  }

  const std::vector<uint8_t> &FBytes;
  size_t FAt;
};

template <class T> void SetLinks(T &record, std::vector<galdric::TProtLinkRec> &links) {
  record.LinkCount = int32_t(links.size());
  record.Links = links.empty() ? nullptr : links.data();
}

void CheckReplayed(int32_t code, const char *context, const QString &name) {
  if (code != 0)
    throw EProtectionDataFile(QStringLiteral("TProtectionDataFile.") + QLatin1String(context) +
                              QStringLiteral(": Error loading data for protection device with ID: ") + name);
}

// Replays one entry of the tag; the reader stands past it afterwards.
void ReplayEntry(const TKindEntry &e, TDataReader &in, TProtectionEngine &engine) {
  const char *what = e.Context;
  switch (e.Kind) {
  case TProtectionDataFile::pkStdRelay: {
    galdric::TStdRelayRec r{};
    in.Record(r, what);
    auto links = in.Links(what);
    SetLinks(r.Head, links);
    CheckReplayed(engine.LoadStdRelay(r), what, DeviceName(r.Head.ElementName));
    return;
  }
  case TProtectionDataFile::pkEquRelay: {
    galdric::TEquRelayRec r{};
    in.Record(r, what);
    auto links = in.Links(what);
    SetLinks(r.Head, links);
    CheckReplayed(engine.LoadEquRelay(r), what, DeviceName(r.Head.ElementName));
    return;
  }
  case TProtectionDataFile::pkMpRelay: {
    galdric::TMpRelayRec r{};
    // The reference slots in order: the links, the first curve, the second curve.
    const uint32_t follows = in.Record(r, what);
    galdric::TMpCurveRec first{}, second{};
    if (follows & 2) {
      first = in.Curve(what);
      r.FirstCurve = &first;
    }
    if (follows & 4) {
      second = in.Curve(what);
      r.SecondCurve = &second;
    }
    auto links = in.Links(what);
    SetLinks(r.Head, links);
    CheckReplayed(engine.LoadMpRelay(r), what, DeviceName(r.Head.ElementName));
    return;
  }
  case TProtectionDataFile::pkMsRelay: {
    galdric::TMsRelayRec r{};
    in.Record(r, what);
    auto links = in.Links(what);
    SetLinks(r, links);
    CheckReplayed(engine.LoadMsRelay(r), what, DeviceName(r.ElementName));
    return;
  }
  case TProtectionDataFile::pkTripUnit: {
    galdric::TTripUnitRec r{};
    in.Record(r, what);
    CheckReplayed(engine.LoadTripUnit(r), what, DeviceName(r.ElementName));
    return;
  }
  default: {
    galdric::TNonIdmtDeviceRec r{};
    in.Record(r, what);
    galdric::TMpCurveRec curve = in.Curve(what);
    r.Curve = &curve;
    CheckReplayed(engine.LoadNonIdmtDevice(e.Tag, r), what, DeviceName(r.ElementName));
    return;
  }
  }
}

} // namespace

uint32_t MainWindowToken() {
  static const uint32_t token = [] {
    uint32_t value = 0;
    while (value == 0)
      value = QRandomGenerator::system()->generate();
    return value;
  }();
  return token;
}

std::array<int32_t, TProtectionDataFile::pkKindCount> ReplayProtectionData(const std::vector<uint8_t> &bytes,
                                                                            TProtectionEngine &engine,
                                                                            const std::function<void(int)> &stepped) {
  std::array<int32_t, TProtectionDataFile::pkKindCount> counts{};
  if (bytes.size() < size_t(HeaderSize))
    throw EProtectionDataFile(QStringLiteral("TProtectionDataFile.LoadProtectionEngine: Data file is invalid"));
  try {
    TDataReader in(bytes, HeaderSize);
    int done = 0;
    for (int32_t tag = in.Int("LoadProtectionEngine"); tag != EndTag; tag = in.Int("LoadProtectionEngine")) {
      if (stepped)
        stepped(++done);
      const TKindEntry *entry = EntryOfTag(tag);
      if (!entry)
        throw EProtectionDataFile(QStringLiteral("TProtectionDataFile.LoadProtectionEngine: invalid subclass: ") +
                                  QString::number(tag));
      ReplayEntry(*entry, in, engine);
      ++counts[size_t(entry->Kind)];
    }
  } catch (const galdric::EGaldricRecord &e) {
    throw EProtectionDataFile(QStringLiteral("TProtectionDataFile.LoadProtectionEngine: ") +
                              QString::fromStdString(e.what()));
  }
  return counts;
}

TProtectionDataFile::TProtectionDataFile(int networkId, int dataStateId, uint32_t windowToken)
    : FFileName(MakeStateDataFileName(QStringLiteral("PD"), WorkingFolder(), networkId, dataStateId)),
      FToken(windowToken) {}

TProtectionDataFile::~TProtectionDataFile() { CloseWriter(); }

bool TProtectionDataFile::StabilityPassed() const { return FTrailerTag == EndTag && FTrailerPassed; }

bool TProtectionDataFile::IsValid() {
  FTrailerTag = 0;
  FTrailerPassed = false;
  FTrailerCounts = {};
  const int fd = OpenOwnFile(FFileName);
  if (fd < 0)
    return false;
  struct stat st {};
  uint8_t header[HeaderSize];
  uint8_t trailer[TrailerSize];
  const bool read = ::fstat(fd, &st) == 0 && st.st_size >= HeaderSize + TrailerSize &&
                    ReadAt(fd, header, sizeof header, 0) && ReadAt(fd, trailer, sizeof trailer, st.st_size - TrailerSize);
  ::close(fd);
  if (!read || GetInt(header) != HeaderTag || uint32_t(GetInt(header + 4)) != FToken)
    return false;
  FTrailerTag = GetInt(trailer);
  FTrailerPassed = trailer[4] != 0;
  for (size_t i = 0; i < FTrailerCounts.size(); ++i)
    FTrailerCounts[i] = GetInt(trailer + 5 + 4 * i);
  return StabilityPassed();
}

void TProtectionDataFile::WriteHeader() {
  CloseWriter();
  FCounts = {};
  const QByteArray name = QFile::encodeName(FFileName);
  // Whatever stands under the name, a link included, goes; the file is then made new.
  if (::unlink(name.constData()) != 0 && errno != ENOENT)
    throw EProtectionDataFile(QStringLiteral("The protection data file %1 cannot be replaced: %2")
                                  .arg(FFileName, QString::fromLocal8Bit(std::strerror(errno))));
  FWriteFd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (FWriteFd < 0)
    throw EProtectionDataFile(QStringLiteral("The protection data file %1 cannot be written: %2")
                                  .arg(FFileName, QString::fromLocal8Bit(std::strerror(errno))));
  PutInt(FPending, HeaderTag);
  PutInt(FPending, int32_t(FToken));
  Flush();
}

void TProtectionDataFile::Append(const std::vector<uint8_t> &bytes) {
  FPending.insert(FPending.end(), bytes.begin(), bytes.end());
  if (FPending.size() >= FlushSize)
    Flush();
}

void TProtectionDataFile::Flush() {
  size_t at = 0;
  while (at < FPending.size()) {
    const ssize_t written = ::write(FWriteFd, FPending.data() + at, FPending.size() - at);
    if (written < 0 && errno == EINTR)
      continue;
    if (written <= 0) {
      const QString reason = QString::fromLocal8Bit(std::strerror(errno));
      CloseWriter();
      throw EProtectionDataFile(QStringLiteral("The protection data file %1 cannot be written: %2").arg(FFileName, reason));
    }
    at += size_t(written);
  }
  FPending.clear();
}

void TProtectionDataFile::CloseWriter() {
  FPending.clear();
  if (FWriteFd >= 0)
    ::close(FWriteFd);
  FWriteFd = -1;
}

template <class T>
void TProtectionDataFile::WriteLinked(int32_t tag, TKind kind, const T &record, int32_t linkCount,
                                      const galdric::TProtLinkRec *links) {
  if (FWriteFd < 0)
    return;
  ++FCounts[size_t(kind)];
  std::vector<uint8_t> bytes;
  PutInt(bytes, tag);
  galdric::AppendRecord(record, bytes);
  if constexpr (std::is_same_v<T, galdric::TMpRelayRec>) {
    if (record.FirstCurve)
      galdric::AppendRecord(*record.FirstCurve, bytes);
    if (record.SecondCurve)
      galdric::AppendRecord(*record.SecondCurve, bytes);
  }
  if (linkCount >= 0) {
    const int32_t count = links ? linkCount : 0;
    PutInt(bytes, count);
    for (int32_t i = 0; i < count; ++i)
      galdric::AppendRecord(links[i], bytes);
  }
  Append(bytes);
}

void TProtectionDataFile::WriteStdRelay(const galdric::TStdRelayRec &r) {
  WriteLinked(4, pkStdRelay, r, r.Head.LinkCount, r.Head.Links);
}

void TProtectionDataFile::WriteEquRelay(const galdric::TEquRelayRec &r) {
  WriteLinked(400, pkEquRelay, r, r.Head.LinkCount, r.Head.Links);
}

void TProtectionDataFile::WriteMpRelay(const galdric::TMpRelayRec &r) {
  WriteLinked(4000, pkMpRelay, r, r.Head.LinkCount, r.Head.Links);
}

void TProtectionDataFile::WriteMsRelay(const galdric::TMsRelayRec &r) { WriteLinked(40, pkMsRelay, r, r.LinkCount, r.Links); }

void TProtectionDataFile::WriteTripUnit(const galdric::TTripUnitRec &r) { WriteLinked(17, pkTripUnit, r, -1, nullptr); }

void TProtectionDataFile::WriteNonIdmtDevice(int32_t tag, const galdric::TNonIdmtDeviceRec &r) {
  const TKindEntry *entry = EntryOfTag(tag);
  if (FWriteFd < 0 || !entry)
    return;
  ++FCounts[size_t(entry->Kind)];
  std::vector<uint8_t> bytes;
  PutInt(bytes, tag);
  galdric::AppendRecord(r, bytes);
  // A device always has its curve; one the library gives no points for is stored empty.
  galdric::AppendRecord(r.Curve ? *r.Curve : galdric::TMpCurveRec{}, bytes);
  Append(bytes);
}

void TProtectionDataFile::WriteTrailer(bool stabilityPassed) {
  if (FWriteFd < 0)
    return;
  std::vector<uint8_t> bytes;
  PutInt(bytes, EndTag);
  bytes.push_back(stabilityPassed ? 1 : 0);
  for (int32_t count : FCounts)
    PutInt(bytes, count);
  Append(bytes);
  Flush();
  CloseWriter();
}

void TProtectionDataFile::Delete() {
  CloseWriter();
  ::unlink(QFile::encodeName(FFileName).constData());
}

void TProtectionDataFile::LoadProtectionEngine(TProtectionEngine &engine,
                                               const std::function<void(int, int)> &stepped) {
  if (!IsValid())
    throw EProtectionDataFile(QStringLiteral("TProtectionDataFile.LoadProtectionEngine: Data file is invalid"));
  std::vector<uint8_t> bytes;
  {
    const int fd = OpenOwnFile(FFileName);
    struct stat st {};
    const bool read = fd >= 0 && ::fstat(fd, &st) == 0 && st.st_size >= HeaderSize &&
                      (bytes.resize(size_t(st.st_size)), ReadAt(fd, bytes.data(), bytes.size(), 0));
    if (fd >= 0)
      ::close(fd);
    if (!read)
      throw EProtectionDataFile(QStringLiteral("TProtectionDataFile.LoadProtectionEngine: Data file is invalid"));
  }
  int total = 0;
  for (int32_t count : FTrailerCounts)
    total += std::max(count, 0);
  FCounts = ReplayProtectionData(bytes, engine, [&](int done) {
    if (stepped)
      stepped(done, total);
  });
  if (FCounts != FTrailerCounts)
    throw EProtectionDataFile(
        QStringLiteral("TProtectionDataFile.CheckAllDataHasBeenLoaded: Some of the data is missing."));
}
