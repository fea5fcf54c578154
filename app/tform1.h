// TForm1, the bench's one window.
//
// It shows a block at four stages (input, input with check bits, received, decoded), each as a
// binary field with a hexadecimal twin, and carries the encode button and the buttons of the
// two decoders. The fixed pixel layout, texts, field indexes ("HelpContext") and tab order live
// in tform1.ui; this class is the glue between the widgets and the two libraries:
//
//   CodeBtnClick       EncodeAction            (blockcode)
//   OkAlgorBtnClick    ReferenceDecodeAction   (blockcode)
//   TestAlgorBtnClick  TestDecodeAction        (matrixdecoder)
//   FormShow           StartupSequence: LoadSettings, LoadParityMatrix, saved texts captured
//   TimerTimer         RomBuildTask: BuildDecoderRom with the gauge, WriteRomListing
//
// Field mirroring: every text that lands in a field, typed or written by a handler, runs that
// field's change handler (QLineEdit::textChanged fires synchronously inside setText, and only
// when the text differs), so a pair's updates ping-pong until a text comes back unchanged.
// A field's exit handler runs when the keyboard focus moves from it to another control of this
// window; switching to another application or opening a popup is not an exit.
//
// Exceptions from the handlers are left to BenchApplication::notify, which shows them.
#pragma once

#include <QString>
#include <QWidget>
#include <array>
#include <memory>

#include "bench_state.h"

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

    std::unique_ptr<Ui::TForm1> ui;
    QTimer* Timer = nullptr;
    BenchState& state_;
    QString settingsDir_;
    std::array<QLineEdit*, kFieldPairs> binFields_{};  // by field index
    std::array<QLineEdit*, kFieldPairs> hexFields_{};
    bool shownOnce_ = false;
};
