// Runs a simulated Vantor part on a pseudo-terminal and links it as a port of Torrin's ports
// folder, so that Torrin can be tried without hardware.
#include <sys/stat.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <map>
#include <string>
#include <thread>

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

// Whether the link leads to the device itself (the standard library compares no devices).
bool LeadsTo(const std::filesystem::path& link, const std::filesystem::path& device) {
    struct stat linked {};
    struct stat own {};
    return ::stat(link.c_str(), &linked) == 0 && ::stat(device.c_str(), &own) == 0 &&
           linked.st_dev == own.st_dev && linked.st_ino == own.st_ino;
}

// Links the pseudo-terminal as the port; an empty text when done, else why not. A link already
// there is replaced only when it is stale: its device is gone, or it is the very device this part
// was given (a part that was killed left the link, and the system gave its pseudo-terminal to this
// one). One that leads to another device, another simulated part's or a real port's, is left alone.
std::string LinkPort(const std::filesystem::path& ports, const std::filesystem::path& link,
                     const std::filesystem::path& device) {
    std::error_code error;
    std::filesystem::create_directories(ports, error);
    if (error) return "cannot make the ports folder " + ports.string() + ": " + error.message();
    for (int attempt = 0; attempt < 2; ++attempt) {
        std::filesystem::create_symlink(device, link, error);
        if (error != std::errc::file_exists) break;
        std::error_code ignored;
        if (std::filesystem::exists(link, ignored) && !LeadsTo(link, device)) {
            const auto used = std::filesystem::read_symlink(link, ignored);
            return link.string() + " is taken" + (used.empty() ? "" : " by " + used.string()) +
                   ": end the part that uses it, or choose another --port";
        }
        std::filesystem::remove(link, error);
        if (error) break;
    }
    if (!error) return {};
    return "cannot link " + link.string() + " to " + device.string() + ": " + error.message();
}

// Removes the link only while it is still this part's: another part or the user may have
// linked the port anew meanwhile.
void UnlinkPort(const std::filesystem::path& link, const std::filesystem::path& device) {
    std::error_code ignored;
    if (std::filesystem::read_symlink(link, ignored) == device) {
        std::filesystem::remove(link, ignored);
    }
}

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
    if (const auto problem = LinkPort(ports, link, device); !problem.empty()) {
        std::cerr << "torrin-sim-part: " << problem << "\n";
        return 1;
    }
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
    UnlinkPort(link, device);
    return 0;
}
