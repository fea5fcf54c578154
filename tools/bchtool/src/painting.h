// What both of bchtool's pictures need from QtGui: an application object without a screen, the
// one font family they are drawn in, and the finished image as PNG bytes in memory.
#pragma once

#include <QFont>
#include <QImage>
#include <string>

namespace bchtool {

// QPainter needs a QGuiApplication for its fonts but no screen: creates one on the offscreen
// platform, unless QT_QPA_PLATFORM names another, the first time a picture is drawn.
void EnsureGuiApplication();

QFont FontOfPixelSize(int pixels, bool bold = false);

// The image encoded as PNG; throws std::runtime_error if Qt cannot encode it. Encoded in memory,
// so that the caller writes the file through the bench's one writer.
std::string PngBytesOf(const QImage& image);

}  // namespace bchtool
