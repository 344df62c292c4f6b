#include "common/util/FileSystemKind.h"

#include <QFile>
#include <QFileInfo>

#include <sys/vfs.h>

namespace FileSystemKind {
namespace {

std::optional<bool>& assumed()
{
    static std::optional<bool> value;
    return value;
}

} // namespace

bool isNetworkType(qint64 statfsType)
{
    // The kernel's magic numbers (linux/magic.h and the file systems' own).
    switch (quint32(statfsType)) {
    case 0x6969u:     // NFS
    case 0x517Bu:     // SMB (smbfs)
    case 0xFF534D42u: // CIFS
    case 0xFE534D42u: // SMB2/3
    case 0x564Cu:     // NCP (NetWare)
    case 0x5346414Fu: // AFS
    case 0x6B414653u: // kAFS
    case 0x73757245u: // Coda
    case 0x01021997u: // 9P (v9fs)
    case 0x00C36400u: // Ceph
    case 0x0BD00BD0u: // Lustre
    case 0x47504653u: // GPFS
    case 0x013111A8u: // IBRIX
    case 0x65735546u: // FUSE: sshfs, davfs and other remote mounts
        return true;
    default:
        return false;
    }
}

bool isOnNetwork(const QString& path)
{
    if (assumed())
        return *assumed();
    // A file not yet created is judged by its folder.
    QString probe = path;
    while (!probe.isEmpty() && !QFileInfo::exists(probe)) {
        const QString parent = QFileInfo(probe).absolutePath();
        if (parent == probe)
            break;
        probe = parent;
    }
    struct statfs st
    {
    };
    if (::statfs(QFile::encodeName(probe).constData(), &st) != 0)
        return false;
    return isNetworkType(qint64(st.f_type));
}

void assumeForTests(std::optional<bool> onNetwork)
{
    assumed() = onNetwork;
}

} // namespace FileSystemKind
