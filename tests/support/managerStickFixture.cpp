/*
 * Holds a media root, a stick in it and the manager over that stick; they are made in that order
 * and torn down in reverse. useStick or useFatStick sets root and the stick fixture, addFiles
 * writes files onto that stick, and openManager opens the manager over root, so a stick must be in
 * use before either of the last two is called.
 */
#include "support/managerStickFixture.h"

#include "drives/usbDriveInfoStruct.h"
#include "manager/usbManagerWidget.h"
#include "workers/fileWorkerThread.h"

#include "support/managerOverlayTesting.h"
#include "support/managerTesting.h"
#include "support/mediaRootFixture.h"
#include "support/stickFixture.h"

#include <QTest>

managerStickFixture::managerStickFixture() : media(std::make_unique<mediaRootFixture>()) {}

managerStickFixture::~managerStickFixture()
{
    // The manager goes first so that it starts no new workers; then the fixture waits up to 10 s
    // for every file worker to end, and ignores the result.
    manager.reset();
    // The workers read the stick: it stays until they are done (the test checks the count).
    (void)QTest::qWaitFor([] { return fileWorkerThread::liveCount() == 0; }, 10000);
    stick.reset();
    media.reset();
    // Clears the global that managerTesting::open set to root.
    selectedUsbDrivePath.clear();
}

QString managerStickFixture::useStick(const QString& name, const QStringList& subFolders)
{
    // The name "FAT" mounts an image named CFG, labelled CFG.
    if (name == QLatin1String("FAT"))
        return useFatStick(QStringLiteral("CFG"), QStringLiteral("CFG"));
    root = media->addStick(name, subFolders);
    if (root.isEmpty())
        return QStringLiteral("no stick folder");
    stick = std::make_unique<stickFixture>(root);
    return QString();
}

QString managerStickFixture::useFatStick(const QString& name, const QString& label)
{
    const QString unavailable = mediaRootFixture::fatStickUnavailable();
    if (!unavailable.isEmpty())
        return unavailable;
    root = media->mountFatStick(name, label);
    if (root.isEmpty())
        return mediaRootFixture::mountRefused();
    stick = std::make_unique<stickFixture>(root);
    return QString();
}

QString managerStickFixture::addFiles(const QStringList& files)
{
    for (const QString& file : files) {
        // Stops at the first failure and returns its name; files written before it stay on the
        // stick.
        if (!managerOverlayTesting::addStickFile(*stick, file))
            return file;
    }
    return QString();
}

bool managerStickFixture::openManager()
{
    manager = managerTesting::open(root);
    // Waits up to 30 s for the manager to become idle once it is exposed.
    return QTest::qWaitForWindowExposed(manager.get()) &&
           QTest::qWaitFor([this] { return managerTesting::idle(manager.get()); }, 30000);
}
