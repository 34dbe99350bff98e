#pragma once

#include <QGraphicsView>
#include <QMimeData>

// A graphics view that keeps drags to itself and reports them as three signals, so that a file
// dragged over any painted control reaches the window's drop handling. The scene never sees drags.
class customQGraphicsView : public QGraphicsView
{
    Q_OBJECT
public:
    // forcedSide is reported on every drag entry; 0 lets the pointer's half of the view decide.
    explicit customQGraphicsView(int forcedSide = 0, QWidget* parent = nullptr);
    ~customQGraphicsView() override;

    int getForcedSide() const { return forcedSide; }

Q_SIGNALS:
    // +1 for the right half of the view, -1 for the left half, or the forced side.
    void enterViewEvent(int side);
    void leaveViewEvent();
    // The data is valid only while the signal is delivered.
    void dropViewEvent(const QMimeData* data);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    int forcedSide;
};
