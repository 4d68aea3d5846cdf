/*
 * Shows a frameless, always-on-top picture centred on the primary screen. start installs the
 * window as an event filter of the whole application and arms a single-shot timer. Whichever comes
 * first, the timeout or a key or mouse-button press, calls finish, and the m_finished flag lets it
 * run only once. finish stops the timer, removes the filter, emits closed and closes the window,
 * which WA_DeleteOnClose then deletes, so the window must be created with new.
 */
#include "desktop/SplashWindow.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QScreen>

namespace devadire::desktop {

SplashWindow::SplashWindow(const QPixmap& picture)
    : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    , m_picture(picture)
{
    setObjectName(QStringLiteral("splashWindow"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(m_picture.size());
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, [this] { finish(); });
}

SplashWindow::~SplashWindow()
{
    qApp->removeEventFilter(this);
}

void SplashWindow::start()
{
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    qApp->installEventFilter(this);
    show();
    m_timer.start(SHOW_MILLISECONDS);
}

bool SplashWindow::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::MouseButtonDblClick:
        finish();
        return true;
    default:
        return QWidget::eventFilter(watched, event);
    }
}

void SplashWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawPixmap(0, 0, m_picture);
}

void SplashWindow::finish()
{
    if (m_finished)
        return;
    m_finished = true;
    m_timer.stop();
    qApp->removeEventFilter(this);
    emit closed();
    close();
}

} // namespace devadire::desktop
