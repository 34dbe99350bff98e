#pragma once

#include <QString>

// One-instance test on a one-byte System V shared-memory segment, keyed per user: another user's
// program, or a segment that someone else made under our key, is never taken for our instance.
// A segment outlives a crashed holder, so one of ours that no live process holds is stale and
// goes before the test.
class singleInstanceGuard
{
public:
    enum class outcome
    {
        alone,           // the segment is ours and held: this instance runs alone
        anotherInstance, // a live instance of this user holds it
        unavailable      // neither attached nor created: a foreign segment, or no shared memory
    };

    explicit singleInstanceGuard(const QString& key);
    ~singleInstanceGuard();
    singleInstanceGuard(const singleInstanceGuard&) = delete;
    singleInstanceGuard& operator=(const singleInstanceGuard&) = delete;

    outcome acquire();

    // The key of the current user: the program's key with the uid and the per-user temporary
    // folder, which also keeps apart runs given their own runtime folder.
    static QString userKey(const QString& baseKey, const QString& tempFolderPath);
    // The System V key for a key text.
    static int systemKey(const QString& key);

private:
    int key;
    int segmentId = -1;
    void* attached = nullptr;
};
