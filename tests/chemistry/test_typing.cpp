// Hostile typing into every box of the reactor, three-solution, reverse-osmosis and evaporation
// windows, pressing the reactor's buttons after each text: no text freezes a window, closes it or
// reaches the error reporter.

#include "chemistry/Balling.h"
#include "chemistry/Evapor.h"
#include "chemistry/KHRAC.h"
#include "chemistry/Osmo.h"
#include "shell/dialogs/MsgBox.h"
#include "support/TestEnv.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <functional>

namespace {

// QString(400, u'9') lies beyond the range of a double, 1e308 just inside it, and 1e-320 is so
// small that it is subnormal. The lone "-", "." and "," are what a user leaves halfway through a
// number.
const QStringList kTexts = {"",        "0",      "-1",       "1e308", QString(400, u'9'), "abc",  ",",
                            "-0.0001", "1e-320", "99999999", "?",     "0.0001",           "12,5", "-",
                            ".",       "1E-5",   "40",       "-40"};

} // namespace

class TestChemistryTyping : public QObject {
    Q_OBJECT
private slots:
    void init() { TestEnv::Fresh(); }

    void windows_data()
    {
        QTest::addColumn<int>("which");
        // Rows 1 and 2 build the same window; windows() tells them apart by setting Mode[0] for
        // row 2.
        QTest::newRow("KHRAC") << 0;
        QTest::newRow("Balling, home-made") << 1;
        QTest::newRow("Balling, ready-made") << 2;
        QTest::newRow("Osmo") << 3;
        QTest::newRow("Evapor") << 4;
    }
    void windows()
    {
        QFETCH(int, which);
        std::unique_ptr<ToolForm> w;
        // Does nothing unless a case replaces it, so the typing loop can call it for each window.
        std::function<void()> after = [] {};
        switch (which) {
        case 0: {
            // The typed pointer reaches the two buttons, which ToolForm does not offer; w owns the
            // window, so the lambda is good only while w lives.
            auto* r = new KHRAC;
            w.reset(r);
            after = [r] {
                r->Regler->click();
                r->Choisir->click();
            };
            break;
        }
        case 1:
        case 2: w = std::make_unique<Balling>(); break;
        case 3: w = std::make_unique<Osmo>(); break;
        default: w = std::make_unique<Evapor>(); break;
        }
        w->LoadForm();
        if (which == 2)
            static_cast<Balling*>(w.get())->Mode[0]->setChecked(true);
        // The answer is set before the typing starts, so that a message box raised by a text does
        // not wait for a user.
        Dialogs::AnswerAll(vbOK);
        const QList<QLineEdit*> boxes = w->findChildren<QLineEdit*>();
        for (QLineEdit* box : boxes) {
            // Tested at each box's turn, since texts typed in earlier boxes may have changed its
            // state. Those boxes are not restored, so later ones are tried beside whatever "-40"
            // left there.
            if (box->isReadOnly() || !box->isEnabled())
                continue;
            for (const QString& text : kTexts) {
                Ui::Type(box, text);
                after();
                QVERIFY2(w->IsLoaded() && w->isVisible(), qPrintable(box->objectName() + " <- " + text));
            }
        }
        // Ordinary refusals may be shown; only messages with the wording of an error report fail
        // the test.
        for (const QString& shown : Dialogs::Texts())
            QVERIFY2(!shown.contains(QStringLiteral("Erreur")) && !shown.contains(QStringLiteral("dans ")),
                     qPrintable(shown));
        w->UnloadForm();
    }
};

PELVARION_TEST_MAIN(TestChemistryTyping)
#include "test_typing.moc"
