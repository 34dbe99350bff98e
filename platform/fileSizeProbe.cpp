#include "platform/fileSizeProbe.h"

#include "platform/nativeFileSystem.h"

#include <system_error>
#include <thread>

qint64 fileSizeProbe::bytesOf(const QString& path)
{
    const nativeFileSystem::status st = nativeFileSystem::fileStatus(path);
    if (st.kind == nativeFileSystem::EntryKind::File)
        return st.size;
    if (st.kind != nativeFileSystem::EntryKind::Folder)
        return -1;
    qint64 bytes = 0;
    for (const nativeFileSystem::entry& e : nativeFileSystem::listFolder(path))
        if (e.kind == nativeFileSystem::EntryKind::File)
            bytes += nativeFileSystem::fileStatus(nativeFileSystem::joined(path, e.name)).size;
    return bytes;
}

fileSizeProbe::fileSizeProbe(const QString& path) : result(std::make_shared<std::atomic<qint64>>(-1))
{
    try {
        // Detached: a read that never returns must not hold whoever waits for the thread's end.
        std::thread([shared = result, path] { shared->store(bytesOf(path)); }).detach();
    } catch (const std::system_error&) {
        // No thread to be had: the size stays unknown.
    }
}

qint64 fileSizeProbe::bytes() const
{
    return result ? result->load() : -1;
}
