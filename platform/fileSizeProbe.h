#pragma once

#include <QString>

#include <atomic>
#include <memory>

// The bytes of a file, or of the files directly in a folder, read on a thread of its own: a
// stick that does not answer holds only that thread, never the caller's.
class fileSizeProbe
{
public:
    fileSizeProbe() = default;
    explicit fileSizeProbe(const QString& path);
    bool isStarted() const { return result != nullptr; }
    // -1 until the bytes are read, and for good when they cannot be.
    qint64 bytes() const;
    // The same, read here and now.
    static qint64 bytesOf(const QString& path);

private:
    std::shared_ptr<std::atomic<qint64>> result;
};
