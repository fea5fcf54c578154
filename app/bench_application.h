// The application object and the one place where a failed handler is reported.
//
// Every window handler runs its work through RunReported: an exception thrown by the work ends
// the work where it was raised, its message is shown through ShowErrorBox, and the handler goes
// on with what it does after a failure (or simply returns), so nothing thrown by the libraries
// unwinds through Qt's frames. ShowErrorBox opens a modal critical message box (stop icon, OK)
// showing the message as plain text; the box runs a nested event loop, so timers keep ticking
// while it is open. Tests replace the box with SetErrorBoxFunction to observe the messages
// without blocking on a modal dialog.
//
// BenchApplication::notify catches what might still escape an event handler, as a last resort
// only: the window does not rely on it, and its tests run under a plain QApplication.
#pragma once

#include <QApplication>
#include <QString>
#include <exception>
#include <functional>

using ErrorBoxFunction = std::function<void(const QString& message)>;

// Shows the message the way the current error box function does.
void ShowErrorBox(const QString& message);

// Replaces the error box; an empty function restores the message box. Returns the previous one.
ErrorBoxFunction SetErrorBoxFunction(ErrorBoxFunction function);

// The text of a failure as the error box shows it.
QString MessageOf(const std::exception& error);

// Runs work(); a failure is shown in the error box. Returns whether the work ran to its end.
template <typename Work>
bool RunReported(Work&& work) {
    try {
        work();
        return true;
    } catch (const std::exception& e) {
        ShowErrorBox(MessageOf(e));
    }
    return false;
}

class BenchApplication : public QApplication {
public:
    BenchApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;
};
