#include "bench_application.h"

#include <QMessageBox>
#include <exception>
#include <utility>

namespace {

void ShowCriticalMessageBox(const QString& message) {
    QMessageBox box(QMessageBox::Critical, QGuiApplication::applicationDisplayName(), message,
                    QMessageBox::Ok, QApplication::activeWindow());
    box.exec();
}

ErrorBoxFunction& CurrentErrorBox() {
    static ErrorBoxFunction function = ShowCriticalMessageBox;
    return function;
}

}  // namespace

void ShowErrorBox(const QString& message) {
    // A copy, so that a box which replaces the function while it is open stays valid.
    const ErrorBoxFunction function = CurrentErrorBox();
    function(message);
}

ErrorBoxFunction SetErrorBoxFunction(ErrorBoxFunction function) {
    if (!function) function = ShowCriticalMessageBox;
    return std::exchange(CurrentErrorBox(), std::move(function));
}

BenchApplication::BenchApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool BenchApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        ShowErrorBox(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        ShowErrorBox(QStringLiteral("Unknown exception"));
    }
    return false;
}
