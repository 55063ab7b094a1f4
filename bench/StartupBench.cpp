// Start-up to the first paint of the order window: the order program (startup_ours) against a bare Qt
// Widgets program with the same widgets, texts, places and pictures (startup_bare), the peer of the
// targets. A second peer is the same bare program drawing in the order window's faces (startup_bare
// --same-faces): the ratio against it tells what the faces cost and what the rest of ours costs. All run
// as child processes, alternately, on the offscreen platform and on an Xvfb display that this program
// starts. Prints medians of wall time and of user + system CPU, and their ratios; asserts nothing.
//
// startup_bench [--rounds N] [--platform offscreen|xvfb|both] [--callgrind]
//   --callgrind  runs each program once under valgrind --tool=callgrind instead and compares the
//                instructions executed.
#include "BenchFigures.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;

namespace {

struct ChildCost {
    double wallMs = 0;
    double cpuMs = 0;
};

// Copies this process's environment, leaving out every entry whose name is set in settings, then
// appends the settings, so each name appears once with the given value. For example, DISPLAY=:0 is
// dropped and DISPLAY=:5 is added. The "=" in the prefix test keeps QT_QPA_PLATFORM from also
// matching a name such as QT_QPA_PLATFORMTHEME.
std::vector<std::string> EnvironmentWith(const std::vector<std::pair<std::string, std::string>>& settings) {
    std::vector<std::string> entries;
    for (char** entry = environ; *entry; ++entry) {
        const std::string text = *entry;
        bool replaced = false;
        for (const auto& [name, value] : settings)
            replaced = replaced || text.rfind(name + "=", 0) == 0;
        if (!replaced)
            entries.push_back(text);
    }
    for (const auto& [name, value] : settings)
        entries.push_back(name + "=" + value);
    return entries;
}

// The pointers point into the strings of texts, so that vector must outlive the result and must
// not grow. The trailing null ends the array as argv and envp require.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (std::string& text : texts)
        pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

// Runs the program to its end with its output thrown away; the wall time and the CPU it used.
ChildCost RunChild(std::vector<std::string> arguments, std::vector<std::string> environment) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv = Pointers(arguments);
    std::vector<char*> envp = Pointers(environment);
    // Timing starts before the spawn, so the wall time includes starting the process as well as
    // reaping it.
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    // posix_spawnp searches PATH when argv[0] has no slash, which is how "valgrind" is found; our
    // own programs are passed as full paths.
    const int spawnError = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawnError != 0)
        throw std::runtime_error("cannot start " + arguments[0] + ": " + std::strerror(spawnError));
    int status = 0;
    rusage usage{};
    // wait4 reaps this child and reports the resources that child alone used.
    if (wait4(pid, &status, 0, &usage) != pid)
        throw std::runtime_error("lost the child " + arguments[0]);
    const auto end = std::chrono::steady_clock::now();
    // A crash or a non-zero exit stops the whole benchmark rather than recording a figure.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error(arguments[0] + " did not end cleanly");
    ChildCost cost;
    cost.wallMs = std::chrono::duration<double, std::milli>(end - start).count();
    // Seconds go to milliseconds and microseconds to milliseconds. For example, user 0.120 s plus
    // system 0.030 s gives 150 ms.
    cost.cpuMs = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
                 (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
    return cost;
}

// An Xvfb server of our own, ended by its PID.
class VirtualDisplay {
public:
    VirtualDisplay() {
        int channel[2];
        if (pipe(channel) != 0)
            throw std::runtime_error("no pipe for Xvfb");
        // With -displayfd, Xvfb picks a free display and writes its number to that descriptor. The
        // descriptor is passed by number because the pipe is not close-on-exec, so the child
        // inherits it.
        std::vector<std::string> arguments = {"Xvfb",      "-displayfd", std::to_string(channel[1]),
                                              "-screen",   "0",          "1024x768x24",
                                              "-nolisten", "tcp"};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The child keeps only the write end.
        posix_spawn_file_actions_addclose(&actions, channel[0]);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        std::vector<char*> argv = Pointers(arguments);
        const int spawnError = posix_spawnp(&m_pid, "Xvfb", &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        // Once the parent has closed its own copy of the write end, an Xvfb that exits makes read
        // return 0, so the loop ends at once instead of waiting for the deadline.
        close(channel[1]);
        if (spawnError != 0) {
            close(channel[0]);
            throw std::runtime_error(std::string("cannot start Xvfb: ") + std::strerror(spawnError));
        }
        // Xvfb writes its display number once it accepts clients.
        std::string number;
        pollfd ready{channel[0], POLLIN, 0};
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (number.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
            // The 500 ms poll lets the 20 s deadline be checked even while Xvfb stays silent.
            if (poll(&ready, 1, 500) <= 0)
                continue;
            char buffer[32];
            const ssize_t count = read(channel[0], buffer, sizeof buffer);
            if (count <= 0)
                break;
            number.append(buffer, std::size_t(count));
        }
        close(channel[0]);
        if (number.find('\n') == std::string::npos) {
            // A constructor that throws gets no destructor call, so the server already started has
            // to be stopped here.
            stop();
            throw std::runtime_error("Xvfb did not report its display");
        }
        // For example, "5\n" becomes ":5".
        m_display = ":" + number.substr(0, number.find('\n'));
    }
    ~VirtualDisplay() { stop(); }
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    const std::string& display() const { return m_display; }

private:
    // SIGTERM ends the server and waitpid reaps it. Resetting m_pid makes a second call do
    // nothing.
    void stop() {
        if (m_pid <= 0)
            return;
        kill(m_pid, SIGTERM);
        waitpid(m_pid, nullptr, 0);
        m_pid = 0;
    }
    pid_t m_pid = 0;
    std::string m_display;
};

// Scans the callgrind output for lines starting "totals: " or "summary: ". The last such line
// wins, and stod parses the number that leads its rest. The result is empty when the file is
// missing or holds neither line.
std::optional<double> CallgrindInstructions(const fs::path& profile) {
    std::ifstream in(profile);
    std::string line;
    std::optional<double> total;
    while (std::getline(in, line)) {
        for (const char* key : {"totals: ", "summary: "}) {
            if (line.rfind(key, 0) == 0)
                total = std::stod(line.substr(std::strlen(key)));
        }
    }
    return total;
}

struct Options {
    // Defaults: 30 rounds, measured on both platforms.
    int rounds = 30;
    bool offscreen = true;
    bool xvfb = true;
    bool callgrind = false;
};

// The programs measured: ours first, then the peers.
struct Program {
    const char* label;
    std::vector<std::string> command;
};

void Measure(const char* platform, const std::vector<std::string>& environment,
             const std::vector<Program>& programs, const Options& options, const fs::path& work) {
    if (options.callgrind) {
        std::vector<double> instructions;
        for (const Program& program : programs) {
            // Each platform and program gets its own profile, so the Xvfb runs do not overwrite
            // the offscreen ones.
            const fs::path profile = work / (std::string(platform) + "-" + program.label + ".out");
            std::vector<std::string> command = {"valgrind", "-q", "--tool=callgrind",
                                                "--callgrind-out-file=" + profile.string()};
            command.insert(command.end(), program.command.begin(), program.command.end());
            RunChild(command, environment);
            const std::optional<double> total = CallgrindInstructions(profile);
            if (!total)
                throw std::runtime_error("no instruction count in " + profile.string());
            // Stored in millions of instructions.
            instructions.push_back(*total / 1e6);
        }
        std::printf("%s, one run each under callgrind, instructions (millions):\n", platform);
        // Index 0 is ours, and each peer is compared against it.
        for (std::size_t peer = 1; peer < programs.size(); ++peer)
            PrintRatio(programs[peer].label, "M", instructions[0], instructions[peer]);
        return;
    }
    // One unmeasured run each brings the files into the page cache.
    for (const Program& program : programs)
        RunChild(program.command, environment);
    std::vector<std::vector<double>> wall(programs.size()), cpu(programs.size());
    // Within each round every program runs once in turn, so a change in machine load during the
    // benchmark touches all of them alike.
    for (int round = 0; round < options.rounds; ++round) {
        for (std::size_t which = 0; which < programs.size(); ++which) {
            const ChildCost cost = RunChild(programs[which].command, environment);
            wall[which].push_back(cost.wallMs);
            cpu[which].push_back(cost.cpuMs);
        }
    }
    std::printf("%s, %d alternated rounds, medians:\n", platform, options.rounds);
    for (std::size_t peer = 1; peer < programs.size(); ++peer) {
        std::printf("  peer: %s\n", programs[peer].label);
        // Medians keep a few slow outlier runs from moving the figures.
        PrintRatio("wall to first paint and exit", "ms", Median(wall[0]), Median(wall[peer]));
        PrintRatio("user + system CPU", "ms", Median(cpu[0]), Median(cpu[peer]));
    }
}

int Run(const Options& options) {
    // The measured programs are expected next to this executable, which is found through
    // /proc/self/exe.
    const fs::path here = fs::read_symlink("/proc/self/exe").parent_path();
    const fs::path ours = here / "startup_ours";
    const fs::path bare = here / "startup_bare";
    // mkdtemp rewrites the XXXXXX in place, which is why the template is a writable array rather
    // than a literal.
    char workTemplate[] = "/tmp/startup_bench.XXXXXX";
    if (!mkdtemp(workTemplate))
        throw std::runtime_error("no temporary folder");
    const fs::path work = workTemplate;
    fs::create_directory(work / "runtime");
    // The runtime folder is made owner-only (0700), as a runtime directory must be, and is shared
    // by every child on both platforms.
    fs::permissions(work / "runtime", fs::perms::owner_all, fs::perm_options::replace);
    std::printf("ours: %s\npeer: %s (and %s --same-faces)\n", ours.c_str(), bare.c_str(), bare.c_str());
    const std::vector<Program> programs = {
        {"ours", {ours.string()}},
        {"bare", {bare.string()}},
        {"bare, same faces", {bare.string(), "--same-faces"}},
    };

    try {
        if (options.offscreen)
            Measure("offscreen",
                    EnvironmentWith(
                        {{"QT_QPA_PLATFORM", "offscreen"}, {"XDG_RUNTIME_DIR", (work / "runtime").string()}}),
                    programs, options, work);
        if (options.xvfb) {
            // Scoped to this block, so Xvfb is stopped right after its measurements and before the
            // work folder is removed.
            VirtualDisplay display;
            Measure(("Xvfb " + display.display()).c_str(),
                    EnvironmentWith({{"QT_QPA_PLATFORM", "xcb"},
                                     {"DISPLAY", display.display()},
                                     {"XDG_RUNTIME_DIR", (work / "runtime").string()}}),
                    programs, options, work);
        }
    } catch (...) {
        // The work folder is removed on the failing path as well, and then the error goes on to
        // main.
        fs::remove_all(work);
        throw;
    }
    fs::remove_all(work);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--rounds" && i + 1 < argc) {
            // A value that is not a number gives 0 from atoi, and it is raised to 1 round.
            options.rounds = std::max(1, std::atoi(argv[++i]));
        } else if (argument == "--platform" && i + 1 < argc) {
            const std::string platform = argv[++i];
            // A --platform value other than the three listed turns both platforms off, so nothing
            // is measured.
            options.offscreen = platform == "offscreen" || platform == "both";
            options.xvfb = platform == "xvfb" || platform == "both";
        } else if (argument == "--callgrind") {
            options.callgrind = true;
        } else {
            // An unknown argument, or an option missing its value, ends the program with status 2.
            std::fprintf(stderr, "usage: %s [--rounds N] [--platform offscreen|xvfb|both] [--callgrind]\n",
                         argv[0]);
            return 2;
        }
    }
    try {
        return Run(options);
    } catch (const std::exception& e) {
        // Any error from a child, Xvfb or the files ends the program with status 1 and the reason.
        std::fprintf(stderr, "startup_bench: %s\n", e.what());
        return 1;
    }
}
