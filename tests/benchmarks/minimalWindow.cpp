// The reference for the start-up benchmark: the smallest Qt window program, built like the real one.
#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <cstdio>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.resize(600, 280);
    window.show();
    QTimer::singleShot(0, &app, [] {
        fprintf(stderr, "first screen shown\n");
        QCoreApplication::exit(0);
    });
    return app.exec();
}
