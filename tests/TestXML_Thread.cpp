/*
 * Checks XML_Thread::getUIText, which answers a "Category/Tag" request with the catalogue text for
 * the language in the global currentLanguage. A text not found gives XML_Thread::notFoundText(),
 * while a request without exactly one slash comes back unchanged. The language and the static
 * catalogue path are shared by every test, so cleanup puts both back after each one.
 * catalogueComplete reads the shipped resource directly to check its layout, and failureAnswers
 * points the catalogue at temporary files to cover a missing file, a partial text and doubled
 * names.
 */
#include "app/XML_Thread.h"

#include "support/baseTestMain.h"
#include "support/testFolders.h"

#include <QDomDocument>
#include <QFile>
#include <QTemporaryDir>

class TestXML_Thread : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs this after each test function; without it, a test that switches to French or to
    // a temporary catalogue would change the answers of every test after it, and the temporary
    // file would be gone by then.
    void cleanup()
    {
        currentLanguage = QStringLiteral("UK");
        XML_Thread::setCatalogPath(QStringLiteral(":/xml/UI_TextData.xml"));
    }

    // The not-found text is taken from the class rather than written out, so these rows hold
    // whatever that text is.
    void lookup_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("request");
        QTest::addColumn<QString>("expected");
        const QString notFound = XML_Thread::notFoundText();
        QTest::newRow("english") << "UK"
                                 << "Dialogs/ftpConnectError"
                                 << "Unable to connect to Tillvane server";
        QTest::newRow("french") << "FR"
                                << "Dialogs/ftpConnectError"
                                << QString::fromUtf8("Impossible de se connecter au serveur Tillvane");
        // Blanks at either end of a catalogue text come back as stored, so the lookup does no
        // trimming.
        QTest::newRow("trailing blank kept") << "UK"
                                             << "Commun/Update"
                                             << "Update ";
        QTest::newRow("blanks both ends") << "FR"
                                          << "Dialogs/freeOn"
                                          << " libres sur ";
        QTest::newRow("three trailing blanks") << "UK"
                                               << "Dialogs/exportDate"
                                               << "Export date :   ";
        QTest::newRow("two trailing blanks fr")
            << "FR"
            << "Dialogs/exportDate" << QString::fromUtf8("Date d'exportation :  ");
        // "#" and "|" come back as written, so the lookup does no substitution and no splitting on
        // them.
        QTest::newRow("placeholder kept") << "UK"
                                          << "Dialogs/MoreThanOneFile"
                                          << "# files";
        QTest::newRow("caption bar kept")
            << "FR"
            << "Dialogs/updateFiles" << QString::fromUtf8("Mise à jour|(Quf/Vrc)");
        QTest::newRow("accent") << "FR"
                                << "Buttons/ejectUsb" << QString::fromUtf8("Éjecter");
        QTest::newRow("not answering uk") << "UK"
                                          << "Dialogs/stickNotAnswering"
                                          << "The USB stick is not answering";
        QTest::newRow("not answering fr")
            << "FR"
            << "Dialogs/stickNotAnswering" << QString::fromUtf8("La clé USB ne répond pas");
        // Category names match case-sensitively: "dialogs" does not find "Dialogs".
        QTest::newRow("wrong case category") << "UK"
                                             << "dialogs/ftpConnectError" << notFound;
        QTest::newRow("unknown tag") << "UK"
                                     << "Dialogs/unknownTag" << notFound;
        QTest::newRow("unknown category") << "UK"
                                          << "Nothing/Yes" << notFound;
        QTest::newRow("empty tag") << "UK"
                                   << "Dialogs/" << notFound;
        QTest::newRow("only slash") << "UK"
                                    << "/" << notFound;
        // Only a request with exactly one slash is looked up; with none or two it is returned as
        // is rather than as not found, and an empty request gives an empty string.
        QTest::newRow("no slash") << "UK"
                                  << "Dialogs"
                                  << "Dialogs";
        QTest::newRow("two slashes") << "UK"
                                     << "Dialogs/ftpConnect/extra"
                                     << "Dialogs/ftpConnect/extra";
        QTest::newRow("empty request") << "UK"
                                       << ""
                                       << "";
    }
    void lookup()
    {
        QFETCH(QString, language);
        QFETCH(QString, request);
        QFETCH(QString, expected);
        // The row's language picks which child, FR or UK, of the text element answers.
        currentLanguage = language;
        XML_Thread xml;
        QCOMPARE(xml.getUIText(request), expected);
    }

    // The catalogue holds all 73 texts in both languages, and both peripheral lists name 20 entries.
    void catalogueComplete()
    {
        // Read through QDomDocument, not XML_Thread, so that the layout is checked apart from the
        // lookup under test.
        QFile file(QStringLiteral(":/xml/UI_TextData.xml"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QDomDocument doc;
        QVERIFY(bool(doc.setContent(&file)));
        const QDomElement root = doc.documentElement();
        QCOMPARE(root.tagName(), QStringLiteral("textData"));
        const QStringList categories{"Commun", "Buttons", "Dialogs"};
        // One count per category in the order above: 21 + 7 + 45 = 73 texts.
        const QList<int> counts{21, 7, 45};
        int index = 0;
        for (QDomElement cat = root.firstChildElement(); !cat.isNull();
             cat = cat.nextSiblingElement(), ++index) {
            QCOMPARE(cat.tagName(), categories.at(index));
            int n = 0;
            for (QDomElement text = cat.firstChildElement(); !text.isNull();
                 text = text.nextSiblingElement(), ++n) {
                // Checks children by position: the first must be FR and the next UK.
                QCOMPARE(text.firstChildElement().tagName(), QStringLiteral("FR"));
                QCOMPARE(text.firstChildElement().nextSiblingElement().tagName(), QStringLiteral("UK"));
            }
            QCOMPARE(n, counts.at(index));
        }
        QCOMPARE(index, 3);
        XML_Thread xml;
        for (const QString& language : {QStringLiteral("FR"), QStringLiteral("UK")}) {
            currentLanguage = language;
            for (const QString& key :
                 {QStringLiteral("Commun/periphList"), QStringLiteral("Commun/periphList_Drusk")}) {
                // Each list is one text with names joined by '/'; an empty name would show up as
                // "//" or as a slash at either end.
                const QStringList names = xml.getUIText(key).split(QLatin1Char('/'));
                QCOMPARE(names.size(), 20);
                QVERIFY(!names.contains(QString()));
            }
        }
    }

    void failureAnswers()
    {
        QTemporaryDir dir;
        XML_Thread xml;
        // The path is set after xml is built and still takes effect, so the catalogue is read at
        // lookup time, not at construction.
        XML_Thread::setCatalogPath(dir.filePath("missing.xml"));
        // With no file, a two-part request gives an empty string rather than the not-found text,
        // while a request without a slash still comes back unchanged.
        QCOMPARE(xml.getUIText("Commun/Yes"), QString());
        QCOMPARE(xml.getUIText("Commun"), QStringLiteral("Commun"));

        // A text with only its French element is not found in English.
        const QString partial = dir.filePath("partial.xml");
        QVERIFY(
            testFolders::writeFile(partial, "<textData><Commun><Yes><FR>Oui</FR></Yes></Commun></textData>"));
        XML_Thread::setCatalogPath(partial);
        // The language is still UK here, put back by cleanup after the previous test.
        QCOMPARE(xml.getUIText("Commun/Yes"), XML_Thread::notFoundText());
        currentLanguage = QStringLiteral("FR");
        QCOMPARE(xml.getUIText("Commun/Yes"), QStringLiteral("Oui"));

        // Only the first element of a name is looked into, as a walk of the tree finds it.
        const QString doubled = dir.filePath("doubled.xml");
        QVERIFY(testFolders::writeFile(doubled, "<textData><Commun><Yes><FR>Oui</FR><FR>Si</FR></Yes>"
                                                "<Yes><UK>Yes</UK></Yes></Commun>"
                                                "<Commun><No><FR>Non</FR></No></Commun></textData>"));
        XML_Thread::setCatalogPath(doubled);
        // The first Yes and its first FR answer, so "Si" is never reached. The second Commun is
        // never searched, so No is not found. The UK text in the second Yes is not found either.
        QCOMPARE(xml.getUIText("Commun/Yes"), QStringLiteral("Oui"));
        QCOMPARE(xml.getUIText("Commun/No"), XML_Thread::notFoundText());
        currentLanguage = QStringLiteral("UK");
        QCOMPARE(xml.getUIText("Commun/Yes"), XML_Thread::notFoundText());
        // An empty tag is not found, even in a catalogue that reads.
        QCOMPARE(xml.getUIText("Commun/"), XML_Thread::notFoundText());
    }
};

TILLVANE_GUILESS_TEST_MAIN(TestXML_Thread)
#include "TestXML_Thread.moc"
