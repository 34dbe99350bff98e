#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

// A "7za" of the test's own, found first on PATH while the fixture lives, so that the launcher in
// the temporary folder runs it in place of the installed archiver: for an archiver that hangs or
// floods its output, which the real one does not do on demand. The script gets the launcher's
// arguments; "$archive" holds the last of them (the archive, or the folder of an inner layer).
class archiverStandIn
{
public:
    explicit archiverStandIn(const QByteArray& body);
    ~archiverStandIn();
    archiverStandIn(const archiverStandIn&) = delete;
    archiverStandIn& operator=(const archiverStandIn&) = delete;

    bool isValid() const { return valid; }

    // Never ends, and holds the archive open meanwhile.
    static QByteArray hangs();
    // Unpacks an outer layer with the installed archiver, and hangs on the inner one.
    static QByteArray hangsOnInnerLayer();
    // Writes that many bytes of warning lines on each channel at once, then fails.
    static QByteArray floods(qint64 bytesPerChannel);

private:
    QTemporaryDir folder;
    QByteArray previousPath;
    bool valid = false;
};
