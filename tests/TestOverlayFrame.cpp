/*
 * Checks the frame shared by five overlay dialog classes, each built by makeDialog from a kind
 * string. Kinds ending in "Stacked" pass false to the constructor, so the dialog opens as if over
 * another overlay. Every data-driven test takes its rows from addKinds: the panel rectangle,
 * whether a dark veil is painted, the icon position, the geometry of each named button and the
 * button that closes the dialog. The tests cover window flags and modality, a view centred on the
 * scene origin, the layout of icon, labels and buttons, a 250 ms fade through the "fade" property,
 * painting, and deletion on leaving, with the closing signal sent only by unstacked dialogs.
 */
#include "manager/dialogs/deleteFileDialog.h"
#include "manager/dialogs/editConfigurationNameDialog.h"
#include "manager/dialogs/ejectUsbDialog.h"
#include "manager/dialogs/fileConflictDialog.h"
#include "manager/dialogs/shpOrLocalizedSprayingDialog.h"
#include "workers/fileInfoMetaTypes.h"

#include "support/overlayDialogTesting.h"
#include "support/paintedControlTesting.h"
#include "support/testMain.h"

#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QLabel>
#include <QPropertyAnimation>
#include <QPushButton>

using namespace overlayDialogTesting;
using paintedControlTesting::sameColour;

using buttonPlaces = QMap<QString, QRect>;
// Registered so that a map of button names to rectangles can be a test column.
Q_DECLARE_METATYPE(buttonPlaces)

// The frame that every overlay shares, checked on each of them: a stacked kind is the same
// dialog opened over another overlay.
class TestOverlayFrame : public QObject
{
    Q_OBJECT
private:
    // Any kind not matched below falls through to the eject dialog. The two update records differ
    // only in their hash, so the conflict dialog gets two versions of the same module.
    static QWidget* makeDialog(const QString& kind, QWidget* parent = nullptr)
    {
        const QRect geometry = managerGeometry();
        updateFileInfoStruct onStick;
        onStick.deviceType = QStringLiteral("Update Boom module");
        onStick.fullVersionName = QStringLiteral("V12.03-4");
        onStick.fileHash = QStringLiteral("aa");
        updateFileInfoStruct added = onStick;
        added.fileHash = QStringLiteral("bb");
        configurationFileInfoStruct configuration;
        configuration.configurationFilePath = QStringLiteral("/media/STICK/sprayer/field.vrc");
        const QFileInfo shp(QStringLiteral("/media/STICK/shape/parcel.shp"));

        if (kind == QLatin1String("delete"))
            return new deleteFileDialog(onStick, 0, geometry, parent);
        // startsWith lets the stacked variants reach the same classes, and the flag passed is
        // false for them.
        if (kind.startsWith(QLatin1String("shapeKind")))
            return new shpOrLocalizedSprayingDialog(shp, !kind.endsWith(QLatin1String("Stacked")), geometry,
                                                    parent);
        if (kind.startsWith(QLatin1String("conflict")))
            return new fileConflictDialog({onStick, added}, !kind.endsWith(QLatin1String("Stacked")),
                                          geometry, parent);
        if (kind == QLatin1String("rename"))
            return new editConfigurationNameDialog(configuration, 0, geometry, parent);
        return new ejectUsbDialog(geometry, parent);
    }

    // The closing signal the dialog emits (none when stacked), counted whatever its name.
    struct closingSpies
    {
        QList<std::shared_ptr<QSignalSpy>> spies;
        // Spies on whichever of the two signal names the dialog declares; the "2" prefix is what
        // Qt's SIGNAL macro adds, as the string form of QSignalSpy requires. shared_ptr lets the
        // non-copyable spies live in a list.
        explicit closingSpies(QObject* dialog)
        {
            for (const char* signal : {"dialogWillClose()", "willCloseDialog()"}) {
                if (dialog->metaObject()->indexOfSignal(signal) >= 0)
                    spies.append(std::make_shared<QSignalSpy>(
                        dialog, QByteArray("2" + QByteArray(signal)).constData()));
            }
        }
        int count() const
        {
            int total = 0;
            for (const auto& spy : spies)
                total += spy->count();
            return total;
        }
    };

    static void addKinds()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QRect>("panel");
        QTest::addColumn<bool>("veil");
        QTest::addColumn<QPoint>("iconPos");
        QTest::addColumn<buttonPlaces>("buttons");
        QTest::addColumn<QString>("leaveButton");

        // Both panels are centred in the 880x650 window: (880-400)/2 = 240 and (650-300)/2 = 175,
        // and (880-480)/2 = 200 for the wide one.
        const QRect panel(240, 175, 400, 300);
        const QRect widePanel(200, 175, 480, 300);
        const buttonPlaces deleteButtons{{QStringLiteral("deleteButton"), QRect(320, 405, 100, 40)},
                                         {QStringLiteral("cancelButton"), QRect(460, 405, 100, 40)}};
        const buttonPlaces shapeButtons{
            {QStringLiteral("shpButton"), QRect(240, 405, 180, 40)},
            {QStringLiteral("localizedSprayingButton"), QRect(460, 405, 180, 40)}};
        const buttonPlaces conflictButtons{{QStringLiteral("yesButton"), QRect(330, 410, 100, 40)},
                                           {QStringLiteral("cancelButton"), QRect(450, 410, 100, 40)}};
        const buttonPlaces renameButtons{{QStringLiteral("renameButton"), QRect(325, 410, 100, 40)},
                                         {QStringLiteral("cancelButton"), QRect(455, 410, 100, 40)}};
        const buttonPlaces ejectButtons{{QStringLiteral("yesButton"), QRect(300, 375, 80, 40)},
                                        {QStringLiteral("noButton"), QRect(400, 375, 80, 40)},
                                        {QStringLiteral("cancelButton"), QRect(500, 375, 80, 40)}};
        // In scene coordinates, where the origin is the window's centre; the eject icon sits
        // lower, at -100.
        const QPoint icon(-30, -140);

        // The last column is the button that closes each kind; stacked rows use the other button
        // of the pair.
        QTest::newRow("delete") << "delete" << panel << true << icon << deleteButtons << "cancelButton";
        QTest::newRow("shape kind") << "shapeKind" << widePanel << true << icon << shapeButtons
                                    << "shpButton";
        QTest::newRow("shape kind stacked")
            << "shapeKindStacked" << widePanel << false << icon << shapeButtons << "localizedSprayingButton";
        QTest::newRow("conflict") << "conflict" << panel << true << icon << conflictButtons << "cancelButton";
        QTest::newRow("conflict stacked")
            << "conflictStacked" << panel << false << icon << conflictButtons << "yesButton";
        QTest::newRow("rename") << "rename" << panel << true << icon << renameButtons << "cancelButton";
        QTest::newRow("eject") << "eject" << panel << true << QPoint(-30, -100) << ejectButtons
                               << "cancelButton";
    }

private Q_SLOTS:
    void initTestCase()
    {
        registerFileInfoMetaTypes();
        paintedControlTesting::useApplicationLook();
    }

    void isAWindowOfItsOwn_data() { addKinds(); }
    void isAWindowOfItsOwn()
    {
        QFETCH(QString, kind);
        QWidget host;
        ownedDialog<QWidget> dialog(makeDialog(kind, &host));

        // The host is passed as parent, yet the dialog has none and is its own window; only the
        // eject dialog also carries the SubWindow flag.
        QVERIFY(dialog->isWindow());
        QCOMPARE(dialog->parentWidget(), nullptr);
        const Qt::WindowFlags flags = dialog->windowFlags();
        QVERIFY(flags.testFlag(Qt::FramelessWindowHint));
        QVERIFY(flags.testFlag(Qt::MSWindowsFixedSizeDialogHint));
        QCOMPARE((flags & Qt::SubWindow) == Qt::SubWindow, kind == QLatin1String("eject"));
        QCOMPARE(dialog->windowModality(), Qt::ApplicationModal);
        QVERIFY(dialog->testAttribute(Qt::WA_TranslucentBackground));
        QVERIFY(dialog->testAttribute(Qt::WA_DeleteOnClose));
        QCOMPARE(dialog->styleSheet(), QStringLiteral("background-color: transparent"));

        // The scene's origin is the window's centre.
        showOver(dialog.get());
        auto* view = dialog->findChild<QGraphicsView*>();
        QVERIFY(view);
        // The view fills the 880x650 window, with a scene rectangle of half that size on each side
        // of the origin: -440 and -325.
        QCOMPARE(view->geometry(), QRect(0, 0, 880, 650));
        QCOMPARE(view->sceneRect(), QRectF(-440, -325, 880, 650));
        QCOMPARE(view->viewport()->mapTo(dialog.get(), view->mapFromScene(QPointF(0, 0))), QPoint(440, 325));
        QCOMPARE(view->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QCOMPARE(view->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    }

    void placesIconLinesAndButtons_data() { addKinds(); }
    void placesIconLinesAndButtons()
    {
        QFETCH(QString, kind);
        QFETCH(QRect, panel);
        QFETCH(QPoint, iconPos);
        QFETCH(buttonPlaces, buttons);
        ownedDialog<QWidget> dialog(makeDialog(kind));
        showOver(dialog.get());

        QGraphicsPixmapItem* icon = nullptr;
        // The last pixmap item in the scene is taken as the icon, and it must be 60x60.
        for (QGraphicsItem* item : dialog->findChild<QGraphicsView*>()->scene()->items()) {
            if (auto* pixmap = qgraphicsitem_cast<QGraphicsPixmapItem*>(item))
                icon = pixmap;
        }
        QVERIFY(icon);
        QCOMPARE(icon->pixmap().size(), QSize(60, 60));
        QCOMPARE(icon->pos().toPoint(), iconPos);

        // Every line spans the panel less 10 pixels on each side.
        const QList<QLabel*> labels = sceneLabels(dialog.get());
        QVERIFY(!labels.isEmpty());
        for (QLabel* label : labels) {
            const QRect rect = sceneRect(label);
            // The panel is centred on the origin, so each label starts 10 pixels inside its left
            // edge: (20 - 400) / 2 = -190 = -200 + 10, and is 380 wide.
            QCOMPARE(rect.left(), (20 - panel.width()) / 2);
            QCOMPARE(rect.width(), panel.width() - 20);
            QCOMPARE(label->alignment(), Qt::AlignCenter);
        }

        const QList<QPushButton*> children = dialog->findChildren<QPushButton*>();
        // The count check rules out extra buttons; each expected one must keep its place, its
        // colour and stay inside the panel.
        QCOMPARE(children.size(), buttons.size());
        for (auto it = buttons.cbegin(); it != buttons.cend(); ++it) {
            auto* button = dialog->findChild<QPushButton*>(it.key());
            QVERIFY2(button, qPrintable(it.key()));
            QCOMPARE(button->geometry(), it.value());
            QVERIFY(button->styleSheet().contains(QLatin1String("#3C7FB1")));
            QVERIFY(panel.contains(button->geometry()));
        }
    }

    void fadesInOver250ms_data() { addKinds(); }
    void fadesInOver250ms()
    {
        QFETCH(QString, kind);
        ownedDialog<QWidget> dialog(makeDialog(kind));

        // Fully transparent when first shown.
        QCOMPARE(dialog->windowOpacity(), 0.0);
        QCOMPARE(dialog->property("fade").toReal(), 0.0);
        auto* animation = dialog->findChild<QPropertyAnimation*>();
        QVERIFY(animation);
        QCOMPARE(animation->targetObject(), dialog.get());
        QCOMPARE(animation->propertyName(), QByteArray("fade"));
        QCOMPARE(animation->duration(), 250);
        QCOMPARE(animation->easingCurve().type(), QEasingCurve::OutCubic);
        QCOMPARE(animation->state(), QAbstractAnimation::Running);

        // Opacity is recorded at each step of the animation; is_sorted then shows it never falls
        // during the fade.
        QList<qreal> seen;
        connect(animation, &QVariantAnimation::valueChanged, this,
                [&seen, &dialog] { seen.append(dialog->windowOpacity()); });
        showOver(dialog.get());
        QVERIFY(waitForFade(dialog.get()));
        QCOMPARE(dialog->windowOpacity(), 1.0);
        QCOMPARE(dialog->property("fade").toReal(), 1.0);
        QVERIFY(std::is_sorted(seen.cbegin(), seen.cend()));
        // Kept after it stopped: the fade runs once.
        QCOMPARE(dialog->findChild<QPropertyAnimation*>(), animation);
    }

    void paintsVeilAndPanel_data() { addKinds(); }
    void paintsVeilAndPanel()
    {
        QFETCH(QString, kind);
        QFETCH(QRect, panel);
        QFETCH(bool, veil);
        ownedDialog<QWidget> dialog(makeDialog(kind));
        showOver(dialog.get());
        QVERIFY(waitForFade(dialog.get()));

        // The grab covers the whole 880x650 window, veil included.
        const QImage image = paintedControlTesting::grabImage(dialog.get());
        QCOMPARE(image.size(), QSize(880, 650));
        const QColor outside = veil ? QColor(0, 0, 0, 180) : QColor(0, 0, 0, 0);
        // Corners, a point on the left and the pixels just past the panel's corners must show a
        // black veil at alpha 180, or be fully transparent for stacked kinds.
        for (const QPoint point : {QPoint(0, 0), QPoint(879, 649), QPoint(5, 400),
                                   panel.topLeft() - QPoint(1, 1), panel.bottomRight() + QPoint(1, 1)}) {
            const QColor colour = image.pixelColor(point);
            QVERIFY2(veil ? sameColour(colour, outside) : colour.alpha() == 0,
                     qPrintable(QStringLiteral("(%1, %2): %3 alpha %4")
                                    .arg(point.x())
                                    .arg(point.y())
                                    .arg(colour.name())
                                    .arg(colour.alpha())));
        }
        // The panel covers its rectangle exactly, its border included.
        for (const QPoint point :
             {panel.topLeft(), panel.bottomRight(), panel.topRight(), panel.bottomLeft()})
            QVERIFY(sameColour(image.pixelColor(point), Qt::black));
        // Five pixels inside opposite corners lies within the light grey fill, past the black
        // border.
        for (const QPoint point : {panel.topLeft() + QPoint(5, 5), panel.bottomRight() - QPoint(5, 5)})
            QVERIFY(sameColour(image.pixelColor(point), QColor(240, 240, 240)));
    }

    void leavesAndIsDeleted_data() { addKinds(); }
    void leavesAndIsDeleted()
    {
        QFETCH(QString, kind);
        QFETCH(bool, veil);
        QFETCH(QString, leaveButton);
        ownedDialog<QWidget> dialog(makeDialog(kind));
        QSignalSpy destroyed(dialog.get(), &QObject::destroyed);
        const closingSpies closing(dialog.get());
        // Exactly one of the two closing signal names must exist.
        QCOMPARE(closing.spies.size(), 1);
        showOver(dialog.get());

        QVERIFY(clickChild(dialog.get(), leaveButton));
        // The first overlay gives the blur back; a stacked one leaves it to the one underneath.
        QCOMPARE(closing.count(), veil ? 1 : 0);
        // Polled, because deletion on close happens later through the event loop.
        QTRY_VERIFY(dialog.isDeleted());
        QCOMPARE(destroyed.count(), 1);
    }

    // The later application-modal overlay blocks the earlier one: the user answers from the top.
    void stackedOverlaysAnswerFromTheTop()
    {
        // Three overlays are shown in order; clicks on the first two while the third is up do not
        // close them, since the later application-modal one blocks them.
        ownedDialog<QWidget> first(makeDialog(QStringLiteral("delete")));
        const closingSpies firstClosing(first.get());
        showOver(first.get());
        ownedDialog<QWidget> second(makeDialog(QStringLiteral("conflictStacked")));
        const closingSpies secondClosing(second.get());
        showOver(second.get());
        ownedDialog<QWidget> third(makeDialog(QStringLiteral("shapeKindStacked")));
        const closingSpies thirdClosing(third.get());
        showOver(third.get());

        QVERIFY(clickChild(first.get(), QStringLiteral("cancelButton")));
        QVERIFY(clickChild(second.get(), QStringLiteral("cancelButton")));
        QVERIFY(first->isVisible());
        QVERIFY(second->isVisible());

        QVERIFY(clickChild(third.get(), QStringLiteral("shpButton")));
        QTRY_VERIFY(third.isDeleted());
        QVERIFY(clickChild(second.get(), QStringLiteral("cancelButton")));
        QTRY_VERIFY(second.isDeleted());
        // Stacked overlays never send the closing signal, and the first sends it only once it is
        // closed itself.
        QCOMPARE(thirdClosing.count() + secondClosing.count(), 0);
        QCOMPARE(firstClosing.count(), 0);

        QVERIFY(clickChild(first.get(), QStringLiteral("cancelButton")));
        QCOMPARE(firstClosing.count(), 1);
        QTRY_VERIFY(first.isDeleted());
    }
};

TILLVANE_TEST_MAIN(TestOverlayFrame)
#include "TestOverlayFrame.moc"
