/*
 * Runs one job on Solvik ".vrc" files, chosen by mode: list the update files or the configurations
 * of a stick folder, add a file the user chose, or read a file that appeared on the stick. Stick
 * paths are checked for links before they are listed or read. Update files go through
 * getVersionInfoFromVrc, which emits each record itself while listing and otherwise leaves it in
 * updateInfo. Configurations go through getConfigurationInfo into a record that already carries
 * the Solvik icon and type. Adding writes only through copyToStick, which never replaces a file.
 */
#include "workers/handleVrcFile_Thread.h"

#include "app/globals.h"
#include "app/logCategories.h"
#include "platform/nativeFileSystem.h"
#include "workers/fileHelpers.h"
#include "workers/vrcConstants.h"
#include "workers/vrcFileReader.h"

#include <QFileInfo>
#include <QTimer>

using nativeFileSystem::joined;

namespace {

const QString solvikIcon = QStringLiteral("images/Synch/SolvikIcon.png");

// Moves the file's last path component into folder: "/x/a.vrc" with folder U gives U joined with
// "a.vrc". A path without '/' is used whole, because lastIndexOf returns -1.
QString inFolder(const QString& folder, const QString& filePath)
{
    return joined(folder, filePath.mid(filePath.lastIndexOf(QLatin1Char('/')) + 1));
}

// readConfiguration later appends " - V" and the version parameter to this deviceType.
configurationFileInfoStruct newSolvikConfiguration()
{
    configurationFileInfoStruct info;
    info.iconPath = solvikIcon;
    info.deviceType = QStringLiteral("Solvik");
    return info;
}

// The names of folder that match "*.vrc", by their bytes, of the kinds asked for.
QStringList vrcNames(const QString& folder, bool filesOnly)
{
    QStringList names;
    const auto entries = nativeFileSystem::listFolder(folder, {QStringLiteral("*.vrc")});
    for (const nativeFileSystem::entry& e : entries) {
        // Update listings take regular files only. Configuration listings take any entry that is
        // not a link and hand it to the reader.
        const bool wanted = filesOnly ? e.kind == nativeFileSystem::EntryKind::File
                                      : e.kind != nativeFileSystem::EntryKind::Link;
        if (wanted)
            names << e.name;
    }
    return names;
}

} // namespace

handleVrcFile_Thread::handleVrcFile_Thread(int jobMode, QString jobPath, QObject* parent)
    : fileWorkerThread(parent), mode(jobMode), rotationCount(vrcConstants::startRotation),
      path(std::move(jobPath)), updateFolder(myVrcUpdateDirPath),
      configurationFolder(configuration_globalPath)
{
    qCDebug(lcWorkers) << " \n handleVrcFile_Thread::handleVrcFile_Thread() | CONSTRUCTOR | mode :" << mode
                       << "path :" << path;
    for (const char* code : vrcConstants::periphCodes)
        periphCode_List << QString::fromLatin1(code);
    // Split on '/' in the order of periphCodeBytes, so periphIndex picks the peripheral's name.
    // value() gives an empty name when the catalogue holds fewer entries.
    periphName_List = xmlData.getUIText(QStringLiteral("Commun/periphList")).split(QLatin1Char('/'));

    // The single shot is tied to this object and runs on the creating thread's event loop. Signals
    // connected right after construction are therefore in place before run can emit.
    connect(this, &QThread::finished, this, &QObject::deleteLater);
    QTimer::singleShot(100, this, [this] { start(); });
}

handleVrcFile_Thread::~handleVrcFile_Thread()
{
    qCDebug(lcWorkers) << " \n handleVrcFile_Thread::~handleVrcFile_Thread() | DESTRUCTOR | mode :" << mode;
}

void handleVrcFile_Thread::run()
{
    switch (mode) {
    case Mode_ListUpdate:
        listUpdateFolder();
        break;
    case Mode_ListConfiguration:
        listConfigurationFolder();
        break;
    case Mode_Add:
        addChosenFile();
        break;
    default:
        reportNewFile(path);
        break;
    }
}

void handleVrcFile_Thread::listUpdateFolder()
{
    if (!isLinkFreeOnStick(path)) {
        qCDebug(lcWorkers) << " Mode_ListUpdate >> the folder is reached through a link, not listed :"
                           << path;
        return;
    }
    // mode is Mode_ListUpdate here, so each valid file is emitted inside getVersionInfoFromVrc,
    // and the return value is not needed.
    for (const QString& name : vrcNames(path, true))
        getVersionInfoFromVrc(joined(path, name));
}

void handleVrcFile_Thread::listConfigurationFolder()
{
    if (!isLinkFreeOnStick(path)) {
        qCDebug(lcWorkers) << " Mode_ListConfiguration >> the folder is reached through a link, not listed :"
                           << path;
        return;
    }
    for (const QString& name : vrcNames(path, false)) {
        configurationFileInfoStruct info = newSolvikConfiguration();
        info.configurationFilePath = joined(path, name);
        // true asks for the chained descrambling that configurations are read with.
        if (getConfigurationInfo(info, info.configurationFilePath, true))
            Q_EMIT vrcConfigurationInfo(info, false);
        else
            qCDebug(lcWorkers) << " Mode_ListConfiguration >> vrc File is NOT vrc configuration file";
    }
}

void handleVrcFile_Thread::addChosenFile()
{
    // The chosen file is tried as an update first. In Mode_Add a success emits nothing and leaves
    // the record in updateInfo.
    if (getVersionInfoFromVrc(path)) {
        const QString target = inFolder(updateFolder, path);
        // A free name is copied to; an update folder reached through a link is neither read nor
        // written (copyOrLog refuses it).
        if (!isLinkFreeOnStick(updateFolder) ||
            nativeFileSystem::fileStatus(target).kind == nativeFileSystem::EntryKind::Missing) {
            copyOrLog(target);
            return;
        }
        // A file of that name is already on the stick, so both records go out as a conflict. The
        // chosen file is hashed following links; the stick file is hashed without following them.
        updateFileInfoStruct newFile = updateInfo;
        newFile.fileHash = getFileHash(path);
        // The stick's entry stands for its file even when that file does not read as an update
        // (or is a link, which is not read): the conflict's answer removes the file at its path.
        updateFileInfoStruct stickFile;
        // Reading the target overwrites updateInfo, which is why newFile was copied out of it
        // first.
        if (getVersionInfoFromVrc(target))
            stickFile = updateInfo;
        stickFile.filePath = target;
        stickFile.fileHash = getFileHash(target, false);
        Q_EMIT fileConflict({stickFile, newFile});
        return;
    }

    // Not an update: a failed update read here may already have emitted isNotUpdateVRC or
    // headerTestError for path. A valid configuration is copied under a free name, so a taken
    // "conf.vrc" becomes "conf(2).vrc".
    configurationFileInfoStruct info = newSolvikConfiguration();
    if (!getConfigurationInfo(info, path, true)) {
        qCDebug(lcWorkers) << " Mode_Add >> vrc File is NOT vrc configuration file (and not update file)";
        return;
    }
    copyOrLog(findSuitableName(inFolder(configurationFolder, path)));
}

void handleVrcFile_Thread::copyOrLog(const QString& target)
{
    if (!copyToStick(path, target))
        qCDebug(lcWorkers) << " Unknown error > Cannot Copy " << path << " to " << target;
}

void handleVrcFile_Thread::reportNewFile(const QString& file)
{
    if (mode == Mode_configurationFileManuallyAdded)
        reportNewConfiguration(file);
    else
        reportNewUpdate(file);
}

void handleVrcFile_Thread::reportNewConfiguration(const QString& file)
{
    configurationFileInfoStruct info = newSolvikConfiguration();
    if (!isLinkFreeOnStick(file) || !getConfigurationInfo(info, file, true)) {
        qCDebug(lcWorkers)
            << " Mode_configurationFileManuallyAdded >> vrc File is NOT vrc configuration file";
        return;
    }
    // The reported path is the file's name inside the configuration folder copied at construction,
    // made absolute, not the path that was read.
    info.configurationFilePath = QFileInfo(inFolder(configurationFolder, file)).absoluteFilePath();
    Q_EMIT vrcConfigurationInfo(info, true);
}

void handleVrcFile_Thread::reportNewUpdate(const QString& file)
{
    if (!isLinkFreeOnStick(file) || !getVersionInfoFromVrc(file)) {
        qCDebug(lcWorkers) << " Vrc Update is corrupted ...";
        return;
    }
    updateInfo.filePath = inFolder(updateFolder, file);
    Q_EMIT vrcUpdateInfo(updateInfo, true);
}

QString handleVrcFile_Thread::updateText()
{
    if (updatePrefix.isNull())
        updatePrefix = xmlData.getUIText(QStringLiteral("Commun/Update"));
    return updatePrefix;
}

bool handleVrcFile_Thread::followsLinks(const QString& filePath) const
{
    return mode == Mode_Add && filePath == path;
}

bool handleVrcFile_Thread::checkVrcFileIntegrity(const QByteArray& content)
{
    return vrcFileReader::checkIntegrity(content);
}

QByteArray handleVrcFile_Thread::decodeVrcFile(const QByteArray& stored, bool chained)
{
    QByteArray plain = stored;
    // rotationCount keeps the rotation descramble ends on. The plain mode always uses
    // startRotation (3); the chained mode rotates each byte by (previous stored byte & 7) + 1, so
    // a stored 0x0B sets 4 for the next byte.
    rotationCount = vrcFileReader::descramble(plain, chained);
    return plain;
}

bool handleVrcFile_Thread::getVersionInfoFromVrc(const QString& filePath)
{
    QByteArray bytes;
    switch (vrcFileReader::load(filePath, bytes, followsLinks(filePath))) {
    case vrcFileReader::loadResult::Loaded:
        break;
    case vrcFileReader::loadResult::TooLarge:
        qCDebug(lcWorkers) << " getVersionInfoFromVrc / vrcFile too large to be genuine, not read";
        Q_EMIT isNotUpdateVRC(path);
        return false;
    case vrcFileReader::loadResult::ReadFailed:
        qCDebug(lcWorkers) << " getVersionInfoFromVrc / Cannot read vrcFile";
        return false;
    case vrcFileReader::loadResult::CannotOpen:
        qCDebug(lcWorkers) << " getVersionInfoFromVrc / Cannot open vrcFile";
        return false;
    }

    updateFileInfoStruct info;
    // readUpdate descrambles when byte 10 is 0x5A and needs a byte sum that is 0 modulo 256. The
    // header then sits at 32 * ((byte0 - 1) & 0xFF): byte0 = 2 puts the test bytes at 64 and 65.
    // Version bytes 1203 read "V12.03" and 12034, being above 8000, is divided to 1203 first.
    switch (vrcFileReader::readUpdate(bytes, info)) {
    case vrcFileReader::updateResult::Update:
        break;
    case vrcFileReader::updateResult::BadSum:
        qCDebug(lcWorkers) << " File integrity check return false ... ";
        Q_EMIT isNotUpdateVRC(path);
        return false;
    case vrcFileReader::updateResult::BadHeader:
        qCDebug(lcWorkers) << " HEADER TEST ERROR ... ";
        Q_EMIT headerTestError(path);
        return false;
    }
    info.deviceType = updateText() + periphName_List.value(info.periphIndex);
    info.filePath = filePath;

    // Outside listing mode, the record waits in updateInfo until the next successful read
    // overwrites it.
    if (mode == Mode_ListUpdate)
        Q_EMIT vrcUpdateInfo(info, false);
    else
        updateInfo = info;
    return true;
}

bool handleVrcFile_Thread::getConfigurationInfo(configurationFileInfoStruct& info, const QString& filePath,
                                                bool descramble)
{
    QByteArray bytes;
    const vrcFileReader::loadResult loaded = vrcFileReader::load(filePath, bytes, followsLinks(filePath));
    if (loaded != vrcFileReader::loadResult::Loaded) {
        qCDebug(lcWorkers) << (loaded == vrcFileReader::loadResult::TooLarge
                                   ? " getConfigurationInfo / vrcFile too large to be genuine, not read"
                                   : " getConfigurationInfo / Cannot open vrcFile")
                           << filePath;
        return false;
    }
    // A configuration needs more than 66 bytes and a valid stored date and time, the year being
    // 1792 plus its byte (232 gives 2024). Otherwise false, and the record may already hold the
    // appended version.
    return vrcFileReader::readConfiguration(bytes, descramble, info);
}

void handleVrcFile_Thread::getVrcConfigurationVersion(configurationFileInfoStruct& info,
                                                      const QByteArray& content)
{
    vrcFileReader::appendVersion(info, content);
}

QString handleVrcFile_Thread::getIdFromBA(const QByteArray& record)
{
    return vrcFileReader::parameterId(record);
}

int handleVrcFile_Thread::getTypeFromBA(const QByteArray& record)
{
    return vrcFileReader::parameterType(record);
}

int handleVrcFile_Thread::getDeceimalPointFromBA(const QByteArray& record)
{
    return vrcFileReader::parameterDecimals(record);
}

QString handleVrcFile_Thread::getValueFromBA(const QByteArray& record)
{
    // Gives "NULL" for an unknown type or a record too short for its value. Decimals pad small
    // numbers, so type 3 holding -5 with 2 places reads "-0.05".
    return vrcFileReader::parameterValue(record);
}
