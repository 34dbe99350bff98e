#pragma once

#include "vrcFixture.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <memory>

class byteNamedTemporaryDir;

// A whole stick laid out in one folder (a stick of mediaRootFixture, a mounted FAT image, any
// folder): sub-folders, files with their bytes and modification times, Solvik files, links, and
// names given as raw bytes that need not be UTF-8. Paths are relative to the root. Written with
// the system calls directly, so that a name reaches the disk with exactly the bytes given.
//
// FAT keeps modification times to two seconds: give even seconds on a FAT stick.
class stickFixture
{
public:
    // The root ends in "/" (as the drive layer gives it); one is added when missing.
    explicit stickFixture(QString root);
    // A stick in a temporary folder of its own, removed with the fixture.
    stickFixture();
    ~stickFixture();
    stickFixture(const stickFixture&) = delete;
    stickFixture& operator=(const stickFixture&) = delete;

    QString root() const { return rootPath; }
    QString path(const QString& relative) const { return rootPath + relative; }

    bool addFolder(const QString& relative);
    // Writes the file, making its folders; a valid time becomes its modification time.
    bool addFile(const QString& relative, const QByteArray& data = QByteArray(),
                 const QDateTime& time = QDateTime());
    bool addFileByBytes(const QByteArray& relative, const QByteArray& data = QByteArray(),
                        const QDateTime& time = QDateTime());
    // A symbolic link at relative that points to target (absolute, or relative to the link).
    bool addLink(const QString& relative, const QString& target);

    bool addConfiguration(const QString& relative, const vrcFixture::configurationFields& fields = {},
                          const QDateTime& time = QDateTime());
    bool addUpdate(const QString& relative, const vrcFixture::updateFields& fields = {},
                   const QDateTime& time = QDateTime());
    // A ".shp" file with the companions named by extension (".shx", ".dbf"), formed from the
    // ".shp" name by its last four characters.
    bool addShapeSet(const QString& relativeShp,
                     const QStringList& companions = {QStringLiteral(".shx"), QStringLiteral(".dbf")},
                     const QDateTime& time = QDateTime());

    // A stick as a controller and a PC leave it, every kind of file good and bad:
    // "sprayer/": CONF_A.vrc, CONF_B.vrc (serial 8000512777), plain.vrc (stored unscrambled),
    //             broken.vrc;
    // "sprayer/version/": UPD_1.vrc, UPD_BAD.vrc (wrong sum);
    // root: filesCollection_8001234_25122020_1530.qmf,
    //       TRANSFERED_filesCollection_8005678_01012021_0900.qmf, report_1_2.qmf, two_parts.qmf,
    //       filesCollection_NULL_01012021_0900.qmf, A.LIC;
    // "shape/": FIELD1 (complete), FIELD2 (no ".dbf"), FIELD3.SHP alone.
    bool fillTypical();
    // Many files of three kinds: CONF_nnn.vrc, UPD_nnn.vrc and job collections of distinct
    // serial numbers, every third one sent.
    bool fillMany(int configurations, int updates, int jobCollections);

private:
    std::unique_ptr<byteNamedTemporaryDir> ownFolder;
    QString rootPath;
};
