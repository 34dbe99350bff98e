/*
 * The host the eject flow talks to: a test sets busy beforehand and reads calls, questions and
 * dialog afterwards.
 */
#pragma once

#include "manager/flows/ejectFlow.h"

#include <QPointer>
#include <QStringList>

// What the eject flow asks of its window, written down in order; the watcher is a plain object.
class ejectWindowStandIn : public ejectFlow::host
{
public:
    ejectWindowStandIn();
    ~ejectWindowStandIn() override;
    ejectWindowStandIn(const ejectWindowStandIn&) = delete;
    ejectWindowStandIn& operator=(const ejectWindowStandIn&) = delete;

    QStringList calls;
    // Null once takeStickWatcher has handed it over, so the flow gets it only once, or once it is
    // deleted elsewhere.
    QPointer<QObject> watcher;
    bool busy = false;
    // The last dialog opened; as a QPointer it turns null when that dialog is deleted elsewhere.
    QPointer<ejectUsbDialog> dialog;
    int questions = 0;

    ejectUsbDialog* openEjectQuestion() override;
    void stopStickReaders() override { calls << QStringLiteral("stop readers"); }
    QObject* takeStickWatcher() override;
    bool stickBusy() const override { return busy; }
    void showEjectWait() override { calls << QStringLiteral("wait"); }
    void closeWindow() override { calls << QStringLiteral("close"); }
    void returnToSelection() override { calls << QStringLiteral("selection"); }
};
