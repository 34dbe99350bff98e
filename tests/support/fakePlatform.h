#pragma once

#include "platform/platformServices.h"
#include "support/fakeFtp.h"
#include "support/fakeTools.h"
#include "support/fakeVolumes.h"
#include "support/fakeWatcher.h"

#include <QPointer>

// The four stand-ins as one set, for the objects that take their platform from it. It must
// outlive whatever the set was handed to.
class fakePlatform
{
public:
    fakePlatform() = default;
    fakePlatform(const fakePlatform&) = delete;
    fakePlatform& operator=(const fakePlatform&) = delete;

    platformServices services()
    {
        return platformServices{volumes, tools.starter(), fakeWatcher::maker(watcher), ftp.maker()};
    }

    fakeVolumes volumes;
    fakeTools tools;
    fakeFtp ftp;
    // The last watcher made.
    QPointer<fakeWatcher> watcher;
};
