#include "foundation/NetworkTableNames.h"

#include <algorithm>

namespace {

struct TKindEntry {
  TNetworkTableKind Kind;
  const char *Code;
  const char *DisplayName;
  bool StateKeyed;
};

constexpr TKindEntry KindTable[] = {
    {TNetworkTableKind::NT, "NT", "headers", false},
    {TNetworkTableKind::GR, "GR", "graphics", false},
    {TNetworkTableKind::TX, "TX", "text", false},
    {TNetworkTableKind::ED, "ED", "data", true},
    {TNetworkTableKind::SS, "SS", "Study Setup", true},
    {TNetworkTableKind::SR, "SR", "Study Results", true},
    {TNetworkTableKind::ER, "ER", "Element Results", true},
    {TNetworkTableKind::VO, "VO", "Viewing Options", false},
};

const TKindEntry &Entry(TNetworkTableKind kind) {
  for (const TKindEntry &e : KindTable)
    if (e.Kind == kind)
      return e;
  throw ENetworkTableSet(QStringLiteral("Unknown network table kind %1").arg(int(kind)));
}

bool IsDigits(const QString &text) {
  return std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

} // namespace

QString NetworkTableKindCode(TNetworkTableKind kind) {
  return QString::fromLatin1(Entry(kind).Code);
}

std::optional<TNetworkTableKind> NetworkTableKindFromCode(const QString &code) {
  for (const TKindEntry &e : KindTable)
    if (code.compare(QLatin1String(e.Code), Qt::CaseInsensitive) == 0)
      return e.Kind;
  return std::nullopt;
}

QString NetworkTableDisplayName(TNetworkTableKind kind) {
  return QString::fromLatin1(Entry(kind).DisplayName);
}

bool IsStateKeyedKind(TNetworkTableKind kind) { return Entry(kind).StateKeyed; }

QString WorkingTableId(int id) {
  if (id < 0 || id > 999999)
    throw ENetworkTableSet(QStringLiteral("Invalid working table id %1").arg(id));
  return QString::number(id).rightJustified(6, u'0');
}

QString WorkingTableName(TNetworkTableKind kind, int networkId, int stateId) {
  QString name = NetworkTableKindCode(kind) + WorkingTableId(networkId);
  if (IsStateKeyedKind(kind))
    name += WorkingTableId(stateId);
  return name + QStringLiteral(".DB");
}

std::optional<TWorkingTableIds> ParseWorkingTableName(const QString &name) {
  const std::optional<TNetworkTableKind> kind = NetworkTableKindFromCode(name.left(2));
  if (!kind)
    return std::nullopt;
  const int idDigits = IsStateKeyedKind(*kind) ? 12 : 6;
  if (name.size() != 2 + idDigits + 3 || name.right(3).compare(QLatin1String(".DB"), Qt::CaseInsensitive) != 0)
    return std::nullopt;
  const QString digits = name.mid(2, idDigits);
  if (!IsDigits(digits))
    return std::nullopt;
  TWorkingTableIds ids{*kind};
  ids.NetworkId = digits.left(6).toInt();
  if (idDigits == 12)
    ids.StateId = digits.mid(6).toInt();
  return ids;
}

QString WorkingTablePattern(TNetworkTableKind kind, int networkId) {
  return NetworkTableKindCode(kind) + WorkingTableId(networkId) +
         (IsStateKeyedKind(kind) ? QStringLiteral("??????") : QString()) + QStringLiteral(".DB");
}

QString WorkingTableName(TNetworkTableKind kind, const QString &networkText, const QString &stateText) {
  const auto isIdText = [](const QString &text, bool mayBeEmpty) {
    if (text.isEmpty())
      return mayBeEmpty;
    return text.size() == 6 && IsDigits(text);
  };
  const bool stateKeyed = IsStateKeyedKind(kind);
  if (!isIdText(networkText, false) || !isIdText(stateText, !stateKeyed) || (!stateKeyed && !stateText.isEmpty()))
    throw ENetworkTableSet(QStringLiteral("Invalid working table ids for %1: '%2' '%3'")
                               .arg(NetworkTableKindCode(kind), networkText, stateText));
  return NetworkTableKindCode(kind) + networkText + stateText + QStringLiteral(".DB");
}
