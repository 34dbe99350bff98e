#pragma once

#include <QFileInfo>
#include <QString>
#include <QThread>

// Copies one update package to an exact, already free path on the stick. Created unstarted; the
// copy queue starts it. A failed copy emits nothing: only finished() follows.
class handleCopyQuf_Thread : public QThread
{
    Q_OBJECT
public:
    handleCopyQuf_Thread(QFileInfo source, QString destination, QObject* parent = nullptr);
    ~handleCopyQuf_Thread() override;

Q_SIGNALS:
    // The worker itself and the path of the copy.
    void qufCopyDone(QObject* worker, const QString& destination);

protected:
    void run() override;

private:
    QFileInfo source;
    // Resolved on the creating thread: the current folder may change there while the copy runs.
    QString sourcePath;
    QString destination;
};
