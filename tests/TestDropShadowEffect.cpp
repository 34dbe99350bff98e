/*
 * Draws the same table twice in identical windows, once under QGraphicsDropShadowEffect and once
 * under dropShadowEffect, and compares grabs of the whole windows. The grabs are compared empty,
 * after adding 40 rows and removing three, and after a resize. makeWindow builds each window with
 * its table and effect, while addRows and picture are the shared steps, so both windows get the
 * same edits before each comparison.
 */
#include "widgets/customListView.h"
#include "widgets/dropShadowEffect.h"

#include "support/testMain.h"

#include <QGraphicsDropShadowEffect>

// The tables' kept shadow against the plain effect it stands for: the same pixels in a grab of the
// window, with rows added and removed, at the file manager's settings and at others.
class TestDropShadowEffect : public QObject
{
    Q_OBJECT
private:
    // The window owns its widgets; table is a child of widget and is deleted with it.
    struct Window
    {
        std::unique_ptr<QWidget> widget;
        customListView* table = nullptr;
    };

    static Window makeWindow(QGraphicsDropShadowEffect* effect, QColor color, qreal radius, QPointF offset)
    {
        Window window{std::make_unique<QWidget>(), nullptr};
        window.widget->setFixedSize(480, 360);
        window.widget->setAutoFillBackground(true);
        window.widget->setPalette(QPalette(QColor(248, 248, 248)));
        window.table = new customListView({QStringLiteral("One"), QStringLiteral("Two")}, {150, 200},
                                          QRect(60, 50, 360, 250), window.widget.get());
        // Parented to the table, so the effect goes with the table when the window is destroyed.
        effect->setParent(window.table);
        effect->setColor(color);
        effect->setBlurRadius(radius);
        effect->setOffset(offset);
        window.table->setGraphicsEffect(effect);
        window.widget->show();
        return window;
    }

    static void addRows(customListView* table, int count)
    {
        // Every third row gets true as its second argument, so both tables carry the same mix of
        // rows.
        for (int i = 0; i < count; ++i)
            table->addLineItem({QStringLiteral("row %1").arg(i), QStringLiteral("cell %1").arg(i)},
                               i % 3 == 0);
    }

    static QImage picture(const Window& window)
    {
        // Converted to RGB32 so the two grabs compare in one pixel format.
        return window.widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }

private slots:
    void samePixelsAsThePlainEffect_data()
    {
        QTest::addColumn<QColor>("color");
        QTest::addColumn<qreal>("radius");
        QTest::addColumn<QPointF>("offset");
        QTest::newRow("the tables' shadow") << QColor(0, 0, 0, 75) << qreal(50) << QPointF(0, 0);
        QTest::newRow("offset and coloured") << QColor(200, 0, 0, 160) << qreal(12) << QPointF(6, 9);
    }

    void samePixelsAsThePlainEffect()
    {
        QFETCH(QColor, color);
        QFETCH(qreal, radius);
        QFETCH(QPointF, offset);
        const Window plain = makeWindow(new QGraphicsDropShadowEffect, color, radius, offset);
        const Window kept = makeWindow(new dropShadowEffect, color, radius, offset);
        // The kept window must be exposed before grabbing; its shadow is checked first against the
        // bare ground colour.
        QVERIFY(QTest::qWaitForWindowExposed(kept.widget.get()));

        const QImage before = picture(kept);
        // There is a shadow: the ground just below the table is not the bare ground.
        QVERIFY(before.pixel(200, 304) != QColor(248, 248, 248).rgb());
        // The window's corner, away from the table, still shows the bare ground.
        QCOMPARE(before.pixel(2, 2), QColor(248, 248, 248).rgb());
        QCOMPARE(before, picture(plain));

        addRows(plain.table, 40);
        addRows(kept.table, 40);
        // Rows 1, 2 and 7 are removed from both tables after the additions, so rows shift the same
        // way in each.
        plain.table->removeLineItems({1, 2, 7});
        kept.table->removeLineItems({1, 2, 7});
        QCOMPARE(picture(kept), picture(plain));

        // A new size blurs a new shadow.
        plain.table->resize(300, 200);
        kept.table->resize(300, 200);
        QCOMPARE(picture(kept), picture(plain));
    }
};

TILLVANE_TEST_MAIN(TestDropShadowEffect)
#include "TestDropShadowEffect.moc"
