// The bench: one window over the (32,21) BCH encoder, its reference decoder and the
// matrix-driven decoder under test. Settings are read from "quorvel.ini" beside the executable.
#include <QCoreApplication>

#include "bench_application.h"
#include "bench_state.h"
#include "tform1.h"

int main(int argc, char** argv) {
    BenchApplication app(argc, argv);
    BenchState state;
    TForm1 form(state, QCoreApplication::applicationDirPath());
    form.show();
    return app.exec();
}
