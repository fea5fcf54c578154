#include "tform1.h"

#include <QApplication>
#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QLineEdit>
#include <QShowEvent>
#include <QTime>
#include <QTimer>
#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>

#include "bench_actions.h"
#include "bench_application.h"
#include "blockcode/bit_strings.h"
#include "files/io_error.h"
#include "matrixdecoder/decoder_rom.h"
#include "matrixdecoder/parity_matrix.h"
#include "matrixdecoder/rom_listing.h"
#include "ui_tform1.h"

namespace {

constexpr int kTimerIntervalMs = 100;
constexpr qsizetype kBinDigits = blockcode::kPositions;
constexpr qsizetype kHexDigits = blockcode::kHexDigits;

// The position ruler and the marker lines above the binary fields are placed for digits
// 12.5 px apart, starting 3 px inside the field: position 32 (the first digit) lies under the
// marker at x = 169, position 1 (the 32nd) under the one at x = 556, and the 3-px marker at
// x = 425 parts the 21 data bits from the 11 check bits. The binary fields' font is spaced to
// this pitch; 32 digits then take 400 px of the 407 inside a field.
constexpr qreal kRulerPitch = 12.5;
constexpr int kBinFieldPixels = 20;
// Eight hexadecimal digits must fit the 82 px inside an 88-px field.
constexpr int kHexFieldPixels = 16;

QFont FixedFont(int pixelSize) {
    // DejaVu Sans Mono comes with Debian's default font set; any other fixed-pitch family will
    // do in its place.
    QFont font(QStringLiteral("DejaVu Sans Mono"));
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    if (!QFontInfo(font).fixedPitch()) font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(pixelSize);
    font.setWeight(QFont::Normal);  // not the bold of the window font
    return font;
}

QFont SansFont(int pixelSize, bool bold = false) {
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

bool IsBinaryText(const QString& text) {
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c == u'0' || c == u'1'; });
}

bool IsHexText(const QString& text) {
    return std::all_of(text.begin(), text.end(), [](QChar c) {
        return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f');
    });
}

// Field texts that reach the libraries hold only ASCII digits and letters.
std::string Ascii(const QString& text) { return text.toStdString(); }
QString FromAscii(const std::string& text) { return QString::fromStdString(text); }

int FieldIndexOf(const QLineEdit* field) { return field->property("HelpContext").toInt(); }

// The injection's seed: the milliseconds since local midnight, so that two injections in the
// same millisecond hit the same entry.
std::uint32_t MillisecondsSinceMidnight() {
    return static_cast<std::uint32_t>(QTime::currentTime().msecsSinceStartOfDay());
}

// An empty name from the settings file is refused before any file is touched, with the reason
// the settings reader found for it.
void RequireName(const BenchSettings& settings, SettingsEntry entry) {
    if (FileNameOf(settings, entry).empty()) {
        throw files::IoError("", NoFileNameMessage(settings, entry));
    }
}

}  // namespace

TForm1::TForm1(BenchState& state, const QString& settingsDir, QWidget* parent)
    : QWidget(parent),
      ui(std::make_unique<Ui::TForm1>()),
      state_(state),
      settingsDir_(settingsDir) {
    ui->setupUi(this);
    // The .ui holds the client size; with a usual title bar and border the outer size is
    // 717 x 410. A top-level's position is not taken from the .ui.
    move(85, 87);

    binFields_ = {ui->EInput, ui->EInputBCH, ui->EErrInput, ui->EOutput};
    hexFields_ = {ui->EHexInput, ui->EHexInputBCH, ui->EHexErrInput, ui->EHexOutput};
    ui->CalcBCHLbl->setBackgroundRole(QPalette::Button);
    ApplyFonts();
    // Text reaches a field by typing, pasting or a handler's rewrite, all while the field has
    // the focus or through the handlers. A dropped text would land in a field without giving it
    // the focus, and no exit would ever cut it back to its last accepted text.
    for (QLineEdit* field : binFields_) field->setAcceptDrops(false);
    for (QLineEdit* field : hexFields_) field->setAcceptDrops(false);
    ConnectHandlers();
    ui->TestAlgorBtn->setFocus();

    Timer = new QTimer(this);
    Timer->setObjectName(QStringLiteral("Timer"));
    Timer->setInterval(kTimerIntervalMs);
    connect(Timer, &QTimer::timeout, this, &TForm1::TimerTimer);
    Timer->start();
}

TForm1::~TForm1() {
    // ~QWidget closes the window, which moves the focus and emits focusChanged after this
    // object's own part is gone; the exit handlers must not hear it.
    disconnect(qApp, &QApplication::focusChanged, this, nullptr);
}

void TForm1::ApplyFonts() {
    // The window font: buttons and the caption before the decoder buttons.
    setFont(SansFont(15, true));

    const QFont small = SansFont(12);
    for (QWidget* w : std::initializer_list<QWidget*>{ui->InputLbl, ui->InputBCHLbl,
                                                      ui->ErrInputLbl, ui->OutputLbl, ui->NumErrLbl,
                                                      ui->MakeErr, ui->CalcBCHLbl}) {
        w->setFont(small);
    }
    const QFont suffix = SansFont(16);
    for (QWidget* w : {ui->HexSuffix1Lbl, ui->HexSuffix2Lbl, ui->HexSuffix3Lbl, ui->HexSuffix4Lbl})
        w->setFont(suffix);
    const QFont ruler = SansFont(10);
    for (QWidget* w : {ui->Ruler32Lbl, ui->Ruler30Lbl, ui->Ruler25Lbl, ui->Ruler20Lbl,
                       ui->Ruler15Lbl, ui->Ruler10Lbl, ui->Ruler5Lbl, ui->Ruler1Lbl})
        w->setFont(ruler);

    QFont bin = FixedFont(kBinFieldPixels);
    bin.setLetterSpacing(QFont::AbsoluteSpacing,
                         kRulerPitch - QFontMetricsF(bin).horizontalAdvance(u'0'));
    for (QLineEdit* field : binFields_) field->setFont(bin);
    const QFont hex = FixedFont(kHexFieldPixels);
    for (QLineEdit* field : hexFields_) field->setFont(hex);
    ui->ENumErr->setFont(hex);
}

void TForm1::ConnectHandlers() {
    for (QLineEdit* field : binFields_)
        connect(field, &QLineEdit::textChanged, this, [this, field] { EInputChange(field); });
    for (QLineEdit* field : hexFields_)
        connect(field, &QLineEdit::textChanged, this, [this, field] { EHexInputChange(field); });
    connect(qApp, &QApplication::focusChanged, this, &TForm1::FocusChanged);

    connect(ui->CodeBtn, &QPushButton::clicked, this, &TForm1::CodeBtnClick);
    connect(ui->OkAlgorBtn, &QPushButton::clicked, this, &TForm1::OkAlgorBtnClick);
    connect(ui->TestAlgorBtn, &QPushButton::clicked, this, &TForm1::TestAlgorBtnClick);
}

// ---- Start-up and the ROM build -------------------------------------------------------------

void TForm1::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The show event arrives before the window is mapped, so the start-up's error box, if any,
    // comes up before the window does.
    if (!shownOnce_) {
        shownOnce_ = true;
        FormShow();
    }
}

void TForm1::FormShow() {
    RunReported([this] { StartupSequence(); });
}

void TForm1::StartupSequence() {
    // LoadSettings never throws: what it could not read is kept as the reason for an empty name.
    settings_ = LoadSettings(std::filesystem::path(QFile::encodeName(settingsDir_).toStdString()));
    state_.RomFileName = settings_.RomFileName;
    state_.MatrixFileName = settings_.MatrixFileName;
    const bool loaded = RunReported([this] {
        RequireName(settings_, SettingsEntry::Matrix);
        matrixdecoder::LoadParityMatrix(state_.MatrixFileName, state_.ParityMatrix);
    });
    // After a failed load the saved texts stay empty: leaving a field then empties it or fills
    // it with zeros (see EInputChange).
    if (!loaded) return;
    state_.matrixLoaded = true;
    CaptureSavedTexts();
}

void TForm1::CaptureSavedTexts() {
    for (int i = 0; i < kFieldPairs; ++i) {
        state_.SavedBinText[i] = binFields_[i]->text().left(kBinDigits);
        state_.SavedHexText[i] = hexFields_[i]->text().left(kHexDigits);
    }
}

void TForm1::TimerTimer() {
    RunReported([this] { RomBuildTask(); });
}

void TForm1::RomBuildTask() {
    Timer->stop();
    ui->Gauge->show();
    ui->CalcBCHLbl->show();
    // The build holds the thread until it ends, so the event loop paints nothing meanwhile:
    // the gauge and its caption are painted here, and the gauge again at each new percentage.
    ui->Gauge->repaint();
    ui->CalcBCHLbl->repaint();
    matrixdecoder::BuildDecoderRom(state_.ParityMatrix, state_.DecoderRom);
    // The build itself takes microseconds; the gauge still walks through the percentage of every
    // syndrome index, 0 to 99, so that each step of the designer's loop shows.
    for (int s = 0; s < matrixdecoder::kSyndromeCount; ++s)
        ShowBuildProgress(matrixdecoder::BuildPercentAfter(s));
    // A matrix that failed to load gives a ROM the decoder under test may still run on, but
    // writing it would replace a good listing with the tables of a broken matrix.
    if (state_.matrixLoaded && !RunReported([this] { WriteListing(); })) {
        return;  // after a failed write the gauge and its caption stay on show beside the box
    }
    ui->Gauge->hide();
    ui->CalcBCHLbl->hide();
}

void TForm1::WriteListing() {
    RequireName(settings_, SettingsEntry::RomListing);
    // Neither file the bench was started from may be overwritten by its output.
    files::OutputOptions output;
    output.mustNotReplace.push_back({settings_.settingsFile.string(), "settings file"});
    output.mustNotReplace.push_back({state_.MatrixFileName, "matrix file"});
    try {
        matrixdecoder::WriteRomListing(state_.RomFileName, state_.DecoderRom, output);
    } catch (const files::IoError& error) {
        // A relative name is taken in the directory the window was started from, which a
        // desktop's menu chooses: the message says which directory that was.
        if (std::filesystem::path(state_.RomFileName).is_absolute()) throw;
        std::error_code failed;
        const std::filesystem::path directory = std::filesystem::current_path(failed);
        throw files::IoError("",
                             std::string(error.what()) +
                                 (failed ? " (in the directory the window was started from, "
                                           "which no longer exists)"
                                         : " (in the directory \"" + directory.string() + "\")"));
    }
}

void TForm1::ShowBuildProgress(int percent) {
    if (percent == ui->Gauge->value()) return;
    ui->Gauge->setValue(percent);
    ui->Gauge->repaint();
}

// ---- Buttons --------------------------------------------------------------------------------

void TForm1::CodeBtnClick() {
    RunReported([this] {
        const EncodeTexts texts = EncodeAction(Ascii(ui->EInput->text()), ui->MakeErr->isChecked(),
                                               MillisecondsSinceMidnight());
        ui->EInputBCH->setText(FromAscii(texts.codeText));
        ui->EErrInput->setText(FromAscii(texts.receivedText));
    });
}

void TForm1::OkAlgorBtnClick() {
    RunReported([this] {
        const DecodeTexts texts = ReferenceDecodeAction(Ascii(ui->EErrInput->text()));
        ui->ENumErr->setText(FromAscii(texts.countText));
        ui->EOutput->setText(FromAscii(texts.outputText));
    });
}

void TForm1::TestAlgorBtnClick() {
    RunReported([this] {
        const TestDecodeTexts texts =
            TestDecodeAction(state_.ParityMatrix, state_.DecoderRom, Ascii(ui->EErrInput->text()));
        blockcode::ScatterElevenBitsMsbFirst(texts.syndrome, state_.SyndromeBits.data());
        ui->ENumErr->setText(FromAscii(texts.countText));
        // A syndrome of 0 leaves the output field showing what it showed before.
        if (texts.outputText) ui->EOutput->setText(FromAscii(*texts.outputText));
    });
}

// ---- Field mirroring ------------------------------------------------------------------------

void TForm1::SetFieldText(QLineEdit* field, const QString& text) {
    // setText puts the cursor at the end. In the field being typed in it goes back to where
    // the typing left it, so that a digit inserted before others shifts them right instead of
    // sending the next keystroke past the 32nd digit. The outermost rewrite of a ping-pong
    // restores last, with the position read before any rewrite moved it.
    if (!field->hasFocus()) {
        field->setText(text);
        return;
    }
    const int cursor = field->cursorPosition();
    field->setText(text);
    field->setCursorPosition(std::min(cursor, static_cast<int>(field->text().size())));
}

void TForm1::EInputChange(QLineEdit* field) {
    RunReported([this, field] {
        const int i = FieldIndexOf(field);
        const QString t = field->text();
        QLineEdit* partner = hexFields_[i];

        if (!IsBinaryText(t)) {
            // The refusal puts back the last accepted text as leaving the field does, so the
            // twin keeps its length: a short twin stays short and an empty one stays empty.
            SetBinaryKeepingTwinLength(i, state_.SavedBinText[i]);
            return;
        }
        state_.SavedBinText[i] = t.left(kBinDigits);
        const QString d = FromAscii(blockcode::HexFromBinaryText(Ascii(t)));
        if (!keepTwinLength_[i]) {
            // Typed here or written by a button: the twin shows the whole new block.
            SetFieldText(partner, d);
            return;
        }
        // In the twin's own exchange the twin keeps its length: only the digits it has are
        // replaced, at most the first eight, so a short or over-long hexadecimal text is not
        // padded or cut here.
        QString h = partner->text();
        const qsizetype n = std::min<qsizetype>(kHexDigits, h.size());
        for (qsizetype j = 0; j < n; ++j) h[j] = d[j];
        SetFieldText(partner, h);
    });
}

void TForm1::SetBinaryKeepingTwinLength(int i, const QString& text) {
    const bool outer = std::exchange(keepTwinLength_[i], true);
    SetFieldText(binFields_[i], text);
    keepTwinLength_[i] = outer;
}

void TForm1::EInputExit(QLineEdit* field) {
    RunReported([this, field] {
        const int i = FieldIndexOf(field);
        SetBinaryKeepingTwinLength(i, state_.SavedBinText[i]);
    });
}

void TForm1::EHexInputChange(QLineEdit* field) {
    RunReported([this, field] {
        const int i = FieldIndexOf(field);
        const QString t = field->text();
        if (t.isEmpty()) return;  // an emptied hexadecimal field changes nothing else

        if (!IsHexText(t)) {
            SetFieldText(field, state_.SavedHexText[i]);
            return;
        }
        state_.SavedHexText[i] = t.left(kHexDigits);
        // Four binary digits for every hexadecimal one, of which the first 32 are kept: nine
        // digits or more still give 32, seven give 28.
        const QString b = FromAscii(blockcode::BinaryFromHexText(Ascii(t)));
        SetBinaryKeepingTwinLength(i, b.left(kBinDigits));
    });
}

void TForm1::EHexInputExit(QLineEdit* field) {
    RunReported([this, field] { SetFieldText(field, state_.SavedHexText[FieldIndexOf(field)]); });
}

void TForm1::FocusChanged(QWidget* old, QWidget* now) {
    // Only a move to another control of this window is an exit. When the window is deactivated
    // (another application, the error box) or a popup opens, the focus goes to a widget of
    // another window or to none, and the field keeps its text until it is really left. The exit
    // handlers report their own failures.
    if (old == nullptr || now == nullptr || now->window() != this) return;
    const auto isOld = [old](const QLineEdit* field) { return field == old; };
    if (std::any_of(binFields_.begin(), binFields_.end(), isOld))
        EInputExit(static_cast<QLineEdit*>(old));
    else if (std::any_of(hexFields_.begin(), hexFields_.end(), isOld))
        EHexInputExit(static_cast<QLineEdit*>(old));
}
