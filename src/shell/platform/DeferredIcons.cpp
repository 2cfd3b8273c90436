#include "shell/platform/DeferredIcons.h"

#include <QApplication>
#include <QIconEngine>
#include <QImageReader>
#include <QPainter>
#include <QPointer>
#include <QStyleOption>
#include <QThreadPool>
#include <memory>

namespace {

class DeferredIconEngine : public QIconEngine {
public:
    explicit DeferredIconEngine(std::function<QIcon()> make)
        : make_(std::make_shared<std::function<QIcon()>>(std::move(make)))
    {
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        Real().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return Real().pixmap(size, mode, state);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        // `size` is in device pixels; the icon wants the drawn size and the ratio.
        const QSize drawn =
            scale > 0 ? QSize(qRound(size.width() / scale), qRound(size.height() / scale)) : size;
        return Real().pixmap(drawn, scale, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return Real().actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return Real().availableSizes(mode, state);
    }
    QString iconName() override { return Real().name(); }
    bool isNull() override { return Real().isNull(); }
    QString key() const override { return QStringLiteral("DeferredIconEngine"); }
    // Copies share the real icon, so it is made once however often the icon is copied.
    QIconEngine* clone() const override { return new DeferredIconEngine(*this); }

private:
    QIcon& Real()
    {
        if (make_ && *make_) {
            *real_ = (*make_)();
            *make_ = nullptr;
        }
        return *real_;
    }

    std::shared_ptr<std::function<QIcon()>> make_;
    std::shared_ptr<QIcon> real_ = std::make_shared<QIcon>();
};

bool IsMessagePicture(QStyle::StandardPixmap which)
{
    return which == QStyle::SP_MessageBoxInformation || which == QStyle::SP_MessageBoxWarning ||
           which == QStyle::SP_MessageBoxCritical || which == QStyle::SP_MessageBoxQuestion;
}

} // namespace

QIcon DeferredIcon(std::function<QIcon()> make)
{
    return QIcon(new DeferredIconEngine(std::move(make)));
}

QIcon DeferredIconStyle::standardIcon(StandardPixmap which, const QStyleOption* option,
                                      const QWidget* widget) const
{
    if (IsMessagePicture(which) && QIcon::themeName() == QLatin1String("hicolor")) {
        // "hicolor" is the icon theme of last resort, the one Qt names when the desktop has none: it
        // holds applications' own icons, not message pictures. Looking one up there reads the theme's
        // whole index (some fifty kilobytes) before the first message box, only for the style to draw
        // its own picture in the end; that picture is taken at once, from a search path that holds no
        // theme.
        const QStringList searched = QIcon::themeSearchPaths();
        QIcon::setThemeSearchPaths({QStringLiteral(":/pelvarion/no-icon-theme")});
        const QIcon own = QProxyStyle::standardIcon(which, option, widget);
        QIcon::setThemeSearchPaths(searched);
        return own;
    }
    if (which != SP_ToolBarHorizontalExtensionButton && which != SP_ToolBarVerticalExtensionButton)
        return QProxyStyle::standardIcon(which, option, widget);
    // The option and the widget are gone by the time it is painted; their direction, which picks the
    // arrow, is what the style reads from them, so it is taken now.
    QStyleOption kept;
    kept.direction =
        option ? option->direction : (widget ? widget->layoutDirection() : QApplication::layoutDirection());
    QPointer<QStyle> base = baseStyle();
    return DeferredIcon([base, which, kept] {
        QStyle* style = base ? base.data() : QApplication::style();
        return style->standardIcon(which, &kept, nullptr);
    });
}

void UseDeferredIcons()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    // Without a base of its own the proxy takes the style the application would have chosen.
    QApplication::setStyle(new DeferredIconStyle);
}

void LoadPictureReadersAhead()
{
    // Listing the formats loads every reader; Qt hands each one to the main thread once loaded, and
    // the application waits for its pool before it ends.
    QThreadPool::globalInstance()->start([] { QImageReader::supportedImageFormats(); });
}
