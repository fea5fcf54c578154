#include "bench_application.h"

#include <QMessageBox>
#include <exception>
#include <utility>

namespace {

void ShowCriticalMessageBox(const QString& message) {
    QMessageBox box(QMessageBox::Critical, QGuiApplication::applicationDisplayName(), message,
                    QMessageBox::Ok, QApplication::activeWindow());
    // A message names files the user chose; a name that looks like markup is still a name.
    box.setTextFormat(Qt::PlainText);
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

QString MessageOf(const std::exception& error) {
    // Messages carry file names as the file system spells them: bytes in the locale's encoding.
    return QString::fromLocal8Bit(error.what());
}

BenchApplication::BenchApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool BenchApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        ShowErrorBox(MessageOf(e));
    } catch (...) {
        ShowErrorBox(QStringLiteral("Unknown exception"));
    }
    return false;
}
