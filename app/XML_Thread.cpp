#include "app/XML_Thread.h"

#include "app/globals.h"

#include <QDebug>
#include <QDomDocument>
#include <QFile>
#include <QMutex>
#include <QStringList>

namespace {
QMutex catalogPathMutex;
QString& catalogPathStorage()
{
    static QString path = QStringLiteral(":/xml/UI_TextData.xml");
    return path;
}

QDomElement firstChildNamed(const QDomElement& parent, const QString& name)
{
    if (name.isEmpty())
        return {};
    for (QDomElement e = parent.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        if (e.tagName() == name)
            return e;
    return {};
}
} // namespace

XML_Thread::XML_Thread(QObject* parent) : QThread(parent) {}

XML_Thread::~XML_Thread() = default;

QString XML_Thread::notFoundText()
{
    return QStringLiteral("Requested Text DOES NOT Exist in : UI_TextData.xml");
}

void XML_Thread::setCatalogPath(const QString& path)
{
    QMutexLocker lock(&catalogPathMutex);
    catalogPathStorage() = path;
}

QString XML_Thread::catalogPath()
{
    QMutexLocker lock(&catalogPathMutex);
    return catalogPathStorage();
}

QString XML_Thread::getUIText(const QString& request)
{
    const QStringList parts = request.split(QLatin1Char('/'));
    if (parts.size() != 2) {
        qDebug() << "!!! BAD REQUEST : Missing categotyToSearch or tagToSearch !!! REQUEST : " << request;
        return request;
    }
    const QString& category = parts.at(0);
    const QString& tag = parts.at(1);

    QFile file(catalogPath());
    if (!file.open(QIODevice::ReadOnly)) {
        qDebug() << "getUIText() from extraText / Could not open XML File extraText.xml";
        return QString();
    }
    QDomDocument document;
    // Parse errors are ignored: the lookup runs on whatever tree was built.
    document.setContent(&file);
    file.close();

    const QDomElement categoryElement = firstChildNamed(document.documentElement(), category);
    const QDomElement textElement = firstChildNamed(categoryElement, tag);
    const QDomElement languageElement = firstChildNamed(textElement, currentLanguage);
    if (!languageElement.isNull())
        return languageElement.text();

    qDebug() << "XML_Thread::getUIText() | Requested Text DOES NOT Exist in : / " << category << tag;
    return notFoundText();
}
