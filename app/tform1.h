// TForm1, the bench's one window.
//
// It shows a block at four stages (input, input with check bits, received, decoded), each as a
// binary field with a hexadecimal twin, and carries the encode button and the buttons of the
// two decoders. The fixed pixel layout, texts, field indexes ("HelpContext") and tab order live
// in tform1.ui; this class is the glue between the widgets and the two libraries:
//
//   CodeBtnClick       EncodeAction            (bench_actions.h)
//   OkAlgorBtnClick    ReferenceDecodeAction   (bench_actions.h)
//   TestAlgorBtnClick  TestDecodeAction        (bench_actions.h)
//   FormShow           StartupSequence: LoadSettings, LoadParityMatrix, saved texts captured
//   TimerTimer         RomBuildTask: BuildDecoderRom with the gauge, WriteRomListing
//
// Field mirroring: every text that lands in a field, typed or written by a handler, runs that
// field's change handler (QLineEdit::textChanged fires synchronously inside setText, and only
// when the text differs), so a pair's updates ping-pong until a text comes back unchanged.
// A binary field's new text gives its hexadecimal twin all eight digits of the new block, except
// in an exchange that the twin itself started (typing in the hexadecimal field), or that a field's
// exit or a refused character started by putting back the last accepted text: those keep the
// twin's length, so that hexadecimal editing works digit by digit.
// A field's exit handler runs when the keyboard focus moves from it to another control of this
// window; switching to another application or opening a popup is not an exit.
//
// Every handler runs its work through RunReported (bench_application.h), which shows a failure
// in the error box; what the window does after a failure is written out in the handler.
#pragma once

#include <QString>
#include <QWidget>
#include <array>
#include <memory>

#include "bench_state.h"
#include "settings.h"

class QLineEdit;
class QShowEvent;
class QTimer;

namespace Ui {
class TForm1;
}

class TForm1 : public QWidget {
    Q_OBJECT

public:
    // settingsDir is where "quorvel.ini" is read from: the executable's directory in the bench,
    // a temporary one in tests. The timer of the ROM build is armed here, with 100 ms.
    TForm1(BenchState& state, const QString& settingsDir, QWidget* parent = nullptr);
    ~TForm1() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormShow();
    void StartupSequence();
    void TimerTimer();
    void RomBuildTask();

    void CodeBtnClick();
    void OkAlgorBtnClick();
    void TestAlgorBtnClick();

    void EInputChange(QLineEdit* field);
    void EInputExit(QLineEdit* field);
    void EHexInputChange(QLineEdit* field);
    void EHexInputExit(QLineEdit* field);

    void ApplyFonts();
    void ConnectHandlers();
    void FocusChanged(QWidget* old, QWidget* now);
    void SetFieldText(QLineEdit* field, const QString& text);
    void CaptureSavedTexts();
    void ShowBuildProgress(int percent);
    void WriteListing();
    void SetBinaryKeepingTwinLength(int i, const QString& text);

    std::unique_ptr<Ui::TForm1> ui;
    QTimer* Timer = nullptr;
    BenchState& state_;
    QString settingsDir_;
    std::array<QLineEdit*, kFieldPairs> binFields_{};  // by field index
    std::array<QLineEdit*, kFieldPairs> hexFields_{};
    // Per pair: a rewrite of the binary field is under way that keeps the twin's length.
    std::array<bool, kFieldPairs> keepTwinLength_{};
    BenchSettings settings_;  // as read at start-up, for the messages about empty names
    bool shownOnce_ = false;
};
