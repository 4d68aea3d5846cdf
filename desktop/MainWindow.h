#pragma once

#include "app/CAppComponent.h"

#include <QMainWindow>
#include <map>

class QAction;
class QMimeData;
class QLabel;
class QProgressBar;
class QSplitter;
class QStackedWidget;

namespace devadire::desktop {

class DevadireApplication;
class OutBar;
class SplashWindow;

// The one top-level window: the out-bar with the components at the left, the main view in which
// the component in front shows itself at the right, menu and status bar with progress.
class MainWindow final : public QMainWindow
{
    Q_OBJECT

public:
    // `views` are the component views (command id, widget); the window takes them over.
    MainWindow(DevadireApplication& application, const std::vector<std::pair<CommandId, QWidget*>>& views,
               QWidget* parent = nullptr);

    OutBar* outBar() const { return m_outBar; }
    QStackedWidget* mainView() const { return m_mainView; }
    QSplitter* splitter() const { return m_splitter; }
    QProgressBar* progressBar() const { return m_progress; }
    QLabel* statusText() const { return m_status; }
    // The menu entries by name: "hideEncrypt", "unhideDecrypt", "cancelProcess", "exit",
    // "component10" ... "component16", "deleteClipboard", "configuration", "helpTopics", "about",
    // "feedback".
    QAction* action(const QString& name) const;

    // Shows the view of the component in front: an active overlay, else the current exclusive
    // view.
    void showFront();
    // Opens the first local file of dropped data in the explorer; false when there is none.
    bool openDropped(const QMimeData* dropped);

protected:
    void closeEvent(QCloseEvent* event) override;
    // A protected file dropped on the window is opened in the explorer.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void buildClientArea(const std::vector<std::pair<CommandId, QWidget*>>& views);
    void buildMenu();
    QAction* addAction(QMenu* menu, const QString& name, const QString& text, std::function<void()> handler);
    void explorerToFront();
    void showAbout();

    DevadireApplication& m_application;
    OutBar* m_outBar;
    QStackedWidget* m_mainView;
    QSplitter* m_splitter;
    QLabel* m_status;
    QProgressBar* m_progress;
    std::map<CommandId, QWidget*> m_views;
    std::map<QString, QAction*> m_actions;
    bool m_laidOut = false;
};

} // namespace devadire::desktop
