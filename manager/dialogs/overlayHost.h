#pragma once

#include <QObject>

class QGraphicsBlurEffect;
class QWidget;
class overlayDialog;

// The overlays of one window: the blur that the first overlay puts on the window and takes away
// when it closes, and the showing of a dialog over the window. A dialog stacked on another one
// sends no closing signal (overlayDialog::leave), so the blur stays until the first has gone.
class overlayHost : public QObject
{
    Q_OBJECT
public:
    // A child of the window it covers.
    explicit overlayHost(QWidget* covered);

    // True from applyBlur to handleDialogWillClose: the next dialog opens stacked.
    bool isBlurred() const { return managerBlur != nullptr; }

    // Shows the dialog as a child covering the window; relayHover makes its end overlayGone.
    void showOverlay(overlayDialog* dialog, bool relayHover = true);

public Q_SLOTS:
    void applyBlur();
    void handleDialogWillClose();

Q_SIGNALS:
    // A dialog shown with relayHover has been destroyed.
    void overlayGone(QObject* dialog);

private:
    QWidget* const covered;
    QGraphicsBlurEffect* managerBlur = nullptr;
};
