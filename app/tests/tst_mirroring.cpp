// Field mirroring: each binary field and its hexadecimal twin kept in step by the change
// handlers, wrong characters refused, a field put back to its last accepted text when left,
// and the cursor left where the typing put it when a handler rewrites the field.
#include <QtTest>

#include "bench_test_support.h"

namespace {

const QString kInput = QStringLiteral("10000000000000000000000000000000");  // EInput at start

// The twin of each field, by the names of the window.
QString TwinOf(const QString& name) {
    static const QHash<QString, QString> twins = {
        {"EInput", "EHexInput"},       {"EHexInput", "EInput"},       {"EInputBCH", "EHexInputBCH"},
        {"EHexInputBCH", "EInputBCH"}, {"EErrInput", "EHexErrInput"}, {"EHexErrInput", "EErrInput"},
        {"EOutput", "EHexOutput"},     {"EHexOutput", "EOutput"},
    };
    return twins.value(name);
}

// Types into a field the way a user does: "\b" is Backspace, "\x7f" Delete, any other
// character its own key.
void Type(QLineEdit* field, const QString& keys) {
    for (QChar c : keys) {
        if (c == u'\b')
            QTest::keyClick(field, Qt::Key_Backspace);
        else if (c == u'\x7f')
            QTest::keyClick(field, Qt::Key_Delete);
        else if (c.unicode() < 0x80)
            QTest::keyClicks(field, QString(c));
        else  // a letter of another keyboard layout: its key code is the letter's code point
            QTest::sendKeyEvent(QTest::Click, field, static_cast<Qt::Key>(c.toUpper().unicode()),
                                QString(c), Qt::NoModifier);
    }
}

}  // namespace

class TestMirroring : public QObject {
    Q_OBJECT

private slots:
    void typing_data();
    void typing();
    void leavingWithoutTypingKeepsEveryText_data();
    void leavingWithoutTypingKeepsEveryText();
    void buttonResultsReachTheHexTwins();
    void aShortenedTwinGrowsBackWhenItsBinaryFieldChanges();
    void aRefusalKeepsTheTwinAsItWas_data();
    void aRefusalKeepsTheTwinAsItWas();
};

void TestMirroring::typing_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("start");   // cursor position; -1 the end
    QTest::addColumn<int>("select");  // characters selected from there; -1 all
    QTest::addColumn<QString>("keys");
    QTest::addColumn<bool>("leave");  // Tab out of the field afterwards
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("twin");
    QTest::addColumn<int>("cursor");  // expected cursor position while focused; -1 not checked

    const QString zeros = QString(32, u'0');
    QTest::newRow("a wrong digit is refused")
        << "EInput" << 5 << 0 << "2" << false << kInput << "80000000" << 6;
    QTest::newRow("a wrong hex digit is refused")
        << "EHexInput" << 3 << 0 << "g" << false << "80000000" << kInput << 4;
    QTest::newRow("a Cyrillic letter is refused")
        << "EOutput" << 0 << 0 << "ш" << false << "00010000000000000000000000000000"
        << "10000000" << -1;
    QTest::newRow("35 digits kept while focused")
        << "EInput" << -1 << 0 << "101" << false << kInput + "101"
        << "80000000" << 35;
    QTest::newRow("35 digits cut to 32 when left")
        << "EInput" << -1 << 0 << "101" << true << kInput << "80000000" << -1;
    QTest::newRow("f over the first hex digit")
        << "EHexInput" << 0 << 1 << "f" << false << "F0000000"
        << "1111" + QString(28, u'0') << 1;
    QTest::newRow("emptying a hex field changes nothing else")
        << "EHexInputBCH" << 0 << -1 << "\b" << false << ""
        << "01000000000000000000000000000000" << -1;
    QTest::newRow("an emptied hex field gets its text back when left")
        << "EHexInputBCH" << 0 << -1 << "\b" << true << "40000000"
        << "01000000000000000000000000000000" << -1;
    QTest::newRow("deleting the last hex digit shortens the twin by four")
        << "EHexInput" << -1 << 0 << "\b" << true << "8000000"
        << "1" + QString(27, u'0') << -1;
    QTest::newRow("32 ones set eight F") << "EOutput" << 0 << -1 << QString(32, u'1') << false
                                         << QString(32, u'1') << "FFFFFFFF" << 32;
    QTest::newRow("32 digits typed over a selection are kept exactly")
        << "EErrInput" << 0 << -1 << "10110011100011110000111110000011" << true
        << "10110011100011110000111110000011"
        << "B38F0F83" << -1;
    QTest::newRow("deleting the first digit refills with zeros")
        << "EInput" << 0 << 0 << "\x7f" << false << zeros << "00000000" << 0;
    QTest::newRow("deleting the last digit leaves 31, also when left")
        << "EInput" << -1 << 0 << "\b" << true << "1" + QString(30, u'0') << "80000000" << -1;
    QTest::newRow("inserting 1 at the start drops the last digit")
        << "EInput" << 0 << 0 << "1" << false << "11" + QString(30, u'0') << "C0000000" << 1;
    QTest::newRow("digits typed before others shift them right")
        << "EInput" << 0 << 0 << "0110" << true << "01101" + QString(27, u'0') << "68000000" << -1;
    QTest::newRow("a ninth hex digit is kept while focused")
        << "EHexInput" << -1 << 0 << "a" << false << "80000000a" << kInput << 9;
    QTest::newRow("a ninth hex digit is cut when left")
        << "EHexInput" << -1 << 0 << "a" << true << "80000000" << kInput << -1;
    QTest::newRow("a digit inserted in a hex field pushes the eighth past the end")
        << "EHexErrInput" << 2 << 0 << "7" << false << "207000000"
        << "00100000011100000000000000000000" << 3;
}

void TestMirroring::typing() {
    QFETCH(QString, field);
    QFETCH(int, start);
    QFETCH(int, select);
    QFETCH(QString, keys);
    QFETCH(bool, leave);
    QFETCH(QString, text);
    QFETCH(QString, twin);
    QFETCH(int, cursor);
    Bench bench;
    QVERIFY(bench.Start());
    QLineEdit* edit = bench.Find<QLineEdit>(field.toLatin1().constData());
    QLineEdit* partner = bench.Find<QLineEdit>(TwinOf(field).toLatin1().constData());

    edit->setFocus();
    QVERIFY(edit->hasFocus());
    const int from = start < 0 ? static_cast<int>(edit->text().size()) : start;
    if (select < 0)
        edit->selectAll();
    else if (select > 0)
        edit->setSelection(from, select);
    else
        edit->setCursorPosition(from);
    Type(edit, keys);
    if (leave) QTest::keyClick(edit, Qt::Key_Tab);

    QCOMPARE(edit->text(), text);
    QCOMPARE(partner->text(), twin);
    if (cursor >= 0) QCOMPARE(edit->cursorPosition(), cursor);
}

void TestMirroring::leavingWithoutTypingKeepsEveryText_data() {
    QTest::addColumn<QString>("field");
    for (const char* name : {"EInput", "EInputBCH", "EErrInput", "EOutput", "EHexInput",
                             "EHexInputBCH", "EHexErrInput", "EHexOutput"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

void TestMirroring::leavingWithoutTypingKeepsEveryText() {
    QFETCH(QString, field);
    Bench bench;
    QVERIFY(bench.Start());
    QStringList before;
    const QList<QLineEdit*> edits = bench.form->findChildren<QLineEdit*>();
    for (QLineEdit* e : edits) before << e->text();

    QLineEdit* edit = bench.Find<QLineEdit>(field.toLatin1().constData());
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_Tab);
    QVERIFY(!edit->hasFocus());
    QStringList after;
    for (QLineEdit* e : edits) after << e->text();
    QCOMPARE(after, before);
}

void TestMirroring::buttonResultsReachTheHexTwins() {
    Bench bench;
    QVERIFY(bench.Start());
    QTest::mouseClick(bench.Find<QPushButton>("CodeBtn"), Qt::LeftButton);
    QTest::mouseClick(bench.Find<QPushButton>("OkAlgorBtn"), Qt::LeftButton);
    QCOMPARE(bench.Field("EHexInputBCH")->text(), QStringLiteral("80000769"));
    QCOMPARE(bench.Field("EHexErrInput")->text(), QStringLiteral("80000769"));
    QCOMPARE(bench.Field("EOutput")->text(), QStringLiteral("10000000000000000000011101101001"));
    QCOMPARE(bench.Field("EHexOutput")->text(), QStringLiteral("80000769"));
    // What the buttons wrote is what the fields accepted: leaving them keeps it.
    bench.Field("EOutput")->setFocus();
    QTest::keyClick(bench.Field("EOutput"), Qt::Key_Tab);
    QCOMPARE(bench.Field("EOutput")->text(), QStringLiteral("10000000000000000000011101101001"));
}

// A hexadecimal twin shortened by hexadecimal editing keeps its length only for that editing:
// the next block that reaches its binary field, from a button or from typing there, gives it all
// eight digits again, and the binary field all 32.
void TestMirroring::aShortenedTwinGrowsBackWhenItsBinaryFieldChanges() {
    Bench bench;
    QVERIFY(bench.Start());
    QLineEdit* hexOutput = bench.Field("EHexOutput");
    hexOutput->setFocus();
    hexOutput->setCursorPosition(8);
    Type(hexOutput, "\b");
    QTest::keyClick(hexOutput, Qt::Key_Tab);
    QCOMPARE(hexOutput->text(), QStringLiteral("1000000"));
    QCOMPARE(bench.Field("EOutput")->text().size(), 28);

    QTest::mouseClick(bench.Find<QPushButton>("CodeBtn"), Qt::LeftButton);
    QTest::mouseClick(bench.Find<QPushButton>("OkAlgorBtn"), Qt::LeftButton);
    QCOMPARE(bench.Field("EOutput")->text(), QStringLiteral("10000000000000000000011101101001"));
    QCOMPARE(hexOutput->text(), QStringLiteral("80000769"));

    // A hex field left at one digit, then 32 ones typed into its binary twin.
    QLineEdit* hexInput = bench.Field("EHexInput");
    hexInput->setFocus();
    hexInput->selectAll();
    Type(hexInput, "A");
    QTest::keyClick(hexInput, Qt::Key_Tab);
    QCOMPARE(hexInput->text(), QStringLiteral("A"));
    QLineEdit* input = bench.Field("EInput");
    input->setFocus();
    input->selectAll();
    Type(input, QString(32, u'1'));
    QCOMPARE(input->text(), QString(32, u'1'));
    QCOMPARE(hexInput->text(), QStringLiteral("FFFFFFFF"));
}

void TestMirroring::aRefusalKeepsTheTwinAsItWas_data() {
    QTest::addColumn<bool>("loaded");      // the start-up read its matrix file
    QTest::addColumn<QString>("hexKeys");  // typed over all of EHexInput, which is then left
    QTest::addColumn<QString>("refused");  // then typed at the end of EInput
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("hexInput");

    QTest::newRow("a twin of seven digits") << true << "8000000"
                                            << "2"
                                            << "1" + QString(27, u'0') << "8000000";
    QTest::newRow("a twin of one digit") << true << "A"
                                         << "x"
                                         << "1010"
                                         << "A";
    // The saved texts are still empty: leaving EInput beside its emptied twin empties it too.
    QTest::newRow("an emptied pair after a failed start") << false << "\b"
                                                          << "2"
                                                          << ""
                                                          << "";
}

// A refused character in a binary field puts back its last accepted text the way leaving the
// field does: the twin keeps its length, so a twin shortened by hexadecimal editing stays short
// and an empty one stays empty.
void TestMirroring::aRefusalKeepsTheTwinAsItWas() {
    QFETCH(bool, loaded);
    QFETCH(QString, hexKeys);
    QFETCH(QString, refused);
    QFETCH(QString, input);
    QFETCH(QString, hexInput);
    ErrorBoxRecorder errors;
    Bench bench(Settings("rom.asm", loaded ? "matrix.txt" : "missing.txt"));
    QVERIFY(bench.Start());
    QCOMPARE(errors.messages.size(), loaded ? 0 : 1);
    QLineEdit* binField = bench.Field("EInput");
    QLineEdit* hexField = bench.Field("EHexInput");

    hexField->setFocus();
    hexField->selectAll();
    Type(hexField, hexKeys);
    QTest::keyClick(hexField, Qt::Key_Tab);
    binField->setFocus();
    QTest::keyClick(binField, Qt::Key_Tab);
    QCOMPARE(binField->text(), input);
    QCOMPARE(hexField->text(), hexInput);

    binField->setFocus();
    binField->end(false);
    Type(binField, refused);
    QCOMPARE(binField->text(), input);
    QCOMPARE(hexField->text(), hexInput);
    QTest::keyClick(binField, Qt::Key_Tab);
    QCOMPARE(binField->text(), input);
    QCOMPARE(hexField->text(), hexInput);
    QCOMPARE(errors.messages.size(), loaded ? 0 : 1);
}

BENCH_TEST_MAIN(TestMirroring)
#include "tst_mirroring.moc"
