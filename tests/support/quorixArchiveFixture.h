#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// Builds Quorix exports and packages with the installed 7-Zip archiver, for tests and benchmarks:
// exports hold a qcfInfo text and files whose fingerprints are computed here, independently of
// the program; packages are a tar (written here, so that it can hold links and odd paths) inside
// gzip. Also the hostile ones: encrypted, truncated, links, a gzip whose stated size lies.
namespace quorixArchiveFixture {

// The installed 7-Zip console archiver (7za, 7zz or 7z); empty when there is none.
QString archiver();

// SHA-1, MD5 and MD4 of the bytes in lower-case hex, joined.
QString fingerprintOf(const QByteArray& bytes);

struct member
{
    QString name; // may hold inner folders ("d1/same.txt")
    QByteArray bytes;
};

// "S#<serial>", "DT#<date>" (each only when not empty), then "F#<name>" and "C#<fingerprint>" for
// each file, one per line ending in "\n".
QByteArray qcfInfoFor(const QList<member>& files, const QString& serial, const QString& date);

// An export: an archive of the given 7-Zip type ("7z", "zip", "tar") made by the archiver, holding
// the qcfInfo text (named infoName) and the files. A non-empty password encrypts the content,
// and with encryptNames the names too (7z only).
bool makeExport(const QString& path, const QList<member>& files,
                const QString& serial = QStringLiteral("SN1"),
                const QString& date = QStringLiteral("05-11-2020-08-04"),
                const QString& type = QStringLiteral("7z"), const QString& password = QString(),
                bool encryptNames = false, const QString& infoName = QStringLiteral("qcfInfo.txt"));
// Any archive of the archiver's type from members laid out in a staging folder.
bool makeArchive(const QString& path, const QList<member>& members, const QString& type,
                 const QStringList& extraSwitches = QStringList());

enum class tarKind
{
    File,
    SymbolicLink,
    HardLink,
    Folder,
};

struct tarMember
{
    tarMember(QString memberName, QByteArray content = QByteArray(), tarKind memberKind = tarKind::File,
              QString target = QString())
        : name(std::move(memberName)), bytes(std::move(content)), kind(memberKind),
          linkTarget(std::move(target))
    {
    }
    QString name;
    QByteArray bytes;
    tarKind kind;
    QString linkTarget;
};

// A ustar archive, written here byte by byte.
QByteArray tarOf(const QList<tarMember>& members);
// A package: the tar of the members inside gzip, made by the archiver. With innerName the tar
// inside is called so; with htmName a "<htmName>" member is added first.
bool makePackage(const QString& path, const QList<tarMember>& members, const QString& htmName = QString());
// Any bytes inside gzip, made by the archiver; statedSize, when not negative, is written over the
// size field at the end, as a forged gzip would state it.
bool makeGzip(const QString& path, const QByteArray& content, const QString& innerName,
              qint64 statedSize = -1);
// A gzip of that many zero bytes (read by the archiver from a sparse file).
bool makeZeroGzip(const QString& path, qint64 zeroBytes, qint64 statedSize = -1);

// A stick with that many exports in "<root>sprayer/" (EXPORT_000.qcf ...) and packages in the root
// (UPD_000.quf ...), each with files of its own; returns their paths, exports first.
QStringList fillStick(const QString& root, int exports, int packages);

// The archiver runs of the chains for those archives, started from a shell script the same way:
// every first layer at once (each listed first when withListing is set), then every package's
// inner layer at once; each folder is removed afterwards. Returns the milliseconds, -1 on failure.
qint64 runFromShell(const QString& launcher, const QString& tempPath, const QStringList& archives,
                    bool withListing);

// Runs a program to its end within the time; the exit code, or -1 when it did not end normally.
int run(const QString& program, const QStringList& arguments, const QString& workingDir = QString(),
        QByteArray* output = nullptr, int timeoutMs = 60000);

} // namespace quorixArchiveFixture
