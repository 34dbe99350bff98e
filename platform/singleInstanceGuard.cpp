#include "platform/singleInstanceGuard.h"

#include "app/logCategories.h"

#include <QCryptographicHash>

#include <cerrno>
#include <cstring>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>

namespace {
constexpr int segmentMode = 0600;

// What a segment under our key must look like to be one of ours.
bool isOurs(const shmid_ds& info)
{
    const uid_t me = geteuid();
    return info.shm_perm.uid == me && info.shm_perm.cuid == me && (info.shm_perm.mode & 0777) == segmentMode;
}
} // namespace

singleInstanceGuard::singleInstanceGuard(const QString& keyText) : key(systemKey(keyText)) {}

singleInstanceGuard::~singleInstanceGuard()
{
    if (!attached)
        return;
    shmdt(attached);
    // The last detach destroys the segment, as the crash rule expects of a segment nobody holds.
    shmid_ds info;
    if (shmctl(segmentId, IPC_STAT, &info) == 0 && info.shm_nattch == 0)
        shmctl(segmentId, IPC_RMID, nullptr);
}

QString singleInstanceGuard::userKey(const QString& baseKey, const QString& tempFolderPath)
{
    return baseKey + QLatin1Char('/') + QString::number(geteuid()) + QLatin1Char('/') + tempFolderPath;
}

int singleInstanceGuard::systemKey(const QString& keyText)
{
    const QByteArray digest = QCryptographicHash::hash(keyText.toUtf8(), QCryptographicHash::Sha1);
    quint32 value = 0;
    memcpy(&value, digest.constData(), sizeof value);
    // IPC_PRIVATE (0) would make a fresh segment at every call.
    return int(value == 0 ? 1 : value);
}

singleInstanceGuard::outcome singleInstanceGuard::acquire()
{
    if (attached)
        return outcome::alone;
    // A second round covers a segment that went (or was found stale) between two calls.
    for (int round = 0; round < 3; ++round) {
        const int created = shmget(key_t(key), 1, IPC_CREAT | IPC_EXCL | segmentMode);
        if (created >= 0) {
            void* address = shmat(created, nullptr, 0);
            if (address == reinterpret_cast<void*>(-1)) {
                shmctl(created, IPC_RMID, nullptr);
                continue;
            }
            // Another start may have found it unheld before the attach and removed it.
            shmid_ds info;
            if (shmctl(created, IPC_STAT, &info) != 0 || (info.shm_perm.mode & SHM_DEST)) {
                shmdt(address);
                continue;
            }
            segmentId = created;
            attached = address;
            return outcome::alone;
        }
        if (errno != EEXIST) {
            qCDebug(lcPlatform) << " singleInstanceGuard::acquire() | cannot create :" << strerror(errno);
            return outcome::unavailable;
        }
        const int existing = shmget(key_t(key), 0, 0);
        if (existing < 0) {
            if (errno == ENOENT)
                continue;
            qCDebug(lcPlatform) << " singleInstanceGuard::acquire() | cannot open the segment :"
                                << strerror(errno);
            return outcome::unavailable;
        }
        shmid_ds info;
        if (shmctl(existing, IPC_STAT, &info) != 0) {
            qCDebug(lcPlatform) << " singleInstanceGuard::acquire() | cannot read the segment :"
                                << strerror(errno);
            return outcome::unavailable;
        }
        if (!isOurs(info)) {
            qCDebug(lcPlatform) << " singleInstanceGuard::acquire() | the segment belongs to uid"
                                << info.shm_perm.uid << "mode" << Qt::oct << (info.shm_perm.mode & 0777);
            return outcome::unavailable;
        }
        if (info.shm_nattch > 0)
            return outcome::anotherInstance;
        // Left by a crashed instance: no live process holds it.
        shmctl(existing, IPC_RMID, nullptr);
    }
    return outcome::unavailable;
}
