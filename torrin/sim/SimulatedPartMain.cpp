// Runs a simulated Vantor part on a pseudo-terminal and links it as a port of Torrin's ports
// folder, so that Torrin can be tried without hardware.
#include <csignal>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <map>
#include <string>
#include <thread>

#include "PortLink.h"
#include "PtyPart.h"

namespace {

volatile std::sig_atomic_t stopRequested = 0;

void RequestStop(int) {
    stopRequested = 1;
}

// The parts whose configuration files ship with Torrin.
const std::map<std::string, torrin::sim::PartModel> kParts = {
    {"812", {"OVR 812 V2.41", 11059200, 1024}},
    {"816", {"OVR 816 V1.07", 11059200, 512}},
    {"832", {"OVR 832 V3.02", 12582912, 1024}},
};

// Shows the letters of the frames heard since the last report ('I' for an identification).
void ReportNewFrames(torrin::sim::PtyPart& simulated, std::size_t& reported) {
    const auto heard = simulated.WithPart([](torrin::sim::VantorPart& p) { return p.Commands(); });
    if (heard.size() == reported) return;
    std::cout << "heard " << heard.substr(reported) << std::endl;
    reported = heard.size();
}

const std::map<std::string, torrin::sim::LinePace> kPaces = {
    {"instant", torrin::sim::LinePace::Instant},
    {"line-rate", torrin::sim::LinePace::LineRate},
};

int Usage() {
    std::cerr << "usage: torrin-sim-part [--part 812|816|832] [--port 1-4] [--ports FOLDER]"
                 " [--pace instant|line-rate]\n";
    return 2;
}

}  // namespace

int main(int argc, char* argv[]) {
    std::string part = "812";
    std::string port = "1";
    std::filesystem::path ports = TORRIN_DEFAULT_PORTS_FOLDER;
    std::string pace = "instant";
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--part") == 0)
            part = argv[i + 1];
        else if (std::strcmp(argv[i], "--port") == 0)
            port = argv[i + 1];
        else if (std::strcmp(argv[i], "--ports") == 0)
            ports = argv[i + 1];
        else if (std::strcmp(argv[i], "--pace") == 0)
            pace = argv[i + 1];
        else
            return Usage();
    }
    if (argc % 2 == 0 || !kParts.contains(part) || !kPaces.contains(pace) || port.size() != 1 ||
        port[0] < '1' || port[0] > '4') {
        return Usage();
    }
    torrin::sim::PtyPart simulated(kParts.at(part), kPaces.at(pace));
    const auto link = ports / ("Com" + port);
    const std::filesystem::path device = simulated.DevicePath();
    const torrin::sim::PortLink linked(link, device);
    if (!linked.Problem().empty()) {
        std::cerr << "torrin-sim-part: " << linked.Problem() << "\n";
        return 1;
    }
    if (!linked.Replaced().empty()) std::cerr << "torrin-sim-part: " << linked.Replaced() << "\n";
    std::cout << "Simulated part " << kParts.at(part).identification << " on "
              << simulated.DevicePath() << ", linked as " << link.string() << "; Ctrl-C ends it."
              << std::endl;
    // Closing its terminal ends it as Ctrl-C does, and so does a plain kill.
    for (const int signal : {SIGINT, SIGHUP, SIGTERM}) std::signal(signal, RequestStop);
    std::size_t reported = 0;
    while (!stopRequested) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        ReportNewFrames(simulated, reported);
    }
    return 0;
}
