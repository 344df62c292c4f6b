#pragma once

#include <QString>

#include <optional>

// Tells a local file system from one that lives on another machine (NFS,
// SMB/CIFS and the like). A database file there cannot use SQLite's WAL
// mode, whose shared memory needs every user on one machine, and its locks
// are only as good as the network's.
namespace FileSystemKind {

// True for the statfs type numbers of network file systems.
bool isNetworkType(qint64 statfsType);

// True when the file or folder at that path lies on a network file system;
// false also when the path cannot be examined.
bool isOnNetwork(const QString& path);

// Test hook: answer isOnNetwork() with this value instead of asking the
// system; nullopt asks the system again.
void assumeForTests(std::optional<bool> onNetwork);

} // namespace FileSystemKind
