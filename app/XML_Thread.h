#pragma once

#include <QString>
#include <QThread>

// Accessor of the UI text catalogue. Never started as a thread: each owner keeps one as a member
// and calls getUIText on its own thread. Each catalogue is parsed once and shared read-only.
class XML_Thread : public QThread
{
    Q_OBJECT
public:
    explicit XML_Thread(QObject* parent = nullptr);
    ~XML_Thread() override;

    // "Category/Tag" in the current language; malformed requests come back unchanged.
    QString getUIText(const QString& request);

    static QString notFoundText();

    // The catalogue that lookups read; tests point it elsewhere to check the failure answers.
    static void setCatalogPath(const QString& path);
    static QString catalogPath();
};
