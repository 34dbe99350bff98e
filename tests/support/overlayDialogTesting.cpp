/*
 * Helpers for overlay dialog tests: they place a dialog over a fixed rectangle, collect the
 * widgets embedded through proxies in the scene of the dialog's graphics view, wait on its fade
 * animation, click children through the native window, and swap the global language for a scope.
 * Every scene lookup goes through one private walk over the scene's items, so labels, texts and
 * named widgets all draw on the same set. sceneLabels orders its result by each label's top edge
 * in the scene, which is what lets sceneTexts read from top to bottom.
 */
#include "support/overlayDialogTesting.h"

#include "app/globals.h"

#include <QAbstractAnimation>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QLabel>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>

namespace overlayDialogTesting {

QRect managerGeometry()
{
    return QRect(60, 40, 880, 650);
}

void showOver(QWidget* dialog, const QRect& geometry)
{
    dialog->setGeometry(geometry);
    dialog->show();
}

namespace {
// Collects the widget of every proxy item in the scene of the first QGraphicsView found among the
// dialog's children. The list is empty when there is no view or the view has no scene. Its order
// is whatever QGraphicsScene::items gives, so callers sort when they need an order.
QList<QWidget*> sceneWidgets(QWidget* dialog)
{
    QList<QWidget*> widgets;
    const auto* view = dialog->findChild<QGraphicsView*>();
    if (!view || !view->scene())
        return widgets;
    for (QGraphicsItem* item : view->scene()->items()) {
        if (auto* proxy = qgraphicsitem_cast<QGraphicsProxyWidget*>(item)) {
            if (proxy->widget())
                widgets.append(proxy->widget());
        }
    }
    return widgets;
}
} // namespace

QList<QLabel*> sceneLabels(QWidget* dialog)
{
    QList<QLabel*> labels;
    for (QWidget* widget : sceneWidgets(dialog)) {
        if (auto* label = qobject_cast<QLabel*>(widget))
            labels.append(label);
    }
    // Labels whose tops are equal come in no fixed order, because std::sort is not stable.
    std::sort(labels.begin(), labels.end(),
              [](QLabel* a, QLabel* b) { return sceneRect(a).top() < sceneRect(b).top(); });
    return labels;
}

QLabel* sceneLabel(QWidget* dialog, const QString& objectName)
{
    return qobject_cast<QLabel*>(sceneWidget(dialog, objectName));
}

QStringList sceneTexts(QWidget* dialog)
{
    QStringList texts;
    for (QLabel* label : sceneLabels(dialog))
        texts.append(label->text());
    return texts;
}

QWidget* sceneWidget(QWidget* dialog, const QString& objectName)
{
    // When names repeat, the first match in scene item order wins.
    for (QWidget* widget : sceneWidgets(dialog)) {
        if (widget->objectName() == objectName)
            return widget;
    }
    return nullptr;
}

QRect sceneRect(QWidget* widget)
{
    const QGraphicsProxyWidget* proxy = widget->graphicsProxyWidget();
    // A widget that is not embedded through a proxy yields an empty QRect.
    return proxy ? proxy->sceneBoundingRect().toRect() : QRect();
}

bool waitForFade(QWidget* dialog)
{
    for (auto* animation : dialog->findChildren<QPropertyAnimation*>()) {
        if (animation->propertyName() != "fade")
            continue;
        // A stopped animation returns true at once, because waiting on its finished signal would
        // only time out.
        if (animation->state() == QAbstractAnimation::Stopped)
            return true;
        QSignalSpy finished(animation, &QAbstractAnimation::finished);
        // Only the first animation on the "fade" property is waited on, for up to 5000 ms. The
        // result is false on a timeout, and also when no fade animation exists.
        return finished.wait(5000);
    }
    return false;
}

bool clickChild(QWidget* dialog, const QString& objectName)
{
    // The click point is the child's centre, mapped into the coordinates of the top-level window.
    // That window needs a native handle, which it has once it has been shown.
    auto* child = dialog->findChild<QWidget*>(objectName);
    QWidget* window = dialog->window();
    if (!child || !window->windowHandle())
        return false;
    // Through the window, as the windowing system delivers it, so that a window blocked by a
    // later modal one, or an overlay under a later one, does not see the click.
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                      child->mapTo(window, child->rect().center()));
    return true;
}

// Saves the global currentLanguage before replacing it, so the destructor can restore it. Nested
// scopes unwind in reverse order.
languageScope::languageScope(const QString& language) : previous(currentLanguage)
{
    currentLanguage = language;
}

languageScope::~languageScope()
{
    currentLanguage = previous;
}

} // namespace overlayDialogTesting
