#include "manager/deleteFileDialog.h"
#include "manager/editConfigurationNameDialog.h"
#include "manager/ejectUsbDialog.h"
#include "manager/fileConflictDialog.h"
#include "manager/shpOrLocalizedSprayingDialog.h"
#include "workers/fileInfoMetaTypes.h"

#include "support/overlayDialogTesting.h"
#include "support/paintedControlTesting.h"
#include "support/testFolders.h"
#include "support/testMain.h"

#include <QDir>
#include <QGraphicsBlurEffect>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTemporaryDir>

using namespace overlayDialogTesting;

// Each overlay as the user sees it, over a plain window in the manager's place: every text fits
// its line or button in both languages, and the veil darkens what lies beneath. With
// TILLVANE_LOOK_DIR set, the composed pictures are written there to be looked at.
class TestOverlayLook : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir stick;

    // Rows of text on white under a grey band, like the manager's card and table.
    static std::unique_ptr<QWidget> makeStandIn()
    {
        auto window = std::make_unique<QWidget>();
        window->setGeometry(managerGeometry());
        window->setStyleSheet(QStringLiteral("background-color: white;"));
        window->setAutoFillBackground(true);
        auto* band = new QLabel(QStringLiteral("  Stand-in for the manager: STICK (sdb1)"), window.get());
        band->setGeometry(0, 0, 880, 75);
        band->setStyleSheet(QStringLiteral("background-color: #E1E1E1; color: #505050; font: bold 16px;"));
        for (int row = 0; row < 12; ++row) {
            auto* line = new QLabel(
                QStringLiteral("  filesCollection_8001234_%1122020_1530.qmf     Quorix     8001234")
                    .arg(10 + row),
                window.get());
            line->setGeometry(0, 120 + row * 40, 880, 40);
            line->setStyleSheet(row % 2
                                    ? QStringLiteral("background-color: #F4F8FC; color: black; font: 13px;")
                                    : QStringLiteral("background-color: white; color: black; font: 13px;"));
        }
        // As the manager blurs itself under an overlay.
        auto* blur = new QGraphicsBlurEffect;
        blur->setBlurHints(QGraphicsBlurEffect::QualityHint);
        blur->setBlurRadius(8.0);
        window->setGraphicsEffect(blur);
        window->show();
        return window;
    }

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
            dialog->handleRenameConfiguration();
            return dialog;
        }
        return new ejectUsbDialog(geometry);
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
        registerFileInfoMetaTypes();
        paintedControlTesting::useApplicationLook();
        QVERIFY(stick.isValid());
        QVERIFY(testFolders::writeFile(stick.path() + QStringLiteral("/sprayer/field 3.qcf"), "q"));
    }

    void looksRight_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("language");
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

        // No text is cut: lines and buttons are fixed in size, the texts are not.
        for (QLabel* label : sceneLabels(dialog.get())) {
            label->ensurePolished();
            QVERIFY2(label->fontMetrics().horizontalAdvance(label->text()) <= label->width(),
                     qPrintable(label->text()));
        }
        for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
            button->ensurePolished();
            QVERIFY2(button->fontMetrics().horizontalAdvance(button->text()) + 8 <= button->width(),
                     qPrintable(button->text()));
        }

        const QImage picture = compose(standIn.get(), dialog.get());
        // The veil darkens the window beneath (at a row's text, left of the panel) ...
        const QColor beneath = standIn->grab().toImage().pixelColor(100, 140);
        const QColor veiled = picture.pixelColor(100, 140);
        QVERIFY(veiled.lightness() < beneath.lightness() / 2);
        // ... and the panel stands out, light, in the middle.
        QVERIFY(paintedControlTesting::sameColour(picture.pixelColor(440, 180), QColor(240, 240, 240)));

        const QString folder = qEnvironmentVariable("TILLVANE_LOOK_DIR");
        if (!folder.isEmpty()) {
            QVERIFY(QDir().mkpath(folder));
            QVERIFY(picture.save(folder + QLatin1Char('/') + kind + QLatin1Char('-') + language +
                                 QStringLiteral(".png")));
        }
    }
};

TILLVANE_TEST_MAIN(TestOverlayLook)
#include "TestOverlayLook.moc"
