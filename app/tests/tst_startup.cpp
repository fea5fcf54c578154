// Start-up from a settings directory and the ROM build on the window's timer: the listing
// written, the gauge painted while the build holds the thread, and what a failed start or a
// failed listing write leaves behind.
#include <sys/stat.h>

#include <QLabel>
#include <QProgressBar>
#include <QScopeGuard>
#include <QWindow>
#include <QtTest>
#include <algorithm>

#include "bench_test_support.h"

namespace {

const QString kInput = QStringLiteral("10000000000000000000000000000000");
const QByteArray kGoodListing = "a listing from an earlier, good start\r\n";

bool RomIsEmpty(const matrixdecoder::DecoderRom& rom) {
    const auto zero = [](std::uint8_t e) { return e == 0; };
    return std::all_of(rom.decRomA.begin(), rom.decRomA.end(), zero) &&
           std::all_of(rom.decRomB.begin(), rom.decRomB.end(), zero);
}

// Records the values a widget shows each time it is painted.
class PaintLog : public QObject {
public:
    PaintLog(QWidget* watched, QProgressBar* gauge) : gauge_(gauge) {
        watched->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) values << gauge_->value();
        return false;
    }
    QList<int> values;

private:
    QProgressBar* gauge_;
};

}  // namespace

class TestStartup : public QObject {
    Q_OBJECT

private slots:
    void validStartWritesTheListingAndHidesTheGauge();
    void gaugeIsPaintedAtEachPercentageDuringTheBuild();
    void failedStart_data();
    void failedStart();
    void leavingAfterAFailedStart_data();
    void leavingAfterAFailedStart();
    void failedListingWriteShowsItsMessageAndLeavesTheGauge();
    void startUpNeverWaitsOnAFifo_data();
    void startUpNeverWaitsOnAFifo();
    void theListingNeverReplacesTheFilesItWasMadeFrom_data();
    void theListingNeverReplacesTheFilesItWasMadeFrom();
};

void TestStartup::validStartWritesTheListingAndHidesTheGauge() {
    ErrorBoxRecorder errors;
    Bench bench;
    QVERIFY(WriteFile(bench.Path(QStringLiteral("rom.asm")), kGoodListing));
    QVERIFY(bench.Start());

    QVERIFY(errors.messages.isEmpty());
    const QByteArray listing = ReadFile(bench.Path(QStringLiteral("rom.asm")));
    QCOMPARE(listing.size(), 29219);
    QCOMPARE(listing.count("\r\n"), 515);
    QVERIFY(listing.startsWith("DecROM_A:\r\n        db      000h,001h,002h,002h,"));
    QVERIFY(bench.Find<QProgressBar>("Gauge")->isHidden());
    QVERIFY(bench.Find<QLabel>("CalcBCHLbl")->isHidden());
    QCOMPARE(bench.state.SavedBinText[0], kInput);
    QCOMPARE(bench.state.SavedHexText[3], QStringLiteral("10000000"));
}

void TestStartup::gaugeIsPaintedAtEachPercentageDuringTheBuild() {
    Bench bench;
    // Held back until the window can be painted; the build itself runs on the real tick.
    bench.Timer()->stop();
    bench.form->show();
    QVERIFY(QTest::qWaitForWindowExposed(bench.form.get()));
    auto* gauge = bench.Find<QProgressBar>("Gauge");
    PaintLog gaugePaints(gauge, gauge);
    PaintLog captionPaints(bench.Find<QLabel>("CalcBCHLbl"), gauge);
    bench.Timer()->start();
    QTRY_VERIFY(!bench.Timer()->isActive());

    // Values below 99 are on show only while the build holds the thread, so having seen each
    // of them painted means each was painted at once.
    for (int percent = 0; percent <= 99; ++percent)
        QVERIFY2(gaugePaints.values.contains(percent), qPrintable(QString::number(percent)));
    QVERIFY(!captionPaints.values.isEmpty());
    QCOMPARE(captionPaints.values.first(), 0);
    QCOMPARE(gauge->value(), 99);
    QVERIFY(gauge->isHidden());
}

void TestStartup::failedStart_data() {
    QTest::addColumn<bool>("withSettings");
    QTest::addColumn<QByteArray>("matrix");  // empty: no matrix file
    QTest::addColumn<QString>("message");    // part of the error box's text

    QTest::newRow("missing matrix file") << true << QByteArray() << "matrix.txt";
    QTest::newRow("matrix file of five data lines")
        << true << ShippedMatrix().left(ShippedMatrix().indexOf("00000010")) << "matrix.txt";
    QTest::newRow("no settings file")
        << false << ShippedMatrix() << "no file name is set for the matrix file: the settings file";
}

void TestStartup::failedStart() {
    QFETCH(bool, withSettings);
    QFETCH(QByteArray, matrix);
    QFETCH(QString, message);
    Bench bench(withSettings ? Settings("rom.asm", "matrix.txt") : QByteArray(), false);
    if (!withSettings) QFile::remove(bench.Path(QStringLiteral("quorvel.ini")));
    if (!matrix.isEmpty()) QVERIFY(WriteFile(bench.Path(QStringLiteral("matrix.txt")), matrix));
    QVERIFY(WriteFile(bench.Path(QStringLiteral("rom.asm")), kGoodListing));

    QStringList messages;
    bool windowShownAtTheBox = true;
    const ErrorBoxFunction previous = SetErrorBoxFunction([&](const QString& m) {
        messages << m;
        windowShownAtTheBox = bench.form->windowHandle() && bench.form->windowHandle()->isVisible();
    });
    const auto restore = qScopeGuard([&] { SetErrorBoxFunction(previous); });
    QVERIFY(bench.Start());

    QCOMPARE(messages.size(), 1);
    QVERIFY2(messages[0].contains(message, Qt::CaseInsensitive), qPrintable(messages[0]));
    QVERIFY(!windowShownAtTheBox);
    // The ROM was built from what was read, but the listing of a good start stays.
    QVERIFY(!RomIsEmpty(bench.state.DecoderRom));
    QCOMPARE(ReadFile(bench.Path(QStringLiteral("rom.asm"))), kGoodListing);
    QVERIFY(bench.Find<QProgressBar>("Gauge")->isHidden());
    for (int i = 0; i < kFieldPairs; ++i) {
        QVERIFY(bench.state.SavedBinText[i].isEmpty());
        QVERIFY(bench.state.SavedHexText[i].isEmpty());
    }
}

void TestStartup::leavingAfterAFailedStart_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("hexInput");
    QTest::addColumn<QString>("savedHex");  // SavedBinText[0] then matches the input field
    // The empty saved text goes back into the field and runs its change handler like any text.
    QTest::newRow("EInput fills the pair with zeros") << "EInput" << QString(32, u'0') << "00000000"
                                                      << "00000000";
    QTest::newRow("EHexInput is emptied alone") << "EHexInput" << kInput << ""
                                                << "";
}

void TestStartup::leavingAfterAFailedStart() {
    QFETCH(QString, field);
    QFETCH(QString, input);
    QFETCH(QString, hexInput);
    QFETCH(QString, savedHex);
    ErrorBoxRecorder errors;
    Bench bench(Settings("rom.asm", "missing.txt"));
    QVERIFY(bench.Start());
    QCOMPARE(errors.messages.size(), 1);

    QLineEdit* edit = bench.Find<QLineEdit>(field.toLatin1().constData());
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_Tab);
    QCOMPARE(bench.Field("EInput")->text(), input);
    QCOMPARE(bench.Field("EHexInput")->text(), hexInput);
    QCOMPARE(bench.state.SavedHexText[0], savedHex);
    QCOMPARE(bench.state.SavedBinText[0], savedHex.isEmpty() ? QString() : input);
}

void TestStartup::failedListingWriteShowsItsMessageAndLeavesTheGauge() {
    ErrorBoxRecorder errors;
    Bench bench(Settings("no-such-directory/rom.asm", "matrix.txt"));
    QVERIFY(bench.Start());

    QCOMPARE(errors.messages.size(), 1);
    QVERIFY2(errors.messages[0].contains(QStringLiteral("no-such-directory/rom.asm")),
             qPrintable(errors.messages[0]));
    QVERIFY(bench.Find<QProgressBar>("Gauge")->isVisible());
    QVERIFY(bench.Find<QLabel>("CalcBCHLbl")->isVisible());
    // The tables were built in full before the write: the decoder under test works.
    QTest::mouseClick(bench.Find<QPushButton>("TestAlgorBtn"), Qt::LeftButton);
    QCOMPARE(bench.Field("ENumErr")->text(), QStringLiteral("1"));
    QCOMPARE(bench.Field("EOutput")->text(), QString(32, u'0'));
}

// A FIFO in place of the settings file or of the matrix file would block a plain open until a
// writer came; the start-up refuses it at once and says so.
void TestStartup::startUpNeverWaitsOnAFifo_data() {
    QTest::addColumn<QString>("fifo");
    QTest::addColumn<QString>("message");
    QTest::newRow("matrix file") << "matrix.txt"
                                 << "\"matrix.txt\": is not a regular file";
    QTest::newRow("settings file") << "quorvel.ini"
                                   << "quorvel.ini\" is not a regular file";
}

void TestStartup::startUpNeverWaitsOnAFifo() {
    QFETCH(QString, fifo);
    QFETCH(QString, message);
    ErrorBoxRecorder errors;
    Bench bench;
    QFile::remove(bench.Path(fifo));
    QCOMPARE(::mkfifo(QFile::encodeName(bench.Path(fifo)).constData(), 0600), 0);
    QVERIFY(bench.Start());
    QCOMPARE(errors.messages.size(), 1);
    QVERIFY2(errors.messages[0].contains(message), qPrintable(errors.messages[0]));
}

// The listing's name may, by a slip in the settings, be the settings file or the matrix file
// itself, also through a link; the write is refused and both files stay as they were.
void TestStartup::theListingNeverReplacesTheFilesItWasMadeFrom_data() {
    QTest::addColumn<QByteArray>("listing");
    QTest::addColumn<QString>("message");
    QTest::newRow("the settings file") << QByteArray("quorvel.ini") << "settings file";
    QTest::newRow("the matrix file") << QByteArray("matrix.txt") << "matrix file";
    QTest::newRow("a link to the matrix file") << QByteArray("link.txt") << "matrix file";
}

void TestStartup::theListingNeverReplacesTheFilesItWasMadeFrom() {
    QFETCH(QByteArray, listing);
    QFETCH(QString, message);
    ErrorBoxRecorder errors;
    Bench bench(Settings(listing, "matrix.txt"));
    QVERIFY(QFile::link(bench.Path(QStringLiteral("matrix.txt")), bench.Path("link.txt")));
    const QByteArray settingsBefore = ReadFile(bench.Path(QStringLiteral("quorvel.ini")));
    QVERIFY(bench.Start());

    QCOMPARE(errors.messages.size(), 1);
    QVERIFY2(errors.messages[0].contains(message), qPrintable(errors.messages[0]));
    QCOMPARE(ReadFile(bench.Path(QStringLiteral("quorvel.ini"))), settingsBefore);
    QCOMPARE(ReadFile(bench.Path(QStringLiteral("matrix.txt"))), ShippedMatrix());
}

BENCH_TEST_MAIN(TestStartup)
#include "tst_startup.moc"
