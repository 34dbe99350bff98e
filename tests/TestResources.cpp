/*
 * Checks the program's compiled-in resources against what the rest of the code expects of them.
 * Each named picture must load at its listed size and be a real drawing; beyond that, the gauges
 * must be one-column gradients, the round-button glyphs must stay inside their disc and the dialog
 * icons must fill theirs, and the arrows must point their way. The style sheets must be ASCII and
 * must refer only to pictures that exist, and the texts, fonts and tools must be present. The
 * style-sheet tests apply the application sheet to qApp, and cleanup clears it so that no test
 * measures another's look. Parse warnings are caught by a logCatcher filtering on parseWarning,
 * and brokenStyleSheetIsNoticed shows that the catcher does report them, so the empty list
 * required by styleSheetsParseCleanly means something.
 */
#include "app/startUp.h"

#include "support/logCatcher.h"
#include "support/testMain.h"

#include <QFontDatabase>
#include <QGraphicsView>
#include <QIcon>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QTabBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {
// The style sheet parse warnings; they still reach the test's output.
const QString parseWarning = QStringLiteral("Could not parse");

// Returns an empty string when the file cannot be opened, so the callers' contains and startsWith
// checks then fail instead of reading nothing. Latin-1 turns each byte into exactly one character.
QString readText(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return QString();
    return QString::fromLatin1(file.readAll());
}

// The HSL lightness from QColor, on a scale of 0 to 255, used to compare pictures by brightness
// regardless of their hue.
int lightness(QRgb pixel)
{
    return QColor(pixel).lightness();
}
} // namespace

class TestResources : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The application sheet is global to qApp, so it is reset after each test; without this, a
    // sheet applied by one test would still style every widget made in the next.
    void cleanup() { qApp->setStyleSheet(QString()); }

    // Each row pairs a resource path with the exact pixel size it must load at. The seven round
    // icons share the 60 by 60 size held in icon. addRow's printf-style name gives rows such as
    // "up arrow" and "up arrow at rest".
    void imagesLoadAtTheirSize_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QSize>("size");

        const QSize icon(60, 60);
        QTest::newRow("drive icon") << ":/images/UsbItemIcon.png" << QSize(50, 50);
        QTest::newRow("brand drive icon") << ":/images/UsbItemIcon_Vantor.png" << QSize(50, 50);
        QTest::newRow("gauge") << ":/images/usbItemGraphBack.bmp" << QSize(1, 11);
        QTest::newRow("full gauge") << ":/images/usbItemGraphBackFull.bmp" << QSize(1, 11);
        for (const char* name : {"EjectUsb", "editIcon", "sendQmf", "questionIcon", "deleteFileAction",
                                 "renameFileAction", "sendQmfAction"})
            QTest::newRow(name) << QStringLiteral(":/images/%1.png").arg(QLatin1String(name)) << icon;
        QTest::newRow("window icon") << ":/images/appIcon.png" << QSize(256, 256);
        for (const char* name : {"up", "down", "left", "right"}) {
            QTest::addRow("%s arrow", name)
                << QStringLiteral(":/css/rc/%1_arrow.png").arg(QLatin1String(name)) << QSize(10, 10);
            QTest::addRow("%s arrow at rest", name)
                << QStringLiteral(":/css/rc/%1_arrow_disabled.png").arg(QLatin1String(name)) << QSize(10, 10);
        }
    }

    // Every picture that the code names is there at its size, and is a drawing, not a blank.
    void imagesLoadAtTheirSize()
    {
        QFETCH(QString, path);
        QFETCH(QSize, size);

        const QPixmap pixmap(path);
        QVERIFY2(!pixmap.isNull(), qPrintable(path));
        QCOMPARE(pixmap.size(), size);

        // Converting to ARGB32 gives every source, the .bmp gauges included, an alpha channel read
        // the same way by pixel() and qAlpha.
        const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
        QSet<QRgb> colours;
        int opaque = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                colours.insert(image.pixel(x, y));
                opaque += qAlpha(image.pixel(x, y)) == 255;
            }
        // Fewer than three distinct pixel values means one colour, or one colour with a single
        // other, which is taken for a blank or a flat fill; opaque > 0 then rejects a picture that
        // is transparent all over.
        QVERIFY2(colours.size() >= 3, "a blank or flat picture");
        QVERIFY(opaque > 0);
    }

    // A null QIcon would mean the path did not resolve to a loadable picture.
    void windowIcon() { QVERIFY(!QIcon(QStringLiteral(":/images/appIcon.png")).isNull()); }

    // The gauges are tiled under a bar 11 pixels high: one colour per row, changing downwards; the
    // normal one blue, the full one red.
    void gaugesAreVerticalGradients_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("full");
        QTest::newRow("normal") << ":/images/usbItemGraphBack.bmp" << false;
        QTest::newRow("full") << ":/images/usbItemGraphBackFull.bmp" << true;
    }

    void gaugesAreVerticalGradients()
    {
        QFETCH(QString, path);
        QFETCH(bool, full);

        const QImage image(path);
        // Each gauge is a single column, so the 11 row colours are the whole picture.
        QCOMPARE(image.size(), QSize(1, 11));
        // Tiled side by side, each row must still be one colour across.
        const QImage tiled = QPixmap(path).scaled(4, 11).toImage();
        // Scaling the column to 4 pixels wide smooths neighbouring pixels, so each row is required
        // to stay a single colour across, and each pixel of the original column must be fully
        // opaque.
        for (int y = 0; y < 11; ++y) {
            QCOMPARE(qAlpha(image.pixel(0, y)), 255);
            for (int x = 1; x < tiled.width(); ++x)
                QCOMPARE(tiled.pixel(x, y), tiled.pixel(0, y));
        }
        QVERIFY(image.pixel(0, 0) != image.pixel(0, 10));
        // Lightness may stay the same or fall from one row to the next but never rise, so the
        // gradient darkens downwards in one pass.
        for (int y = 1; y < 11; ++y)
            QVERIFY2(lightness(image.pixel(0, y)) <= lightness(image.pixel(0, y - 1)), "not one gradient");
        // Row 5 is the middle of rows 0 to 10; a margin of more than 60 between the red and blue
        // channels separates the red full gauge from the blue normal one.
        const QColor middle(image.pixel(0, 5));
        if (full)
            QVERIFY(middle.red() > middle.blue() + 60);
        else
            QVERIFY(middle.blue() > middle.red() + 60);
    }

    // The round buttons draw their icon at its own size over a disc of radius 25 around its centre:
    // a light glyph that stays on the disc.
    void roundButtonIconsStayOnTheDisc_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("eject") << ":/images/EjectUsb.png";
        QTest::newRow("rename") << ":/images/editIcon.png";
        QTest::newRow("send") << ":/images/sendQmf.png";
    }

    void roundButtonIconsStayOnTheDisc()
    {
        QFETCH(QString, path);

        // Every pixel with any alpha counts as part of the glyph and is checked individually; a
        // QVERIFY inside the loop stops the test at the first pixel that fails.
        const QImage image = QImage(path).convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(image.size(), QSize(60, 60));
        int glyph = 0;
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 60; ++x) {
                const QRgb pixel = image.pixel(x, y);
                if (qAlpha(pixel) == 0)
                    continue;
                ++glyph;
                // Pixel centres are measured from the picture's centre at (30, 30). For example,
                // pixel (53, 30) gives dx 23.5 and dy 0.5, so 552.5 < 576 and it passes; pixel
                // (54, 30) gives dx 24.5, so 600.25 fails. Glyphs therefore stay strictly within
                // 24 pixels, one inside the disc's radius of 25.
                const double dx = x + 0.5 - 30, dy = y + 0.5 - 30;
                QVERIFY2(dx * dx + dy * dy < 24.0 * 24.0,
                         qPrintable(QStringLiteral("(%1, %2)").arg(x).arg(y)));
                QVERIFY(lightness(pixel) > 200);
            }
        // More than 150 drawn pixels rules out an almost empty icon that would trivially pass the
        // two checks above.
        QVERIFY(glyph > 150);
    }

    // The overlay icons sit on the light panel: a disc of colour that fills the picture.
    void dialogIconsAreDiscs_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("question") << ":/images/questionIcon.png";
        QTest::newRow("delete") << ":/images/deleteFileAction.png";
        QTest::newRow("rename") << ":/images/renameFileAction.png";
        QTest::newRow("send") << ":/images/sendQmfAction.png";
    }

    void dialogIconsAreDiscs()
    {
        QFETCH(QString, path);

        const QImage image = QImage(path).convertToFormat(QImage::Format_ARGB32);
        // The corners must be fully transparent, while points 3 pixels in from the middle of each
        // edge must be opaque and saturated above 100. Together these show a round coloured shape
        // that reaches close to every edge. The coordinates assume the 60 by 60 size checked in
        // imagesLoadAtTheirSize.
        for (const QPoint corner : {QPoint(0, 0), QPoint(59, 0), QPoint(0, 59), QPoint(59, 59)})
            QCOMPARE(qAlpha(image.pixel(corner)), 0);
        for (const QPoint edge : {QPoint(30, 3), QPoint(3, 30), QPoint(56, 30), QPoint(30, 56)}) {
            QCOMPARE(qAlpha(image.pixel(edge)), 255);
            QVERIFY(QColor(image.pixel(edge)).saturation() > 100);
        }
    }

    // Arrows point their way (more ink on the wide side), the resting ones lighter.
    void arrowsPointTheirWay_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("wideHalf");
        QTest::addColumn<QRect>("narrowHalf");
        // On a 10 by 10 arrow, top covers rows 0 to 4 and bottom rows 5 to 9, and likewise for the
        // columns. An arrow pointing up is widest at its base, so its wide half is the bottom one.
        const QRect top(0, 0, 10, 5), bottom(0, 5, 10, 5), left(0, 0, 5, 10), right(5, 0, 5, 10);
        QTest::newRow("up") << "up" << bottom << top;
        QTest::newRow("down") << "down" << top << bottom;
        QTest::newRow("left") << "left" << right << left;
        QTest::newRow("right") << "right" << left << right;
    }

    void arrowsPointTheirWay()
    {
        QFETCH(QString, name);
        QFETCH(QRect, wideHalf);
        QFETCH(QRect, narrowHalf);

        // Sums alpha over the rectangle. QRect's bottom() and right() are inclusive, hence <=: a
        // 10 by 5 rect at the top spans rows 0 to 4.
        auto ink = [](const QImage& image, const QRect& area) {
            int sum = 0;
            for (int y = area.top(); y <= area.bottom(); ++y)
                for (int x = area.left(); x <= area.right(); ++x)
                    sum += qAlpha(image.pixel(x, y));
            return sum;
        };
        // Averages lightness over fully opaque pixels only, so soft anti-aliased edges do not pull
        // the mean down; -1 is returned when no pixel is opaque, to avoid dividing by zero.
        auto meanLightness = [](const QImage& image) {
            int sum = 0, count = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    if (qAlpha(image.pixel(x, y)) == 255) {
                        sum += lightness(image.pixel(x, y));
                        ++count;
                    }
            return count ? sum / count : -1;
        };
        const QImage active(QStringLiteral(":/css/rc/%1_arrow.png").arg(name));
        const QImage resting(QStringLiteral(":/css/rc/%1_arrow_disabled.png").arg(name));
        for (const QImage& image : {active, resting})
            QVERIFY(ink(image, wideHalf) > ink(image, narrowHalf) * 3 / 2);
        // The resting arrow's mean must be more than 40 lightness steps above the active one's, so
        // the two states differ visibly.
        QVERIFY(meanLightness(resting) > meanLightness(active) + 40);
    }

    // The style sheets are plain text that start-up can read as Latin-1, and every picture they
    // refer to by url exists.
    void styleSheetsAndTheirImages_data()
    {
        QTest::addColumn<QString>("path");
        for (const char* name : {"style", "QPushButton", "TabStyle", "QLineEdit_Off", "QLineEdit_On"})
            QTest::newRow(name) << QStringLiteral(":/css/%1.css").arg(QLatin1String(name));
    }

    void styleSheetsAndTheirImages()
    {
        QFETCH(QString, path);

        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        // More than 50 bytes rules out an empty or truncated sheet.
        QVERIFY(bytes.size() > 50);
        // A NUL byte fails here, and so, where char is signed, does any byte at 0x80 or above,
        // because it reads as negative.
        for (const char c : bytes)
            QVERIFY2(c > 0, "not plain ASCII text");

        // Captures everything between url( and the first ); it is then trimmed. For example, "url(
        // :/css/rc/up_arrow.png )" yields ":/css/rc/up_arrow.png". A quoted path would fail the
        // prefix check.
        const QRegularExpression url(QStringLiteral(R"(url\(([^)]*)\))"));
        for (const QRegularExpressionMatch& match : url.globalMatch(QString::fromLatin1(bytes))) {
            const QString image = match.captured(1).trimmed();
            QVERIFY2(image.startsWith(QLatin1String(":/css/rc/")), qPrintable(image));
            QVERIFY2(!QPixmap(image).isNull(), qPrintable(image));
        }
    }

    void styleSheetUsesEveryArrow()
    {
        // An unreadable style.css gives an empty string, so every contains check below then fails.
        const QString style = readText(QStringLiteral(":/css/style.css"));
        for (const char* name : {"up", "down", "left", "right"}) {
            QVERIFY(style.contains(QStringLiteral("url(:/css/rc/%1_arrow.png)").arg(QLatin1String(name))));
            QVERIFY(style.contains(
                QStringLiteral("url(:/css/rc/%1_arrow_disabled.png)").arg(QLatin1String(name))));
        }
    }

    void textsFontsAndTools()
    {
        // The text data file is required to hold the appAlreadyRunning key.
        QVERIFY(
            readText(QStringLiteral(":/xml/UI_TextData.xml")).contains(QLatin1String("appAlreadyRunning")));
        for (const char* font : {":/font/Roboto-Regular.ttf", ":/font/Roboto-Bold.ttf"}) {
            // addApplicationFont returns -1 when the file is missing or cannot be parsed as a
            // font; on success, the registered family must include Roboto.
            const int id = QFontDatabase::addApplicationFont(QLatin1String(font));
            QVERIFY2(id >= 0, font);
            QVERIFY(QFontDatabase::applicationFontFamilies(id).contains(QLatin1String("Roboto")));
        }
        // Each tool resource must start with a shell interpreter line.
        for (const char* tool : {":/tools/7za", ":/tools/USB_Disk_Eject"})
            QVERIFY2(readText(QLatin1String(tool)).startsWith(QLatin1String("#!/bin/sh\n")), tool);
    }

    // The warning catcher works: a broken sheet is reported.
    void brokenStyleSheetIsNoticed()
    {
        // The catcher keeps only messages containing parseWarning and still echoes them.
        // ensurePolished and grab make Qt parse the unclosed sheet and paint with it, which is
        // when the warning appears.
        const logCatcher catcher(logCatcher::echo::on, parseWarning);
        QPushButton button;
        button.setStyleSheet(QStringLiteral("QPushButton { color: red; "));
        button.ensurePolished();
        button.grab();
        QVERIFY(!catcher.lines().isEmpty());
    }

    // The application style sheet and the widget sheets parse without a warning on every kind of
    // widget that they style.
    void styleSheetsParseCleanly()
    {
        // Parse warnings are collected while the application sheet is applied and while every
        // widget below is polished and painted. The sheet must contain QScrollBar rules, so the
        // scroll-bar widgets below are styled by it.
        const logCatcher catcher(logCatcher::echo::on, parseWarning);
        applyApplicationStyleSheet(*qApp);
        QVERIFY(qApp->styleSheet().contains(QLatin1String("QScrollBar")));

        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(new QPushButton(QStringLiteral("plain")));
        // The flat, disabled and checked buttons put the sheet's button rules through their other
        // states.
        auto* flat = new QPushButton(QStringLiteral("flat"));
        flat->setFlat(true);
        layout->addWidget(flat);
        auto* disabled = new QPushButton(QStringLiteral("disabled"));
        disabled->setEnabled(false);
        layout->addWidget(disabled);
        auto* checked = new QPushButton(QStringLiteral("checked"));
        checked->setCheckable(true);
        checked->setChecked(true);
        layout->addWidget(checked);
        // Forty long items in a fixed 150 by 80 list make both scroll bars appear, and
        // setCurrentRow adds a selected item, so the list's scroll-bar and selection rules are
        // used.
        auto* list = new QListWidget;
        for (int i = 0; i < 40; ++i)
            list->addItem(
                QStringLiteral("file %1 with a rather long name that needs a horizontal scroll bar").arg(i));
        list->setCurrentRow(2);
        list->setFixedSize(150, 80);
        layout->addWidget(list);
        auto* progress = new QProgressBar;
        progress->setValue(40);
        layout->addWidget(progress);
        layout->addWidget(new QGraphicsView);
        layout->addWidget(new QScrollArea);
        layout->addWidget(new QScrollBar(Qt::Horizontal));
        layout->addWidget(new QScrollBar(Qt::Vertical));
        layout->addWidget(new QLineEdit(QStringLiteral("text")));
        layout->addWidget(new QTextEdit(QStringLiteral("text")));
        layout->addWidget(new QSlider(Qt::Horizontal));
        layout->addWidget(new QSlider(Qt::Vertical));

        // The tabs, the overlay button and the two line edits carry their own widget-level sheets
        // on top of the application sheet, as the program uses them.
        auto* tabs = new QTabWidget;
        tabs->setStyleSheet(readText(QStringLiteral(":/css/TabStyle.css")));
        tabs->addTab(new QWidget, QStringLiteral("one"));
        tabs->addTab(new QWidget, QStringLiteral("two"));
        layout->addWidget(tabs);
        auto* overlayButton = new QPushButton(QStringLiteral("Cancel"));
        overlayButton->setStyleSheet(readText(QStringLiteral(":/css/QPushButton.css")));
        layout->addWidget(overlayButton);
        for (const char* sheet : {":/css/QLineEdit_Off.css", ":/css/QLineEdit_On.css"}) {
            auto* edit = new QLineEdit(QStringLiteral("DATA"));
            edit->setStyleSheet(readText(QLatin1String(sheet)));
            layout->addWidget(edit);
        }

        // Showing the window, polishing every child and grabbing it makes each sheet be parsed and
        // painted before the collected lines are read; the failure message joins all the warnings.
        window.show();
        const QList<QWidget*> widgets = window.findChildren<QWidget*>();
        for (QWidget* widget : widgets)
            widget->ensurePolished();
        QVERIFY(!window.grab().isNull());
        const QStringList parseWarnings = catcher.lines();
        QVERIFY2(parseWarnings.isEmpty(), qPrintable(parseWarnings.join(QLatin1Char('\n'))));
    }

    // What other parts of the program rely on: 160-pixel tabs, frameless views, the list border,
    // the two-tone overlay buttons and the editor's blue border while it is edited.
    void styleSheetsGiveTheirLook()
    {
        // The widget sheets below are measured on top of the application sheet, as they are in the
        // program.
        applyApplicationStyleSheet(*qApp);

        QTabWidget tabs;
        tabs.setStyleSheet(readText(QStringLiteral(":/css/TabStyle.css")));
        for (int i = 0; i < 5; ++i)
            tabs.addTab(new QWidget, QString());
        // Five 160-pixel tabs need 800 pixels, so an 880-wide widget holds them all without
        // shrinking.
        tabs.resize(880, 400);
        tabs.show();
        QCOMPARE(tabs.tabBar()->tabRect(0).width(), 160);
        QCOMPARE(tabs.tabBar()->tabRect(1).x(), 160);
        QCOMPARE(tabs.tabBar()->tabRect(0).height(), 50);
        // Point (80, 25) is the centre of the first, current tab and (240, 25) the centre of the
        // second. The second must be light with zero saturation, that is, a pure grey.
        const QImage tabBar = tabs.tabBar()->grab().toImage();
        QCOMPARE(QColor(tabBar.pixel(80, 25)), QColor(0x50, 0x86, 0xf7)); // the current tab
        QVERIFY(QColor(tabBar.pixel(240, 25)).lightness() > 200);         // the others light grey
        QCOMPARE(QColor(tabBar.pixel(240, 25)).saturation(), 0);

        QGraphicsView view;
        view.ensurePolished();
        QCOMPARE(view.frameWidth(), 0);
        QListWidget list;
        list.resize(100, 60);
        list.ensurePolished();
        QCOMPARE(list.frameWidth(), 1);
        // The list's 1-pixel frame is sampled at its top edge, at (50, 0).
        QCOMPARE(QColor(list.grab().toImage().pixel(50, 0)), QColor(0x82, 0x87, 0x90));

        QPushButton button(QStringLiteral("Cancel"));
        button.setStyleSheet(readText(QStringLiteral(":/css/QPushButton.css")));
        button.resize(100, 40);
        // On the 100 by 40 button, (4, 10) lies in the upper tone, (4, 30) in the lower one and
        // (0, 20) on the left border.
        const QImage face = button.grab().toImage();
        QCOMPARE(QColor(face.pixel(4, 10)), QColor(0xED, 0xED, 0xED));
        QCOMPARE(QColor(face.pixel(4, 30)), QColor(0xD4, 0xD4, 0xD4));
        QCOMPARE(QColor(face.pixel(0, 20)), QColor(0x70, 0x70, 0x70));

        QLineEdit edit(QStringLiteral("DATA"));
        edit.resize(160, 20);
        edit.setStyleSheet(readText(QStringLiteral(":/css/QLineEdit_On.css")));
        // (80, 0) is on the top border and (150, 10) inside the field. After the switch to the Off
        // sheet the same border pixel must take the other colour, so the edited state is visible.
        QImage field = edit.grab().toImage();
        QCOMPARE(QColor(field.pixel(80, 0)), QColor(0x10, 0x80, 0xE0));
        QCOMPARE(QColor(field.pixel(150, 10)), QColor(Qt::white));
        edit.setStyleSheet(readText(QStringLiteral(":/css/QLineEdit_Off.css")));
        field = edit.grab().toImage();
        QCOMPARE(QColor(field.pixel(80, 0)), QColor(0xD0, 0xD0, 0xD0));
    }
};

TILLVANE_TEST_MAIN(TestResources)
#include "TestResources.moc"
