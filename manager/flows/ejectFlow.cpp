#include "manager/flows/ejectFlow.h"

#include "app/globals.h"
#include "app/logCategories.h"
#include "drives/usbDriveInfoStruct.h"
#include "manager/dialogs/ejectUsbDialog.h"
#include "platform/nativeFileSystem.h"
#include "platform/tempTools.h"

#include <QDir>

#include <utility>

namespace {
// On this system the drive "letter" is the stick's mount path, given without its closing "/".
QString ejectDriveLetter()
{
    QString letter = selectedUsbDrivePath;
    letter.remove(QStringLiteral(":/"));
    return QDir::cleanPath(letter);
}
} // namespace

ejectFlow::ejectFlow(host& owner, QObject* parent) : ejectFlow(owner, platformServices::system(), parent) {}

ejectFlow::ejectFlow(host& owner, const platformServices& services, QObject* parent)
    : QObject(parent), window(owner), startTool(services.startTool)
{
}

ejectUsbDialog* ejectFlow::question() const
{
    return ejectDialog;
}

bool ejectFlow::closeRequested()
{
    if (leaving)
        return true;
    // One question at a time, and none once the eject has begun: its end closes the window.
    if (ejecting || ejectDialog)
        return false;
    ejectDialog = window.openEjectQuestion();
    if (ejectDialog) {
        connect(ejectDialog, &ejectUsbDialog::yes, this, &ejectFlow::ejectAndLeave);
        connect(ejectDialog, &ejectUsbDialog::no, this, &ejectFlow::leaveOnly);
    }
    return false;
}

void ejectFlow::ejectAndLeave()
{
    // Closed without its closing signal: the window stays blurred until it goes.
    if (ejectDialog)
        ejectDialog->close();
    start(true);
}

void ejectFlow::leaveOnly()
{
    if (ejectDialog)
        ejectDialog->close();
    leave();
}

void ejectFlow::leave()
{
    // Closed rather than deleted, so that the application sees its last window go and ends.
    leaving = true;
    window.closeWindow();
}

void ejectFlow::start(bool leaveAfter)
{
    qCDebug(lcManager) << " \n usbManagerWidget::prepareEjectAndLeave() | leaveApp :" << leaveAfter;
    if (ejecting) {
        qCDebug(lcManager) << " an eject is already under way: request ignored";
        return;
    }
    leaveAppAfterEject = leaveAfter;
    ejecting = true;

    // The archive chains only read the stick, for rows that the eject ends anyway (a package's
    // copy is complete before its chain starts): they are stopped rather than waited for, and the
    // eject waits only until their archivers have gone.
    window.stopStickReaders();

    QObject* watcherToDelete = window.takeStickWatcher();
    if (!watcherToDelete) {
        watcherGone();
        return;
    }
    // The deletion's destroyed() runs watcherGone at once.
    connect(watcherToDelete, &QObject::destroyed, this, &ejectFlow::watcherGone);
    delete watcherToDelete;
}

void ejectFlow::watcherGone()
{
    qCDebug(lcManager) << " \n systemWatcher destroyed, will disconnect usb now ...";
    if (!window.stickBusy()) {
        startEjectTool();
        return;
    }
    // Unmounting now would cut a file half written.
    qCDebug(lcManager) << " the stick is still being written: the eject waits for the end";
    window.showEjectWait();
    waitingForWrites = true;
}

void ejectFlow::stickWritesEnded()
{
    if (!std::exchange(waitingForWrites, false))
        return;
    startEjectTool();
}

void ejectFlow::startEjectTool()
{
    const QString program = tillvaneTempPath + tempTools::ejectToolName();
    const QStringList arguments{QStringLiteral("/REMOVELETTER"), ejectDriveLetter()};
    const QString command = program + QLatin1Char(' ') + arguments.join(QLatin1Char(' '));
    qCDebug(lcManager) << " ejectUsb CMD :" << command;

    window.showEjectWait();
    // Owned by the flow: a tool that never starts leaves nothing behind once the window goes.
    toolRunner* process =
        startTool(program, arguments, command, false, toolRunner::lifetime::independent, this);
    connect(process, &toolRunner::exited, this, [this](int exitCode) { toolEnded(exitCode); });
    connect(process, &toolRunner::couldNotStart, this, [this, process, program] {
        // No end will be reported: leave as after the tool's end rather than stay without a way out.
        const bool missing =
            nativeFileSystem::fileStatus(program).kind == nativeFileSystem::EntryKind::Missing;
        qCDebug(lcManager) << " \n usbManagerWidget::startEjectTool() | cannot start the eject tool"
                           << program << (missing ? "(missing)" : "(not runnable)")
                           << ": the stick is left mounted";
        process->deleteLater();
        toolEnded(-1);
    });
}

void ejectFlow::toolEnded(int exitCode)
{
    qCDebug(lcManager) << " \n usbManagerWidget::ejectProcessExitCode() | exitCode :" << exitCode;
    if (leaveAppAfterEject)
        leave();
    else
        window.returnToSelection();
}
