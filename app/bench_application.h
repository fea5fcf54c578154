// The application object and the one place where a failed handler is reported.
//
// Every window handler runs inside an event delivered by BenchApplication::notify. An exception
// that escapes a handler ends it there; notify catches it, shows its message through
// ShowErrorBox and lets the event loop go on, so no exception ever crosses Qt's event loop.
// ShowErrorBox opens a modal critical message box (stop icon, OK); the box runs a nested event
// loop, so timers keep ticking while it is open. Tests replace the box with SetErrorBoxFunction
// to observe the messages without blocking on a modal dialog.
#pragma once

#include <QApplication>
#include <QString>
#include <functional>

using ErrorBoxFunction = std::function<void(const QString& message)>;

// Shows the message the way the current error box function does.
void ShowErrorBox(const QString& message);

// Replaces the error box; an empty function restores the message box. Returns the previous one.
ErrorBoxFunction SetErrorBoxFunction(ErrorBoxFunction function);

class BenchApplication : public QApplication {
public:
    BenchApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;
};
