// Hostile typing into every box of the construction windows: no text freezes a window, closes it
// or reaches the error reporter.

#include "construction/Debitmetre.h"
#include "construction/Portafo.h"
#include "construction/Surverse.h"
#include "construction/Verre.h"
#include "shell/dialogs/MsgBox.h"
#include "support/TestEnv.h"

#include <QLineEdit>
#include <QPushButton>
#include <functional>

namespace {

// Mixes the empty string, zeros, negatives, lone punctuation and a decimal comma with numbers at
// the edges of a double: 1e308 is near its top, 400 nines lie beyond it, and 1e-320 is subnormal.
const QStringList kTexts = {"",        "0",      "-1",       "1e308", QString(400, u'9'), "abc",  ",",
                            "-0.0001", "1e-320", "99999999", "?",     "0.0001",           "12,5", "-",
                            ".",       "1E-5"};

} // namespace

// One window per row. Nothing is reset between boxes, so each box is typed into while the earlier
// ones keep whatever the last text left in them.
class TestTyping : public QObject {
    Q_OBJECT
private slots:
    void init() { TestEnv::Fresh(); }

    void windows_data()
    {
        QTest::addColumn<int>("which");
        QTest::newRow("Verre") << 0;
        QTest::newRow("Portafo") << 1;
        QTest::newRow("Surverse") << 2;
        QTest::newRow("Debitmetre") << 3;
    }
    void windows()
    {
        QFETCH(int, which);
        std::unique_ptr<ToolForm> w;
        std::function<void()> after = [] {};
        switch (which) {
        case 0: w = std::make_unique<Verre>(); break;
        case 1: {
            auto* p = new Portafo;
            // The window belongs to w; p only keeps the Portafo type so that the lambda can reach
            // Calcul, and stays valid as long as w does.
            w.reset(p);
            after = [p] { p->Calcul->click(); };
            break;
        }
        case 2: w = std::make_unique<Surverse>(); break;
        default: w = std::make_unique<Debitmetre>(); break;
        }
        w->LoadForm();
        // Set before any typing, so that a message raised by a text gets its answer.
        Dialogs::AnswerAll(vbOK);
        const QList<QLineEdit*> boxes = w->findChildren<QLineEdit*>();
        for (QLineEdit* box : boxes) {
            if (box->isReadOnly())
                continue;
            for (const QString& text : kTexts) {
                Ui::Type(box, text);
                after();
                QVERIFY2(w->IsLoaded() && w->isVisible(), qPrintable(box->objectName() + " <- " + text));
            }
        }
        // Messages are searched once, after all boxes, so a failure here shows the message but not
        // the box that raised it.
        for (const QString& shown : Dialogs::Texts())
            QVERIFY2(!shown.contains(QStringLiteral("Erreur")) && !shown.contains(QStringLiteral("dans ")),
                     qPrintable(shown));
    }
};

PELVARION_TEST_MAIN(TestTyping)
#include "test_typing.moc"
