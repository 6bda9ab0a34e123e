#include <csignal>

#include "ProductionServices.h"

namespace tessel::platform {

void InstallProductionServices() {
    static QtClock clock;
    static QtEventPump pump;
    static QtMessageBoxes boxes;
    static QtFileDialogs files;
    static ExitProgramEnd end;
    static PulseAudioOutput sounds;
    Install({&clock, &pump, &boxes, &files, &end, &sounds});
    // Under a file-size limit the write that passes it fails, as on a full disk, and the
    // window says so; the program does not end on it.
    std::signal(SIGXFSZ, SIG_IGN);
}

}  // namespace tessel::platform
