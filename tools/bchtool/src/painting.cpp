#include "painting.h"

#include <QBuffer>
#include <QByteArray>
#include <QGuiApplication>
#include <QString>
#include <QtGlobal>
#include <cstdio>
#include <stdexcept>

namespace bchtool {
namespace {

// Passes Qt's messages on, less the offscreen platform's note that XDG_RUNTIME_DIR is unset: the
// pictures never touch the runtime directory, and the note would only clutter a script's output.
QtMessageHandler previousHandler = nullptr;

void FilterQtMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtWarningMsg && message.startsWith("QStandardPaths: XDG_RUNTIME_DIR not set"))
        return;
    if (previousHandler != nullptr) {
        previousHandler(type, context, message);
    } else {
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
    }
}

}  // namespace

void EnsureGuiApplication() {
    if (QGuiApplication::instance() != nullptr) return;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    previousHandler = qInstallMessageHandler(FilterQtMessage);
    static int argc = 1;
    static char name[] = "bchtool";
    static char* argv[] = {name, nullptr};
    static QGuiApplication application(argc, argv);
}

QFont FontOfPixelSize(int pixels, bool bold) {
    QFont font;
    font.setFamily("DejaVu Sans");
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

std::string PngBytesOf(const QImage& image) {
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG")) throw std::runtime_error("cannot encode the PNG image");
    return std::string(png.constData(), static_cast<std::size_t>(png.size()));
}

}  // namespace bchtool
