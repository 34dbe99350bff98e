/*
 * Turns files chosen in the file dialog or dropped on the window into adds on the stick. Both ways
 * end in addSelectedFiles, which keeps regular files only and sends each to the first kind, in a
 * fixed order, that its path contains. Solvik files go to a tracked worker, packages and job
 * collections to copyQueue, licences and shape sets to copyOnStick, and Quorix exports to the
 * host. A shape file first goes through a question whose answer picks its target folder. Results
 * come back to the host on the GUI thread, and the free space is read again after each batch.
 */
#include "manager/flows/fileAdding.h"

#include "app/logCategories.h"
#include "manager/dialogs/shpOrLocalizedSprayingDialog.h"
#include "manager/flows/copyQueue.h"
#include "manager/rules/stickLayout.h"
#include "manager/rules/stickListingRules.h"
#include "manager/tabs/fileTabs.h"
#include "platform/nativeFileSystem.h"
#include "workers/handleCopyQmf_Thread.h"
#include "workers/handleCopyQuf_Thread.h"
#include "workers/handleVrcFile_Thread.h"

#include <QFileDialog>
#include <QMimeData>
#include <QUrl>

#include <algorithm>

namespace {
// Only the first 32 URLs of a drop are looked at; the rest are ignored.
constexpr int maxDroppedUrls = 32;

const QStringList& droppedExtensions()
{
    // Matched as case-sensitive substrings anywhere in the path, not as suffixes: ".LIC" takes
    // only upper case, ".shp" only lower case, and a folder name holding one of them is enough
    // here; the regular-file check comes later in addSelectedFiles.
    static const QStringList extensions{QStringLiteral(".vrc"), QStringLiteral(".qcf"),
                                        QStringLiteral(".quf"), QStringLiteral(".LIC"),
                                        QStringLiteral(".shp"), QStringLiteral(".qmf")};
    return extensions;
}

// The local path of a dropped URL by its bytes: a name that is not UTF-8 keeps them. Empty for a
// URL that names no local file.
QString localPathOf(const QUrl& url)
{
    // A URL that is not a local file gives an empty path, which handleDropData skips.
    if (!url.isLocalFile())
        return QString();
    // A URL with a host is left to QUrl's own conversion; only host-less paths are decoded by
    // their bytes.
    if (!url.host().isEmpty())
        return url.toLocalFile();
    // The fully encoded path is ASCII, so toLatin1 loses nothing; percent-decoding then gives the
    // raw name bytes, which decodeName turns into the file name.
    return nativeFileSystem::decodeName(
        QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()));
}

// Through a link, as the copies read it.
bool isRegularFile(const QString& path)
{
    return nativeFileSystem::targetKind(path) == nativeFileSystem::EntryKind::File;
}

// The path with its file name changed; the folder stays as it is, whatever it holds.
QString withFileName(const QString& path, const QString& name)
{
    // Everything up to and including the last '/' is kept; with no '/' lastIndexOf gives -1, so
    // the result is the name alone. Example: "/home/u/F.shp" with "F.dbf" gives "/home/u/F.dbf".
    return path.left(path.lastIndexOf(QLatin1Char('/')) + 1) + name;
}

QString companionOf(const QString& path, const QString& extension)
{
    // Only the file name is rewritten, and QString::replace changes every ".shp" in it,
    // case-sensitively: "F.shp" becomes "F.shx", while "F.SHP" comes back unchanged.
    QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    return withFileName(path, name.replace(QLatin1String(".shp"), extension));
}
} // namespace

fileAdding::fileAdding(fileTabs& tabs, const stickLayout& stick, copyQueue& copyQueue, host& owner,
                       QObject* parent)
    : QObject(parent), tabModel(tabs), layout(stick), copies(copyQueue), window(owner)
{
}

void fileAdding::handleDropData(const QMimeData* mimeData)
{
    // A null mimeData counts as an empty drop; addSelectedFiles still runs and reads the free
    // space again.
    const QList<QUrl> urls = mimeData ? mimeData->urls() : QList<QUrl>();
    qCDebug(lcManager) << " \n usbManagerWidget::handleDropData() | urls :" << urls;
    QStringList paths;
    for (const QUrl& url : urls.mid(0, maxDroppedUrls)) {
        const QString path = localPathOf(url);
        if (path.isEmpty())
            continue;
        if (std::any_of(droppedExtensions().cbegin(), droppedExtensions().cend(),
                        [&path](const QString& extension) { return path.contains(extension); })) {
            qCDebug(lcManager) << " dropped file to add : " << path;
            paths << path;
        }
    }
    addSelectedFiles(paths);
}

void fileAdding::displaySelectFileDialog()
{
    QFileDialog dialog(window.dialogParent(), QString(), QString(), QString());
    dialog.setObjectName(QStringLiteral("selectFileDialog"));
    dialog.setDirectory(QDir::homePath());
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setNameFilter(QStringLiteral("Tillvane files (*.vrc ; *.qcf ; *quf ; *qmf ; *LIC ; *shp ; )"));
    QStringList chosen;
    // A cancelled dialog leaves the list empty, and the call below still reads the free space
    // again.
    if (dialog.exec() == QDialog::Accepted)
        chosen = dialog.selectedFiles();
    addSelectedFiles(chosen);
}

void fileAdding::addSelectedFiles(const QStringList& fileAbsolutePath_List)
{
    qCDebug(lcManager) << " \n usbManagerWidget::addSelectedFiles() | files :" << fileAbsolutePath_List;
    for (const QString& path : fileAbsolutePath_List) {
        // A folder, a FIFO, a device or a dangling link: nothing to add, and nothing to ask.
        if (!isRegularFile(path)) {
            qCDebug(lcManager) << " not a file, not added :" << path;
            continue;
        }
        const QFileInfo chosen(path);
        // The kinds are tried in this order on the whole path, so a path holding two markers goes
        // to the first: "/a.vrc/b.quf" is taken as a Solvik file.
        if (path.contains(QLatin1String(".vrc"))) {
            // Not queued: the worker runs beside the queue and counts as a stick writer until it
            // is destroyed, which the finished-to-deleteLater link below brings about.
            auto* worker = new handleVrcFile_Thread(handleVrcFile_Thread::Mode_Add, path);
            connect(worker, &handleVrcFile_Thread::fileConflict, this,
                    [this](const QList<updateFileInfoStruct>& pair) { window.updateConflict(pair); });
            connect(worker, &handleVrcFile_Thread::vrcUpdateInfo, this,
                    [this](const updateFileInfoStruct& info, bool isNew) {
                        window.solvikUpdateRead(info, isNew);
                    });
            connect(worker, &handleVrcFile_Thread::vrcConfigurationInfo, this,
                    [this](const configurationFileInfoStruct& info, bool isNew) {
                        window.solvikConfigurationRead(info, isNew);
                    });
            connect(worker, &QThread::finished, worker, &QObject::deleteLater);
            copies.trackStickWriter(worker);
        } else if (path.contains(QLatin1String(".quf"))) {
            const QString target =
                window.freeStickName(layout.root + chosen.fileName(), QStringLiteral("quf"));
            auto* worker = new handleCopyQuf_Thread(chosen, target);
            // No destroyed-to-copyThreadDestroyed link here, unlike the job collections:
            // qufCopyDone hands the worker to the host as the queue entry, and the host's reading
            // of the package ends that entry's turn.
            connect(worker, &handleCopyQuf_Thread::qufCopyDone, this,
                    [this](QObject* entry, const QString& copied) { window.packageCopied(entry, copied); });
            connect(worker, &QThread::finished, worker, &QObject::deleteLater);
            copies.enqueueCopy(worker);
        } else if (path.contains(QLatin1String(".qcf"))) {
            // A Quorix export is left wholly to the host; nothing is queued here.
            window.addQuorixExport(chosen);
        } else if (path.contains(QLatin1String(".qmf"))) {
            addNewQmfFile(chosen);
        } else if (path.contains(QLatin1String(".LIC"))) {
            addNewLicFile(chosen);
        } else if (path.contains(QLatin1String(".shp"))) {
            shpOrLocalizedSprayingFile(chosen);
        }
    }
    // Called once per batch, also for an empty one, after every path has been dispatched.
    window.refreshFreeSpace();
}

void fileAdding::addNewQmfFile(const QFileInfo& chosenFile)
{
    qmfFileInfoStruct info;
    info.fileName = chosenFile.fileName();
    // If getQmfInfoFromFileName leaves the serial number at this marker, the file is not taken as
    // a job collection and nothing is copied.
    info.serialNumber = QStringLiteral("NULL");
    // The target keeps the chosen name with its prefix, while only the listed name loses it:
    // "TRANSFERED_A.qmf" is copied under that name but listed as "A.qmf" with export state Yes.
    const QString target = layout.root + chosenFile.fileName();
    stickListingRules::getQmfInfoFromFileName(info);
    // Set after the parse, so any filePath the parse wrote is replaced by the source path the
    // worker copies from.
    info.filePath = chosenFile.filePath();
    if (chosenFile.fileName().contains(QLatin1String("TRANSFERED_"))) {
        info.fileName.remove(QStringLiteral("TRANSFERED_"));
        info.exportState = xmlData.getUIText(QStringLiteral("Commun/Yes"));
    } else {
        info.exportState = xmlData.getUIText(QStringLiteral("Commun/No"));
    }
    if (info.serialNumber == QLatin1String("NULL")) {
        qCDebug(lcManager) << " usbManagerWidget::addNewQmfFile() | not a job collection :"
                           << chosenFile.filePath();
        return;
    }
    auto* worker = new handleCopyQmf_Thread(info, target);
    connect(worker, &handleCopyQmf_Thread::qmfCopyDone, this,
            [this](const qmfFileInfoStruct& copied) { window.jobCollectionCopied(copied); });
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    // The next queued copy starts when this worker is deleted, which the finished-to-deleteLater
    // link above brings about.
    connect(worker, &QObject::destroyed, &copies, &copyQueue::copyThreadDestroyed);
    copies.enqueueCopy(worker);
}

// Never over a licence of that name, never a partial file. The free space is read after the
// copy: the dispatcher's reading waits behind it on the stick's lane.
void fileAdding::addNewLicFile(const QFileInfo& chosenFile)
{
    const QString source = chosenFile.filePath();
    const QString target = layout.root + chosenFile.fileName();
    copies.copyOnStick(
        [files = layout.stickFiles, source, target](const std::function<bool()>& stopRequested) {
            if (files.copyAsNew(source, target, stopRequested))
                return target;
            qCDebug(lcManager) << " Cannot copy LIC File :" << source << " to " << target;
            return QString();
        },
        [this](const QString& copied) {
            // A failed or stopped copy adds nothing to the tab model.
            if (copied.isEmpty())
                return;
            window.watchStickFile(copied);
            tabModel.licFileInfoList.append(QFileInfo(copied));
            window.licenceAdded();
        });
}

void fileAdding::shpOrLocalizedSprayingFile(const QFileInfo& currentShpFile)
{
    qCDebug(lcManager) << " \n usbManagerWidget::shpOrLocalizedSprayingFile() | file :"
                       << currentShpFile.filePath();
    const QRect managerGeometry = window.dialogParent()->geometry();
    // True when no overlay covers the window yet, so the dialog knows whether it stacks on
    // another.
    const bool isFirstOverlay = !window.overlayShown();
    auto* dialog = new shpOrLocalizedSprayingDialog(currentShpFile, isFirstOverlay, managerGeometry);
    // Each answer carries the file back and picks the target folder through copyShpFiles.
    connect(dialog, &shpOrLocalizedSprayingDialog::isShp, this, &fileAdding::addDoseModulationFile);
    connect(dialog, &shpOrLocalizedSprayingDialog::isLocalizedSPraying, this,
            &fileAdding::addLocalizedSprayingFile);
    window.showQuestion(dialog);
}

void fileAdding::addDoseModulationFile(const QFileInfo& shpFile)
{
    qCDebug(lcManager) << " \n usbManagerWidget::addDoseModulationFile() | file :" << shpFile.filePath();
    copyShpFiles(shpFile, true);
}

void fileAdding::addLocalizedSprayingFile(const QFileInfo& shpFile)
{
    qCDebug(lcManager) << " \n usbManagerWidget::addLocalizedSprayingFile() | file :" << shpFile.filePath();
    copyShpFiles(shpFile, false);
}

// The three files of a set, as a whole or not at all: the companions are named after the
// ".shp" file's own name, and nothing on the stick is ever replaced.
void fileAdding::copyShpFiles(const QFileInfo& shpFile, bool isDoseModulation)
{
    const QString shp = shpFile.filePath();
    // A ".shp" only in a folder's name names no set: its companions would be the file itself.
    if (!shpFile.fileName().contains(QLatin1String(".shp")))
        return;
    // The companions are looked for beside the source: "/d/F.shp" needs "/d/F.shx" and "/d/F.dbf",
    // and if either is missing nothing is copied.
    const QString shx = companionOf(shp, QStringLiteral(".shx"));
    const QString dbf = companionOf(shp, QStringLiteral(".dbf"));
    if (nativeFileSystem::fileStatus(shx).kind == nativeFileSystem::EntryKind::Missing ||
        nativeFileSystem::fileStatus(dbf).kind == nativeFileSystem::EntryKind::Missing) {
        qCDebug(lcManager) << " usbManagerWidget::copyShpFiles() | incomplete shape set :" << shp;
        return;
    }
    // The folder depends only on the answer; the file names stay those of the source set.
    const QString folder =
        layout.root + (isDoseModulation ? layout.doseModulationDirName : layout.localizedSprayingDirName);
    const QString shpTarget = folder + shpFile.fileName();
    const QStringList sources{shp, shx, dbf};
    const QStringList targets{shpTarget, companionOf(shpTarget, QStringLiteral(".shx")),
                              companionOf(shpTarget, QStringLiteral(".dbf"))};
    copies.copyOnStick(
        [files = layout.stickFiles, sources, targets](const std::function<bool()>& stopRequested) {
            // Indexed together with sources and targets, which all hold shp, shx, dbf in that
            // order.
            static const char* const failures[] = {
                " Cannot copy SHP File :", " Cannot copy SHX File :", " Cannot copy DBF File :"};
            for (qsizetype i = 0; i < sources.size(); ++i) {
                if (files.copyAsNew(sources[i], targets[i], stopRequested))
                    continue;
                qCDebug(lcManager) << failures[i] << sources[i] << " to " << targets[i];
                // Removes the targets already made: if the dbf copy fails (i = 2), the shp and shx
                // targets are removed.
                for (qsizetype done = 0; done < i; ++done)
                    files.removeFile(targets[done]);
                return QString();
            }
            // The shp target stands for the whole set in the done callback.
            return targets.first();
        },
        [this, isDoseModulation](const QString& copied) {
            if (!copied.isEmpty()) {
                window.shapeSetAdded(QFileInfo(copied), isDoseModulation);
                window.watchStickFile(copied);
            }
            // Read again whether or not the set was added.
            window.refreshFreeSpace();
        });
}
