#include "manager/usbManagerWidget.h"

#include "drives/UsbStickWidget.h"
#include "manager/customTabWidget.h"
#include "manager/dialogs/deleteFileDialog.h"
#include "manager/dialogs/editConfigurationNameDialog.h"
#include "manager/dialogs/fileConflictDialog.h"
#include "manager/dialogs/overlayDialog.h"
#include "manager/dialogs/overlayFadeEffect.h"
#include "manager/dialogs/shpOrLocalizedSprayingDialog.h"
#include "widgets/customListView.h"
#include "workers/fileWorkerThread.h"

#include "support/managerOverlayTesting.h"
#include "support/managerStickFixture.h"
#include "support/overlayDialogTesting.h"
#include "support/paintedControlTesting.h"
#include "support/testMain.h"

#include <QGraphicsBlurEffect>
#include <QLineEdit>
#include <QMimeData>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QShortcut>
#include <QTabBar>

using namespace managerOverlayTesting;
using overlayDialogTesting::waitForFade;
using paintedControlTesting::sameColour;

namespace {
const QString configuration = QStringLiteral("sprayer/CONF.vrc");
const QString jobCollection = QStringLiteral("filesCollection_8001234_25122020_1530.qmf");
// The manager's plain ground: left of the panel, below the tabs.
const QPoint ground(100, 620);
// The veil's alpha, 180 of 255, over what lies beneath.
constexpr qreal veilLeft = 1.0 - 180.0 / 255.0;

QColor veiled(QColor beneath, qreal fade = 1.0)
{
    const qreal keep = 1.0 - (1.0 - veilLeft) * fade;
    return QColor::fromRgbF(beneath.redF() * keep, beneath.greenF() * keep, beneath.blueF() * keep);
}

// The focus is on the dialog or on one of its children.
bool holdsFocus(const QWidget* dialog)
{
    QWidget* focus = QApplication::focusWidget();
    return focus && (focus == dialog || dialog->isAncestorOf(focus));
}

QList<overlayDialog*> overlays()
{
    QList<overlayDialog*> found;
    for (QWidget* widget : QApplication::allWidgets())
        if (auto* dialog = qobject_cast<overlayDialog*>(widget); dialog && dialog->isVisible())
            found << dialog;
    return found;
}

// Counts the input events that reach a widget, after whatever filters the application has.
class inputCounter : public QObject
{
public:
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::KeyPress:
        case QEvent::Wheel:
        case QEvent::DragEnter:
            ++count;
            break;
        default:
            break;
        }
        return false;
    }
};
} // namespace

// The overlays as the manager shows them: children of its window, laid over the whole of it,
// faded in as children, modal by hand, stacked over one another.
class TestManagerOverlay : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<managerStickFixture> fixture;
    usbManagerWidget* manager = nullptr;

    // Opens the overlay of that kind through the manager's own slot.
    overlayDialog* open(const QString& kind)
    {
        updateFileInfoStruct onStick;
        onStick.deviceType = QStringLiteral("Update Boom module");
        onStick.fullVersionName = QStringLiteral("V12.03-4");
        onStick.fileHash = QStringLiteral("aa");
        updateFileInfoStruct added = onStick;
        added.fileHash = QStringLiteral("bb");
        const int count = overlays().size();
        if (kind == QLatin1String("delete") || kind == QLatin1String("rename")) {
            manager->tabs()->setCurrentIndex(usbManagerWidget::ConfigurationTab);
            Q_EMIT manager->listView(usbManagerWidget::ConfigurationTab)->selectionChange(0);
            if (kind == QLatin1String("delete"))
                manager->deleteButtonPressed();
            else
                manager->editConfigurationName();
        } else if (kind == QLatin1String("upload")) {
            manager->tabs()->setCurrentIndex(usbManagerWidget::QmfTab);
            Q_EMIT manager->listView(usbManagerWidget::QmfTab)->selectionChange(0);
            manager->openTransfertQmfFileWindow();
        } else if (kind == QLatin1String("eject")) {
            manager->close();
        } else if (kind == QLatin1String("shapeKind")) {
            manager->shpOrLocalizedSprayingFile(QFileInfo(QStringLiteral("/pc/parcel.shp")));
        } else {
            manager->displayFileConflictWindow({onStick, added});
        }
        const QList<overlayDialog*> open = overlays();
        if (open.size() != count + 1)
            return nullptr;
        // The one shown last lies on top.
        const QObjectList& children = manager->children();
        for (auto it = children.crbegin(); it != children.crend(); ++it)
            if (auto* top = qobject_cast<overlayDialog*>(*it))
                return open.contains(top) ? top : nullptr;
        return nullptr;
    }

    QColor managerPixel(QPoint point) const { return manager->grab().toImage().pixelColor(point); }

private Q_SLOTS:
    void init()
    {
        fixture = std::make_unique<managerStickFixture>();
        const QString unavailable = fixture->useStick(QStringLiteral("STICK"));
        QVERIFY2(unavailable.isEmpty(), qPrintable(unavailable));
        const QString failed = fixture->addFiles({configuration, jobCollection});
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
        QVERIFY(fixture->openManager());
        manager = fixture->manager.get();
        QTRY_VERIFY(QApplication::activeWindow() == manager);
    }

    void cleanup()
    {
        manager = nullptr;
        fixture.reset();
        QCOMPARE(fileWorkerThread::liveCount(), 0);
    }

    // Every overlay lies in the manager's window, the only top-level one, over the whole of it:
    // the manager blurred under the veil and the panel sharp on top, in one picture of the window.
    void coversTheWindow_data()
    {
        QTest::addColumn<QString>("kind");
        for (const char* kind : {"delete", "rename", "upload", "eject", "shapeKind", "conflict"})
            QTest::newRow(kind) << QString::fromLatin1(kind);
    }
    void coversTheWindow()
    {
        QFETCH(QString, kind);
        QVERIFY(!manager->graphicsEffect());
        const QColor beneath = managerPixel(ground);
        overlayDialog* dialog = open(kind);
        QVERIFY(dialog);
        QPointer<overlayDialog> alive(dialog);

        QCOMPARE(dialog->parentWidget(), manager);
        QVERIFY(!dialog->isWindow());
        QCOMPARE(dialog->geometry(), manager->rect());
        // (The scene's lines are windows of their own, drawn only inside the scene.)
        for (QWidget* window : QApplication::topLevelWidgets())
            QVERIFY2(!window->isVisible() || window == manager || window->graphicsProxyWidget(),
                     window->metaObject()->className());
        QVERIFY(qobject_cast<QGraphicsBlurEffect*>(manager->graphicsEffect()));
        QVERIFY(qobject_cast<overlayFadeEffect*>(dialog->graphicsEffect()));
        QVERIFY(waitForFade(dialog));

        const QImage picture = manager->grab().toImage();
        qWarning() << "DBG" << dialog->fade()
                   << qobject_cast<overlayFadeEffect*>(dialog->graphicsEffect())->opacity()
                   << dialog->isVisible() << dialog->graphicsEffect()->isEnabled();
        QVERIFY2(sameColour(picture.pixelColor(ground), veiled(beneath), 3),
                 qPrintable(picture.pixelColor(ground).name()));
        QVERIFY(sameColour(picture.pixelColor(440, 180), QColor(240, 240, 240)));
        // The panel's border is drawn sharp, one pixel wide.
        const int left = (manager->width() - (kind == QLatin1String("shapeKind") ? 480 : 400)) / 2;
        QVERIFY(sameColour(picture.pixelColor(left, 300), Qt::black));
        QVERIFY(sameColour(picture.pixelColor(left + 1, 300), QColor(240, 240, 240)));

        dialog->leave();
        QTRY_VERIFY(alive.isNull());
        QVERIFY(!manager->graphicsEffect());
        QVERIFY(sameColour(managerPixel(ground), beneath));
    }

    // The fade of a child is a real one: the overlay is drawn with the fade's value as opacity.
    void fadesAsAChild_data()
    {
        QTest::addColumn<int>("time");
        QTest::addColumn<qreal>("fade");
        QTest::newRow("0 ms") << 0 << 0.0;
        // OutCubic at half time: 1 - 0.5^3.
        QTest::newRow("125 ms") << 125 << 0.875;
        QTest::newRow("250 ms") << 250 << 1.0;
    }
    void fadesAsAChild()
    {
        QFETCH(int, time);
        QFETCH(qreal, fade);
        const QColor beneath = managerPixel(ground);
        overlayDialog* dialog = open(QStringLiteral("delete"));
        QVERIFY(dialog);
        auto* animation = dialog->findChild<QPropertyAnimation*>();
        QVERIFY(animation);
        QCOMPARE(animation->propertyName(), QByteArray("fade"));
        QCOMPARE(animation->duration(), 250);
        animation->pause();
        animation->setCurrentTime(time);

        QCOMPARE(dialog->fade(), fade);
        QCOMPARE(qobject_cast<overlayFadeEffect*>(dialog->graphicsEffect())->opacity(), fade);
        const QImage picture = manager->grab().toImage();
        QVERIFY2(sameColour(picture.pixelColor(ground), veiled(beneath, fade), 3),
                 qPrintable(picture.pixelColor(ground).name()));
        // The panel's black border fades in over the blurred manager: at 0 it is not there at all.
        const QColor border = picture.pixelColor(240, 300);
        QVERIFY2(qAbs(border.lightness() - 240 * (1.0 - fade)) < 40, qPrintable(border.name()));
        dialog->leave();
    }

    // While an overlay is open nothing of the user's reaches the window beneath: clicks on its
    // buttons and tabs, Tab, keys and shortcuts, drops. Once it has gone, they do again.
    void keepsInputFromTheWindow()
    {
        auto* shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_D), manager->tabs());
        QSignalSpy shortcutUsed(shortcut, &QShortcut::activated);
        inputCounter counter;
        manager->installEventFilter(&counter);
        manager->tabs()->installEventFilter(&counter);
        manager->stickWidget()->installEventFilter(&counter);
        QPropertyAnimation* slide = nullptr;
        for (auto* animation : manager->findChildren<QPropertyAnimation*>(Qt::FindDirectChildrenOnly))
            if (animation->propertyName() == "posY")
                slide = animation;
        QVERIFY(slide);

        overlayDialog* dialog = open(QStringLiteral("delete"));
        QVERIFY(dialog);
        QPointer<overlayDialog> alive(dialog);
        QVERIFY(waitForFade(dialog));
        QVERIFY(holdsFocus(dialog));

        // The round button beneath, a tab and the stick card.
        clickRoundButton(manager);
        const QTabBar* bar = manager->tabs()->tabBar();
        const QPoint tab = bar->mapTo(manager, bar->tabRect(usbManagerWidget::ShpTab).center());
        QTest::mouseClick(manager->windowHandle(), Qt::LeftButton, {}, tab);
        QTest::mouseClick(manager->windowHandle(), Qt::LeftButton, {}, QPoint(40, 40));
        QTest::mouseClick(manager->windowHandle(), Qt::LeftButton, {}, ground);
        QCOMPARE(overlays().size(), 1);
        QCOMPARE(manager->tabs()->currentIndex(), int(usbManagerWidget::ConfigurationTab));

        // Tab and Backtab go round the dialog's own children, and Ctrl+Tab changes no tab.
        QSet<QWidget*> visited;
        for (int press = 0; press < 6; ++press) {
            QTest::keyClick(manager->windowHandle(), Qt::Key_Tab);
            QVERIFY(holdsFocus(dialog));
            visited << QApplication::focusWidget();
        }
        for (int press = 0; press < 6; ++press) {
            QTest::keyClick(manager->windowHandle(), Qt::Key_Backtab, Qt::ShiftModifier);
            QVERIFY(holdsFocus(dialog));
        }
        QVERIFY(visited.contains(dialog->findChild<QPushButton*>(QStringLiteral("deleteButton"))));
        QVERIFY(visited.contains(dialog->findChild<QPushButton*>(QStringLiteral("cancelButton"))));
        QTest::keyClick(manager->windowHandle(), Qt::Key_Tab, Qt::ControlModifier);
        QTest::keyClick(manager->windowHandle(), Qt::Key_D, Qt::ControlModifier);
        QTest::keyClick(manager->windowHandle(), Qt::Key_X);
        QCOMPARE(manager->tabs()->currentIndex(), int(usbManagerWidget::ConfigurationTab));
        QCOMPARE(shortcutUsed.count(), 0);

        // A drag over the window: the drop zone does not move.
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(QStringLiteral("/pc/field.shp"))});
        QDragEnterEvent enter(QPoint(700, 300), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(manager->childAt(700, 300), &enter);
        QCOMPARE(slide->state(), QAbstractAnimation::Stopped);
        QCOMPARE(counter.count, 0);
        QCOMPARE(overlays().size(), 1);

        // The program's own focus changes are taken back into the dialog.
        manager->tabs()->setFocus();
        QTRY_VERIFY(holdsFocus(dialog));

        dialog->leave();
        QTRY_VERIFY(alive.isNull());
        QTest::mouseClick(manager->windowHandle(), Qt::LeftButton, {}, tab);
        QCOMPARE(manager->tabs()->currentIndex(), int(usbManagerWidget::ShpTab));
        QTest::keyClick(manager->windowHandle(), Qt::Key_D, Qt::ControlModifier);
        QCOMPARE(shortcutUsed.count(), 1);
        QTest::mouseClick(manager->windowHandle(), Qt::LeftButton, {}, ground);
        QVERIFY(counter.count > 0);
    }

    // The rename editor takes the focus and Return in it is the Rename button; the focus goes
    // back where it was when the dialog has gone.
    void renameEditorTakesTheKeys()
    {
        QWidget* before = manager->tabs()->tabBar();
        before->setFocus();
        QCOMPARE(QApplication::focusWidget(), before);
        overlayDialog* dialog = open(QStringLiteral("rename"));
        QVERIFY(dialog);
        QPointer<overlayDialog> alive(dialog);
        auto* editor = dialog->findChild<QLineEdit*>(QStringLiteral("newNameEdit"));
        QCOMPARE(QApplication::focusWidget(), editor);
        QSignalSpy renamed(qobject_cast<editConfigurationNameDialog*>(dialog),
                           &editConfigurationNameDialog::configurationRenamed);
        for (const QChar c : QStringLiteral("NEW"))
            QTest::keyClick(manager->windowHandle(), c.toLatin1());
        QCOMPARE(editor->text(), QStringLiteral("NEW"));
        QTest::keyClick(manager->windowHandle(), Qt::Key_Return);
        QCOMPARE(renamed.count(), 1);
        QTRY_VERIFY(alive.isNull());
        QCOMPARE(QApplication::focusWidget(), before);
        QTRY_COMPARE(rowOf(manager, usbManagerWidget::ConfigurationTab, fixture->root + "sprayer/NEW.vrc"),
                     0);
    }

    // Overlays stacked over the first one: only the top one is reached, one veil darkens the
    // window, and the blur stays until the first one has gone.
    void stackedKeepTheBlur()
    {
        const QColor beneath = managerPixel(ground);
        QPointer<overlayDialog> first(open(QStringLiteral("delete")));
        QVERIFY(first);
        QPointer<overlayDialog> second(open(QStringLiteral("shapeKind")));
        QVERIFY(second);
        QPointer<overlayDialog> third(open(QStringLiteral("conflict")));
        QVERIFY(third);
        for (overlayDialog* dialog : {first.data(), second.data(), third.data()})
            QVERIFY(waitForFade(dialog));

        // Whatever point the pointer is at, it is the top overlay's.
        for (int x = 0; x < manager->width(); x += 20)
            for (int y = 0; y < manager->height(); y += 20) {
                QWidget* hit = manager->childAt(x, y);
                QVERIFY(hit == third || third->isAncestorOf(hit));
            }
        QVERIFY(holdsFocus(third));
        const QImage picture = manager->grab().toImage();
        QVERIFY2(sameColour(picture.pixelColor(ground), veiled(beneath), 3),
                 qPrintable(picture.pixelColor(ground).name()));
        // The wider shape-kind panel shows beside the conflict's, not its veil.
        QVERIFY(sameColour(picture.pixelColor(220, 300), QColor(240, 240, 240)));

        QVERIFY(overlayDialogTesting::clickChild(third, QStringLiteral("cancelButton")));
        QTRY_VERIFY(third.isNull());
        QVERIFY(manager->graphicsEffect());
        QVERIFY(holdsFocus(second));
        second->leave();
        QTRY_VERIFY(second.isNull());
        QVERIFY(manager->graphicsEffect());
        QVERIFY(holdsFocus(first));
        QVERIFY(overlayDialogTesting::clickChild(first, QStringLiteral("cancelButton")));
        QTRY_VERIFY(first.isNull());
        QVERIFY(!manager->graphicsEffect());
    }
};

TILLVANE_TEST_MAIN(TestManagerOverlay)
#include "TestManagerOverlay.moc"
