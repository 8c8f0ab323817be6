#include "library/shared/LibraryKeyUses.h"

#include "foundation/NetLibrary.h"
#include "foundation/NetworkRowMarkers.h"
#include "foundation/Utils.h"
#include "library/core/LibraryTables.h"
#include "platform/tables/Database.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"

#include <QFileInfo>

#include <algorithm>
#include <map>
#include <set>
#include <tuple>

namespace {

// The library a stored LIBRARY_n names, as a full path: a bare name lies beside the database.
QString StoredLibraryPath(const QString &stored, const QString &databaseFolder) {
  const QString value = WithoutMarkerFolder(stored.trimmed(), databaseFolder);
  if (value.isEmpty())
    return {};
  return QFileInfo(value).isAbsolute() ? value : AddTrailingBackslash(databaseFolder) + value;
}

bool SamePath(const QString &a, const QString &b) {
  return QFileInfo(a).absoluteFilePath().compare(QFileInfo(b).absoluteFilePath(), Qt::CaseInsensitive) == 0;
}

} // namespace

std::vector<TLibraryKeyUse> LibraryKeyUses(const QString &databaseName, const QString &databaseFolder,
                                           const QString &libraryPath, int keyId) {
  const TDatabase database(databaseFolder);
  // Network id: its name and which of its libraries (1 or 2) is this one.
  std::map<int, std::pair<QString, int>> networks;
  {
    TTable nt(database, databaseName + QStringLiteral("_NT.DB"));
    nt.SetReadOnly(true);
    nt.Open();
    for (nt.First(); !nt.Eof(); nt.Next()) {
      if (nt.FieldByName(QStringLiteral("RECTYPE")).AsInteger() != RecTypeNetwork)
        continue;
      for (int n : {1, 2})
        if (SamePath(StoredLibraryPath(nt.FieldByName(QStringLiteral("LIBRARY_%1").arg(n)).AsString(), databaseFolder),
                     libraryPath)) {
          networks[nt.FieldByName(QStringLiteral("NETID")).AsInteger()] = {
              nt.FieldByName(QStringLiteral("NAME")).AsString().trimmed(), n};
          break;
        }
    }
  }
  std::vector<TLibraryKeyUse> uses;
  if (networks.empty())
    return uses;
  std::set<std::tuple<int, int32_t, int32_t, int>> seen;
  TTable ed(database, databaseName + QStringLiteral("_ED.DB"));
  ed.SetReadOnly(true);
  ed.Open();
  for (ed.First(); !ed.Eof(); ed.Next()) {
    const auto network = networks.find(ed.FieldByName(QStringLiteral("NETID")).AsInteger());
    if (network == networks.end() || ed.FieldByName(QStringLiteral("RECTYPE")).AsInteger() == RecTypeDeleted)
      continue;
    for (int n = 1; n <= 4; ++n) {
      const int32_t code = ed.FieldByName(QStringLiteral("KEY%1CODE").arg(n)).AsInteger();
      if (code == 0 || ed.FieldByName(QStringLiteral("KEY%1LIB").arg(n)).AsInteger() != network->second.second)
        continue;
      const int id = TqvLibCode::GetKeyId(code);
      if (keyId != 0 && id != keyId)
        continue;
      TLibraryKeyUse use;
      use.NetworkId = network->first;
      use.NetworkName = network->second.first;
      use.StateId = ed.FieldByName(QStringLiteral("STATEID")).AsInteger();
      use.TypeCode = ed.FieldByName(QStringLiteral("TYPECODE")).AsInteger();
      use.SeqNo = ed.FieldByName(QStringLiteral("SEQNO")).AsInteger();
      use.ElementName = ed.FieldByName(QStringLiteral("ELEMENT_NAME")).AsString().trimmed();
      use.KeyId = id;
      use.KeyName = ed.FieldByName(QStringLiteral("LIBKEY%1").arg(n)).AsString().trimmed();
      if (seen.insert({use.NetworkId, use.TypeCode, use.SeqNo, id}).second)
        uses.push_back(use);
    }
  }
  std::stable_sort(uses.begin(), uses.end(), [](const TLibraryKeyUse &a, const TLibraryKeyUse &b) {
    return std::tie(a.NetworkId, a.ElementName) < std::tie(b.NetworkId, b.ElementName);
  });
  return uses;
}

QString KeyUseLines(const std::vector<TLibraryKeyUse> &uses, int maxLines) {
  QStringList lines;
  int networksLeft = 0;
  for (size_t i = 0; i < uses.size();) {
    size_t end = i;
    QStringList names;
    while (end < uses.size() && uses[end].NetworkId == uses[i].NetworkId)
      names << uses[end++].ElementName;
    names.removeDuplicates();
    if (int(lines.size()) < maxLines)
      lines << QStringLiteral("Network \"%1\": %2").arg(uses[i].NetworkName, names.join(QStringLiteral(", ")));
    else
      ++networksLeft;
    i = end;
  }
  if (networksLeft > 0)
    lines << QStringLiteral("and %1 more network(s)").arg(networksLeft);
  return lines.join(QLatin1Char('\n'));
}
