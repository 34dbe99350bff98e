#include "manager/flows/configurationRename.h"

#include "manager/dialogs/editConfigurationNameDialog.h"
#include "widgets/configurationLineItem.h"
#include "widgets/customListView.h"

#include "support/fakeVolumes.h"
#include "support/objectStickFixture.h"
#include "support/testMain.h"

#include <QFileInfo>

#include <memory>

namespace {
// The window's part, written down in order; the dialog is kept, shown nowhere.
class windowStandIn : public configurationRename::host
{
public:
    // Each callback appends one entry, with the path where it has one, so a test can compare the
    // whole sequence at once.
    QStringList calls;
    objectStickFixture::keptDialogs<editConfigurationNameDialog> dialogs;

    QRect managerGeometry() const override { return objectStickFixture::managerGeometry(); }
    // The dialog is only kept, so a test can emit its signal itself instead of answering a shown
    // dialog.
    void showRenameQuestion(editConfigurationNameDialog* dialog) override { dialogs << dialog; }
    void watchStickFile(const QString& path) override { calls << QStringLiteral("watch ") + path; }
    void unwatchStickFile(const QString& path) override { calls << QStringLiteral("unwatch ") + path; }
    void renamingOnStick() override { calls << QStringLiteral("renaming"); }
    void renameRefused() override { calls << QStringLiteral("refused"); }
    void fileVanished(const QString& path) override { calls << QStringLiteral("vanished ") + path; }
};
} // namespace

// The rename without the manager: configurations as real files, a real tab and table, stand-ins
// for the window and the volumes.
class TestConfigurationRename : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<objectStickFixture> stick;
    std::unique_ptr<windowStandIn> window;
    fakeVolumes volumes;
    std::unique_ptr<configurationRename> renamer;

    // Every record shares one serial number, the same one shown in the row texts set up in init.
    configurationFileInfoStruct record(const QString& name) const
    {
        configurationFileInfoStruct info;
        info.configurationFilePath = stick->path(QStringLiteral("sprayer/") + name);
        info.serialNumber = QStringLiteral("8000512258");
        return info;
    }
    // The row index and the old name are passed separately, so a test can point at a row that
    // holds another file; renameRow(0, "B.vrc", ...) names B.vrc while row 0 holds A.vrc.
    void renameRow(int index, const QString& from, const QString& toPath)
    {
        configurationFileInfoStruct renamed = record(from);
        renamed.configurationFilePath = toPath;
        renamer->handleEditConfigurationName(index, stick->path(QStringLiteral("sprayer/") + from), renamed);
    }

private Q_SLOTS:
    void init()
    {
        stick = std::make_unique<objectStickFixture>();
        window = std::make_unique<windowStandIn>();
        renamer = std::make_unique<configurationRename>(stick->tabs, stick->layout, volumes, *window);
        // Files and rows are added in the same order, so row 0 is A.vrc and row 1 is B.vrc in
        // every test.
        for (const QString& name : {QStringLiteral("A.vrc"), QStringLiteral("B.vrc")}) {
            QVERIFY(stick->addFile(QStringLiteral("sprayer/") + name, "c"));
            stick->tabs.configurationTab.append(
                record(name), {QStringLiteral("Solvik"), name, "8000512258", "15/06/2025"}, false);
        }
    }
    void cleanup()
    {
        // Released in the reverse order of construction, because the renamer was built over the
        // window and the fixture's tabs and layout.
        renamer.reset();
        window.reset();
        stick.reset();
    }

    // The file takes its new name; the row, its record and the watch follow, and the rename is
    // announced before it happens.
    void renamesFileRowAndWatch()
    {
        const QString newPath = stick->path(QStringLiteral("sprayer/FIELD.vrc"));
        renameRow(1, QStringLiteral("B.vrc"), newPath);
        QVERIFY(QFileInfo::exists(newPath));
        QVERIFY(!QFileInfo::exists(stick->path(QStringLiteral("sprayer/B.vrc"))));
        // The old file is unwatched before the rename and the new one watched after it.
        QCOMPARE(window->calls,
                 QStringList({QStringLiteral("unwatch ") + stick->path("sprayer/B.vrc"),
                              QStringLiteral("renaming"), QStringLiteral("watch ") + newPath}));
        // Both the stored record and the second column of row 1 take the new name.
        QCOMPARE(stick->tabs.configurationTab.records().at(1).configurationFilePath, newPath);
        QCOMPARE(stick->tabs.configurationTab.table()->lineItem(1)->getTexts(),
                 QStringList({"Solvik", "FIELD.vrc", "8000512258", "15/06/2025"}));
        // The other row keeps its record.
        QCOMPARE(stick->tabs.configurationTab.records().at(0).configurationFilePath,
                 stick->path("sprayer/A.vrc"));
    }

    // Nothing is touched when the row stands for another file now, or the new name leaves the
    // configuration's folder.
    void refusedBeforeTheRename_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("newName");
        QTest::newRow("row moved") << 0 << QStringLiteral("sprayer/FIELD.vrc");
        // Index 2 is past the two rows set up in init.
        QTest::newRow("row gone") << 2 << QStringLiteral("sprayer/FIELD.vrc");
        // The new path lies at the stick's root, outside sprayer/; the next row goes one folder
        // deeper.
        QTest::newRow("other folder") << 1 << QStringLiteral("FIELD.vrc");
        QTest::newRow("sub-folder") << 1 << QStringLiteral("sprayer/version/FIELD.vrc");
    }
    void refusedBeforeTheRename()
    {
        QFETCH(int, index);
        QFETCH(QString, newName);
        renameRow(index, QStringLiteral("B.vrc"), stick->path(newName));
        // Not even the unwatch is called, so the refusal comes before anything else.
        QVERIFY(window->calls.isEmpty());
        QVERIFY(QFileInfo::exists(stick->path(QStringLiteral("sprayer/B.vrc"))));
        QVERIFY(!QFileInfo::exists(stick->path(newName)));
    }

    // A rename the stick refuses keeps the old name and its watch; one whose file is gone tells
    // the window, which drops it.
    void failedRename()
    {
        // A.vrc already exists, so the stick refuses the rename; the old name is watched again
        // afterwards.
        renameRow(1, QStringLiteral("B.vrc"), stick->path(QStringLiteral("sprayer/A.vrc")));
        QCOMPARE(window->calls, QStringList({QStringLiteral("unwatch ") + stick->path("sprayer/B.vrc"),
                                             QStringLiteral("renaming"), QStringLiteral("refused"),
                                             QStringLiteral("watch ") + stick->path("sprayer/B.vrc")}));
        QCOMPARE(stick->tabs.configurationTab.records().at(1).configurationFilePath,
                 stick->path("sprayer/B.vrc"));

        window->calls.clear();
        // With B.vrc gone, the same refusal ends with vanished instead of a watch of the old path.
        QVERIFY(QFile::remove(stick->path(QStringLiteral("sprayer/B.vrc"))));
        renameRow(1, QStringLiteral("B.vrc"), stick->path(QStringLiteral("sprayer/FIELD.vrc")));
        QCOMPARE(window->calls, QStringList({QStringLiteral("unwatch ") + stick->path("sprayer/B.vrc"),
                                             QStringLiteral("renaming"), QStringLiteral("refused"),
                                             QStringLiteral("vanished ") + stick->path("sprayer/B.vrc")}));
    }

    // The dialog is for the selected configuration only, and its answer reaches the rename.
    void dialogForTheSelection()
    {
        // With nothing selected no dialog is made.
        renamer->editConfigurationName();
        QVERIFY(window->dialogs.isEmpty());
        stick->tabs.select(fileTabs::ConfigurationTab, 0);
        renamer->editConfigurationName();
        QCOMPARE(window->dialogs.size(), 1);
        QVERIFY(window->dialogs.at(0));
        configurationFileInfoStruct renamed = record(QStringLiteral("A.vrc"));
        renamed.configurationFilePath = stick->path(QStringLiteral("sprayer/NEW.vrc"));
        // Emitting the dialog's signal by hand checks that its answer reaches the rename and moves
        // the file.
        Q_EMIT window->dialogs.at(0)->configurationRenamed(0, stick->path(QStringLiteral("sprayer/A.vrc")),
                                                           renamed);
        QVERIFY(QFileInfo::exists(renamed.configurationFilePath));
    }
};

TILLVANE_TEST_MAIN(TestConfigurationRename)
#include "TestConfigurationRename.moc"
