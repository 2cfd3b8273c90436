// Hostile typing into every box of the photo windows: no text freezes a window, closes it or
// reaches the error reporter.

#include "lighting/photo/Luxmetre.h"
#include "lighting/photo/Photometre.h"
#include "lighting/photo/SpectroCCT.h"
#include "lighting/photo/SpectroPhoto.h"
#include "shell/dialogs/MsgBox.h"
#include "support/TestEnv.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <functional>

namespace {

// Types a fixed list of awkward texts into each line edit of four photo windows, one window per
// data row. The list mixes empty and partial input, decimal commas, signs, and numbers too large
// or too small for a normal double. After each text the window's own action runs where it has one,
// and the window must still be loaded and visible. The messages shown meanwhile are examined once
// at the end.
const QStringList kTexts = {"",        "0",      "-1",    "1e308", QString(400, u'9'), "abc",  ",",
                            "-0.0001", "1e-320", "255.4", "?",     "0.0001",           "12,5", "-",
                            ".",       "9E999",  "1E-5"};

} // namespace

class TestPhotoTyping : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this before each data row, so no window inherits state from the previous one.
    void init() { TestEnv::Fresh(); }

    void windows_data()
    {
        QTest::addColumn<int>("which");
        QTest::newRow("SpectroPhoto") << 0;
        QTest::newRow("SpectroCCT") << 1;
        QTest::newRow("Photometre") << 2;
        QTest::newRow("Luxmetre") << 3;
    }
    void windows()
    {
        QFETCH(int, which);
        std::unique_ptr<ToolForm> w;
        std::function<void()> after = [] {};
        switch (which) {
        case 0: w = std::make_unique<SpectroPhoto>(); break;
        case 1: w = std::make_unique<SpectroCCT>(); break;
        case 2: {
            // The raw pointer gives the lambda access to Photometre's own members. w owns the
            // object and outlives the calls to after.
            auto* p = new Photometre;
            w.reset(p);
            // Every box of the panel becomes the current row in turn; the reading follows each channel.
            after = [p] {
                for (int k = 1; k <= 3; ++k)
                    p->TSL[k]->click();
            };
            break;
        }
        default: {
            auto* l = new Luxmetre;
            w.reset(l);
            after = [l] { l->Calcul->click(); };
            break;
        }
        }
        w->LoadForm();
        // Message boxes get a scripted OK, as nobody is there to close them during the run.
        Dialogs::AnswerAll(vbOK);
        const QList<QLineEdit*> boxes = w->findChildren<QLineEdit*>();
        for (QLineEdit* box : boxes) {
            QTest::mouseClick(box, Qt::LeftButton);
            for (const QString& text : kTexts) {
                // A read-only box ignores keystrokes, so its text is set directly to put the same
                // content in front of the window's code.
                if (box->isReadOnly())
                    box->setText(text);
                else
                    Ui::Type(box, text);
                after();
                QVERIFY2(w->IsLoaded() && w->isVisible(), qPrintable(box->objectName() + " <- " + text));
            }
        }
        // "Erreur" and "dans " are the marks of an error report. Other messages about bad input
        // are allowed.
        for (const QString& shown : Dialogs::Texts())
            QVERIFY2(!shown.contains(QStringLiteral("Erreur")) && !shown.contains(QStringLiteral("dans ")),
                     qPrintable(shown));
    }
};

PELVARION_TEST_MAIN(TestPhotoTyping)
#include "test_typing.moc"
