#include "app/XML_Thread.h"
#include "manager/dialogs/deleteFileDialog.h"
#include "manager/dialogs/editConfigurationNameDialog.h"
#include "manager/dialogs/ejectUsbDialog.h"
#include "manager/dialogs/fileConflictDialog.h"
#include "manager/dialogs/shpOrLocalizedSprayingDialog.h"
#include "manager/upload/ftpFileTransfertDialog.h"
#include "manager/usbManagerWidget.h"
#include "workers/fileInfoMetaTypes.h"

#include "support/ftpDialogTesting.h"
#include "support/ftpTestServer.h"
#include "support/managerStickFixture.h"
#include "support/overlayDialogTesting.h"
#include "support/paintedControlTesting.h"
#include "support/testFolders.h"
#include "support/testMain.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QGraphicsBlurEffect>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QTemporaryDir>

using namespace overlayDialogTesting;
using namespace ftpDialogTesting;

// Each overlay as the user sees it, over a plain window in the manager's place: every text fits
// its line or button in both languages, and the veil darkens what lies beneath. With
// TILLVANE_LOOK_DIR set, the composed pictures are written there to be looked at.
class TestOverlayLook : public QObject
{
    Q_OBJECT
private:
    // Temporary folder standing for the stick: initTestCase writes "sprayer/field 3.qcf" into it
    // for the delete and rename rows, and each upload row writes its qmf there.
    QTemporaryDir stick;

    // Rows of text on white under a grey band, like the manager's card and table.
    static std::unique_ptr<QWidget> makeStandIn()
    {
        auto window = std::make_unique<QWidget>();
        window->setGeometry(managerGeometry());
        window->setStyleSheet(QStringLiteral("background-color: white;"));
        window->setAutoFillBackground(true);
        auto* band = new QLabel(QStringLiteral("  Stand-in for the manager: STICK (sdb1)"), window.get());
        // The band covers y 0 to 75; the twelve rows below it start at y 120 and are 40 high, so
        // they span y 120 to 600.
        band->setGeometry(0, 0, 880, 75);
        band->setStyleSheet(QStringLiteral("background-color: #E1E1E1; color: #505050; font: bold 16px;"));
        for (int row = 0; row < 12; ++row) {
            auto* line = new QLabel(
                QStringLiteral("  filesCollection_8001234_%1122020_1530.qmf     Quorix     8001234")
                    .arg(10 + row),
                window.get());
            line->setGeometry(0, 120 + row * 40, 880, 40);
            // Odd rows get the pale blue tint and even rows white, so row 0, where checkLook
            // samples at y 140, is white.
            line->setStyleSheet(row % 2
                                    ? QStringLiteral("background-color: #F4F8FC; color: black; font: 13px;")
                                    : QStringLiteral("background-color: white; color: black; font: 13px;"));
        }
        // As the manager blurs itself under an overlay.
        auto* blur = new QGraphicsBlurEffect;
        // Radius 8 with the quality hint, the same values TestOverlayHost checks on the host's own
        // blur.
        blur->setBlurHints(QGraphicsBlurEffect::QualityHint);
        blur->setBlurRadius(8.0);
        window->setGraphicsEffect(blur);
        window->show();
        return window;
    }

    // Builds the dialog named by a row's kind; any kind not matched below, "eject" among them,
    // falls through to the eject dialog at the end.
    QWidget* makeDialog(const QString& kind)
    {
        const QRect geometry = managerGeometry();
        if (kind == QLatin1String("delete")) {
            configurationFileInfoStruct info;
            info.configurationFilePath = stick.path() + QStringLiteral("/sprayer/field 3.qcf");
            info.deviceType = QStringLiteral("Quorix");
            info.serialNumber = QStringLiteral("8001234");
            info.exportDate = QDateTime(QDate(2020, 12, 25), QTime(15, 30));
            return new deleteFileDialog(info, 0, geometry);
        }
        if (kind == QLatin1String("deleteQmf")) {
            qmfFileInfoStruct info;
            info.fileName = QStringLiteral("filesCollection_8001234_25122020_1530.qmf");
            // Follows currentLanguage, so the FR row shows a French value beside the French texts.
            info.exportState =
                currentLanguage == QLatin1String("FR") ? QStringLiteral("Oui") : QStringLiteral("Yes");
            return new deleteFileDialog(info, 0, geometry);
        }
        if (kind == QLatin1String("shapeKind"))
            return new shpOrLocalizedSprayingDialog(QFileInfo(QStringLiteral("/home/user/parcel 12.shp")),
                                                    true, geometry);
        if (kind.startsWith(QLatin1String("conflict"))) {
            updateFileInfoStruct onStick;
            onStick.deviceType = QStringLiteral("Update Boom module");
            onStick.fullVersionName = QStringLiteral("V12.03-4");
            // Forty 'a' characters; "conflictSame" keeps both records identical, while
            // "conflictVersion" changes version and hash so the two differ.
            onStick.fileHash = QString(40, QLatin1Char('a'));
            updateFileInfoStruct added = onStick;
            if (kind == QLatin1String("conflictVersion")) {
                added.fullVersionName = QStringLiteral("V12.05-1");
                added.fileHash = QString(40, QLatin1Char('b'));
            }
            return new fileConflictDialog({onStick, added}, true, geometry);
        }
        if (kind == QLatin1String("rename")) {
            configurationFileInfoStruct info;
            info.configurationFilePath = stick.path() + QStringLiteral("/sprayer/field 3.qcf");
            auto* dialog = new editConfigurationNameDialog(info, 0, geometry);
            // Its own name again: refused.
            QTest::keyClicks(dialog->findChild<QLineEdit*>(QStringLiteral("newNameEdit")),
                             QStringLiteral("field 3"));
            // Runs the rename at once so the picture is taken in the refused state rather than on
            // the bare form.
            dialog->handleRenameConfiguration();
            return dialog;
        }
        return new ejectUsbDialog(geometry);
    }

    // No text is cut, the veil darkens the window beneath and the panel stands out; with
    // TILLVANE_LOOK_DIR set, the picture is written there under the name.
    static void checkLook(QWidget* standIn, QWidget* dialog, const QString& name)
    {
        // Lines and buttons are fixed in size, the texts are not; a line that wraps must fit in height.
        for (QLabel* label : sceneLabels(dialog)) {
            // Polishing applies the style sheet first, so fontMetrics and heightForWidth measure
            // the font the label is really drawn in.
            label->ensurePolished();
            if (label->wordWrap())
                QVERIFY2(label->heightForWidth(label->width()) <= label->height(), qPrintable(label->text()));
            else
                QVERIFY2(label->fontMetrics().horizontalAdvance(label->text()) <= label->width(),
                         qPrintable(label->text()));
        }
        for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
            button->ensurePolished();
            // Each button keeps at least 8 pixels beside its text: a 120 pixel button passes with
            // text up to 112 pixels wide.
            QVERIFY2(button->fontMetrics().horizontalAdvance(button->text()) + 8 <= button->width(),
                     qPrintable(button->text()));
        }

        const QImage picture = compose(standIn, dialog);
        // The veil darkens the window beneath (at a row's text, left of the panel) ...
        const QColor beneath = standIn->grab().toImage().pixelColor(100, 140);
        const QColor veiled = picture.pixelColor(100, 140);
        // For white beneath, lightness 255, the veiled pixel must come under 127.
        QVERIFY(veiled.lightness() < beneath.lightness() / 2);
        // ... and the panel stands out, light, in the middle.
        QVERIFY(paintedControlTesting::sameColour(picture.pixelColor(440, 180), QColor(240, 240, 240)));

        const QString folder = qEnvironmentVariable("TILLVANE_LOOK_DIR");
        if (!folder.isEmpty()) {
            // mkpath succeeds when the folder already exists, so rows can share it.
            QVERIFY(QDir().mkpath(folder));
            QVERIFY(picture.save(folder + QLatin1Char('/') + name + QStringLiteral(".png")));
        }
    }

    static QImage compose(QWidget* standIn, QWidget* dialog)
    {
        QImage picture = standIn->grab().toImage().convertToFormat(QImage::Format_ARGB32);
        QPainter painter(&picture);
        painter.drawImage(0, 0, paintedControlTesting::grabImage(dialog));
        return picture;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Registered once, before any row builds a dialog carrying these structs.
        registerFileInfoMetaTypes();
        paintedControlTesting::useApplicationLook();
        QVERIFY(stick.isValid());
        // Content "q" is arbitrary; only the file's existence at this path matters for the rows
        // that point at it.
        QVERIFY(testFolders::writeFile(stick.path() + QStringLiteral("/sprayer/field 3.qcf"), "q"));
    }

    void looksRight_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("language");
        // Seven kinds in two languages make 14 rows, named like "delete UK".
        for (const char* kind :
             {"delete", "deleteQmf", "shapeKind", "conflictSame", "conflictVersion", "rename", "eject"}) {
            for (const char* language : {"UK", "FR"})
                QTest::addRow("%s %s", kind, language)
                    << QString::fromLatin1(kind) << QString::fromLatin1(language);
        }
    }
    void looksRight()
    {
        QFETCH(QString, kind);
        QFETCH(QString, language);
        const languageScope scope(language);
        const std::unique_ptr<QWidget> standIn = makeStandIn();
        ownedDialog<QWidget> dialog(makeDialog(kind));
        showOver(dialog.get());
        QVERIFY(waitForFade(dialog.get()));
        // The name, e.g. "rename-FR", becomes the PNG file name when pictures are kept.
        checkLook(standIn.get(), dialog.get(), kind + QLatin1Char('-') + language);
    }

    // The manager's drop zone at the end of the slide: the blue ground, the message whole inside
    // the dotted frame.
    void dropZoneLooksRight_data()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("UK") << "UK";
        QTest::newRow("FR") << "FR";
    }
    void dropZoneLooksRight()
    {
        QFETCH(QString, language);
        const languageScope scope(language);
        managerStickFixture fixture;
        // The empty list gives a stick with no files, so the drop zone is seen over an empty
        // manager.
        const QString unavailable = fixture.useStick(QStringLiteral("STICK"), {});
        QVERIFY2(unavailable.isEmpty(), qPrintable(unavailable));
        QVERIFY(fixture.openManager());
        usbManagerWidget* manager = fixture.manager.get();
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(QStringLiteral("/pc/field.shp"))});
        // A drag carrying a .shp file URL, entering at (700, 300); it starts the drop zone's
        // slide, which ends when posY reaches 880.
        QDragEnterEvent enter(QPoint(700, 300), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(manager, &enter);
        QTRY_COMPARE(manager->property("posY").toReal(), 880.0);

        QFont font;
        font.setPointSize(19);
        XML_Thread texts;
        const QString message = texts.getUIText(QStringLiteral("Commun/dropMessage"));
        QVERIFY(!message.isEmpty());
        // The message, in a 19 point font, must come under 640 pixels, 660 less 20.
        QVERIFY(QFontMetrics(font).horizontalAdvance(message) < 660 - 20);
        const QImage picture = manager->grab().toImage();
        // Two points, one to the left and one higher in the middle, must both show the blue
        // ground.
        QVERIFY(paintedControlTesting::sameColour(picture.pixelColor(50, 300), QColor(107, 168, 240)));
        QVERIFY(paintedControlTesting::sameColour(picture.pixelColor(440, 150), QColor(107, 168, 240)));
        const QString folder = qEnvironmentVariable("TILLVANE_LOOK_DIR");
        if (!folder.isEmpty()) {
            QVERIFY(QDir().mkpath(folder));
            QVERIFY(picture.save(folder + QStringLiteral("/dropZone-") + language + QStringLiteral(".png")));
        }
        QDragLeaveEvent leave;
        QCoreApplication::sendEvent(manager, &leave);
        // The leave slides the zone back to 0, so the fixture tears down a manager at rest.
        QTRY_COMPARE(manager->property("posY").toReal(), 0.0);
    }

    // The upload dialog in the states that the user looks at longest, reached against a real
    // server: under way (the server stops reading part-way), done, a refused login, and a server
    // that never greets (its time-out called at once rather than after 20 s).
    void ftpLooksRight_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("language");
        for (const char* kind : {"ftpProgress", "ftpSuccess", "ftpLoginError", "ftpTimeOut"}) {
            for (const char* language : {"UK", "FR"})
                QTest::addRow("%s %s", kind, language)
                    << QString::fromLatin1(kind) << QString::fromLatin1(language);
        }
    }
    void ftpLooksRight()
    {
        QFETCH(QString, kind);
        QFETCH(QString, language);
        const languageScope scope(language);
        // 16 << 20 is 16,777,216 bytes; size / 3, 5,592,405 bytes, goes to the server and is the
        // amount the progress row waits for the bar to reach.
        const qint64 size = 16 << 20;
        ftpTestServer server(kind == QLatin1String("ftpProgress")  ? ftpTestServer::behaviour::stallData
                             : kind == QLatin1String("ftpTimeOut") ? ftpTestServer::behaviour::noGreeting
                                                                   : ftpTestServer::behaviour::normal,
                             size / 3);
        QVERIFY2(server.start(), qPrintable(server.errorString()));
        // Login-error rows give a wrong password so the server refuses the login; every other row
        // uses the server's own.
        const ftpEnvironment environment(QStringLiteral("127.0.0.1"), server.port(), ftpTestServer::user(),
                                         kind == QLatin1String("ftpLoginError")
                                             ? QStringLiteral("Wrong-Password-99")
                                             : ftpTestServer::password());
        const QString qmf = stick.path() + QStringLiteral("/filesCollection_8001234_25122020_1530.qmf");
        QVERIFY(testFolders::writeFile(qmf, testFolders::patterned(size)));

        const std::unique_ptr<QWidget> standIn = makeStandIn();
        ownedDialog<ftpFileTransfertDialog> dialog(
            new ftpFileTransfertDialog(recordFor(qmf), 0, managerGeometry()));
        // The watcher exists before the dialog is shown, so its bar reports start from the
        // beginning of the upload.
        const progressWatcher watcher(dialog.get());
        showOver(dialog.get());
        if (kind == QLatin1String("ftpProgress")) {
            // "STALLED" is awaited first so the bar is checked only once the server has stopped
            // reading.
            QVERIFY(server.waitForEvent(QStringLiteral("STALLED")));
            // Until the bar has caught up with what the server has read.
            QTRY_VERIFY_WITH_TIMEOUT(
                !watcher.barReports().isEmpty() && watcher.barReports().last().sent >= size / 3, 20000);
        } else if (kind == QLatin1String("ftpSuccess")) {
            QSignalSpy success(dialog.get(), &ftpFileTransfertDialog::ftpTransfertSuccess);
            // Waits up to 20 s for the full 16 MiB upload to report success.
            QVERIFY(success.wait(20000));
        } else if (kind == QLatin1String("ftpTimeOut")) {
            // Waits for the connection so the time-out is called on a dialog that has connected
            // but got no greeting.
            QVERIFY(server.waitForEvent(QStringLiteral("CONNECTED")));
            dialog->handleConnectTimeout();
        } else {
            // The login-error state is reached once the label with the failure reasons exists in
            // the dialog's scene.
            QTRY_VERIFY_WITH_TIMEOUT(sceneLabel(dialog.get(), QStringLiteral("loginErrorReasonsLabel")),
                                     20000);
        }
        // Every upload state goes through the same text and colour checks as the other overlays.
        checkLook(standIn.get(), dialog.get(), kind + QLatin1Char('-') + language);
    }
};

// Provides the test's entry point for this class.
TILLVANE_TEST_MAIN(TestOverlayLook)
#include "TestOverlayLook.moc"
