#include "manager/flows/fileDeletion.h"

#include "manager/dialogs/deleteFileDialog.h"

#include "support/logCatcher.h"
#include "support/objectStickFixture.h"
#include "support/testMain.h"

#include <QFileInfo>

#include <memory>

namespace {
// The window's part: keeps each question's dialog, shown nowhere.
class windowStandIn : public fileDeletion::host
{
public:
    objectStickFixture::keptDialogs<deleteFileDialog> questions;

    QRect managerGeometry() const override { return objectStickFixture::managerGeometry(); }
    void showDeleteQuestion(deleteFileDialog* dialog) override { questions << dialog; }
};

enum Kind
{
    Configuration,
    Update,
    JobCollection,
    DoseModulation,
    LocalizedSpraying
};
} // namespace

// The deletion without the manager: real files in a folder as the stick, the tabs as a model and
// the real question dialogs, answered by their signals as their Delete button does.
class TestFileDeletion : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<objectStickFixture> stick;
    std::unique_ptr<windowStandIn> window;
    std::unique_ptr<fileDeletion> deletion;

    // Two files of each kind on the stick, each with its row.
    void fillTabs()
    {
        for (const QString& name : {QStringLiteral("A"), QStringLiteral("B")}) {
            configurationFileInfoStruct configuration;
            configuration.configurationFilePath = stick->path("sprayer/" + name + ".vrc");
            QVERIFY(stick->addFile("sprayer/" + name + ".vrc", "c"));
            stick->tabs.configurationTab.append(configuration, {name}, false);

            updateFileInfoStruct update;
            update.filePath = stick->path("sprayer/version/" + name + ".vrc");
            QVERIFY(stick->addFile("sprayer/version/" + name + ".vrc", "u"));
            stick->tabs.updateTab.append(update, {name}, false);

            qmfFileInfoStruct jobs;
            jobs.filePath = stick->path(name + ".qmf");
            QVERIFY(stick->addFile(name + ".qmf", "q"));
            stick->tabs.qmfTab.append(jobs, {name}, false);

            QVERIFY(stick->addShapeSet("shape/" + name + ".shp"));
            stick->tabs.shpTab.append(QFileInfo(stick->path("shape/" + name + ".shp")), {name}, false);
            QVERIFY(stick->addShapeSet("localizedSpraying/" + name + ".shp"));
            stick->tabs.localizedSprayingTab.append(
                QFileInfo(stick->path("localizedSpraying/" + name + ".shp")), {name}, false);
        }
    }

    static QString relativePath(int kind, const QString& name)
    {
        switch (kind) {
        case Configuration:
            return "sprayer/" + name + ".vrc";
        case Update:
            return "sprayer/version/" + name + ".vrc";
        case JobCollection:
            return name + ".qmf";
        case DoseModulation:
            return "shape/" + name + ".shp";
        default:
            return "localizedSpraying/" + name + ".shp";
        }
    }

    void ask(int kind, int index)
    {
        switch (kind) {
        case Configuration:
            return deletion->deleteConfigurationFile(index);
        case Update:
            return deletion->deleteUpdateFile(index);
        case JobCollection:
            return deletion->deleteQmfFile(index);
        default:
            return deletion->deleteShpFile(index, kind == DoseModulation);
        }
    }

    // What the dialog's Delete button sends.
    static void answer(deleteFileDialog* dialog, int kind, int index)
    {
        switch (kind) {
        case Configuration:
            Q_EMIT dialog->deleteConfigurationFile(index);
            break;
        case Update:
            Q_EMIT dialog->deleteUpdateFile(index);
            break;
        case JobCollection:
            Q_EMIT dialog->deleteQmfFile(index);
            break;
        default:
            Q_EMIT dialog->deleteShpFile(index, kind == DoseModulation);
        }
    }

private Q_SLOTS:
    void init()
    {
        stick = std::make_unique<objectStickFixture>();
        window = std::make_unique<windowStandIn>();
        deletion = std::make_unique<fileDeletion>(stick->tabs, stick->layout, *window);
        fillTabs();
    }
    void cleanup()
    {
        deletion.reset();
        window.reset();
        stick.reset();
    }

    void kinds_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("configuration") << int(Configuration);
        QTest::newRow("update") << int(Update);
        QTest::newRow("job collection") << int(JobCollection);
        QTest::newRow("dose modulation") << int(DoseModulation);
        QTest::newRow("localized spraying") << int(LocalizedSpraying);
    }

    // One question over the window for the row; Delete removes that file (a shape set with its
    // companions) and leaves the rows alone: the watcher takes them away.
    void answerRemovesTheAskedFile_data() { kinds_data(); }
    void answerRemovesTheAskedFile()
    {
        QFETCH(int, kind);
        ask(kind, 1);
        QCOMPARE(window->questions.size(), 1);
        deleteFileDialog* dialog = window->questions.at(0);
        QVERIFY(dialog);
        QCOMPARE(deletion->pendingTarget(), stick->path(relativePath(kind, "B")));

        answer(dialog, kind, 1);
        QVERIFY(!QFileInfo::exists(stick->path(relativePath(kind, "B"))));
        QVERIFY(QFileInfo::exists(stick->path(relativePath(kind, "A"))));
        QVERIFY(deletion->pendingTarget().isEmpty());
        QCOMPARE(stick->tabs.count(kind), 2);
        if (kind == DoseModulation || kind == LocalizedSpraying) {
            const QString folder = kind == DoseModulation ? "shape/" : "localizedSpraying/";
            for (const char* companion : {"B.shx", "B.dbf"})
                QVERIFY2(!QFileInfo::exists(stick->path(folder + companion)), companion);
            for (const char* companion : {"A.shx", "A.dbf"})
                QVERIFY2(QFileInfo::exists(stick->path(folder + companion)), companion);
        }
    }

    // Rows that the watcher took away while the dialog was open: the index now names another file,
    // or none, and nothing is removed; a second answer to one question removes nothing either.
    void staleAnswerRemovesNothing_data() { kinds_data(); }
    void staleAnswerRemovesNothing()
    {
        QFETCH(int, kind);
        ask(kind, 0);
        QCOMPARE(window->questions.size(), 1);
        switch (kind) {
        case Configuration:
            stick->tabs.configurationTab.removeAt(0);
            break;
        case Update:
            stick->tabs.updateTab.removeAt(0);
            break;
        case JobCollection:
            stick->tabs.qmfTab.removeAt(0);
            break;
        case DoseModulation:
            stick->tabs.shpTab.removeAt(0);
            break;
        default:
            stick->tabs.localizedSprayingTab.removeAt(0);
        }
        logCatcher log;
        answer(window->questions.at(0), kind, 0);
        QVERIFY(QFileInfo::exists(stick->path(relativePath(kind, "A"))));
        QVERIFY(QFileInfo::exists(stick->path(relativePath(kind, "B"))));
        QVERIFY(log.has({QStringLiteral("no longer stands for"), stick->path(relativePath(kind, "A")),
                         QStringLiteral("nothing removed")}));

        // The question was answered: the same answer again is no question's.
        answer(window->questions.at(0), kind, 0);
        QVERIFY(QFileInfo::exists(stick->path(relativePath(kind, "B"))));
    }

    // Indexes outside the tab ask nothing.
    void outsideTheTabAsksNothing_data() { kinds_data(); }
    void outsideTheTabAsksNothing()
    {
        QFETCH(int, kind);
        ask(kind, -1);
        ask(kind, 2);
        QVERIFY(window->questions.isEmpty());
        QVERIFY(deletion->pendingTarget().isEmpty());
    }

    // The round button asks about the selected row; with no selection it asks nothing.
    void deleteButtonAsksForTheSelection()
    {
        deletion->deleteButtonPressed();
        QVERIFY(window->questions.isEmpty());

        stick->tabs.select(fileTabs::QmfTab, 1);
        deletion->deleteButtonPressed();
        QCOMPARE(window->questions.size(), 1);
        QCOMPARE(deletion->pendingTarget(), stick->path("B.qmf"));
        Q_EMIT window->questions.at(0)->deleteQmfFile(1);
        QVERIFY(!QFileInfo::exists(stick->path("B.qmf")));
    }

    // A file that went behind the manager's back leaves a line in the log, nothing else.
    void failedRemovalIsLogged()
    {
        deletion->deleteUpdateFile(0);
        QVERIFY(QFile::remove(stick->path("sprayer/version/A.vrc")));
        logCatcher log;
        Q_EMIT window->questions.at(0)->deleteUpdateFile(0);
        QVERIFY(log.has({QStringLiteral("handleDeleteUpdateFile()"), QStringLiteral("could not remove"),
                         stick->path("sprayer/version/A.vrc")}));
        QVERIFY(QFileInfo::exists(stick->path("sprayer/version/B.vrc")));
    }
};

TILLVANE_TEST_MAIN(TestFileDeletion)
#include "TestFileDeletion.moc"
