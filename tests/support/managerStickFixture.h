#pragma once

#include <QString>
#include <QStringList>

#include <memory>

class mediaRootFixture;
class stickFixture;
class usbManagerWidget;

// A stick in a media root of its own and the manager over it, as the tests of the manager's
// dialogs use them. Closing it closes the manager and waits for its workers before the stick goes.
class managerStickFixture
{
public:
    managerStickFixture();
    ~managerStickFixture();
    managerStickFixture(const managerStickFixture&) = delete;
    managerStickFixture& operator=(const managerStickFixture&) = delete;

    // Makes the stick of that name with the sub-folders; "FAT" mounts a FAT image instead.
    // Returns why it cannot, or empty.
    QString useStick(const QString& name, const QStringList& subFolders = {QStringLiteral("sprayer/version"),
                                                                           QStringLiteral("shape")});
    // Mounts a FAT image of that name and label as the stick; why it cannot, or empty.
    QString useFatStick(const QString& name, const QString& label);
    // Lays out the files (managerOverlayTesting::addStickFile); the first that fails, or empty.
    QString addFiles(const QStringList& files);
    // Opens the manager, shown, and waits until its listing is done; false when it is not.
    bool openManager();

    std::unique_ptr<mediaRootFixture> media;
    QString root;
    std::unique_ptr<stickFixture> stick;
    std::unique_ptr<usbManagerWidget> manager;
};
