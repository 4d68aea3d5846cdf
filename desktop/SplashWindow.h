#pragma once

#include <QPixmap>
#include <QTimer>
#include <QWidget>

namespace devadire::desktop {

// A borderless picture in the middle of the screen while the main window comes up. It closes
// itself after 750 ms; while it shows, any key or mouse-button press anywhere in the
// application closes it and is consumed.
class SplashWindow final : public QWidget
{
    Q_OBJECT

public:
    static constexpr int SHOW_MILLISECONDS = 750;

    explicit SplashWindow(const QPixmap& picture);
    ~SplashWindow() override;

    // Shows it centred and starts the timer.
    void start();

signals:
    void closed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void finish();

    QPixmap m_picture;
    QTimer m_timer;
    bool m_finished = false;
};

} // namespace devadire::desktop
