// The application style that draws a menu bar's overflow arrow only when it is first painted: the arrow
// it draws then is the one the style itself gives, in either direction; without a desktop icon theme
// the message pictures are the style's own at once; every other picture comes through unchanged.

#include "support/TestEnv.h"

#include "shell/platform/DeferredIcons.h"

#include <QApplication>
#include <QMenuBar>
#include <QStyleFactory>
#include <QStyleOption>
#include <QToolButton>
#include <memory>

namespace {

QImage Drawn(const QIcon& icon, int size)
{
    return icon.pixmap(size, size).toImage().convertToFormat(QImage::Format_ARGB32);
}

} // namespace

class TestDeferredIcons : public QObject {
    Q_OBJECT
    // The style the proxy stands over, made apart to compare with.
    std::unique_ptr<QStyle> plain;

private slots:
    void initTestCase()
    {
        UseDeferredIcons();
        auto* style = qobject_cast<DeferredIconStyle*>(QApplication::style());
        QVERIFY(style);
        plain.reset(QStyleFactory::create(style->baseStyle()->name()));
        QVERIFY(plain);
    }

    void overflowArrowIsTheStylesOwn_data()
    {
        QTest::addColumn<int>("direction");
        QTest::newRow("left to right") << int(Qt::LeftToRight);
        QTest::newRow("right to left") << int(Qt::RightToLeft);
    }
    void overflowArrowIsTheStylesOwn()
    {
        QFETCH(int, direction);
        QWidget window;
        window.setLayoutDirection(Qt::LayoutDirection(direction));
        auto* bar = new QMenuBar(&window);
        bar->addMenu(QStringLiteral("Aide"));
        auto* arrow = bar->findChild<QToolButton*>(QStringLiteral("qt_menubar_ext_button"));
        QVERIFY(arrow);
        QStyleOption option;
        option.direction = Qt::LayoutDirection(direction);
        const QIcon expected = plain->standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton, &option);
        QVERIFY(!arrow->icon().isNull());
        for (const int size : {8, 16})
            QCOMPARE(Drawn(arrow->icon(), size), Drawn(expected, size));
    }

    void otherPicturesComeThroughUnchanged_data()
    {
        QTest::addColumn<int>("which");
        QTest::newRow("warning") << int(QStyle::SP_MessageBoxWarning);
        QTest::newRow("question") << int(QStyle::SP_MessageBoxQuestion);
        QTest::newRow("vertical overflow") << int(QStyle::SP_ToolBarVerticalExtensionButton);
        QTest::newRow("folder") << int(QStyle::SP_DirIcon);
    }
    void otherPicturesComeThroughUnchanged()
    {
        QFETCH(int, which);
        const auto picture = QStyle::StandardPixmap(which);
        QCOMPARE(Drawn(QApplication::style()->standardIcon(picture), 32),
                 Drawn(plain->standardIcon(picture), 32));
    }

    void messagePicturesWithoutADesktopThemeAreTheStylesOwn_data()
    {
        QTest::addColumn<int>("which");
        QTest::newRow("information") << int(QStyle::SP_MessageBoxInformation);
        QTest::newRow("warning") << int(QStyle::SP_MessageBoxWarning);
        QTest::newRow("critical") << int(QStyle::SP_MessageBoxCritical);
        QTest::newRow("question") << int(QStyle::SP_MessageBoxQuestion);
    }
    void messagePicturesWithoutADesktopThemeAreTheStylesOwn()
    {
        // What Qt names when the desktop has no icon theme: the pictures drawn are those the style
        // finds after looking there, and the theme's search paths are left as they were.
        QFETCH(int, which);
        const auto picture = QStyle::StandardPixmap(which);
        const QString before = QIcon::themeName();
        QIcon::setThemeName(QStringLiteral("hicolor"));
        const QStringList searched = QIcon::themeSearchPaths();
        const QImage ours = Drawn(QApplication::style()->standardIcon(picture), 32);
        QCOMPARE(QIcon::themeSearchPaths(), searched);
        const QImage own = Drawn(plain->standardIcon(picture), 32);
        QIcon::setThemeName(before);
        QVERIFY(!ours.isNull());
        QCOMPARE(ours, own);
    }

    void deferredIconIsMadeOnceWhenFirstDrawn()
    {
        int made = 0;
        const QIcon icon = DeferredIcon([&made] {
            ++made;
            QPixmap square(16, 16);
            square.fill(Qt::red);
            return QIcon(square);
        });
        const QIcon copy = icon;
        QCOMPARE(made, 0);
        QCOMPARE(Drawn(copy, 16).pixelColor(8, 8), QColor(Qt::red));
        QCOMPARE(made, 1);
        QVERIFY(!icon.isNull());
        QCOMPARE(icon.availableSizes(), QList<QSize>({QSize(16, 16)}));
        QCOMPARE(made, 1); // the copies share what was made
    }
};

PELVARION_TEST_MAIN(TestDeferredIcons)
#include "test_deferredicons.moc"
