// Adding files by the file dialog or by dragging them onto the window: the slide that uncovers
// the drop zone, the dispatch of each path by its kind, and the direct copies (licence files,
// shape sets). Packages and job collections go through the copy queue.
#include "manager/usbManagerWidget.h"

#include "drives/UsbStickWidget.h"
#include "drives/usbDriveInfoStruct.h"
#include "manager/customTabWidget.h"
#include "manager/dropZone.h"
#include "manager/overlayHost.h"
#include "manager/shpOrLocalizedSprayingDialog.h"
#include "platform/nativeFileSystem.h"
#include "widgets/doubleCircleButtonsContainer.h"
#include "widgets/multiButtonContainer.h"
#include "workers/handleCopyQmf_Thread.h"
#include "workers/handleCopyQuf_Thread.h"
#include "workers/handleVrcFile_Thread.h"

#include <QDebug>
#include <QDragEnterEvent>
#include <QFileDialog>
#include <QFrame>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QUrl>

#include <algorithm>

#include <sys/stat.h>

namespace {
constexpr int maxDroppedUrls = 32;

const QStringList& droppedExtensions()
{
    static const QStringList extensions{QStringLiteral(".vrc"), QStringLiteral(".qcf"),
                                        QStringLiteral(".quf"), QStringLiteral(".LIC"),
                                        QStringLiteral(".shp"), QStringLiteral(".qmf")};
    return extensions;
}

// The local path of a dropped URL by its bytes: a name that is not UTF-8 keeps them. Empty for a
// URL that names no local file.
QString localPathOf(const QUrl& url)
{
    if (!url.isLocalFile())
        return QString();
    if (!url.host().isEmpty())
        return url.toLocalFile();
    return nativeFileSystem::decodeName(
        QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()));
}

// Through a link, as the copies read it.
bool isRegularFile(const QString& path)
{
    struct stat status;
    return ::stat(nativeFileSystem::encodeName(path).constData(), &status) == 0 && S_ISREG(status.st_mode);
}

// The path with its file name changed; the folder stays as it is, whatever it holds.
QString withFileName(const QString& path, const QString& name)
{
    return path.left(path.lastIndexOf(QLatin1Char('/')) + 1) + name;
}

QString companionOf(const QString& path, const QString& extension)
{
    QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    return withFileName(path, name.replace(QLatin1String(".shp"), extension));
}
} // namespace

void usbManagerWidget::dragEnterEvent(QDragEnterEvent* event)
{
    dropArea->dragEntered(event);
}

void usbManagerWidget::dragMoveEvent(QDragMoveEvent* event)
{
    dropArea->dragMoved(event);
}

void usbManagerWidget::dragLeaveEvent(QDragLeaveEvent* event)
{
    dropArea->dragLeft(event);
}

void usbManagerWidget::dropEvent(QDropEvent* event)
{
    handleDropData(event->mimeData());
    dropArea->dropped(event);
}

void usbManagerWidget::startDragDropEnterAnim(int side)
{
    dropArea->startDragDropEnterAnim(side);
}

void usbManagerWidget::startDragDropLeaveAnim()
{
    dropArea->startDragDropLeaveAnim();
}

qreal usbManagerWidget::getPosY() const
{
    return dropArea->getPosY();
}

void usbManagerWidget::setPosY(qreal value)
{
    dropArea->setPosY(value);
}

void usbManagerWidget::slideContent(int step)
{
    for (QWidget* content : std::initializer_list<QWidget*>{
             separatorLine, usbStickWidget, tabWidget, addDeleteButtonContainer, renameSendButtonContainer})
        content->move(content->x() - step, content->y());
    if (licFileLabel)
        licFileLabel->move(addDeleteButtonContainer->x() - windowWidth + 100, licFileLabel->y());
}

void usbManagerWidget::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event);
    QPainter painter(this);
    dropArea->paint(painter);
}

void usbManagerWidget::handleDropData(const QMimeData* mimeData)
{
    const QList<QUrl> urls = mimeData ? mimeData->urls() : QList<QUrl>();
    qDebug() << " \n usbManagerWidget::handleDropData() | urls :" << urls;
    QStringList paths;
    for (const QUrl& url : urls.mid(0, maxDroppedUrls)) {
        const QString path = localPathOf(url);
        if (path.isEmpty())
            continue;
        if (std::any_of(droppedExtensions().cbegin(), droppedExtensions().cend(),
                        [&path](const QString& extension) { return path.contains(extension); })) {
            qDebug() << " dropped file to add : " << path;
            paths << path;
        }
    }
    addSelectedFiles(paths);
}

void usbManagerWidget::displaySelectFileDialog()
{
    QFileDialog dialog(this, QString(), QString(), QString());
    dialog.setObjectName(QStringLiteral("selectFileDialog"));
    dialog.setDirectory(QDir::homePath());
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setNameFilter(QStringLiteral("Tillvane files (*.vrc ; *.qcf ; *quf ; *qmf ; *LIC ; *shp ; )"));
    QStringList chosen;
    if (dialog.exec() == QDialog::Accepted)
        chosen = dialog.selectedFiles();
    addSelectedFiles(chosen);
}

void usbManagerWidget::addSelectedFiles(const QStringList& fileAbsolutePath_List)
{
    qDebug() << " \n usbManagerWidget::addSelectedFiles() | files :" << fileAbsolutePath_List;
    for (const QString& path : fileAbsolutePath_List) {
        // A folder, a FIFO, a device or a dangling link: nothing to add, and nothing to ask.
        if (!isRegularFile(path)) {
            qDebug() << " not a file, not added :" << path;
            continue;
        }
        const QFileInfo chosen(path);
        if (path.contains(QLatin1String(".vrc"))) {
            auto* worker = new handleVrcFile_Thread(handleVrcFile_Thread::Mode_Add, path);
            connect(worker, &handleVrcFile_Thread::fileConflict, this,
                    &usbManagerWidget::displayFileConflictWindow);
            connect(worker, &handleVrcFile_Thread::vrcUpdateInfo, this,
                    &usbManagerWidget::addNewVrcUpdateInfo);
            connect(worker, &handleVrcFile_Thread::vrcConfigurationInfo, this,
                    &usbManagerWidget::addNewVrcConfigurationInfo);
            connect(worker, &QThread::finished, worker, &QObject::deleteLater);
            trackStickWriter(worker);
        } else if (path.contains(QLatin1String(".quf"))) {
            const QString target =
                findSuitableName(selectedUsbDrivePath + chosen.fileName(), QStringLiteral("quf"));
            auto* worker = new handleCopyQuf_Thread(chosen, target);
            connect(worker, &handleCopyQuf_Thread::qufCopyDone, this, &usbManagerWidget::addNewQufFile);
            connect(worker, &QThread::finished, worker, &QObject::deleteLater);
            enqueueCopy(worker);
        } else if (path.contains(QLatin1String(".qcf"))) {
            addNewQcfFile(chosen);
        } else if (path.contains(QLatin1String(".qmf"))) {
            addNewQmfFile(chosen);
        } else if (path.contains(QLatin1String(".LIC"))) {
            addNewLicFile(chosen);
        } else if (path.contains(QLatin1String(".shp"))) {
            shpOrLocalizedSprayingFile(chosen);
        }
    }
    usbStickWidget->updateFreeSpace();
}

void usbManagerWidget::addNewQmfFile(const QFileInfo& chosenFile)
{
    qmfFileInfoStruct info;
    info.fileName = chosenFile.fileName();
    info.serialNumber = QStringLiteral("NULL");
    const QString target = selectedUsbDrivePath + chosenFile.fileName();
    getQmfInfoFromFileName(info);
    info.filePath = chosenFile.filePath();
    if (chosenFile.fileName().contains(QLatin1String("TRANSFERED_"))) {
        info.fileName.remove(QStringLiteral("TRANSFERED_"));
        info.exportState = xmlData.getUIText(QStringLiteral("Commun/Yes"));
    } else {
        info.exportState = xmlData.getUIText(QStringLiteral("Commun/No"));
    }
    if (info.serialNumber == QLatin1String("NULL")) {
        qDebug() << " usbManagerWidget::addNewQmfFile() | not a job collection :" << chosenFile.filePath();
        return;
    }
    auto* worker = new handleCopyQmf_Thread(info, target);
    connect(worker, &handleCopyQmf_Thread::qmfCopyDone, this, &usbManagerWidget::addNewQmfFileDone);
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    connect(worker, &QObject::destroyed, this, &usbManagerWidget::copyThreadDestroyed);
    enqueueCopy(worker);
}

// Never over a licence of that name, never a partial file. The free space is read after the
// copy: the dispatcher's reading waits behind it on the stick's lane.
void usbManagerWidget::addNewLicFile(const QFileInfo& chosenFile)
{
    const QString source = chosenFile.filePath();
    const QString target = selectedUsbDrivePath + chosenFile.fileName();
    copyOnStick(
        [files = layout.stickFiles, source, target](const std::function<bool()>& stopRequested) {
            if (files.copyAsNew(source, target, stopRequested))
                return target;
            qDebug() << " Cannot copy LIC File :" << source << " to " << target;
            return QString();
        },
        [this](const QString& copied) {
            if (copied.isEmpty())
                return;
            addFileToSystemWatcher(copied);
            tabModel.licFileInfoList.append(QFileInfo(copied));
            updateLicFileLabel();
        });
}

void usbManagerWidget::shpOrLocalizedSprayingFile(const QFileInfo& currentShpFile)
{
    qDebug() << " \n usbManagerWidget::shpOrLocalizedSprayingFile() | file :" << currentShpFile.filePath();
    const QRect managerGeometry = geometry();
    const bool isFirstOverlay = !overlays->isBlurred();
    auto* dialog = new shpOrLocalizedSprayingDialog(currentShpFile, isFirstOverlay, managerGeometry);
    applyBlur();
    connect(dialog, &shpOrLocalizedSprayingDialog::isShp, this, &usbManagerWidget::addDoseModulationFile);
    connect(dialog, &shpOrLocalizedSprayingDialog::isLocalizedSPraying, this,
            &usbManagerWidget::addLocalizedSprayingFile);
    connect(dialog, &shpOrLocalizedSprayingDialog::dialogWillClose, this,
            &usbManagerWidget::handleDialogWillClose);
    showOverlay(dialog);
}

void usbManagerWidget::addDoseModulationFile(const QFileInfo& shpFile)
{
    qDebug() << " \n usbManagerWidget::addDoseModulationFile() | file :" << shpFile.filePath();
    copyShpFiles(shpFile, true);
}

void usbManagerWidget::addLocalizedSprayingFile(const QFileInfo& shpFile)
{
    qDebug() << " \n usbManagerWidget::addLocalizedSprayingFile() | file :" << shpFile.filePath();
    copyShpFiles(shpFile, false);
}

// The three files of a set, as a whole or not at all: the companions are named after the
// ".shp" file's own name, and nothing on the stick is ever replaced.
void usbManagerWidget::copyShpFiles(const QFileInfo& shpFile, bool isDoseModulation)
{
    const QString shp = shpFile.filePath();
    // A ".shp" only in a folder's name names no set: its companions would be the file itself.
    if (!shpFile.fileName().contains(QLatin1String(".shp")))
        return;
    const QString shx = companionOf(shp, QStringLiteral(".shx"));
    const QString dbf = companionOf(shp, QStringLiteral(".dbf"));
    if (nativeFileSystem::fileStatus(shx).kind == nativeFileSystem::EntryKind::Missing ||
        nativeFileSystem::fileStatus(dbf).kind == nativeFileSystem::EntryKind::Missing) {
        qDebug() << " usbManagerWidget::copyShpFiles() | incomplete shape set :" << shp;
        return;
    }
    const QString folder = selectedUsbDrivePath + (isDoseModulation ? layout.doseModulationDirName
                                                                    : layout.localizedSprayingDirName);
    const QString shpTarget = folder + shpFile.fileName();
    const QStringList sources{shp, shx, dbf};
    const QStringList targets{shpTarget, companionOf(shpTarget, QStringLiteral(".shx")),
                              companionOf(shpTarget, QStringLiteral(".dbf"))};
    copyOnStick(
        [files = layout.stickFiles, sources, targets](const std::function<bool()>& stopRequested) {
            static const char* const failures[] = {
                " Cannot copy SHP File :", " Cannot copy SHX File :", " Cannot copy DBF File :"};
            for (qsizetype i = 0; i < sources.size(); ++i) {
                if (files.copyAsNew(sources[i], targets[i], stopRequested))
                    continue;
                qDebug() << failures[i] << sources[i] << " to " << targets[i];
                for (qsizetype done = 0; done < i; ++done)
                    files.removeFile(targets[done]);
                return QString();
            }
            return targets.first();
        },
        [this, isDoseModulation](const QString& copied) {
            if (!copied.isEmpty()) {
                const int tab = isDoseModulation ? ShpTab : LocalizedSprayingTab;
                if (isDoseModulation)
                    addDoseModulationInfoLine(QFileInfo(copied), true);
                else
                    addLocalizedSprayingInfoLine(QFileInfo(copied), true);
                updateTabCaption(tab);
                highlightTab(tab);
                addFileToSystemWatcher(copied);
            }
            usbStickWidget->updateFreeSpace();
        });
}
