// A monkey on the real window: a long, seeded stream of random user actions (typing any
// characters, control keys and shortcuts, selections, pastes, input-method commits, text
// dropped from elsewhere, clicks on fields, labels, buttons and the check box, focus moves,
// switches to another application and back) with the window's invariants checked after every
// single action:
//   - a binary field holds only "0" and "1", a hexadecimal field only hexadecimal digits;
//   - a field that does not have the focus holds at most 32 (binary) or 8 (hexadecimal)
//     characters, because leaving a field cuts it back to its last accepted text;
//   - a pair whose fields both lack the focus shows one block: the hexadecimal digits are those
//     of the binary text;
//   - no handler failed (the error box was never called) and no exception left an event.
// A break is shrunk to the shortest sequence of actions that still shows it, and that sequence
// is printed so it can be kept as a named case in regressions().
#include <QClipboard>
#include <QElapsedTimer>
#include <QInputMethodEvent>
#include <QMimeData>
#include <QtTest>
#include <algorithm>
#include <cstdint>
#include <exception>
#include <optional>
#include <random>
#include <vector>

#include "bench_test_support.h"
#include "blockcode/bit_strings.h"

namespace {

constexpr std::uint32_t kMonkeySeed = 20240607;
constexpr int kMonkeyEvents = 20000;

// ---- Actions --------------------------------------------------------------------------------

// One user action. Actions never refer to the window's state, so a recorded list replays the
// same way on a fresh window.
struct Action {
    enum Kind {
        Key,          // a key press and release, sent to the focused widget
        Paste,        // text put on the clipboard, then the paste shortcut
        InputMethod,  // an input method's commit (and preedit) string
        Click,        // a mouse click on a named widget
        Drop,         // text dragged in from elsewhere and dropped on a named widget
        Switch,       // to another application (widget "elsewhere") or back to the window
    };
    Kind kind = Key;
    int key = 0;  // Key: the Qt key code
    Qt::KeyboardModifiers modifiers;
    QString text;     // Key: the key's text; Paste, InputMethod, Drop: what is inserted
    QString preedit;  // InputMethod
    QString widget;   // Click, Drop: object name, empty for the window itself; Switch: see above
    QPointF at;       // Click, Drop: position as fractions of the widget's size
    Qt::MouseButton button = Qt::LeftButton;
    bool doubleClick = false;
};

Action KeyAction(int key, Qt::KeyboardModifiers modifiers = {}, const QString& text = {}) {
    Action a;
    a.kind = Action::Key;
    a.key = key;
    a.modifiers = modifiers;
    a.text = text;
    return a;
}

// The key of a typed character: letters and digits their own key codes, as a keyboard sends
// them; a character outside the basic plane has none.
Action TypeAction(QChar high, QChar low = {}) {
    const QString text = low.isNull() ? QString(high) : QString(high) + low;
    int key = Qt::Key_unknown;
    if (low.isNull()) key = high.toUpper().unicode();
    if (high == u'\t') key = Qt::Key_Tab;
    return KeyAction(key, {}, text);
}

Action TypeAction(const QString& character) {
    return character.size() == 2 ? TypeAction(character[0], character[1])
                                 : TypeAction(character[0]);
}

Action PasteAction(const QString& text) {
    Action a;
    a.kind = Action::Paste;
    a.text = text;
    return a;
}

Action InputMethodAction(const QString& commit, const QString& preedit = {}) {
    Action a;
    a.kind = Action::InputMethod;
    a.text = commit;
    a.preedit = preedit;
    return a;
}

Action ClickAction(const QString& widget, QPointF at = {0.5, 0.5}, Qt::KeyboardModifiers mods = {},
                   Qt::MouseButton button = Qt::LeftButton, bool doubleClick = false) {
    Action a;
    a.kind = Action::Click;
    a.widget = widget;
    a.at = at;
    a.modifiers = mods;
    a.button = button;
    a.doubleClick = doubleClick;
    return a;
}

Action DropAction(const QString& widget, QPointF at, const QString& text) {
    Action a;
    a.kind = Action::Drop;
    a.widget = widget;
    a.at = at;
    a.text = text;
    return a;
}

Action SwitchAction(bool away) {
    Action a;
    a.kind = Action::Switch;
    if (away) a.widget = QStringLiteral("elsewhere");
    return a;
}

QString Quoted(const QString& text) {
    QString shown;
    for (QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || c == u'"' || c == u'\\')
            shown += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else
            shown += c;
    }
    if (shown.size() > 80)
        shown = shown.left(60) + QStringLiteral("...(%1 characters)").arg(text.size());
    return u'"' + shown + u'"';
}

QString Describe(const Action& a) {
    QString mods;
    if (a.modifiers & Qt::ShiftModifier) mods += QStringLiteral("Shift+");
    if (a.modifiers & Qt::ControlModifier) mods += QStringLiteral("Ctrl+");
    if (a.modifiers & Qt::AltModifier) mods += QStringLiteral("Alt+");
    switch (a.kind) {
        case Action::Key:
            return QStringLiteral("key %1%2 %3")
                .arg(mods, QKeySequence(a.key).toString(), Quoted(a.text));
        case Action::Paste:
            return QStringLiteral("paste %1").arg(Quoted(a.text));
        case Action::InputMethod:
            return QStringLiteral("input method commit %1 preedit %2")
                .arg(Quoted(a.text), Quoted(a.preedit));
        case Action::Click:
            return QStringLiteral("%1%2click %3 at (%4, %5) button %6")
                .arg(mods, a.doubleClick ? QStringLiteral("double ") : QString(),
                     a.widget.isEmpty() ? QStringLiteral("the window") : a.widget)
                .arg(a.at.x(), 0, 'f', 2)
                .arg(a.at.y(), 0, 'f', 2)
                .arg(static_cast<int>(a.button));
        case Action::Switch:
            return a.widget.isEmpty() ? QStringLiteral("switch back to the window")
                                      : QStringLiteral("switch to another application");
        case Action::Drop:
            return QStringLiteral("drop %1 on %2 at (%3, %4)")
                .arg(Quoted(a.text), a.widget.isEmpty() ? QStringLiteral("the window") : a.widget)
                .arg(a.at.x(), 0, 'f', 2)
                .arg(a.at.y(), 0, 'f', 2);
    }
    return {};
}

// ---- Random actions -------------------------------------------------------------------------

// std::mt19937's output is fixed by the standard (its distributions are not), so the stream
// is the same on every platform.
class Monkey {
public:
    explicit Monkey(std::uint32_t seed) : gen_(seed) {}

    Action Next() {
        const unsigned r = Below(100);
        if (r < 45) return TypeAction(Character());
        if (r < 67) return ControlKey();
        if (r < 73) return PasteAction(PasteText());
        if (r < 76) {
            const QString commit = Text(Below(4));
            return InputMethodAction(commit, OneIn(3) ? Text(2) : QString());
        }
        if (r < 78) {
            Action a = Click();
            return DropAction(a.widget, a.at, PasteText());
        }
        if (r < 79) return SwitchAction(OneIn(2));  // away or back; nothing if already there
        return Click();
    }

private:
    unsigned Below(unsigned n) { return gen_() % n; }
    bool OneIn(unsigned n) { return Below(n) == 0; }
    template <typename T, std::size_t N>
    const T& PickFrom(const T (&items)[N]) {
        return items[Below(N)];
    }
    QChar PickChar(const QString& pool) { return pool[Below(static_cast<unsigned>(pool.size()))]; }

    // One typed character; digits of both kinds of field are the most frequent, so that edits
    // are often accepted and the fields wander far from their initial texts.
    QString Character() {
        static const QString binary = QStringLiteral("01");
        static const QString hex = QStringLiteral("0123456789abcdefABCDEF");
        static const QString letters = QStringLiteral("ghijklmnopqrstuvwxyzGHIJKLMNOPQRSTUVWXYZ");
        static const QString cyrillic =
            QStringLiteral("абвгдеёжзийклмнопрстуфхцчшщъыьэюяАБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ");
        static const QString punctuation = QStringLiteral(" !\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~\t");
        // Digits of other scripts (Arabic-Indic, full-width, superscript) that a check by
        // "is a digit" or by digit value would let through, a combining accent and a space
        // that is not a space.
        static const QString lookalikes =
            QStringLiteral("\u0660\u0661\u06F0\u06F1\uFF10\uFF11\u00B9\u2070\u0301\u00A0\u200B");
        const unsigned r = Below(100);
        if (r < 35) return PickChar(binary);
        if (r < 60) return PickChar(hex);
        if (r < 70) return PickChar(letters);
        if (r < 80) return PickChar(cyrillic);
        if (r < 92) return PickChar(punctuation);
        if (r < 97) return PickChar(lookalikes);
        return QStringLiteral("\U0001F600");  // outside the basic plane: two UTF-16 units
    }

    QString Text(unsigned length) {
        QString text;
        while (static_cast<unsigned>(text.size()) < length) text += Character();
        return text;
    }

    QString FromPool(const QString& pool, unsigned length) {
        QString text;
        text.reserve(length);
        for (unsigned i = 0; i < length; ++i) text += PickChar(pool);
        return text;
    }

    // Long texts of one kind of digit, texts around the fields' lengths, texts with one wrong
    // character somewhere, and now and then one past a line edit's length limit.
    QString PasteText() {
        unsigned length = 0;
        const unsigned r = Below(100);
        if (r < 45)
            length = Below(41);
        else if (r < 75)
            length = 28 + Below(10);
        else if (r < 97)
            length = 40 + Below(2000);
        else
            length = 32000 + Below(2000);
        const unsigned kind = Below(100);
        QString text;
        if (kind < 45)
            text = FromPool(QStringLiteral("01"), length);
        else if (kind < 75)
            text = FromPool(QStringLiteral("0123456789abcdefABCDEF"), length);
        else
            text = kind < 90 ? FromPool(QStringLiteral("01"), length) : Text(length % 64);
        if (kind >= 75 && kind < 90 && !text.isEmpty())
            text[Below(static_cast<unsigned>(text.size()))] = Character()[0];
        if (OneIn(20)) text += u'\n';
        return text;
    }

    Qt::KeyboardModifiers Modifiers() {
        Qt::KeyboardModifiers mods;
        if (OneIn(3)) mods |= Qt::ShiftModifier;
        if (OneIn(6)) mods |= Qt::ControlModifier;
        return mods;
    }

    Action ControlKey() {
        static const int moving[] = {
            Qt::Key_Backspace, Qt::Key_Delete, Qt::Key_Home,   Qt::Key_End,    Qt::Key_Left,
            Qt::Key_Right,     Qt::Key_Up,     Qt::Key_Down,   Qt::Key_PageUp, Qt::Key_PageDown,
            Qt::Key_Return,    Qt::Key_Enter,  Qt::Key_Escape, Qt::Key_Insert, Qt::Key_Space,
        };
        struct Shortcut {
            int key;
            Qt::KeyboardModifiers mods;
        };
        static const Shortcut shortcuts[] = {
            {Qt::Key_A, Qt::ControlModifier},
            {Qt::Key_C, Qt::ControlModifier},
            {Qt::Key_X, Qt::ControlModifier},
            {Qt::Key_V, Qt::ControlModifier},
            {Qt::Key_Z, Qt::ControlModifier},
            {Qt::Key_Y, Qt::ControlModifier},
            {Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier},
            {Qt::Key_Insert, Qt::ShiftModifier},
            {Qt::Key_Delete, Qt::ShiftModifier},
            {Qt::Key_Insert, Qt::ControlModifier},
            {Qt::Key_Backspace, Qt::ControlModifier},
            {Qt::Key_Delete, Qt::ControlModifier},
            {Qt::Key_K, Qt::ControlModifier},
            {Qt::Key_U, Qt::ControlModifier},
            {Qt::Key_E, Qt::ControlModifier},
        };
        const unsigned r = Below(100);
        if (r < 12) return KeyAction(Qt::Key_Tab);
        if (r < 20) return KeyAction(Qt::Key_Backtab, Qt::ShiftModifier);
        if (r < 35) {
            const Shortcut& s = PickFrom(shortcuts);
            return KeyAction(s.key, s.mods);
        }
        const int key = PickFrom(moving);
        return KeyAction(key, Modifiers(), key == Qt::Key_Space ? QStringLiteral(" ") : QString());
    }

    Action Click() {
        static const char* const fields[] = {
            "EInput",    "EInputBCH",    "EErrInput",    "EOutput",    "ENumErr",
            "EHexInput", "EHexInputBCH", "EHexErrInput", "EHexOutput",
        };
        static const char* const others[] = {
            "CodeBtn",       "OkAlgorBtn", "TestAlgorBtn", "MakeErr",
            "InputLbl",      "OutputLbl",  "NumErrLbl",    "DecodeLbl",
            "HexSuffix1Lbl", "Ruler20Lbl", "Bevel6",       "",  // the window's own background
        };
        // Each draw in a statement of its own: the order in which a call's arguments are
        // evaluated is not fixed, and the stream must not depend on the compiler.
        const double x = Below(101) / 100.0;
        const QPointF at(x, Below(101) / 100.0);
        const unsigned r = Below(100);
        if (r < 55) {
            const QString field = QString::fromLatin1(PickFrom(fields));
            const Qt::MouseButton button = OneIn(20) ? Qt::MiddleButton : Qt::LeftButton;
            const Qt::KeyboardModifiers mods = OneIn(4) ? Qt::ShiftModifier : Qt::NoModifier;
            return ClickAction(field, at, mods, button, OneIn(8));
        }
        return ClickAction(QString::fromLatin1(PickFrom(others)), at);
    }

    std::mt19937 gen_;
};

// ---- Playing actions on a window ------------------------------------------------------------

const char* const kBinFields[kFieldPairs] = {"EInput", "EInputBCH", "EErrInput", "EOutput"};
const char* const kHexFields[kFieldPairs] = {"EHexInput", "EHexInputBCH", "EHexErrInput",
                                             "EHexOutput"};

bool IsBinary(const QString& t) {
    return std::all_of(t.begin(), t.end(), [](QChar c) { return c == u'0' || c == u'1'; });
}

bool IsHex(const QString& t) {
    return std::all_of(t.begin(), t.end(), [](QChar c) {
        return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
    });
}

// A bench started through its real start-up: settings file, reference matrix, the ROM built on
// the window's timer. `quick` arms that timer for the next turn of the event loop instead of
// 100 ms, for the many replays of a shrink. Beside it stands another application's window for
// the monkey to switch to.
class MonkeyBench {
public:
    explicit MonkeyBench(bool quick) {
        if (quick) bench.Timer()->start(0);
        started = bench.Start();
        elsewhere.setObjectName(QStringLiteral("AnotherApplication"));
        elsewhere.setFocus();  // has the focus whenever its window is active
    }

    QWidget* Widget(const QString& name) const {
        return name.isEmpty() ? bench.form.get() : bench.Find(qPrintable(name));
    }

    // Keys go where the keyboard focus is, or to the active window if nothing in it has it.
    QWidget* KeyTarget() const {
        if (QWidget* focus = QApplication::focusWidget()) return focus;
        if (QWidget* active = QApplication::activeWindow()) return active;
        return bench.form.get();
    }

    // A click or a drop on an inactive window activates it first, as the window system does.
    void Activate(QWidget* window) {
        if (window->isActiveWindow()) return;
        window->show();
        window->activateWindow();
        if (!QTest::qWaitForWindowActive(window))
            qWarning("%s did not become active", qPrintable(window->objectName()));
    }

    Bench bench;
    ErrorBoxRecorder errors;  // after bench: restored before the window goes
    QLineEdit elsewhere;
    bool started = false;
};

QPoint PointIn(const QWidget* w, QPointF at) {
    return {qMin(static_cast<int>(at.x() * w->width()), w->width() - 1),
            qMin(static_cast<int>(at.y() * w->height()), w->height() - 1)};
}

void Play(MonkeyBench& mb, const Action& a) {
    switch (a.kind) {
        case Action::Key:
            QTest::sendKeyEvent(QTest::Click, mb.KeyTarget(), static_cast<Qt::Key>(a.key), a.text,
                                a.modifiers);
            break;
        case Action::Paste:
            QGuiApplication::clipboard()->setText(a.text);
            QTest::keyClick(mb.KeyTarget(), Qt::Key_V, Qt::ControlModifier);
            break;
        case Action::InputMethod: {
            QInputMethodEvent event(a.preedit, {});
            event.setCommitString(a.text);
            QCoreApplication::sendEvent(mb.KeyTarget(), &event);
            break;
        }
        case Action::Click: {
            QWidget* w = mb.Widget(a.widget);
            mb.Activate(mb.bench.form.get());
            if (a.doubleClick)
                QTest::mouseDClick(w, a.button, a.modifiers, PointIn(w, a.at));
            else
                QTest::mouseClick(w, a.button, a.modifiers, PointIn(w, a.at));
            break;
        }
        case Action::Drop: {
            // As the window system delivers a drop: to the widget under the pointer or the
            // nearest parent that accepts drops, after the drag has entered there.
            QWidget* w = mb.Widget(a.widget);
            while (w != nullptr && !w->acceptDrops())
                w = w->isWindow() ? nullptr : w->parentWidget();
            if (w == nullptr) break;
            mb.Activate(mb.bench.form.get());
            QMimeData mime;
            mime.setText(a.text);
            const QPoint pos = PointIn(w, a.at);
            const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction;
            QDragEnterEvent enter(pos, actions, &mime, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(w, &enter);
            if (!enter.isAccepted()) break;
            QDropEvent drop(QPointF(pos), actions, &mime, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(w, &drop);
            break;
        }
        case Action::Switch:
            if (a.widget.isEmpty())
                mb.Activate(mb.bench.form.get());
            else
                mb.Activate(&mb.elsewhere);
            break;
    }
    // Delivers what the action posted (repaints, deferred updates) without waiting for time.
    QCoreApplication::processEvents();
}

// The first broken invariant, or an empty text. A field counts as left once the window's focus
// has moved to another of its controls; while another application is active the window keeps
// its focus widget, and the field is not left.
QString Violation(MonkeyBench& mb) {
    if (!mb.errors.messages.isEmpty())
        return QStringLiteral("the error box was called: ") + mb.errors.messages.first();
    const QWidget* focus = mb.bench.form->focusWidget();
    for (int i = 0; i < kFieldPairs; ++i) {
        const QLineEdit* binField = mb.bench.Field(kBinFields[i]);
        const QLineEdit* hexField = mb.bench.Field(kHexFields[i]);
        const QString bin = binField->text();
        const QString hex = hexField->text();
        const auto broken = [](const char* field, const char* what, const QString& text) {
            return QStringLiteral("%1 %2: %3")
                .arg(QLatin1String(field), QLatin1String(what), Quoted(text));
        };
        if (!IsBinary(bin))
            return broken(kBinFields[i], "holds a character other than 0 and 1", bin);
        if (!IsHex(hex)) return broken(kHexFields[i], "holds a non-hexadecimal character", hex);
        if (binField != focus && bin.size() > blockcode::kPositions)
            return broken(kBinFields[i], "holds more than 32 characters without the focus", bin);
        if (hexField != focus && hex.size() > blockcode::kHexDigits)
            return broken(kHexFields[i], "holds more than 8 characters without the focus", hex);
        if (binField != focus && hexField != focus) {
            const QString digits =
                QString::fromStdString(blockcode::HexFromBinaryText(bin.toStdString()));
            if (hex.toUpper() != digits.left(hex.size()))
                return broken(kHexFields[i], "does not show the block of its twin", hex) +
                       QStringLiteral(" beside ") + Quoted(bin);
        }
    }
    return {};
}

struct Break {
    int index = -1;  // of the action after which an invariant was found broken
    QString what;
};

// Plays one action and checks the invariants after it.
std::optional<Break> Step(MonkeyBench& mb, int index, const Action& a) {
    try {
        Play(mb, a);
    } catch (const std::exception& e) {
        return Break{index,
                     QStringLiteral("an exception escaped: ") + QString::fromLocal8Bit(e.what())};
    } catch (...) {
        return Break{index, QStringLiteral("an exception escaped")};
    }
    if (QString what = Violation(mb); !what.isEmpty()) return Break{index, what};
    return std::nullopt;
}

// Plays the actions on a fresh window; stops at the first broken invariant.
std::optional<Break> Replay(const std::vector<Action>& actions, bool quick = true) {
    MonkeyBench mb(quick);
    if (!mb.started) return Break{-1, QStringLiteral("the window did not start")};
    for (std::size_t i = 0; i < actions.size(); ++i) {
        if (std::optional<Break> b = Step(mb, static_cast<int>(i), actions[i])) return b;
    }
    return std::nullopt;
}

// The kind of break, without the texts that differ between a sequence and its shrunk form.
QString KindOf(const QString& what) {
    const qsizetype colon = what.indexOf(u':');
    return colon < 0 ? what : what.left(colon);
}

// Delta debugging: drops ever smaller chunks of actions while the same kind of break still
// shows, then halves pasted, dropped and committed texts while it does.
std::vector<Action> Shrink(std::vector<Action> actions, const QString& kind) {
    const auto stillBreaks = [&kind](std::vector<Action>& candidate) {
        const std::optional<Break> b = Replay(candidate);
        if (!b || b->index < 0 || KindOf(b->what) != kind) return false;
        candidate.resize(static_cast<std::size_t>(b->index) + 1);
        return true;
    };
    std::size_t chunk = std::max<std::size_t>(1, actions.size() / 2);
    for (;;) {
        bool dropped = false;
        for (std::size_t from = 0; from < actions.size();) {
            std::vector<Action> candidate = actions;
            const auto first = candidate.begin() + static_cast<std::ptrdiff_t>(from);
            candidate.erase(
                first, first + static_cast<std::ptrdiff_t>(std::min(chunk, actions.size() - from)));
            if (!candidate.empty() && stillBreaks(candidate)) {
                actions = std::move(candidate);
                dropped = true;
            } else {
                from += chunk;
            }
        }
        if (dropped) continue;
        if (chunk == 1) break;
        chunk /= 2;
    }
    for (std::size_t i = 0; i < actions.size(); ++i) {
        while (actions[i].text.size() > 1) {
            const QString text = actions[i].text;
            std::vector<Action> candidate = actions;
            candidate[i].text = text.left(text.size() / 2);
            if (!stillBreaks(candidate)) {
                candidate = actions;
                candidate[i].text = text.mid(text.size() / 2);
                if (!stillBreaks(candidate)) break;
            }
            actions = std::move(candidate);
        }
    }
    return actions;
}

QString Listing(const std::vector<Action>& actions) {
    QString text;
    for (std::size_t i = 0; i < actions.size(); ++i)
        text += QStringLiteral("\n  %1. %2").arg(i + 1).arg(Describe(actions[i]));
    return text;
}

}  // namespace

Q_DECLARE_METATYPE(std::vector<Action>)

class TestMonkey : public QObject {
    Q_OBJECT

private slots:
    void clipboardWorksOffscreen();
    void regressions_data();
    void regressions();
    void randomActionsKeepTheInvariants();
};

// The monkey pastes through the real clipboard and its shortcut; this shows that path works
// on the offscreen platform.
void TestMonkey::clipboardWorksOffscreen() {
    MonkeyBench mb(true);
    QVERIFY(mb.started);
    QLineEdit* input = mb.bench.Field("EInput");
    Play(mb, ClickAction(QStringLiteral("EInput"), {0.0, 0.5}));
    QVERIFY(input->hasFocus());
    Play(mb, KeyAction(Qt::Key_Home));
    Play(mb, PasteAction(QStringLiteral("0110")));
    QCOMPARE(input->text(), QStringLiteral("01101") + QString(27, u'0'));
    QCOMPARE(mb.bench.Field("EHexInput")->text(), QStringLiteral("68000000"));
}

void TestMonkey::regressions_data() {
    QTest::addColumn<std::vector<Action>>("actions");
    // Shrunk sequences the monkey once broke an invariant with.
    //
    // A drop put its text into a field that did not have the focus, so the field never got an
    // exit to cut it back: a ninth hexadecimal digit, or a 35th binary one, stayed for good.
    QTest::newRow("drop onto a hexadecimal field without the focus") << std::vector<Action>{
        DropAction(QStringLiteral("EHexErrInput"), {0.80, 0.43}, QStringLiteral("0"))};
    QTest::newRow("drop onto a binary field without the focus") << std::vector<Action>{
        DropAction(QStringLiteral("EInput"), {1.0, 0.5}, QStringLiteral("101"))};
}

void TestMonkey::regressions() {
    QFETCH(std::vector<Action>, actions);
    const std::optional<Break> b = Replay(actions, false);
    QVERIFY2(!b, b ? qPrintable(QStringLiteral("after action %1: %2%3")
                                    .arg(b->index + 1)
                                    .arg(b->what, Listing(actions)))
                   : "");
}

void TestMonkey::randomActionsKeepTheInvariants() {
    Monkey monkey(kMonkeySeed);
    std::vector<Action> played;
    played.reserve(kMonkeyEvents);
    std::optional<Break> found;
    QElapsedTimer clock;
    clock.start();
    {
        MonkeyBench mb(false);
        QVERIFY(mb.started);
        QVERIFY2(mb.errors.messages.isEmpty(), qPrintable(mb.errors.messages.join(u'\n')));
        QVERIFY(mb.bench.state.matrixLoaded);
        while (static_cast<int>(played.size()) < kMonkeyEvents && !found) {
            played.push_back(monkey.Next());
            found = Step(mb, static_cast<int>(played.size()) - 1, played.back());
        }
    }
    qInfo("%d actions in %lld ms", static_cast<int>(played.size()),
          static_cast<long long>(clock.elapsed()));
    if (!found) return;

    const std::vector<Action> shortest = Shrink(played, KindOf(found->what));
    const std::optional<Break> again = Replay(shortest, false);
    QFAIL(qPrintable(QStringLiteral("after action %1 of seed %2: %3\nshortest sequence (%4):%5")
                         .arg(found->index + 1)
                         .arg(kMonkeySeed)
                         .arg(found->what, again ? again->what : QStringLiteral("does not replay"),
                              Listing(shortest))));
}

BENCH_TEST_MAIN(TestMonkey)
#include "tst_monkey.moc"
