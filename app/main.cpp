#include "data/ElevationState.h"
#include "window/Application.h"
#include "window/Unit1.h"

namespace {

// The state the commands share, alive for the whole run.
data::ElevationState State;

}  // namespace

int main(int argc, char** argv) {
    window::TApplication Application(argc, argv);
    window::TForm1 Form1(State);
    Form1.show();
    return Application.Run();
}
