#include "support/archiverStandIn.h"

#include "support/quorixArchiveFixture.h"
#include "support/testFolders.h"

#include <QFile>

archiverStandIn::archiverStandIn(const QByteArray& body) : previousPath(qgetenv("PATH"))
{
    const QString script = folder.filePath(QStringLiteral("7za"));
    // The loop runs over every argument and leaves "$archive" holding the last one before the body
    // runs; an empty body leaves the fixture invalid.
    const QByteArray text = "#!/bin/sh\nfor archive in \"$@\"; do :; done\n" + body + '\n';
    valid = folder.isValid() && !body.isEmpty() && testFolders::writeFile(script, text) &&
            QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (valid)
        qputenv("PATH", QFile::encodeName(folder.path()) + ':' + previousPath);
}

archiverStandIn::~archiverStandIn()
{
    qputenv("PATH", previousPath);
}

QByteArray archiverStandIn::hangs()
{
    return "exec 3<\"$archive\"\nexec sleep 3600";
}

QByteArray archiverStandIn::hangsOnInnerLayer()
{
    const QByteArray installed = QFile::encodeName(quorixArchiveFixture::archiver());
    if (installed.isEmpty())
        return QByteArray();
    // An inner layer's argument is a folder and so ends in a slash; every other call goes, with
    // the same arguments, to the installed archiver.
    return "case \"$archive\" in */) exec sleep 3600 ;; esac\nexec '" + installed + "' \"$@\"";
}

QByteArray archiverStandIn::floods(qint64 bytesPerChannel)
{
    const QByteArray bytes = QByteArray::number(bytesPerChannel);
    const QByteArray line = "WARNING: " + QByteArray(200, 'w');
    return "yes '" + line + "' | head -c " + bytes + " >&2 &\nyes '" + line + "' | head -c " + bytes +
           "\nwait\nexit 2";
}
