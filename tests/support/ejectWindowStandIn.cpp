/*
 * Records each host call by name in calls and hands out a real eject dialog and a plain watcher
 * object; the destructor deletes whichever of the two still lives.
 */
#include "support/ejectWindowStandIn.h"

#include "manager/dialogs/ejectUsbDialog.h"

ejectWindowStandIn::ejectWindowStandIn() : watcher(new QObject) {}

ejectWindowStandIn::~ejectWindowStandIn()
{
    delete watcher.data();
    delete dialog.data();
}

ejectUsbDialog* ejectWindowStandIn::openEjectQuestion()
{
    calls << QStringLiteral("question");
    ++questions;
    dialog = new ejectUsbDialog(QRect(0, 0, 880, 650));
    dialog->show();
    return dialog;
}

QObject* ejectWindowStandIn::takeStickWatcher()
{
    calls << QStringLiteral("take watcher");
    QObject* taken = watcher;
    watcher = nullptr;
    return taken;
}
