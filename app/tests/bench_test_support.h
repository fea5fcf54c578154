// Helpers shared by the window's tests: a main() that runs the test object under a plain
// QApplication (the window reports its own failures and needs no help from the application
// object), an observer for the error box, and a bench started from a temporary settings
// directory.
#pragma once

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <memory>

#include "bench_application.h"
#include "bench_state.h"
#include "tform1.h"

#define BENCH_TEST_MAIN(TestObject)             \
    int main(int argc, char** argv) {           \
        QApplication app(argc, argv);           \
        TestObject test;                        \
        return QTest::qExec(&test, argc, argv); \
    }

// Collects what would have been shown in the error box, for as long as it lives.
class ErrorBoxRecorder {
public:
    ErrorBoxRecorder()
        : previous_(SetErrorBoxFunction([this](const QString& m) { messages.append(m); })) {}
    ~ErrorBoxRecorder() { SetErrorBoxFunction(previous_); }
    ErrorBoxRecorder(const ErrorBoxRecorder&) = delete;
    ErrorBoxRecorder& operator=(const ErrorBoxRecorder&) = delete;

    QStringList messages;

private:
    ErrorBoxFunction previous_;
};

inline bool WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

inline QByteArray ReadFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline QByteArray ShippedMatrix() { return ReadFile(QStringLiteral(BENCH_DATA_DIR "/matrix.txt")); }

inline QByteArray Settings(const QByteArray& romFile, const QByteArray& matrixFile) {
    return "[Write]\r\nFileName=" + romFile + "\r\n[Read]\r\nFileName=" + matrixFile + "\r\n";
}

// A bench in a temporary directory that is also the current one, so relative file names in
// its quorvel.ini land there. By default it holds the shipped reference matrix.
class Bench {
public:
    explicit Bench(const QByteArray& settings = Settings("rom.asm", "matrix.txt"),
                   bool withMatrix = true)
        : previousDir_(QDir::currentPath()) {
        QDir::setCurrent(dir.path());
        WriteFile(Path(QStringLiteral("quorvel.ini")), settings);
        if (withMatrix) WriteFile(Path(QStringLiteral("matrix.txt")), ShippedMatrix());
        form = std::make_unique<TForm1>(state, dir.path());
    }
    ~Bench() {
        form.reset();
        QDir::setCurrent(previousDir_);
    }
    Bench(const Bench&) = delete;
    Bench& operator=(const Bench&) = delete;

    QString Path(const QString& name) const { return dir.filePath(name); }

    template <typename T = QWidget>
    T* Find(const char* name) const {
        return form->findChild<T*>(QLatin1String(name));
    }
    QLineEdit* Field(const char* name) const { return Find<QLineEdit>(name); }
    QTimer* Timer() const { return form->findChild<QTimer*>(QStringLiteral("Timer")); }

    // Shows the window (start-up runs), activates it and waits for the ROM build to end.
    bool Start() {
        form->show();
        if (!QTest::qWaitForWindowActive(form.get())) return false;
        return QTest::qWaitFor([this] { return !Timer()->isActive(); });
    }

    QTemporaryDir dir;
    BenchState state;
    std::unique_ptr<TForm1> form;

private:
    QString previousDir_;
};
