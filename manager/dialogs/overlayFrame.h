#pragma once

#include "app/XML_Thread.h"

#include <QRect>
#include <QSize>
#include <QString>

class QGraphicsPixmapItem;
class QGraphicsScene;
class QGraphicsView;
class QLabel;
class QPropertyAnimation;
class QPushButton;
class QWidget;

// What every overlay dialog shows: a dark veil over the manager, a light panel in the middle
// with an icon, centred text lines and buttons, and a 250 ms fade-in. The dialogs' base,
// overlayDialog, holds one and builds it first; a dialog adds its own lines and buttons and calls
// startFade() last.
//
// Where it lies: built alone, the dialog is a frameless, translucent, application-modal window
// of its own. The manager shows it as a child of its window instead, covering it exactly, so that
// the manager stays the only top-level window: a translucent top-level window is drawn black
// where no compositing manager runs (a plain X session, VNC, X2Go), and Wayland lets no program
// lay its own windows over one another. A child needs neither; overlayDialog gives it the fade,
// the blur around it and the modality that a window would have had.
//
// The base declares the "fade" property and forwards it here; the scene, the view and the
// animation are children of the dialog, so they live as long as it does.
class overlayFrame
{
public:
    static constexpr int standardIconTop = -140;

    overlayFrame(QWidget* dialog, const QRect& managerGeometry, QSize panelSize, const QString& iconPath,
                 int iconTop = standardIconTop, Qt::WindowFlags extraFlags = {});
    overlayFrame(const overlayFrame&) = delete;
    overlayFrame& operator=(const overlayFrame&) = delete;

    // The catalogue text of "Category/Tag" in the current language.
    QString text(const QString& key);

    // A centred line in the scene, (panel width - 20) wide across the panel, top at sceneY.
    QLabel* addLine(const QString& text, int sceneY, const QString& style, int height = 20);
    // Any other widget in the scene (a progress bar, a narrower line), fixed to that rectangle;
    // the scene takes it over.
    void addToScene(QWidget* widget, const QRect& sceneRect);
    // A button with the overlay style at a position in dialog coordinates.
    QPushButton* addButton(const QString& text, QPoint topLeft, QSize size = QSize(100, 40));

    // Shows the first frame fully transparent and fades the window in.
    void startFade();

    // The veil over the whole window (unless the dialog stacks on another overlay) and the panel.
    // Called from the dialog's paintEvent.
    void paint(bool withVeil) const;

    qreal fade() const { return fadeValue; }
    void setFade(qreal value);

    int width() const { return managerGeometry.width(); }
    int height() const { return managerGeometry.height(); }

    QGraphicsScene* scene() const { return graphicsScene; }
    QGraphicsView* view() const { return graphicsView; }
    QPropertyAnimation* fadeAnimation() const { return animation; }

    // Black text of that font on no background: "12px", "bold 11px" ...
    static QString blackText(const QString& font);

private:
    QRect panelRect() const;

    QWidget* dialog;
    XML_Thread catalogue;
    QRect managerGeometry;
    QSize panelSize;
    qreal fadeValue;
    QPropertyAnimation* animation;
    QGraphicsScene* graphicsScene;
    QGraphicsView* graphicsView;
    QGraphicsPixmapItem* icon;
    QString buttonStyle;
};
