// The reference for the start-up benchmark: the smallest Qt window program, built like the real one.
// With "--text" it shows one line of text, which needs the system's fonts.
#include "app/firstScreenReporter.h"

#include <QApplication>
#include <QLabel>
#include <QWidget>

#include <cstring>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.resize(600, 280);
    if (argc > 1 && strcmp(argv[1], "--text") == 0)
        (new QLabel(QStringLiteral("Please select your USB stick"), &window))->setGeometry(20, 15, 580, 20);
    window.show();
    new firstScreenReporter(&app);
    return app.exec();
}
