// Faults on the ROM listing, seen from the window: a listing that cannot be written (its
// directory missing, a directory in its place, a directory without write permission, a full
// disk) is reported in the error box with the file's name and the reason, leaves the gauge and
// its caption on show, leaves whatever was on disk as it was, and the decoder under test still
// works from the tables it built.
//
// The full disk is a file-size limit below the listing's 29,219 bytes, in a child process: the
// test binary runs itself again with kFullDiskChild, the child sets the limit before it creates
// its application, runs the same checks and reports them through its exit code.
#include <sys/resource.h>
#include <unistd.h>

#include <QDirIterator>
#include <QLabel>
#include <QProcess>
#include <QScopeGuard>
#include <QtTest>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "bench_test_support.h"
#include "matrixdecoder/rom_listing.h"

namespace {

constexpr char kFullDiskChild[] = "--full-disk-child";
constexpr rlim_t kFileSizeLimit = 16 * 1024;  // the listing is 29,219 bytes

enum class Fault { MissingDirectory, TargetIsDirectory, ReadOnlyDirectory, FullDisk };

// A listing an earlier start left behind: that of an all-zero ROM, which the reference
// matrix's build would replace with other bytes.
QByteArray PreviousListing() {
    return QByteArray::fromStdString(matrixdecoder::RomListingText(matrixdecoder::DecoderRom{}));
}

// Every file and directory under dir, with the bytes of each file.
QMap<QString, QByteArray> Snapshot(const QString& dir) {
    QMap<QString, QByteArray> entries;
    QDirIterator it(dir, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        entries.insert(QDir(dir).relativeFilePath(path),
                       it.fileInfo().isDir() ? QByteArray("<directory>") : ReadFile(path));
    }
    return entries;
}

// The settings and matrix of a normal start, a previous listing as rom.asm, and the fault the
// target (the listing named in the settings) runs into.
bool Prepare(const QString& dir, Fault fault, const QString& target) {
    const QDir d(dir);
    bool ok = WriteFile(d.filePath(QStringLiteral("quorvel.ini")),
                        Settings(target.toUtf8(), "matrix.txt")) &&
              WriteFile(d.filePath(QStringLiteral("matrix.txt")), ShippedMatrix()) &&
              WriteFile(d.filePath(QStringLiteral("rom.asm")), PreviousListing());
    switch (fault) {
        case Fault::TargetIsDirectory:  // a directory of that name, itself holding a listing
            return ok && d.mkdir(target) &&
                   WriteFile(d.filePath(target + QStringLiteral("/rom.asm")), PreviousListing());
        case Fault::ReadOnlyDirectory:  // the previous listing, in a directory made read-only
            return ok && d.mkpath(QFileInfo(target).path()) &&
                   WriteFile(d.filePath(target), PreviousListing());
        case Fault::MissingDirectory:
        case Fault::FullDisk:
            break;
    }
    return ok;
}

// Starts the window on a prepared directory and checks what the failed write leaves: the first
// check that failed, or an empty text.
QString CheckFailedListingWrite(const QString& dir, const QString& target, const QString& reason) {
    const QString previousDir = QDir::currentPath();
    QDir::setCurrent(dir);
    const auto restoreDir = qScopeGuard([&] { QDir::setCurrent(previousDir); });
    ErrorBoxRecorder errors;
    BenchState state;
    TForm1 form(state, dir);
    form.show();
    if (!QTest::qWaitForWindowActive(&form)) return QStringLiteral("the window was not shown");
    QTimer* timer = form.findChild<QTimer*>(QStringLiteral("Timer"));
    if (!QTest::qWaitFor([timer] { return !timer->isActive(); }))
        return QStringLiteral("the ROM build did not run");

    if (errors.messages.size() != 1)
        return QStringLiteral("%1 error messages: %2")
            .arg(errors.messages.size())
            .arg(errors.messages.join(QStringLiteral(" | ")));
    const QString& message = errors.messages[0];
    if (!message.contains(u'"' + target + u'"'))
        return QStringLiteral("the message does not name the file: ") + message;
    if (!message.contains(reason))
        return QStringLiteral("the message does not give the reason: ") + message;
    if (!message.contains(QStringLiteral("(in the directory \"") + QDir(dir).canonicalPath() +
                          u'"'))
        return QStringLiteral("the message does not name the directory: ") + message;
    if (!form.findChild<QProgressBar*>(QStringLiteral("Gauge"))->isVisible())
        return QStringLiteral("the gauge was hidden");
    if (!form.findChild<QLabel*>(QStringLiteral("CalcBCHLbl"))->isVisible())
        return QStringLiteral("the gauge's caption was hidden");

    // The tables were built in full before the write: the initial received block, with an
    // error at position 30, is corrected.
    QTest::mouseClick(form.findChild<QPushButton*>(QStringLiteral("TestAlgorBtn")), Qt::LeftButton);
    const QString count = form.findChild<QLineEdit*>(QStringLiteral("ENumErr"))->text();
    const QString output = form.findChild<QLineEdit*>(QStringLiteral("EOutput"))->text();
    if (count != u"1" || output != QString(32, u'0'))
        return QStringLiteral("the decoder under test gave count %1, output %2").arg(count, output);
    if (errors.messages.size() != 1)
        return QStringLiteral("the decoder under test failed: ") + errors.messages.last();
    return {};
}

// The child of the full-disk case: argv holds the directory, the target and the reason.
int FullDiskChild(int argc, char** argv) {
    if (argc != 5) return 2;
    // A write past the limit then fails with EFBIG ("File too large") instead of killing the
    // process with SIGXFSZ.
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{kFileSizeLimit, kFileSizeLimit};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) {
        std::perror("setrlimit");
        return 2;
    }
    int appArgc = 1;
    QApplication app(appArgc, argv);
    const QString failure =
        CheckFailedListingWrite(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
                                QString::fromLocal8Bit(argv[4]));
    if (failure.isEmpty()) return 0;
    std::fprintf(stderr, "%s\n", qPrintable(failure));
    return 1;
}

}  // namespace

Q_DECLARE_METATYPE(Fault)

class TestFaults : public QObject {
    Q_OBJECT

private slots:
    void failedListingWrite_data();
    void failedListingWrite();
};

void TestFaults::failedListingWrite_data() {
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<QString>("target");  // FileName of [Write], relative to the bench directory
    QTest::addColumn<QString>("reason");

    QTest::newRow("directory that does not exist")
        << Fault::MissingDirectory << "no-such-directory/rom.asm"
        << "No such file or directory";
    QTest::newRow("target that is a directory") << Fault::TargetIsDirectory << "listing"
                                                << "Is a directory";
    QTest::newRow("read-only directory") << Fault::ReadOnlyDirectory << "readonly/rom.asm"
                                         << "Permission denied";
    QTest::newRow("full disk") << Fault::FullDisk << "rom.asm"
                               << "File too large";
}

void TestFaults::failedListingWrite() {
    QFETCH(Fault, fault);
    QFETCH(QString, target);
    QFETCH(QString, reason);
    if (fault == Fault::ReadOnlyDirectory && ::geteuid() == 0)
        QSKIP("root writes into a read-only directory");

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(Prepare(dir.path(), fault, target));
    const QString readOnly = dir.filePath(QStringLiteral("readonly"));
    const auto writable = qScopeGuard([&] {
        if (fault == Fault::ReadOnlyDirectory)
            QFile::setPermissions(readOnly, QFile::permissions(readOnly) | QFile::WriteOwner);
    });
    if (fault == Fault::ReadOnlyDirectory)
        QVERIFY(QFile::setPermissions(readOnly, QFile::ReadOwner | QFile::ExeOwner));
    const QMap<QString, QByteArray> before = Snapshot(dir.path());

    if (fault == Fault::FullDisk) {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(),
                    {QString::fromLatin1(kFullDiskChild), dir.path(), target, reason});
        QVERIFY(child.waitForFinished(60000));
        const QByteArray childErrors = child.readAllStandardError();
        QVERIFY2(child.exitStatus() == QProcess::NormalExit, childErrors.constData());
        QVERIFY2(child.exitCode() == 0, qPrintable(QStringLiteral("exit code %1: %2")
                                                       .arg(child.exitCode())
                                                       .arg(QString::fromLocal8Bit(childErrors))));
    } else {
        const QString failure = CheckFailedListingWrite(dir.path(), target, reason);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }

    // The previous listings are byte-identical, and neither a partial listing nor a temporary
    // file was left anywhere.
    const QMap<QString, QByteArray> after = Snapshot(dir.path());
    QCOMPARE(after.keys(), before.keys());
    for (auto it = before.begin(); it != before.end(); ++it)
        QVERIFY2(after.value(it.key()) == it.value(), qPrintable(it.key()));
    QCOMPARE(before.value(QStringLiteral("rom.asm")), PreviousListing());
}

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], kFullDiskChild) == 0) return FullDiskChild(argc, argv);
    QApplication app(argc, argv);
    TestFaults test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_faults.moc"
