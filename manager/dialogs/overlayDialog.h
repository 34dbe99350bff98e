#pragma once

#include "manager/dialogs/overlayFrame.h"

#include <QPointer>
#include <QWidget>

// What every overlay dialog is besides its own texts and answers: the frame it holds (see
// overlayFrame for where it lies), the fade property, the paint of the veil and panel, the leave.
//
// As a child of the manager's window (showOver), the fade is an opacity effect on the dialog
// (overlayFadeEffect), the window's blur draws it sharp over the blurred content
// (overlayBlurEffect), and the modality is kept by hand: while it is the top overlay, no mouse,
// key, shortcut, drop or window-manager close request reaches the window beneath (an application
// event filter), and the keyboard focus stays inside it (a Qt::SubWindow keeps Tab within, and
// focus that the program gives away is taken back).
class overlayDialog : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(qreal fade READ fade WRITE setFade)
public:
    ~overlayDialog() override;

    qreal fade() const { return frame.fade(); }
    void setFade(qreal value) { frame.setFade(value); }

    // Lays the dialog over the window as a child covering it, shows it and gives it the focus.
    void showOver(QWidget* window);

public Q_SLOTS:
    // Emits the closing signal (not when stacked on another overlay) and closes: deleted on close.
    virtual void leave();

protected:
    // isFirstOverlay false: opened over another overlay, which keeps the veil and the blur.
    overlayDialog(const QRect& managerGeometry, QSize panelSize, const QString& iconPath,
                  bool isFirstOverlay = true, int iconTop = overlayFrame::standardIconTop,
                  Qt::WindowFlags extraFlags = {});

    // The dialog's own closing signal.
    virtual void emitClosingSignal() = 0;

    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    overlayFrame frame;
    const bool isFirstOverlay;

private:
    // The visible overlay on top of the window's others.
    bool isTopOverlay() const;
    // The object lies in the window, outside this overlay.
    bool isBeneath(QObject* object) const;
    bool holdsFocus() const;
    // Back to the child that had it last, else to the dialog itself: no answer is chosen before
    // the user chooses one.
    void takeFocus();

    // Where the focus was before the dialog took it, given back when it goes.
    QPointer<QWidget> previousFocus;
};
