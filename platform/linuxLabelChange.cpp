/*
 * Changes one volume's label from a heap object that owns itself. start() queues begin(). begin()
 * refuses a FAT label that cannot be stored, then asks UDisks2 over the system bus. Only errors
 * saying that UDisks2 does not serve the device lead on to setWithTool(), which runs the file
 * system's label tool as a timed QProcess. Either success goes to readBack(), and every path ends
 * in finish(), which reports at most once and deletes the object.
 */
#include "platform/linuxLabelChange.h"

#include "app/logCategories.h"
#include "platform/volumeLane.h"
#include "platform/volumeService.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <QVariantMap>

#include <algorithm>
#include <optional>

namespace {

const QString fuseFatType = QStringLiteral("fuse.fusefat");

// Looks in PATH first, then in the sbin folders. An empty result means setWithTool() gives up with
// "missing tool".
QString findProgram(const QString& name)
{
    // Debian keeps the file-system tools in sbin, which a desktop user's PATH may lack.
    const QString inPath = QStandardPaths::findExecutable(name);
    if (!inPath.isEmpty())
        return inPath;
    return QStandardPaths::findExecutable(name, {"/usr/sbin", "/sbin", "/usr/local/sbin"});
}

// The object path rule of UDisks2: letters, digits and "_" stay, any other byte becomes "_xx".
QString udisksObjectName(const QString& kernelName)
{
    // Each UTF-8 byte is handled on its own. "sdb1" stays "sdb1", while "dm-0" becomes "dm_2d0",
    // since '-' is byte 0x2d. A byte above 0x7F is cast to quint8 so that it always gives two hex
    // digits.
    QString out;
    for (const char c : kernelName.toUtf8()) {
        const bool plain =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
        out +=
            plain ? QString(QLatin1Char(c)) : QStringLiteral("_%1").arg(quint8(c), 2, 16, QLatin1Char('0'));
    }
    return out;
}

} // namespace

// Queuing begin() means done never runs before start() returns. The object is freed only through
// finish().
void linuxLabelChange::start(const target& volume, const QString& label, QObject* context,
                             std::function<void(bool)> done)
{
    auto* change = new linuxLabelChange(volume, label, context, std::move(done));
    QMetaObject::invokeMethod(change, &linuxLabelChange::begin, Qt::QueuedConnection);
}

// An empty label passes, since all_of over no characters is true; this is how a label is cleared.
// "A.B" fails on the '.', and any label of twelve or more characters fails on its length.
bool linuxLabelChange::isStorableFatLabel(const QString& label)
{
    static const QString refused = QStringLiteral("\"*+,./:;<=>?[\\]|");
    if (label.size() > 11)
        return false;
    return std::all_of(label.begin(), label.end(), [](QChar c) {
        return ((c.unicode() >= 0x20 && c.unicode() <= 0x7E) ||
                (c.unicode() >= 0xA0 && c.unicode() <= 0xFE)) &&
               !refused.contains(c);
    });
}

// No parent: the change outlives a caller that goes, and nothing ever waits for its tool.
linuxLabelChange::linuxLabelChange(const target& volumeToLabel, const QString& label, QObject* context,
                                   std::function<void(bool)> done)
    : volume(volumeToLabel), wanted(label), caller(context), report(std::move(done))
{
}

// Decides the label check in begin(), the choice of mlabel or fatlabel, and the case-insensitive
// comparison in readBack().
bool linuxLabelChange::isFat() const
{
    return volume.fsType == fuseFatType || volume.fsType == QLatin1String("vfat") ||
           volume.fsType == QLatin1String("msdos");
}

void linuxLabelChange::begin()
{
    // Only FAT labels are checked here; other file systems take the label as given.
    if (isFat() && !isStorableFatLabel(wanted)) {
        qCDebug(lcPlatform) << " \n linuxLabelChange::begin() | not a FAT label :" << wanted;
        finish(false);
        return;
    }
    setThroughUDisks();
}

void linuxLabelChange::setThroughUDisks()
{
    // Without a kernel name there is no UDisks2 object path to address, so the tool is the only
    // way.
    if (volume.kernelName.isEmpty()) {
        setWithTool();
        return;
    }
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) {
        setWithTool();
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.UDisks2"),
        QStringLiteral("/org/freedesktop/UDisks2/block_devices/") + udisksObjectName(volume.kernelName),
        QStringLiteral("org.freedesktop.UDisks2.Filesystem"), QStringLiteral("SetLabel"));
    // SetLabel takes the label and an options map, here empty.
    call << wanted << QVariantMap();
    // A desktop user may be asked to authorise the change.
    call.setInteractiveAuthorizationAllowed(true);
    // The watcher is a child of the change, so it goes when the change deletes itself.
    // udisksLimitMs bounds the wait, including time spent on an authorisation prompt.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, udisksLimitMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher] {
        watcher->deleteLater();
        const QDBusMessage reply = watcher->reply();
        if (reply.type() == QDBusMessage::ReplyMessage) {
            readBack();
            return;
        }
        qCDebug(lcPlatform) << " \n linuxLabelChange::setThroughUDisks() | error :" << reply.errorName()
                            << reply.errorMessage();
        static const QStringList notManaged = {
            "org.freedesktop.DBus.Error.ServiceUnknown", "org.freedesktop.DBus.Error.UnknownObject",
            "org.freedesktop.DBus.Error.UnknownInterface", "org.freedesktop.DBus.Error.UnknownMethod"};
        // Only these errors fall back to the tool; any other D-Bus error ends the change as
        // failed, with no tool tried.
        if (notManaged.contains(reply.errorName()))
            setWithTool();
        else
            finish(false);
    });
}

void linuxLabelChange::setWithTool()
{
    QString tool;
    QStringList args;
    QByteArray input;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QString& source = volume.source;
    if (isFat()) {
        // Windows writes FAT labels in the OEM code page, 850 in Western Europe; mtools can, where
        // fatlabel refuses every byte above 0x7F. mlabel counts the bytes of a label given on its
        // command line, so an accented label of eleven letters goes by standard input instead, in
        // Latin-1 under the C locale: mtools takes bytes that the locale cannot decode as Latin-1.
        if (!findProgram(QStringLiteral("mlabel")).isEmpty()) {
            tool = QStringLiteral("mlabel");
            // "-c" clears the label; otherwise the label goes on standard input, never on the
            // command line.
            args = wanted.isEmpty() ? QStringList{"-c", "-i", source, "::"} : QStringList{"-i", source, "::"};
            if (!wanted.isEmpty())
                input = wanted.toLatin1() + '\n';
            environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
            environment.insert(QStringLiteral("DEFAULT_CODEPAGE"), QStringLiteral("850"));
            environment.insert(QStringLiteral("MTOOLS_SKIP_CHECK"), QStringLiteral("1"));
        } else {
            tool = QStringLiteral("fatlabel");
            // "-r" removes the label. "--" keeps a label that begins with '-' from being read as
            // an option.
            args = wanted.isEmpty() ? QStringList{"-r", "--", source} : QStringList{"--", source, wanted};
        }
    } else if (volume.fsType == QLatin1String("exfat") || volume.fsType == QLatin1String("fuse.exfat")) {
        // exfatlabel knows no "--"; with options ending at the (absolute) device path a label
        // beginning with "-" stays a label.
        tool = QStringLiteral("exfatlabel");
        args = QStringList{source, wanted};
        environment.insert(QStringLiteral("POSIXLY_CORRECT"), QStringLiteral("1"));
    } else {
        qCDebug(lcPlatform) << " \n linuxLabelChange::setWithTool() | no label tool for :" << volume.fsType;
        finish(false);
        return;
    }
    // An empty source, such as a fusefat mount whose image was not found, fails here because it
    // does not start with '/'. A relative path fails too, so the device argument can never look
    // like an option.
    if (!source.startsWith(QLatin1Char('/')) || volume.readOnly || !QFileInfo(source).isWritable()) {
        qCDebug(lcPlatform) << " \n linuxLabelChange::setWithTool() | source not writable :" << source;
        finish(false);
        return;
    }
    const QString program = findProgram(tool);
    if (program.isEmpty()) {
        qCDebug(lcPlatform) << " \n linuxLabelChange::setWithTool() | missing tool :" << tool;
        finish(false);
        return;
    }

    auto* process = new QProcess(this);
    process->setProcessEnvironment(environment);
    // With nothing to write, standard input is the null device, so the tool cannot wait on an open
    // pipe.
    if (input.isEmpty())
        process->setStandardInputFile(QProcess::nullDevice());
    // The label is written once the tool is running, then the channel is closed so the tool sees
    // the end of its input.
    connect(process, &QProcess::started, process, [process, input] {
        if (!input.isEmpty()) {
            process->write(input);
            process->closeWriteChannel();
        }
    });
    // Other errors, such as a crash or a kill, still reach finished(), which reports them.
    // reported keeps finish() from reporting twice.
    connect(process, &QProcess::errorOccurred, this, [this, program](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        qCDebug(lcPlatform) << " \n linuxLabelChange::setWithTool() | cannot start :" << program;
        finish(false);
    });
    // As a child of the process, the timer goes with it. A kill ends in a CrashExit, which the
    // finished handler counts as a failure.
    auto* limit = new QTimer(process);
    limit->setSingleShot(true);
    connect(limit, &QTimer::timeout, process, [process, program] {
        qCDebug(lcPlatform) << " \n linuxLabelChange::setWithTool() | no answer from :" << program;
        process->kill();
    });
    connect(process, &QProcess::finished, this,
            [this, process, program, args, limit](int exitCode, QProcess::ExitStatus status) {
                limit->stop();
                if (status != QProcess::NormalExit || exitCode != 0) {
                    qCDebug(lcPlatform) << " \n linuxLabelChange::setWithTool() | failed :" << program << args
                                        << process->readAllStandardError();
                    finish(false);
                    return;
                }
                // An exit code of 0 alone does not count: the label must read back.
                readBack();
            });
    limit->start(toolLimitMs);
    process->start(program, args);
}

void linuxLabelChange::readBack()
{
    // Only the root is captured for the lane, so the reading lambda never touches this object.
    const QString root = volume.root;
    // The outcome comes from the event loop anyway: nothing waits for the stick here.
    volumeLane::of(root)->post(
        this, [root] { return volumeService::instance().labelOf(root); },
        [this](const std::optional<QString>& label) {
            // The reader drops the blanks that pad a label; FAT keeps no case.
            QString expected = wanted;
            // "DATA  " is expected back as "DATA". For FAT, "data" read back as "DATA" counts as
            // the same label. An unreadable label (nullopt) never counts.
            while (expected.endsWith(QLatin1Char(' ')))
                expected.chop(1);
            const bool same =
                label && label->compare(expected, isFat() ? Qt::CaseInsensitive : Qt::CaseSensitive) == 0;
            if (!same)
                qCDebug(lcPlatform) << " \n linuxLabelChange::readBack() | set :" << wanted
                                    << "| reads back as :"
                                    << (label ? *label : QStringLiteral("(unreadable)"));
            finish(same);
        });
}

void linuxLabelChange::finish(bool done)
{
    // reported turns later calls into no-ops. If the caller has been destroyed the QPointer is
    // null: nothing is reported, but the change still deletes itself.
    if (reported)
        return;
    reported = true;
    if (caller)
        report(done);
    deleteLater();
}
