// Requests per second and latency percentiles of a realistic read mix through brivento-dataserver
// (every request on a new HTTP/1.0-style connection, as the desk sends them), side by side with
// the same statements through Connector/C on one persistent connection.
//
// It starts its own server with the embedded MariaDB in a temporary folder, creates the demo shop
// and removes everything at the end. Usage: bench_dataserver [requests per path, default 3000; 0:
// only the primary-key select] [shops: with N > 1, N shops round-robin against one shop]

#include "MariaDb.h"
#include "Secrets.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <numeric>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

// POSIX leaves it to the program to declare this variable. Both posix_spawn calls pass it on, so
// the demo, the server and wrk run with the environment of this process.
extern char** environ;

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace brivento::server;

namespace {

// Builds the whole form body with its one field, sql, so the result goes out as it is. Letters,
// digits and * - . _ stay, a space becomes + and other bytes become % with two hex digits: "id =
// 1" gives "sql=id+%3D+1". Text in UTF-8 is encoded byte by byte.
std::string formEncode(const std::string& text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out = "sql=";
    // The bytes are read as unsigned because a negative char is not valid for isalnum, and c >> 4
    // would then index before the start of kHex.
    for (const unsigned char c : text) {
        if (std::isalnum(c) || c == '*' || c == '-' || c == '.' || c == '_') {
            out.push_back(static_cast<char>(c));
        } else if (c == ' ') {
            out.push_back('+');
        } else {
            out += {'%', kHex[c >> 4], kHex[c & 15]};
        }
    }
    return out;
}

struct HttpReply {
    int status = 0; // 0: no answer (error says why)
    std::string body;
    std::string error;
};

// One POST on a new connection, as the desk sends it (HTTP/1.0, the connection ends with the answer).
HttpReply post(int port, const std::string& target, const std::string& body) {
    // Failures come back in error with status 0 instead of as an exception, because this runs in
    // worker threads, where an exception that leaves the thread would end the program. The error
    // text is built before close(), which may change errno.
    HttpReply r;
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        r.error = std::string("connect: ") + std::strerror(errno);
        if (fd >= 0) {
            close(fd);
        }
        return r;
    }
    const std::string request = "POST " + target +
                                " HTTP/1.0\r\nHost: 127.0.0.1\r\nContent-Type: application/x-www-form-urlencoded\r\n"
                                "Content-Length: " +
                                std::to_string(body.size()) + "\r\n\r\n" + body;
    // send may take only part of the request, so the loop goes on from the bytes already sent.
    // MSG_NOSIGNAL turns a connection closed by the server into an error return; without it
    // SIGPIPE would end the benchmark.
    for (size_t sent = 0; sent < request.size();) {
        const ssize_t n = send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) {
            r.error = std::string("send: ") + std::strerror(errno);
            close(fd);
            return r;
        }
        sent += static_cast<size_t>(n);
    }
    std::string answer;
    char buffer[16384];
    for (;;) {
        const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n < 0) {
            r.error = std::string("recv: ") + std::strerror(errno);
            close(fd);
            return r;
        }
        // A return of 0 means the server has closed the connection, and that marks the end of the
        // answer. A server that kept the connection open would leave this loop waiting.
        if (n == 0) {
            break;
        }
        answer.append(buffer, static_cast<size_t>(n));
    }
    close(fd);
    const size_t headEnd = answer.find("\r\n\r\n");
    if (answer.rfind("HTTP/1.", 0) != 0 || answer.size() < 12 || headEnd == std::string::npos) {
        r.error = "not an HTTP answer";
        return r;
    }
    // In "HTTP/1.0 200 OK" the status starts at index 9, after the seven characters "HTTP/1.", the
    // minor version and a space. The check above for at least 12 characters makes sure that the
    // three digits are there.
    r.status = std::atoi(answer.c_str() + 9);
    r.body = answer.substr(headEnd + 4);
    return r;
}

// The read mix: the orders panel listing, the products screen, and the bot's lookups.
std::vector<std::string> readMix(const std::string& m) {
    // m goes into the statements unquoted and unescaped, so it has to be a plain number; main
    // passes the shop's code converted from an int.
    const std::string ordersPanel =
        "SELECT DISTINCT mt_order.id AS id, mt_client.id AS client_id, mt_client_address.id AS "
        "client_address_id, "
        "mt_client_phone.id AS client_phone_id, mt_client.id AS client_id, mt_client.name AS client_name, "
        "mt_client_address.address AS client_address, mt_client_address.district_id AS client_district_id, "
        "mt_client_phone.phone AS client_phone, mt_payment.id AS payment_id, mt_payment.name AS "
        "payment_name, "
        "mt_order.status AS status, mt_order.tipo_saida AS tipo_saida, mt_order.date_created AS "
        "date_created, "
        "mt_order.last_modified AS last_modified, mt_order.input_type AS input_type, mt_order.desconto AS "
        "desconto, "
        "mt_order.acrescimo AS acrescimo, mt_order.pago AS pago, mt_order.troco AS troco, mt_order.subtotal "
        "AS "
        "subtotal, mt_order.valor_total AS valor_total, mt_order.qty_items AS qty_items, "
        "mt_order.delivery_fee AS "
        "delivery_fee, mt_delivery_info.client_name AS imp_cliente, mt_delivery_info.address AS "
        "imp_endereco, "
        "mt_delivery_info.district_name AS imp_bairro, mt_delivery_info.obs AS imp_obs, "
        "mt_delivery_info.phone AS "
        "imp_telefone, mt_delivery_info.num_mesa AS imp_num_mesa FROM mt_order, mt_client, "
        "mt_client_address, "
        "mt_client_phone, mt_payment, mt_merchant, mt_delivery_info WHERE mt_order.merchant_id = "
        "mt_merchant.id AND "
        "mt_order.id = mt_delivery_info.order_id AND mt_order.payment_id = mt_payment.id AND "
        "mt_order.client_id = "
        "mt_client.id AND mt_client.id = mt_client_address.client_id AND mt_client.id = "
        "mt_client_phone.client_id "
        "AND mt_client_address.major LIKE 's' AND mt_client_phone.major LIKE 's' AND mt_merchant.id = " +
        m +
        " AND mt_order.date_created >= DATE_SUB(NOW(), INTERVAL 24 HOUR) AND (mt_order.status LIKE "
        "'%PENDENTE%' "
        "OR mt_order.status LIKE '%EM PREPARO%' OR mt_order.status LIKE '%PRONTO%') ORDER BY mt_order.id "
        "DESC";
    // ORDER BY counts the selected columns: 9 is active, 3 is category_id and 2 is command. A
    // column added or moved in the list would change the sort without any error.
    const std::string products = "SELECT       mt_product.id AS id,       mt_product.command AS command,     "
                                 "  mt_category.id AS category_id,  "
                                 "     mt_category.name AS category_name,       mt_product.name AS name,     "
                                 "  mt_product.value AS value,    "
                                 "   mt_product.qtd AS qtd,       mt_product.detail AS detail,       "
                                 "mt_product.active AS active,       "
                                 "mt_product.type_unit,       mt_product.merchant_id FROM\tmt_product, "
                                 "mt_category WHERE\tmt_category.id = "
                                 "mt_product.category_id AND mt_category.merchant_id = " +
                                 m + " AND mt_product.merchant_id = " + m + " ORDER BY 9 DESC, 3, 2";
    const std::string botConversation = "SELECT * FROM mt_bot_interaction WHERE number_whatsapp = "
                                        "'5511999990000@c.us' AND merchant_id = " +
                                        m;
    const std::string botCategories =
        "SELECT * FROM mt_category WHERE active LIKE 'Sim' AND merchant_id = " + m + " ORDER BY id";
    const std::string botProducts =
        "SELECT DISTINCT    mt_product.id AS product_id,    mt_product.command AS product_command,    "
        "mt_product.name AS product_name,    mt_category.id AS category_id,    mt_category.name AS "
        "category_name,    "
        "mt_product.value AS product_value FROM mt_product, mt_category WHERE mt_product.category_id = "
        "mt_category.id AND mt_category.active LIKE 'Sim' AND mt_product.active LIKE 'Sim' AND "
        "mt_category.merchant_id = " +
        m + " AND mt_product.merchant_id = " + m + " AND mt_category.id = '1' ORDER BY 1 ASC";
    const std::string botSettings = "SELECT * FROM mt_settings WHERE merchant_id = " + m;
    // The callers take these by index modulo the size, so the statements are used in equal shares
    // when the number of requests is a multiple of six. With the default of 3000, each round of
    // 300 runs each statement 50 times.
    return {ordersPanel, products, botConversation, botCategories, botProducts, botSettings};
}

// The result of one measured run, or of several added together. latenciesMs gets one entry per
// request, failed ones too, so its size is the request count that the rates are computed from.
// seconds is elapsed time, not the sum of the latencies, which with several threads would be
// larger.
struct Stats {
    double seconds = 0;
    std::vector<double> latenciesMs;
    size_t errors = 0;
    size_t bytes = 0;
};

// Takes its own copy of the values because it sorts them, which leaves the caller's order alone.
// The index is the fraction of the size, rounded down: p50 of 4 values gives 0.5 * 4 = 2, the
// third smallest. The min keeps p = 100, which would give index 4, on the last value.
double percentile(std::vector<double> v, double p) {
    if (v.empty()) {
        return 0;
    }
    std::sort(v.begin(), v.end());
    const size_t i = std::min(v.size() - 1, static_cast<size_t>(p / 100.0 * static_cast<double>(v.size())));
    return v[i];
}

// The rate is requests divided by elapsed time, so seconds must be above 0. The name is padded to
// 44 characters to keep the columns of the different paths aligned.
void print(const char* name, const Stats& s) {
    const double rps = static_cast<double>(s.latenciesMs.size()) / s.seconds;
    std::printf("%-44s %9.0f req/s   p50 %7.3f ms   p95 %7.3f ms   p99 %7.3f ms   errors %zu\n", name, rps,
                percentile(s.latenciesMs, 50), percentile(s.latenciesMs, 95), percentile(s.latenciesMs, 99),
                s.errors);
}

// targets: the paths with their keys, taken in turn (one shop, or many round-robin).
Stats viaHttp(int port, const std::vector<std::string>& targets,
              const std::vector<std::string>& mix, size_t count, size_t threads) {
    // The bodies are encoded before the clock starts, so the cost of encoding is in neither the
    // latencies nor the rate.
    std::vector<std::string> bodies;
    for (const auto& sql : mix) {
        bodies.push_back(formEncode(sql));
    }
    // Each worker writes only to its own element, and the vector keeps its size while they run, so
    // no lock is needed. The elements are read after every worker has been joined.
    std::vector<Stats> per(threads);
    const auto start = Clock::now();
    std::vector<std::thread> workers;
    for (size_t t = 0; t < threads; ++t) {
        // t is captured by value because the loop changes it while the workers run; the other
        // variables outlive the threads, which are joined below.
        workers.emplace_back([&, t] {
            // The threads share out the request numbers in strides, so each number from 0 to count
            // - 1 is sent once. With count = 10 and 4 threads, thread 1 sends 1, 5 and 9. The same
            // number picks both the target and the statement.
            for (size_t i = t; i < count; i += threads) {
                const auto t0 = Clock::now();
                const HttpReply res = post(port, targets[i % targets.size()], bodies[i % bodies.size()]);
                const auto t1 = Clock::now();
                if (res.status != 200) {
                    // Only the first error of each thread is printed, so a server that is down
                    // doesn't flood the terminal; the others are just counted.
                    if (per[t].errors++ == 0) {
                        std::fprintf(stderr, "HTTP error: %s\n",
                                     (res.status != 0 ? std::to_string(res.status) + " " + res.body : res.error)
                                         .c_str());
                    }
                } else {
                    per[t].bytes += res.body.size();
                }
                per[t].latenciesMs.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
            }
        });
    }
    for (auto& w : workers) {
        w.join();
    }
    Stats all;
    // Taken after the joins, so it spans from before the first thread started until the slowest
    // one finished. Adding up the threads' own times would make the rate of 4 clients look about
    // four times too low.
    all.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    for (const auto& s : per) {
        all.latenciesMs.insert(all.latenciesMs.end(), s.latenciesMs.begin(), s.latenciesMs.end());
        all.errors += s.errors;
        all.bytes += s.bytes;
    }
    return all;
}

// Runs the mix one statement after another on the open connection. The time of a statement
// includes fetching its rows and reading through them, so it can be set against an HTTP request
// that waits for the whole body. bytes adds up the raw column values, whereas viaHttp counts the
// bodies of the answers.
Stats direct(DbConnection& c, const std::vector<std::string>& mix, size_t count) {
    Stats s;
    const auto start = Clock::now();
    for (size_t i = 0; i < count; ++i) {
        const std::string& sql = mix[i % mix.size()];
        const auto t0 = Clock::now();
        MYSQL* m = c.handle();
        if (mysql_real_query(m, sql.data(), sql.size()) != 0) {
            if (s.errors++ == 0) {
                std::fprintf(stderr, "Connector/C error: %s\n", mysql_error(m));
            }
        } else if (MYSQL_RES* res = mysql_store_result(m)) {
            // The whole result is fetched and freed before the next statement, as the connection
            // can't take a new query while rows are still waiting. An SQL NULL arrives as a null
            // pointer and adds no bytes.
            const unsigned n = mysql_num_fields(res);
            while (MYSQL_ROW row = mysql_fetch_row(res)) {
                const unsigned long* len = mysql_fetch_lengths(res);
                for (unsigned k = 0; k < n; ++k) {
                    s.bytes += row[k] != nullptr ? len[k] : 0;
                }
            }
            mysql_free_result(res);
        }
        s.latenciesMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    }
    s.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return s;
}

// Runs a program, waits for it and returns what it wrote to stdout and stderr, throwing if it
// can't be started, is ended by a signal or exits with a code other than 0. args[0] must be a
// path, since posix_spawn doesn't search PATH, and args[1] must exist because the error message
// names it.
std::string runToEnd(const std::vector<std::string>& args, const fs::path& log) {
    std::vector<char*> argv;
    for (const auto& a : args) {
        // posix_spawn wants non-const pointers but doesn't change the strings. They point into
        // args, which stays alive during the call, and the list has to end with a null pointer.
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    // The log is created readable by its owner only, since the output of the demo and merchant
    // create commands contains a shop's key. Stderr is then pointed at the same file, so an error
    // message ends up in the text of the exception.
    posix_spawn_file_actions_addopen(&fa, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&fa, 1, 2);
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ) != 0) {
        throw std::runtime_error("cannot start " + args[0]);
    }
    posix_spawn_file_actions_destroy(&fa);
    int status = 0;
    waitpid(pid, &status, 0);
    std::ifstream in(log);
    std::string out((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        throw std::runtime_error(args[1] + " failed: " + out);
    }
    return out;
}

// Returns the rest of the line that starts with the name and ": ". The search includes the newline
// before the name, so "key" doesn't match the end of a longer name, and the field can't be on the
// very first line of the output.
std::string field(const std::string& out, const std::string& name) {
    const size_t at = out.find("\n" + name + ": ");
    if (at == std::string::npos) {
        throw std::runtime_error("no " + name + " in: " + out);
    }
    // The 3 stands for the newline, the colon and the space: in "\nkey: abc" found at 0, the value
    // begins at 0 + 3 + 3 = 6. If no newline follows, the length becomes huge and substr stops at
    // the end of the text.
    const size_t begin = at + name.size() + 3;
    return out.substr(begin, out.find('\n', begin) - begin);
}

// The trivial primary-key select through wrk (Debian's wrk; each request on a new connection,
// "Connection: close"), at a given number of concurrent clients.
struct WrkResult {
    double requestsPerSecond = 0;
    double p99Ms = 0;
    double maxMs = 0;
    long errors = 0; // socket errors and non-2xx answers
    // Set once the "Requests/sec:" line has been read. While it is false the zeros above mean "not
    // measured", so main checks it before printing.
    bool ran = false;
};

double wrkMillis(const std::string& text) {
    // "1.23ms", "456.00us", "1.02s"
    const double v = std::stod(text);
    // The units are tested from the longest name down, because "us" and "ms" also contain the s of
    // seconds. So "456.00us" gives 0.456, "1.23ms" gives 1.23 and "1.02s" gives 1020.
    if (text.find("us") != std::string::npos) {
        return v / 1000;
    }
    if (text.find("ms") != std::string::npos) {
        return v;
    }
    return v * 1000;
}

WrkResult viaWrk(const std::string& url, const std::string& body, int clients, int seconds,
                 const fs::path& dir) {
    WrkResult r;
    const fs::path script = dir / "post.lua";
    // The body is put between Lua quotes without escaping. That works because formEncode leaves no
    // quote, backslash or line break in it; a raw statement could break the script. The temporary
    // stream is closed at the end of this statement, so the file is complete before wrk reads it.
    std::ofstream(script) << "wrk.method = \"POST\"\nwrk.body = \"" << body
                          << "\"\nwrk.headers[\"Content-Type\"] = \"application/x-www-form-urlencoded\"\n"
                             "wrk.headers[\"Connection\"] = \"close\"\n";
    const fs::path out = dir / "wrk.out";
    std::string text;
    try {
        text = runToEnd({"/usr/bin/wrk", "-t2", "-c" + std::to_string(clients),
                         "-d" + std::to_string(seconds) + "s", "--latency", "-s", script.string(), url},
                        out);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "wrk: %s\n", e.what());
        return r;
    }
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string first;
        words >> first;
        if (first == "Requests/sec:") {
            words >> r.requestsPerSecond;
            r.ran = true;
        } else if (first == "99%") {
            std::string v;
            words >> v;
            // wrk prints two lines that start with "Latency": the one with average, deviation and
            // maximum, and later the heading "Latency Distribution". The test for maxMs == 0 skips
            // the heading, which has no third value, so wrkMillis would get an empty string and
            // throw.
            r.p99Ms = wrkMillis(v);
        } else if (first == "Latency" && r.maxMs == 0) {
            std::string avg, stdev, max;
            words >> avg >> stdev >> max;
            r.maxMs = wrkMillis(max);
        } else if (first == "Socket") { // Socket errors: connect 0, read 0, write 0, timeout 0
            // The words that start with a digit are the counts, and stol stops at the comma:
            // "connect 0, read 3, write 0, timeout 1" adds 4.
            for (std::string w; words >> w;) {
                if (!w.empty() && std::isdigit(static_cast<unsigned char>(w[0]))) {
                    r.errors += std::stol(w);
                }
            }
        } else if (first == "Non-2xx") {
            std::string or3, count;
            words >> or3 >> or3 >> count;
            r.errors += std::stol(count);
        }
    }
    return r;
}

// Repeats one statement in batches of 200 until the time is up. The clock is looked at only
// between batches, so a run can last up to one batch longer than asked; seconds holds the time
// really taken, which keeps the rate right.
Stats directSerial(DbConnection& c, const std::string& sql, std::chrono::seconds duration) {
    Stats s;
    const auto start = Clock::now();
    while (Clock::now() - start < duration) {
        const std::vector<std::string> one{sql};
        const Stats part = direct(c, one, 200);
        s.latenciesMs.insert(s.latenciesMs.end(), part.latenciesMs.begin(), part.latenciesMs.end());
        s.errors += part.errors;
    }
    s.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return s;
}

} // namespace

// The order matters: the demo shop is created and its command has ended before the server starts
// on the same folder, and its key and code then open both paths. Errors in requests set rc to 1
// but let the run go on, while an exception skips the remaining measurements and goes straight to
// the cleanup.
int main(int argc, char** argv) {
    const size_t count = argc > 1 ? std::stoul(argv[1]) : 3000;
    // With a second argument N > 1: N shops taken round-robin against the one shop alone.
    const size_t shopCount = argc > 2 ? std::stoul(argv[2]) : 0;
    // mkdtemp writes the final name over the X characters, so this has to be a writable array and
    // not a pointer to a literal.
    char tmpl[] = "/tmp/brivento-bench.XXXXXX";
    if (mkdtemp(tmpl) == nullptr) {
        return 1;
    }
    const fs::path dir = tmpl;
    const std::string binary = BRIVENTO_DATASERVER_BINARY;
    pid_t serve = -1;
    int rc = 0;
    try {
        std::cout << "Preparing: embedded MariaDB and the demo shop in " << dir << " ..." << std::endl;
        const std::string demo = runToEnd({binary, "demo", "--data-dir", dir.string()}, dir / "demo.log");
        const std::string key = field(demo, "key");
        const int code = std::stoi(field(demo, "code"));

        const fs::path portFile = dir / "port";
        // Port 0 means that no fixed port is asked for; the one in use is read from the port file
        // below, so the benchmark doesn't collide with a server already running.
        const std::vector<std::string> args = {binary,   "serve", "--data-dir",  dir.string(),
                                               "--port", "0",     "--port-file", portFile.string()};
        std::vector<char*> av;
        for (const auto& a : args) {
            av.push_back(const_cast<char*>(a.c_str()));
        }
        av.push_back(nullptr);
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        const std::string logPath = (dir / "serve.log").string();
        posix_spawn_file_actions_addopen(&fa, 2, logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn(&serve, av[0], &fa, nullptr, av.data(), environ);
        posix_spawn_file_actions_destroy(&fa);
        // Waits at most 600 times 100 ms, which is 60 seconds. If the file never appears, port
        // stays empty and the exception below leads to the cleanup.
        for (int i = 0; i < 600 && !fs::exists(portFile); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        std::string port;
        std::ifstream(portFile) >> port;
        if (port.empty()) {
            throw std::runtime_error("the server did not start");
        }
        const std::string base = "http://127.0.0.1:" + port;
        const int portNumber = std::stoi(port);
        const std::string target = "/sql?key=" + key;
        std::vector<std::string> otherKeys;
        if (shopCount > 1) {
            std::cout << "Creating " << shopCount - 1 << " more shops ..." << std::endl;
            // Counting starts at 1 because the demo shop is the first of the N: with N = 5, four
            // more are created.
            for (size_t i = 1; i < shopCount; ++i) {
                otherKeys.push_back(field(runToEnd({binary, "merchant", "create", "--name",
                                                    "Loja " + std::to_string(i), "--data-dir", dir.string()},
                                                   dir / "create.log"),
                                          "key"));
            }
        }

        const auto mix = readMix(std::to_string(code));

        // Connects to the server's own MariaDB through the socket in the data folder, with the
        // database account of this shop. The names come from the shop's code, so code 7 would give
        // the account brv_7 and the database shop_7, and the password is derived from the key.
        auto connection = DbConnection::open(DbEndpoint{(dir / "mysqld.sock").string(), "localhost", 0},
                                             DbAccount{"brv_" + std::to_string(code), shopDbPassword(key)},
                                             "shop_" + std::to_string(code));

        // Warm both paths up (pools, caches), then measure.
        viaHttp(portNumber, {target}, mix, 300, 1);
        if (count > 0) {
            direct(*connection, mix, 300);
            // The two paths take turns in rounds, so a busy machine weighs on both alike.
            constexpr size_t kRounds = 10;
            Stats http1;
            Stats db;
            for (size_t r = 0; r < kRounds; ++r) {
                // The elements of a braced list are evaluated in order, so in each round the HTTP
                // part has finished before the direct part begins, and both are done before the
                // loop body adds them up.
                for (auto [into, part] : {std::pair{&http1, viaHttp(portNumber, {target}, mix, count / kRounds, 1)},
                                          std::pair{&db, direct(*connection, mix, count / kRounds)}}) {
                    // Only the time of the path's own turns is added, so the time spent on the
                    // other path doesn't lower its rate.
                    into->seconds += part.seconds;
                    into->errors += part.errors;
                    into->bytes += part.bytes;
                    into->latenciesMs.insert(into->latenciesMs.end(), part.latenciesMs.begin(),
                                             part.latenciesMs.end());
                }
            }
            const Stats http4 = viaHttp(portNumber, {target}, mix, count, 4);

            std::printf(
                "\nRead mix: orders panel listing, products screen, 4 bot lookups; %zu requests per path; "
                "%zu bytes of rows per %zu statements through the server.\n\n",
                count, http1.bytes, http1.latenciesMs.size());
            print("HTTP, new connection per request, 1 client", http1);
            print("HTTP, new connection per request, 4 clients", http4);
            print("Connector/C, one persistent connection", db);
            // The rate is direct over HTTP, while the latencies printed below are HTTP over
            // direct. In all three a number above 1 therefore means that the direct path is
            // faster: 6000 against 3000 requests per second prints 2.00x.
            const double r1 = static_cast<double>(db.latenciesMs.size()) / db.seconds /
                              (static_cast<double>(http1.latenciesMs.size()) / http1.seconds);
            std::printf(
                "\nratio direct/HTTP (1 client): %.2fx the requests per second, p50 %.2fx, p99 %.2fx\n", r1,
                percentile(http1.latenciesMs, 50) / percentile(db.latenciesMs, 50),
                percentile(http1.latenciesMs, 99) / percentile(db.latenciesMs, 99));
            if (http1.errors + http4.errors + db.errors > 0) {
                rc = 1;
            }
        }

        // The trivial primary-key select: 8 clients through the server (new connection per
        // request) against Connector/C on one persistent connection; then 200 clients.
        const std::string pk = "SELECT id, name FROM mt_payment WHERE id = 1";
        // Connector/C is measured right before and right after the 8 clients, so a change of the
        // machine's load meanwhile weighs on both sides of the ratio.
        Stats pkDirect = directSerial(*connection, pk, std::chrono::seconds(5));
        const WrkResult pk8 = viaWrk(base + target, formEncode(pk), 8, 10, dir);
        const Stats pkDirectAfter = directSerial(*connection, pk, std::chrono::seconds(5));
        // Times and latencies of both halves are joined, so the rate below is the average over
        // about 10 seconds, half before and half after wrk's run.
        pkDirect.seconds += pkDirectAfter.seconds;
        pkDirect.errors += pkDirectAfter.errors;
        pkDirect.latenciesMs.insert(pkDirect.latenciesMs.end(), pkDirectAfter.latenciesMs.begin(),
                                    pkDirectAfter.latenciesMs.end());
        const WrkResult pk200 = viaWrk(base + target, formEncode(pk), 200, 10, dir);
        const double directRps = static_cast<double>(pkDirect.latenciesMs.size()) / pkDirect.seconds;
        std::printf("\nTrivial primary-key select (%s):\n", pk.c_str());
        print("Connector/C, one persistent connection", pkDirect);
        if (pk8.ran && pk200.ran) {
            std::printf("%-44s %9.0f req/s   p99 %7.3f ms   max %8.1f ms   errors %ld\n",
                        "HTTP via wrk, new connection, 8 clients", pk8.requestsPerSecond, pk8.p99Ms,
                        pk8.maxMs, pk8.errors);
            std::printf("%-44s %9.0f req/s   p99 %7.3f ms   max %8.1f ms   errors %ld\n",
                        "HTTP via wrk, new connection, 200 clients", pk200.requestsPerSecond, pk200.p99Ms,
                        pk200.maxMs, pk200.errors);
            // This ratio is the other way round from the one for the read mix: HTTP over direct,
            // so higher is better for the server. 9000 against 12000 requests per second gives
            // 0.75x, which meets the goal. The goals are only printed; a missed one doesn't change
            // the exit code.
            std::printf("\nratio HTTP (8 clients) / Connector/C (one connection): %.2fx (goal >= 0.6x)\n"
                        "p99 at 200 clients: %.2f ms (goal <= 20 ms); slowest request %.1f ms "
                        "(a TCP retry would show as >= 1000 ms)\n",
                        pk8.requestsPerSecond / directRps, pk200.p99Ms, pk200.maxMs);
            if (pk8.errors + pk200.errors > 0) {
                rc = 1;
            }
        } else {
            std::printf("wrk did not run (install Debian's wrk: scripts/install-deps.sh)\n");
        }
        if (!otherKeys.empty()) {
            // Every shop's key in turn, so each request may need another shop's pooled connection.
            std::vector<std::string> all = {target};
            for (const auto& k : otherKeys) {
                all.push_back("/sql?key=" + k);
            }
            const std::vector<std::string> one{pk};
            viaHttp(portNumber, all, one, all.size() * 2, 8); // every shop once through the pool
            // Both runs use the same statement, number of requests and number of threads, so the
            // keys are the only difference between them.
            const Stats single = viaHttp(portNumber, {target}, one, count * 2, 8);
            const Stats many = viaHttp(portNumber, all, one, count * 2, 8);
            std::printf("\nPrimary-key select, 8 clients (own HTTP client, new connection per request):\n");
            print("one shop", single);
            print((std::to_string(all.size()) + " shops round-robin").c_str(), many);
            std::printf("%zu shops / one shop: %.2fx the requests per second (goal >= 0.8x)\n", all.size(),
                        (static_cast<double>(many.latenciesMs.size()) / many.seconds) /
                            (static_cast<double>(single.latenciesMs.size()) / single.seconds));
            if (single.errors + many.errors > 0) {
                rc = 1;
            }
        }
    } catch (const std::exception& e) {
        std::cerr << "bench_dataserver: " << e.what() << '\n';
        rc = 1;
    }
    // serve is still -1 if something failed before the server was started. The test matters
    // because kill with -1 would signal every process this user may signal.
    if (serve > 0) {
        kill(serve, SIGTERM);
        int status = 0;
        // Waits until the server has ended, so that it is no longer using the folder when it is
        // removed.
        waitpid(serve, &status, 0);
    }
    std::error_code ec;
    // The form with an error code doesn't throw. That is needed here, outside the try block, where
    // an exception would end the program and lose rc.
    fs::remove_all(dir, ec);
    return rc;
}
