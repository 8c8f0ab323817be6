#pragma once

#include "platform/base/Exception.h"

#include <QDateTime>
#include <QString>
#include <vector>

KAVRO_EXCEPTION(EFileLockError, Exception)

// The register beside a network database (its path with ".NET" appended) of the networks
// open on any computer: which network, since when, by which user on which computer. It is
// advisory: opening a network another has open warns and marks the window, nothing more.
// Every change holds the register's lock file from reading to writing, and the register is
// written to a new file that then takes its place, so two programs never lose each other's
// entries and a crash never leaves half a register.

struct TNetworkUseEntry {
  int32_t NetworkId = 0;
  QDateTime TimeStamp;
  QString UserName;     // at most 30 characters
  QString ComputerName; // at most 30 characters
};

// The register file of the open network database.
QString NetworkUseFileName();

// Records the network as open by this user on this computer. True when another user or
// computer has it open (the user is told who), and after any error (the user is told what).
// Networks never saved (ids from 900000) are not recorded.
bool RegisterNetworkInUse(int networkId);
// Removes this user's and this computer's entries of the network; errors are ignored.
void UnregisterNetworkInUse(int networkId);
// Removes the entries of this user on this computer and every entry older than a day;
// errors are ignored. A register that cannot be read is started afresh.
void PurgeNetworkUseEntries();

// The register's byte layout: "KNUR", the layout version and the entry count (32-bit, little
// endian), then per entry the network id (32-bit), the time stamp (64-bit real, days since
// 30 December 1899) and the user and computer names (a length byte and UTF-8 bytes each).
QByteArray SaveNetworkUseEntries(const std::vector<TNetworkUseEntry> &entries);
// Raises Exception naming what is wrong when the bytes are not a register.
std::vector<TNetworkUseEntry> LoadNetworkUseEntries(const QByteArray &bytes);

// Who this program runs as; tests stand in for other users and computers.
void SetNetworkUseIdentity(const QString &userName, const QString &computerName);
