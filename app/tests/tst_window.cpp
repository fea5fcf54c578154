// The window: its controls as laid out, the three buttons, and the window layer's rules the
// handlers rely on (synchronous change events, exits only inside the window, errors shown by
// one central place while the event loop goes on).
#include <QCheckBox>
#include <QFontMetricsF>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QStyleOptionFrame>
#include <QtTest>
#include <stdexcept>

#include "bench_test_support.h"
#include "blockcode/bit_strings.h"

namespace {

// The first 21 digits are the data bits, a 1 and twenty zeros; the last 11, 11101101001, are the
// check bits, and the final one is the parity bit. In hex the block is 80000769.
const QString kCodeBlock = QStringLiteral("10000000000000000000011101101001");  // of EInput's text

// Replaces a field's whole text by typing, as a user selecting it and typing over it would.
void TypeOver(QLineEdit* field, const QString& text) {
    // Taking the focus first makes the field left behind run its exit. The first key then replaces
    // the selection and the rest append, so the change handler runs on each partial text, not just
    // on the final one.
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, text);
}

// Works on its own copy of the text. Positions count down from 32 at the first character to 1 at
// the last, so {1} flips the final digit. A position given twice flips back.
QString Toggled(QString text, std::initializer_list<int> positions) {
    for (int p : positions) {
        QChar& c = text[blockcode::IndexOfPosition(p)];
        c = c == u'0' ? u'1' : u'0';
    }
    return text;
}

// Logs, in order, each text a field takes and each click of a button.
class EventLog : public QObject {
public:
    // Qt calls slots in the order they were connected, so a log attached after the form is built
    // records a change after the form's own handler has run. With the log as context object, the
    // connection ends when the log is destroyed.
    void Watch(QLineEdit* field) {
        connect(field, &QLineEdit::textChanged, this,
                [this, field](const QString& t) { entries << field->objectName() + u' ' + t; });
    }
    void Watch(QPushButton* button) {
        connect(button, &QPushButton::clicked, this,
                [this, button] { entries << button->objectName(); });
    }
    QStringList entries;
};

}  // namespace

// The layout tests build a bare TForm1 on a fresh BenchState; the tests of behaviour use Bench,
// mostly after Start. Where both are locals, the state is declared before the form because the
// form is given a reference to it and must be destroyed first.
class TestWindow : public QObject {
    Q_OBJECT

private slots:
    void hasItsControlsAsLaidOut_data();
    void hasItsControlsAsLaidOut();
    void startsWithWindowGaugeTimerAndFocusAsLaidOut();
    void tabOrderFollowsTheLayout();
    void fieldsShowAllTheirDigits();
    void rulerMarksTheDigits();
    void captionsAreWholeAndClearOfTheControls();

    void encodes_data();
    void encodes();
    void referenceDecodesTheInitialBlock();
    void testDecodes_data();
    void testDecodes();
    void testDecodeBeforeTheRomBuildCorrectsNothing();

    void textChangedFiresInsideSetTextAndOnlyOnAChange();
    void leavingAFieldRunsItsExitBeforeTheButtonsClick();
    void deactivationAndLabelClicksAreNoExit();
    void failuresAreReportedWhereTheyHappen();
    void errorBoxIsCriticalWithOkAndTimersTickWhileItIsOpen();
};

// Each row's tag is the control's object name, which the test uses to find it. A binary field and
// its hex field share one index, as EInput and EHexInput share 0, and their texts are the same
// value: a 1 followed by 31 zeros is 80000000.
void TestWindow::hasItsControlsAsLaidOut_data() {
    QTest::addColumn<QString>("className");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("fieldIndex");  // -1: none

    // The captions are Cyrillic UTF-8 literals, so they are converted explicitly.
    const auto row = [](const char* name, const char* cls, QRect r, const char* text, int index) {
        QTest::newRow(name) << cls << r << QString::fromUtf8(text) << index;
    };
    row("EInput", "QLineEdit", {160, 8, 413, 28}, "10000000000000000000000000000000", 0);
    row("EInputBCH", "QLineEdit", {160, 48, 413, 28}, "01000000000000000000000000000000", 1);
    row("EErrInput", "QLineEdit", {160, 120, 413, 28}, "00100000000000000000000000000000", 2);
    row("EOutput", "QLineEdit", {160, 160, 413, 28}, "00010000000000000000000000000000", 3);
    row("EHexInput", "QLineEdit", {585, 8, 88, 28}, "80000000", 0);
    row("EHexInputBCH", "QLineEdit", {585, 48, 88, 28}, "40000000", 1);
    row("EHexErrInput", "QLineEdit", {585, 120, 88, 28}, "20000000", 2);
    row("EHexOutput", "QLineEdit", {585, 160, 88, 28}, "10000000", 3);
    row("ENumErr", "QLineEdit", {448, 200, 33, 28}, "", -1);
    row("MakeErr", "QCheckBox", {529, 208, 161, 17}, "вводить ошибку", -1);
    row("CodeBtn", "QPushButton", {24, 200, 321, 33}, "Закодировать вход", -1);
    row("OkAlgorBtn", "QPushButton", {193, 296, 320, 33}, "Проверенный Ульвин алгоритм", -1);
    row("TestAlgorBtn", "QPushButton", {193, 336, 320, 33}, "Проверяемый алгоритм", -1);
    row("Gauge", "QProgressBar", {16, 248, 505, 33}, "", -1);
    row("CalcBCHLbl", "QLabel", {24, 256, 132, 16}, "Подсчёт ROM БЧХ...", -1);
}

void TestWindow::hasItsControlsAsLaidOut() {
    QFETCH(QString, className);
    QFETCH(QRect, geometry);
    QFETCH(QString, text);
    QFETCH(int, fieldIndex);
    BenchState state;
    TForm1 form(state, QString());

    QWidget* w = form.findChild<QWidget*>(QString::fromLatin1(QTest::currentDataTag()));
    QVERIFY(w != nullptr);
    // The class name is compared exactly, so a subclass with its own Q_OBJECT would not pass for
    // the plain Qt class.
    QCOMPARE(QString::fromLatin1(w->metaObject()->className()), className);
    QCOMPARE(w->geometry(), geometry);
    // Only line edits, buttons (the check box included) and labels have their text compared; the
    // empty text in the Gauge row is not used.
    if (auto* edit = qobject_cast<QLineEdit*>(w)) QCOMPARE(edit->text(), text);
    if (auto* button = qobject_cast<QAbstractButton*>(w)) QCOMPARE(button->text(), text);
    if (auto* label = qobject_cast<QLabel*>(w)) QCOMPARE(label->text(), text);
    // A control without an index must lack the property altogether; a stored -1 would fail here.
    QCOMPARE(w->property("HelpContext").isValid(), fieldIndex >= 0);
    if (fieldIndex >= 0) QCOMPARE(w->property("HelpContext").toInt(), fieldIndex);
}

void TestWindow::startsWithWindowGaugeTimerAndFocusAsLaidOut() {
    Bench bench;  // created, not yet shown
    TForm1& form = *bench.form;
    QCOMPARE(form.windowTitle(),
             QStringLiteral("Проверка алгоритмов исправления ошибок в коде БЧХ"));
    QCOMPARE(form.pos(), QPoint(85, 87));
    auto* gauge = bench.Find<QProgressBar>("Gauge");
    // isHidden is true only for a widget hidden explicitly. isVisible would be false for every
    // child here, since the window itself is not shown yet, and would prove nothing.
    QVERIFY(gauge->isHidden());
    QCOMPARE(gauge->minimum(), 0);
    QCOMPARE(gauge->maximum(), 100);
    QCOMPARE(gauge->value(), 0);
    QVERIFY(bench.Find<QLabel>("CalcBCHLbl")->isHidden());
    QVERIFY(!bench.Find<QCheckBox>("MakeErr")->isChecked());
    QVERIFY(bench.Timer()->isActive());
    QCOMPARE(bench.Timer()->interval(), 100);

    QVERIFY(bench.Start());
    QCOMPARE(QApplication::focusWidget(), bench.Find<QPushButton>("TestAlgorBtn"));
}

void TestWindow::tabOrderFollowsTheLayout() {
    BenchState state;
    TForm1 form(state, QString());
    const QStringList expected = {
        "TestAlgorBtn", "EInput",    "MakeErr", "OkAlgorBtn", "EErrInput",
        "EOutput",      "EInputBCH", "CodeBtn", "EHexOutput", "EHexErrInput",
        "EHexInputBCH", "EHexInput", "ENumErr",
    };
    QStringList order;
    QWidget* start = form.findChild<QWidget*>(QStringLiteral("TestAlgorBtn"));
    QWidget* w = start;
    // The focus chain is a ring that also passes through widgets Tab skips, so those are filtered
    // out by their policy. The size limit lets one name more than expected be collected: a surplus
    // control shows up as a mismatch, and the loop ends even if the chain did not lead back to the
    // start.
    do {
        if (w->focusPolicy() & Qt::TabFocus) order << w->objectName();
        w = w->nextInFocusChain();
    } while (w != start && order.size() <= expected.size());
    QCOMPARE(order, expected);
}

void TestWindow::fieldsShowAllTheirDigits() {
    BenchState state;
    TForm1 form(state, QString());
    const QList<QPair<const char*, int>> fields = {
        {"EInput", 32},      {"EInputBCH", 32}, {"EErrInput", 32},
        {"EOutput", 32},     {"EHexInput", 8},  {"EHexInputBCH", 8},
        {"EHexErrInput", 8}, {"EHexOutput", 8}, {"ENumErr", 1},
    };
    for (const auto& [name, digits] : fields) {
        auto* field = form.findChild<QLineEdit*>(QLatin1String(name));
        // With a fixed pitch every character is equally wide, so the row of D measured below
        // stands for any hex or binary digits.
        QVERIFY(QFontInfo(field->font()).fixedPitch());
        // What QLineEdit has for text: the style's contents rectangle less its 2-px margins,
        // and one pixel for the cursor after the last digit.
        QStyleOptionFrame frame;
        frame.initFrom(field);
        frame.rect = field->rect();
        frame.lineWidth = field->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &frame, field);
        const QRect contents =
            field->style()->subElementRect(QStyle::SE_LineEditContents, &frame, field);
        const QFontMetricsF metrics(field->font());
        const qreal widest = metrics.horizontalAdvance(QString(digits, u'D'));
        // The 4 is the 2-pixel margin on both sides, and the added 1 is the cursor's pixel.
        QVERIFY2(widest + 1 <= contents.width() - 4, name);
        QVERIFY2(metrics.height() <= contents.height(), name);
    }
}

// The marker lines from the top edge stand over the digits of the positions the ruler numbers,
// and the widest one on the border between data bits (positions 32..12) and check bits.
void TestWindow::rulerMarksTheDigits() {
    BenchState state;
    TForm1 form(state, QString());
    auto* field = form.findChild<QLineEdit*>(QStringLiteral("EInput"));
    // A click left of a digit's centre puts the cursor before it, right of it after it: the
    // first x whose cursor position passes `index` is the centre of that digit.
    const auto centreOf = [field](int index) {
        int x = 0;
        while (x < field->width() &&
               field->cursorPositionAt(QPoint(x, field->height() / 2)) <= index)
            ++x;
        // The loop stops at the first pixel past the centre, so the centre lies between x - 1 and
        // x, hence the half pixel. Adding the field's own x gives form coordinates, the ones the
        // marker's geometry uses.
        return field->x() + x - 0.5;
    };
    const QList<QPair<const char*, qreal>> markers = {
        {"Bevel1", 32}, {"Bevel2", 30}, {"Bevel3", 25}, {"Bevel4", 20},   {"Bevel5", 15},
        {"Bevel7", 10}, {"Bevel8", 5},  {"Bevel9", 1},  {"Bevel6", 11.5},  // the border
    };
    for (const auto& [name, position] : markers) {
        const QRect line = form.findChild<QWidget*>(QLatin1String(name))->geometry();
        const qreal lineCentre = line.x() + (line.width() - 1) / 2.0;
        const qreal index = 32 - position;  // characters before the digit
        const int below = static_cast<int>(index);
        // A whole index is the digit itself: position 30 has index 2. The border at 11.5 gives
        // index 20.5, so the centres of characters 20 and 21, positions 12 and 11, are averaged.
        // Halves are exact in floating point, so the equality test is reliable.
        const qreal digitCentre =
            index == below ? centreOf(below) : (centreOf(below) + centreOf(below + 1)) / 2.0;
        QVERIFY2(qAbs(lineCentre - digitCentre) <= 1.5,
                 qPrintable(QStringLiteral("%1: line at %2, digit at %3")
                                .arg(QLatin1String(name))
                                .arg(lineCentre)
                                .arg(digitCentre)));
    }
}

void TestWindow::captionsAreWholeAndClearOfTheControls() {
    BenchState state;
    TForm1 form(state, QString());
    QList<QWidget*> controls;
    for (QWidget* w : form.findChildren<QWidget*>()) {
        if (qobject_cast<QLineEdit*>(w) || qobject_cast<QAbstractButton*>(w)) controls << w;
    }
    for (QLabel* label : form.findChildren<QLabel*>()) {
        const QFontMetrics metrics(label->font());
        // Only the width is narrowed to that of the caption, so the empty rest of a wide label may
        // lie over a control, but its text may not. This takes the text to start at the label's
        // left edge.
        QRect text = label->geometry();
        text.setWidth(metrics.horizontalAdvance(label->text()));
        QVERIFY2(text.width() <= label->width(), qPrintable(label->text()));
        QVERIFY2(metrics.height() <= label->height(), qPrintable(label->text()));
        if (label->objectName() == u"CalcBCHLbl") continue;  // lies on the gauge by design
        for (QWidget* control : controls) {
            QVERIFY2(!text.intersects(control->geometry()),
                     qPrintable(label->text() + QStringLiteral(" / ") + control->objectName()));
        }
    }
    for (QAbstractButton* button : form.findChildren<QAbstractButton*>()) {
        // The size hint takes in the button's frame or indicator besides its caption, so it is a
        // stricter measure than the text width alone.
        QVERIFY2(button->sizeHint().width() <= button->width(), qPrintable(button->text()));
    }
}

void TestWindow::encodes_data() {
    QTest::addColumn<bool>("injectError");
    QTest::newRow("without an error") << false;
    QTest::newRow("with an injected error") << true;
}

void TestWindow::encodes() {
    QFETCH(bool, injectError);
    Bench bench;
    QVERIFY(bench.Start());
    if (injectError) QTest::mouseClick(bench.Find<QCheckBox>("MakeErr"), Qt::LeftButton);
    // A click toggles the check box only if it lands in its active area; this confirms that it
    // did, so a miss is not mistaken for a fault in the encoding.
    QCOMPARE(bench.Find<QCheckBox>("MakeErr")->isChecked(), injectError);
    QTest::mouseClick(bench.Find<QPushButton>("CodeBtn"), Qt::LeftButton);

    QCOMPARE(bench.Field("EInputBCH")->text(), kCodeBlock);
    QCOMPARE(bench.Field("EHexInputBCH")->text(), QStringLiteral("80000769"));
    const QString received = bench.Field("EErrInput")->text();
    // The length is checked before the loop indexes all 32 characters.
    QCOMPARE(received.size(), 32);
    int differing = 0;
    // The digits are counted instead of compared with one fixed text, so the test does not depend
    // on which digit the injected error hits.
    for (int c = 0; c < 32; ++c) differing += received[c] != kCodeBlock[c] ? 1 : 0;
    QCOMPARE(differing, injectError ? 1 : 0);
    QCOMPARE(received[31], kCodeBlock[31]);  // the parity bit is never hit
    // The received block may vary, so its expected hex text is worked out from the binary text
    // shown.
    QCOMPARE(bench.Field("EHexErrInput")->text(),
             QString::fromStdString(blockcode::HexFromBinaryText(received.toStdString())));
}

// EErrInput starts with a single 1, at position 30. The all-zero block is one error away, so the
// count is 1 and the output 32 zeros.
void TestWindow::referenceDecodesTheInitialBlock() {
    Bench bench;
    QVERIFY(bench.Start());
    QTest::mouseClick(bench.Find<QPushButton>("OkAlgorBtn"), Qt::LeftButton);
    QCOMPARE(bench.Field("ENumErr")->text(), QStringLiteral("1"));
    QCOMPARE(bench.Field("EOutput")->text(), QString(32, u'0'));
    QCOMPARE(bench.Field("EHexOutput")->text(), QStringLiteral("00000000"));
}

// The last two outcomes with count 0 differ. At syndrome 0 nothing is written and EOutput keeps
// its old text; with the error at position 32 the syndrome is nonzero, so the received block is
// written with its error still in it.
void TestWindow::testDecodes_data() {
    QTest::addColumn<QString>("received");
    QTest::addColumn<QString>("count");
    QTest::addColumn<QString>("output");  // empty: EOutput keeps its text

    QTest::newRow("initial block, error at position 30")
        << QStringLiteral("00100000000000000000000000000000") << "1" << QString(32, u'0');
    QTest::newRow("code block, syndrome 0") << kCodeBlock << "0" << QString();
    QTest::newRow("errors at positions 2 and 20")
        << Toggled(kCodeBlock, {2, 20}) << "2" << kCodeBlock;
    QTest::newRow("error at position 1") << Toggled(kCodeBlock, {1}) << "1" << kCodeBlock;
    // The ROM's five-bit entries cannot name position 32: nothing is corrected.
    QTest::newRow("error at position 32")
        << Toggled(kCodeBlock, {32}) << "0" << Toggled(kCodeBlock, {32});
}

void TestWindow::testDecodes() {
    QFETCH(QString, received);
    QFETCH(QString, count);
    QFETCH(QString, output);
    Bench bench;
    QVERIFY(bench.Start());
    // Must be read before the click, as it is the expected text for rows with an empty output.
    const QString before = bench.Field("EOutput")->text();
    TypeOver(bench.Field("EErrInput"), received);
    QTest::mouseClick(bench.Find<QPushButton>("TestAlgorBtn"), Qt::LeftButton);

    QCOMPARE(bench.Field("ENumErr")->text(), count);
    const QString expected = output.isEmpty() ? before : output;
    QCOMPARE(bench.Field("EOutput")->text(), expected);
    QCOMPARE(bench.Field("EHexOutput")->text(),
             QString::fromStdString(blockcode::HexFromBinaryText(expected.toStdString())));
}

void TestWindow::testDecodeBeforeTheRomBuildCorrectsNothing() {
    Bench bench;
    bench.form->show();  // start-up done; the timer has not had its tick
    // Bench::Start is not called, so the tick that builds the ROM is still to come. Had it already
    // come, the count below would be 1, not 0.
    QVERIFY(bench.Timer()->isActive());
    QTest::mouseClick(bench.Find<QPushButton>("TestAlgorBtn"), Qt::LeftButton);
    // The syndrome is nonzero, so the output is written: the received block, uncorrected.
    QCOMPARE(bench.Field("ENumErr")->text(), QStringLiteral("0"));
    QCOMPARE(bench.Field("EOutput")->text(), QStringLiteral("00100000000000000000000000000000"));
}

void TestWindow::textChangedFiresInsideSetTextAndOnlyOnAChange() {
    QLineEdit field(QStringLiteral("0101"));
    bool insideSetText = false;
    QList<bool> calls;  // for each change event: did it come before setText returned?
    connect(&field, &QLineEdit::textChanged, &field, [&] { calls << insideSetText; });
    // The flag is true only while setText runs. A queued change event would arrive after it was
    // cleared and be logged as false.
    const auto set = [&](const QString& text) {
        insideSetText = true;
        field.setText(text);
        insideSetText = false;
    };
    set(QStringLiteral("0101"));
    // Setting the text the field already has emits nothing, which keeps two fields that update
    // each other from looping.
    QVERIFY(calls.isEmpty());
    set(QStringLiteral("0110"));
    // The list must hold exactly one true: one event, delivered before setText returned.
    QCOMPARE(calls, QList<bool>{true});
}

void TestWindow::leavingAFieldRunsItsExitBeforeTheButtonsClick() {
    Bench bench;
    QVERIFY(bench.Start());
    QLineEdit* input = bench.Field("EInput");
    input->setFocus();
    // Puts the cursor at the end without selecting anything, so the next key appends instead of
    // replacing text.
    input->end(false);
    QTest::keyClick(input, Qt::Key_1);  // a 33rd digit, kept while the field has the focus
    QCOMPARE(input->text().size(), 33);

    // The log is attached after the typing, so the 33rd digit leaves no entry. The button takes
    // the focus on the press and emits clicked on the release; the field's exit, which brings back
    // the 32 digits, must therefore be logged first.
    EventLog log;
    log.Watch(input);
    log.Watch(bench.Find<QPushButton>("CodeBtn"));
    QTest::mouseClick(bench.Find<QPushButton>("CodeBtn"), Qt::LeftButton);
    QCOMPARE(log.entries, QStringList({QStringLiteral("EInput 10000000000000000000000000000000"),
                                       QStringLiteral("CodeBtn")}));
}

// The three extra digits show whether an exit has run: the field stays at 35 characters until one
// does, and then goes back to 32.
void TestWindow::deactivationAndLabelClicksAreNoExit() {
    Bench bench;
    QVERIFY(bench.Start());
    QLineEdit* input = bench.Field("EInput");
    input->setFocus();
    input->end(false);
    QTest::keyClicks(input, QStringLiteral("101"));
    QCOMPARE(input->text().size(), 35);

    // A second top-level window takes the activation as another program's window would. The field
    // loses the keyboard focus, but only because its window is no longer active.
    QLineEdit otherApplication;
    otherApplication.show();
    otherApplication.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&otherApplication));
    QCOMPARE(input->text().size(), 35);

    bench.form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(bench.form.get()));
    // The field must have the focus again before the labels are clicked, or those clicks would
    // prove nothing.
    QVERIFY(input->hasFocus());
    QTest::mouseClick(bench.Find<QLabel>("InputLbl"), Qt::LeftButton);
    QTest::mouseClick(bench.Find<QLabel>("Ruler20Lbl"), Qt::LeftButton);
    QCOMPARE(input->text().size(), 35);

    // A real exit at last: it shows that the handler works and that the checks above did not pass
    // merely because it never ran.
    QTest::keyClick(input, Qt::Key_Tab);
    QCOMPARE(input->text(), QStringLiteral("10000000000000000000000000000000"));
}

// The wrapper every handler runs its work through: a failure ends the work where it was raised,
// is shown, and is not rethrown, so under this plain QApplication nothing reaches Qt's frames.
void TestWindow::failuresAreReportedWhereTheyHappen() {
    // Messages are collected here instead of opening a modal box, which would block the test.
    ErrorBoxRecorder errors;
    bool ranPastTheThrow = false;
    QVERIFY(!RunReported([&] {
        throw std::runtime_error("thrown by a handler");
        ranPastTheThrow = true;
    }));
    QVERIFY(!ranPastTheThrow);
    QCOMPARE(errors.messages, QStringList{QStringLiteral("thrown by a handler")});
    // Work that ends normally returns true and adds no message, so the count stays at 1.
    QVERIFY(RunReported([] {}));
    QCOMPARE(errors.messages.size(), 1);

    // A handler that fails inside a timer's slot leaves the event loop running.
    bool ranAfter = false;
    // The failing slot is due first, so the later timer can set its flag only if the event loop
    // survived the exception.
    QTimer::singleShot(0,
                       [] { RunReported([] { throw std::runtime_error("thrown by a slot"); }); });
    QTimer::singleShot(20, [&ranAfter] { ranAfter = true; });
    QTRY_VERIFY(ranAfter);
    QCOMPARE(errors.messages.last(), QStringLiteral("thrown by a slot"));
}

// ShowErrorBox does not return until the box is closed, so the box is examined and closed by
// timers started beforehand.
void TestWindow::errorBoxIsCriticalWithOkAndTimersTickWhileItIsOpen() {
    int ticks = 0;
    QTimer ticker;
    connect(&ticker, &QTimer::timeout, &ticker, [&ticks] { ++ticks; });
    ticker.start(10);

    // The starting values are ones the box must not have. If the examining timer finds no message
    // box, they stay as they are and the comparisons at the end fail.
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    QString text;
    Qt::TextFormat format = Qt::RichText;
    int ticksWhileOpen = 0;
    QTimer::singleShot(300, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr) return;
        icon = box->icon();
        buttons = box->standardButtons();
        text = box->text();
        format = box->textFormat();
        // No event loop runs between starting the ticker and opening the box, so all ticks counted
        // fall while it is open. At 10 ms each, 300 ms gives about 30; requiring more than 5
        // leaves room for a slow machine.
        ticksWhileOpen = ticks;
        box->button(QMessageBox::Ok)->click();
    });
    // Whatever happens above, the box does not stay open.
    QTimer::singleShot(5000, [] {
        // This timer can outlast the test function, so its handler captures no locals. It then
        // closes whatever modal window it finds, if there is one.
        if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
    });
    // A file name may look like markup; the box shows it as the characters it is.
    const QString message =
        QStringLiteral("File \"<h1 style='color:green'>ROM OK</h1>\": No such file or directory");
    ShowErrorBox(message);

    QCOMPARE(icon, QMessageBox::Critical);
    QCOMPARE(buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QCOMPARE(text, message);
    QCOMPARE(format, Qt::PlainText);
    QVERIFY(ticksWhileOpen > 5);
}

BENCH_TEST_MAIN(TestWindow)
#include "tst_window.moc"
