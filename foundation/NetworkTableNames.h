#pragma once

#include "platform/base/Exception.h"

#include <QLatin1String>
#include <QString>
#include <array>
#include <optional>

KAVRO_EXCEPTION(ENetworkTableSet, Exception)

// A network is stored as rows of eight tables, one per kind of data. A network database
// holds one table of each kind for all its networks; the working database holds a copy
// per open network (NT, GR, TX, VO) or per open network state (ED, SS, SR, ER).
enum class TNetworkTableKind { NT, GR, TX, ED, SS, SR, ER, VO };

// The kinds in the order the system lists a network's tables.
inline constexpr std::array<TNetworkTableKind, 8> NetworkTableKinds = {
    TNetworkTableKind::NT, TNetworkTableKind::GR, TNetworkTableKind::TX, TNetworkTableKind::ED,
    TNetworkTableKind::SS, TNetworkTableKind::SR, TNetworkTableKind::ER, TNetworkTableKind::VO};

// The two letters of the kind ("NT", "ED", ...), which start every table name of the kind.
QString NetworkTableKindCode(TNetworkTableKind kind);
// The kind of two letters, without regard to case; none for anything else.
std::optional<TNetworkTableKind> NetworkTableKindFromCode(const QString &code);
// The name shown while a table of the kind is saved ("Saving " + name).
QString NetworkTableDisplayName(TNetworkTableKind kind);
// True for the kinds kept once per network state (ED, SS, SR, ER), false for those shared
// by every state of a network.
bool IsStateKeyedKind(TNetworkTableKind kind);

// The alias of the working database, the folder of the open networks' table copies.
inline constexpr QLatin1String WorkingDBAlias("WorkingDB");
// The alias of the network database the user works in, and that of the configuration
// database (the symbol table and the program's other configuration tables).
inline constexpr QLatin1String NetworkDBAlias("NetworkDB");
inline constexpr QLatin1String ConfigDBAlias("ConfigDB");

// An id as the working table names write it: six digits. Raises ENetworkTableSet for an
// id that six digits cannot hold, so that no two ids share a name.
QString WorkingTableId(int id);
// The working copy of a network's table of the kind: the kind's code, the network id, the
// state id for the kinds kept once per state, then ".DB" ("ED000017000003.DB",
// "NT000017.DB"); the state is left out for the kinds kept once per network.
QString WorkingTableName(TNetworkTableKind kind, int networkId, int stateId = 0);
// The same from the texts of the ids (an empty state text for the kinds kept once per
// network). Raises ENetworkTableSet for a text that is not empty or six digits, so that no
// name made here can leave the working folder.
QString WorkingTableName(TNetworkTableKind kind, const QString &networkText, const QString &stateText);

// What a working table's name says: its kind, its network and, for the kinds kept once per
// state, its data state (0 for the others).
struct TWorkingTableIds {
  TNetworkTableKind Kind;
  int NetworkId = 0;
  int StateId = 0;
};
// The ids of a working table's name as WorkingTableName writes it, without regard to case;
// none for any other name.
std::optional<TWorkingTableIds> ParseWorkingTableName(const QString &name);
// The file pattern of every working table of the kind of one network, whatever its state
// ("ED000017??????.DB").
QString WorkingTablePattern(TNetworkTableKind kind, int networkId);
