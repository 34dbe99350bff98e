/*
 * Animates a ring with a QTimeLine that the item owns. Each valueChanged turns the timeline's 0..1
 * value into an angle of 0 to -360 and repaints. Each finished restarts the timeline and flips
 * between growing and shrinking. paint draws a pie with the ring gradient, so only the gradient's
 * coloured band shows.
 */
#include "widgets/graphicsWaitIndicator.h"

#include "app/logCategories.h"

#include <QPainter>
#include <QPainterPath>
#include <QTimeLine>

graphicsWaitIndicator::graphicsWaitIndicator(int size, QColor colour, QGraphicsItem* parent)
    : QObject(nullptr), QGraphicsItem(parent), timeLine(nullptr), angle(0), growing(true)
{
    setCacheMode(QGraphicsItem::NoCache);
    qCDebug(lcWidgets) << " graphicsWaitIndicator CONSTRUCTOR";

    QColor clear = colour;
    clear.setAlpha(0);
    // Transparent inside and at the rim, the colour in a band near the rim: a soft ring.
    struct ringLook
    {
        qreal half, inner, bandStart, bandEnd;
    };
    static constexpr ringLook looks[] = {
        {15, 0.62, 0.66, 0.94}, {40, 0.73, 0.78, 0.95}, {60, 0.75, 0.78, 0.97}};
    if (size >= 0 && size < int(std::size(looks))) {
        const ringLook& look = looks[size];
        rect = QRectF(-look.half, -look.half, 2 * look.half, 2 * look.half);
        gradient = QRadialGradient(QPointF(0, 0), look.half);
        gradient.setColorAt(0, clear);
        gradient.setColorAt(look.inner, clear);
        gradient.setColorAt(look.bandStart, colour);
        gradient.setColorAt(look.bandEnd, colour);
        gradient.setColorAt(1, clear);
    } else {
        // An unknown size leaves rect empty, so paint returns at once.
        gradient = QRadialGradient(QPointF(0, 0), 0);
        gradient.setStops({});
    }

    timeLine = new QTimeLine(2000, this);
    connect(timeLine, &QTimeLine::valueChanged, this, &graphicsWaitIndicator::updateItem);
    connect(timeLine, &QTimeLine::finished, this, &graphicsWaitIndicator::animFinished);
    timeLine->start();
}

graphicsWaitIndicator::~graphicsWaitIndicator() = default;

QRectF graphicsWaitIndicator::boundingRect() const
{
    return QRectF(-rect.width() / 2, -rect.height() / 2, rect.width(), rect.height());
}

QPainterPath graphicsWaitIndicator::shape() const
{
    QPainterPath path;
    path.addRect(boundingRect());
    return path;
}

void graphicsWaitIndicator::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    if (rect.isEmpty())
        return;
    painter->save();
    painter->setPen(Qt::NoPen);
    // Shrinking, the start moves clockwise with the angle and the far end twice as fast: angle -90
    // draws from three o'clock counterclockwise through twelve to six, and at -360 both ends meet
    // at twelve.
    painter->setBrush(gradient);
    // Qt's pies take sixteenths of a degree; a negative span runs clockwise.
    if (growing)
        painter->drawPie(rect, 90 * 16, angle * 16);
    else
        painter->drawPie(rect, (90 + angle) * 16, (360 + angle) * 16);
    painter->restore();
}

void graphicsWaitIndicator::animFinished()
{
    // Restarting sets the value back to 0, so the angle begins again at 0.
    timeLine->stop();
    timeLine->start();
    growing = !growing;
    update();
}

void graphicsWaitIndicator::updateItem(qreal newVal)
{
    angle = int(-newVal * 360);
    update();
}
