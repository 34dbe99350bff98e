#pragma once

#include <QApplication>
#include <QImage>
#include <QString>
#include <QWidget>

class stickFixture;
class usbManagerWidget;

// The manager's overlays as its tests reach them: the dialog that is open, the stick files they
// ask about, and the round buttons that open them, pressed with the real mouse.
namespace managerOverlayTesting {

// The visible overlay of that class, or null: a child of the manager's window, or a window of its
// own when built alone.
template <typename Dialog> Dialog* openOverlay()
{
    for (QWidget* widget : QApplication::allWidgets()) {
        if (auto* dialog = qobject_cast<Dialog*>(widget); dialog && dialog->isVisible())
            return dialog;
    }
    return nullptr;
}

// Lays out a file by its place and kind: a Solvik configuration or update, a Quorix export or
// package made by the real archiver, any other file with a few bytes. The relative path may hold
// escaped bytes (nativeFileSystem::decodeName), written as those bytes.
bool addStickFile(stickFixture& stick, const QString& relative);

// The row of the tab whose record stands for the path, or -1.
int rowOf(const usbManagerWidget* manager, int tab, const QString& path);

// A click on the round add/delete button and on the rename button, through the manager's window.
void clickRoundButton(usbManagerWidget* manager);
void clickRenameButton(usbManagerWidget* manager);

// The manager's window with the overlay inside it, as the user sees them together; with
// TILLVANE_LOOK_DIR set, also written there as <name>.png. False when the overlay is not a child
// of the window or the picture cannot be written.
bool composeLook(usbManagerWidget* manager, QWidget* dialog, const QString& name, QImage* picture);

} // namespace managerOverlayTesting
