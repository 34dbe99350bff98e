#pragma once

#include "app/globals.h"
#include "app/startUp.h"
#include "platform/tempFolder.h"

#include "support/logCatcher.h"

#include <QApplication>
#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <type_traits>

namespace benchmarkMain {

// The whole number after the option ("--count 100", options in pairs), or the default.
inline int option(int argc, char** argv, const char* name, int otherwise)
{
    for (int i = 1; i + 1 < argc; i += 2) {
        if (QByteArray(argv[i]) == name)
            return QByteArray(argv[i + 1]).toInt();
    }
    return otherwise;
}

} // namespace benchmarkMain

// Every benchmark starts alike: a runtime folder of its own, so that its temporary folder and
// instance key meet no other run; the program's resources and English texts on the offscreen
// platform (the screen size recorded where there are windows); and no debug lines, since the
// figures it prints are what counts. The programs it starts inherit the same. Then
// run(argc, argv) measures.
#define TILLVANE_BENCHMARK_MAIN(Application, run)                                                            \
    int main(int argc, char** argv)                                                                          \
    {                                                                                                        \
        QTemporaryDir benchmarkRuntime;                                                                      \
        if (!benchmarkRuntime.isValid())                                                                     \
            return 2;                                                                                        \
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(benchmarkRuntime.path()));                              \
        qputenv("QT_QPA_PLATFORM", "offscreen");                                                             \
        qputenv("QT_LOGGING_RULES", "*.debug=false");                                                        \
        initTillvaneResources();                                                                             \
        Application app(argc, argv);                                                                         \
        logCatcher::dropAll();                                                                               \
        currentLanguage = QStringLiteral("UK");                                                              \
        tillvaneTempPath = tempFolder::path();                                                               \
        if constexpr (std::is_base_of_v<QApplication, Application>)                                          \
            recordScreenSize();                                                                              \
        return run(argc, argv);                                                                              \
    }
