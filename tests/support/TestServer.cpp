// Reads the details that the "dataserver" fixture wrote into $BRIVENTO_TEST_ENV and creates
// shops through the server's own command line (`brivento-dataserver merchant create`).

#include "TestServer.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// POSIX leaves this declaration to the program; runProgram passes it on so that the child inherits
// the environment.
extern char** environ;

namespace {

std::string testEnvDir() {
    const char* dir = std::getenv("BRIVENTO_TEST_ENV");
    // An empty value counts as unset, because the paths built from it would otherwise start at the
    // root, such as "/port".
    if (dir == nullptr || *dir == '\0') {
        throw std::runtime_error(
            "BRIVENTO_TEST_ENV is not set: run this test through ctest, which starts the data server "
            "fixture (dataserver_start)");
    }
    return dir;
}

std::string readEnvFile(const std::string& name) {
    const std::string path = testEnvDir() + "/" + name;
    std::ifstream in(path);
    if (!in) {
        throw std::runtime_error("cannot read " + path +
                                 ": the data server fixture (dataserver_start) did not run or failed");
    }
    std::string line;
    std::getline(in, line);
    // Trims line-end leftovers, so "8080 \r" reads as "8080"; an empty file yields an empty
    // string, not an error.
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r' || line.back() == ' ')) {
        line.pop_back();
    }
    return line;
}

struct RunResult {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Runs a program with arguments (no shell) and collects its standard output and error.
RunResult runProgram(const std::vector<std::string>& args) {
    int outPipe[2];
    int errPipe[2];
    // Close-on-exec keeps these descriptors out of the started program; the duplicates made below
    // as 1 and 2 do not carry the flag and stay open there.
    if (pipe2(outPipe, O_CLOEXEC) != 0 || pipe2(errPipe, O_CLOEXEC) != 0) {
        throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);

    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (const auto& a : args) {
        // The pointers borrow the strings in args, which must stay unchanged until the spawn call
        // returns.
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);

    pid_t pid = 0;
    // posix_spawn does not search PATH, so args[0] must be a path, and it returns the error number
    // instead of setting errno.
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must drop its write ends: while one is open, read never reports end of file and
    // the loop below would not finish.
    close(outPipe[1]);
    close(errPipe[1]);
    if (rc != 0) {
        close(outPipe[0]);
        close(errPipe[0]);
        throw std::runtime_error("cannot start " + args[0] + ": " + std::strerror(rc));
    }

    RunResult result;
    // Both pipes are drained together. Reading one to its end first could deadlock once the child
    // fills the other and blocks on writing.
    pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    int open = 2;
    char buf[4096];
    while (open > 0) {
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            break;
        }
        for (int i = 0; i < 2; ++i) {
            // Any event leads to a read, including a hang-up without data, where read returns 0
            // and ends that pipe.
            if (fds[i].fd < 0 || fds[i].revents == 0) {
                continue;
            }
            const ssize_t n = read(fds[i].fd, buf, sizeof buf);
            if (n > 0) {
                (i == 0 ? result.out : result.err).append(buf, static_cast<size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                close(fds[i].fd);
                // poll ignores negative descriptors, so the finished pipe drops out while the
                // other continues. An interrupted read does not get here and is tried again in the
                // next round.
                fds[i].fd = -1;
                --open;
            }
        }
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A child killed by a signal gets 128 plus its number, as shells report it: signal 9 gives
    // 137.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

// "field: value" lines of the command's output.
std::map<std::string, std::string> parseFields(const std::string& out) {
    std::map<std::string, std::string> fields;
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line)) {
        // Splits at the first ": ", so "code: 12" gives "code" and "12", and a value may itself
        // contain ": ".
        const auto colon = line.find(": ");
        if (colon == std::string::npos || colon == 0) {
            continue;
        }
        const std::string name = line.substr(0, colon);
        // A name with a space marks an ordinary sentence, not a field.
        if (name.find(' ') != std::string::npos) {
            continue;
        }
        // emplace keeps the first value when a name repeats.
        fields.emplace(name, line.substr(colon + 2));
    }
    return fields;
}

} // namespace

std::string TestServerBase() {
    return "http://127.0.0.1:" + readEnvFile("port");
}

std::string TestServerBinary() {
    return readEnvFile("binary");
}

std::string TestServerDataDir() {
    return readEnvFile("data_dir");
}

int TestServerPid() {
    return std::stoi(readEnvFile("pid"));
}

TestShop CreateTestShop(const std::string& name, bool demo) {
    std::vector<std::string> args = {
        TestServerBinary(), "merchant", "create",       "--data-dir", TestServerDataDir(),
        "--name",           name,       "--admin-user", "admin"};
    if (demo) {
        args.emplace_back("--demo");
    }
    const RunResult run = runProgram(args);
    if (run.exitCode != 0) {
        throw std::runtime_error("brivento-dataserver merchant create failed (exit " +
                                 std::to_string(run.exitCode) + "): " + run.err + run.out);
    }
    const auto fields = parseFields(run.out);
    // Turns a missing field into an error that quotes the output, so no shop is returned half
    // filled.
    const auto need = [&](const char* field) {
        const auto it = fields.find(field);
        if (it == fields.end()) {
            throw std::runtime_error(std::string("merchant create printed no '") + field +
                                     "' line: " + run.out);
        }
        return it->second;
    };
    TestShop shop;
    shop.code = std::stoi(need("code"));
    shop.adminUser = need("admin_user");
    shop.adminPassword = need("admin_password");
    // The key is the shop's; the address is the fixture's server.
    shop.url = TestServerBase() + "/sql?key=" + need("key");
    return shop;
}

int RunDataServerCommand(const std::vector<std::string>& args, std::string* output) {
    std::vector<std::string> all = {TestServerBinary()};
    // The caller's arguments come first, so a subcommand keeps its place ahead of --data-dir.
    all.insert(all.end(), args.begin(), args.end());
    all.emplace_back("--data-dir");
    all.emplace_back(TestServerDataDir());
    const RunResult run = runProgram(all);
    if (output != nullptr) {
        *output = run.out + run.err;
    }
    // A non-zero exit is returned for the test to judge, while CreateTestShop throws on it; a
    // program that cannot be started throws in both.
    return run.exitCode;
}
