// LoadSettings and the files the build places beside the executable.
#include <QtTest>

#include "bench_test_support.h"
#include "blockcode/reference_decoder.h"
#include "matrixdecoder/parity_matrix.h"
#include "settings.h"

// Qt Test runs the private slots in the order declared. A slot whose name ends in _data only fills
// the table for its namesake, so readsFileNames runs once per row. Each test that writes or omits
// an ini file makes its own temporary directory, so none depends on another.
class TestSettings : public QObject {
    Q_OBJECT

private slots:
    void readsFileNames_data();
    void readsFileNames();
    void missingFileGivesEmptyNames();
    void readsBesideTheGivenDirectoryNotTheCurrentOne();
    void shippedSettingsNameTheShippedMatrix();
    void shippedMatrixIsTheReferenceMatrix();
};

// An empty string in the rom or matrix column means that the name must come back empty, as when
// its section or key is absent. Each row holds the whole ini text.
void TestSettings::readsFileNames_data() {
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QString>("rom");
    QTest::addColumn<QString>("matrix");

    QTest::newRow("plain") << QByteArray("[Write]\nFileName=rom.asm\n[Read]\nFileName=matrix.txt\n")
                           << "rom.asm"
                           << "matrix.txt";
    QTest::newRow("names in any case")
        << QByteArray("[wRITE]\r\nfilename=a.asm\r\n[READ]\r\nFILENAME=b.txt\r\n") << "a.asm"
        << "b.txt";
    QTest::newRow("CR line ends")
        << QByteArray("[Write]\rFileName=a.asm\r[Read]\rFileName=b.txt\r") << "a.asm"
        << "b.txt";
    // The blanks before and after the equals sign and those at the line's end are all dropped.
    // With no [Read] section, the matrix name is empty.
    QTest::newRow("blanks around the value")
        << QByteArray("[Write]\nFileName =  rom.asm  \n") << "rom.asm"
        << "";
    QTest::newRow("25 characters kept whole")
        << QByteArray("[Read]\nFileName=abcdefghijklmnopqrstu.txt\n") << ""
        << "abcdefghijklmnopqrstu.txt";
    QTest::newRow("a semicolon is part of the name")
        << QByteArray("[Write]\nFileName=out ;1.asm\n") << "out ;1.asm"
        << "";
    // The path has 1 + 300 + 6 = 307 characters, so a reader with a fixed buffer of 256 would fail
    // here.
    QTest::newRow("a long path kept whole")
        << QByteArray("[Read]\nFileName=/" + QByteArray(300, 'd') + "/m.txt\n") << ""
        << "/" + QString(300, u'd') + "/m.txt";
    // Neither FileName=x from the wrong section nor Name=y from the right one may end up in the
    // result.
    QTest::newRow("other keys and sections ignored")
        << QByteArray("[Other]\nFileName=x\n[Write]\nName=y\nFileName=rom.asm\n") << "rom.asm"
        << "";
    QTest::newRow("first occurrence wins")
        << QByteArray("[Read]\nFileName=first.txt\nFileName=second.txt\n") << ""
        << "first.txt";
    QTest::newRow("missing key") << QByteArray("[Write]\n[Read]\n") << ""
                                 << "";
    QTest::newRow("empty file") << QByteArray() << ""
                                << "";
}

void TestSettings::readsFileNames() {
    QFETCH(QByteArray, ini);
    QFETCH(QString, rom);
    QFETCH(QString, matrix);
    QTemporaryDir dir;
    QVERIFY(WriteFile(dir.filePath(QStringLiteral("quorvel.ini")), ini));

    const BenchSettings settings = LoadSettings(dir.path());
    // RomFileName comes from [Write] and MatrixFileName from [Read]; swapping the two would fail
    // the first row.
    QCOMPARE(QString::fromStdString(settings.RomFileName), rom);
    QCOMPARE(QString::fromStdString(settings.MatrixFileName), matrix);
}

void TestSettings::missingFileGivesEmptyNames() {
    QTemporaryDir dir;
    const BenchSettings settings = LoadSettings(dir.path());
    QVERIFY(settings.RomFileName.empty());
    QVERIFY(settings.MatrixFileName.empty());
}

// The current directory holds a complete settings file and the given one holds none, so any name
// that comes back was read from the wrong place.
void TestSettings::readsBesideTheGivenDirectoryNotTheCurrentOne() {
    QTemporaryDir exeDir;
    QTemporaryDir currentDir;
    QVERIFY(WriteFile(currentDir.filePath(QStringLiteral("quorvel.ini")),
                      Settings("rom.asm", "matrix.txt")));
    const QString previous = QDir::currentPath();
    QDir::setCurrent(currentDir.path());
    const BenchSettings settings = LoadSettings(exeDir.path());
    // The current directory belongs to the whole process. It is put back before the checks,
    // because a failing QVERIFY returns from the function at once and would leave later tests in a
    // deleted directory.
    QDir::setCurrent(previous);
    QVERIFY(settings.RomFileName.empty());
    QVERIFY(settings.MatrixFileName.empty());
}

void TestSettings::shippedSettingsNameTheShippedMatrix() {
    const BenchSettings settings = LoadSettings(QStringLiteral(BENCH_DATA_DIR));
    QCOMPARE(settings.RomFileName, std::string("rom.asm"));
    QCOMPARE(settings.MatrixFileName, std::string("matrix.txt"));
}

// Column a of the matrix must hold the reference decoder's syndrome of an error at position a,
// i.e. at CodeWord bit 32 - a; then the decoder under test agrees with the reference decoder.
void TestSettings::shippedMatrixIsTheReferenceMatrix() {
    matrixdecoder::ParityMatrix matrix;
    matrixdecoder::LoadParityMatrix(BENCH_DATA_DIR "/matrix.txt", matrix);
    // Positions count from 1 while the syndromes are indexed by bit: a = 1 reads entry 31 and a =
    // 32 reads entry 0. A position above 32 would turn into a huge index.
    for (int a = 1; a <= blockcode::kPositions; ++a) {
        QCOMPARE(matrixdecoder::ColumnValue(matrix, a),
                 blockcode::RefColumnSyndromes[static_cast<std::size_t>(32 - a)]);
    }
}

BENCH_TEST_MAIN(TestSettings)
#include "tst_settings.moc"
