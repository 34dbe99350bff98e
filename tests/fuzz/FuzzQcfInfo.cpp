// Feeds any bytes as the qcfInfo text of an unpacked export, and as the listing and the command
// texts that the archive chains read back. Any crash, out-of-bounds read or undefined behaviour is
// a finding; so is a sound export with a file that has no check, a folder name that could leave
// the temporary folder, or a command that does not read back into its own paths.
#include "manager/archives/quorixArchive.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

namespace {
QTemporaryDir* folder = nullptr;

void silent(QtMsgType, const QMessageLogContext&, const QString&) {}

void check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

void write(const QString& name, const QByteArray& bytes)
{
    QFile file(folder->filePath(name));
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    qInstallMessageHandler(silent);
    new QCoreApplication(*argc, *argv);
    // A memory file system keeps each run's file write cheap.
    folder = QFileInfo(QStringLiteral("/dev/shm")).isWritable()
                 ? new QTemporaryDir(QStringLiteral("/dev/shm/FuzzQcfInfo-XXXXXX"))
                 : new QTemporaryDir;
    write(QStringLiteral("a.bin"), "alpha");
    write(QStringLiteral("b.bin"), "beta");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));

    const quorixArchive::qcfInfoText text = quorixArchive::parseQcfInfo(bytes);
    for (const QString& line : quorixArchive::qcfInfoLines(bytes))
        check(!line.contains(QLatin1Char('\n')));
    quorixArchive::exportDateOf(text);

    write(QStringLiteral("qcfInfo.txt"), bytes);
    configurationFileInfoStruct info;
    if (quorixArchive::getQuorixConfigurationInfo(info, folder->path()))
        check(text.fileNames.size() <= text.checks.size());

    // The two halves as an archive's path and file name.
    const QString all = QString::fromUtf8(bytes);
    const QString archive = all.left(all.size() / 2);
    const QString name = quorixArchive::usableFolderName(
        quorixArchive::extractionFolderName(all.mid(all.size() / 2), quorixArchive::ArchiveKind::Export));
    check(!name.isEmpty() && name != QLatin1String(".") && name != QLatin1String(".."));
    for (const QChar c : {QLatin1Char('/'), QLatin1Char('\\'), QLatin1Char('"'), QLatin1Char('*')})
        check(!name.contains(c));
    check(name.toUtf8().size() <= 240);

    const QString temp = QStringLiteral("/run/user/1000/TillvaneTemp/");
    const QString output = temp + name + QLatin1Char('/');
    QString readArchive, readOutput;
    check(quorixArchive::readUnpackCommand(quorixArchive::unpackCommand(temp, archive, output), &readArchive,
                                           &readOutput));
    check(readArchive == archive && readOutput == output);
    quorixArchive::readUnpackCommand(all, &readArchive, &readOutput);
    quorixArchive::versionTextOf(all);
    return 0;
}
